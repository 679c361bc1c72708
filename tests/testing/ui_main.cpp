// main() of the window test binaries: the toolkit is started once, then GoogleTest runs the
// cases on the toolkit's thread. The application can time the handlers (testing/handler_timer.h).

#include "testing/handler_timer.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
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
