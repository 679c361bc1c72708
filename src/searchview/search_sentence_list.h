#pragma once
// The grid of the hits of "查找和替换": a check box, the record's source and its target, the matched
// part of each standing in the middle of its column in bold (a pending replacement in its place,
// in red). A click on the check box ticks or unticks the hit; a double-click can send the caller to
// the hit's record. Nothing is edited here.

#include <functional>
#include <vector>

#include "grid/dc_text_measurer.h"
#include "grid/grid_view_ctrl.h"
#include "search/search_engine.h"

namespace qelt {

class CProjectFile;

// Columns of the hit grid.
inline constexpr std::uint32_t HIT_COLUMN_CHECK = 1;
inline constexpr std::uint32_t HIT_COLUMN_SOURCE = 2;
inline constexpr std::uint32_t HIT_COLUMN_TARGET = 3;

// The colour of a previewed replacement.
inline constexpr unsigned char REPLACEMENT_RED = 204;

class CSearchSentenceList : public grid::CGridViewCtrl {
public:
    CSearchSentenceList(wxWindow* parent, const CProjectFile& project);

    // Shows the hits, row n for hit n; the vector must stay in place until the next call. The grid
    // goes back to its top with the first row current (none without hits).
    void show_hits(std::vector<CMatchSegmentInfo>& hits);
    // No rows, as while the hits are being replaced.
    void clear_hits();
    std::size_t hit_count() const { return rows_.rows.size(); }
    CMatchSegmentInfo* hit_at(int row) const;

    // The user ticked or unticked a hit.
    std::function<void()> on_check_changed;
    // A double-click on a hit; empty when a double-click does nothing.
    std::function<void(CMatchSegmentInfo&)> on_goto_hit;

    // The rectangle of a row's check box in body coordinates; empty for a row off the grid.
    wxRect check_box_rect(int row);
    // What the source or the target column paints its parts with.
    const grid::CDcTextMeasurer& text_measurer(bool source) const { return source ? source_text_ : target_text_; }

protected:
    void handle_left_down(wxMouseEvent& event) override;
    void handle_double_click(wxMouseEvent& event) override;

private:
    bool paint_hit_cell(wxDC& dc, int row, std::uint32_t id, const wxRect& rect);
    void paint_check_box(wxDC& dc, const CMatchSegmentInfo& hit, const wxRect& rect);
    void paint_text(wxDC& dc, const CMatchSegmentInfo& hit, bool source, const wxRect& rect);
    // While idle, a band of rows a step, the texts of the page below the one on show are painted
    // where nothing shows: Page Down finds them shaped and their glyphs made.
    void ready_next_page(wxIdleEvent& event);
    // The text cells of rows [first, end), one below the other, in the columns of the range.
    void paint_texts(wxDC& dc, const grid::PAINT_RANGE& columns, std::size_t first, std::size_t end);

    grid::CPointerVectorDataSource<CMatchSegmentInfo> rows_;
    int check_inset_;
    grid::CDcTextMeasurer source_text_;
    grid::CDcTextMeasurer target_text_;
    static constexpr std::size_t no_row = static_cast<std::size_t>(-1);
    std::size_t ready_first_ = no_row;  // the first row of the page below, as last readied
    std::size_t ready_next_ = no_row;   // the next of its rows to ready
};

}  // namespace qelt
