/*
 * Holds two views of the engines' answers and the object that schedules their repaints. The single
 * view passes the choice in its list to the answers object, which keeps it, and shows the chosen
 * answer in an editor. The grid view works from its own copy of all rows, renewed by rebuild_rows
 * and refresh. CPaneRepaints folds many requests into one queued repaint per pane, which then
 * fetches the newest answers.
 */
#include "editor/engine_result_panes.h"

#include <wx/dcclient.h>
#include <wx/listbox.h>
#include <wx/settings.h>

#include "grid/grid_keys.h"
#include "grid/section_limits.h"
#include "grid/wx_text.h"
#include "textcore/utf8.h"

namespace qelt {

namespace {

enum ENGINE_COLUMN : std::uint32_t { COLUMN_ENGINE = 1, COLUMN_RESULT = 2 };

constexpr int error_style = 1;
const wxColour error_colour(255, 0, 0);

// Start and end are byte positions. The length is passed on, so a zero byte does not cut the text
// short.
std::string editor_range(wxStyledTextCtrl& editor, int start, int end) {
    const wxCharBuffer bytes = editor.GetTextRangeRaw(start, end);
    return std::string(bytes.data(), bytes.length());
}

}  // namespace

CSingleEngineView::CSingleEngineView(wxWindow* parent, IEngineAnswers& answers, const wxFont& result_font,
                                     const SPLITTER_LAYOUT& layout, std::function<void()> engine_chosen)
    : CSplitterWindowImpl(parent, BAR::vertical, layout), answers_(answers),
      engine_chosen_(std::move(engine_chosen)),
      list_(new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE | wxLB_NEEDED_SB)),
      editor_(new grid::CScintillaEditImpl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_STATIC)) {
    editor_->set_up_plain(result_font);
    editor_->StyleSetForeground(error_style, error_colour);
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { on_engine_selected(); });
    set_panes(list_, editor_);
    // Comes last, as it needs the list, and chooses the first engine without calling
    // engine_chosen_.
    fill_engine_list();
}

void CSingleEngineView::fill_engine_list() {
    list_->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    list_->Clear();
    const std::vector<std::string> names = answers_.engine_names();
    for (const std::string& name : names)
        list_->Append(grid::utf8_to_wx(name));
    // An index of -1 is outside the names, so no engine from an earlier list stays chosen.
    if (names.empty()) {
        answers_.choose_engine(-1);
        return;
    }
    // SetSelection sends no list event, so the engine has to be chosen directly as well.
    list_->SetSelection(0);
    answers_.choose_engine(0);
}

void CSingleEngineView::on_engine_selected() {
    // With nothing selected the index is -1, which chooses none; the result on show is then left
    // alone.
    if (!answers_.choose_engine(list_->GetSelection()))
        return;
    clear_result();
    if (engine_chosen_)
        engine_chosen_();
}

void CSingleEngineView::show_result() {
    // Taken once, so that error and text belong to the same answer.
    const ENGINE_ANSWER_ROW answer = answers_.chosen_answer();
    editor_->ClearAll();
    if (!answer.error.empty()) {
        editor_->AppendTextRaw(answer.error.data(), static_cast<int>(answer.error.size()));
        // Styling counts bytes, like the append above: an error of 12 bytes is styled from 0 for
        // 12.
        editor_->StartStyling(0);
        editor_->SetStyling(static_cast<int>(answer.error.size()), error_style);
    } else {
        editor_->AppendTextRaw(answer.text.data(), static_cast<int>(answer.text.size()));
    }
    // Keeps undo from bringing back the answer shown before.
    editor_->EmptyUndoBuffer();
}

void CSingleEngineView::clear_result() {
    editor_->ClearAll();
    editor_->EmptyUndoBuffer();
}

// False leaves the text untouched while an error is on show. Otherwise a selection from 3 to 8
// gives those five bytes, and no selection gives the whole text, which may be empty.
bool CSingleEngineView::get_selected_text(std::string& text) const {
    if (shows_error())
        return false;
    const int start = editor_->GetSelectionStart();
    const int end = editor_->GetSelectionEnd();
    text = start < end ? editor_range(*editor_, start, end) : editor_text();
    return true;
}

std::string CSingleEngineView::editor_text() const {
    return editor_range(*editor_, 0, editor_->GetLength());
}

// A row past the copy has no value. In the result column an error takes the place of the text, and
// paint_cell colours it by the same test.
std::optional<std::u16string> CMultipleEngineView::CDataInterface::get_text(const grid::CGridDataSource&,
                                                                            std::size_t row, std::uint32_t column_id,
                                                                            bool) {
    if (row >= rows_.size())
        return std::nullopt;
    const ENGINE_ANSWER_ROW& item = rows_[row];
    if (column_id == COLUMN_ENGINE)
        return utf8_to_wide_replacing(item.name);
    return utf8_to_wide_replacing(item.error.empty() ? item.text : item.error);
}

