// The term list of the group term-base window over 10,000 entries of the stand-in group server:
// with the records cached, a repaint after each Page Down; with an empty cache, the first page
// painted and filled, with the number of record requests it took. Each step is timed on its own;
// the counters give the median and the worst time in milliseconds. And each group window against
// a server that answers every request two seconds late: the longest handler of the window thread
// while the window's requests wait. Runs under xvfb-run.
#include "serverview/group_panel.h"
#include "serverview/group_records_window.h"
#include "serverview/reference_lists.h"

#include "server/group_peer.h"
#include "server/group_transfer.h"
#include "step_times.h"
#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/handler_timer.h"
#include "testing/ui.h"
#include "window_canvas.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qelt;
using namespace qelt::server;

constexpr std::size_t kTerms = 10'000;
constexpr int body_width = 1600;
constexpr int body_height = 900;

using clock_type = bench::step_clock;
using bench::elapsed_ms;
using bench::report;

// The peer with 10,000 terms of both members.
struct TERM_SERVER {
    TERM_SERVER()
        : peer(start_group_peer({"--member", "alice:42:1", "--member", "bob:7:1", "--store", "--group", "9:组"},
                                false)) {
        MEMBER_CLIENT seeder(peer_address(*peer), "bob");
        std::vector<TERM_TRANSFER_RECORD> terms;
        for (std::size_t i = 0; i < kTerms; ++i)
            terms.push_back({static_cast<std::uint16_t>(i % 3 == 0 ? term_transfer_confirmed : 0), i % 2 ? 42u : 7u,
                             "source term " + std::to_string(i), "译文 " + std::to_string(i),
                             i % 5 == 0 ? "note" : ""});
        CTaskProgress progress;
        upload_records(terms, [&](std::string_view chunk) { return seeder.client->upload_term_later(chunk); }, progress);
    }

    std::unique_ptr<qelt::testing::CPeerProcess> peer;
};

// alice's window list on a client of her own (an empty cache).
struct TERM_LIST {
    explicit TERM_LIST(TERM_SERVER& server) : member(peer_address(*server.peer), "alice") {
        member.client->ensure_attached();
        member.client->fetch_user_infos({7, 42});
        std::vector<REMOTE_RECORD_KEY> keys;
        member.client->get_dict_record_list(keys, 0, 0, serverview::max_listed_records);
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(body_width, body_height + 40));
        view = new serverview::CGroupRecordListView(frame, *member.client, RECORD_KIND::term, latches);
        frame->Show();
        view->SetSize(body_width, body_height);
        view->set_keys(std::move(keys));
        bench::touch_canvas(canvas);
    }
    // The window goes first; a fetch still running ends before the client does.
    ~TERM_LIST() {
        frame->Destroy();
        wxTheApp->Yield(true);
        latches->wait_all();
    }
    void paint_page() {
        wxMemoryDC dc(canvas);
        view->paint_rows(dc, wxRect(0, 0, body_width, body_height));
    }
    bool page_filled() {
        const grid::CGridColumn* source = view->model().find_column(4);
        const int last = view->model().get_last_visible_row(false);
        for (auto row = view->model().top_row(); static_cast<int>(row) <= last; ++row)
            if (!source->get_cell_text(view->model().data_source(), row, true)) return false;
        return true;
    }

    MEMBER_CLIENT member;
    std::shared_ptr<serverview::CRequestLatches> latches = std::make_shared<serverview::CRequestLatches>();
    wxFrame* frame = nullptr;
    serverview::CGroupRecordListView* view = nullptr;
    wxBitmap canvas{body_width, body_height};
};

TERM_SERVER& term_server() {
    static TERM_SERVER server;
    return server;
}

void BM_GroupTermListPageDownWarm(benchmark::State& state) {
    TERM_LIST list(term_server());
    std::vector<REMOTE_RECORD_KEY> all = list.view->keys();
    for (std::size_t first = 0; first < all.size(); first += 1000)
        list.member.client->fetch_term_records({all.begin() + first, all.begin() + std::min(all.size(), first + 1000)});
    // By the wall clock, and by the window thread's processor time, which on a shared machine leaves
    // out the waits for a processor.
    std::vector<double> times;
    std::vector<double> cpu_times;
    for (auto _ : state) {
        const auto start = clock_type::now();
        const auto cpu_start = bench::thread_cpu_time();
        if (!list.view->model().on_navigation_key(grid::GRID_KEY::page_down, {}))
            list.view->model().on_navigation_key(grid::GRID_KEY::home, {});
        list.paint_page();
        times.push_back(elapsed_ms(start));
        cpu_times.push_back(bench::to_ms(bench::thread_cpu_time() - cpu_start));
    }
    report(state, times);
    report(state, cpu_times, "cpu_");
}

