/*
 * Shows a CGridModel as a header control above a scrolling body and turns the body's events into
 * calls on the model. The model answers through its hooks, which repaint rows, refresh the header
 * or body, or set the scroll bars. Painting goes in layers, from background and selection bands
 * through cells and focus rectangle to grid lines and the resize line, with row positions and
 * heights taken from the model. Cell heights and cell painting use the same measurers and
 * renderers, so the two agree. layout_children() brings sizes, column widths, heights and bars
 * into step after a change of size, sections or columns.
 */
#include "grid/grid_view_ctrl.h"

#include "grid/cairo_drawing.h"
#include "grid/dc_text_measurer.h"
#include "grid/font_cache.h"
#include "grid/wx_text.h"

#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <cairo.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace qelt::grid {
namespace {

wxColour to_wx_colour(RGB_COLOR color) {
    return {color.red, color.green, color.blue};
}

RGB_COLOR from_wx_colour(const wxColour& color) {
    return {color.Red(), color.Green(), color.Blue()};
}

// GRID_RECT holds exclusive ends where wxRect holds a size: x 10 with width 5 gives left 10 and
// right 15.
GRID_RECT to_grid_rect(const wxRect& rect) {
    return {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
}

// Right wins when a binding carries both alignment flags.
TEXT_ALIGN alignment_of(const CGridColumn& binding) {
    if (binding.has(COLUMN_ALIGN_RIGHT))
        return TEXT_ALIGN::right;
    return binding.has(COLUMN_ALIGN_CENTER) ? TEXT_ALIGN::center : TEXT_ALIGN::left;
}

}  // namespace

CGridViewCtrl::CGridViewCtrl(wxWindow* parent, std::unique_ptr<CGridModel> model)
    // Made at the parent's size: fitting the columns to a first tiny size would squeeze them all.
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, parent->GetClientSize(), wxCLIP_CHILDREN),
      model_(std::move(model)),
      font_(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)), measure_bitmap_(1, 1) {
    // A memory DC needs a bitmap before it can measure text; one pixel is enough, as it serves for
    // measuring only. The measurers made in set_font() use this DC.
    measure_dc_.SelectObject(measure_bitmap_);
    back_color = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    highlight_color = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    highlight_text_color = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    // Derived once from the two colours just read; assigning back_color or highlight_color later
    // does not change it.
    select_color = to_wx_colour(selection_color(from_wx_colour(back_color), from_wx_colour(highlight_color)));
    // Both children belong to this window, as wxWidgets deletes child windows with their parent.
    // The header works directly on the model's header.
    header_ = new CGridHeaderCtrl(this, model_->header);
    body_ = new CGridContentViewCtrl(this);
    header_->SetFont(font_);
    // Needs body_ and the measuring DC, so it comes after both. The model's hooks are still empty
    // here, so the new metrics call nothing back.
    set_font(font_);
    bind_model_hooks();
    header_->on_track_resize = [this](int x) {
        // Drawn at paint time: lines drawn straight onto a window do not survive on this desktop.
        tracking_x_ = x;
        body_->Refresh(false);
    };
    // A changed header needs a repaint only, while changed widths can wrap texts anew and so make
    // the measured row heights stale.
    header_->on_header_changed = [this] { invalidate_body(); };
    header_->on_widths_changed = [this] { model_->reset_row_heights(); };
    body_->on_paint_rows = [this](wxDC& dc, const wxRect& rect) { paint_rows(dc, rect); };
    body_->on_scroll = [this](wxScrollWinEvent& event) { on_scroll(event); };
    body_->on_mouse = [this](wxMouseEvent& event) { on_mouse(event); };
    body_->on_key_down = [this](wxKeyEvent& event) { handle_key(event); };
    body_->on_char = [this](wxKeyEvent& event) { handle_char(event); };
    body_->on_set_focus = [this] { handle_set_focus(); };
    Bind(wxEVT_SIZE, &CGridViewCtrl::on_size, this);
    // Key handling sits on the body, so focus given to the grid itself is passed on to it.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { body_->SetFocus(); });
}

// The hooks capture this view, which owns the model. current_row_changed is not set here; the
// model allows an empty hook.
void CGridViewCtrl::bind_model_hooks() {
    GRID_VIEW_HOOKS& hooks = model_->hooks;
    hooks.invalidate_body = [this] { invalidate_body(); };
    hooks.invalidate_header = [this] { header_->Refresh(false); };
    hooks.redraw_rows = [this](int row, int other) { redraw_rows(row, other); };
    hooks.scroll_bars_changed = [this] { apply_scroll_bars(); };
    hooks.measure_special_cell = [this](const CGridColumn& column, std::size_t row, int width) {
        return measure_special_cell(column, row, width);
    };
}

