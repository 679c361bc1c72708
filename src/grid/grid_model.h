#pragma once
// The grid without its windows: header, column bindings, rows and their heights, scroll state,
// the current row and the selection, hit tests, and what keys, wheel and clicks do. The windows
// forward their events here and paint what it says; every rule is testable without a display.

#include "grid/grid_column.h"
#include "grid/grid_geometry.h"
#include "grid/header_model.h"
#include "grid/row_height_cache.h"
#include "grid/text_layout.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qelt::grid {

// Cell margins and the default row height of a font of the given pixel height.
struct CELL_METRICS {
    int margin_x = 0;
    int margin_y = 0;
    int row_height = 0;
};
CELL_METRICS cell_metrics_for_font_height(int pixel_height);

// The background of selected rows: four parts window colour to one part highlight.
RGB_COLOR selection_color(RGB_COLOR window, RGB_COLOR highlight);

// A scroll bar: positions 0..maximum (inclusive) with a page; disabled bars hide or grey out.
struct SCROLL_BAR {
    int maximum = 0;
    int page = 0;
    int position = 0;
    bool enabled = false;
    bool operator==(const SCROLL_BAR&) const = default;
};

enum class GRID_KEY { up, down, page_up, page_down, home, end, left, right, tab, enter, escape, del, f2, other };

struct KEY_MODIFIERS {
    bool shift = false;
    bool ctrl = false;
};

enum class SCROLL_CODE { line_up, line_down, page_up, page_down, thumb_position, thumb_track };

// Columns and rows that a paint rectangle meets (ends exclusive) and where the first ones start.
struct PAINT_RANGE {
    int first_column = -1;
    int first_row = -1;
    int column_end = -1;
    int row_end = -1;
    GRID_POINT offset;
};

// What the windows do when the model changes; every hook may be empty.
struct GRID_VIEW_HOOKS {
    std::function<void()> invalidate_body;
    std::function<void()> invalidate_header;
    // Repaints one row, or two (other first) at once.
    std::function<void(int row, int other_row)> redraw_rows;
    std::function<void()> scroll_bars_changed;
    // The view's own last step of a current-row change.
    std::function<void(int row)> current_row_changed;
    // Heights of the rich-text and styled-text cells, which their renderers measure.
    std::function<std::optional<int>(const CGridColumn& column, std::size_t row, int width)> measure_special_cell;
};

class CGridModel {
public:
    CGridModel();
    virtual ~CGridModel() = default;
    CGridModel(const CGridModel&) = delete;
    CGridModel& operator=(const CGridModel&) = delete;

    // Bindings by id; a later binding of an id already bound is skipped.
    void set_columns(const std::vector<CGridColumn>& bindings);
    CGridColumn* find_column(std::uint32_t id);
    // The binding of the visible leaf at a display position; null when out of range or unbound.
    CGridColumn* get_column(int position);
    int get_column_index(const CGridColumn* binding) const;
    int column_count() const { return static_cast<int>(header.visible_leaves().size()); }

    void set_data_source(CGridDataSource* source) { source_ = source; }
    const CGridDataSource& data_source() const { return *source_; }
    std::size_t row_count() const { return source_->get_count(); }
    // Multi-selection grids have a selection manager; single-selection grids select the current row.
    void set_selection(CVectorSelectionManager* selection) { selection_ = selection; }
    CVectorSelectionManager* selection() const { return selection_; }

    // The cell font's pixel height and the measurer of its text.
    void set_font_metrics(int pixel_height, const ITextMeasurer* measurer);
    // The measurer of a column whose cells have a font of their own; null gives the column back
    // to the cell font's.
    void set_column_measurer(std::uint32_t id, const ITextMeasurer* measurer);
    const ITextMeasurer* measurer_of(std::uint32_t id) const;
    // Margins and the smallest row for text of another height than the cell font's.
    void set_metrics_height(int pixel_height) { metrics_ = cell_metrics_for_font_height(pixel_height); }
    // Measured rows when a binding wraps its text: then the 1024-node height cache is made.
    void create_rows();
    // The body's and the whole grid's (header included) client size.
    void set_client_size(int body_width, int body_height, int view_height);

