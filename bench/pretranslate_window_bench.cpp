// Pre-translation from the window over the 1,000,000-pair synthetic memory: the options dialog
// answered (memory matches only, as in the pre-translation benchmark), the run under the progress
// window, beside the same run alone on the same pool. Documents: units that exact matches settle,
// and units that need the similar-sentence pass. Counters give the run's time in seconds (from the
// command, and from the dialog's "确定") and the longest event handler on the window thread. Runs
// under xvfb-run.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/frame.h>

#include <algorithm>
#include <chrono>

#include "base/task_runner.h"
#include "pretranslate/pretranslate_run.h"
#include "pretranslateview/pretranslate_settings_dialog.h"
#include "pretranslateview/pretranslation_runner.h"
#include "project/data_file.h"
#include "project/memory_lookup.h"
#include "project/project_term_matcher.h"
#include "synthetic_lookup_project.h"
#include "testing/dialog_script.h"
#include "testing/handler_timer.h"
#include "text/language_support.h"

namespace {

using namespace qelt;

// Argument: 1 units settled by exact matches, 0 units that need the similar pass.
CDataFile& document_of(const benchmark::State& state) {
    static CDataFile& exact = bench::bench_document(bench::bench_project(1'000'000), true, 11'242);
    static CDataFile& similar = bench::bench_document(bench::bench_project(1'000'000), false, 1'000);
    CDataFile& file = state.range(0) == 1 ? exact : similar;
    // The memory's index is built as a project opens, not by the run.
    search_index_of(bench::bench_project(1'000'000).project->memory);
    return file;
}

double filled_units(const CDataFile& file) {
    return static_cast<double>(std::count_if(file.records.begin(), file.records.end(),
                                              [](const CTranslationRecord& record) { return !record.target.empty(); }));
}

void clear_translations(CDataFile& file) {
    for (CTranslationRecord& record : file.records) {
        record.target.clear();
        record.target_tags.clear();
    }
}

// Unticks the term and rule boxes, as the user would, before the dialog's OK.
void untick(wxDialog& dialog, int id) {
    auto& box = dynamic_cast<wxCheckBox&>(*dialog.FindWindow(id));
    box.SetValue(false);
    wxCommandEvent event(wxEVT_CHECKBOX, id);
    event.SetEventObject(&box);
    box.GetEventHandler()->ProcessEvent(event);
}

void BM_PretranslateFromTheWindow(benchmark::State& state) {
    CDataFile& file = document_of(state);
    CProjectFile& project = *bench::bench_project(1'000'000).project;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    frame->Show();
    std::chrono::nanoseconds longest{};
    double from_ok_seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clear_translations(file);
        testing::CDialogScript script;
        std::chrono::steady_clock::time_point ok_pressed;
        script.press(wxID_OK, [&ok_pressed](wxDialog& dialog) {
            untick(dialog, ID_PRETRANSLATE_TERMS);
            untick(dialog, ID_PRETRANSLATE_RULES);
            ok_pressed = std::chrono::steady_clock::now();
        });
        state.ResumeTiming();
        testing::CHandlerTimer handlers;
        run_pretranslation(frame, project, file, nullptr);
        from_ok_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - ok_pressed).count();
        longest = std::max(longest, handlers.longest().duration);
    }
    // The run alone, from "确定" to the filled document, without opening the options dialog.
    state.counters["from_ok_s"] = from_ok_seconds / static_cast<double>(state.iterations());
    state.counters["filled"] = filled_units(file);
    state.counters["longest_handler_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    frame->Destroy();
    wxTheApp->Yield(true);
}
BENCHMARK(BM_PretranslateFromTheWindow)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

void BM_PretranslateAlone(benchmark::State& state) {
    CDataFile& file = document_of(state);
    CProjectFile& project = *bench::bench_project(1'000'000).project;
    const CProjectTermMatcher no_dictionaries(*get_language_support(2));
    for (auto _ : state) {
        state.PauseTiming();
        clear_translations(file);
        state.ResumeTiming();
        PRETRANSLATE_OPTIONS options;
        options.use_terms = options.use_rules = 0;
        CPretranslateRun run(project, file, no_dictionaries, options, PRETRANSLATE_SERVICES{});
        CTaskProgress progress;
        run.run(progress);
    }
    state.counters["filled"] = filled_units(file);
}
BENCHMARK(BM_PretranslateAlone)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace
