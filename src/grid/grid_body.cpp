/*
 * Supplies a scrolling child window that turns toolkit events into calls to callbacks set by its
 * owner, plus two helpers that prepare a window before it is shown. Painting goes through a buffer
 * to on_paint_rows; mouse, key, focus and scroll events go to their own callbacks. Callbacks are
 * looked up at each event, so they may be set or changed after construction.
 */
#include "grid/grid_body.h"

#include "grid/cairo_drawing.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>

#include <gtk/gtk.h>

namespace qelt::grid {

bool realise_unseen(wxWindow& window) {
    // A window that draws its own content has an inner widget, which is preferred here; others are
    // realised through their outer handle. GTK can realise a widget only inside a top-level
    // window, hence the test on the topmost ancestor.
    GtkWidget* widget = window.m_wxwindow ? window.m_wxwindow : window.GetHandle();
    if (!widget || !gtk_widget_is_toplevel(gtk_widget_get_toplevel(widget)))
        return false;
    gtk_widget_realize(widget);
    return true;
}

void paint_unseen(wxWindow& window, const std::function<void(wxDC& dc)>& draw) {
    if (!realise_unseen(window))
        return;
    // A hidden window has no size on the display yet and its surface would cull every glyph: the
    // drawing goes through the nearest window on screen, on the same display.
    wxWindow* surface = &window;
    while (surface && !surface->IsShownOnScreen())
        surface = surface->GetParent();
    if (!surface)
        return;
    wxClientDC dc(surface);
    cairo_t* cairo = cairo_of(dc);
    if (!cairo)
        return;
    // Unclipped, into a group that is dropped, never shown.
    cairo_save(cairo);
    cairo_reset_clip(cairo);
    // The group redirects the drawing to a temporary surface. The pattern returned by the pop
    // belongs to the caller and has to be destroyed, and the drawing must leave cairo's save and
    // group nesting as it found it.
    cairo_push_group(cairo);
    draw(dc);
    cairo_pattern_destroy(cairo_pop_group(cairo));
    cairo_restore(cairo);
}

CGridContentViewCtrl::CGridContentViewCtrl(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxVSCROLL | wxHSCROLL | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE) {
    // The buffered paint DC requires this style, and it stops the toolkit from erasing the
    // background, so on_paint_rows has to fill the whole rectangle it receives.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CGridContentViewCtrl::on_paint, this);
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
                            wxEVT_MOTION, wxEVT_MOUSEWHEEL})
        Bind(type, &CGridContentViewCtrl::forward_mouse, this);
    // Skipping matters when no callback is set: a key-down event that is consumed produces no
    // character event. A callback that wants wxEVT_CHAR to follow must skip the event itself.
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (on_key_down)
            on_key_down(event);
        else
            event.Skip();
    });
    Bind(wxEVT_CHAR, [this](wxKeyEvent& event) {
        if (on_char)
            on_char(event);
        else
            event.Skip();
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        // Skipped before the callback, so the toolkit's own focus handling still takes place.
        event.Skip();
        if (on_set_focus)
            on_set_focus();
    });
    for (const auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                            wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                            wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, [this](wxScrollWinEvent& event) {
            if (on_scroll)
                on_scroll(event);
        });
}

void CGridContentViewCtrl::on_paint(wxPaintEvent&) {
    // Created even without a callback, since a paint handler must construct a paint DC to mark the
    // damaged area as repainted.
    wxAutoBufferedPaintDC dc(this);
    const wxRect rect = GetUpdateRegion().GetBox();
    if (on_paint_rows)
        on_paint_rows(dc, rect);
}

void CGridContentViewCtrl::forward_mouse(wxMouseEvent& event) {
    // Focus moves before on_mouse runs, so the callback already sees the body focused.
    if (focus_on_click && (event.LeftDown() || event.LeftDClick()))
        SetFocus();
    // Right clicks go on to the default handling, so the parent gets its context menu.
    if (!on_mouse || event.RightDown() || event.RightUp()) {
        event.Skip();
        return;
    }
    on_mouse(event);
}

void CGridContentViewCtrl::show_disabled_vertical_bar(bool show) {
    GtkWidget* scrolled = GetHandle();
    GtkRange* bar = m_scrollBar[ScrollDir_Vert];
    if (!bar || !GTK_IS_SCROLLED_WINDOW(scrolled))
        return;
    GtkPolicyType horizontal = GTK_POLICY_AUTOMATIC;
    GtkPolicyType vertical = GTK_POLICY_AUTOMATIC;
    // GTK sets both policies in one call, so the horizontal one is read first and passed back
    // unchanged.
    gtk_scrolled_window_get_policy(GTK_SCROLLED_WINDOW(scrolled), &horizontal, &vertical);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), horizontal,
                                   show ? GTK_POLICY_ALWAYS : GTK_POLICY_AUTOMATIC);
    gtk_widget_set_sensitive(GTK_WIDGET(bar), !show);
}

}  // namespace qelt::grid
