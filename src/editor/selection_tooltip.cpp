#include "editor/selection_tooltip.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/settings.h>

#include "grid/wx_text.h"

namespace qelt {

namespace {

constexpr int MARGIN = 4;
constexpr int HIDE_TICKS = 5;
// Below the anchor, so the window does not cover the text being read.
constexpr int VERTICAL_OFFSET = 2;
constexpr int MINIMUM_WIDTH = 60;
constexpr int MAXIMUM_WIDTH = 600;

}  // namespace

CSelectionToolTip::CSelectionToolTip(wxWindow* parent) : wxPopupWindow(parent, wxBORDER_SIMPLE) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    title_font_ = GetFont().Bold();
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { on_tick(); });
    Bind(wxEVT_PAINT, &CSelectionToolTip::on_paint, this);
    Bind(wxEVT_MOTION, &CSelectionToolTip::on_motion, this);
    Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) {
        const int line = line_at(event.GetPosition());
        if (line >= 0 && on_right_click) on_right_click(line);
    });
}

int CSelectionToolTip::line_at(const wxPoint& point) const {
    if (!title_.empty() && point.y >= MARGIN && point.y < MARGIN + line_height_ * 5 / 4) return 0;
    for (std::size_t i = 0; i < item_positions_.size(); ++i)
        if (point.y >= item_positions_[i].y && point.y < item_positions_[i].y + line_height_)
            return static_cast<int>(i) + 1;
    return -1;
}

void CSelectionToolTip::on_motion(wxMouseEvent& event) {
    const int line = line_at(event.GetPosition());
    if (line == hot_line_) return;
    hot_line_ = line;
    Refresh();
}

void CSelectionToolTip::clear_items() {
    items_.clear();
    item_positions_.clear();
    hot_line_ = -1;
}

// The count returned is also the line number of the item just added; empty text adds nothing and
// returns the count unchanged.
std::size_t CSelectionToolTip::add_item(std::u16string_view text) {
    if (!text.empty())
        items_.emplace_back(text);
    return items_.size();
}

void CSelectionToolTip::set_title(std::u16string_view text) { title_ = text; }

void CSelectionToolTip::layout() {
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    std::vector<wxSize> sizes;
    for (const std::u16string& item : items_)
        sizes.push_back(dc.GetTextExtent(grid::to_wx(item)));
    // The first item's height serves for all. At 16 pixels line_height_ is 20 and a title takes
    // 25, so two items stand at 29 and 49; the bottom is 49 + 16 = 65 and the content height 69.
    const int item_height = sizes.empty() ? dc.GetCharHeight() : sizes.front().y;
    line_height_ = item_height * 5 / 4;
    int width = 0;
    int top = MARGIN;
    if (!title_.empty()) {
        dc.SetFont(title_font_);
        width = dc.GetTextExtent(grid::to_wx(title_)).x;
        top += line_height_ * 5 / 4;
    }
    item_positions_.clear();
    for (const wxSize& size : sizes) {
        item_positions_.emplace_back(MARGIN, top);
        width = std::max(width, size.x);
        top += line_height_;
    }
    const int bottom = item_positions_.empty() ? top : item_positions_.back().y + item_height;
    content_ = wxSize(width + 2 * MARGIN, bottom + MARGIN);
}

bool CSelectionToolTip::show_at(const wxPoint& screen_point) {
    if (items_.empty())
        return false;
    const int width = std::clamp(content_.x + 5, MINIMUM_WIDTH, MAXIMUM_WIDTH);
    const int height = content_.y + 5;
    const int display = wxDisplay::GetFromPoint(screen_point);
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    wxPoint place(screen_point.x - 5, screen_point.y + VERTICAL_OFFSET);
    // A window that would pass the screen's bottom goes above the point instead, about one line
    // clear of it: with y 1000, height 74 and line_height_ 20 its top is 908 and its bottom edge
    // 982.
    if (place.y + height > screen.GetBottom())
        place.y = screen_point.y + VERTICAL_OFFSET - line_height_ - height;
    if (place.x + width > screen.GetRight())
        place.x = std::max(screen.GetLeft(), screen.GetRight() - width);
    SetSize(place.x, place.y, width, height);
    Show();
    Refresh();
    // Showing again cancels a countdown that hide_soon had begun.
    countdown_ = 0;
    const int double_click = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    timer_.Start(double_click > 0 ? double_click : 500);
    return true;
}

void CSelectionToolTip::hide() {
    timer_.Stop();
    if (IsShown())
        Hide();
}

void CSelectionToolTip::hide_soon() { countdown_ = HIDE_TICKS; }

// hide_soon sets the countdown to 5, so with 500 ms ticks the window goes on the fifth tick, 2 to
// 2.5 seconds later. At 0 a tick does nothing and the window stays.
void CSelectionToolTip::on_tick() {
    if (countdown_ > 0 && --countdown_ == 0)
        hide();
}

void CSelectionToolTip::on_paint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxColour hot = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    dc.SetTextForeground(hot_line_ == 0 ? hot : GetForegroundColour());
    if (!title_.empty()) {
        dc.SetFont(title_font_);
        dc.DrawText(grid::to_wx(title_), MARGIN, MARGIN);
    }
    dc.SetFont(GetFont());
    // Items added since the last layout have no position yet and are not drawn.
    for (std::size_t i = 0; i < items_.size() && i < item_positions_.size(); ++i) {
        dc.SetTextForeground(static_cast<int>(i) + 1 == hot_line_ ? hot : GetForegroundColour());
        dc.DrawText(grid::to_wx(items_[i]), item_positions_[i]);
    }
}

}  // namespace qelt
