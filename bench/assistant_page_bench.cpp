// The AI assistant tab: from choosing an assistant to its page's load event, with the web views
// made as the program makes them, through its web-page module. The first choice of the process
// also loads that module and starts the web engine; later choices in new tabs do not.
// Starts the toolkit: run under xvfb-run, from the build's bin folder (the module and the page
// server are found there).

#include "app/web_pages.h"
#include "assistant/ai_assistant_manager.h"
#include "browser/web_view.h"
#include "editor/ai_assistant_panel.h"
#include "testing/peer_process.h"
#include "testing/temp_dir.h"
#include "window_bench_main.h"

#include <benchmark/benchmark.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qelt {
namespace {

using clock_type = std::chrono::steady_clock;

// Set when a view made since the last reset has finished loading its page.
bool page_loaded = false;

// The program's views, each telling when it has finished loading.
std::unique_ptr<browser::CWebView> make_watched_view(wxWindow* parent, bool bridge, std::vector<std::string> prefixes) {
    std::unique_ptr<browser::CWebView> view = app::web_pages().make_web_view(parent, bridge, std::move(prefixes));
    if (view) view->loading_state_hook = [](bool is_loading) { page_loaded = !is_loading; };
    return view;
}

constexpr auto page_time_limit = std::chrono::seconds(60);

std::string page_reply() {
    const std::string page = "<html><body><p>你好，我是第一个助手。</p></body></html>";
    return "HTTP/1.1 200 OK\\r\\nContent-Type: text/html; charset=utf-8\\r\\nContent-Length: " +
           std::to_string(page.size()) + "\\r\\n\\r\\n" + page;
}

// The page server and the registry naming it, for the whole run.
struct ASSISTANT_SITE {
    testing::TempDir folder;
    testing::CPeerProcess site{"qelt_online_service_peer", {"--case", "/first=" + page_reply()}, 1};

    ASSISTANT_SITE() {
        const std::string address = "http://127.0.0.1:" + std::to_string(site.port(0)) + "/first";
        build_ai_assistant_manager(R"([{"code":"first","name":"第一个助手","url":")" + address + R"(","type":1}])",
                                   {folder.path(), folder.path()});
    }
    ~ASSISTANT_SITE() { shutdown_ai_assistants(); }
};

ASSISTANT_SITE& site() {
    static ASSISTANT_SITE the_site;
    return the_site;
}

// A tab in a frame of its own, as the editor holds it beside the sentences.
class CAssistantTab {
public:
    CAssistantTab() : frame_(new wxFrame(nullptr, wxID_ANY, "assistant", wxDefaultPosition, wxSize(1000, 600))) {
        panel_ = new CAIAssistantPanel(frame_);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel_, 1, wxEXPAND);
        frame_->SetSizer(sizer);
        frame_->Show();
        frame_->Layout();
        run_pending_events();
    }
    ~CAssistantTab() {
        frame_->Destroy();
        run_pending_events();
    }
    CAssistantTab(const CAssistantTab&) = delete;
    CAssistantTab& operator=(const CAssistantTab&) = delete;

    // Chooses the first assistant as a click would and waits for its page; the seconds it took,
    // or a negative value when the page did not load in time.
    double choose_first_and_wait() {
        wxListBox& list = panel_->view().list();
        page_loaded = false;
        const auto start = clock_type::now();
        list.SetSelection(0);
        wxCommandEvent event(wxEVT_LISTBOX, list.GetId());
        event.SetEventObject(&list);
        event.SetInt(0);
        list.GetEventHandler()->ProcessEvent(event);
        while (!page_loaded && clock_type::now() - start < page_time_limit) {
            wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_ALL);
            wxMilliSleep(1);
        }
        if (!page_loaded) return -1;
        return std::chrono::duration<double>(clock_type::now() - start).count();
    }

private:
    static void run_pending_events() {
        for (int i = 0; i < 20; ++i) wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_ALL);
    }

    wxFrame* frame_;
    CAIAssistantPanel* panel_ = nullptr;
};

void time_page(benchmark::State& state) {
    site();
    for (auto _ : state) {
        CAssistantTab tab;
        const double seconds = tab.choose_first_and_wait();
        if (seconds < 0) {
            state.SkipWithError("the assistant page did not load");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

// Registered first, with one iteration: only the process's first page loads the module.
void BM_FirstAssistantPageWithTheModule(benchmark::State& state) {
    time_page(state);
}
BENCHMARK(BM_FirstAssistantPageWithTheModule)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AssistantPageInANewTab(benchmark::State& state) {
    time_page(state);
}
BENCHMARK(BM_AssistantPageInANewTab)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool watched_pages = bench::run_with_web_pages({
    [] { browser::install_web_view_factory(make_watched_view); },
    [] {
        browser::install_web_view_factory({});
        app::web_pages().stop();
    }});

}  // namespace
}  // namespace qelt
