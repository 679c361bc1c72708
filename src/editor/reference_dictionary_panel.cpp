/*
 * Shows dictionary pages in a web view beside a list and connects both to the lookup object that
 * finds them. The lookup can start a one-shot timer, whose event calls run_lookup; its work goes
 * to the shared worker pool, and results come back through the message sink to on_lookup_done. The
 * lookup drives the page through navigate and run_script, and page requests below the view's own
 * path return to its on_resource_request. It is therefore created after the content view and the
 * sink, and outlives the content view on teardown.
 */
#include "editor/reference_dictionary_panel.h"

#include <wx/listbox.h>
#include <wx/sizer.h>

#include <charconv>
#include <cstdint>
#include <vector>

#include "base/worker_pool.h"
#include "browser/client_scheme_handler.h"
#include "browser/scheme_resource_table.h"
#include "grid/wx_text.h"
#include "project/project_file.h"
#include "widgets/window_message_sink.h"

namespace qelt {
namespace {

// "dict/" and the view's address in lower-case hexadecimal: every view has a path of its own.
std::string own_path_prefix(const void* view) {
    // Two hexadecimal digits per byte hold the largest address, so to_chars cannot run out of
    // room. It writes no terminator, hence the string is built from the range: address 0x1a2b
    // gives "dict/1a2b/".
    char digits[2 * sizeof(std::uintptr_t)];
    const auto end = std::to_chars(digits, digits + sizeof digits, reinterpret_cast<std::uintptr_t>(view), 16).ptr;
    return "dict/" + std::string(digits, end) + "/";
}

// The addresses of the view's own pages, the only ones of the program its pages may go to.
std::vector<std::string> own_pages(const std::string& url_prefix) {
    return {std::string(browser::client_scheme_origin) + url_prefix};
}

}  // namespace

CDictionaryContentView::CDictionaryContentView(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_STATIC | wxTAB_TRAVERSAL),
      url_prefix_(own_path_prefix(this)) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    browser::scheme_resource_table().add_prefix_handler(
        url_prefix_, [this](std::vector<std::uint8_t>& out, const std::string& path) -> std::string_view {
            std::optional<REFERENCE_DICTIONARY_RESOURCE> resource =
                resource_handler ? resource_handler(path) : std::nullopt;
            if (!resource || resource->mime_type == nullptr) return {};
            out = std::move(resource->content);
            // mime_type is a plain pointer and the view returned here outlives resource, so it
            // must point to text that lives longer, such as a literal.
            return resource->mime_type;
        });
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { lay_out(); });
}

CDictionaryContentView::~CDictionaryContentView() {
    browser::scheme_resource_table().remove_prefix_handler(url_prefix_);
    web_view_.reset();
}

void CDictionaryContentView::make_view_when_idle() {
    // The flag keeps a second call from binding on_idle twice.
    if (web_view_ || view_wanted_when_idle_) return;
    view_wanted_when_idle_ = true;
    Bind(wxEVT_IDLE, &CDictionaryContentView::on_idle, this);
}

void CDictionaryContentView::on_idle(wxIdleEvent& event) {
    event.Skip();
    Unbind(wxEVT_IDLE, &CDictionaryContentView::on_idle, this);
    view_wanted_when_idle_ = false;
    make_view();
}

void CDictionaryContentView::navigate(const std::string& url) {
    // A dictionary's script chooses the address: only the web and the view's own pages load.
    if (!browser::is_allowed_navigation(url, own_pages(url_prefix_))) return;
    if (make_view()) web_view_->load_url(url);
}

bool CDictionaryContentView::make_view() {
    if (web_view_) return true;
    web_view_ = browser::make_web_view(this, false, own_pages(url_prefix_));
    if (!web_view_) return false;
    web_view_->loading_state_hook = [this](bool is_loading) {
        if (!is_loading && on_loading_stopped) on_loading_stopped();
    };
    // Size events that came before the view existed could not place it, so it gets the panel's
    // size here.
    lay_out();
    return true;
}