    int get_row_height(std::size_t row);
    int measure_row_height(std::size_t row);
    int measure_cell_height(const CHeaderSection& section, const CGridColumn& binding, std::size_t row);
    // The text painted in a cell; the editing grid shows an open editor's text instead.
    virtual std::optional<std::u16string> get_cell_display_text(const CGridColumn& binding, std::size_t row);
    // Forgets measured heights (after widths changed) and updates the scroll bars.
    void reset_row_heights();

    int get_average_row_height(int pixel_height);
    int get_last_visible_row(bool exclude_partial);
    std::size_t get_last_page_top_row(int pixel_height);
    // Whether the rows, all together, are no taller than the height (a single row always fits).
    bool all_rows_fit(int pixel_height);
    bool get_row_rect(GRID_RECT& rect, std::size_t row);
    bool get_cell_rect(GRID_RECT& rect, std::size_t row, int position);
    int row_from_point(GRID_POINT point);
    // The display position at x: -1 left of the first column, column_count() right of all.
    int column_from_x(int x) const;
    bool get_paint_range(PAINT_RANGE& range, const GRID_RECT& clip);

    void update_scroll_bars();
    void set_vertical_scroll_pos(std::size_t row);
    void set_top_row(std::size_t row);
    void set_horizontal_offset(int position);
    void ensure_cell_visible(std::size_t row, int position);
    // Puts open editors over their cells again after scrolling or a change of heights.
    virtual void reposition_editors() {}

    void set_current_row(int row, bool keep_position, bool update_selection, bool redraw);
    // The key-driven row move of multi-selection grids; extend with Shift makes a range.
    void select_row(int row, bool keep_position, bool extend, bool shift);
    // Navigation keys; true when the key was one of them.
    bool on_navigation_key(GRID_KEY key, KEY_MODIFIERS modifiers);
    // The row part of a left press.
    void on_row_press(GRID_POINT point, KEY_MODIFIERS modifiers);
    void on_lbutton_up(GRID_POINT point);
    // False when the wheel is left to the default handling (Shift or Ctrl held).
    bool on_mouse_wheel(int delta, KEY_MODIFIERS modifiers);
    void on_vscroll(SCROLL_CODE code, int position);
    void on_hscroll(SCROLL_CODE code, int position);

    std::size_t top_row() const { return top_row_; }
    int current_row() const { return current_row_; }
    int anchor_row() const { return anchor_row_; }
    bool uniform_rows() const { return uniform_rows_; }
    const CELL_METRICS& metrics() const { return metrics_; }
    const SCROLL_BAR& vertical_bar() const { return vertical_; }
    const SCROLL_BAR& horizontal_bar() const { return horizontal_; }
    const CRowHeightCache& row_heights() const { return row_heights_; }
    int body_width() const { return body_width_; }
    int body_height() const { return body_height_; }
    // The sum of the heights of the rows from the top row down to (not including) row.
    int rows_height(std::size_t from, std::size_t to);

    CGridHeaderModel header;
    std::map<std::uint32_t, CGridColumn> columns;
    GRID_VIEW_HOOKS hooks;
    std::size_t row_cache_size = 1024;
    int wheel_lines = 3;
    int h_line_step = 8;
    // With every row in view the vertical bar goes; when false it stays, disabled.
    bool hide_scroll_bar = true;

protected:
    void call(const std::function<void()>& hook) {
        if (hook)
            hook();
    }
    void redraw_rows(int row, int other_row);
    // The first row of a page whose rows before row fill height h.
    std::size_t top_row_filling(std::size_t row, int h);
    // top, or the last page's top row where that comes first.
    std::size_t limit_to_last_page(std::size_t top);
    int row_px(std::size_t row) { return get_row_height(row); }

    CGridDataSource empty_source_;
    CGridDataSource* source_ = &empty_source_;
    CVectorSelectionManager* selection_ = nullptr;
    const ITextMeasurer* measurer_ = nullptr;
    std::map<std::uint32_t, const ITextMeasurer*> column_measurers_;
    CELL_METRICS metrics_;
    CRowHeightCache row_heights_;
    bool uniform_rows_ = true;
    std::size_t top_row_ = 0;
    int current_row_ = -1;
    int anchor_row_ = -1;
    bool button_down_ = false;
    std::int16_t wheel_delta_ = 0;
    int body_width_ = 0;
    int body_height_ = 0;
    int view_height_ = 0;
    SCROLL_BAR vertical_;
    SCROLL_BAR horizontal_;
};

}  // namespace qelt::grid
