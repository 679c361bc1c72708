#pragma once
// The dialog "缩略语表": the languages written with spaces on the left, the abbreviations of the
// chosen one on the right, one per line with its full stop. Leaving a language, "确定" and every
// way of closing keep the edits (the splitter uses them at once); "重设" gives the language its
// model's list back.

#include <cstdint>
#include <vector>

#include <wx/dialog.h>

#include "text/language_support.h"

class wxListBox;
class wxTextCtrl;

namespace qelt {

inline constexpr int ID_ABBREVIATION_RESET = 1001;
inline constexpr int ID_ABBREVIATION_TEXT = 1002;
inline constexpr int ID_ABBREVIATION_LANGUAGES = 1003;

class CAbbrTableEditorDialog final : public wxDialog {
public:
    explicit CAbbrTableEditorDialog(wxWindow* parent);

    const std::vector<LANGUAGE_ID>& languages() const { return languages_; }
    int shown_index() const { return shown_; }

private:
    void select_language(int index);
    void show_language();
    // Stores the shown language's edited list when it differs from what was shown.
    void save_current_language();
    void on_reset();
    // "确定", Escape and the close box: the edits are kept either way.
    void close_with(int id);
    void tell_failed_save(const std::string& error);

    wxListBox* list_ = nullptr;
    wxTextCtrl* text_ = nullptr;
    std::vector<LANGUAGE_ID> languages_;
    int shown_ = -1;
    ABBREVIATION_SET shown_set_;
};

// Runs the editor over the parent.
void show_abbreviation_table_dialog(wxWindow* parent);

}  // namespace qelt
