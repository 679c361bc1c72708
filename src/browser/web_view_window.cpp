/*
 * Adapts CWebClient to the CWebView interface, so that windows can use the web engine through
 * new_web_view without knowing its types. Calls go down to the client, and its loading and query
 * events come back up through the hooks of the base class.
 */
#include "browser/web_view_window.h"

#include "browser/web_client.h"

#include <wx/webview.h>

namespace qelt::browser {

namespace {

class CWebViewWindow final : public CWebView {
public:
    CWebViewWindow(wxWindow* parent, bool bridge, std::vector<std::string> allowed_prefixes)
        : bridge_(bridge), client_(create_web_view(parent, bridge), std::move(allowed_prefixes)) {
        // The hooks of the base class are looked up at each event, not here, so the owner can set
        // them after construction.
        client_.loading_state_hook = [this](bool is_loading, bool, bool) {
            if (loading_state_hook) loading_state_hook(is_loading);
        };
        client_.query_hook = [this](wxWebView&, const std::string& frame_url, const PAGE_MESSAGE& query,
                                    const std::shared_ptr<CQueryCallback>& callback) {
            // Without an owner's hook this returns false, and the query fails instead of waiting
            // for an answer.
            return query_hook && query_hook(frame_url, query, callback);
        };
    }

    wxWindow* window() const override { return client_.browser(); }
    void load_url(const std::string& url) override { client_.load_url(url); }
    std::string current_url() const override {
        const wxWebView* view = client_.browser();
        return view == nullptr ? std::string() : view->GetCurrentURL().utf8_string();
    }
    void run_script(const std::string& script) override { client_.run_script(script); }
    void send_message(std::string_view name, const std::vector<BRIDGE_VALUE>& arguments) override {
        if (bridge_) client_.send_message(name, arguments);
    }

private:
    bool bridge_;
    // Its destructor closes the view. As a member of the derived class it goes before the base
    // class's hooks, which its callbacks read.
    CWebClient client_;
};

}  // namespace

std::unique_ptr<CWebView> new_web_view(wxWindow* parent, bool bridge, std::vector<std::string> allowed_prefixes) {
    return std::make_unique<CWebViewWindow>(parent, bridge, std::move(allowed_prefixes));
}

}  // namespace qelt::browser
