// The term list of the group term-base window over 10,000 entries of the stand-in group server:
// with the records cached, a repaint after each Page Down; with an empty cache, the first page
// painted and filled, with the number of record requests it took. Each step is timed on its own;
// the counters give the median and the worst time in milliseconds. Runs under xvfb-run.
#include "serverview/group_records_window.h"

#include "server/group_peer.h"
#include "server/group_transfer.h"
#include "step_times.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <algorithm>
#include <memory>
#include <string>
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
        upload_records(terms, [&](std::string_view chunk) { return seeder.client->upload_term(chunk); }, progress);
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
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = clock_type::now();
        if (!list.view->model().on_navigation_key(grid::GRID_KEY::page_down, {}))
            list.view->model().on_navigation_key(grid::GRID_KEY::home, {});
        list.paint_page();
        times.push_back(elapsed_ms(start));
    }
    report(state, times);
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

BENCHMARK(BM_GroupTermListPageDownWarm)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_GroupTermListFirstPageCold)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
