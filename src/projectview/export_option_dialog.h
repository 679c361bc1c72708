#pragma once
// The "导出文件" dialog: how a document is exported (translated, paragraph or sentence
// comparison) and the two choices about untranslated units, then where to. The last confirmed
// choice is kept for the next export of any document.

#include <filesystem>
#include <string>

#include <wx/dialog.h>

#include "project/file_format_processor.h"
#include "projectview/document_export.h"

class wxCheckBox;
class wxRadioButton;

namespace qelt {

// The choices of the last confirmed export in this process; both flags start ticked.
EXPORT_OPTIONS& last_export_options();

class CGetExportOptionDlg final : public wxDialog {
public:
    // The options ticked when it opens, the name proposed, the kind's Save-dialog filter and which
    // choices the kind can use (the others are disabled and pass their state on unchanged).
    CGetExportOptionDlg(wxWindow* parent, const EXPORT_OPTIONS& options, std::u16string proposed_name,
                        FILE_FILTER filter, EXPORT_CHOICES choices);

    // After OK: the options with the two flags read back, the mode and the chosen path.
    const EXPORT_OPTIONS& options() const { return options_; }
    int mode() const { return mode_; }
    const std::filesystem::path& path() const { return path_; }

private:
    void on_ok(wxCommandEvent& event);

    EXPORT_OPTIONS options_;
    std::u16string proposed_name_;
    FILE_FILTER filter_;
    int mode_ = EXPORT_TRANSLATION;
    std::filesystem::path path_;
    wxCheckBox* keep_source_;
    wxCheckBox* omit_identical_;
    wxRadioButton* translated_;
    wxRadioButton* paragraphs_;
    wxRadioButton* sentences_;
};

}  // namespace qelt