void CDictionaryContentView::run_script(const std::string& script) {
    if (web_view_) web_view_->run_script(script);
}

std::string CDictionaryContentView::shown_url() const { return web_view_ ? web_view_->current_url() : std::string(); }

void CDictionaryContentView::lay_out() {
    if (web_view_ && web_view_->window()) web_view_->window()->SetSize(GetClientSize());
}

CReferenceDictionaryView::CReferenceDictionaryView(wxWindow* parent, const CProjectFile& project)
    : wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3DSASH),
      project_(project),
      list_(new wxListBox(this, wxID_ANY)),
      content_(new CDictionaryContentView(this)),
      timer_(this) {
    SetMinimumPaneSize(FromDIP(40));
    SplitVertically(list_, content_, FromDIP(150));
    sink_ = std::make_shared<widgets::CWindowMessageSink>(*this, [this](unsigned message, const std::any& payload) {
        if (message == WM_DICT_LOOKUP_DONE) lookup_->on_lookup_done(std::any_cast<const REFERENCE_LOOKUP_RESULT&>(payload));
    });
    // The window interface is a private base, so the cast must stand here, where it is accessible,
    // and not inside make_unique.
    lookup_ = std::make_unique<CReferenceDictionaryLookup>(
        project.source_language, project.target_language, content_->url_prefix(),
        static_cast<IReferenceLookupWindow&>(*this), sink_,
        [](std::function<void()> work) { CWorkerPool::shared().submit(std::move(work)); });
    // The raw pointer holds because the destructor deletes content_ before lookup_ is destroyed.
    content_->resource_handler = [lookup = lookup_.get()](std::string_view path) { return lookup->on_resource_request(path); };
    content_->on_loading_stopped = [this] { lookup_->on_loading_stopped(); };
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { lookup_->run_lookup(); });
    // The row number is passed as the dictionary's index, so the list must keep the order in which
    // the lookup returned the names.
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { lookup_->select_dictionary(event.GetSelection()); });
    refresh_dictionaries();
}

CReferenceDictionaryView::~CReferenceDictionaryView() {
    // The timer and the sink call into lookup_, so both are silenced before it closes.
    timer_.Stop();
    sink_->detach();
    lookup_->close();
    // The content view's pages read the lookups until its window is gone.
    delete content_;
}

void CReferenceDictionaryView::refresh_dictionaries() {
    const REFERENCE_DICTIONARY_LIST prepared = reference_dictionary_manager().prepared_dictionaries(project_.source_language);
    if (usable_reference_dictionaries(prepared, project_.source_language, project_.target_language) ==
        lookup_->dictionaries())
        return;
    // Read before the lookup takes the new list below; afterwards it would no longer tell whether
    // the old one was empty.
    const bool first_list = lookup_->dictionaries().empty();
    list_->Clear();
    for (const std::u16string& name : lookup_->refresh_dictionaries(prepared)) list_->Append(grid::to_wx(name));
    // With a dictionary to look words up in, the page's view is made before the first word.
    if (!list_->IsEmpty()) content_->make_view_when_idle();
    // The dictionaries are prepared after the window opened: the first list chooses its first.
    if (!first_list || list_->IsEmpty()) return;
    // SetSelection sends no wxEVT_LISTBOX, so the lookup is told by a direct call.
    list_->SetSelection(0);
    lookup_->select_dictionary(0);
}

// Starting a running timer restarts it, so calls in quick succession lead to one lookup after the
// last of them.
void CReferenceDictionaryView::start_lookup_timer(int milliseconds) { timer_.StartOnce(milliseconds); }

CReferenceDictionaryPanel::CReferenceDictionaryPanel(wxWindow* parent, const CProjectFile& project)
    : wxPanel(parent), view_(new CReferenceDictionaryView(this, project)) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view_, wxSizerFlags(1).Expand());
    SetSizer(sizer);
}

}  // namespace qelt
