// main() of the window test binaries: the toolkit is started once, then GoogleTest runs the
// cases on the toolkit's thread. The application can time the handlers (testing/handler_timer.h).

#include "testing/handler_timer.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include <fcntl.h>
#include <gdk/gdk.h>
#include <sys/file.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// ctest grants a display as "id:<number>,slots:1" when scripts/test gave it virtual displays as
// resources; the test then runs on that display instead of the one it inherited.
void use_granted_display() {
    const char* grant = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");
    if (grant == nullptr) return;
    const std::string text = grant;
    if (text.rfind("id:", 0) != 0) return;
    const std::string number = text.substr(3, text.find(',') - 3);
    setenv("DISPLAY", (":" + number).c_str(), 1);
}

// Window tests that share a display take turns on it; the lock goes with the process.
void wait_for_the_display() {
    const char* display = std::getenv("DISPLAY");
    const std::string name = display == nullptr ? "none" : display;
    const std::string lock_path = "/tmp/.qelt-window-tests-display" + name + ".lock";
    const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock >= 0) ::flock(lock, LOCK_EX);
}

// An X server resets when its last client leaves and refuses whoever connects meanwhile; with the
// tests of one display taking turns, the next test connects just as the one before leaves. The
// display is opened here, again while the server refuses, and held until the process ends (the
// toolkit takes it as its own), so the toolkit never meets a server in the middle of a reset.
void hold_the_display() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr) return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (gdk_display_open(display) != nullptr) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // ctest lists the cases before it runs any: no window, no display needed.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    use_granted_display();
    wait_for_the_display();
    hold_the_display();
    wxApp::SetInstance(new qelt::testing::CHandlerTimingApp());
    if (!wxEntryStart(argc, argv)) {
        std::fputs("cannot start the window toolkit (no display?)\n", stderr);
        return 1;
    }
    wxInitAllImageHandlers();
    int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
