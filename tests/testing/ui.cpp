/*
 * Drives wxWidgets windows from test code by building input events and passing them straight to
 * the target's event handler. Handling is synchronous, but work it posts waits for pump_events,
 * which most senders call themselves; deliver_key and send_mouse leave that to the caller. An
 * application object must exist before anything is pumped.
 */
#include "testing/ui.h"
#include "testing/temp_dir.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/event.h>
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
        // Gives other threads and the display time to answer; the 20 rounds make one pump last at
        // least 100 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // zero limit. A pump is not cut short, so the wait can overrun the limit by one pump.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pump_events();
    }
    return true;
}

void send_key(wxWindow& target, int key_code, bool shift, bool ctrl, bool alt) {
    deliver_key(target, key_code, shift, ctrl, alt);
    pump_events();
}

void deliver_key(wxWindow& target, int key_code, bool shift, bool ctrl, bool alt) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = key_code;
    event.m_shiftDown = shift;
    event.m_controlDown = ctrl;
    event.m_altDown = alt;
    event.SetEventObject(&target);
    target.GetEventHandler()->ProcessEvent(event);
}

// Sends no key press beforehand; type_text adds that.
void send_char(wxWindow& target, wxChar code) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = static_cast<int>(code);
    event.m_uniChar = code;
    event.SetEventObject(&target);
    target.GetEventHandler()->ProcessEvent(event);
    pump_events();
}

void send_char_hook(wxWindow& target, int key_code, bool shift, bool ctrl, bool alt) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key_code;
    event.m_shiftDown = shift;
    event.m_controlDown = ctrl;
    event.m_altDown = alt;
    event.SetEventObject(&target);
    target.GetEventHandler()->ProcessEvent(event);
    pump_events();
}

void type_text(wxWindow& target, std::u16string_view text) {
    for (const char16_t c : text) {
        wxKeyEvent press(wxEVT_KEY_DOWN);
        // Only ASCII has a key code here: "a" gives 97 and "é" gives 0, with the character itself
        // in m_uniChar. A character outside the BMP arrives as two separate units.
        press.m_keyCode = c < 0x80 ? c : 0;
        press.m_uniChar = c;
        press.SetEventObject(&target);
        target.GetEventHandler()->ProcessEvent(press);
        send_char(target, static_cast<wxChar>(c));
    }
}

void send_mouse(wxWindow& target, wxEventType type, int x, int y, int wheel, bool left_held) {
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.m_wheelRotation = wheel;
    // One wheel notch is 120, so a rotation of -240 means two notches down.
    event.m_wheelDelta = 120;
    event.m_linesPerAction = 3;
    // A press implies the button is down, while a motion needs left_held to count as a drag;
    // left_held is ignored for other types.
    event.m_leftDown = type == wxEVT_LEFT_DOWN || (type == wxEVT_MOTION && left_held);
    event.SetEventObject(&target);
    target.GetEventHandler()->ProcessEvent(event);
}

std::filesystem::path save_screenshot(wxWindow& window, const char* name) {
    // Lets pending paints finish, since the pixels are copied from the window as it stands.
    pump_events();
    const wxSize size = window.GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return {};
    wxBitmap bitmap(size);
    wxMemoryDC memory(bitmap);
    wxClientDC client(&window);
    memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
    // Releases the bitmap from the drawing context before it is saved.
    memory.SelectObject(wxNullBitmap);

    std::filesystem::path folder = testing::bin_dir() / "screenshots";
    std::filesystem::create_directories(folder);
    std::filesystem::path file = folder / (std::string(name) + ".png");
    if (!bitmap.SaveFile(file.string(), wxBITMAP_TYPE_PNG))
        return {};
    return file;
}

}  // namespace qelt::testing
