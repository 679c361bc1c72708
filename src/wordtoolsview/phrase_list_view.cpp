/*
 * Shows the extracted pairs as rows of pointers into the output's results, so checks, term marks
 * and corrections land directly in those records. Cell text leaves through the data interface, and
 * typed text comes back through it into correct_text. A background worker searches the sentences
 * for one row's pair, and its results go on to the upper grid. Sorting works on the pointer
 * vector, so row numbers change meaning after a sort while the pointers stay good. The results
 * vector must not reallocate while the list lives.
 */
#include "wordtoolsview/phrase_list_view.h"

#include "grid/check_box_image.h"
#include "grid/font_cache.h"
#include "grid/section_limits.h"
#include "grid/wx_text.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"
#include "wordtools/phrase_list.h"
#include "wordtools/sentence_match.h"
#include "wordtoolsview/phrase_match_view.h"

#include <wx/dc.h>

namespace qelt {
// The number, the phrase and the translation as texts; a corrected text goes through the view,
// which keeps the search away from the pools while the words are added. No text is refused.
class CExtractPhraseListView::CDataInterface final : public grid::CDataAcessInterface {
public:
    explicit CDataInterface(CExtractPhraseListView& view) : view_(view) {}

    std::optional<std::u16string> get_text(const grid::CGridDataSource& rows, std::size_t row, std::uint32_t column_id,
                                           bool) override {
        const auto* record = static_cast<const CExtractPhraseResult*>(rows.get_record(row));
        if (record == nullptr) return std::nullopt;
        switch (column_id) {
        // The number is the row's present position plus one, so row 0 shows "1". It belongs to the
        // place and not to the pair, and a sort leaves the numbers running from the top.
        case PHRASE_COLUMN_NUMBER: return utf8_to_wide_replacing(std::to_string(row + 1));
        case PHRASE_COLUMN_PHRASE: return utf8_to_wide_replacing(record->source_text);
        case PHRASE_COLUMN_TRANSLATION: return utf8_to_wide_replacing(record->target_text);
        // The check box column ends here: it has no text, and paint_phrase_cell draws it from the
        // record's flags.
        default: return std::nullopt;
        }
    }

