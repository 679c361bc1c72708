#pragma once
// The small window over the source editor that lists the dictionary translations of the word,
// term or selection under the mouse: a title line and one line per translation. It never takes
// the focus, and once the mouse has left it goes away after a few double-click times.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <wx/popupwin.h>
#include <wx/timer.h>

namespace qelt {

class CSelectionToolTip : public wxPopupWindow {
public:
    explicit CSelectionToolTip(wxWindow* parent);

    void clear_items();
    // Appends a line unless the text is empty; the number of lines.
    std::size_t add_item(std::u16string_view text);
    // An empty text shows no title line.
    void set_title(std::u16string_view text);
    // Measures the lines and places them below the title.
    void layout();
    // Shows the window below the screen point (above it where the screen ends), without taking
    // the focus; false when there is nothing to show.
    bool show_at(const wxPoint& screen_point);
    void hide();
    // The mouse has gone: the window hides after five more ticks unless it is shown again.
    void hide_soon();

    // The line at a point of the window: 0 the title, n the nth item, -1 none.
    int line_at(const wxPoint& point) const;
    // The line under the mouse, painted in the highlight colour; -1 none.
    int hot_line() const { return hot_line_; }
    // A right click on a line.
    std::function<void(int line)> on_right_click;

    const std::u16string& title() const { return title_; }
    const std::vector<std::u16string>& items() const { return items_; }

private:
    void on_paint(wxPaintEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_tick();

    std::u16string title_;
    std::vector<std::u16string> items_;
    std::vector<wxPoint> item_positions_;
    wxSize content_;
    int line_height_ = 0;
    int countdown_ = 0;
    int hot_line_ = -1;
    wxTimer timer_;
    wxFont title_font_;
};

}  // namespace qelt
