// The dictionary tab beside the editor in the real web engine, over a StarDict archive (the one
// bench/stardict_reference_times.sh makes from bench/stardict_packages.txt, or any archive named
// by QELT_STARDICT_ARCHIVE): from the last selection change to the word's page painted, which
// includes the 200 ms the selection must settle, and the window thread's longest handler. The tab
// makes its web view when the window is first idle (the longest handler of the opening is given
// apart), and the first lookup opens the archive on a worker: it is reported apart too, with and
// without the web engine already started by another view. The engine starts once per process, so
// run each argument in a process of its own (--benchmark_filter=engine_started:N).
// Run under xvfb-run with WEBKIT_DISABLE_COMPOSITING_MODE=1, as the window tests run the engine:
//   QELT_STARDICT_ARCHIVE=<archive.tar.bz2> xvfb-run -a build/bin/qelt_reference_dictionary_bench

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/client_scheme_handler.h"
#include "browser/client_scheme_host.h"
#include "browser/web_view_window.h"
#include "dictionary/reference_dictionary_manager.h"
#include "dictionary/stardict_archive.h"
#include "editor/reference_dictionary_panel.h"
#include "project/project_file.h"
#include "testing/handler_timer.h"
#include "testing/test_home.h"
#include "web_test_support.h"
#include "window_bench_main.h"
#include "window_bench_timing.h"

namespace qelt {
namespace {

using browser::testing::wait_for;
using browser::testing::wait_for_paint;

constexpr std::uint16_t kSource = 2;
constexpr std::uint16_t kTarget = 1;
constexpr std::size_t kWords = 40;

// Headwords spread over the archive's index, as a translator selects words across the alphabet.
std::vector<std::string> spread_headwords(const char* archive) {
    CStarDict_Bz2Format dictionary;
    std::vector<std::string> words;
    if (!dictionary.load_archive(archive) || dictionary.index().empty()) return words;
    const std::size_t step = std::max<std::size_t>(1, dictionary.index().size() / kWords);
    for (std::size_t at = 0; at < dictionary.index().size() && words.size() < kWords; at += step)
        words.emplace_back(dictionary.index()[at].headword);
    return words;
}

// One dictionary tab filling a frame, over the archive as the project's only dictionary.
struct DICTIONARY_FRAME {
    wxFrame* frame = nullptr;
    CReferenceDictionaryPanel* panel = nullptr;

    explicit DICTIONARY_FRAME(const CProjectFile& project) {
        frame = new wxFrame(nullptr, wxID_ANY, "dictionary", wxDefaultPosition, wxSize(1000, 700));
        panel = new CReferenceDictionaryPanel(frame, project);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        bench::settle();
        // The window is idle once it shows: the tab makes its web view then.
        wxTheApp->ProcessIdle();
        bench::settle();
    }
    ~DICTIONARY_FRAME() {
        frame->Destroy();
        wait_for([] { return false; }, std::chrono::milliseconds(50));
    }
    CReferenceDictionaryView& view() const { return panel->view(); }
    // Selects the word and waits until the view shows its page painted; false after a minute.
    bool look_up(const std::string& word) {
        const std::string page = std::string(browser::client_scheme_origin) + view().content().url_prefix() + "index/" +
                                 escape_url_browser_mode(word).value_or(word);
        view().set_lookup_text(word);
        if (!wait_for([&] { return view().content().shown_url() == page; })) return false;
        auto* browser = static_cast<wxWebView*>(view().content().web_view()->window());
        return wait_for_paint(*browser);
    }
};

void BM_SelectionToPaintedPage(benchmark::State& state) {
    const char* archive = std::getenv("QELT_STARDICT_ARCHIVE");
    const std::vector<std::string> words = archive != nullptr ? spread_headwords(archive) : std::vector<std::string>();
    if (words.size() < 2) {
        state.SkipWithError("QELT_STARDICT_ARCHIVE names no archive with headwords");
        return;
    }
    testing::TestHome home;
    reference_dictionary_manager().set_reference_dictionaries(
        kSource, {{REFERENCE_DICTIONARY_STARDICT, kSource, 0, u"bench", archive}}, false);
    CProjectFile project;
    project.source_language = kSource;
    project.target_language = kTarget;
    // engine_started:1 — another window's web view has started the engine, as the start page or
    // the preview has in a running program; engine_started:0 — the tab's view is the first.
    std::unique_ptr<wxFrame, void (*)(wxFrame*)> other_window(nullptr, [](wxFrame* frame) { frame->Destroy(); });
    std::unique_ptr<browser::CWebView> other_view;
    if (state.range(0) != 0) {
        other_window.reset(new wxFrame(nullptr, wxID_ANY, "other"));
        other_view = browser::make_web_view(other_window.get(), false, {});
        other_view->load_url("about:blank");
        bench::settle();
    }
    {
        std::optional<testing::CHandlerTimer> opening(std::in_place);
        DICTIONARY_FRAME window(project);
        // Making the tab's web view while the window is idle, before the first word.
        state.counters["opening_longest_handler_ms"] =
            std::chrono::duration<double, std::milli>(opening->longest().duration).count();
        opening.reset();
        std::vector<double> times;
        std::chrono::nanoseconds longest{};
        std::size_t next = 0;
        for (auto _ : state) {
            testing::CHandlerTimer timer;
            const auto start = bench::clock_type::now();
            if (!window.look_up(words[next++ % words.size()])) {
                state.SkipWithError("the word's page was not shown");
                break;
            }
            const double elapsed = bench::elapsed_ms(start);
            state.SetIterationTime(elapsed / 1000);
            if (next == 1) {
                // The archive opens with the first word.
                state.counters["first_ms"] = elapsed;
                state.counters["first_longest_handler_ms"] =
                    std::chrono::duration<double, std::milli>(timer.longest().duration).count();
                continue;
            }
            times.push_back(elapsed);
            longest = std::max(longest, timer.longest().duration);
        }
        bench::report(state, times, longest);
    }
    reference_dictionary_manager().set_reference_dictionaries(kSource, {}, false);
}
BENCHMARK(BM_SelectionToPaintedPage)
    ->ArgName("engine_started")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(kWords)
    ->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool engine_pages = bench::run_with_web_pages({
    [] { browser::install_web_view_factory(browser::new_web_view); },
    [] {
        browser::install_web_view_factory({});
        browser::stop_client_scheme();
        for (int round = 0; round < 20; ++round) wxTheApp->Yield(true);
    }});

}  // namespace
}  // namespace qelt
