#pragma once
// The scrolling body of a grid: it paints through an off-screen buffer and hands every event to
// the grid that owns it, which holds the logic.

#include <wx/window.h>

#include <functional>

namespace qelt::grid {

// Makes the window's parts on the display while it may still be hidden, so that its first show
// only maps it; false when it is not yet inside a top-level window.
bool realise_unseen(wxWindow& window);

// Runs the drawing, in the window's coordinates, where nothing shows: the toolkit still
// rasterises the glyphs and hands them to the display as a paint would, so the window's first
// real paint of the same text finds them ready. A hidden window is realised first.
void paint_unseen(wxWindow& window, const std::function<void(wxDC& dc)>& draw);

class CGridContentViewCtrl : public wxWindow {
public:
    explicit CGridContentViewCtrl(wxWindow* parent);

    std::function<void(wxDC& dc, const wxRect& rect)> on_paint_rows;
    std::function<void(wxScrollWinEvent& event)> on_scroll;
    std::function<void(wxMouseEvent& event)> on_mouse;
    std::function<void(wxKeyEvent& event)> on_key_down;
    std::function<void(wxKeyEvent& event)> on_char;
    std::function<void()> on_set_focus;

    // Keeps the vertical bar on screen, greyed out, while there is nothing to scroll; without it
    // the toolkit hides such a bar.
    void show_disabled_vertical_bar(bool show);

    // A left click or double click gives the body the keyboard focus first.
    bool focus_on_click = true;

private:
    void on_paint(wxPaintEvent& event);
    void forward_mouse(wxMouseEvent& event);
};

}  // namespace qelt::grid
