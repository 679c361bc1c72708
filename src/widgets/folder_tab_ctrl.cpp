/*
 * Draws a strip of tabs that hang from its top edge and tracks the selected and the hovered one.
 * Painting and hit testing both take a tab's place from `tab_rect`, which adds up widths stored
 * when the tabs were measured. Mouse clicks go through `select`, which asks the handlers before
 * the change and tells them after it.
 */
#include "widgets/folder_tab_ctrl.h"

#include <wx/dcbuffer.h>
#include <wx/dcscreen.h>
#include <wx/settings.h>

#include "widgets/system_settings_watch.h"

namespace qelt {

wxDEFINE_EVENT(EVT_FOLDER_TAB_CHANGING, wxBookCtrlEvent);
wxDEFINE_EVENT(EVT_FOLDER_TAB_CHANGED, wxBookCtrlEvent);

namespace {

// Room beside a tab's text, and how far a folder tab's sides lean in towards its bottom edge.
constexpr int TEXT_MARGIN = 10;
constexpr int SIDE_SLANT = 4;
constexpr int FIRST_TAB_INDENT = 2;

}  // namespace

CFolderTabCtrl::CFolderTabCtrl(wxWindow* parent)
    : wxControl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE) {
    // `wxAutoBufferedPaintDC` requires this style; the paint handler then fills the whole
    // background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CFolderTabCtrl::on_paint, this);
    Bind(wxEVT_LEFT_DOWN, &CFolderTabCtrl::on_left_down, this);
    Bind(wxEVT_MOTION, &CFolderTabCtrl::on_motion, this);
    Bind(wxEVT_LEAVE_WINDOW, &CFolderTabCtrl::on_leave, this);
    // The stored widths depend on the font, so they are measured again before the repaint.
    on_system_settings_changed(*this, [this] {
        for (TAB& tab : tabs_) tab.width = tab_width(tab.text);
        Refresh();
    });
}

// Measures on a screen DC, so it works outside a paint event. At 100% scaling a text 40 pixels
// wide gives 40 + 2 * 10 = 60.
int CFolderTabCtrl::tab_width(const wxString& text) const {
    wxScreenDC dc;
    dc.SetFont(GetFont());
    return dc.GetTextExtent(text).x + 2 * FromDIP(TEXT_MARGIN);
}

int CFolderTabCtrl::line_height() const {
    wxScreenDC dc;
    dc.SetFont(GetFont());
    return dc.GetCharHeight();
}

int CFolderTabCtrl::add_tab(const wxString& text) {
    tabs_.push_back({text, tab_width(text)});
    // The first tab becomes the selection without any event, so the owner must show its page
    // itself.
    if (selection_ < 0) selection_ = 0;
    Refresh();
    return tab_count() - 1;
}

// Returns whether `index` is the selection afterwards. Choosing the current tab succeeds without
// events, and a vetoed change leaves everything as it was.
bool CFolderTabCtrl::select(int index) {
    if (index < 0 || index >= tab_count()) return false;
    if (index == selection_) return true;
    const int old = selection_;
    if (!notify(EVT_FOLDER_TAB_CHANGING, old, index)) return false;
    // Set before the second event, so its handlers already see the new selection. The result of
    // that event is ignored, as a veto comes too late there.
    selection_ = index;
    Refresh();
    notify(EVT_FOLDER_TAB_CHANGED, old, index);
    return true;
}

bool CFolderTabCtrl::notify(wxEventType type, int old_selection, int new_selection) {
    wxBookCtrlEvent event(type, GetId(), new_selection, old_selection);
    event.SetEventObject(this);
    // An event nobody handles counts as allowed; only a handler that vetoes it gives false.
    return !GetEventHandler()->ProcessEvent(event) || event.IsAllowed();
}

