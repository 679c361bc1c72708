#include "searchview/search_sentence_list.h"

#include <wx/dc.h>

#include <algorithm>

#include "grid/check_box_image.h"
#include "grid/font_cache.h"
#include "grid/grid_body.h"
#include "grid/section_limits.h"
#include "grid/wx_text.h"
#include "project/project_file.h"
#include "search/hit_layout.h"
#include "textcore/utf8.h"

namespace qelt {

namespace {

// The hit grid paints every cell itself; its cells have no text.
class CNoText final : public grid::CDataAcessInterface {};

const wxFont& language_font(std::uint16_t language) {
    grid::CFontCache* cache = grid::font_cache();
    return cache ? cache->get_font(language) : *wxNORMAL_FONT;
}

// A cell shows one line: line breaks and tabs of the record become spaces.
std::u16string one_line(std::u16string_view text) {
    std::u16string line(text);
    for (char16_t& unit : line) {
        if (unit == u'\n' || unit == u'\r' || unit == u'\t') unit = u' ';
    }
    return line;
}

}  // namespace

CSearchSentenceList::CSearchSentenceList(wxWindow* parent, const CProjectFile& project)
    : grid::CGridViewCtrl(parent),
      // Bold of the language's own face (the measurer's bold twin): the cache answers a face
      // without a bold form of its own with the regular font, and the matched part must stand out
      // in every language.
      source_text_(language_font(project.source_language)),
      target_text_(language_font(project.target_language)) {
    const int check_width = menu_bar_height(*this);
    check_inset_ = check_width / 6;
    using grid::CHeaderSection;
    add_sections({CHeaderSection(u"", HIT_COLUMN_CHECK, check_width, grid::SECTION_FIXED),
                  CHeaderSection(u"原文", HIT_COLUMN_SOURCE, 300),
                  CHeaderSection(u"译文", HIT_COLUMN_TARGET, 300, grid::SECTION_FILL)});
    set_section_limits(*this, HIT_COLUMN_CHECK, check_width, check_width, check_width);
    set_section_limits(*this, HIT_COLUMN_SOURCE, 300, 0, 10000);
    set_section_limits(*this, HIT_COLUMN_TARGET, 300, 0, 10000);
    const auto no_text = [] { return std::make_unique<CNoText>(); };
    set_columns({grid::CGridColumn(HIT_COLUMN_CHECK, grid::COLUMN_ACTIVE, no_text()),
                 grid::CGridColumn(HIT_COLUMN_SOURCE, grid::COLUMN_ACTIVE, no_text()),
                 grid::CGridColumn(HIT_COLUMN_TARGET, grid::COLUMN_ACTIVE, no_text())});
    if (grid::CFontCache* cache = grid::font_cache()) set_font(cache->default_font());
    model().set_data_source(&rows_);
    draw_cell = [this](wxDC& dc, int row, int, std::uint32_t id, const wxRect& rect) {
        return paint_hit_cell(dc, row, id, rect);
    };
    Bind(wxEVT_IDLE, &CSearchSentenceList::ready_next_page, this);
}

void CSearchSentenceList::show_hits(std::vector<CMatchSegmentInfo>& hits) {
    rows_.rows.resize(hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i) rows_.rows[i] = &hits[i];
    model().set_top_row(0);
    model().set_current_row(hits.empty() ? -1 : 0, false, true, false);
    ready_first_ = no_row;
    refresh_rows();
}

void CSearchSentenceList::clear_hits() {
    rows_.rows.clear();
    model().set_top_row(0);
    model().set_current_row(-1, false, true, false);
    refresh_rows();
}

CMatchSegmentInfo* CSearchSentenceList::hit_at(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.rows.size()) return nullptr;
    return rows_.rows[static_cast<std::size_t>(row)];
}

wxRect CSearchSentenceList::check_box_rect(int row) {
    grid::GRID_RECT cell;
    if (hit_at(row) == nullptr || !model().get_cell_rect(cell, static_cast<std::size_t>(row), 0)) return {};
    return wxRect(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top).Deflate(check_inset_);
}

bool CSearchSentenceList::paint_hit_cell(wxDC& dc, int row, std::uint32_t id, const wxRect& rect) {
    const CMatchSegmentInfo* hit = hit_at(row);
    if (hit == nullptr) return false;
    if (id == HIT_COLUMN_CHECK) {
        paint_check_box(dc, *hit, rect);
    } else {
        paint_text(dc, *hit, id == HIT_COLUMN_SOURCE, rect);
    }
    return true;
}

void CSearchSentenceList::paint_check_box(wxDC& dc, const CMatchSegmentInfo& hit, const wxRect& rect) {
    grid::draw_cell_check_box(body(), dc, wxRect(rect).Deflate(check_inset_), (hit.flags & HIT_TICKED) != 0);
}

