#pragma once
// main() of the benchmarks that drive windows (window_bench_main.cpp) starts the toolkit on the
// virtual display and ends it around the run. A program whose benchmarks load web pages gives it
// the steps that ready and stop its pages.

#include <functional>

namespace qelt::bench {

// `before_run` readies the pages once the toolkit stands, `after_run` stops them after the last
// benchmark. With them main() keeps an event loop of the program's own active around the run, so
// that pages load while a benchmark waits for them.
struct WEB_PAGE_STEPS {
    std::function<void()> before_run;
    std::function<void()> after_run;
};

// Called from a file-scope initialiser of the benchmark program; returns true.
bool run_with_web_pages(WEB_PAGE_STEPS steps);

}  // namespace qelt::bench
