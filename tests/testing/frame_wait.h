#pragma once
// The frames of a window as the toolkit makes them: a step is waited on to the end of the first
// frame after it, with what that frame drew on the display. A paint forced straight after the step
// would not do: the toolkit's list view lays its added and removed rows out only in a frame's
// update and layout phases, so such a paint draws the list as it was, and the rows follow in a
// frame of their own.

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace qelt::testing {

class CFrameWait {
public:
    // The window must outlive the wait: its frame clock goes with it.
    explicit CFrameWait(wxWindow& window) : clock_(gtk_widget_get_frame_clock(window.GetHandle())) {
        handler_ = g_signal_connect(clock_, "after-paint", G_CALLBACK(on_after_paint), &painted_);
    }
    CFrameWait(const CFrameWait&) = delete;
    CFrameWait& operator=(const CFrameWait&) = delete;
    ~CFrameWait() { g_signal_handler_disconnect(clock_, handler_); }

    // Until the frame after the step has been painted and the display has drawn it. The frame is
    // asked for even when the step changed nothing, so that the wait ends.
    void next_frame() {
        painted_ = false;
        gdk_frame_clock_request_phase(
            clock_, static_cast<GdkFrameClockPhase>(GDK_FRAME_CLOCK_PHASE_LAYOUT | GDK_FRAME_CLOCK_PHASE_PAINT));
        while (!painted_) g_main_context_iteration(nullptr, TRUE);
        gdk_display_sync(gdk_display_get_default());
    }

    // Waits as a user does between clicks, letting queued events, idle work and paints run. The
    // toolkit starts a frame one frame's time after the last at the soonest: a step straight after
    // a frame would wait for that too, and idle work would run before its frame.
    static void rest() {
        for (int i = 0; i < 3; ++i) {
            settle();
            wxMilliSleep(20);
        }
        settle();
    }

    // Rests until a whole rest passes without a frame: the frames a window's opening or a long
    // step leaves behind run first, so that they hold off the toolkit's next frame no more than a
    // user's pause between clicks does.
    void quiet() {
        for (int round = 0; round < 100; ++round) {
            painted_ = false;
            rest();
            if (!painted_) return;
        }
    }

private:
    static void settle() {
        for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
    }
    static void on_after_paint(GdkFrameClock*, gpointer painted) { *static_cast<bool*>(painted) = true; }

    GdkFrameClock* clock_;
    gulong handler_ = 0;
    bool painted_ = false;
};

}  // namespace qelt::testing
