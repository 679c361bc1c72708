/*
 * Builds three small option dialogs and turns their controls into plain option structs. Each
 * constructor creates its controls and passes their sizer to lay_out, which adds the buttons and
 * fits the window. The options methods read the controls back; those for export and segmenting
 * start from a copy of the struct they were given, so fields without a control survive. ask and
 * the two free functions run a dialog modally and give nothing unless it ends with OK.
 */
#include "alignview/align_option_dialogs.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include "alignview/window_parts.h"
#include "grid/wx_text.h"

namespace qelt {

namespace {

// The option controls above a line, the buttons below it.
void lay_out(wxDialog& dialog, wxSizer* options) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(options, wxSizerFlags().Expand().Border(wxALL, dialog.FromDIP(12)));
    column->Add(new wxStaticLine(&dialog), wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, dialog.FromDIP(10)));
    column->Add(align_dialog_buttons(dialog), wxSizerFlags().Right().Border(wxALL, dialog.FromDIP(8)));
    // Fitting measures what the sizer holds, so it has to follow the adding of every part;
    // centring comes last because it depends on the final size.
    dialog.SetSizerAndFit(column);
    dialog.CentreOnParent();
}

wxSizerFlags cell_flags(const wxDialog& dialog) {
    return wxSizerFlags().Border(wxALL, dialog.FromDIP(4));
}

}  // namespace

CGetAlignOptionsDlg::CGetAlignOptionsDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, grid::utf8_to_wx("对齐选项")) {
    SetName("QELT_AlignOptionsDialog");
    use_dictionary_ = new wxCheckBox(this, 1001, grid::utf8_to_wx("使用词典辅助对齐(&D)"));
    allow_merge_ = new wxCheckBox(this, 1002, grid::utf8_to_wx("对齐时可合并句子(&M)"));
    auto* options = new wxBoxSizer(wxVERTICAL);
    options->Add(use_dictionary_, cell_flags(*this));
    options->Add(allow_merge_, cell_flags(*this));
    lay_out(*this, options);
}

ALIGN_RUN_OPTIONS CGetAlignOptionsDlg::options() const {
    return {use_dictionary_->GetValue(), allow_merge_->GetValue()};
}

std::optional<ALIGN_RUN_OPTIONS> CGetAlignOptionsDlg::ask() {
    // The dialog object may be shown again, so ticks left from an earlier showing, a cancelled one
    // included, are cleared first.
    use_dictionary_->SetValue(false);
    allow_merge_->SetValue(false);
    // A kept dialog shows over where its window is now.
    CentreOnParent();
    if (ShowModal() != wxID_OK)
        return std::nullopt;
    return options();
}

CGetExportAlignFileOptionDlg::CGetExportAlignFileOptionDlg(wxWindow* parent, const ALIGN_EXPORT_OPTIONS& options)
    : wxDialog(parent, wxID_ANY, grid::utf8_to_wx("导出选项")), initial_(options) {
    SetName("QELT_ExportAlignOptionsDialog");
    confirmed_only_ = new wxCheckBox(this, 1001, grid::utf8_to_wx("仅导出确认的记录(&F)"));
    keep_order_ = new wxCheckBox(this, 1003, grid::utf8_to_wx("按原始顺序导出(&K)"));
    skip_errors_ = new wxCheckBox(this, 1002, grid::utf8_to_wx("不导出错误的记录(&S)"));
    confirmed_only_->SetValue(options.confirmed_only);
    skip_errors_->SetValue(options.skip_errors);
    keep_order_->SetValue(options.keep_order);
    // Hidden before lay_out fits the dialog, so the box takes no part in the measured size.
    keep_order_->Show(!options.hide_order_option);
    auto* grid = new wxFlexGridSizer(2);
    grid->Add(confirmed_only_, cell_flags(*this));
    grid->Add(keep_order_, cell_flags(*this));
    grid->Add(skip_errors_, cell_flags(*this));
    lay_out(*this, grid);
}

ALIGN_EXPORT_OPTIONS CGetExportAlignFileOptionDlg::options() const {
    ALIGN_EXPORT_OPTIONS options = initial_;
    options.confirmed_only = confirmed_only_->GetValue();
    options.skip_errors = skip_errors_->GetValue();
    if (!options.hide_order_option)
        options.keep_order = keep_order_->GetValue();
    return options;
}

CGetSegmentOptionDlg::CGetSegmentOptionDlg(wxWindow* parent, const SEGMENT_OPTIONS& options)
    : wxDialog(parent, wxID_ANY, grid::utf8_to_wx("拆分句子")), initial_(options) {
    SetName("QELT_SegmentOptionsDialog");
    // wxRB_GROUP opens a group here and the radio button created next joins it, so the creation
    // order matters: picking one of the two clears the other.
    region_ = new wxRadioButton(this, 1001, grid::utf8_to_wx("拆分区域内的句子(&R)"), wxDefaultPosition, wxDefaultSize,
                                wxRB_GROUP);
    all_ = new wxRadioButton(this, 1002, grid::utf8_to_wx("拆分所有句子(&L)"));
    align_after_split_ = new wxCheckBox(this, 1003, grid::utf8_to_wx("拆分时进行对齐(&A)"));
    // The scope passed in is not consulted: with a region available the region is preselected, and
    // without one the choice falls on all sentences and the region button cannot be picked.
    if (options.region_available) {
        region_->SetValue(true);
    } else {
        all_->SetValue(true);
        region_->Disable();
    }
    align_after_split_->SetValue(options.align_after_split);
    auto* scopes = new wxBoxSizer(wxHORIZONTAL);
    scopes->Add(region_, cell_flags(*this));
    scopes->Add(all_, cell_flags(*this));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(scopes);
    column->Add(align_after_split_, cell_flags(*this));
    lay_out(*this, column);
}

SEGMENT_OPTIONS CGetSegmentOptionDlg::options() const {
    SEGMENT_OPTIONS options = initial_;
    // The two buttons exclude each other, so reading one of them settles the scope.
    options.scope = all_->GetValue() ? SEGMENT_ALL : SEGMENT_REGION;
    options.align_after_split = align_after_split_->GetValue();
    return options;
}

std::optional<ALIGN_EXPORT_OPTIONS> ask_export_options(wxWindow* parent, const ALIGN_EXPORT_OPTIONS& options) {
    CGetExportAlignFileOptionDlg dialog(parent, options);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    // The result is a copy, taken while the dialog on the stack and its controls still exist.
    return dialog.options();
}

std::optional<SEGMENT_OPTIONS> ask_segment_options(wxWindow* parent, const SEGMENT_OPTIONS& options) {
    CGetSegmentOptionDlg dialog(parent, options);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.options();
}

}  // namespace qelt
