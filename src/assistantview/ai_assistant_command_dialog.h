#pragma once
// The dialog "AI助手" in which the user keeps the AI assistant's commands: the names on the left,
// the shown command's name and content on the right, and the buttons that add, delete, rename,
// import and export commands (".llmc" files). It edits a working copy that goes back to the
// registry when the dialog closes, however it closes.

#include "assistant/ai_assistant_command_list.h"

#include <wx/dialog.h>

#include <string>

class wxListBox;
class wxStaticText;
class wxTextCtrl;

namespace qelt {

class CAIAssistantManager;

inline constexpr int ID_ASSISTANT_COMMAND_NAMES = 20001;
inline constexpr int ID_ASSISTANT_COMMAND_LABEL = 20002;
inline constexpr int ID_ASSISTANT_COMMAND_CONTENT = 20003;
inline constexpr int ID_NEW_ASSISTANT_COMMAND = 20004;
inline constexpr int ID_DELETE_ASSISTANT_COMMAND = 20005;
inline constexpr int ID_RENAME_ASSISTANT_COMMAND = 20006;
// The toolkit takes window ids below 32767 only.
inline constexpr int ID_IMPORT_ASSISTANT_COMMAND = 20007;
inline constexpr int ID_EXPORT_ASSISTANT_COMMAND = 20008;

class CAIAssistantCommandSettings final : public wxDialog {
public:
    // The working copy is the registry's list (none without a registry), the first one shown.
    CAIAssistantCommandSettings(wxWindow* parent, CAIAssistantManager* manager);

    const CAIAssistantCommandList& commands() const { return list_; }
    wxTextCtrl& editor() const { return *editor_; }
    // "上移" (-1) and "下移" (1) of the list's menu: the shown command changes places with its
    // neighbour.
    void move_command(int step);
    // Whether closing changed the registry's list (the caller then tells every window).
    bool changed() const { return changed_; }

private:
    void bind_events();

    void fill_names();
    // Shows the command at the index; unless forced, the text of the command left is kept first.
    void show_command(int index, bool force);
    void commit_content();
    void update_buttons();
    void append_and_show(AI_ASSISTANT_COMMAND command);

    void on_new(wxCommandEvent& event);
    void on_delete(wxCommandEvent& event);
    void on_rename(wxCommandEvent& event);
    void on_import(wxCommandEvent& event);
    void on_export(wxCommandEvent& event);
    void on_context_menu(wxContextMenuEvent& event);
    void close_with(int id);

    CAIAssistantManager* manager_;
    CAIAssistantCommandList list_;
    bool changed_ = false;

    wxListBox* names_;
    wxStaticText* label_;
    wxTextCtrl* editor_;
};

// Runs the dialog over the active window when the registry exists, and tells every main window
// when the list changed; a failed save of the user's file is shown first.
void show_ai_assistant_command_settings();

}  // namespace qelt
