#pragma once
// The dialog "大语言模型" in which the user keeps one list of language-model commands: the names
// on the left, the shown command's conditions, prompts and result rewrite on the right, and the
// buttons that add, delete, rename, import and export commands. It edits a working copy that
// goes back to the engine manager when the dialog closes, however it closes.

#include "assistant/llm_command_list.h"

#include <wx/dialog.h>

#include <string>

class wxButton;
class wxCheckBox;
class wxListBox;
class wxRadioButton;
class wxTextCtrl;

namespace qelt {

namespace llm {
class CLLMEngineManager;
}

inline constexpr int ID_COMMAND_NAMES = 20001;
inline constexpr int ID_SOURCE_ANY = 20002;
inline constexpr int ID_SOURCE_LONGER = 20003;
inline constexpr int ID_SOURCE_LENGTH = 20004;
inline constexpr int ID_SKIP_NON_TRANSLATABLE = 20005;
inline constexpr int ID_TARGET_ANY = 20006;
inline constexpr int ID_TARGET_UNTRANSLATED = 20007;
inline constexpr int ID_TARGET_TRANSLATED = 20008;
inline constexpr int ID_SYSTEM_PROMPT = 20009;
inline constexpr int ID_CHAT_PROMPT = 20010;
inline constexpr int ID_GENERATE_TRANSLATION = 20011;
inline constexpr int ID_MATCH_PATTERN = 20012;
inline constexpr int ID_REPLACEMENT = 20013;
inline constexpr int ID_NEW_COMMAND = 20014;
inline constexpr int ID_DELETE_COMMAND = 20015;
inline constexpr int ID_RENAME_COMMAND = 20016;
// The toolkit takes window ids below 32767 only.
inline constexpr int ID_IMPORT_COMMAND = 20017;
inline constexpr int ID_EXPORT_COMMAND = 20018;

class CLLMCommandSettings final : public wxDialog {
public:
    // The working copy is the manager's list (none without a manager), the command named
    // `initial` shown first.
    CLLMCommandSettings(wxWindow* parent, llm::CLLMEngineManager* manager, int list, const std::string& initial);

    const CLLMCommandList& commands() const { return list_; }
    // "上移" (-1) and "下移" (1) of the list's menu: the shown command changes places with its
    // neighbour.
    void move_command(int step);
    // Whether closing changed the manager's list (the caller then tells every window).
    bool changed() const { return changed_; }

private:
    wxSizer* make_conditions();
    wxSizer* make_texts();
    void bind_events();

    void fill_names();
    void show_record(int index, bool force);
    void store_record();
    void show_form(const LLM_COMMAND_FORM& form);
    LLM_COMMAND_FORM read_form() const;
    void enable_fields(bool on);
    void update_buttons();

    void on_selection(wxCommandEvent& event);
    void on_new(wxCommandEvent& event);
    void on_delete(wxCommandEvent& event);
    void on_rename(wxCommandEvent& event);
    void on_import(wxCommandEvent& event);
    void on_export(wxCommandEvent& event);
    void on_context_menu(wxContextMenuEvent& event);
    void on_close_button(wxCommandEvent& event);
    void on_close_window(wxCloseEvent& event);
    void close_with(int id);

    llm::CLLMEngineManager* manager_;
    int list_kind_;
    // The working copy; its current command is the one the controls show.
    CLLMCommandList list_;
    bool changed_ = false;

    wxListBox* names_;
    wxRadioButton* source_any_;
    wxRadioButton* source_longer_;
    wxTextCtrl* source_length_;
    wxCheckBox* skip_;
    wxRadioButton* target_any_;
    wxRadioButton* target_untranslated_;
    wxRadioButton* target_translated_;
    wxTextCtrl* system_prompt_;
    wxTextCtrl* chat_prompt_;
    wxCheckBox* generate_;
    wxTextCtrl* match_;
    wxTextCtrl* replacement_;
};

// Runs the dialog over the active window when the engine manager exists, and tells every main
// window when the list changed.
void show_llm_command_settings(int list, const std::string& current_command);

}  // namespace qelt
