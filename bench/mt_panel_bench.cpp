// The machine-translation panel's grid while ten engines answer one sentence at once: from the
// request to all ten answers on the screen (each has to be there within one frame, 16 ms, of the
// request), and the window thread's time per answer (under 1 ms), with the longest handler.
// Starts the toolkit: run under xvfb-run.

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <chrono>
#include <memory>
#include <string>

#include "base/settings_store.h"
#include "base/tick_source.h"
#include "editor/machine_translation_panel.h"
#include "mt/mt_engine_manager.h"
#include "project/project_file.h"
#include "testing/engine_choice_script.h"
#include "testing/handler_timer.h"
#include "testing/test_home.h"
#include "window_bench_timing.h"

namespace qelt {
namespace {

constexpr int kEngines = 10;
constexpr auto kAnswerLimit = std::chrono::seconds(10);

// Each engine answers at once with "译<n>:" and the text.
mt::MT_ENGINE_SOURCES answering_engines() {
    mt::MT_ENGINE_SOURCES sources;
    sources.fetch_engine_script = [](std::string_view key, std::string& script) {
        script = "function translate(t) return '译" + std::string(key.substr(1)) + ":' .. t end";
        return std::string();
    };
    return sources;
}

bool all_answered(const CMultipleEngineView& grid, const std::string& sentence) {
    const auto& rows = grid.shown_rows();
    if (rows.size() != static_cast<std::size_t>(kEngines)) return false;
    for (const auto& row : rows)
        if (!row.text.ends_with(sentence)) return false;
    return true;
}

void BM_TenEnginesAnswerInTheGrid(benchmark::State& state) {
    testing::TestHome home;
    CSettingsStore settings;
    mt::CMTEngineManager manager(settings, nullptr, answering_engines());
    manager.load_engine_list(testing::numbered_engine_choice(kEngines));
    const auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "mt", wxDefaultPosition, wxSize(900, 400));
    auto* panel = new CMachineTranslationPanel(frame, *project, &manager);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    for (const int tool : {ID_ENGINE_ENABLE, ID_ENGINE_DISPLAY_MODE}) {
        panel->toolbar().ToggleTool(tool, true);
        panel->on_command(tool, false);
    }
    bench::settle();
    CMachineTranslationView& view = panel->view();
    CMultipleEngineView& grid = view.grid();

    std::vector<double> times;
    std::chrono::nanoseconds longest{};
    std::chrono::nanoseconds window_time{};
    int sentence_number = 0;
    // Each engine takes one call a second; the translator moves on after that second, which the
    // clock skips so that only the answers and the screen are timed.
    CManualTickSource clock(1u << 20);
    set_tick_source(&clock);
    for (auto _ : state) {
        clock.advance(1000);
        // A new sentence each time: the engines' caches would answer a repeated one.
        const std::string sentence = "Sentence number " + std::to_string(++sentence_number) + ".";
        testing::CHandlerTimer timer;
        const auto start = bench::clock_type::now();
        view.set_source_sentence(sentence);
        while (!all_answered(grid, sentence) && bench::clock_type::now() - start < kAnswerLimit)
            wxTheApp->Yield(true);
        grid.Update();
        times.push_back(bench::elapsed_ms(start));
        if (!all_answered(grid, sentence)) {
            state.SkipWithError("not every engine answered");
            break;
        }
        longest = std::max(longest, timer.longest().duration);
        for (const testing::TIMED_HANDLER& handler : timer.handlers()) window_time += handler.duration;
    }
    set_tick_source(nullptr);
    bench::report(state, times, longest);
    if (!times.empty())
        state.counters["window_ms_per_answer"] =
            std::chrono::duration<double, std::milli>(window_time).count() / (static_cast<double>(times.size()) * kEngines);
    frame->Destroy();
    bench::settle();
}
BENCHMARK(BM_TenEnginesAnswerInTheGrid)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

}  // namespace
}  // namespace qelt
