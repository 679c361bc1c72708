#pragma once
// The small dialogs of the alignment window that ask a command's options: the options of an
// alignment run, of an export, and of re-splitting sentences. Each starts from the options the
// caller gives and hands them back after "确定".

#include <optional>

#include <wx/dialog.h>

#include "align/align_dialog_rules.h"

class wxCheckBox;
class wxRadioButton;

namespace qelt {

class CGetAlignOptionsDlg final : public wxDialog {
public:
    // Both boxes start cleared at every showing.
    explicit CGetAlignOptionsDlg(wxWindow* parent);
    ALIGN_RUN_OPTIONS options() const;
    // Shows the dialog with both boxes cleared; nothing on cancel. A window that asks often keeps
    // one dialog and asks it again.
    std::optional<ALIGN_RUN_OPTIONS> ask();

private:
    wxCheckBox* use_dictionary_;
    wxCheckBox* allow_merge_;
};

class CGetExportAlignFileOptionDlg final : public wxDialog {
public:
    CGetExportAlignFileOptionDlg(wxWindow* parent, const ALIGN_EXPORT_OPTIONS& options);
    // The options as ticked; a hidden order box keeps the state it came with.
    ALIGN_EXPORT_OPTIONS options() const;

private:
    ALIGN_EXPORT_OPTIONS initial_;
    wxCheckBox* confirmed_only_;
    wxCheckBox* skip_errors_;
    wxCheckBox* keep_order_;
};

class CGetSegmentOptionDlg final : public wxDialog {
public:
    CGetSegmentOptionDlg(wxWindow* parent, const SEGMENT_OPTIONS& options);
    SEGMENT_OPTIONS options() const;

private:
    SEGMENT_OPTIONS initial_;
    wxRadioButton* region_;
    wxRadioButton* all_;
    wxCheckBox* align_after_split_;
};

std::optional<ALIGN_EXPORT_OPTIONS> ask_export_options(wxWindow* parent, const ALIGN_EXPORT_OPTIONS& options);
std::optional<SEGMENT_OPTIONS> ask_segment_options(wxWindow* parent, const SEGMENT_OPTIONS& options);

}  // namespace qelt