    std::optional<std::u16string> set_text(const grid::CGridDataSource&, std::size_t row, std::uint32_t column_id,
                                           std::u16string_view text, bool& changed) override {
        changed = view_.correct_text(static_cast<int>(row), column_id, text);
        return std::nullopt;
    }

private:
    CExtractPhraseListView& view_;
};

CExtractPhraseListView::CExtractPhraseListView(wxWindow* parent, const CProjectFile& project,
                                               const CWordFreqDataSource& source, EXTRACT_PHRASE_OUTPUT& output,
                                               CExtractPhraseMatchWordListView& matches)
    : grid::CGridEditorCtrl(parent), output_(output), matches_(matches),
      data_(std::make_unique<CDataInterface>(*this)), fonts_(project),
      worker_(*this,
              [&source, &output](const CExtractPhraseResult& request, std::vector<CSentenceMatchSegmentInfo>& results,
                                 const std::function<bool()>& changed) {
                  // Both source and output are captured by reference, so they must outlive
                  // worker_. As the last member, worker_ is destroyed before the rows, the data
                  // interface and the fonts.
                  return find_sentences_with_phrase(source, output.source_words, output.target_words, request,
                                                    results, changed);
              },
              [this] { on_matches_ready(); }) {
    // The list opens in the order the extraction left its pairs: the best scores first.
    for (CExtractPhraseResult& result : output.results) rows_.rows.push_back(&result);
    // The column proxies take the raw pointer of data_, so this has to run after the member
    // initializers have built it.
    create_columns();
    model().set_data_source(&rows_);
    if (grid::font_cache() != nullptr) set_font(fonts_.get(CWordToolFonts::interface_text));
    const auto paint = [this](wxDC& dc, int row, std::uint32_t id, const wxRect& rect) {
        return paint_phrase_cell(dc, row, id, rect);
    };
    // The header hook drops the result of sort_by: a sort that is turned down simply leaves the
    // order as it was.
    hook_up_list(*this, paint, [this](std::uint32_t id) { sort_by(id); }, [this](int row) { request_matches(row); });
}

void CExtractPhraseListView::create_columns() {
    using grid::CHeaderSection;
    // The check box column is as wide as the menu bar is high, and stays so.
    const int check_width = menu_bar_height(*this);
    // The inset is taken off each side: a column 24 pixels wide gives 4, which leaves a box 16
    // wide. Painting and check_box_rect share the value, so the drawn box and the reported one
    // agree.
    check_inset_ = check_width / 6;
    // The check box section must stay first, because check_box_rect and handle_left_down address
    // it by index 0 and not by its id.
    add_sections({CHeaderSection(u"", PHRASE_COLUMN_CHECK, check_width, grid::SECTION_CLICKABLE | grid::SECTION_FIXED),
                  CHeaderSection(u"序号", PHRASE_COLUMN_NUMBER, 50),
                  CHeaderSection(u"词语", PHRASE_COLUMN_PHRASE, 300, grid::SECTION_FILL | grid::SECTION_CLICKABLE),
                  CHeaderSection(u"译文", PHRASE_COLUMN_TRANSLATION, 300, grid::SECTION_CLICKABLE)});
    // Three equal values pin the check box column, while the number column starts at 50 and can
    // move between 30 and 80.
    set_section_limits(*this, PHRASE_COLUMN_CHECK, check_width, check_width, check_width);
    set_section_limits(*this, PHRASE_COLUMN_NUMBER, 50, 30, 80);
    set_section_limits(*this, PHRASE_COLUMN_PHRASE, 300, 0, 10000);
    set_section_limits(*this, PHRASE_COLUMN_TRANSLATION, 300, 0, 10000);
    // Each column owns a proxy of its own, and all of them lead to the one interface that data_
    // keeps.
    const auto proxy = [this] { return std::make_unique<grid::CDataAcessInterfaceProxy>(data_.get()); };
    set_columns({grid::CGridColumn(PHRASE_COLUMN_CHECK, grid::COLUMN_ACTIVE, proxy()),
                 grid::CGridColumn(PHRASE_COLUMN_NUMBER, grid::COLUMN_ALIGN_CENTER, proxy()),
                 grid::CGridColumn(PHRASE_COLUMN_PHRASE, grid::COLUMN_EDITING, proxy()),
                 grid::CGridColumn(PHRASE_COLUMN_TRANSLATION, grid::COLUMN_EDITING, proxy())});
}

CExtractPhraseResult* CExtractPhraseListView::record_at(int row) const {
    // Tested before the cast, since -1 would otherwise become the largest std::size_t.
    if (row < 0) return nullptr;
    return static_cast<CExtractPhraseResult*>(rows_.get_record(static_cast<std::size_t>(row)));
}

// The check box, then each text in its language's face, bold on a term's row.
bool CExtractPhraseListView::paint_phrase_cell(wxDC& dc, int row, std::uint32_t id, const wxRect& rect) {
    const CExtractPhraseResult* record = record_at(row);
    if (record == nullptr) return false;
    if (id == PHRASE_COLUMN_CHECK) {
        grid::draw_cell_check_box(body(), dc, wxRect(rect).Deflate(check_inset_), (record->flags & PHRASE_CHECKED) != 0);
        return true;
    }
    const bool bold = (record->flags & PHRASE_TERM_MARK) != 0;
    // The text comes from the same get_text the grid's columns use, so a painted cell cannot
    // differ from what the grid reads.
    paint_line_cell(dc, *this, id, data_->get_text(rows_, static_cast<std::size_t>(row), id, true),
                    fonts_.column(id, PHRASE_COLUMN_PHRASE, PHRASE_COLUMN_TRANSLATION), bold, rect);
    return true;
}

wxRect CExtractPhraseListView::check_box_rect(int row) {
    grid::GRID_RECT cell;
    if (record_at(row) == nullptr || !model().get_cell_rect(cell, static_cast<std::size_t>(row), 0)) return {};
    return wxRect(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top).Deflate(check_inset_);
}

void CExtractPhraseListView::request_matches(int row) {
    // A row without a record sends no request, so the upper grid keeps the sentences it already
    // shows.
    if (const CExtractPhraseResult* record = record_at(row)) worker_->request(*record);
}

void CExtractPhraseListView::on_matches_ready() { matches_.set_matches(worker_->published_results()); }

bool CExtractPhraseListView::sort_by(std::uint32_t column_id) {
    // An open editor is closed before the rows move: its text is stored by row number, and after a
    // sort that number could mean another pair. If the edit cannot end, nothing is sorted.
    if (rows_.rows.empty() || !editor_model().end_edit()) return false;
    if (!sort_phrase_rows(rows_.rows, static_cast<int>(column_id))) return false;
    show_rows_from_top(*this);
    return true;
}

bool CExtractPhraseListView::toggle_term_mark() {
    CExtractPhraseResult* record = record_at(model().current_row());
    if (record == nullptr) return false;
    // The exclusive or flips this one bit and leaves the check flag in the same field alone.
    record->flags ^= PHRASE_TERM_MARK;
    // The mark decides the bold face of all the row's text cells, so the row is redrawn and not
    // just one cell.
    model().hooks.redraw_rows(model().current_row(), -1);
    return true;
}

bool CExtractPhraseListView::toggle_check(int row) {
    CExtractPhraseResult* record = record_at(row);
    if (record == nullptr) return false;
    record->flags ^= PHRASE_CHECKED;
    model().hooks.redraw_rows(row, -1);
    return true;
}

bool CExtractPhraseListView::correct_text(int row, std::uint32_t column_id, std::u16string_view typed) {
    CExtractPhraseResult* record = record_at(row);
    if (record == nullptr || (column_id != PHRASE_COLUMN_PHRASE && column_id != PHRASE_COLUMN_TRANSLATION))
        return false;
    const std::string text = wide_to_utf8(typed);
    // This refers into the record itself, so it is compared before edit_phrase_text may rewrite
    // the string. With "word" stored, typing " word " ends at the comparison below and returns
    // false.
    const std::string& stored = column_id == PHRASE_COLUMN_PHRASE ? record->source_text : record->target_text;
    // Spaces around the same text change nothing, and leave the search of the row running.
    if (trim_spaces(text) == stored) return false;
    // Must come before the edit, and it ends any search under way. That is why the request below
    // is made even when edit_phrase_text reports no change.
    worker_->stop_and_wait_idle();
    const bool changed = edit_phrase_text(*record, static_cast<int>(column_id), text, output_);
    // The grid above follows the corrected pair; the term mark may have gone from the whole row.
    request_matches(row);
    model().hooks.redraw_rows(row, -1);
    return changed;
}

void CExtractPhraseListView::handle_key(wxKeyEvent& event) {
    // F5 is used up here even when no row is current; Ctrl+F5 still reaches the base class.
    if (event.GetKeyCode() == WXK_F5 && !event.ControlDown()) {
        toggle_term_mark();
        return;
    }
    grid::CGridEditorCtrl::handle_key(event);
}

void CExtractPhraseListView::handle_left_down(wxMouseEvent& event) {
    // The grid handles the click first, so its own response to the press is done before the flag
    // flips.
    grid::CGridEditorCtrl::handle_left_down(event);
    // Only a click on a row's check box checks it; below the last row nothing is hit.
    if (model().column_from_x(event.GetX()) != 0) return;
    // The test above covers the whole column, so a click in the margin around the box toggles too.
    // The row comes from the click point and not from the current row.
    toggle_check(model().row_from_point({event.GetX(), event.GetY()}));
}

}  // namespace qelt
