#pragma once
// A work area that keeps several pages the size of its client area and shows one of them, the
// active page. The pages belong to the host's owner; the host only switches between them.

#include <set>

#include <wx/event.h>
#include <wx/panel.h>

#include "grid/sub_panel.h"

namespace qelt {

// Sent to a host by a window inside it; the host hands it on to its own parent with the host as
// the event object (integer 0), so the parent learns which of its work areas is asking.
wxDECLARE_EVENT(EVT_SUB_PANEL_RELAY, wxCommandEvent);

// A page of a work area whose view comes later: an empty window, hidden until shown.
class CBlankPage final : public CSubPanelImpl {
public:
    explicit CBlankPage(wxWindow* parent);
};

class CMultPanelImpl : public wxPanel {
public:
    explicit CMultPanelImpl(wxWindow* parent);
    // Destroys the windows of every page (the page objects stay with their owner).
    ~CMultPanelImpl() override;

    // Registers a page once; its window should be a hidden child of the host.
    void add_panel(CSubPanelControl* panel);
    // Shows the page (null shows none). False, with nothing changed, when the shown page refuses
    // to end its edit; the shown page again is true and calls nothing.
    bool set_active_panel(CSubPanelControl* panel);
    CSubPanelControl* active_panel() const { return active_; }

private:
    void on_size(wxSizeEvent& event);
    void on_focus(wxFocusEvent& event);
    void on_relay(wxCommandEvent& event);

    std::set<CSubPanelControl*> panels_;
    CSubPanelControl* active_ = nullptr;
};

}  // namespace qelt
