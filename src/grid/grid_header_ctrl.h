#pragma once
// The header window of a grid: draws the section tree of its model, resizes sections by their
// right edges, drags clickable sections among their siblings and reports clicks.

#include "grid/header_model.h"

#include <wx/window.h>

#include <functional>

namespace qelt::grid {

class CGridHeaderCtrl : public wxWindow {
public:
    CGridHeaderCtrl(wxWindow* parent, CGridHeaderModel& model);

    std::function<void(int x)> on_track_resize;
    std::function<void()> on_header_changed;
    std::function<void()> on_widths_changed;
    std::function<void()> on_sections_moving;
    std::function<void()> on_sections_moved;
    std::function<void(CHeaderSection* section)> on_section_click;

    // While a section is resized only the tracking line moves; notifications wait for release.
    bool deferred_resize = false;
    bool allow_reorder = true;

    // Paints the header where nothing shows (see paint_unseen), so that a first show finds the
    // toolkit's header parts and the titles' glyphs made.
    void paint_unseen();

    bool is_dragging() const { return dragging_; }
    const CHeaderSection* hot_section() const { return hot_; }
    const CHeaderSection* pressed_section() const { return pressed_; }

private:
    void on_paint(wxPaintEvent& event);
    void paint(wxDC& dc);
    void on_mouse_move(wxMouseEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_leave(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);

    void draw_section(wxDC& dc, const CHeaderSection& section);
    void set_hot(CHeaderSection* section);
    void track_resize(int right_edge, bool moving);
    void finish_resize(int x);
    void drop_section(int x, int y);
    void release_mouse();
    void notify_widths();
    void call(const std::function<void()>& hook) {
        if (hook)
            hook();
    }

    CGridHeaderModel& model_;
    CHeaderSection* hot_ = nullptr;
    CHeaderSection* pressed_ = nullptr;
    bool capturing_ = false;
    bool dragging_ = false;
    bool resize_pending_ = false;
    int grab_offset_ = 0;
    int press_x_ = 0;
};

}  // namespace qelt::grid
