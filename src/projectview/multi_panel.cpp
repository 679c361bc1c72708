/*
 * Keeps a set of registered pages at the size of the host and switches which one is active. A
 * switch first asks the shown page to end its edit, and a refusal stops it before anything
 * changes. Size events reach every page, focus goes to the active one, and relay events are sent
 * on to the parent.
 */
#include "projectview/multi_panel.h"

namespace qelt {

wxDEFINE_EVENT(EVT_SUB_PANEL_RELAY, wxCommandEvent);

CBlankPage::CBlankPage(wxWindow* parent) {
    auto* window = new wxPanel(parent, wxID_ANY);
    window->Hide();
    set_page_window(window);
}

CMultPanelImpl::CMultPanelImpl(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN) {
    Bind(wxEVT_SIZE, &CMultPanelImpl::on_size, this);
    Bind(wxEVT_SET_FOCUS, &CMultPanelImpl::on_focus, this);
    Bind(EVT_SUB_PANEL_RELAY, &CMultPanelImpl::on_relay, this);
}

CMultPanelImpl::~CMultPanelImpl() {
    // The page objects must still be alive here, so their owner may release them only after the
    // host is gone.
    for (CSubPanelControl* panel : panels_) panel->destroy();
    panels_.clear();
    active_ = nullptr;
}

void CMultPanelImpl::add_panel(CSubPanelControl* panel) {
    if (panel) panels_.insert(panel);
}

bool CMultPanelImpl::set_active_panel(CSubPanelControl* panel) {
    if (panel == active_) return true;
    CSubPanelControl* shown = active_;
    if (shown && !shown->end_edit()) return false;
    if (shown) shown->deactivate();
    if (panel) {
        // The new page is shown before the old one is hidden, so the area is not left blank
        // between them. Until both are done, active_ still names the old page.
        panel->activate();
        panel->show(true);
    }
    if (shown) shown->show(false);
    active_ = panel;
    return true;
}

void CMultPanelImpl::on_size(wxSizeEvent& event) {
    const wxRect area = GetClientRect();
    // Hidden pages are sized too, so a page has its size before it is first shown.
    if (!area.IsEmpty()) {
        for (CSubPanelControl* panel : panels_)
            if (wxWindow* window = panel->get_window()) window->SetSize(area);
    }
    event.Skip();
}

void CMultPanelImpl::on_focus(wxFocusEvent& event) {
    if (active_) active_->set_focus();
    event.Skip();
}

void CMultPanelImpl::on_relay(wxCommandEvent&) {
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    wxCommandEvent relay(EVT_SUB_PANEL_RELAY);
    relay.SetEventObject(this);
    // Only the parent is told, as a direct message would be; an unhandled relay climbs no further.
    relay.StopPropagation();
    parent->GetEventHandler()->ProcessEvent(relay);
}

}  // namespace qelt
