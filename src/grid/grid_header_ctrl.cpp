/*
 * Paints the header from a snapshot of what it looks like and turns mouse events into hovering,
 * resizing, reordering and clicks. A paint builds the snapshot and redraws the kept picture only
 * when the two differ; otherwise it just copies the picture. A press starts one gesture: a resize
 * while the model has a resize section, else a press that becomes a drag once the pointer has
 * moved far enough. The release or a lost capture ends it, and the owner's hooks hear of changes
 * in a fixed order around the model's update.
 */
#include "grid/grid_header_ctrl.h"

#include "grid/cairo_drawing.h"
#include "grid/grid_body.h"
#include "grid/grid_resources.h"
#include "grid/wx_text.h"

#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <gtk/gtk.h>

#include <cstdlib>
#include <utility>

namespace qelt::grid {

CGridHeaderCtrl::CGridHeaderCtrl(wxWindow* parent, CGridHeaderModel& model)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
      model_(model) {
    // With this style nothing is erased before a paint, so paint() has to fill the whole client
    // area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CGridHeaderCtrl::on_paint, this);
    Bind(wxEVT_MOTION, &CGridHeaderCtrl::on_mouse_move, this);
    Bind(wxEVT_LEFT_DOWN, &CGridHeaderCtrl::on_left_down, this);
    // The second press of a quick pair arrives as a double click instead of a press; bound here,
    // it still starts a resize or a click.
    Bind(wxEVT_LEFT_DCLICK, &CGridHeaderCtrl::on_left_down, this);
    Bind(wxEVT_LEFT_UP, &CGridHeaderCtrl::on_left_up, this);
    Bind(wxEVT_LEAVE_WINDOW, &CGridHeaderCtrl::on_leave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CGridHeaderCtrl::on_capture_lost, this);
    // HEADER_LOOK leaves out the theme itself: a new theme or scale draws the picture anew.
    const auto drop_picture = [this](wxEvent& event) {
        // The new look may compare equal to the old one, so only dropping the picture forces a
        // redraw.
        picture_.reset();
        Refresh(false);
        event.Skip();
    };
    Bind(wxEVT_SYS_COLOUR_CHANGED, drop_picture);
    Bind(wxEVT_DPI_CHANGED, drop_picture);
}

void CGridHeaderCtrl::CSurfaceRelease::operator()(cairo_surface_t* surface) const {
    cairo_surface_destroy(surface);
}

void CGridHeaderCtrl::on_paint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const HEADER_LOOK look = current_look();
    cairo_t* cairo = cairo_of(dc);
    if (!cairo || !update_picture(look)) {
        paint(dc, look);
        return;
    }
    // The save and restore keep the picture from staying the source of whatever else draws through
    // this context.
    cairo_save(cairo);
    cairo_set_source_surface(cairo, picture_.get(), 0, 0);
    cairo_paint(cairo);
    cairo_restore(cairo);
}

void CGridHeaderCtrl::paint_unseen() {
    // A later paint computes the same look as long as size, colour, font and sections stay
    // unchanged, and then finds the picture ready.
    if (realise_unseen(*this))
        update_picture(current_look());
}

CGridHeaderCtrl::HEADER_LOOK CGridHeaderCtrl::current_look() const {
    HEADER_LOOK look{GetClientSize(), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW), GetFont(), {}};
    for (const CHeaderSection& section : model_.root().children) {
        // Sections run from left to right, so the first one past the window's right edge ends the
        // walk. With an origin of -50, a section spanning 10 to 45 ends at -5 and is skipped as
        // well.
        if (look.size.x < section.rect.left + model_.origin_x)
            break;
        if (section.rect.right + model_.origin_x >= 0)
            collect_buttons(section, look.buttons);
    }
    // The room right of the last section is an empty header item.
    const int end = model_.origin_x + model_.root().rect.right;
    // With a client width of 500, an origin of -20 and sections ending at 320, the empty item
    // starts at 300 and is 200 wide.
    if (end < look.size.x)
        look.buttons.push_back({wxRect(end, 0, look.size.x - end, model_.height()), 0, std::nullopt});
    return look;
}

