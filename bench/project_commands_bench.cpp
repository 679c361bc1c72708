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
// more after it. Two more take the command's file chooser apart: where the handler's time goes
// before, inside and after the chooser's own loop, and what a chooser built once and shown again
// would cost. Runs under xvfb-run.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/timer.h>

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
#include "grid/file_dialogs.h"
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

using CLOCK = std::chrono::steady_clock;

double ms_of(std::chrono::nanoseconds span) { return std::chrono::duration<double, std::milli>(span).count(); }

// The first of a process is left out: it pays for what the toolkit looks up once.
double median_after_first(std::vector<double> values) {
    values.erase(values.begin());
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One pair in the codes of the corpus, for commands timed around their dialogs rather than the
// import itself.
const bench::CTemporaryTmx& small_tmx() {
    static const bench::CTemporaryTmx file("tmx_small", [](std::ofstream& out) {
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n"
               "<header creationtool=\"bench\" srclang=\"en-US\" segtype=\"sentence\"/>\n<body>\n"
               "<tu><tuv xml:lang=\"en-US\"><seg>Road works ahead</seg></tuv>"
               "<tuv xml:lang=\"zh-CN\"><seg>前方施工</seg></tuv></tu>\n</body>\n</tmx>\n";
    });
    return file;
}

// Runs the file chooser's own loop as a user meets it: the chooser is shown and left alone for a
// while, then its file is chosen. A timer ticking every millisecond inside the loop gives when the
// loop began (its first tick) and the longest stretch the thread spent away from the loop meanwhile,
// the toolkit's own work of showing the chooser, which is no handler of ours.
class CChooserLoop {
public:
    CChooserLoop(std::filesystem::path path, std::chrono::milliseconds shown_for)
        : path_(std::move(path)), shown_for_(shown_for) {}

    // The desktop's file dialog passes the modal hook twice, in its own ShowModal and in the
    // dialog's it calls, so the script takes this step twice; the second lets the loop run too.
    testing::CDialogScript::STEP step() {
        return [this](wxDialog& dialog) {
            if (timer_.IsRunning()) return wxID_NONE;
            entered = CLOCK::now();
            timer_.Bind(wxEVT_TIMER, [this, &dialog](wxTimerEvent&) { tick(dialog); });
            timer_.Start(1);
            return wxID_NONE;
        };
    }

    CLOCK::time_point entered;
    CLOCK::time_point loop_started;
    CLOCK::time_point ended;
    std::chrono::nanoseconds longest_away{};

private:
    void tick(wxDialog& dialog) {
        const CLOCK::time_point now = CLOCK::now();
        if (loop_started == CLOCK::time_point{}) loop_started = now;
        else longest_away = std::max<std::chrono::nanoseconds>(longest_away, now - last_tick_);
        last_tick_ = now;
        if (now - loop_started < shown_for_) return;
        timer_.Stop();
        static_cast<wxFileDialog&>(dialog).SetPath(wxString::FromUTF8(path_.string()));
        ended = CLOCK::now();
        dialog.EndModal(wxID_OK);
    }

    std::filesystem::path path_;
    std::chrono::milliseconds shown_for_;
    wxTimer timer_;
    CLOCK::time_point last_tick_;
};

// Where the command's own handler spends its time around the chooser, the chooser really shown:
// before its loop (building the chooser, then showing it), inside the loop (the toolkit's longest
// stretch away from it; handlers of ours in it are timed on their own), and after it (the
// handler's own time less what came before the loop). A small file, so that the import's task
// ends before its progress window would show. Iteration 0 is the first chooser of the process
// when the benchmark runs alone (--benchmark_filter); `warmed` builds and drops one chooser before
// any window is shown, as a start-up could.
void BM_ImportMemoryChooserPhases(benchmark::State& state) {
    grid::create_grid_resources();
    if (state.range(0) != 0) {
        const wxFileDialog warming(nullptr);
    }
    std::vector<double> before, shown, away, after;
    std::size_t iteration = 0;
    for (auto _ : state) {
        std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
        auto view = std::make_unique<CTranslationProjectView>(*project);
        wxFrame* frame = testing::show_in_frame(*view, wxSize(900, 600));
        wxTheApp->Yield(true);
        CChooserLoop chooser(small_tmx().path(), std::chrono::milliseconds(400));
        testing::CDialogScript dialogs;
        dialogs.then(chooser.step());
        dialogs.then(chooser.step());
        dialogs.answer(wxID_OK);  // the count of new records
        CLOCK::time_point started;
        {
            testing::CHandlerTimer handlers;
            run_as_handler([&] {
                started = CLOCK::now();
                view->on_command(CMD_IMPORT_MEMORY);
            });
            const std::chrono::nanoseconds before_loop = chooser.loop_started - started;
            before.push_back(ms_of(chooser.entered - started));
            shown.push_back(ms_of(chooser.loop_started - chooser.entered));
            away.push_back(ms_of(chooser.longest_away));
            after.push_back(ms_of(handlers.longest().duration - before_loop));
        }
        if (iteration++ == 0) {
            state.counters["first_build_ms"] = before.back();
            state.counters["first_show_ms"] = shown.back();
            state.counters["first_away_ms"] = away.back();
            state.counters["first_after_ms"] = after.back();
        }
        view.reset();
        frame->Destroy();
        wxTheApp->Yield(true);
    }
    state.counters["build_ms"] = median_after_first(before);
    state.counters["show_ms"] = median_after_first(shown);
    state.counters["away_ms"] = median_after_first(away);
    state.counters["after_ms"] = median_after_first(after);
}
BENCHMARK(BM_ImportMemoryChooserPhases)->ArgName("warmed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(9);

// What the chooser alone costs the window thread, in the import command's form: built, shown and
// destroyed each time as the command does, or built once and shown again and again. Showing is
// timed to the loop's first tick, returning from the user's choice to ShowModal's return; the
// first chooser's build and show come apart, as the medians leave them out.
void BM_FileChooserBuiltOrKept(benchmark::State& state) {
    const bool kept = state.range(0) != 0;
    wxFrame frame(nullptr, wxID_ANY, "bench");
    frame.Show();
    wxTheApp->Yield(true);
    const grid::FILE_DIALOG_SETUP setup = grid::make_file_dialog_setup(
        grid::FILE_DIALOG_KIND::open, grid::file_request({{u"TMX (*.tmx)", u"*.tmx"}}, u"tmx", "导入记忆库"), {});
    const auto make = [&] {
        return std::make_unique<wxFileDialog>(&frame, setup.title, setup.folder, setup.name, setup.wildcard, setup.style);
    };
    std::unique_ptr<wxFileDialog> dialog;
    std::vector<double> built, shown, away, returned, destroyed;
    for (auto _ : state) {
        CLOCK::time_point start = CLOCK::now();
        if (!dialog) dialog = make();
        built.push_back(ms_of(CLOCK::now() - start));
        CChooserLoop chooser(small_tmx().path(), std::chrono::milliseconds(300));
        testing::CDialogScript dialogs;
        dialogs.then(chooser.step());
        dialogs.then(chooser.step());
        start = CLOCK::now();
        dialog->ShowModal();
        returned.push_back(ms_of(CLOCK::now() - chooser.ended));
        shown.push_back(ms_of(chooser.loop_started - start));
        away.push_back(ms_of(chooser.longest_away));
        start = CLOCK::now();
        if (!kept) dialog.reset();
        destroyed.push_back(ms_of(CLOCK::now() - start));
    }
    state.counters["build_ms"] = median_after_first(built);
    state.counters["show_ms"] = median_after_first(shown);
    state.counters["away_ms"] = median_after_first(away);
    state.counters["return_ms"] = median_after_first(returned);
    state.counters["destroy_ms"] = median_after_first(destroyed);
    state.counters["first_build_ms"] = built.front();
    state.counters["first_show_ms"] = shown.front();
}
BENCHMARK(BM_FileChooserBuiltOrKept)->ArgName("kept")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(9);

// The memory the project holds before the import: none, or the same 1,000,000 pairs already in
// it, so that the import adds nothing and the memory it replaces is as large as the new one.
enum class MEMORY_BEFORE { empty, corpus };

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
        if (before == MEMORY_BEFORE::corpus) bench::add_corpus_pairs(project->memory);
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
    state.counters["longest_handler_ms"] = ms_of(longest);
    state.counters["search_after_ms"] = ms_of(search_after);
    state.counters["writer_wait_ms"] = ms_of(writer_wait);
    state.counters["search_indexed_ms"] = ms_of(search_indexed);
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
