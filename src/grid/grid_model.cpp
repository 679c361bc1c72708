/*
 * Computes the grid's layout, hit tests, scrolling and selection without touching a window;
 * changes are reported through hooks. Vertical positions come from adding up row heights from
 * top_row_, horizontal ones from the header's visible leaves shifted by header.origin_x. Heights
 * are one constant while rows are uniform, else measured on demand and cached, so the walks stop
 * as early as they can. Set the columns before create_rows, and the client size before
 * update_scroll_bars. Keys, presses and wheel steps pick a row, and the scroll setters then move
 * the content, repaint it and reposition the editors.
 */
#include "grid/grid_model.h"

#include <algorithm>
#include <cstdlib>

namespace qelt::grid {

// The sign is dropped, so 12 and -12 both give 3, 4 and 19. The last value equals a 12 pixel text
// framed as in measure_cell_height: 12 + 2 * 4 - 1.
CELL_METRICS cell_metrics_for_font_height(int pixel_height) {
    const int h = std::abs(pixel_height);
    return {h / 4, h / 4 + 1, 2 * (h / 4) + h + 1};
}

RGB_COLOR selection_color(RGB_COLOR window, RGB_COLOR highlight) {
    const auto mix = [](std::uint8_t w, std::uint8_t s) {
        // One part highlight to four parts window, cut to a whole number: a window value of 255
        // with a highlight of 0 gives 204.
        return static_cast<std::uint8_t>(std::min(255, static_cast<int>(0.2 * s + 0.8 * w)));
    };
    return {mix(window.red, highlight.red), mix(window.green, highlight.green), mix(window.blue, highlight.blue)};
}

CGridModel::CGridModel() : metrics_(cell_metrics_for_font_height(12)) {}

// The first binding of an id wins and later duplicates are ignored. Pointers got from find_column
// before this call no longer hold.
void CGridModel::set_columns(const std::vector<CGridColumn>& bindings) {
    columns.clear();
    for (const CGridColumn& binding : bindings)
        columns.try_emplace(binding.id, binding);
}

CGridColumn* CGridModel::find_column(std::uint32_t id) {
    const auto found = columns.find(id);
    return found == columns.end() ? nullptr : &found->second;
}

// Positions count visible leaves only, so they shift when sections are hidden or moved. Null also
// when the leaf's id has no binding.
CGridColumn* CGridModel::get_column(int position) {
    if (position < 0 || position >= column_count())
        return nullptr;
    return find_column(header.visible_leaves()[static_cast<std::size_t>(position)]->id);
}

int CGridModel::get_column_index(const CGridColumn* binding) const {
    if (!binding)
        return -1;
    const auto& leaves = header.visible_leaves();
    // Compared by id, not by address, so a copy of a binding is found too.
    for (std::size_t i = 0; i < leaves.size(); ++i)
        if (leaves[i]->id == binding->id)
            return static_cast<int>(i);
    return -1;
}

// The measurer is kept as a bare pointer and must outlive its use here. Cached row heights stay
// until reset_row_heights forgets them.
void CGridModel::set_font_metrics(int pixel_height, const ITextMeasurer* measurer) {
    metrics_ = cell_metrics_for_font_height(pixel_height);
    measurer_ = measurer;
}

void CGridModel::set_column_measurer(std::uint32_t id, const ITextMeasurer* measurer) {
    if (measurer)
        column_measurers_[id] = measurer;
    else
        column_measurers_.erase(id);
}

const ITextMeasurer* CGridModel::measurer_of(std::uint32_t id) const {
    const auto found = column_measurers_.find(id);
    return found == column_measurers_.end() ? measurer_ : found->second;
}

// One auto-height column is enough to end uniform rows, and nothing here makes them uniform again.
// The cache is set up only once, while it has no nodes.
void CGridModel::create_rows() {
    for (const auto& [id, binding] : columns)
        if (binding.has(COLUMN_AUTO_HEIGHT))
            uniform_rows_ = false;
    if (!uniform_rows_ && row_heights_.node_count() == 0)
        row_heights_.reset(row_cache_size);
}

void CGridModel::set_client_size(int body_width, int body_height, int view_height) {
    body_width_ = body_width;
    body_height_ = body_height;
    view_height_ = view_height;
}

int CGridModel::get_row_height(std::size_t row) {
    if (uniform_rows_)
        return metrics_.row_height;
    if (const std::optional<std::size_t> cached = row_heights_.find(row))
        return static_cast<int>(*cached);
    const int height = measure_row_height(row);
    row_heights_.put(row, static_cast<std::size_t>(height));
    return height;
}

int CGridModel::measure_row_height(std::size_t row) {
    // The standard height is the minimum; each visible column can only raise it.
    int height = metrics_.row_height;
    for (const CHeaderSection* leaf : header.visible_leaves()) {
        if (leaf->width == 0)
            continue;
        const CGridColumn* binding = find_column(leaf->id);
        if (!binding)
            continue;
        if (hooks.measure_special_cell && binding->has(COLUMN_RICH_TEXT | COLUMN_STYLED_TEXT)) {
            const int width = leaf->width - 2 * metrics_.margin_x;
            if (const std::optional<int> special = hooks.measure_special_cell(*binding, row, width)) {
                // A specially measured cell skips the plain text measurement; without a result it
                // falls through to the auto-height test.
                height = std::max(height, *special + 2 * metrics_.margin_y - 1);
                continue;
            }
        }
        if (binding->has(COLUMN_AUTO_HEIGHT))
            height = std::max(height, measure_cell_height(*leaf, *binding, row));
    }
    return height;
}

// Zero means the cell asks for nothing and the row keeps its minimum. With a 12 pixel font, a
// section 100 wide lays its text out in 94 pixels, and a text 36 high needs 36 + 8 - 1 = 43.
int CGridModel::measure_cell_height(const CHeaderSection& section, const CGridColumn& binding, std::size_t row) {
    const ITextMeasurer* measurer = measurer_of(binding.id);
    const std::optional<std::u16string> text = get_cell_display_text(binding, row);
    if (!text || text->empty() || !measurer)
        return 0;
    const int width = section.width - 2 * metrics_.margin_x;
    if (width < 1)
        return 0;
    return measurer->layout(*text, width, true)->height() + 2 * metrics_.margin_y - 1;
}

// CGridEditorModel overrides this, so row heights are measured from the text that the override
// returns. Here source_ must be set.
std::optional<std::u16string> CGridModel::get_cell_display_text(const CGridColumn& binding, std::size_t row) {
    return binding.get_cell_text(*source_, row, true);
}

void CGridModel::reset_row_heights() {
    // Uniform rows have no cached heights to forget. The scroll bars come next because they
    // measure rows anew and may move the top row, which the editors then have to follow.
    if (!uniform_rows_)
        row_heights_.clear();
    update_scroll_bars();
    reposition_editors();
}

// Adds the heights of the rows from from up to, but not including, to.
int CGridModel::rows_height(std::size_t from, std::size_t to) {
    int sum = 0;
    for (std::size_t row = from; row < to; ++row)
        sum += row_px(row);
    return sum;
}

// Averages the rows from the top row until the page is filled, counting a cut last row in full:
// rows of 40 in a page of 100 give 120 / 3 = 40. The result is never below the standard height,
// and callers divide by it.
int CGridModel::get_average_row_height(int pixel_height) {
    const std::size_t count = row_count();
    if (uniform_rows_ || top_row_ >= count)
        return metrics_.row_height;
    std::size_t taken = 0;
    int sum = 0;
    for (std::size_t row = top_row_; row < count && pixel_height - sum >= 1; ++row) {
        sum += row_px(row);
        ++taken;
    }
    const int average = taken ? sum / static_cast<int>(taken) : 0;
    return average > metrics_.row_height ? average : metrics_.row_height;
}

// Walks up from the last row until one no longer fits. With 10 rows of 20 and a page of 50, rows 9
// and 8 fit and row 7 does not, so the answer is 8. Zero when there are no rows or all fit.
std::size_t CGridModel::get_last_page_top_row(int pixel_height) {
    const std::size_t count = row_count();
    int rest = pixel_height;
    for (std::size_t row = count; row-- > 0;) {
        rest -= row_px(row);
        // A last row taller than the page is itself the last top row, never the end of the rows.
        if (rest < 0)
            return std::min(row + 1, count - 1);
    }
    return 0;
}

// Counted from the first row, whose heights a grid that was opened and scrolled has mostly
// measured, not from the last, whose rows far below may never have been laid out: after an edit
// forgot every height, the last page was measured again only to learn that the rows do not fit.
bool CGridModel::all_rows_fit(int pixel_height) {
    const std::size_t count = row_count();
    // A single row counts as fitting even when it is taller than the page, as there is no other
    // row to scroll to.
    if (count <= 1)
        return true;
    int rest = pixel_height;
    for (std::size_t row = 0; row < count; ++row) {
        rest -= row_px(row);
        if (rest < 0)
            return false;
    }
    return true;
}

// Rows from top that more than fill the page put the last page's top further down, so only the
// rows about to be shown are measured, not a page of rows far below them.
std::size_t CGridModel::limit_to_last_page(std::size_t top) {
    int rest = body_height_;
    for (std::size_t row = top; row < row_count(); ++row) {
        rest -= row_px(row);
        if (rest < 0)
            return top;
    }
    // Reached when the rows from top do not overfill the page, or when top lies past the last row,
    // as a wheel step can make it.
    return std::min(top, get_last_page_top_row(body_height_));
}

// With a page of 50 and rows of 20 from the top, the third row is cut: it is returned, or the
// second with exclude_partial. A cut top row is returned either way, and -1 stands for no rows.
int CGridModel::get_last_visible_row(bool exclude_partial) {
    const std::size_t count = row_count();
    int rest = body_height_;
    for (std::size_t row = top_row_; row < count; ++row) {
        rest -= row_px(row);
        if (rest == 0)
            return static_cast<int>(row);
        if (rest < 0)
            return static_cast<int>(exclude_partial && row != top_row_ ? row - 1 : row);
    }
    return static_cast<int>(count) - 1;
}

bool CGridModel::get_row_rect(GRID_RECT& rect, std::size_t row) {
    const auto& leaves = header.visible_leaves();
    // A grid whose sections are all hidden has no columns, so no row has a rectangle.
    if (row >= row_count() || row < top_row_ || leaves.empty())
        return false;
    int top = 0;
    for (std::size_t r = top_row_; r < row; ++r) {
        top += row_px(r);
        // A row starting below the view has no rectangle; stopping here also avoids measuring the
        // rows further down.
        if (top > view_height_)
            return false;
    }
    rect = {leaves.front()->rect.left + header.origin_x, top, leaves.back()->rect.right + header.origin_x,
            top + row_px(row)};
    return true;
}

bool CGridModel::get_cell_rect(GRID_RECT& rect, std::size_t row, int position) {
    GRID_RECT row_rect;
    if (!get_row_rect(row_rect, row) || position < 0 || position >= column_count())
        return false;
    const CHeaderSection& leaf = *header.visible_leaves()[static_cast<std::size_t>(position)];
    rect.left = header.origin_x + leaf.rect.left;
    rect.right = rect.left + leaf.width - 1;
    rect.top = row_rect.top;
    rect.bottom = row_rect.bottom - 1;
    // A cell cut by the body's end shrinks to it, but not below one standard row. With a body of
    // 100 and a standard height of 19, a cell from 90 to 129 ends at 109.
    if (body_height_ < rect.bottom) {
        rect.bottom = body_height_;
        if (rect.bottom - rect.top < metrics_.row_height)
            rect.bottom = rect.top + metrics_.row_height;
    }
    return true;
}

// Gives -1 to the right of the last column, outside the view and below the last row.
int CGridModel::row_from_point(GRID_POINT point) {
    if (point.x > header.origin_x + header.root().rect.width() || point.y < 0 || point.y >= view_height_)
        return -1;
    int y = point.y;
    const std::size_t count = row_count();
    for (std::size_t row = top_row_; row < count; ++row) {
        y -= row_px(row);
        if (y < 0)
            return static_cast<int>(row);
    }
    return -1;
}

// Left of the first column gives -1, right of the last one the number of columns. Neither is a
// valid position, and get_column returns null for both.
int CGridModel::column_from_x(int x) const {
    const auto& leaves = header.visible_leaves();
    if (leaves.empty() || x < header.origin_x + leaves.front()->rect.left)
        return -1;
    for (std::size_t i = 0; i < leaves.size(); ++i)
        if (header.origin_x + leaves[i]->rect.right > x)
            return static_cast<int>(i);
    return static_cast<int>(leaves.size());
}

// The ends are exclusive, and offset is where the first row and column start, which may lie before
// the clip. With rows of 20 and a clip from 30 to 50, first_row is 1 with offset.y 20, and row_end
// is 3.
bool CGridModel::get_paint_range(PAINT_RANGE& range, const GRID_RECT& clip) {
    range = {};
    const std::size_t count = row_count();
    int y = 0;
    for (std::size_t row = top_row_; row < count && y < clip.bottom; ++row) {
        const int h = row_px(row);
        if (range.first_row < 0 && y + h > clip.top) {
            range.first_row = static_cast<int>(row);
            range.offset.y = y;
        }
        range.row_end = static_cast<int>(row) + 1;
        y += h;
    }
    const auto& leaves = header.visible_leaves();
    int x = header.origin_x;
    for (std::size_t i = 0; i < leaves.size() && x < clip.right; ++i) {
        const int w = leaves[i]->width;
        if (range.first_column < 0 && x + w > clip.left) {
            range.first_column = static_cast<int>(i);
            range.offset.x = x;
        }
        range.column_end = static_cast<int>(i) + 1;
        x += w;
    }
    // If either direction misses the clip, the whole range is cleared, so no half-filled one gets
    // out.
    if (range.first_row < 0 || range.first_column < 0) {
        range = {};
        return false;
    }
    return true;
}

void CGridModel::update_scroll_bars() {
    if (body_height_ <= 0)
        return;
    if (header.visible_leaves().empty()) {
        horizontal_ = {};
    } else {
        const int total = header.root().rect.width() + header.base_x;
        horizontal_ = {total, body_width_, header.base_x - header.origin_x, true};
        if (body_width_ >= total) {
            // Columns that all fit are moved back to the start first. This writes the bar's
            // position, so the bar is cleared only afterwards; its zero page makes on_hscroll
            // ignore it.
            if (header.origin_x != header.base_x)
                set_horizontal_offset(0);
            horizontal_ = {};
        }
    }
    const std::size_t count = row_count();
    SCROLL_BAR vertical;
    if (count > 0) {
        const int average = get_average_row_height(body_height_);
        // The bar counts in rows: 100 rows averaging 20 in a body of 200 give a maximum of 99 and
        // a page of 10.
        vertical.maximum = static_cast<int>(count) - 1;
        vertical.position = static_cast<int>(top_row_);
        vertical.page = std::max(1, body_height_ / average);
        if (top_row_ != 0) {
            if (all_rows_fit(body_height_)) {
                // Once everything fits, for instance after the body grew, rows must not stay
                // scrolled off. set_top_row is used because the scroll bar hook is called once at
                // the end anyway.
                set_top_row(0);
                vertical = {};
            } else if (vertical.page >= vertical.maximum && vertical.maximum > 1) {
                // Rows are still hidden above, so the page is kept below the maximum to leave the
                // bar room to move: with a maximum of 5, a page of 6 becomes 4.
                vertical.page = vertical.maximum - 1;
            }
        }
    }
    vertical.enabled = !(vertical.page == 0 || (vertical.maximum < vertical.page && vertical.position == 0));
    vertical_ = vertical;
    call(hooks.scroll_bars_changed);
}

// Moves the bar and the content together. The row is not checked, so callers limit it first.
void CGridModel::set_vertical_scroll_pos(std::size_t row) {
    vertical_.position = static_cast<int>(row);
    top_row_ = row;
    call(hooks.scroll_bars_changed);
    call(hooks.invalidate_body);
    reposition_editors();
}

// Moves only the content; the caller brings the bar's position in line.
void CGridModel::set_top_row(std::size_t row) {
    top_row_ = row;
    call(hooks.invalidate_body);
    reposition_editors();
}

// A position of 40 with a base of 0 puts the origin at -40. The bar's position is stored, but
// calling the scroll bar hook is left to the caller.
void CGridModel::set_horizontal_offset(int position) {
    const int origin = header.base_x - position;
    if (origin != header.origin_x) {
        header.origin_x = origin;
        call(hooks.invalidate_header);
    }
    horizontal_.position = position;
    call(hooks.invalidate_body);
    reposition_editors();
}

// Finds the topmost row from which the rows before row take at most h pixels. For row 10 with h 50
// and rows of 20, rows 9 and 8 fit, so it gives 8.
std::size_t CGridModel::top_row_filling(std::size_t row, int h) {
    for (std::size_t k = row; k-- > 0;) {
        h -= row_px(k);
        if (h < 0)
            return k + 1;
    }
    return 0;
}

// The two directions are independent: a position out of range skips the horizontal part, a row out
// of range the vertical one.
void CGridModel::ensure_cell_visible(std::size_t row, int position) {
    if (position >= 0 && position < column_count()) {
        const CHeaderSection& leaf = *header.visible_leaves()[static_cast<std::size_t>(position)];
        const int x = header.origin_x + leaf.rect.left;
        if (x < 0) {
            set_horizontal_offset(header.base_x + leaf.rect.left);
            call(hooks.scroll_bars_changed);
        } else if (x > 0 && x + leaf.width > body_width_) {
            // A column wider than the body shows its left part; any other ends at the body's right
            // edge. One from 300 to 400 in a body of 250 scrolls to 150.
            const int left = leaf.width >= body_width_ ? leaf.rect.left : leaf.rect.right - body_width_;
            set_horizontal_offset(header.base_x + left);
            call(hooks.scroll_bars_changed);
        }
    }
    if (row >= row_count())
        return;
    if (row < top_row_) {
        set_vertical_scroll_pos(row);
        return;
    }
    if (get_last_visible_row(true) >= static_cast<int>(row))
        return;
    int rest = body_height_;
    std::size_t top = 0;
    bool found = false;
    for (std::size_t r = row + 1; r-- > 0;) {
        rest -= row_px(r);
        if (rest < 0) {
            // A row taller than the body becomes the top row itself; otherwise the row ends up as
            // the last one that fits.
            top = r == row ? row : r + 1;
            found = true;
            break;
        }
    }
    set_vertical_scroll_pos(found ? top : 0);
}

void CGridModel::redraw_rows(int row, int other_row) {
    if (hooks.redraw_rows)
        hooks.redraw_rows(row, other_row);
}

// Only -1 clears the current row. Other negative values, rows past the end and the row that is
// already current change nothing and call no hook. With update_selection false the caller sets the
// selection itself.
void CGridModel::set_current_row(int row, bool keep_position, bool update_selection, bool redraw) {
    const int old = current_row_;
    if (row == old)
        return;
    if (row < 0) {
        if (row != -1)
            return;
        current_row_ = -1;
        if (selection_ && update_selection && old >= 0)
            selection_->set_selected(static_cast<std::size_t>(old), false);
        if (old >= 0 && redraw)
            redraw_rows(old, -1);
    } else {
        if (static_cast<std::size_t>(row) >= row_count())
            return;
        current_row_ = row;
        if (selection_ && update_selection)
            selection_->select_only(static_cast<std::size_t>(row));
        const std::size_t r = static_cast<std::size_t>(row);
        if (r < top_row_ || row > get_last_visible_row(true)) {
            std::size_t top;
            const int partly_visible_last = get_last_visible_row(false);
            if (!keep_position && row == partly_visible_last) {
                // Stepping onto the row cut by the bottom edge scrolls just far enough to show it
                // whole.
                top = top_row_filling(r, body_height_ - row_px(r));
            } else if (old < 0 || static_cast<std::size_t>(old) < top_row_ || old > partly_visible_last) {
                // The old row was not in view, so there is no screen position to keep and the new
                // row goes to the top.
                top = r;
            } else {
                // Puts the new row about where the old one stood. With rows of 20, top row 10 and
                // old row 13 there are 60 pixels above it; for row 30 the top becomes 27, again 60
                // pixels above.
                top = top_row_filling(r, rows_height(top_row_, static_cast<std::size_t>(old)));
            }
            set_vertical_scroll_pos(limit_to_last_page(top));
        } else if (redraw) {
            redraw_rows(row, old);
        }
    }
    if (hooks.current_row_changed)
        hooks.current_row_changed(current_row_);
}

void CGridModel::select_row(int row, bool keep_position, bool extend, bool shift) {
    if (!selection_) {
        set_current_row(row, keep_position, true, true);
        return;
    }
    if (extend && shift) {
        // The first extension without an anchor starts at the target row. Later ones keep the
        // anchor, so the range can grow and shrink around it.
        if (anchor_row_ < 0)
            anchor_row_ = row;
        set_current_row(row, keep_position, false, false);
        if (selection_->select_range(static_cast<std::size_t>(anchor_row_), static_cast<std::size_t>(current_row_)))
            call(hooks.invalidate_body);
        return;
    }
    anchor_row_ = row;
    // When just the current row is selected, only the old and the new row change, and redrawing
    // those two is enough. Any other selection may span more rows, so the whole body is repainted
    // below.
    if (current_row_ >= 0 && selection_->is_exactly(static_cast<std::size_t>(current_row_))) {
        set_current_row(row, keep_position, true, true);
        return;
    }
    set_current_row(row, keep_position, false, false);
    if (current_row_ >= 0 && selection_->select_only(static_cast<std::size_t>(current_row_)))
        call(hooks.invalidate_body);
}

// True means the key was a navigation key, even if the row could not move, as with up on the first
// row.
bool CGridModel::on_navigation_key(GRID_KEY key, KEY_MODIFIERS modifiers) {
    const std::size_t count = row_count();
    if (count == 0 || current_row_ < 0)
        return false;
    const int n = static_cast<int>(count);
    const int c = current_row_;
    int target = -1;
    bool keep_position = false;
    switch (key) {
    case GRID_KEY::up:
        if (c > 0)
            target = c - 1;
        break;
    case GRID_KEY::down:
        if (c < n - 1)
            target = c + 1;
        break;
    case GRID_KEY::page_up:
        if (c > 0) {
            int i = c - 1;
            int rest = body_height_;
            while (i >= 0) {
                rest -= row_px(static_cast<std::size_t>(i));
                if (rest < 0)
                    break;
                --i;
            }
            // The target is the highest row that fits into a page above the current one: from row
            // 10 with rows of 20 and a body of 50 it is row 8. If not even the row above fits, the
            // step is still one row.
            target = i + 1 < c ? i + 1 : i;
            keep_position = true;
        }
        break;
    case GRID_KEY::page_down:
        if (c < n - 1) {
            // The current row's own height counts first, so the target is the first row not fully
            // on a page starting with it: from row 10 with rows of 20 and a body of 50, row 12.
            int rest = body_height_ - row_px(static_cast<std::size_t>(c));
            target = n - 1;
            for (int i = c + 1; i < n; ++i) {
                rest -= row_px(static_cast<std::size_t>(i));
                if (rest < 0) {
                    target = i;
                    break;
                }
            }
            keep_position = true;
        }
        break;
    case GRID_KEY::home:
        // Without Ctrl, home and end stay within the page on show.
        target = modifiers.ctrl ? 0 : static_cast<int>(top_row_);
        break;
    case GRID_KEY::end:
        if (c < n - 1)
            target = modifiers.ctrl ? n - 1 : get_last_visible_row(true);
        break;
    default:
        return false;
    }
    if (target >= 0)
        select_row(target, keep_position, true, modifiers.shift);
    return true;
}

void CGridModel::on_row_press(GRID_POINT point, KEY_MODIFIERS modifiers) {
    const int row = row_from_point(point);
    if (row < 0)
        return;
    if (!selection_) {
        set_current_row(row, false, true, true);
        return;
    }
    button_down_ = false;
    if (row == current_row_) {
        // A plain press on the current row leaves a larger selection alone until the release, when
        // on_lbutton_up reduces it to this row. With Shift or Ctrl the press changes nothing.
        button_down_ = !modifiers.shift && !modifiers.ctrl;
        return;
    }
    const std::size_t r = static_cast<std::size_t>(row);
    if (modifiers.shift) {
        if (anchor_row_ < 0)
            anchor_row_ = row;
        set_current_row(row, false, false, false);
        if (selection_->select_range(static_cast<std::size_t>(anchor_row_), static_cast<std::size_t>(current_row_)))
            call(hooks.invalidate_body);
    } else if (modifiers.ctrl) {
        // Ctrl toggles the row's selection but moves neither the current row nor the anchor.
        if (selection_->set_selected(r, !selection_->is_selected(r)))
            redraw_rows(row, -1);
    } else {
        select_row(row, false, false, false);
    }
}

void CGridModel::on_lbutton_up(GRID_POINT point) {
    if (!selection_ || !button_down_ || current_row_ < 0 || row_from_point(point) != current_row_)
        return;
    if (selection_->select_only(static_cast<std::size_t>(current_row_)))
        call(hooks.invalidate_body);
}

bool CGridModel::on_mouse_wheel(int delta, KEY_MODIFIERS modifiers) {
    if (modifiers.shift || modifiers.ctrl)
        return false;
    // Positive deltas scroll up, hence the subtraction. Small deltas add up until they make a full
    // step of 120: three of -50 reach 150, which scrolls one step and leaves 30.
    wheel_delta_ = static_cast<std::int16_t>(wheel_delta_ - delta);
    if (std::abs(wheel_delta_) < 120)
        return true;
    int lines = wheel_lines;
    const int fully_visible = get_last_visible_row(true) - static_cast<int>(top_row_);
    // A step is held to the distance between the first and last fully visible rows, so the last
    // one stays in view, but it is at least one row.
    if (fully_visible < lines)
        lines = fully_visible;
    if (lines <= 0)
        lines = 1;
    const int rows = wheel_delta_ / 120 * lines;
    if (rows == 0)
        return true;
    wheel_delta_ = static_cast<std::int16_t>(wheel_delta_ % 120);
    if (row_count() == 0)
        return true;
    long long top = static_cast<long long>(top_row_) + rows;
    // Only downward steps can pass the last page; upward ones just stop at row 0.
    if (rows > 0)
        top = static_cast<long long>(limit_to_last_page(static_cast<std::size_t>(top)));
    else
        top = std::max<long long>(top, 0);
    if (static_cast<std::size_t>(top) != top_row_)
        set_vertical_scroll_pos(static_cast<std::size_t>(top));
    return true;
}

void CGridModel::on_vscroll(SCROLL_CODE code, int position) {
    SCROLL_BAR& bar = vertical_;
    if (bar.page == 0)
        return;
    // The average height depends on the rows now at the top, so the page may have changed since
    // the bar was last set; it is capped as in update_scroll_bars.
    const int page = std::max(1, body_height_ / get_average_row_height(body_height_));
    if (page != bar.page) {
        const bool limit = bar.position > 0 || get_last_page_top_row(body_height_) > 0;
        bar.page = limit && page >= bar.maximum && bar.maximum > 1 ? bar.maximum - 1 : page;
    }
    const int pos = bar.position;
    const int count = static_cast<int>(row_count());
    int target = -1;
    switch (code) {
    case SCROLL_CODE::line_up:
        if (pos > 0)
            target = pos - 1;
        break;
    case SCROLL_CODE::line_down:
        if (pos < bar.maximum && get_last_page_top_row(body_height_) > static_cast<std::size_t>(pos))
            target = pos + 1;
        break;
    case SCROLL_CODE::page_up:
        if (pos > 0) {
            int rest = body_height_;
            int j = -1;
            for (int r = pos - 1; r >= 0; --r) {
                rest -= row_px(static_cast<std::size_t>(r));
                if (rest < 0) {
                    j = r;
                    break;
                }
            }
            // The rows above fill one page, but the step is at least one row, also when the row
            // above is taller than the body.
            target = std::min(pos - 1, j + 1);
        }
        break;
    case SCROLL_CODE::page_down:
        if (pos < bar.maximum) {
            int rest = body_height_;
            for (int r = pos; r < count; ++r) {
                rest -= row_px(static_cast<std::size_t>(r));
                if (rest < 0) {
                    // The first row that did not fit becomes the top row: row 12 from row 10 with
                    // rows of 20 and a body of 50. If all remaining rows fit, target stays -1 and
                    // nothing moves.
                    target = r > pos ? r : pos + 1;
                    target = static_cast<int>(limit_to_last_page(static_cast<std::size_t>(target)));
                    break;
                }
            }
        }
        break;
    case SCROLL_CODE::thumb_position: {
        const int last_top = static_cast<int>(get_last_page_top_row(body_height_));
        // The page is only an average, so a thumb at its end goes to the measured last top row.
        // With a maximum of 99 and a page of 10, that holds from position 89 on.
        target = bar.page + position < bar.maximum ? std::min(last_top, position) : last_top;
        break;
    }
    case SCROLL_CODE::thumb_track:
        // While the thumb is dragged only the bar follows; the rows move with thumb_position.
        bar.position = position;
        call(hooks.scroll_bars_changed);
        return;
    }
    if (target < 0)
        return;
    set_top_row(static_cast<std::size_t>(target));
    bar.position = target;
    call(hooks.scroll_bars_changed);
}

void CGridModel::on_hscroll(SCROLL_CODE code, int position) {
    SCROLL_BAR& bar = horizontal_;
    if (bar.page == 0)
        return;
    const int pos = bar.position;
    // Positions are pixels here. Columns 800 wide in a body of 500 leave 300 as the furthest
    // position, so a page down from 0 goes to 300, not 500.
    const int last = bar.maximum - bar.page;
    int target = -1;
    switch (code) {
    case SCROLL_CODE::line_up:
        if (pos > 0)
            target = std::max(0, pos - h_line_step);
        break;
    case SCROLL_CODE::line_down:
        if (pos + bar.page < bar.maximum)
            target = std::min(pos + h_line_step, last);
        break;
    case SCROLL_CODE::page_up:
        if (pos > 0)
            target = std::max(0, pos - bar.page);
        break;
    case SCROLL_CODE::page_down:
        if (pos + bar.page < bar.maximum)
            target = std::min(pos + bar.page, last);
        break;
    case SCROLL_CODE::thumb_position:
        target = position;
        break;
    case SCROLL_CODE::thumb_track:
        bar.position = position;
        call(hooks.scroll_bars_changed);
        return;
    }
    if (target < 0)
        return;
    // This also stores the bar's position, so only the hook remains to be called.
    set_horizontal_offset(target);
    call(hooks.scroll_bars_changed);
}

}  // namespace qelt::grid