wxRect CFolderTabCtrl::tab_rect(int index) const {
    // Neighbouring tabs share their slanted sides, so each starts a slant before the last ends.
    int left = FromDIP(FIRST_TAB_INDENT);
    // With widths 60 and 50 at 100% scaling, the first tab starts at 2 and the second at 2 + 60 -
    // 4 = 58, four pixels before the first one ends.
    for (int i = 0; i < index; ++i) left += tabs_[i].width - FromDIP(SIDE_SLANT);
    return {left, 0, tabs_.at(index).width, GetClientSize().y};
}

// Tests the full rectangles rather than the slanted outlines, and gives -1 when no tab is hit.
int CFolderTabCtrl::hit_test(wxPoint point) const {
    // The selected tab lies over its neighbours, so it wins where they overlap.
    if (selection_ >= 0 && tab_rect(selection_).Contains(point)) return selection_;
    for (int i = 0; i < tab_count(); ++i)
        if (tab_rect(i).Contains(point)) return i;
    return -1;
}

void CFolderTabCtrl::on_left_down(wxMouseEvent& event) {
    const int index = hit_test(event.GetPosition());
    if (index >= 0) select(index);
    event.Skip();
}

void CFolderTabCtrl::on_motion(wxMouseEvent& event) {
    set_hot(hit_test(event.GetPosition()));
    event.Skip();
}

void CFolderTabCtrl::on_leave(wxMouseEvent& event) {
    set_hot(-1);
    event.Skip();
}

void CFolderTabCtrl::set_hot(int index) {
    // Motion events arrive in quick succession, so the strip is repainted only when the hovered
    // tab changes.
    if (index == hot_) return;
    hot_ = index;
    Refresh();
}

// The order of drawing makes the layers: unselected tabs, then the edge line, then the selected
// tab, which covers both the line and its neighbours' sides.
void CFolderTabCtrl::on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW).ChangeLightness(160)));
    dc.Clear();
    dc.SetFont(GetFont());
    for (int i = 0; i < tab_count(); ++i)
        if (i != selection_) draw_tab(dc, i);
    // The edge between the pages and the strip, left open under the selected tab.
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW)));
    dc.DrawLine(0, 0, GetClientSize().x, 0);
    if (selection_ >= 0) draw_tab(dc, selection_);
}

void CFolderTabCtrl::draw_tab(wxDC& dc, int index) const {
    const wxRect rect = tab_rect(index);
    const int slant = FromDIP(SIDE_SLANT);
    const bool selected = index == selection_;
    // The outline is widest at the top, where the tab meets the pages, and narrows by one slant on
    // each side towards the bottom.
    const wxPoint outline[] = {
        {rect.GetLeft(), 0},
        {rect.GetLeft() + slant, rect.GetBottom()},
        {rect.GetRight() - slant, rect.GetBottom()},
        {rect.GetRight(), 0},
    };
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    dc.SetBrush(wxBrush(selected ? face : face.ChangeLightness(92)));
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW)));
    dc.DrawPolygon(WXSIZEOF(outline), outline);
    if (selected) {
        // The selected tab joins the page above it.
        dc.SetPen(wxPen(face));
        // Paints over the top border in the face colour. `DrawLine` leaves out its end point, so
        // the line spares both corner pixels and the sides stay whole.
        dc.DrawLine(rect.GetLeft() + 1, 0, rect.GetRight(), 0);
    }
    // Hovering changes the text colour of unselected tabs only, since a click on the selected one
    // would change nothing.
    const wxColour text = index == hot_ && !selected ? wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT)
                                                     : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    dc.SetTextForeground(text);
    const wxSize extent = dc.GetTextExtent(tabs_[index].text);
    // The width already includes both margins, so centring leaves about `TEXT_MARGIN` on either
    // side of the text.
    dc.DrawText(tabs_[index].text, rect.GetLeft() + (rect.GetWidth() - extent.x) / 2,
                (rect.GetHeight() - extent.y) / 2);
}

}  // namespace qelt
