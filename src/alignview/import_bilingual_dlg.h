#pragma once
// "导入文件" of alignment projects: a source and a target text for a new alignment file, read
// from two text files, typed into the bilingual editor, taken from the clipboard, or one bilingual
// file of ready pairs; with the options of splitting and aligning the texts.

#include <filesystem>

#include <wx/dialog.h>

#include "align/align_dialog_rules.h"
#include "align/bilingual_import.h"

class wxButton;
class wxCheckBox;
class wxStaticText;

namespace qelt {

class CProjectFile;

class CImportBilanguageFileDlg final : public wxDialog {
public:
    // Starts from the answers' options; after "确定" the answers hold what the user chose.
    CImportBilanguageFileDlg(wxWindow* parent, const CProjectFile& project, BILINGUAL_IMPORT_ANSWERS& answers);

    const std::filesystem::path& source_path() const { return source_path_; }
    const std::filesystem::path& target_path() const { return target_path_; }

    enum CONTROL_ID : int {
        SOURCE_PATH = 1001,
        TARGET_PATH = 1002,
        BROWSE_SOURCE = 1003,
        BROWSE_TARGET = 1004,
        USE_DICTIONARY = 1005,
        DETECT_SOFT_RETURNS = 1006,
        SPLIT_PARAGRAPHS = 1007,
        ALIGN_ON_IMPORT = 1008,
        ALLOW_MERGE = 1009,
        IMPORT_BILINGUAL = 1010,
        FROM_EDITOR = 1011,
        FROM_CLIPBOARD = 1012,
    };

private:
    void browse(bool source);
    void on_ok(wxCommandEvent& event);
    void from_editor();
    void from_clipboard();
    void import_bilingual();
    // Sorts a text of both languages into the two texts and lets the user review them.
    void split_and_review(std::string_view text);
    void store_options();
    void refuse(std::string_view message, wxWindow* focus);

    const CProjectFile& project_;
    BILINGUAL_IMPORT_ANSWERS& answers_;
    std::filesystem::path source_path_;
    std::filesystem::path target_path_;
    wxStaticText* source_label_;
    wxStaticText* target_label_;
    wxButton* browse_source_;
    wxButton* browse_target_;
    wxCheckBox* use_dictionary_;
    wxCheckBox* detect_soft_returns_;
    wxCheckBox* split_paragraphs_;
    wxCheckBox* align_on_import_;
    wxCheckBox* allow_merge_;
};

// Runs the dialog over the owner; true after "确定", the answers then filled. The options of a
// text import are remembered for the next showing.
bool run_import_dialog(wxWindow* owner, const CProjectFile& project, BILINGUAL_IMPORT_ANSWERS& answers);

}  // namespace qelt