CMultipleEngineView::CMultipleEngineView(wxWindow* parent, IEngineAnswers& answers, const wxFont& result_font,
                                         HEADERS headers)
    : grid::CGridViewCtrl(parent), answers_(answers) {
    using grid::CHeaderSection;
    add_sections({CHeaderSection(headers.engine, COLUMN_ENGINE, 80),
                  CHeaderSection(headers.answer, COLUMN_RESULT, 500, grid::SECTION_FILL)});
    set_section_limits(*this, COLUMN_ENGINE, 80, 0, 10000);
    set_section_limits(*this, COLUMN_RESULT, 500, 0, 10000);
    set_columns({grid::CGridColumn(COLUMN_ENGINE, grid::COLUMN_ACTIVE, std::make_unique<grid::CDataAcessInterfaceProxy>(&data_)),
                 grid::CGridColumn(COLUMN_RESULT, grid::COLUMN_ACTIVE | grid::COLUMN_AUTO_HEIGHT,
                                   std::make_unique<grid::CDataAcessInterfaceProxy>(&data_))});
    // The rows measure in one font: the target language's, in which the answers read.
    set_font(result_font);
    model().set_data_source(&source_);
    rebuild_rows();
    body().Bind(wxEVT_KEY_DOWN, &CMultipleEngineView::on_key_down, this);
}

// The rows start with none current, where the grid's keys do nothing: the first moving key
// enters them at the top, so that the answers are reached without the mouse.
void CMultipleEngineView::on_key_down(wxKeyEvent& event) {
    const grid::GRID_KEY key = grid::grid_key_of(event.GetKeyCode());
    const bool moves = key == grid::GRID_KEY::up || key == grid::GRID_KEY::down || key == grid::GRID_KEY::page_up ||
                       key == grid::GRID_KEY::page_down || key == grid::GRID_KEY::home || key == grid::GRID_KEY::end;
    // A key handled here is not skipped, so the grid does not move as well: the first Down lands
    // on row 0, not row 1.
    if (!moves || model().current_row() >= 0 || rows_.empty()) {
        event.Skip();
        return;
    }
    model().set_current_row(0, false, true, true);
}

void CMultipleEngineView::rebuild_rows() {
    rows_ = answers_.answer_rows();
    // The zeros only give the grid its row count; the texts come from rows_ by the same index.
    source_.rows.assign(rows_.size(), 0);
    // Scroll position and current row are reset before the repaint, since either could lie past
    // the end of a shorter list.
    model().set_top_row(0);
    model().set_current_row(-1, false, true, false);
    refresh_rows();
}

void CMultipleEngineView::refresh() {
    // The row count stays that of the last rebuild_rows: with three rows, five answers are cut to
    // three, and two are padded with an empty one. Scroll position and current row are therefore
    // kept.
    rows_ = answers_.answer_rows();
    // An engine list rebuilt meanwhile has its own rows; the next rebuild_rows takes them.
    rows_.resize(source_.rows.size());
    refresh_rows();
}

void CMultipleEngineView::paint_cell(wxDC& dc, std::size_t row, int position, std::uint32_t id,
                                                const wxRect& rect) {
    const bool failed = id == COLUMN_RESULT && row < rows_.size() && !rows_[row].error.empty();
    if (!failed) {
        grid::CGridViewCtrl::paint_cell(dc, row, position, id, rect);
        return;
    }
    // Put back after drawing, so that the red does not carry over to cells drawn later with the
    // same dc.
    const wxColour text_colour = dc.GetTextForeground();
    dc.SetTextForeground(error_colour);
    draw_cell_text(dc, row, id, rect);
    dc.SetTextForeground(text_colour);
}

void CMultipleEngineView::handle_double_click(wxMouseEvent& event) {
    const int row = model().row_from_point({event.GetX(), event.GetY()});
    // The negative test is needed on its own: with no current row, -1 would equal -1.
    if (row < 0 || row != model().current_row())
        return;
    // Asked for again rather than taken from rows_, so the newest answer is used even before a
    // repaint.
    const std::string text = answers_.row_answer(row);
    if (!text.empty() && use_result)
        use_result(text);
}

// The exchange returns the old flag, so only the first request queues a call. Ten answers arriving
// before show runs cause one repaint.
void CPaneRepaints::request(bool multiple) {
    std::atomic<bool>& posted = multiple ? grid_posted_ : single_posted_;
    if (posted.exchange(true))
        return;
    owner_.CallAfter([this, multiple] { show(multiple); });
}

void CPaneRepaints::show(bool multiple) {
    if (multiple) {
        // Cleared before the answers are read: one arriving during the refresh queues another
        // repaint, whereas clearing afterwards could lose it.
        grid_posted_ = false;
        grid_.refresh();
        return;
    }
    // Same order as for the grid: flag first, then the read.
    single_posted_ = false;
    single_.show_result();
}

}  // namespace qelt