// Adds a section before its children. A hidden or zero-width section drops its whole subtree, a
// collapsed one only its children. The pressed look needs the section to be hot too, so it goes
// away while the pointer is elsewhere.
void CGridHeaderCtrl::collect_buttons(const CHeaderSection& section, std::vector<HEADER_BUTTON>& buttons) const {
    if (section.has(SECTION_HIDDEN) || section.width <= 0)
        return;
    int flags = 0;
    if (&section == hot_)
        flags = &section == pressed_ ? wxCONTROL_PRESSED : wxCONTROL_CURRENT;
    buttons.push_back({wxRect(section.rect.left + model_.origin_x, section.rect.top, section.rect.width(),
                              section.rect.height()),
                       flags, section.title});
    if (section.has(SECTION_COLLAPSED))
        return;
    for (const CHeaderSection& child : section.children)
        collect_buttons(child, buttons);
}

// The kept picture and its look are replaced together and only after a successful drawing, so
// picture_look_ describes picture_ whenever there is one.
bool CGridHeaderCtrl::update_picture(const HEADER_LOOK& look) {
    if (picture_ && look == picture_look_)
        return true;
    GdkWindow* window = GTKGetDrawingWindow();
    if (!window || look.size.x <= 0 || look.size.y <= 0)
        return false;
    // Made like the window's own paint buffer, so the copy stays on the display and the titles'
    // glyphs are the ones the window's paints use.
    std::unique_ptr<cairo_surface_t, CSurfaceRelease> picture(
        gdk_window_create_similar_surface(window, CAIRO_CONTENT_COLOR, look.size.x, look.size.y));
    cairo_t* cairo = cairo_create(picture.get());
    {
        // The inner block ends the wx context before the status is read, so its drawing is
        // finished and the cairo context is no longer in use when it is destroyed.
        wxGCDC dc(wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cairo));
        paint(dc, look);
    }
    const bool drawn = cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cairo);
    if (!drawn)
        return false;
    picture_ = std::move(picture);
    picture_look_ = look;
    return true;
}

void CGridHeaderCtrl::paint(wxDC& dc, const HEADER_LOOK& look) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(look.background));
    dc.DrawRectangle(wxPoint(0, 0), look.size);
    dc.SetFont(look.font);
    for (const HEADER_BUTTON& button : look.buttons) {
        if (!button.title) {
            wxRendererNative::Get().DrawHeaderButton(this, dc, button.rect, button.flags);
            continue;
        }
        wxHeaderButtonParams params;
        params.m_labelText = to_wx(*button.title);
        params.m_labelFont = look.font;
        params.m_labelAlignment = wxALIGN_CENTER;
        wxRendererNative::Get().DrawHeaderButton(this, dc, button.rect, button.flags, wxHDR_SORT_ICON_NONE, &params);
    }
}

void CGridHeaderCtrl::set_hot(CHeaderSection* section) {
    // Called for every mouse move; without this test each move would repaint the header.
    if (section == hot_)
        return;
    hot_ = section;
    Refresh(false);
}

void CGridHeaderCtrl::on_mouse_move(wxMouseEvent& event) {
    const int x = event.GetX();
    const int y = event.GetY();
    if (!capturing_) {
        set_hot(model_.section_at(x, y));
        SetCursor(model_.is_on_resize_edge(x, y) ? grid_resize_cursor() : *wxSTANDARD_CURSOR);
        return;
    }
    if (model_.resize_section()) {
        // The grab offset is taken off again, so the edge keeps its distance from the pointer
        // instead of jumping to it.
        track_resize(x - grab_offset_, true);
        return;
    }
    if (dragging_) {
        const CHeaderSection* under = model_.section_at(x, y);
        const bool may_drop = under && pressed_ && under->parent == pressed_->parent;
        SetCursor(may_drop ? grid_drag_move_cursor() : grid_no_drop_cursor());
        return;
    }
    // A drag needs more than twice the margin of horizontal travel with the pointer still on the
    // pressed section, so a slightly shaky click stays a click. A margin of 4 needs at least 9
    // pixels.
    if (allow_reorder && pressed_ && std::abs(x - press_x_) > 2 * model_.margin() && model_.section_at(x, y) == pressed_) {
        dragging_ = true;
        SetCursor(grid_drag_move_cursor());
        return;
    }
    set_hot(model_.section_at(x, y));
}

