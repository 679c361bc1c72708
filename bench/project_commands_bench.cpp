// The project window's "导入记忆库" of the 1,000,000 synthetic pairs written as TMX, the whole
// command from a menu choice: its file dialog answered, the file read and added under the progress
// window, the filled memory swapped in, the memory page reset and the count shown. Its yardstick is
// BM_CorpusTmxIntoMemory of tmx_import_bench on as many processors (the same file into a new memory
// without a window): the command should take at most 10 % longer; both also give the processor time
// of their whole process, steadier than the wall time on a loaded machine. The counters give the longest
// event handler on the window thread, the command's own handler included; then, outside the timed
// part, what follows the command while the memory search's index is built to the side: the slowest
// two-word memory search started right after the command, the longest wait of a writer taking the
// memories' lock every few milliseconds meanwhile until the build has ended, and the search once
// more after it. Runs under xvfb-run.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "corpus_tmx.h"
#include "memory_search_project.h"
#include "grid/grid_resources.h"
#include "processor_limit.h"
#include "project/project_file.h"
#include "projectview/project_commands.h"
#include "projectview/translation_project_view.h"
#include "search/memory_search.h"
#include "synthetic_corpus.h"
#include "testing/dialog_script.h"
#include "testing/handler_timer.h"
#include "view_frame.h"

namespace {

using namespace qelt;

// Runs the work as one event handler of a loop of its own, as a menu choice runs.
void run_as_handler(const std::function<void()>& work) {
    wxGUIEventLoop loop;
    wxTheApp->CallAfter([&] {
        work();
        loop.Exit();
    });
    loop.Run();
}

// The memory the project holds before the import: none, or the same 1,000,000 pairs already in
// it, so that the import adds nothing and the memory it replaces is as large as the new one.
enum class MEMORY_BEFORE { empty, corpus };

void fill_with_corpus(CDynamicTMDatabase& memory) {
    const bench::Corpus& corpus = bench::corpus();
    std::vector<CDynamicTMDatabase::TEXT_PAIR> pairs;
    pairs.reserve(corpus.sources.size());
    for (std::size_t i = 0; i < corpus.sources.size(); ++i) pairs.emplace_back(corpus.sources[i], corpus.targets[i]);
    memory.add_pairs(std::move(pairs));
}

std::chrono::nanoseconds timed_memory_search(CProjectFile& project) {
    const auto start = std::chrono::steady_clock::now();
    CTMSearch(project).run_search(bench::two_word_memory_query(), u"", false);
    return std::chrono::steady_clock::now() - start;
}

// The longest wait of a writer for the memories' lock, taken every 2 ms until the build of the
// memory search's index has ended, as the window thread takes it to store a unit.
std::chrono::nanoseconds longest_writer_wait(CProjectFile& project) {
    std::atomic<bool> built{false};
    const std::jthread waiter([&] {
        project.wait_for_memory_search_index();
        built = true;
    });
    std::chrono::nanoseconds longest{};
    while (!built) {
        const auto start = std::chrono::steady_clock::now();
        { const std::unique_lock lock(project.memories_mutex); }
        longest = std::max<std::chrono::nanoseconds>(longest, std::chrono::steady_clock::now() - start);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return longest;
}

void import_corpus_through_command(benchmark::State& state, MEMORY_BEFORE before) {
    bench::corpus_tmx();
    grid::create_grid_resources();
    const bench::CProcessorLimit limit(static_cast<std::size_t>(state.range(0)));
    std::chrono::nanoseconds longest{};
    std::chrono::nanoseconds search_after{};
    std::chrono::nanoseconds writer_wait{};
    std::chrono::nanoseconds search_indexed{};
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
        if (before == MEMORY_BEFORE::corpus) fill_with_corpus(project->memory);
        auto view = std::make_unique<CTranslationProjectView>(*project);
        wxFrame* frame = testing::show_in_frame(*view, wxSize(900, 600));
        testing::CDialogScript dialogs;
        dialogs.answer(wxID_OK, bench::corpus_tmx().path());
        dialogs.answer(wxID_OK);  // the count of new records
        state.ResumeTiming();
        {
            testing::CHandlerTimer handlers;
            run_as_handler([&] { view->on_command(CMD_IMPORT_MEMORY); });
            longest = std::max(longest, handlers.longest().duration);
        }
        state.PauseTiming();
        {
            // The search waits for the build while the writer goes on taking the lock.
            std::chrono::nanoseconds searched{};
            std::jthread search([&] { searched = timed_memory_search(*project); });
            writer_wait = std::max(writer_wait, longest_writer_wait(*project));
            search.join();
            search_after = std::max(search_after, searched);
        }
        search_indexed = std::max(search_indexed, timed_memory_search(*project));
        state.counters["records"] = static_cast<double>(project->memory.records.size());
        view.reset();
        frame->Destroy();
        wxTheApp->Yield(true);
        project.reset();
        state.ResumeTiming();
    }
    const auto ms = [](std::chrono::nanoseconds span) { return std::chrono::duration<double, std::milli>(span).count(); };
    state.counters["longest_handler_ms"] = ms(longest);
    state.counters["search_after_ms"] = ms(search_after);
    state.counters["writer_wait_ms"] = ms(writer_wait);
    state.counters["search_indexed_ms"] = ms(search_indexed);
}

void BM_CorpusTmxThroughCommand(benchmark::State& state) { import_corpus_through_command(state, MEMORY_BEFORE::empty); }
BENCHMARK(BM_CorpusTmxThroughCommand)
    ->ArgName("processors")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(3);

// The same file once more into a memory that holds it already: the command adds nothing, and the
// window thread must not pay for freeing the memory it replaced.
void BM_CorpusTmxAgainThroughCommand(benchmark::State& state) { import_corpus_through_command(state, MEMORY_BEFORE::corpus); }
BENCHMARK(BM_CorpusTmxAgainThroughCommand)
    ->ArgName("processors")
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
