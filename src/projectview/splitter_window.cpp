#include "projectview/splitter_window.h"

#include <climits>

#include <wx/region.h>
#include <wx/settings.h>

#include "grid/font_cache.h"
#include "projectview/repaint_region.h"
#include "widgets/system_settings_watch.h"

namespace qelt {

int stored_splitter_percent(const SPLITTER_LAYOUT& layout) {
    const grid::CFontCache* cache = grid::font_cache();
    if (!cache || layout.key.empty()) return layout.default_percent;
    return splitter_percent([cache](std::string_view key) { return cache->get_layout_value(key); }, layout);
}

CSplitterWindowImpl::CSplitterWindowImpl(wxWindow* parent, BAR bar, const SPLITTER_LAYOUT& layout)
    : CSplitterWindowImpl(parent, bar, layout.key, stored_splitter_percent(layout)) {}

CSplitterWindowImpl::CSplitterWindowImpl(wxWindow* parent, BAR bar, int percent)
    : CSplitterWindowImpl(parent, bar, {}, percent) {}

CSplitterWindowImpl::CSplitterWindowImpl(wxWindow* parent, BAR bar, std::string_view key, int percent)
    : wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxCLIP_CHILDREN),
      bar_(bar),
      layout_key_(key),
      proportion_(splitter_proportion(percent)) {
    SetSplitMode(bar == BAR::vertical ? wxSPLIT_VERTICAL : wxSPLIT_HORIZONTAL);
    // The bar itself keeps its share on resize (on_size), so the toolkit's gravity must not move it.
    SetSashGravity(0.0);
    SetMinimumPaneSize(min_pane_size());
    Bind(wxEVT_SIZE, &CSplitterWindowImpl::on_size, this);
    Bind(wxEVT_PAINT, &CSplitterWindowImpl::on_paint, this);
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &CSplitterWindowImpl::on_bar_moved, this);
    Bind(wxEVT_SPLITTER_DOUBLECLICKED, &CSplitterWindowImpl::on_bar_double_click, this);
    Bind(wxEVT_LEFT_DOWN, &CSplitterWindowImpl::on_left_down, this);
    Bind(wxEVT_LEFT_UP, &CSplitterWindowImpl::on_drag_over, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CSplitterWindowImpl::on_capture_lost, this);
    on_system_settings_changed(*this, [this] { reread_system_settings(); });
}

CSplitterWindowImpl::~CSplitterWindowImpl() = default;

CSplitterWindowImpl::CDragKeys::CDragKeys(CSplitterWindowImpl& splitter) : splitter_(splitter) {
    wxEvtHandler::AddFilter(this);
}

CSplitterWindowImpl::CDragKeys::~CDragKeys() {
    wxEvtHandler::RemoveFilter(this);
}

int CSplitterWindowImpl::CDragKeys::FilterEvent(wxEvent& event) {
    if (event.GetEventType() != wxEVT_KEY_DOWN || splitter_.m_dragMode != wxSPLIT_DRAG_DRAGGING) return Event_Skip;
    const int key = static_cast<wxKeyEvent&>(event).GetKeyCode();
    const bool vertical = splitter_.bar_ == BAR::vertical;
    if (key == (vertical ? WXK_LEFT : WXK_UP) || key == (vertical ? WXK_RIGHT : WXK_DOWN)) {
        constexpr int arrow_step = 10;
        splitter_.move_dragged_bar(key == WXK_LEFT || key == WXK_UP ? -arrow_step : arrow_step);
        return Event_Processed;
    }
    if (key != WXK_ESCAPE && key != WXK_RETURN && key != WXK_NUMPAD_ENTER) return Event_Skip;
    // The filter goes with the drag, so it is ended after this call returns.
    splitter_.CallAfter([splitter = &splitter_, keep = key != WXK_ESCAPE] { splitter->end_drag_by_key(keep); });
    splitter_.m_dragMode = wxSPLIT_DRAG_NONE;
    return Event_Processed;
}

void CSplitterWindowImpl::set_panes(wxWindow* first, wxWindow* second) {
    if (IsSplit()) Unsplit();
    first->Show();
    second->Show();
    if (bar_ == BAR::vertical)
        SplitVertically(first, second, bar_position_for_share());
    else
        SplitHorizontally(first, second, bar_position_for_share());
}

void CSplitterWindowImpl::set_single_pane(wxWindow* pane) {
    if (IsSplit()) Unsplit();
    Initialize(pane);
}

int CSplitterWindowImpl::pane_area() const {
    const wxSize client = GetClientSize();
    return (bar_ == BAR::vertical ? client.x : client.y) - GetSashSize();
}

