#pragma once
// The client behind every web view of the program: it makes the view, answers its events
// (popups, loading state, title, context menu) through the hooks its owner sets, routes the
// page's queries to the owner's query hook and sends messages to the page.

#include "browser/query_router.h"
#include "browser/script_bridge.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class wxWebView;
class wxWebViewEvent;
class wxWindow;
class wxWindowDestroyEvent;

namespace qelt::browser {

// A web view with the "client" scheme started and no context menu; with the bridge, the bridge
// script runs in every main-frame document and page queries are delivered.
wxWebView* create_web_view(wxWindow* parent, bool bridge = true);

class CWebClient {
public:
    // Takes a request for a new window whose target the view may show; true when the hook dealt
    // with it. Without a hook the target loads in the view itself: the program never opens
    // windows for pages.
    using PopupHook = std::function<bool(const std::string& target_url)>;
    using LoadingStateHook = std::function<void(bool is_loading, bool can_go_back, bool can_go_forward)>;
    // Takes a page query; `frame_url` is the URL of the view's main frame, the only frame the
    // bridge runs in. True when the hook answers through the callback; otherwise the query fails.
    using QueryHook = std::function<bool(wxWebView& browser, const std::string& frame_url, const PAGE_MESSAGE& query,
                                         const std::shared_ptr<CQueryCallback>& callback)>;

    // Attaches to a view made by create_web_view and lists it among the open browsers. Its pages
    // may take it to http and https addresses and to URLs under the allowed prefixes only.
    CWebClient(wxWebView* browser, std::vector<std::string> allowed_prefixes);
    ~CWebClient();
    CWebClient(const CWebClient&) = delete;
    CWebClient& operator=(const CWebClient&) = delete;

    PopupHook popup_hook;
    LoadingStateHook loading_state_hook;
    QueryHook query_hook;

    // The view, or null once it is closed.
    wxWebView* browser() const { return browser_; }
    // Loads a URL the program chose; the allowed prefixes do not apply to it.
    void load_url(const std::string& url);
    // Destroys the view, once the client's scripts in it have finished; open queries get no
    // answer. A view destroyed with scripts running would be called back after its end, so the
    // client also closes the view itself when the view's parent window goes first.
    void close_browser();

    // Calls the page function registered under `name` with (name, [arguments]). Nothing tells
    // whether the page has one.
    void send_message(std::string_view name, const std::vector<BRIDGE_VALUE>& arguments);
    // Runs a script in the shown page; the view stays open until it has finished.
    void run_script(const std::string& script);

private:
    void on_new_window(wxWebViewEvent& event);
    void on_navigating(wxWebViewEvent& event);
    void on_loaded(wxWebViewEvent& event);
    void on_title_changed(wxWebViewEvent& event);
    void on_script_message(wxWebViewEvent& event);
    void on_browser_destroyed(wxWindowDestroyEvent& event);
    void on_parent_destroyed(wxWindowDestroyEvent& event);
    void bind_events(bool bind);
    void report_loading_state(bool is_loading);
    // Loads a new window's target in the view, from the event loop.
    void load_popup_target(const std::string& url);
    void detach();

    // Scripts of this client still running in the view; shared with the view's result handler,
    // which may outlive the client.
    struct SCRIPT_STATE {
        int running = 0;
        bool closed = false;
    };

    wxWebView* browser_ = nullptr;
    // The view's parent while the view is in it: its end would take the view down with it.
    wxWindow* parent_ = nullptr;
    std::vector<std::string> allowed_prefixes_;
    // The URL of the program's last load_url until its navigation starts.
    std::string chosen_url_;
    std::shared_ptr<SCRIPT_STATE> scripts_ = std::make_shared<SCRIPT_STATE>();
    CQueryRouter router_;
};

}  // namespace qelt::browser
