#pragma once
// A plain child window holding one web view that fills it; links that ask for a new window load
// their target in the same view. Its pages may take it to the web and to the allowed prefixes.

#include "browser/client_scheme_handler.h"
#include "browser/web_client.h"

#include <wx/panel.h>

#include <memory>
#include <string>
#include <vector>

namespace qelt::browser {

class CSimpleWebView : public wxPanel {
public:
    explicit CSimpleWebView(wxWindow* parent,
                            std::vector<std::string> allowed_prefixes = {std::string(client_scheme_origin)});
    ~CSimpleWebView() override;

    // Loads the URL, making the web view on first use.
    void navigate(const std::string& url);

    // Given to the client before the first navigate.
    CWebClient::QueryHook query_hook;

    CWebClient* client() const { return client_.get(); }
    wxWebView* browser() const { return client_ ? client_->browser() : nullptr; }
    const std::string& pending_url() const { return pending_url_; }

    // The client's popup hook: keeps the target and loads it from the event loop.
    bool on_before_popup(const std::string& target_url);

private:
    void load_pending_url();

    std::vector<std::string> allowed_prefixes_;
    std::unique_ptr<CWebClient> client_;
    std::string pending_url_;
};

}  // namespace qelt::browser