void CGridViewCtrl::add_sections(const std::vector<CHeaderSection>& sections) {
    wxClientDC dc(header_);
    dc.SetFont(header_->GetFont());
    int height = 0;
    int descent = 0;
    int leading = 0;
    // The sample mixes a tall ideograph with a capital and a descender, so the header's height
    // suits both scripts.
    dc.GetTextExtent(wxString::FromUTF8("国Ag"), nullptr, &height, &descent, &leading);
    model_->header.set_metrics({height, leading});
    model_->header.add_sections(sections);
    model_->header.refresh_sections();
    // Comes last because it reads the header's new height to place the body below it.
    layout_children();
}

void CGridViewCtrl::set_columns(const std::vector<CGridColumn>& bindings) {
    model_->set_columns(bindings);
    // Must follow set_columns(): whether rows are measured depends on the bindings that wrap their
    // text.
    model_->create_rows();
    layout_children();
}

void CGridViewCtrl::set_font(const wxFont& font) {
    font_ = font;
    body_->SetFont(font_);
    // The model keeps a plain pointer to the measurer this replaces, so apply_font_metrics() has
    // to hand over the new one before anything measures.
    measurer_ = std::make_unique<CDcTextMeasurer>(measure_dc_, font_);
    apply_font_metrics();
    // Renderers exist only once a special cell has been loaded; one made later takes font_ at that
    // moment.
    if (styled_renderer_)
        styled_renderer_->set_font(font_);
    if (rich_renderer_)
        rich_renderer_->set_font(font_);
}

void CGridViewCtrl::set_column_font(std::uint32_t id, const wxFont& font) {
    OWN_COLUMN_FONT& column = column_fonts_[id];
    column.font = font;
    // Replacing the measurer deletes the column's old one, which the model may still point to,
    // hence the new pointer in the very next step.
    column.measurer = std::make_unique<CDcTextMeasurer>(measure_dc_, font);
    model_->set_column_measurer(id, column.measurer.get());
    apply_font_metrics();
    // Heights measured with the old font no longer fit the texts, so they go before the repaint.
    model_->reset_row_heights();
    invalidate_body();
}

const wxFont& CGridViewCtrl::cell_font(std::uint32_t id) const {
    const auto found = column_fonts_.find(id);
    return found == column_fonts_.end() ? font_ : found->second.font;
}

const CDcTextMeasurer& CGridViewCtrl::measurer_of(std::uint32_t id) const {
    const auto found = column_fonts_.find(id);
    return found == column_fonts_.end() ? *measurer_ : *found->second.measurer;
}

// The tallest font sets margins and the default row height for the whole grid: with a cell font of
// 16 pixels and column fonts of 20 and 18, the model gets 20. The measurer passed along is still
// the cell font's.
void CGridViewCtrl::apply_font_metrics() {
    int height = font_pixel_height(font_);
    for (const auto& [id, column] : column_fonts_)
        height = std::max(height, font_pixel_height(column.font));
    model_->set_font_metrics(height, measurer_.get());
}

// For changed cell contents: the old heights are dropped first, so that the repaint measures the
// rows again.
void CGridViewCtrl::refresh_rows() {
    model_->reset_row_heights();
    invalidate_body();
}

void CGridViewCtrl::invalidate_body() {
    body_->Refresh(false);
}

void CGridViewCtrl::on_size(wxSizeEvent& event) {
    event.Skip();
    layout_children();
}

void CGridViewCtrl::layout_children() {
    // Showing or hiding a scroll bar resizes the body, which lays out again: once is enough.
    if (laying_out_)
        return;
    // Set around every step that can resize the body, since the size event this causes would
    // otherwise call back in here.
    laying_out_ = true;
    const wxSize client = GetClientSize();
    const int header_height = model_->header.height();
    header_->SetSize(0, 0, client.x, header_height);
    body_->SetSize(0, header_height, client.x, std::max(0, client.y - header_height));
    // The client size leaves out the scroll bars, so it is asked of the body after the resize and
    // not worked out from the numbers above.
    const wxSize body = body_->GetClientSize();
    model_->set_client_size(body.x, body.y, client.y);
    // Room for the vertical bar is kept whether or not it shows, so columns keep their widths when
    // it comes and goes: a client 800 wide with a 15-pixel bar leaves 785.
    if (model_->header.fit_sections_to_width(client.x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this)))
        header_->Refresh(false);
    // Follows the fitting, as the height of a wrapped text depends on the final column width.
    model_->reset_row_heights();
    model_->update_scroll_bars();
    // The bars may have just appeared or gone, and the nested layout returned early, so the model
    // gets the body's size a second time.
    const wxSize after = body_->GetClientSize();
    model_->set_client_size(after.x, after.y, client.y);
    laying_out_ = false;
    invalidate_body();
}

