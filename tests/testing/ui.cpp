#include "testing/ui.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/window.h>

#include <chrono>
#include <thread>

namespace qelt::testing {

void pump_events() {
    // The tests run outside any event loop, where Pending() and Dispatch() see nothing of the
    // toolkit's queue and windows are never painted; Yield() runs that queue through a loop of
    // its own.
    for (int round = 0; round < 20; ++round) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::filesystem::path save_screenshot(wxWindow& window, const char* name) {
    pump_events();
    const wxSize size = window.GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return {};
    wxBitmap bitmap(size);
    wxMemoryDC memory(bitmap);
    wxClientDC client(&window);
    memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
    memory.SelectObject(wxNullBitmap);

    std::filesystem::path folder = std::filesystem::path(QELT_BIN_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    std::filesystem::path file = folder / (std::string(name) + ".png");
    if (!bitmap.SaveFile(file.string(), wxBITMAP_TYPE_PNG))
        return {};
    return file;
}

}  // namespace qelt::testing
