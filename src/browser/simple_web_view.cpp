/*
 * Creates the web view and its client on the first navigate and reuses them for later URLs. A
 * popup request from the page is turned into a delayed load in the same view, with pending_url_
 * carrying the target from the hook to the event loop.
 */
#include "browser/simple_web_view.h"

#include "grid/wx_text.h"

#include <wx/sizer.h>
#include <wx/webview.h>

namespace qelt::browser {

CSimpleWebView::CSimpleWebView(wxWindow* parent, std::vector<std::string> allowed_prefixes)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      allowed_prefixes_(std::move(allowed_prefixes)) {
    SetSizer(new wxBoxSizer(wxVERTICAL));
}

CSimpleWebView::~CSimpleWebView() {
    // Runs while client_ still exists; the base class destroys the panel's child windows only
    // after the members.
    if (client_) client_->close_browser();
}

void CSimpleWebView::navigate(const std::string& url) {
    if (browser() != nullptr) {
        client_->load_url(url);
        return;
    }
    wxWebView* view = create_web_view(this);
    GetSizer()->Add(view, 1, wxEXPAND);
    Layout();
    client_ = std::make_unique<CWebClient>(view, allowed_prefixes_);
    client_->popup_hook = [this](const std::string& target_url) { return on_before_popup(target_url); };
    // Copied once, when the client is made, so a hook set later does not reach it.
    if (query_hook) client_->query_hook = query_hook;
    client_->load_url(url);
}

bool CSimpleWebView::on_before_popup(const std::string& target_url) {
    // A second popup before the event loop runs replaces the first target.
    pending_url_ = target_url;
    CallAfter(&CSimpleWebView::load_pending_url);
    return true;
}

void CSimpleWebView::load_pending_url() {
    if (pending_url_.empty()) return;
    if (wxWebView* view = browser()) view->LoadURL(grid::utf8_to_wx(pending_url_));
}

}  // namespace qelt::browser
