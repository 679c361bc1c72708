#include "browser/client_scheme_host.h"

#include "browser/client_scheme_handler.h"
#include "grid/wx_text.h"

#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/stream.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include <chrono>
#include <memory>

namespace qelt::browser {

namespace {

// The response of one request, read by the web view in pieces.
class CClientResponseStream : public wxInputStream {
public:
    explicit CClientResponseStream(std::unique_ptr<ClientSchemeHandler> handler) : handler_(std::move(handler)) {}

    wxFileOffset GetLength() const override { return static_cast<wxFileOffset>(handler_->response_length()); }
    bool IsSeekable() const override { return false; }

protected:
    size_t OnSysRead(void* buffer, size_t size) override {
        const std::size_t count = handler_->read_response(static_cast<std::uint8_t*>(buffer), size);
        if (count == 0) m_lasterror = wxSTREAM_EOF;
        return count;
    }

private:
    std::unique_ptr<ClientSchemeHandler> handler_;
};

class CClientSchemeWebHandler : public wxWebViewHandler {
public:
    CClientSchemeWebHandler() : wxWebViewHandler("client") {}

    wxFSFile* GetFile(const wxString& uri) override {
        auto handler = std::make_unique<ClientSchemeHandler>();
        if (!handler->process_request(uri.utf8_string())) return nullptr;
        const wxString mime_type = grid::utf8_to_wx(handler->mime_type());
        return new wxFSFile(new CClientResponseStream(std::move(handler)), uri, mime_type, wxEmptyString,
                            wxDateTime::Now());
    }
};

// Never shown, and no reason to keep the program running once the last real window is closed.
// The toolkit then closes it too, which it survives: it goes only with the toolkit's clean-up.
class CClientSchemeFrame : public wxFrame {
public:
    CClientSchemeFrame() : wxFrame(nullptr, wxID_ANY, wxEmptyString) {
        view_ = wxWebView::New(this, wxID_ANY);
        view_->RegisterHandler(wxSharedPtr<wxWebViewHandler>(new CClientSchemeWebHandler()));
        Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent&) {});
    }
    ~CClientSchemeFrame() override;

    bool ShouldPreventAppExit() const override { return false; }
    wxWebView* view() const { return view_; }

private:
    wxWebView* view_ = nullptr;
};

CClientSchemeFrame* scheme_frame = nullptr;

CClientSchemeFrame::~CClientSchemeFrame() {
    if (scheme_frame == this) scheme_frame = nullptr;
}

}  // namespace

void start_client_scheme() {
    if (scheme_frame == nullptr) scheme_frame = new CClientSchemeFrame();
}

void stop_client_scheme() {
    if (scheme_frame == nullptr) return;
    // The frame's own view is its only child once the kept views are gone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (scheme_frame->GetChildren().size() > 1 && std::chrono::steady_clock::now() < deadline) {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
}

wxWebView* client_scheme_view() { return scheme_frame == nullptr ? nullptr : scheme_frame->view(); }

void keep_closed_web_view(wxWebView* view) {
    view->Hide();
    if (scheme_frame != nullptr) view->Reparent(scheme_frame);
}

}  // namespace qelt::browser
