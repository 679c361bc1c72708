#pragma once
// The preview pane above the sentence editor: the current document's page in a web view, served
// from the document's preview storage under the pane's own folder of the "client" scheme, kept in
// step with the sentence editor. A move in the editor selects the unit in the page (held back
// while the page loads, only the last one sent); a double-click in the page reports the unit
// under the pointer. The text page's content (hundreds of milliseconds for a long text) is built
// on a worker from a copy of the document as it stands.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <wx/panel.h>

#include "base/task_runner.h"
#include "browser/web_view.h"

namespace qelt {

namespace widgets {
class CWindowMessageSink;
}

class CDataFile;
class CFileFormatProcessor;

class CDocumentPreview : public wxPanel {
public:
    // `mode` goes to the processor's page and file calls.
    explicit CDocumentPreview(wxWindow* parent, std::uint32_t mode = 0);
    ~CDocumentPreview() override;

    // Shows the document's page (none: "about:blank"); the document shown already stays as it is.
    void set_document(CDataFile* document);
    // Forgets the document without loading anything (before the documents go).
    void clear_document();
    // Selects the unit in the page, now or once the page has loaded.
    void select_sentence(int unit);
    // Calls the page function registered under the name with the texts; false without a page.
    // While the text page's content is being built, the change goes into a new build instead.
    bool send_message(std::string_view name, const std::vector<std::string>& arguments);

    // The unit of a double-click in the page; called from the event loop.
    std::function<void(int unit)> on_sentence_clicked;

    const std::string& prefix() const { return prefix_; }
    // Null until the first document.
    browser::CWebView* web_view() const { return web_view_.get(); }
    bool page_loading() const;

private:
    void navigate(const std::string& url);
    std::string_view read_preview_file(std::vector<std::uint8_t>& out, const std::string& path);
    bool on_query(const std::string& frame_url, const browser::PAGE_MESSAGE& query,
                  const std::shared_ptr<browser::CQueryCallback>& callback);
    void on_loading_state_change(bool is_loading);
    void send_pending_selection();
    void lay_out();

    // One build of the text page's content, answered to the page's query when it is still the
    // latest build of the document shown.
    struct CONTENT_BUILD {
        std::unique_ptr<CFileFormatProcessor> snapshot;
        std::string page;
        std::shared_ptr<browser::CQueryCallback> callback;
        std::uint32_t document_number = 0;
        bool latest = true;
        // Last, so that it goes first: its thread is joined before what the thread uses goes.
        CTaskRunner runner;
    };
    // With the lock held: builds the content for the query from a copy of the document, replacing
    // any build still running; answers at once when the document cannot be copied.
    void start_content_build(CFileFormatProcessor& processor, std::shared_ptr<browser::CQueryCallback> callback);
    CONTENT_BUILD* latest_content_build();
    void on_content_built(const CTaskRunner* runner);

    const std::uint32_t mode_;
    const std::string prefix_;
    std::unique_ptr<browser::CWebView> web_view_;

    // Guards what the scheme's handler and the page's queries read.
    mutable std::mutex lock_;
    CDataFile* document_ = nullptr;
    std::uint32_t document_number_ = 0;
    bool page_loading_ = true;
    std::optional<std::string> pending_selection_;
    std::vector<std::unique_ptr<CONTENT_BUILD>> content_builds_;
    // Where the builds report back; detached before the pane goes, so a late build is dropped.
    std::shared_ptr<widgets::CWindowMessageSink> builds_sink_;
};

}  // namespace qelt
