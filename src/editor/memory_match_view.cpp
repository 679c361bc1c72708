/*
 * Shows memory matches in a five-column grid and hands a chosen one to the activation callback.
 * The constructor sets up header sections, width limits and columns, and ties the model to the row
 * source. After that set_rows swaps the borrowed record pointers, and the grid reads each cell's
 * text through get_record_text. New rows need a call of refresh to appear, while clear_rows
 * repaints by itself. A double-click and apply_first_match both end in the callback, which may be
 * unset.
 */
#include "editor/memory_match_view.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "editor/memory_match_list.h"
#include "grid/section_limits.h"
#include "textcore/utf8.h"

namespace qelt {

namespace {

// These ids tie together the header sections, their width limits, the grid columns and the switch
// in get_record_text, so a new column needs an entry in each.
enum MATCH_COLUMN : std::uint32_t {
    COLUMN_MARKER = 1,
    COLUMN_SIMILARITY = 2,
    COLUMN_SOURCE = 3,
    COLUMN_TARGET = 4,
    COLUMN_NOTE = 5,
};

const wxColour marker_colour(0, 170, 0);

// How wide a header button must be to show the title whole, with the renderer's own margins:
// drawing it, off screen and wider than any title, answers that.
int header_title_width(wxWindow& header, const wxString& title) {
    // A memory DC needs a bitmap before it can draw. One pixel is enough, because the returned
    // width is used and the picture is thrown away.
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    dc.SetFont(header.GetFont());
    wxHeaderButtonParams params;
    params.m_labelText = title;
    params.m_labelFont = header.GetFont();
    return wxRendererNative::Get().DrawHeaderButton(&header, dc, wxRect(0, 0, 10000, header.GetSize().y), 0,
                                                    wxHDR_SORT_ICON_NONE, &params);
}

// The similarity column is never narrower than its title and its widest value, "100%", in the
// fonts they are drawn in: the interface font is larger here than the 50 pixels were made for.
int similarity_content_width(CTranslationMemoryView& view) {
    const int title = header_title_width(view.header(), wxString::FromUTF8("相似度"));
    const int value = view.body().GetTextExtent("100%").x + 2 * view.model().metrics().margin_x;
    return std::max(title, value) + 1;  // the grid line
}

// Turns an empty text into "no text", the same answer get_record_text gives for a missing record
// or an unknown column.
std::optional<std::u16string> non_empty(std::u16string text) {
    if (text.empty())
        return std::nullopt;
    return text;
}

}  // namespace

std::optional<std::u16string> CTranslationMemoryView::CDataInterface::get_record_text(std::uint32_t column_id,
                                                                                      const void* record, bool) {
    if (record == nullptr)
        return std::nullopt;
    // The cast holds because the row source contains pointers to this record type and nothing
    // else.
    const auto& match = *static_cast<const CReferenceSentenceRecord*>(record);
    switch (column_id) {
    case COLUMN_MARKER: return non_empty(match_marker_text(match));
    case COLUMN_SIMILARITY: return match_similarity_text(match);
    case COLUMN_SOURCE: return non_empty(utf8_view_to_wide(match.source));
    case COLUMN_TARGET: return non_empty(utf8_view_to_wide(match.target));
    case COLUMN_NOTE: return non_empty(utf8_view_to_wide(match.note));
    default: return std::nullopt;
    }
}

CTranslationMemoryView::CTranslationMemoryView(wxWindow* parent) : grid::CGridViewCtrl(parent) {
    using grid::CHeaderSection;
    const int menu_height = menu_bar_height(*this);
    add_sections({CHeaderSection(u"", COLUMN_MARKER, menu_height, grid::SECTION_FIXED),
                  CHeaderSection(u"相似度", COLUMN_SIMILARITY, 50), CHeaderSection(u"原文", COLUMN_SOURCE, 500, grid::SECTION_FILL),
                  CHeaderSection(u"译文", COLUMN_TARGET, 500), CHeaderSection(u"备注", COLUMN_NOTE, 100)});
    // Three equal values keep the marker column at the menu bar's height.
    set_section_limits(*this, COLUMN_MARKER, menu_height, menu_height, menu_height);
    const int similarity = similarity_content_width(*this);
    // The measured width is the floor of all three values, so none of them can cut the title or
    // "100%". With a menu height of 24 and a measured width of 40 they are 50, 40 and 72; with a
    // measured width of 80 all three are 80.
    set_section_limits(*this, COLUMN_SIMILARITY, std::max(50, similarity), std::max(menu_height, similarity),
                       std::max(3 * menu_height, similarity));
    set_section_limits(*this, COLUMN_SOURCE, 500, 100, 10000);
    set_section_limits(*this, COLUMN_TARGET, 500, 100, 10000);
    set_section_limits(*this, COLUMN_NOTE, 100, 0, 10000);
    // Each column gets a proxy object of its own, and all of them lead to the one data_ member.
    const auto proxy = [this] { return std::make_unique<grid::CDataAcessInterfaceProxy>(&data_); };
    constexpr std::uint32_t wrapped = grid::COLUMN_ACTIVE | grid::COLUMN_AUTO_HEIGHT;
    set_columns({grid::CGridColumn(COLUMN_MARKER, 0, proxy()),
                 grid::CGridColumn(COLUMN_SIMILARITY, grid::COLUMN_ALIGN_CENTER | grid::COLUMN_ACTIVE, proxy()),
                 grid::CGridColumn(COLUMN_SOURCE, wrapped, proxy()), grid::CGridColumn(COLUMN_TARGET, wrapped, proxy()),
                 grid::CGridColumn(COLUMN_NOTE, wrapped, proxy())});
    // The model keeps this address, which is why set_rows and clear_rows change the vector inside
    // rows_ and never replace the source object.
    model().set_data_source(&rows_);
    draw_cell = [this](wxDC& dc, int row, int, std::uint32_t id, const wxRect& rect) {
        return draw_marker(dc, row, id, rect);
    };
}

void CTranslationMemoryView::set_rows(const std::vector<const CReferenceSentenceRecord*>& rows) {
    // The grid reads records through non-const pointers; it never writes them (no column is editable).
    rows_.rows.assign(rows.size(), nullptr);
    // The order carries over: grid row i is list entry i, so row 0 is the match that
    // apply_first_match hands out.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows_.rows[i] = const_cast<CReferenceSentenceRecord*>(rows[i]);
}

void CTranslationMemoryView::clear_rows() {
    rows_.rows.clear();
    // The scroll position and the current row are reset after the rows are gone, as both could
    // otherwise name a row that no longer exists.
    model().set_top_row(0);
    model().set_current_row(-1, false, true, false);
    refresh();
}

void CTranslationMemoryView::refresh() { refresh_rows(); }

// Works without a current row, since it takes the front record directly.
void CTranslationMemoryView::apply_first_match() {
    if (!rows_.rows.empty() && activation_callback)
        activation_callback(rows_.rows.front(), true);
}

// Gives null for a row outside the list, so draw_marker and activate can pass on any row number
// they receive.
const CReferenceSentenceRecord* CTranslationMemoryView::record_at(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.rows.size())
        return nullptr;
    return rows_.rows[static_cast<std::size_t>(row)];
}