// Configuring a GTK scroll bar lays out its scrolled window again, which is dear: a window being
// built (frozen) changes its rows, fonts and sizes many times, and gets its bars once, when it is
// thawed; and a state the toolkit already shows is not handed over again.
void CGridViewCtrl::apply_scroll_bars() {
    // Only the need is noted; DoThaw() reads the model's latest state, so changes made in between
    // cost nothing.
    if (IsFrozen()) {
        scroll_bars_pending_ = true;
        return;
    }
    scroll_bars_pending_ = false;
    const SCROLL_BAR& vertical = model_->vertical_bar();
    const SCROLL_BAR& horizontal = model_->horizontal_bar();
    // A bar without use stays in view only when the model is told not to hide it.
    const bool disabled_shown = !vertical.enabled && !model_->hide_scroll_bar;
    if (scroll_bars_shown_as(vertical, horizontal, disabled_shown))
        return;
    body_->show_disabled_vertical_bar(disabled_shown);
    // The model's maximum is its last position, while the toolkit wants a count: maximum 99
    // becomes range 100. The zero range in the other branch takes the bar out of use.
    if (vertical.enabled)
        body_->SetScrollbar(wxVERTICAL, vertical.position, vertical.page, vertical.maximum + 1);
    else
        body_->SetScrollbar(wxVERTICAL, 0, 0, 0);
    if (horizontal.page > 0)
        body_->SetScrollbar(wxHORIZONTAL, horizontal.position, horizontal.page, horizontal.maximum);
    else
        body_->SetScrollbar(wxHORIZONTAL, 0, 0, 0);
    // Positions are read back after the call because the toolkit may have limited them; the next
    // comparison is then with what it really holds.
    shown_bars_ = SHOWN_SCROLL_BARS{vertical, horizontal, disabled_shown, body_->GetScrollPos(wxVERTICAL),
                                    body_->GetScrollPos(wxHORIZONTAL)};
}

// The thumbs are compared as the toolkit holds them: the user may have dragged one since.
bool CGridViewCtrl::scroll_bars_shown_as(const SCROLL_BAR& vertical, const SCROLL_BAR& horizontal,
                                         bool disabled_shown) const {
    // Empty until the first hand-over, so that one always goes through. If the user drags a thumb
    // from 10 to 40 while the model stays at 10, the two states are equal but the position
    // differs, and the bar is set back.
    return shown_bars_ && shown_bars_->vertical == vertical && shown_bars_->horizontal == horizontal &&
           shown_bars_->disabled_shown == disabled_shown &&
           shown_bars_->vertical_position == body_->GetScrollPos(wxVERTICAL) &&
           shown_bars_->horizontal_position == body_->GetScrollPos(wxHORIZONTAL);
}

// Applies what apply_scroll_bars() put off while the window was frozen.
void CGridViewCtrl::DoThaw() {
    wxWindow::DoThaw();
    if (scroll_bars_pending_)
        apply_scroll_bars();
}

// A released thumb and the jumps to either end all become thumb_position. For the jumps the
// event's own position is replaced, by 0 at the top or by the bar's maximum at the bottom.
void CGridViewCtrl::on_scroll(wxScrollWinEvent& event) {
    const wxEventType type = event.GetEventType();
    SCROLL_CODE code;
    if (type == wxEVT_SCROLLWIN_LINEUP)
        code = SCROLL_CODE::line_up;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        code = SCROLL_CODE::line_down;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        code = SCROLL_CODE::page_up;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        code = SCROLL_CODE::page_down;
    else if (type == wxEVT_SCROLLWIN_THUMBTRACK)
        code = SCROLL_CODE::thumb_track;
    else
        code = SCROLL_CODE::thumb_position;
    int position = event.GetPosition();
    if (type == wxEVT_SCROLLWIN_TOP)
        position = 0;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        position = event.GetOrientation() == wxVERTICAL ? model_->vertical_bar().maximum
                                                        : model_->horizontal_bar().maximum;
    if (event.GetOrientation() == wxVERTICAL)
        model_->on_vscroll(code, position);
    else
        model_->on_hscroll(code, position);
}

// A wheel event goes on to the default handling only when the model declines it. Left presses and
// double clicks stop here unless a handler skips them; releases and all other mouse events are
// passed on.
void CGridViewCtrl::on_mouse(wxMouseEvent& event) {
    const GRID_POINT point{event.GetX(), event.GetY()};
    if (event.GetEventType() == wxEVT_MOUSEWHEEL) {
        if (!model_->on_mouse_wheel(event.GetWheelRotation(), modifiers_of(event)))
            event.Skip();
    } else if (event.LeftDown()) {
        handle_left_down(event);
    } else if (event.LeftDClick()) {
        handle_double_click(event);
    } else if (event.LeftUp()) {
        model_->on_lbutton_up(point);
        event.Skip();
    } else {
        event.Skip();
    }
}

