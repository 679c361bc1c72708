// main() of the benchmarks that drive windows: the toolkit starts once on the virtual display
// (run them under xvfb-run), then the benchmarks run on its thread. The application can time the
// handlers (testing/handler_timer.h).

#include "testing/handler_timer.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>

int main(int argc, char** argv) {
    wxApp::SetInstance(new qelt::testing::CHandlerTimingApp());
    int wx_argc = 1;
    if (!wxEntryStart(wx_argc, argv)) {
        std::fputs("cannot start the window toolkit (run under xvfb-run)\n", stderr);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
