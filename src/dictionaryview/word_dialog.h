#pragma once
// The small dialog in which a translator types or changes one dictionary word: its source text,
// its translation and its part of speech (an abbreviation such as "adj."). Mode 0 is a form with
// "确定" and "取消"; modes 1 and 2 show a fixed word with "删除", "修改" and "增加" (mode 1 only
// "增加", for a word that has no entry yet). The dialog never touches a dictionary: it hands back
// the values and which button ended it.

#include <cstdint>
#include <string>

#include <wx/dialog.h>

class wxTextCtrl;

namespace qelt {

class CDynamicDictionaryDatabase;
struct DYNAMIC_DICTIONARY_RECORD;

inline constexpr int ID_WORD_FIELD = 10001;
inline constexpr int ID_TRANSLATION_FIELD = 10002;
inline constexpr int ID_PART_OF_SPEECH_FIELD = 10003;
inline constexpr int ID_WORD_DELETE = 1001;
inline constexpr int ID_WORD_CHANGE = 1002;
inline constexpr int ID_WORD_ADD = 1003;

enum WORD_DIALOG_MODE { WORD_DIALOG_FORM = 0, WORD_DIALOG_NEW_WORD = 1, WORD_DIALOG_KNOWN_WORD = 2 };

// What the dialog edits.
struct WORD_INFO {
    std::string word;
    std::string translation;
    std::uint16_t part_of_speech = 0;
};

class CEditWordInfoDlg : public wxDialog {
public:
    CEditWordInfoDlg(wxWindow* parent, WORD_DIALOG_MODE mode, const std::string& title, const WORD_INFO& info);

    // The checked values once a button other than cancel ended the dialog.
    const WORD_INFO& values() const { return values_; }

private:
    wxTextCtrl* add_field(wxSizer& rows, int id, const char* label, const std::string& value);
    void on_button(wxCommandEvent& event);
    void on_delete(wxCommandEvent& event);
    void on_char_hook(wxKeyEvent& event);
    // Ctrl+L puts the field's text in lower case.
    void on_field_key(wxKeyEvent& event);
    // False, with the message shown and the focus in the field at fault, when a field is wrong.
    bool check_fields();
    void refuse(wxTextCtrl& field, const char* message);

    WORD_DIALOG_MODE mode_;
    wxString title_;
    wxTextCtrl* word_field_ = nullptr;
    wxTextCtrl* translation_field_ = nullptr;
    wxTextCtrl* part_of_speech_field_ = nullptr;
    WORD_INFO values_;
};

// Runs the dialog in mode 1 or 2 over the active window. 3 after "删除", 2 after "修改", 1 after
// "增加", 0 when it was closed; the values change only when a button ended it.
int show_word_info_dialog(WORD_INFO& info, const std::string& title, WORD_DIALOG_MODE mode);

// Runs the form over one record of the dictionary (its word, translation and part of speech).
// Only an accepted form whose word gives words changes the record; true then.
bool edit_record(CDynamicDictionaryDatabase& dictionary, DYNAMIC_DICTIONARY_RECORD& record, const std::string& title);

}  // namespace qelt