void CGridHeaderCtrl::on_left_down(wxMouseEvent& event) {
    const int x = event.GetX();
    const int y = event.GetY();
    // The edge is tried first because a point near it also lies within a section, which would
    // otherwise take the press.
    if (model_.is_on_resize_edge(x, y) && model_.begin_resize(x, y)) {
        pressed_ = nullptr;
        hot_ = model_.resize_section();
        CaptureMouse();
        capturing_ = true;
        press_x_ = x;
        const int right = model_.resize_section()->rect.right;
        // Mixes a window x with a model x, so the offset includes the scroll origin. With a right
        // edge at 100, an origin of -30 and a press at 72 it is -28; a move to 80 then asks for an
        // edge at 108.
        grab_offset_ = x - right;
        resize_pending_ = false;
        if (deferred_resize && on_track_resize)
            on_track_resize(right + model_.origin_x - 1);
        Refresh(false);
        return;
    }
    pressed_ = model_.section_at(x, y);
    // Only a clickable section that was already hot can be pressed; without one the mouse is not
    // captured and the release is ignored.
    if (!pressed_ || !pressed_->has(SECTION_CLICKABLE) || pressed_ != hot_) {
        pressed_ = nullptr;
        return;
    }
    press_x_ = x;
    CaptureMouse();
    capturing_ = true;
    Refresh(false);
}

void CGridHeaderCtrl::track_resize(int right_edge, bool moving) {
    const CHeaderSection* before = model_.resize_section();
    if (!before)
        return;
    // Read before the model moves the edge, because the old line position has to be reported as
    // well as the new one.
    const int old_right = before->rect.right;
    if (!model_.track_resize(right_edge))
        return;
    // The grid draws the tracking line at paint time; it is told where the line moves.
    if (moving && deferred_resize && on_track_resize) {
        on_track_resize(old_right + model_.origin_x - 1);
        on_track_resize(model_.resize_section()->rect.right + model_.origin_x - 1);
    }
    Refresh(false);
    if (deferred_resize)
        resize_pending_ = true;
    else
        notify_widths();
}

void CGridHeaderCtrl::notify_widths() {
    call(on_widths_changed);
    call(on_header_changed);
}

void CGridHeaderCtrl::release_mouse() {
    // wxWidgets asserts when a window releases a capture it does not hold.
    if (HasCapture())
        ReleaseMouse();
    capturing_ = false;
}

// Applies the last position without reporting line steps, then reports -1 for no line. In deferred
// mode the widths are announced once, here, and only if they changed, while the model still has
// its resize section.
void CGridHeaderCtrl::finish_resize(int x) {
    track_resize(x - grab_offset_, false);
    if (deferred_resize && on_track_resize)
        on_track_resize(-1);
    if (resize_pending_)
        notify_widths();
    resize_pending_ = false;
    model_.end_resize();
}

void CGridHeaderCtrl::drop_section(int x, int y) {
    dragging_ = false;
    CHeaderSection* moved = pressed_;
    CHeaderSection* target = model_.section_at(x, y);
    // The drag state is cleared before the hooks run, so they already see the gesture as over.
    pressed_ = nullptr;
    SetCursor(*wxSTANDARD_CURSOR);
    if (!target || target == moved || target->parent != moved->parent) {
        Refresh(false);
        return;
    }
    // The moving hook runs while the old order still stands, the moved hook once the new one is in
    // place; a refused drop calls neither.
    call(on_sections_moving);
    model_.move_section(moved, target);
    Refresh(false);
    call(on_sections_moved);
    call(on_header_changed);
}

void CGridHeaderCtrl::on_left_up(wxMouseEvent& event) {
    if (!capturing_)
        return;
    // The capture is given up before any hook runs, so a click handler may open a window of its
    // own.
    release_mouse();
    if (model_.resize_section()) {
        finish_resize(event.GetX());
        return;
    }
    if (dragging_) {
        drop_section(event.GetX(), event.GetY());
        return;
    }
    CHeaderSection* clicked = pressed_;
    pressed_ = nullptr;
    Refresh(false);
    if (clicked && clicked == model_.section_at(event.GetX(), event.GetY()) && on_section_click)
        on_section_click(clicked);
}

void CGridHeaderCtrl::on_leave(wxMouseEvent&) {
    // During a gesture the captured mouse may leave the window; the release decides the outcome.
    if (capturing_)
        return;
    pressed_ = nullptr;
    set_hot(nullptr);
    SetCursor(*wxSTANDARD_CURSOR);
}

void CGridHeaderCtrl::on_capture_lost(wxMouseCaptureLostEvent&) {
    capturing_ = false;
    dragging_ = false;
    pressed_ = nullptr;
    // Adding the offset that finish_resize subtracts leaves the edge where it is, so the width
    // reached so far is kept. A drag is simply dropped.
    if (model_.resize_section())
        finish_resize(model_.resize_section()->rect.right + grab_offset_);
}

}  // namespace qelt::grid
