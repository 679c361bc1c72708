#pragma once
// Counts the paints a window gets, each left to the window's own handler, so that a test can tell
// that the window thread still repaints while a task is held.

#include <wx/window.h>

#include <chrono>

#include "testing/ui.h"

namespace qelt::testing {

class CPaintCount final {
public:
    explicit CPaintCount(wxWindow& window) : window_(window) { window_.Bind(wxEVT_PAINT, &CPaintCount::on_paint, this); }
    ~CPaintCount() { window_.Unbind(wxEVT_PAINT, &CPaintCount::on_paint, this); }
    CPaintCount(const CPaintCount&) = delete;
    CPaintCount& operator=(const CPaintCount&) = delete;

    // Asks the window to repaint and runs the loop until it has; whether it did within the limit.
    bool repaints(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const int before = count_;
        window_.Refresh();
        return pump_until([&] { return count_ > before; }, limit);
    }

private:
    void on_paint(wxPaintEvent& event) {
        ++count_;
        event.Skip();
    }

    wxWindow& window_;
    int count_ = 0;
};

}  // namespace qelt::testing