// The model has first call on every key, Tab included; only a Tab it declines leaves the grid. Any
// other key is skipped, which the toolkit needs in order to send the character event that follows.
void CGridViewCtrl::handle_key(wxKeyEvent& event) {
    const GRID_KEY key = grid_key_of(event.GetKeyCode());
    if (model_->on_navigation_key(key, modifiers_of(event)))
        return;
    // The body wants every key, so the toolkit never moves the focus on from it by itself.
    if (key == GRID_KEY::tab && !event.ControlDown()) {
        leave_by_tab(event.ShiftDown());
        return;
    }
    event.Skip();
}

// The toolkit's own traversal does not take the keyboard on from the body (its Navigate() leaves it
// there), so the grid hands it to the next control of its parents itself: the first sibling after
// it (before it) that takes the keyboard, else its parent's, round to the window's first (last).
void CGridViewCtrl::leave_by_tab(bool backward) {
    // Climbs one parent at a time while no sibling takes the keyboard. If the top-level window is
    // reached without one, the focus stays where it is.
    for (wxWindow* from = this; from->GetParent() != nullptr && !from->IsTopLevel(); from = from->GetParent()) {
        const wxWindowList& children = from->GetParent()->GetChildren();
        std::vector<wxWindow*> order(children.begin(), children.end());
        // With the order reversed, the search for the next control finds the previous one.
        if (backward)
            std::reverse(order.begin(), order.end());
        auto at = std::find(order.begin(), order.end(), from);
        // Only the window's own children go round.
        if (from->GetParent()->IsTopLevel()) {
            // With children A B C D and C as the start, the order becomes C D A B, so the search
            // tries D, A and B. The iterator is set again because C now stands first.
            std::rotate(order.begin(), at, order.end());
            at = order.begin();
        }
        // Starts behind the current window so that it cannot choose itself. Dialogs and frames can
        // be children too and are passed over.
        const auto next = std::find_if(at + 1, order.end(), [](wxWindow* window) {
            return !window->IsTopLevel() && window->CanAcceptFocusFromKeyboard();
        });
        if (next != order.end()) {
            (*next)->SetFocusFromKbd();
            return;
        }
    }
}

void CGridViewCtrl::handle_left_down(wxMouseEvent& event) {
    model_->on_row_press({event.GetX(), event.GetY()}, modifiers_of(event));
}

// Activates only the current row, and only when a handler is set. A double click below the last
// row or on a row that did not become current does nothing.
void CGridViewCtrl::handle_double_click(wxMouseEvent& event) {
    const int row = model_->row_from_point({event.GetX(), event.GetY()});
    if (row >= 0 && row == model_->current_row() && activate_row)
        activate_row(row);
}

void CGridViewCtrl::redraw_rows(int row, int other_row) {
    // Repainted at the next paint: drawing on the window directly is lost on this desktop.
    for (const int r : {other_row, row}) {
        // A row of -1 means none, and a row for which the model gives no rectangle is left out.
        // The rectangle spans the body's full width, so bands and focus are renewed with the
        // cells.
        GRID_RECT rect;
        if (r >= 0 && model_->get_row_rect(rect, static_cast<std::size_t>(r)))
            body_->RefreshRect(wxRect(0, rect.top, body_->GetClientSize().x, rect.height()), false);
    }
}

void CGridViewCtrl::paint_rows(wxDC& dc, const wxRect& rect) {
    dc.SetFont(font_);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetPen(*wxTRANSPARENT_PEN);
    // Fills the whole rectangle first, including the space below the last row and right of the
    // last column, where no later layer paints.
    dc.SetBrush(wxBrush(back_color));
    dc.DrawRectangle(rect);
    PAINT_RANGE range;
    // Bands lie under the texts and grid lines over everything in the cells, so these calls must
    // keep their order.
    if (model_->get_paint_range(range, to_grid_rect(rect))) {
        draw_selection_background(dc, range);
        draw_cells(dc, range);
        if (show_focus_rect)
            draw_focus(dc, range);
        draw_grid_lines(dc, range);
    }
    // The line ends with the rows or at the body's lower edge: three rows of 20 pixels in a body
    // of 400 give a line of 60. A negative position means that no column is being resized.
    if (tracking_x_ >= 0) {
        int height = 0;
        const int client = body_->GetClientSize().y;
        for (std::size_t row = model_->top_row(); row < model_->row_count() && height < client; ++row)
            height += model_->get_row_height(row);
        dc.SetPen(wxPen(*wxBLACK, 1));
        dc.DrawLine(tracking_x_, 0, tracking_x_, height);
    }
}

