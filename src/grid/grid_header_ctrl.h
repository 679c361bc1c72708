#pragma once
// The header window of a grid: draws the section tree of its model, resizes sections by their
// right edges, drags clickable sections among their siblings and reports clicks.

#include "grid/header_model.h"

#include <wx/font.h>
#include <wx/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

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

    // Draws the header's picture while the header is hidden, so that a first show finds its
    // window made, the toolkit's header parts and the titles' glyphs ready and only copies it.
    void paint_unseen();

    bool is_dragging() const { return dragging_; }
    const CHeaderSection* hot_section() const { return hot_; }
    const CHeaderSection* pressed_section() const { return pressed_; }

private:
    // One header button as a paint draws it, in window coordinates; no title for the empty item
    // right of the last section.
    struct HEADER_BUTTON {
        wxRect rect;
        int flags = 0;
        std::optional<std::u16string> title;
        bool operator==(const HEADER_BUTTON&) const = default;
    };
    // Everything a paint of the header depends on. The header keeps the picture of the last one
    // it drew: the theme takes about a million instructions a button, and a page that is shown
    // again, scrolled or repainted over shows the same header.
    struct HEADER_LOOK {
        wxSize size;
        wxColour background;
        wxFont font;
        std::vector<HEADER_BUTTON> buttons;
        bool operator==(const HEADER_LOOK&) const = default;
    };
    struct CSurfaceRelease {
        void operator()(cairo_surface_t* surface) const;
    };

    void on_paint(wxPaintEvent& event);
    HEADER_LOOK current_look() const;
    void collect_buttons(const CHeaderSection& section, std::vector<HEADER_BUTTON>& buttons) const;
    // Draws `look` into the kept picture unless it holds it already; false when the window has
    // nothing on the display to make a picture for yet.
    bool update_picture(const HEADER_LOOK& look);
    void paint(wxDC& dc, const HEADER_LOOK& look);
    void on_mouse_move(wxMouseEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_leave(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);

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
    std::unique_ptr<cairo_surface_t, CSurfaceRelease> picture_;
    HEADER_LOOK picture_look_;
    CHeaderSection* hot_ = nullptr;
    CHeaderSection* pressed_ = nullptr;
    bool capturing_ = false;
    bool dragging_ = false;
    bool resize_pending_ = false;
    int grab_offset_ = 0;
    int press_x_ = 0;
};

}  // namespace qelt::grid
