#pragma once
// The pages of a work area that shows one full-size child window at a time: a host activates and
// deactivates a page, asks it to give up its pending edit, and shows, hides, focuses and destroys
// its window without knowing its class.

#include <wx/weakref.h>
#include <wx/window.h>

namespace qelt {

class CSubPanelControl {
public:
    virtual ~CSubPanelControl() = default;

    virtual void activate() {}
    virtual void deactivate() {}
    // False when a pending value was refused and the page must stay shown.
    virtual bool end_edit() { return true; }
    virtual bool show(bool visible) = 0;
    virtual void set_focus() = 0;
    virtual bool destroy() = 0;
    // Null before the page's window exists and after it was destroyed.
    virtual wxWindow* get_window() const = 0;
};

// The window operations of a page done on the page's own window, which it hands over once made.
// Control is the interface the page offers: the sub-panel interface or one that extends it.
template <class Control = CSubPanelControl>
class CSubPanelImplOf : public Control {
public:
    bool show(bool visible) override { return window_ && window_->Show(visible); }
    void set_focus() override {
        if (window_) window_->SetFocus();
    }
    bool destroy() override { return window_ && window_->Destroy(); }
    wxWindow* get_window() const override { return window_.get(); }

protected:
    void set_page_window(wxWindow* window) { window_ = window; }

private:
    wxWeakRef<wxWindow> window_;
};

using CSubPanelImpl = CSubPanelImplOf<>;

}  // namespace qelt
