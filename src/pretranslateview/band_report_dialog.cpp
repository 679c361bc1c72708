/*
 * Shows the match bands of an analysis as a list with check boxes and turns the ticked rows into a
 * new document. The constructor computes the bands once from the records, and both the list and
 * the export work from that result. An export maps ticks to records, asks for a name and leaves
 * the document in created_, from where the caller takes it after the modal loop has ended.
 */
#include "pretranslateview/band_report_dialog.h"

#include "grid/wx_text.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "textcore/utf8.h"
#include "widgets/dialog_buttons.h"
#include "widgets/name_dialog.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace qelt {
namespace {

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

constexpr const char* column_titles[] = {"匹配类型", "句子数", "字符数", "百分比"};

}  // namespace

// The records are kept by reference and read again on export, while the bands are computed here
// and stay fixed for the dialog's life.
CSentenceCompareResultDialog::CSentenceCompareResultDialog(wxWindow* parent, std::string_view caption,
                                                           CProjectFile& project,
                                                           const std::vector<MATCH_ANALYSIS_RECORD>& records)
    : wxDialog(parent, wxID_ANY, ui(caption)), project_(project), records_(records), bands_(compute_bands(records)) {
    list_ = new wxListCtrl(this, ID_BAND_LIST, wxDefaultPosition, FromDIP(wxSize(520, 200)),
                           wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_THEME);
    list_->EnableCheckBoxes();
    for (int column = 0; column < 4; ++column)
        list_->AppendColumn(ui(column_titles[column]), column == 0 ? wxLIST_FORMAT_LEFT : wxLIST_FORMAT_RIGHT);
    fill_list();

    auto* export_button = new wxButton(this, ID_BAND_EXPORT, widgets::with_access_key(ui("导出"), 'E'));
    auto* ok = new wxButton(this, wxID_OK, widgets::with_access_key(ui("确定"), 'O'));
    ok->SetDefault();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(export_button);
    buttons->AddStretchSpacer();
    buttons->Add(ok);
    const int gap = FromDIP(8);
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(list_, wxSizerFlags(1).Expand().Border(wxLEFT | wxRIGHT | wxTOP, gap));
    layout->Add(buttons, wxSizerFlags().Expand().Border(wxALL, gap));
    SetSizerAndFit(layout);
    // The list knows its client width only once laid out.
    fit_columns();
    CentreOnParent();
    // Escape presses "确定", the one button that closes without an export.
    SetEscapeId(wxID_OK);
    widgets::confirm_on_enter(*this);
    Bind(wxEVT_BUTTON, &CSentenceCompareResultDialog::on_export, this, ID_BAND_EXPORT);
}

// Moves the document out, so ownership passes to the caller and a second call returns null.
std::unique_ptr<CDataFile> CSentenceCompareResultDialog::take_created_file() { return std::move(created_); }

// List items are inserted in the order of the report rows, so an item's index is also its band
// index; on_export relies on this when it reads the ticks.
void CSentenceCompareResultDialog::fill_list() {
    const auto rows = band_report_rows(bands_);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const long item = list_->InsertItem(static_cast<long>(row), ui(rows[row][0]));
        for (int column = 1; column < 4; ++column) list_->SetItem(item, column, ui(rows[row][column]));
    }
}

void CSentenceCompareResultDialog::fit_columns() {
    // The first column takes what the three number columns and a vertical scroll bar leave.
    const int width = list_->GetClientSize().x;
    const int scroll_bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list_);
    // Integer division leaves a remainder that goes to the first column. With a client width of
    // 520 and a scroll bar of 17, each number column gets 503 / 4 = 125 and the first gets 520 -
    // 375 - 17 = 128.
    const int number_width = (width - scroll_bar) / 4;
    list_->SetColumnWidth(0, width - 3 * number_width - scroll_bar);
    for (int column = 1; column < 4; ++column) list_->SetColumnWidth(column, number_width);
}

void CSentenceCompareResultDialog::on_export(wxCommandEvent&) {
    std::array<bool, BAND_REPORT_ROWS> ticked{};
    for (std::size_t row = 0; row < BAND_REPORT_ROWS; ++row) ticked[row] = list_->IsItemChecked(static_cast<long>(row));
    const std::vector<std::uint64_t> gathered = gather_export_records(bands_, ticked, records_.size());
    // Reached when no row is ticked or the ticked rows hold no records; the dialog stays open so
    // that other rows can be ticked.
    if (gathered.empty()) {
        wxMessageBox(ui(NOTHING_TO_EXPORT), ui(BAND_EXPORT_CAPTION), wxOK | wxICON_INFORMATION, this);
        return;
    }
    // The name starts from the default on every attempt, since the previous one was moved into the
    // export.
    std::u16string name = utf8_to_wide_replacing(DEFAULT_EXPORT_NAME);
    if (!widgets::show_file_name_dialog(name)) return;
    created_ = export_match_records(project_.source_language_support, records_, gathered, std::move(name));
    if (created_ == nullptr) {
        wxMessageBox(ui(CANNOT_CREATE_FILE), ui(BAND_EXPORT_CAPTION), wxOK | wxICON_ERROR, this);
        return;
    }
    // This is the same code the confirm button returns, so callers tell an export from a plain
    // close by whether created_ is set.
    EndModal(wxID_OK);
}

}  // namespace qelt