void CTranslationMemoryView::handle_double_click(wxMouseEvent& event) {
    const int row = model().row_from_point({event.GetX(), event.GetY()});
    // The negative test is needed beside the comparison: after clear_rows the current row is -1,
    // and a click that hits no row could otherwise count as a click on it.
    if (row < 0 || row != model().current_row())
        return;
    activate(row, !event.ControlDown());
}

void CTranslationMemoryView::activate(int row, bool replace) {
    const CReferenceSentenceRecord* match = record_at(row);
    // Calling an empty std::function throws, so an unset callback is tested for here as well.
    if (match != nullptr && activation_callback)
        activation_callback(match, replace);
}

bool CTranslationMemoryView::draw_marker(wxDC& dc, int row, std::uint32_t id, const wxRect& rect) {
    if (id != COLUMN_MARKER)
        return false;
    const CReferenceSentenceRecord* match = record_at(row);
    if (match == nullptr || match_marker_text(*match).empty())
        return false;
    // The DC goes on to draw other cells, so the old text colour is kept and put back; without
    // that they would turn green too.
    const wxColour previous = dc.GetTextForeground();
    dc.SetTextForeground(marker_colour);
    draw_cell_text(dc, static_cast<std::size_t>(row), id, rect);
    dc.SetTextForeground(previous);
    return true;
}

}  // namespace qelt
