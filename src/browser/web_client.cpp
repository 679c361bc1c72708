#include "browser/web_client.h"

#include "browser/browser_list.h"
#include "browser/client_scheme_handler.h"
#include "browser/client_scheme_host.h"
#include "browser/web_view.h"
#include "grid/wx_text.h"

#include <wx/app.h>
#include <wx/weakref.h>
#include <wx/webview.h>

namespace qelt::browser {

namespace {

// The client data of the client's own scripts, told apart from those of others by its address.
char client_script_tag;

// The engine of this platform ends the whole program when a page's script opens a window; the
// view loads the address itself instead, through the same check as a link, as it does for links
// with a new-window target.
constexpr const char* window_open_script =
    "window.open = function (url) { if (url) window.location.assign(String(url)); return null; };";

}  // namespace

wxWebView* create_web_view(wxWindow* parent, bool bridge) {
    start_client_scheme();
    wxWebView* view = wxWebView::New(parent, wxID_ANY);
    view->EnableContextMenu(false);
    view->AddUserScript(window_open_script, wxWEBVIEW_INJECT_AT_DOCUMENT_START);
    if (!bridge) return view;
    view->AddScriptMessageHandler(grid::utf8_to_wx(bridge_message_handler_name));
    // The engine runs user scripts in the main frame only: frames cannot send queries, and the
    // frame URL of every query is the main frame's.
    view->AddUserScript(grid::utf8_to_wx(bridge_page_script()), wxWEBVIEW_INJECT_AT_DOCUMENT_START);
    return view;
}

CWebClient::CWebClient(wxWebView* browser, std::vector<std::string> allowed_prefixes)
    : browser_(browser), allowed_prefixes_(std::move(allowed_prefixes)), router_([this](const std::string& script) { run_script(script); }) {
    router_.set_hook([this](const PAGE_MESSAGE& query, const std::shared_ptr<CQueryCallback>& callback) {
        if (!query_hook || browser_ == nullptr) return false;
        return query_hook(*browser_, browser_->GetCurrentURL().utf8_string(), query, callback);
    });
    bind_events(true);
    parent_ = browser_->GetParent();
    // A parent tells of its end before it destroys its children.
    if (parent_ != nullptr) parent_->Bind(wxEVT_DESTROY, &CWebClient::on_parent_destroyed, this);
    // Bound for the view's whole life, without the client: a closed view waits for its scripts.
    browser_->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, [scripts = scripts_, browser = browser_](wxWebViewEvent& event) {
        if (event.GetClientData() != &client_script_tag) {
            event.Skip();
            return;
        }
        if (--scripts->running > 0 || !scripts->closed) return;
        // Not from inside the view's own event.
        wxWeakRef<wxWebView> view(browser);
        wxTheApp->CallAfter([view] {
            if (view) view->Destroy();
        });
    });
    CBrowserList::get_instance().add(browser_);
}

CWebClient::~CWebClient() { close_browser(); }

void CWebClient::close_browser() {
    if (browser_ == nullptr) return;
    wxWebView* browser = browser_;
    bind_events(false);
    detach();
    scripts_->closed = true;
    if (scripts_->running > 0) {
        keep_closed_web_view(browser);
        return;
    }
    browser->Destroy();
}

void CWebClient::send_message(std::string_view name, const std::vector<BRIDGE_VALUE>& arguments) {
    run_script(message_delivery_script(name, arguments));
}

void CWebClient::load_url(const std::string& url) {
    if (browser_ == nullptr) return;
    chosen_url_ = url;
    browser_->LoadURL(grid::utf8_to_wx(url));
}

void CWebClient::on_new_window(wxWebViewEvent& event) {
    // The engine opens nothing itself; a target the view may show loads in it.
    const std::string url = event.GetURL().utf8_string();
    if (!is_allowed_navigation(url, allowed_prefixes_)) return;
    if (popup_hook) popup_hook(url);
    else load_popup_target(url);
}

void CWebClient::load_popup_target(const std::string& url) {
    // Not from inside the engine's own decision. The view may close before: its pending calls
    // go with it, and a closed view kept for its scripts loads nothing.
    browser_->CallAfter([browser = browser_, scripts = scripts_, url] {
        if (!scripts->closed) browser->LoadURL(grid::utf8_to_wx(url));
    });
}

void CWebClient::on_navigating(wxWebViewEvent& event) {
    const std::string url = event.GetURL().utf8_string();
    if (url == chosen_url_) {
        chosen_url_.clear();
    } else if (!is_allowed_navigation(url, allowed_prefixes_)) {
        // A page may not leave for other schemes (file, javascript, data) or the program's
        // other pages.
        event.Veto();
        return;
    }
    event.Skip();
    // A new document in the main frame: queries of the old one can no longer be answered.
    if (event.GetTarget().empty()) router_.cancel_all();
    report_loading_state(true);
}

void CWebClient::on_loaded(wxWebViewEvent& event) {
    event.Skip();
    report_loading_state(false);
}

void CWebClient::on_title_changed(wxWebViewEvent& event) {
    event.Skip();
    if (browser_ != nullptr) browser_->SetLabel(event.GetString());
}

void CWebClient::on_script_message(wxWebViewEvent& event) {
    event.Skip();
    // This toolkit version leaves the handler name of the event empty; the bridge's is the only
    // handler a view registers.
    const wxString& handler = event.GetMessageHandler();
    if (!handler.empty() && handler != grid::utf8_to_wx(bridge_message_handler_name)) return;
    router_.set_client_page(browser_ != nullptr && browser_->GetCurrentURL().utf8_string().starts_with(client_scheme_origin));
    router_.on_page_message(event.GetString().utf8_string());
}

void CWebClient::on_browser_destroyed(wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() == browser_) detach();
}

void CWebClient::on_parent_destroyed(wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() == parent_) close_browser();
}

void CWebClient::report_loading_state(bool is_loading) {
    if (!loading_state_hook || browser_ == nullptr) return;
    loading_state_hook(is_loading, browser_->CanGoBack(), browser_->CanGoForward());
}

void CWebClient::run_script(const std::string& script) {
    if (browser_ == nullptr) return;
    ++scripts_->running;
    browser_->RunScriptAsync(grid::utf8_to_wx(script), &client_script_tag);
}

void CWebClient::bind_events(bool bind) {
    const auto connect = [&](const auto& event_type, auto handler) {
        if (bind) browser_->Bind(event_type, handler, this);
        else browser_->Unbind(event_type, handler, this);
    };
    connect(wxEVT_WEBVIEW_NEWWINDOW, &CWebClient::on_new_window);
    connect(wxEVT_WEBVIEW_NAVIGATING, &CWebClient::on_navigating);
    connect(wxEVT_WEBVIEW_LOADED, &CWebClient::on_loaded);
    connect(wxEVT_WEBVIEW_ERROR, &CWebClient::on_loaded);
    connect(wxEVT_WEBVIEW_TITLE_CHANGED, &CWebClient::on_title_changed);
    connect(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &CWebClient::on_script_message);
    connect(wxEVT_DESTROY, &CWebClient::on_browser_destroyed);
}

void CWebClient::detach() {
    if (browser_ == nullptr) return;
    if (parent_ != nullptr) parent_->Unbind(wxEVT_DESTROY, &CWebClient::on_parent_destroyed, this);
    parent_ = nullptr;
    router_.cancel_all();
    CBrowserList::get_instance().remove(browser_);
    browser_ = nullptr;
}

}  // namespace qelt::browser
