#pragma once
// Web views for the windows that do not link the web engine. The engine comes with the web
// module, which installs the factory (the window tests install it themselves); a window asks for
// a view with or without the script bridge and names the program pages it may show. A page can
// take its view to http and https addresses and to the view's own pages, nowhere else.

#include "browser/query_router.h"
#include "browser/script_bridge.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class wxWindow;

namespace qelt::browser {

// Whether a page may take its view to the URL (a link, a script, a request for a new window): an
// http or https address, or one that begins with one of the view's own prefixes (whole URLs such
// as "client://qelt/preview/1f/"). An empty prefix allows nothing.
bool is_allowed_navigation(std::string_view url, std::span<const std::string> allowed_prefixes);

// A web view as the windows use it. Its window is a child of the parent it was made for and fills
// whatever place the owner gives it; destroying the object closes the view.
class CWebView {
public:
    using LoadingStateHook = std::function<void(bool is_loading)>;
    // A query of the page at `frame_url`; true when the hook answers it through the callback.
    using QueryHook = std::function<bool(const std::string& frame_url, const PAGE_MESSAGE& query,
                                         const std::shared_ptr<CQueryCallback>& callback)>;

    virtual ~CWebView() = default;

    // The view's window; null once the toolkit destroyed it with its parent.
    virtual wxWindow* window() const = 0;
    // Loads a URL the program chose (the program's own pages, "about:blank"): not filtered.
    virtual void load_url(const std::string& url) = 0;
    virtual std::string current_url() const = 0;
    // Runs a script in the shown page; its result is not kept.
    virtual void run_script(const std::string& script) = 0;
    // Calls the page function registered under `name` with (name, [arguments]); nothing without
    // the bridge.
    virtual void send_message(std::string_view name, const std::vector<BRIDGE_VALUE>& arguments) = 0;

    // Set before the first load_url. Queries reach only views made with the bridge.
    LoadingStateHook loading_state_hook;
    QueryHook query_hook;
};

using WEB_VIEW_FACTORY = std::function<std::unique_ptr<CWebView>(wxWindow* parent, bool bridge,
                                                                std::vector<std::string> allowed_prefixes)>;

// The start-up (or a window test) installs the web module's factory; an empty one uninstalls it.
void install_web_view_factory(WEB_VIEW_FACTORY factory);
// A new view, or null while no factory is installed (or the module did not load).
std::unique_ptr<CWebView> make_web_view(wxWindow* parent, bool bridge, std::vector<std::string> allowed_prefixes);

}  // namespace qelt::browser
