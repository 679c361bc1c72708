// The application shell under the toolkit (run under Xvfb):
//  - start-up of the qelt binary, signed in at our account server, until the main window of a
//    given project is mapped on the display;
//  - one idle pass of a main window: the command states (about 30 questions to the project view),
//    the status text and the autosave check.
//  - closing a main window whose project memory holds the 1,000,000 synthetic pairs: the window
//    thread's part (deleting the window) against the time until the project is freed.
// Each reports its median and its worst run.

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/panel.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "app/main_frame.h"
#include "app/released_projects.h"
#include "app/startup_objects.h"
#include "base/settings_store.h"
#include "platform/folders.h"
#include "project/project_file.h"
#include "memory_search_project.h"
#include "testing/peer_process.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace {

using namespace qelt;
using clock_type = std::chrono::steady_clock;

void report(benchmark::State& state, std::vector<double> milliseconds) {
    if (milliseconds.empty()) return;
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["worst_ms"] = milliseconds.back();
}

// Waits for the first top-level window the display maps; false after the limit.
bool wait_for_mapped_window(Display* display, std::chrono::milliseconds limit) {
    const auto until = clock_type::now() + limit;
    while (clock_type::now() < until) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) return true;
        }
        pollfd entry{ConnectionNumber(display), POLLIN, 0};
        ::poll(&entry, 1, 5);
    }
    return false;
}

void BM_StartupToMappedMainWindow(benchmark::State& state) {
    testing::TempDir home;
    ::setenv(platform::folder_override_variable, home.path().c_str(), 1);
    platform::set_folder_override(home.path());
    testing::CPeerProcess server("qelt_account_server", {"--local", "--account", "ann:secret"}, 2);
    {
        CSettingsStore settings;
        settings.set_value("config_host", "127.0.0.1:" + std::to_string(server.port(1)));
        settings.set_value("account", "ann");
        settings.set_value("auto_login", "1");
        settings.set_value("password", "secret");
        settings.save();
    }
    const std::filesystem::path project = home.path() / "bench.qpr";
    write_project_file(*new_project_file(PROJECT_TRANSLATION, 2, 1), project);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        state.SkipWithError("no display");
        return;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    const std::string program = (platform::program_folder() / "qelt").string();
    std::string argument = project.string();
    char* argv[] = {const_cast<char*>(program.c_str()), argument.data(), nullptr};

    std::vector<double> runs;
    for (auto _ : state) {
        XSync(display, True);  // drop what earlier runs left
        const auto started = clock_type::now();
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start qelt");
            break;
        }
        const bool mapped = wait_for_mapped_window(display, std::chrono::milliseconds(10000));
        const double elapsed = std::chrono::duration<double, std::milli>(clock_type::now() - started).count();
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        if (!mapped) {
            state.SkipWithError("no window within 10 s");
            break;
        }
        state.SetIterationTime(elapsed / 1000.0);
        runs.push_back(elapsed);
    }
    report(state, runs);
    XCloseDisplay(display);
    ::unsetenv(platform::folder_override_variable);
    platform::set_folder_override({});
}
BENCHMARK(BM_StartupToMappedMainWindow)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// A project view that answers like a busy one: every command asked, a status text of a sentence.
class CBenchView final : public CView {
public:
    using CView::CView;
    wxWindow* create_window(wxWindow* parent) override { return window_ = new wxPanel(parent); }
    wxWindow* window() const override { return window_; }
    int is_command_enabled(int command) override { return command & 1; }
    std::u16string get_status_text() override { return u"第 3 句，共 120 句 | 已翻译 2 句"; }

private:
    wxPanel* window_ = nullptr;
};

void BM_IdlePass(benchmark::State& state) {
    testing::TempDir home;
    platform::set_folder_override(home.path());
    {
        app::CStartupObjects startup(app::STARTUP_FOLDERS{home.path() / "language"});
        startup.settings().set_value("autosave", "1");
        register_project_view_factory(false, [](CProjectFile& project) { return std::make_unique<CBenchView>(project); });
        auto* frame = new app::CMainFrame(new_project_file(PROJECT_TRANSLATION, 2, 1), home.path() / "idle.qpr");
        frame->Show();
        wxTheApp->Yield(true);
        std::vector<double> runs;
        for (auto _ : state) {
            const auto started = clock_type::now();
            frame->update_on_idle();
            runs.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - started).count());
        }
        report(state, runs);
        frame->Destroy();
        wxTheApp->Yield(true);
        register_project_view_factory(false, nullptr);
    }
    platform::set_folder_override({});
}
BENCHMARK(BM_IdlePass)->Unit(benchmark::kMicrosecond);

void BM_CloseMillionRecordProject(benchmark::State& state) {
    testing::TempDir home;
    platform::set_folder_override(home.path());
    {
        app::CStartupObjects startup(app::STARTUP_FOLDERS{home.path() / "language"});
        register_project_view_factory(false, [](CProjectFile& project) { return std::make_unique<CBenchView>(project); });
        std::vector<double> window_thread;
        std::vector<double> freed;
        for (auto _ : state) {
            auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
            bench::add_corpus_pairs(project->memory);
            auto* frame = new app::CMainFrame(std::move(project), home.path() / "large.qpr");
            frame->Show();
            wxTheApp->Yield(true);
            const auto started = clock_type::now();
            frame->Destroy();
            // Deletes the window, as the next idle pass of the program does.
            wxTheApp->ProcessIdle();
            window_thread.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - started).count());
            app::wait_for_released_projects();
            freed.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - started).count());
        }
        report(state, window_thread);
        std::sort(freed.begin(), freed.end());
        state.counters["freed_median_ms"] = freed[freed.size() / 2];
        register_project_view_factory(false, nullptr);
    }
    platform::set_folder_override({});
}
BENCHMARK(BM_CloseMillionRecordProject)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fputs("cannot start the window toolkit (no display?)\n", stderr);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    wxEntryCleanup();
    return 0;
}
