/*
 * Shows one document's page in a web view and answers the page's file requests and queries from
 * that document. Each document shown gets a fresh number, which goes into the page's address and
 * decides whether a finished build still counts. Content is built on a worker from a clone,
 * reported through the message sink and answered in on_content_built. The lock covers the
 * document, its number, the loading flag, the pending selection and the builds; calls into the web
 * view are made after it is released.
 */
#include "editor/document_preview.h"

#include <algorithm>
#include <any>
#include <atomic>

#include "browser/client_scheme_handler.h"
#include "browser/scheme_resource_table.h"
#include "editor/preview_page_rules.h"
#include "project/data_file.h"
#include "widgets/window_message_sink.h"

namespace qelt {

namespace {

// Each pane has a folder of its own, each document shown a number of its own.
std::atomic<std::uint32_t> panes_made = 0;
std::atomic<std::uint32_t> documents_shown = 0;

// Null both without a document and for a document without a processor, so callers need one test.
CFileFormatProcessor* processor_of(CDataFile* document) {
    return document == nullptr ? nullptr : document->processor.get();
}

}  // namespace

CDocumentPreview::CDocumentPreview(wxWindow* parent, std::uint32_t mode)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN), mode_(mode),
      prefix_(preview_prefix(++panes_made)) {
    // The payload is the address of the runner that finished; it only serves to find its build.
    builds_sink_ = std::make_shared<widgets::CWindowMessageSink>(*this, [this](unsigned message, const std::any& payload) {
        if (message == WM_PROGRESS_DONE) on_content_built(std::any_cast<const CTaskRunner*>(payload));
    });
    browser::scheme_resource_table().add_prefix_handler(
        prefix_, [this](std::vector<std::uint8_t>& out, const std::string& path) { return read_preview_file(out, path); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { lay_out(); });
}

// The file handler and the sink are cut off first, because both call into this object. Only then
// are the builds waited for and the view destroyed.
CDocumentPreview::~CDocumentPreview() {
    browser::scheme_resource_table().remove_prefix_handler(prefix_);
    builds_sink_->detach();
    // A build still running is waited for here (its runner joins): it holds only its own copy.
    content_builds_.clear();
    web_view_.reset();
}

bool CDocumentPreview::page_loading() const {
    std::lock_guard lock(lock_);
    return page_loading_;
}

// Does nothing until the view exists; navigate calls it again once it has made one.
void CDocumentPreview::lay_out() {
    if (web_view_ && web_view_->window() != nullptr)
        web_view_->window()->SetSize(GetClientSize());
}

void CDocumentPreview::set_document(CDataFile* document) {
    std::string url;
    {
        std::lock_guard lock(lock_);
        // Setting null on a new pane also ends here, so no view is made for it.
        if (document == document_)
            return;
        document_ = document;
        document_number_ = ++documents_shown;
        const CFileFormatProcessor* processor = processor_of(document);
        url = processor == nullptr ? "about:blank" : preview_page_url(processor->format_id, prefix_, document_number_);
    }
    // navigate takes the same lock, which is not recursive, so the call must stay outside the
    // block.
    navigate(url);
}

// The page stays on view, but its file requests and queries find no processor from now on.
void CDocumentPreview::clear_document() {
    std::lock_guard lock(lock_);
    document_ = nullptr;
}

void CDocumentPreview::navigate(const std::string& url) {
    if (!web_view_) {
        web_view_ = browser::make_web_view(this, true, {std::string(browser::client_scheme_origin) + prefix_});
        if (!web_view_)
            return;
        // The hooks are in place before load_url, so the first page's loading state and queries
        // reach them.
        web_view_->loading_state_hook = [this](bool is_loading) { on_loading_state_change(is_loading); };
        web_view_->query_hook = [this](const std::string& frame_url, const browser::PAGE_MESSAGE& query,
                                       const std::shared_ptr<browser::CQueryCallback>& callback) {
            return on_query(frame_url, query, callback);
        };
        lay_out();
    }
    {
        // Set before the load begins, so a selection made before the page reports its state is
        // held back.
        std::lock_guard lock(lock_);
        page_loading_ = true;
    }
    web_view_->load_url(url);
}

// The bytes go into out and the result is their type. An empty result covers no processor, no
// storage, a path that preview_storage_name does not accept and a file that cannot be read.
std::string_view CDocumentPreview::read_preview_file(std::vector<std::uint8_t>& out, const std::string& path) {
    std::lock_guard lock(lock_);
    CFileFormatProcessor* processor = processor_of(document_);
    if (processor == nullptr || !processor->preview_storage)
        return {};
    const std::optional<std::string_view> name = preview_storage_name(path, prefix_, document_number_);
    if (!name)
        return {};
    const char* type = processor->preview_storage->read_file(out, *name, mode_);
    return type == nullptr ? std::string_view() : std::string_view(type);
}

bool CDocumentPreview::on_query(const std::string& frame_url, const browser::PAGE_MESSAGE& query,
                                const std::shared_ptr<browser::CQueryCallback>& callback) {
    // Held for the whole query: the processor is in use throughout, and start_content_build
    // expects the lock.
    std::lock_guard lock(lock_);
    CFileFormatProcessor* processor = processor_of(document_);
    if (processor == nullptr || !is_preview_page(processor->format_id, frame_url, prefix_))
        return false;
    const PREVIEW_REQUEST request = parse_preview_request(query.request);
    switch (request.query) {
    case PREVIEW_QUERY::content:
        start_content_build(*processor, callback);
        return true;
    case PREVIEW_QUERY::select: {
        const std::optional<PAGE_POSITION> position = parse_page_position(processor->format_id, request.position);
        // An unreadable position and one that hits no unit both give -1 and share the failure
        // below.
        const int unit = position ? processor->find_unit_at(position->element_id, position->offset) : -1;
        if (unit < 0) {
            callback->failure(-1, incorrect_position_message);
            return true;
        }
        // Deferred to the event loop, where the lock is free again, so the handler may call back
        // into select_sentence.
        CallAfter([this, unit] {
            if (on_sentence_clicked)
                on_sentence_clicked(unit);
        });
        callback->success("OK");
        return true;
    }
    case PREVIEW_QUERY::other:
        break;
    }
    return false;
}

void CDocumentPreview::select_sentence(int unit) {
    std::string element;
    {
        std::lock_guard lock(lock_);
        const CFileFormatProcessor* processor = processor_of(document_);
        if (processor == nullptr)
            return;
        element = processor->get_unit_element_id(unit);
        if (element.empty())
            return;
        if (!web_view_ || page_loading_) {
            // Overwrites an earlier one: choosing units 5 and 8 during a load sends only the
            // element of 8.
            pending_selection_ = std::move(element);
            return;
        }
    }
    web_view_->send_message("select", {browser::BRIDGE_VALUE::string(std::move(element))});
}

void CDocumentPreview::start_content_build(CFileFormatProcessor& processor,
                                           std::shared_ptr<browser::CQueryCallback> callback) {
    // Older builds are only marked. Erasing one here would join its thread, making the caller wait
    // with the lock held.
    for (const auto& build : content_builds_)
        build->latest = false;
    auto build = std::make_unique<CONTENT_BUILD>();
    build->snapshot = processor.clone();
    build->callback = callback;
    build->document_number = document_number_;
    // The build lives on the heap, so this reference stays good for the worker when the pointer
    // moves into the vector and when the vector grows.
    CONTENT_BUILD& started = *build;
    const bool running = started.snapshot != nullptr &&
                         started.runner.start([&started, mode = mode_](CTaskProgress&) {
                             started.page = started.snapshot->get_preview_html(mode);
                         }, builds_sink_);
    // Without a clone or a started worker the content is made here from the live document, on the
    // calling thread and under the lock.
    if (!running) {
        callback->success(processor.get_preview_html(mode_));
        return;
    }
    // The lock is still held, so on_content_built cannot search the list before the build is in
    // it.
    content_builds_.push_back(std::move(build));
}

// At most one build carries the mark, since start_content_build clears it on the others first.
CDocumentPreview::CONTENT_BUILD* CDocumentPreview::latest_content_build() {
    const auto found = std::find_if(content_builds_.begin(), content_builds_.end(),
                                    [](const auto& build) { return build->latest; });
    return found == content_builds_.end() ? nullptr : found->get();
}

void CDocumentPreview::on_content_built(const CTaskRunner* runner) {
    // Declared outside the locked block, so a dropped build is destroyed, and its thread joined,
    // after the lock is released.
    std::unique_ptr<CONTENT_BUILD> done;
    {
        std::lock_guard lock(lock_);
        const auto found = std::find_if(content_builds_.begin(), content_builds_.end(),
                                        [runner](const auto& build) { return &build->runner == runner; });
        if (found == content_builds_.end())
            return;
        done = std::move(*found);
        content_builds_.erase(found);
        // A build that was replaced, or one made for document 3 when 4 is on show, ends here
        // without an answer.
        if (!done->latest || done->document_number != document_number_)
            return;
    }
    // The worker writes the page, so it is read only after the join.
    done->runner.join();
    done->callback->success(done->page);
}

bool CDocumentPreview::send_message(std::string_view name, const std::vector<std::string>& arguments) {
    {
        // The page has no content to change yet: the content is built again with the change.
        std::lock_guard lock(lock_);
        CFileFormatProcessor* processor = processor_of(document_);
        // The new build takes over the callback of the running one, so the page's single query is
        // answered with the changed content.
        if (CONTENT_BUILD* running = latest_content_build(); running != nullptr && processor != nullptr &&
                                                            running->document_number == document_number_) {
            start_content_build(*processor, running->callback);
            return true;
        }
    }
    if (!web_view_)
        return false;
    std::vector<browser::BRIDGE_VALUE> values;
    for (const std::string& argument : arguments)
        values.push_back(browser::BRIDGE_VALUE::string(argument));
    web_view_->send_message(name, values);
    return true;
}

void CDocumentPreview::on_loading_state_change(bool is_loading) {
    std::lock_guard lock(lock_);
    page_loading_ = is_loading;
    // Queued rather than called, because send_pending_selection takes the lock held here.
    if (!is_loading && pending_selection_)
        CallAfter(&CDocumentPreview::send_pending_selection);
}

void CDocumentPreview::send_pending_selection() {
    std::optional<std::string> element;
    {
        std::lock_guard lock(lock_);
        // Another load may have begun since this call was queued; the selection then waits for
        // that load to end.
        if (page_loading_ || !web_view_)
            return;
        // Empties the pending selection, so a second queued call sends nothing.
        element.swap(pending_selection_);
    }
    if (element)
        web_view_->send_message("select", {browser::BRIDGE_VALUE::string(std::move(*element))});
}

}  // namespace qelt