// Goes through the same paint_rows(), so focus and dot pictures made on the way are kept for later
// paints.
void CGridViewCtrl::paint_rows_unseen(const wxRect& rect) {
    paint_unseen(*body_, [&](wxDC& dc) { paint_rows(dc, rect); });
}

// With a selection manager the current row gets no band of its own; it is banded only if it is
// selected.
bool CGridViewCtrl::is_banded(std::size_t row) const {
    if (const CVectorSelectionManager* selection = model_->selection())
        return selection->is_selected(row);
    return static_cast<int>(row) == model_->current_row();
}

// Needs at least one visible leaf, so paint_rows() calls it only after get_paint_range() has
// succeeded. Leaf rectangles are in header coordinates, and origin_x moves them to the scrolled
// place.
void CGridViewCtrl::draw_selection_background(wxDC& dc, const PAINT_RANGE& range) {
    const auto& leaves = model_->header.visible_leaves();
    const int left = leaves.front()->rect.left + model_->header.origin_x;
    // Limits the bands to the first columns, never beyond the last leaf: of five leaves,
    // band_columns 3 ends at index 2, while 9 and 0 both end at index 4.
    const std::size_t last = band_columns > 0 ? std::min(leaves.size(), static_cast<std::size_t>(band_columns)) - 1
                                               : leaves.size() - 1;
    const int right = leaves[last]->rect.right + model_->header.origin_x;
    dc.SetBrush(wxBrush(select_color));
    dc.SetPen(*wxTRANSPARENT_PEN);
    int y = range.offset.y;
    for (int row = range.first_row; row < range.row_end; ++row) {
        const std::size_t r = static_cast<std::size_t>(row);
        const int height = model_->get_row_height(r);
        if (is_banded(r))
            dc.DrawRectangle(left, y, right - left, height);
        y += height;
    }
}

void CGridViewCtrl::draw_cells(wxDC& dc, const PAINT_RANGE& range) {
    const auto& leaves = model_->header.visible_leaves();
    int y = range.offset.y;
    for (int row = range.first_row; row < range.row_end; ++row) {
        const std::size_t r = static_cast<std::size_t>(row);
        const int height = model_->get_row_height(r);
        int x = range.offset.x;
        for (int position = range.first_column; position < range.column_end; ++position) {
            const CHeaderSection& leaf = *leaves[static_cast<std::size_t>(position)];
            // A leaf of no width has nothing to paint and is not offered to draw_cell either.
            if (leaf.width == 0)
                continue;
            paint_cell(dc, r, position, leaf.id, wxRect(x, y, leaf.width, height));
            x += leaf.width;
        }
        y += height;
    }
}

void CGridViewCtrl::draw_focus(wxDC& dc, const PAINT_RANGE& range) {
    const int current = model_->current_row();
    GRID_RECT rect;
    // A current row of -1 fails the first test, so nothing is drawn when there is no current row.
    if (current < range.first_row || current >= range.row_end ||
        !model_->get_row_rect(rect, static_cast<std::size_t>(current)))
        return;
    // One pixel short on the right and at the bottom, because the grid lines run on the last pixel
    // of a column and of a row.
    const wxSize size(rect.width() - 1, rect.height() - 1);
    FOCUS_PICTURE& focus = focus_picture(size, dc.GetContentScaleFactor());
    cairo_t* cairo = cairo_of(dc);
    // A kept picture exists only at scale 1; on a scaled display, or without a cairo context, the
    // bitmap itself is drawn.
    if (!cairo || !focus.picture) {
        dc.DrawBitmap(focus.bitmap, rect.left, rect.top, true);
        return;
    }
    // As the DC paints a bitmap, from the copy kept on the display.
    cairo_save(cairo);
    cairo_set_source_surface(cairo, focus.picture->surface_for(cairo), rect.left, rect.top);
    cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_NEAREST);
    cairo_paint(cairo);
    cairo_restore(cairo);
}

