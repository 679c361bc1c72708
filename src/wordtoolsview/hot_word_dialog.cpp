/*
 * A modal list shows words with their frequencies and hands back the one the user activates. List
 * rows are appended in the order of the caller's vector and the columns are not sortable, so a
 * list row number is also an index into that vector. The choice travels through a stored string,
 * not through the dialog's return code.
 */
#include "wordtoolsview/hot_word_dialog.h"

#include "grid/wx_text.h"
#include "textcore/spacing.h"
#include "widgets/dialog_buttons.h"
#include "widgets/list_columns.h"
#include "wordtools/hot_words.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataview.h>
#include <wx/sizer.h>

namespace qelt {
namespace {

// The order must match the values pushed for each row: frequency, then word. The constructor reads
// the 2 in the first column's flags as right alignment.
constexpr widgets::LIST_COLUMN HOT_WORD_COLUMNS[] = {
    {"词频", 1, 80, 50, 1000, 2},
    {"词语", 2, 500, 100, 1000, widgets::LIST_COLUMN_FILL},
};

}  // namespace

// Only a reference to the rows is kept, so the caller's vector must outlive the dialog and stay
// unchanged while it is open.
CHotWordListDialog::CHotWordListDialog(wxWindow* parent, const std::vector<WORD_FREQ_RECORD>& rows)
    : wxDialog(parent, wxID_ANY, grid::utf8_to_wx(HOT_WORDS_CAPTION)), rows_(rows) {
    list_ = new wxDataViewListCtrl(this, ID_HOT_WORD_LIST, wxDefaultPosition, FromDIP(wxSize(420, 320)),
                                   wxDV_SINGLE | wxDV_ROW_LINES | wxBORDER_THEME);
    for (const widgets::LIST_COLUMN& column : HOT_WORD_COLUMNS) {
        const wxAlignment align = (column.flags & widgets::LIST_COLUMN_ALIGN_MASK) == 2 ? wxALIGN_RIGHT : wxALIGN_LEFT;
        list_->AppendTextColumn(grid::utf8_to_wx(column.text), wxDATAVIEW_CELL_INERT, column.default_width, align,
                                wxDATAVIEW_COL_RESIZABLE);
    }
    for (const WORD_FREQ_RECORD& row : rows) {
        wxVector<wxVariant> values;
        values.push_back(wxVariant(wxString::Format("%llu", static_cast<unsigned long long>(row.frequency))));
        values.push_back(wxVariant(grid::utf8_to_wx(row.word)));
        list_->AppendItem(values);
    }
    // An empty list has no row 0 to select.
    if (!rows.empty()) {
        list_->SelectRow(0);
        list_->EnsureVisible(list_->RowToItem(0));
    }
    auto* copy = new wxButton(this, ID_HOT_WORD_COPY, widgets::with_access_key(grid::utf8_to_wx("复制"), 'C'));
    auto* ok = new wxButton(this, wxID_OK, widgets::with_access_key(grid::utf8_to_wx("确定"), 'O'));
    ok->SetDefault();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(copy);
    buttons->Add(ok, wxSizerFlags().Border(wxLEFT, FromDIP(8)));
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(list_, wxSizerFlags(1).Expand().Border(wxALL, FromDIP(8)));
    layout->Add(buttons, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8)));
    SetSizerAndFit(layout);
    CentreOnParent();
    list_->SetFocus();

    list_->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED,
                [this](wxDataViewEvent& event) { choose_row(list_->ItemToRow(event.GetItem())); });
    // Skip lets the control go on with its own handling of the new size.
    list_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        fit_columns();
        event.Skip();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { copy_selected_word(); }, ID_HOT_WORD_COPY);
    // The size handler was bound after the layout, so the columns are fitted once here.
    fit_columns();
}

void CHotWordListDialog::fit_columns() {
    widgets::fit_list_columns(*list_, fitted_width_, list_->GetClientRect(), HOT_WORD_COLUMNS, true);
}

// An activated item that maps to no row arrives as a negative number and is ignored.
void CHotWordListDialog::choose_row(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size() || rows_[static_cast<std::size_t>(row)].word.empty())
        return;
    chosen_ = rows_[static_cast<std::size_t>(row)].word;
    EndModal(wxID_OK);
}

void CHotWordListDialog::copy_selected_word() {
    const int row = list_->GetSelectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return;
    const std::string_view word = trim_spaces(rows_[static_cast<std::size_t>(row)].word);
    if (word.empty()) return;
    // The locker closes the clipboard when it goes out of scope. If the clipboard can't be opened,
    // nothing is copied.
    wxClipboardLocker locker;
    if (!locker) return;
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(grid::utf8_to_wx(word)));
}

// The return code is ignored because the OK button also ends with wxID_OK without a choice. The
// word is returned by value, as the dialog is destroyed on return.
std::string show_hot_word_list(wxWindow* parent, const std::vector<WORD_FREQ_RECORD>& rows) {
    CHotWordListDialog dialog(parent, rows);
    dialog.ShowModal();
    return dialog.chosen_word();
}

}  // namespace qelt