void BM_GroupTermListFirstPageCold(benchmark::State& state) {
    TERM_SERVER& server = term_server();
    std::vector<double> times;
    std::size_t requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TERM_LIST list(server);
        const std::size_t before = received_requests(*server.peer, "get_dict_record\\x0a");
        state.ResumeTiming();
        const auto start = clock_type::now();
        list.paint_page();
        while (!list.page_filled() || list.view->fetching()) {
            wxTheApp->Yield(true);
            list.paint_page();
        }
        times.push_back(elapsed_ms(start));
        state.PauseTiming();
        requests += received_requests(*server.peer, "get_dict_record\\x0a") - before;
        state.ResumeTiming();
    }
    report(state, times);
    state.counters["requests_per_page"] = static_cast<double>(requests) / static_cast<double>(times.size());
}

// The peer answers each request two seconds late; alice is an administrator, so every window
// shows all its commands, and the group has terms and memory records to list.
struct SLOW_SERVER {
    static GROUP_SERVER_TIMING patient() {
        GROUP_SERVER_TIMING timing = short_group_timing();
        timing.ready_wait = std::chrono::milliseconds(10'000);
        timing.request_wait = std::chrono::milliseconds(10'000);
        timing.request_limit = std::chrono::milliseconds(10'000);
        return timing;
    }
    SLOW_SERVER()
        : peer(start_group_peer({"--member", "alice:42:1", "--member", "bob:7:1", "--store", "--group", "9:组",
                                 "--common", "通用", "--delay-ms", "2000"},
                                false)),
          member(peer_address(*peer), "alice", patient()) {
        member.client->ensure_attached();
        std::vector<TERM_TRANSFER_RECORD> terms;
        std::vector<TM_TRANSFER_RECORD> records(20);
        for (std::size_t i = 0; i < 30; ++i)
            terms.push_back({0, i % 2 ? 42u : 7u, "source term " + std::to_string(i), "译文 " + std::to_string(i), ""});
        for (std::size_t i = 0; i < records.size(); ++i) {
            records[i].flags = 42;
            records[i].source = "source sentence " + std::to_string(i);
            records[i].target = "译文句子 " + std::to_string(i);
        }
        CTaskProgress progress;
        upload_records(terms, [this](std::string_view chunk) { return member.client->upload_term_later(chunk); }, progress);
        upload_records(records, [this](std::string_view chunk) { return member.client->upload_tm_record_later(chunk); },
                       progress);
    }

    std::unique_ptr<qelt::testing::CPeerProcess> peer;
    MEMBER_CLIENT member;
};

SLOW_SERVER& slow_server() {
    static SLOW_SERVER server;
    return server;
}

// Repaints the main window and gives it an arrow key every few milliseconds, as a user who goes on
// working would, until `done` or 30 seconds passed. Runs outside every handler.
void keep_using(wxWindow& window, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int key = 0;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        window.Refresh();
        window.Update();
        qelt::testing::deliver_key(window, key++ % 2 ? WXK_UP : WXK_DOWN);
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void deliver_char_hook(wxWindow& target, int key_code) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key_code;
    event.SetEventObject(&target);
    target.GetEventHandler()->ProcessEvent(event);
}

// The user inside a group window: every 5 ms, a timer event of its own (so each is one short
// handler, as the user's input would be), the window is repainted, `keys` gets an arrow key and
// the next action comes once the window is ready for it: the window's own request once its first
// list came, and Escape half a second later while that request still waits.
class CBusyUser final : public wxEvtHandler {
public:
    CBusyUser(wxDialog& window, wxWindow& keys, std::function<bool()> ready, std::function<void()> request)
        : window_(window), keys_(keys), ready_(std::move(ready)), request_(std::move(request)) {
        timer_.SetOwner(this);
        Bind(wxEVT_TIMER, &CBusyUser::on_tick, this);
        timer_.Start(5);
    }

private:
    void on_tick(wxTimerEvent&) {
        window_.Refresh();
        window_.Update();
        qelt::testing::deliver_key(keys_, ticks_++ % 2 ? WXK_UP : WXK_DOWN);
        if (!requested_) {
            if (!ready_()) return;
            request_();
            requested_ = true;
            close_at_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        } else if (std::chrono::steady_clock::now() > close_at_) {
            timer_.Stop();
            deliver_char_hook(window_, WXK_ESCAPE);
            if (window_.IsModal()) window_.EndModal(wxID_ABORT);
        }
    }

    wxDialog& window_;
    wxWindow& keys_;
    std::function<bool()> ready_;
    std::function<void()> request_;
    wxTimer timer_;
    int ticks_ = 0;
    bool requested_ = false;
    std::chrono::steady_clock::time_point close_at_;
};

enum SLOW_WINDOW : int { slow_panel, slow_terms, slow_memory, slow_references };

// The user of the window once it opened: its own request is the group's members (the panel), the
// list read again (the records) or the names that may be added (the reference list).
std::unique_ptr<CBusyUser> user_of(wxDialog& dialog, SLOW_WINDOW window) {
    if (window == slow_panel) {
        auto& panel = dynamic_cast<serverview::CGroupControlPanelDlg&>(dialog);
        return std::make_unique<CBusyUser>(panel, panel, [&panel] { return !panel.busy(); },
                                           [&panel] { qelt::testing::click_button(panel, serverview::ID_GROUP_INFO); });
    }
    if (window == slow_references) {
        auto& references = dynamic_cast<serverview::CReferenceSettingsDlg&>(dialog);
        references.choose_menu = [](wxWindow&, wxMenu&, wxPoint) { return serverview::ID_ADD_REFERENCE; };
        return std::make_unique<CBusyUser>(references, references.list().body(),
                                           [&references] { return !references.busy(); },
                                           [&references] { deliver_char_hook(references, WXK_MENU); });
    }
    auto& records = dynamic_cast<serverview::CGroupRecordsDlg&>(dialog);
    return std::make_unique<CBusyUser>(
        records, records.list().body(), [&records] { return !records.busy() && !records.list().fetching(); },
        [&records] { qelt::testing::click_button(records, serverview::ID_RELOAD_RECORDS); });
}

// Opens the window from the main window as its command does and uses the main window while the
// window's first requests wait; inside the window the user goes on as CBusyUser tells. Returns
// whether the window opened and closed.
bool run_slow_window(wxFrame& main, serverview::CServerRequest& request, SLOW_WINDOW window) {
    CProjectGroupClient& client = *slow_server().member.client;
    std::unique_ptr<CBusyUser> user;
    qelt::testing::CDialogScript script;
    script.then([window, &user](wxDialog& dialog) {
        user = user_of(dialog, window);
        return wxID_NONE;
    });
    bool opened = false;
    switch (window) {
    case slow_panel: opened = serverview::show_group_control_panel(main, request, client); break;
    case slow_terms: opened = serverview::show_group_records(main, request, client, RECORD_KIND::term); break;
    case slow_memory: opened = serverview::show_group_records(main, request, client, RECORD_KIND::memory); break;
    case slow_references:
        opened = serverview::show_reference_settings(main, request, client, RECORD_KIND::term);
        break;
    }
    if (opened) keep_using(main, [&] { return script.all_answered() && !request.busy(); });
    return opened && script.all_answered();
}

// The longest handler of each run, by the wall clock, and in every other run by the window
// thread's processor time: the bound is on the wall time, which on a shared machine also holds
// the waits for a processor.
void BM_GroupWindowSlowServer(benchmark::State& state) {
    const auto window = static_cast<SLOW_WINDOW>(state.range(0));
    slow_server();
    std::vector<double> longest_handlers;
    std::vector<double> longest_handlers_cpu;
    int run = 0;
    for (auto _ : state) {
        auto* main = new wxFrame(nullptr, wxID_ANY, "OrvaneCAT", wxDefaultPosition, wxSize(800, 600));
        main->Show();
        qelt::testing::pump_events();
        const bool by_cpu = run++ % 2 == 1;
        std::optional<qelt::testing::CHandlerTimer> timer;
        if (by_cpu)
            timer.emplace(&bench::thread_cpu_time);
        else
            timer.emplace();
        auto request = std::make_unique<serverview::CServerRequest>(*main);
        const std::shared_ptr<serverview::CRequestLatches> latches = request->latches();
        if (!run_slow_window(*main, *request, window)) state.SkipWithError("the window did not open or close");
        (by_cpu ? longest_handlers_cpu : longest_handlers).push_back(bench::to_ms(timer->longest().duration));
        timer.reset();
        state.PauseTiming();
        request.reset();
        main->Destroy();
        qelt::testing::pump_events();
        latches->wait_all();
        state.ResumeTiming();
    }
    report(state, longest_handlers, "handler_");
    report(state, longest_handlers_cpu, "handler_cpu_");
}

BENCHMARK(BM_GroupTermListPageDownWarm)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_GroupTermListFirstPageCold)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_GroupWindowSlowServer)
    ->ArgName("window")
    ->Arg(slow_panel)
    ->Arg(slow_terms)
    ->Arg(slow_memory)
    ->Arg(slow_references)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

}  // namespace