CGridViewCtrl::FOCUS_PICTURE& CGridViewCtrl::focus_picture(const wxSize& size, double scale) {
    // Rows of wrapped texts come in a few heights, and the current row moves among them: one
    // bitmap made again at every change of height was a fifth of a repaint after a jump.
    constexpr std::size_t kept_sizes = 8;
    // The scale is part of the key, since the same row size needs another bitmap on a display of
    // another scale.
    const auto found = std::find_if(focus_pictures_.begin(), focus_pictures_.end(),
                                    [&](const FOCUS_PICTURE& focus) { return focus.size == size && focus.scale == scale; });
    if (found != focus_pictures_.end()) {
        // Keeps the list in order of use, with the latest at the back: finding A in A B C gives B
        // C A. Eviction takes the front.
        std::rotate(found, found + 1, focus_pictures_.end());
        return focus_pictures_.back();
    }
    // Together no larger than a quarter of the body: the rectangle of a row taller than that is
    // kept alone, where eight of them would hold several screens' worth of pictures.
    const auto area = [](const wxSize& of) { return static_cast<long long>(of.x) * of.y; };
    // A body of 1000 x 800 gives room for 200000 pixels: five pictures of 999 x 39 use 194805, and
    // a sixth pushes out the one used longest ago.
    const long long room = area(body_->GetClientSize()) / 4;
    long long used = area(size);
    for (const FOCUS_PICTURE& kept : focus_pictures_)
        used += area(kept.size);
    // Stops at an empty list even when the new picture alone exceeds the room, so it is still made
    // and kept.
    while (!focus_pictures_.empty() && (focus_pictures_.size() >= kept_sizes || used > room)) {
        used -= area(focus_pictures_.front().size);
        focus_pictures_.erase(focus_pictures_.begin());
    }
    // The reference holds until the list changes again, as a vector may move its elements; callers
    // use it at once.
    FOCUS_PICTURE& focus = focus_pictures_.emplace_back();
    focus.size = size;
    focus.scale = scale;
    // The theme strokes the rectangle's dashes one by one, a millisecond for a row across a wide
    // grid: it is drawn once on a clear bitmap of the row's size.
    focus.bitmap.CreateWithDIPSize(size, scale, 32);
    {
        // The inner block ends the memory DC's hold on the bitmap before the bitmap is read below.
        wxMemoryDC focus_dc(focus.bitmap);
        focus_dc.SetBackground(wxBrush(wxColour(0, 0, 0, wxALPHA_TRANSPARENT)));
        focus_dc.Clear();
        wxRendererNative::Get().DrawFocusRect(body_, focus_dc, wxRect(size));
    }
    if (scale == 1) {
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.x, size.y);
        cairo_t* copying = cairo_create(image);
        // Copies colour and transparency as they are instead of blending them onto the new
        // surface.
        cairo_set_operator(copying, CAIRO_OPERATOR_SOURCE);
        focus.bitmap.SetSourceSurface(copying, 0, 0);
        cairo_paint(copying);
        cairo_destroy(copying);
        // The picture takes the surface over, so only the drawing context is destroyed here.
        focus.picture.emplace(image);
    }
    return focus;
}

void CGridViewCtrl::draw_grid_lines(wxDC& dc, const PAINT_RANGE& range) {
    // The dotted flag only sets the style; without a direction flag no line is drawn.
    if (!(grid_lines & (GRID_LINES_HORIZONTAL | GRID_LINES_VERTICAL)))
        return;
    cairo_t* cairo = cairo_of(dc);
    if (!cairo)
        return;
    const auto& leaves = model_->header.visible_leaves();
    const int x0 = range.offset.x;
    int x1 = x0;
    for (int position = range.first_column; position < range.column_end; ++position)
        x1 += leaves[static_cast<std::size_t>(position)]->width;
    const int y0 = range.offset.y;
    cairo_save(cairo);
    // Segments as one-pixel rectangles, all in one fill: dotted ones filled with the
    // checkerboard, which costs far less than dashed strokes, and each fill of its own sent the
    // pattern to the display again, eight requests a segment. Where segments cross, the winding
    // rule fills them once, as the second of two fills of the opaque colour left them.
    int bottom = y0;
    for (int row = range.first_row; row < range.row_end; ++row) {
        // Summed even when only vertical lines are wanted, since they need the lower end. A
        // horizontal line takes its row's last pixel: rows of 20 from y 0 give lines at 19 and 39.
        bottom += model_->get_row_height(static_cast<std::size_t>(row));
        if (grid_lines & GRID_LINES_HORIZONTAL)
            cairo_rectangle(cairo, x0, bottom - 1, x1 - x0, 1);
    }
    if (grid_lines & GRID_LINES_VERTICAL) {
        // The line left of the first painted column belongs to the column before it, and the
        // background fill may have covered it. At x 0 there is no such column in view.
        if (x0 - 1 >= 0)
            cairo_rectangle(cairo, x0 - 1, y0, 1, bottom + 1 - y0);
        // Starts one pixel left so that each line falls on its column's last pixel: widths 100 and
        // 50 from x 0 give lines at 99 and 149. A column of no width would only repeat its
        // neighbour's line.
        int x = x0 - 1;
        for (int position = range.first_column; position < range.column_end; ++position) {
            const int width = leaves[static_cast<std::size_t>(position)]->width;
            if (width == 0)
                continue;
            x += width;
            cairo_rectangle(cairo, x, y0, 1, bottom + 1 - y0);
        }
    }
    if (grid_lines & GRID_LINES_DOTTED) {
        cairo_pattern_t* dots = cairo_pattern_create_for_surface(dot_picture().surface_for(cairo));
        cairo_pattern_set_extend(dots, CAIRO_EXTEND_REPEAT);
        cairo_set_source(cairo, dots);
        // The context holds its own reference to the pattern by now, so this gives up only ours.
        cairo_pattern_destroy(dots);
    } else {
        const wxColour solid = wxSystemSettings::GetColour(wxSYS_COLOUR_SCROLLBAR);
        cairo_set_source_rgb(cairo, solid.Red() / 255.0, solid.Green() / 255.0, solid.Blue() / 255.0);
    }
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cairo);
    cairo_restore(cairo);
}

