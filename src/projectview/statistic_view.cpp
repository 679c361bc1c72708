#include "projectview/statistic_view.h"

#include "project/project_file.h"
#include "widgets/window_message_sink.h"

#include <any>
#include <utility>

#include <wx/panel.h>
#include <wx/settings.h>

namespace qelt {

namespace {

constexpr std::string_view TABLE_CONTENT_QUERY = "Message:GetTableContent";
constexpr std::string_view TEMPLATE_PREFIX = "client://qelt/template/";

}  // namespace

CStatisticView::CStatisticView(wxWindow* parent, CProjectFile& project)
    : panel_(new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN)),
      project_(project) {
    panel_->SetName("QELT_StatisticView");
    panel_->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    panel_->Hide();
    panel_->Bind(wxEVT_SIZE, [this](wxSizeEvent&) { lay_out(); });
    set_page_window(panel_);
    sink_ = std::make_shared<widgets::CWindowMessageSink>(*panel_, [this](unsigned message, const std::any& payload) {
        if (message != WM_PROGRESS_DONE) return;
        if (const auto* runner = std::any_cast<const CTaskRunner*>(&payload)) on_count_done(*runner);
    });
    // The work area destroys the page's window before the view: a count finishing in between must
    // not post to it. The handler holds the sink itself, since a view destroyed before its window
    // (as a window that is deleted later, when idle) is gone by the time the window tells of its end.
    panel_->Bind(wxEVT_DESTROY, [sink = sink_, panel = panel_](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == panel) sink->detach();
        event.Skip();
    });
}

// No query reaches a view that is gone; a count still running is stopped and its answer dropped.
CStatisticView::~CStatisticView() {
    sink_->detach();
    counting_.reset();
    waiting_query_.reset();
    if (web_view_) web_view_->query_hook = nullptr;
    web_view_.reset();
}

void CStatisticView::show_statistics(const CFolder* folder) {
    // The earlier count is stopped and joined here; its done message finds no runner of its own.
    counting_.reset();
    auto count = std::make_unique<COUNT>();
    count->label = folder ? folder->name : u"项目文件";
    count->texts = copy_folder_texts(folder ? *folder : project_.root);
    COUNT& started = *count;
    counting_ = std::move(count);
    const bool running = started.runner.start(
        [&started](CTaskProgress& progress) { started.rows = count_folder_texts(started.texts, &progress); }, sink_);
    if (!running) {
        // No thread to spare: counting here is better than no figures at all.
        started.rows = count_folder_texts(started.texts);
        show_counted_rows();
    }
    const std::string_view url = statistics_page_url(project_.kind);
    if (!url.empty()) load_page(std::string(url));
}

void CStatisticView::on_count_done(const CTaskRunner* runner) {
    // A stopped count's message may name the address a newer runner took over; only a runner
    // that has returned has really finished.
    if (!counting_ || runner != &counting_->runner || !counting_->runner.finished()) return;
    counting_->runner.join();
    show_counted_rows();
}

void CStatisticView::show_counted_rows() {
    table_content_ = statistics_table_html(counting_->rows, counting_->label, project_.kind);
    counting_.reset();
    if (waiting_query_) std::exchange(waiting_query_, nullptr)->success(table_content_);
}

void CStatisticView::load_page(const std::string& url) {
    if (!web_view_) {
        web_view_ = browser::make_web_view(panel_, true, {std::string(TEMPLATE_PREFIX)});
        if (!web_view_) return;
        web_view_->query_hook = [this](const std::string& frame_url, const browser::PAGE_MESSAGE& query,
                                       const std::shared_ptr<browser::CQueryCallback>& callback) {
            return on_query(frame_url, query, callback);
        };
        lay_out();
    }
    web_view_->load_url(url);
}

// The rows go only to the statistics page of this project's kind: another page shown in the view
// (a link followed from it) gets nothing.
bool CStatisticView::on_query(const std::string& frame_url, const browser::PAGE_MESSAGE& query,
                              const std::shared_ptr<browser::CQueryCallback>& callback) {
    const std::string_view page = statistics_page_url(project_.kind);
    if (query.request != TABLE_CONTENT_QUERY || page.empty() || frame_url != page) return false;
    if (counting_)
        waiting_query_ = callback;  // a reloaded page asks again; the older question goes unanswered
    else
        callback->success(table_content_);
    return true;
}

void CStatisticView::lay_out() {
    if (web_view_ && web_view_->window()) web_view_->window()->SetSize(panel_->GetClientSize());
}

}  // namespace qelt