void CSearchSentenceList::paint_text(wxDC& dc, const CMatchSegmentInfo& hit, bool source, const wxRect& rect) {
    const std::string text = source ? hit.provider->get_source_text(hit.record_index)
                                    : hit.provider->get_target_text(hit.record_index);
    const std::u16string wide = utf8_to_wide_replacing(text);
    const SPLIT_TEXT parts = source ? split_at_span(wide, hit.source_offset, hit.source_length)
                                    : split_at_span(wide, hit.target_offset, hit.target_length);
    const bool replacement_pending = (hit.flags & HIT_REPLACEMENT_PENDING) != 0;
    const bool shows_replacement = replacement_pending && ((hit.flags & HIT_REPLACES_SOURCE) != 0) == source;
    const std::uint64_t offset = source ? hit.source_offset : hit.target_offset;
    const std::uint64_t length = source ? hit.source_length : hit.target_length;
    // No match on this side, or the record became shorter than the match: nothing to show.
    if (length == 0 || offset >= wide.size()) return;

    // The parts are shaped once and kept by their text: a page that comes back, or a row that
    // only moved, paints without laying anything out again.
    const grid::CDcTextMeasurer& measurer = source ? source_text_ : target_text_;
    const auto before = measurer.shaped(one_line(parts.before), 0);
    const auto middle =
        measurer.shaped(one_line(shows_replacement ? std::u16string_view(hit.replacement) : parts.span), 1);
    const auto after = measurer.shaped(one_line(parts.after), 0);
    const HIT_TEXT_LAYOUT layout = centre_hit_text(rect.width, before->width(), middle->width(), after->width());
    const wxDCClipper clip(dc, rect);
    const auto draw = [&](const grid::CShapedText& part, int left) {
        part.paint_line(dc, rect.x + left, rect.y + (rect.height - part.height()) / 2);
    };
    const wxColour previous_colour = dc.GetTextForeground();
    draw(*before, layout.before_left);
    if (shows_replacement) dc.SetTextForeground(wxColour(REPLACEMENT_RED, 0, 0));
    draw(*middle, layout.middle_left);
    dc.SetTextForeground(previous_colour);
    draw(*after, layout.after_left);
}

void CSearchSentenceList::ready_next_page(wxIdleEvent& event) {
    event.Skip();
    if (!body().IsShownOnScreen()) return;
    const wxSize size = body().GetClientSize();
    grid::PAINT_RANGE shown;
    if (!model().get_paint_range(shown, {0, 0, size.x, size.y})) return;
    // Page Down brings the row cut off at the bottom to the top, or the one after it; the page
    // below holds as many rows as the page on show.
    const auto first = static_cast<std::size_t>(shown.row_end - 1);
    if (first != ready_first_) {
        ready_first_ = first;
        ready_next_ = first;
    }
    const std::size_t end =
        std::min(rows_.rows.size(), first + 1 + static_cast<std::size_t>(shown.row_end - shown.first_row));
    if (ready_next_ >= end) return;
    // A band holds a part of a page's texts new to the process: a few milliseconds of shaping and
    // of the toolkit's glyphs, where Page Down made a whole page of them within its frame.
    constexpr std::size_t BAND_ROWS = 8;
    const std::size_t band_end = std::min(end, ready_next_ + BAND_ROWS);
    grid::paint_unseen(body(), [&](wxDC& dc) { paint_texts(dc, shown, ready_next_, band_end); });
    ready_next_ = band_end;
    if (ready_next_ < end) event.RequestMore();
}

void CSearchSentenceList::paint_texts(wxDC& dc, const grid::PAINT_RANGE& columns, std::size_t first,
                                      std::size_t end) {
    const std::vector<grid::CHeaderSection*>& leaves = model().header.visible_leaves();
    int y = 0;
    for (std::size_t row = first; row < end; ++row) {
        const int height = model().get_row_height(row);
        int x = columns.offset.x;
        for (int position = columns.first_column; position < columns.column_end; ++position) {
            const grid::CHeaderSection& leaf = *leaves[static_cast<std::size_t>(position)];
            if (leaf.id != HIT_COLUMN_CHECK)
                paint_text(dc, *rows_.rows[row], leaf.id == HIT_COLUMN_SOURCE, wxRect(x, y, leaf.width, height));
            x += leaf.width;
        }
        y += height;
    }
}

void CSearchSentenceList::handle_left_down(wxMouseEvent& event) {
    body().SetFocus();
    grid::CGridViewCtrl::handle_left_down(event);
    const int row = model().row_from_point({event.GetX(), event.GetY()});
    CMatchSegmentInfo* hit = hit_at(row);
    if (hit == nullptr || model().column_from_x(event.GetX()) != 0) return;
    hit->flags ^= HIT_TICKED;
    invalidate_body();
    if (on_check_changed) on_check_changed();
}

void CSearchSentenceList::handle_double_click(wxMouseEvent& event) {
    const int row = model().row_from_point({event.GetX(), event.GetY()});
    CMatchSegmentInfo* hit = hit_at(row);
    if (hit == nullptr) return;
    grid::CGridViewCtrl::handle_double_click(event);
    if (on_goto_hit) on_goto_hit(*hit);
}

}  // namespace qelt