CKeptPicture& CGridViewCtrl::dot_picture() {
    if (dot_picture_)
        return *dot_picture_;
    // A checkerboard of the shadow and background colours, made at the first dotted paint and
    // kept, with its copy on the display. Its tiles are 256 pixels wide: a line is filled a tile
    // at a time, and 8-pixel tiles made a grid's lines cost a tenth of a repaint.
    constexpr int width = 256;
    constexpr int height = 8;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // Packs a colour as cairo's RGB24 stores it in a 32-bit word, red highest: 255, 128, 0 becomes
    // 0xFF8000.
    const auto pixel = [](const wxColour& color) {
        return static_cast<std::uint32_t>(color.Red()) << 16 | static_cast<std::uint32_t>(color.Green()) << 8 |
               color.Blue();
    };
    const std::uint32_t shadow = pixel(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
    // Taken once: the kept picture does not follow a later change of back_color.
    const std::uint32_t back = pixel(back_color);
    // Cairo requires a flush before its pixels are touched directly and mark_dirty() afterwards,
    // or it may go on using stale contents.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        // The stride counts bytes and may exceed four times the width, so the row's address is
        // found in bytes before the cast.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        // Both sides of the tile are even, so the alternation runs on across its edges when it
        // repeats: x 255 differs from x 0 of the next tile.
        for (int x = 0; x < width; ++x)
            row[x] = (x + y) % 2 == 0 ? shadow : back;
    }
    cairo_surface_mark_dirty(surface);
    return dot_picture_.emplace(surface);
}

// A draw_cell handler that returns true has painted the whole cell; false, or no handler, leads to
// the default text.
void CGridViewCtrl::paint_cell(wxDC& dc, std::size_t row, int position, std::uint32_t id, const wxRect& rect) {
    if (draw_cell && draw_cell(dc, static_cast<int>(row), position, id, rect))
        return;
    draw_cell_text(dc, row, id, rect);
}

