// main() of the benchmarks that drive windows: the toolkit starts once on the virtual display
// (run them under xvfb-run), then the benchmarks run on its thread. The application can time the
// handlers (testing/handler_timer.h).

#include "window_bench_main.h"

#include "testing/handler_timer.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <cstdio>
#include <memory>
#include <utility>

namespace qelt::bench {
namespace {

WEB_PAGE_STEPS& web_page_steps() {
    static WEB_PAGE_STEPS steps;
    return steps;
}

void run_benchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

}  // namespace

bool run_with_web_pages(WEB_PAGE_STEPS steps) {
    web_page_steps() = std::move(steps);
    return true;
}

}  // namespace qelt::bench

int main(int argc, char** argv) {
    wxApp::SetInstance(new qelt::testing::CHandlerTimingApp());
    int wx_argc = 1;
    if (!wxEntryStart(wx_argc, argv)) {
        std::fputs("cannot start the window toolkit (run under xvfb-run)\n", stderr);
        return 1;
    }
    const qelt::bench::WEB_PAGE_STEPS& web_pages = qelt::bench::web_page_steps();
    if (web_pages.before_run) {
        auto loop = std::make_unique<wxEventLoop>();
        wxEventLoopBase::SetActive(loop.get());
        web_pages.before_run();
        qelt::bench::run_benchmarks(argc, argv);
        web_pages.after_run();
        wxEventLoopBase::SetActive(nullptr);
    } else {
        qelt::bench::run_benchmarks(argc, argv);
    }
    wxEntryCleanup();
    return 0;
}