int CSplitterWindowImpl::percent_to_save() const {
    if (!IsSplit()) return -1;
    return splitter_percent_to_save(GetSashPosition(), pane_area());
}

std::optional<int> CSplitterWindowImpl::layout_value(std::string_view key) const {
    if (layout_key_.empty() || key != layout_key_) return std::nullopt;
    return percent_to_save();
}

void CSplitterWindowImpl::on_bar_moved(wxSplitterEvent& event) {
    event.Skip();
    // Nested splitters pass their events up through this one. A change without a pane area is the
    // toolkit squeezing the bar into a window too small for it, not the user: the share stays.
    if (event.GetEventObject() != this || pane_area() <= 0) return;
    proportion_ = bar_proportion(event.GetSashPosition(), pane_area());
}

void CSplitterWindowImpl::on_bar_double_click(wxSplitterEvent& event) {
    if (event.GetEventObject() != this) {
        event.Skip();
        return;
    }
    // The toolkit would remove a pane; the bar goes to the middle instead.
    event.Veto();
    proportion_ = splitter_proportion(50);
    SetSashPosition(bar_position_for_share());
}

void CSplitterWindowImpl::on_size(wxSizeEvent& event) {
    // The toolkit then lays the panes out from the requested position.
    if (IsSplit() && pane_area() > 0) SetSashPosition(bar_position_for_share(), false);
    event.Skip();
}

// The panes cover all of this window but the bar, so a repaint inside the panes alone (a page
// shown in the work area, a tree row selected) has nothing here to paint: the theme would draw the
// bar anyway, only to have it clipped away.
void CSplitterWindowImpl::on_paint(wxPaintEvent& event) {
    wxRegion own(GetClientRect());
    for (wxWindow* pane : {GetWindow1(), GetWindow2()})
        if (pane && pane->IsShown()) own.Subtract(pane->GetRect());
    own.Intersect(repainted_region(*this));
    // The toolkit's handler paints the bar.
    if (!own.IsEmpty()) event.Skip();
}

void CSplitterWindowImpl::on_left_down(wxMouseEvent& event) {
    event.Skip();
    if (IsSplit() && SashHitTest(event.GetX(), event.GetY()) && !drag_keys_)
        drag_keys_ = std::make_unique<CDragKeys>(*this);
}

void CSplitterWindowImpl::on_drag_over(wxMouseEvent& event) {
    event.Skip();
    // The toolkit ends the drag after this handler; the keys are no longer watched.
    CallAfter([this] { drag_keys_.reset(); });
}

void CSplitterWindowImpl::on_capture_lost(wxMouseCaptureLostEvent& event) {
    event.Skip();
    CallAfter([this] { drag_keys_.reset(); });
}

void CSplitterWindowImpl::end_drag_by_key(bool keep) {
    drag_keys_.reset();
    if (HasCapture()) ReleaseMouse();
    SetCursor(wxNullCursor);
    if (keep) {
        SetSashPositionAndNotify(GetSashPosition());
    } else {
        SetSashPosition(m_sashStart);
    }
}

void CSplitterWindowImpl::move_dragged_bar(int step) {
    const int position = OnSashPositionChanging(GetSashPosition() + step);
    if (position == -1) return;
    // The drag goes on from the moved bar: the pointer counts as having moved with it, so the next
    // move of the mouse carries the bar on from there, and Escape still puts it back at the start.
    const int moved = position - GetSashPosition();
    if (bar_ == BAR::vertical)
        m_ptStart.x -= moved;
    else
        m_ptStart.y -= moved;
    SetSashPosition(position);
}

void CSplitterWindowImpl::reread_system_settings() {
    SetMinimumPaneSize(min_pane_size());
    if (IsSplit() && pane_area() > 0) SetSashPosition(bar_position_for_share());
}

int CSplitterWindowImpl::bar_position_for_share() const {
    // Before the window has a size the toolkit keeps the request and places it once it can.
    return proportion_bar_position(proportion_, pane_area(), GetMinimumPaneSize());
}

int CSplitterWindowImpl::min_pane_size() const {
    // A pane never shrinks below twice the edge line, so the bar can never hide a pane for good.
    const wxSystemMetric edge = bar_ == BAR::vertical ? wxSYS_EDGE_X : wxSYS_EDGE_Y;
    const int metric = wxSystemSettings::GetMetric(edge, this);
    return 2 * (metric > 0 ? metric : FromDIP(2));
}

}  // namespace qelt