void CGridViewCtrl::draw_cell_text(wxDC& dc, std::size_t row, std::uint32_t id, const wxRect& cell) {
    const CGridColumn* binding = model_->find_column(id);
    if (!binding)
        return;
    const int margin_x = model_->metrics().margin_x;
    // The margin comes off both sides: a cell 10 wide with a margin of 6 would have -2 left, and
    // nothing is drawn.
    const wxRect rect(cell.x + margin_x, cell.y, cell.width - 2 * margin_x, cell.height);
    if (rect.width <= 0)
        return;
    // Clips to the full cell, not to the rectangle within the margins, until the function returns.
    const CCellClip clip(dc, cell);
    if (binding->has(COLUMN_RICH_TEXT | COLUMN_STYLED_TEXT)) {
        // One renderer serves every cell of its kind, so this cell's content must be loaded before
        // it is measured or drawn.
        load_special_cell(*binding, row);
        const int margin_y = model_->metrics().margin_y;
        // Reaches one pixel into the margins above and below: a cell 30 high with a margin of 3
        // gives a box from 2 to 28, 26 high.
        GRID_RECT box{rect.x, rect.y + margin_y - 1, rect.x + rect.width, rect.y + rect.height - margin_y + 1};
        if (binding->has(COLUMN_RICH_TEXT) && rich_renderer_) {
            // Measured on a copy, since measure() writes the text's height into the rectangle. A
            // text 16 high in a box of 26 moves down by 5; a taller one starts at the top and is
            // clipped.
            GRID_RECT measured = box;
            rich_renderer_->measure(measured);
            if (measured.height() < box.height())
                box.top += (box.height() - measured.height()) / 2;
            rich_renderer_->draw(dc, box);
            return;
        }
        if (styled_renderer_) {
            styled_renderer_->set_text_color(dc.GetTextForeground());
            // The renderer is given the colour already under the cell, so that its background
            // matches the selection band.
            styled_renderer_->set_back_color(is_banded(row) ? select_color : back_color);
            styled_renderer_->draw(dc, box, 1);
        }
        return;
    }
    std::optional<std::u16string> text = model_->get_cell_display_text(*binding, row);
    if (!text || text->empty())
        return;
    // The measurer of the row heights lays the text out for painting too, and keeps the layout
    // it made to find the row's height: a row is exactly as tall as what it paints.
    const CDcTextMeasurer& measurer = measurer_of(id);
    const TEXT_ALIGN align = alignment_of(*binding);
    // Without automatic height the text stays on one line. Each line break character becomes one
    // space, so a carriage return with a line feed leaves two, and the line is centred: height 16
    // in a row of 24 starts 4 down.
    if (!binding->has(COLUMN_AUTO_HEIGHT)) {
        std::replace(text->begin(), text->end(), u'\n', u' ');
        std::replace(text->begin(), text->end(), u'\r', u' ');
        const auto laid_out = measurer.shaped_layout(*text, rect.width, false);
        draw_text_layout(dc, *text, *laid_out, rect.x, rect.y + (rect.height - laid_out->layout.line_height) / 2,
                         dc.GetTextForeground(), align, rect.width);
        return;
    }
    // Here the text wraps at the cell's inner width, and the whole block is centred in the row.
    const auto laid_out = measurer.shaped_layout(*text, rect.width, true);
    draw_text_layout(dc, *text, *laid_out, rect.x, rect.y + (rect.height - laid_out->layout.height()) / 2,
                     dc.GetTextForeground(), align, rect.width);
}

// No value when the binding has no data to ask; load_special_cell() then loads an empty text.
std::optional<CELL_VALUE> CGridViewCtrl::special_cell_value(const CGridColumn& column, std::size_t row) {
    if (!column.data)
        return std::nullopt;
    return column.data->get_value(model_->data_source(), row, column.id);
}

void CGridViewCtrl::load_special_cell(const CGridColumn& column, std::size_t row) {
    const std::optional<CELL_VALUE> value = special_cell_value(column, row);
    // A cell without a value loads empty bytes, which clears what the shared renderer still holds
    // from the cell before. The view points into value, so it is used only within this function.
    const std::string_view bytes = value ? value->bytes : std::string_view();
    // Rich text is tested first, so a binding with both flags counts as rich text here, in
    // measuring and in painting.
    if (column.has(COLUMN_RICH_TEXT)) {
        if (!rich_renderer_) {
            rich_renderer_ = std::make_unique<CRichTextRenderer>();
            rich_renderer_->set_font(font_);
        }
        rich_renderer_->set_rtf_text(bytes);
        return;
    }
    if (!styled_renderer_) {
        styled_renderer_ = std::make_unique<CScintillaRenderer>();
        styled_renderer_->set_font(font_);
    }
    // Wide text arrives as bytes of UTF-16, two to a unit: 10 bytes make 5 units.
    if (value && value->type == VALUE_WIDE_TEXT)
        styled_renderer_->set_wide_text(
            std::u16string_view(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2));
    else
        styled_renderer_->set_text(bytes);
}

std::optional<int> CGridViewCtrl::measure_special_cell(const CGridColumn& column, std::size_t row, int width) {
    // Nothing can be laid out in no width, so the answer is 0 and the renderer is left as it was.
    if (width < 1)
        return 0;
    load_special_cell(column, row);
    if (column.has(COLUMN_RICH_TEXT)) {
        // Starts with no height; measure() moves the bottom edge to where the text ends. Loading
        // has made the renderer, so the pointer is set.
        GRID_RECT rect{0, 0, width, 0};
        rich_renderer_->measure(rect);
        return rect.height();
    }
    // The second argument matches the one draw_cell_text() passes to draw(), so that measured and
    // painted text agree.
    return styled_renderer_->measure_height(width, 1);
}

// Gives the grid the interface font and then the two text columns fonts for their languages. Each
// column call works out the common row metrics again and drops the measured heights, so the last
// one leaves the rows measured with all three fonts in place.
void set_language_fonts(CGridViewCtrl& grid, std::uint32_t source_column, std::uint16_t source_language,
                        std::uint32_t target_column, std::uint16_t target_language) {
    grid.set_font(interface_font());
    grid.set_column_font(source_column, language_font(source_language));
    grid.set_column_font(target_column, language_font(target_language));
}

}  // namespace qelt::grid
