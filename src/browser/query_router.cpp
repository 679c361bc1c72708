/*
 * Tracks the queries a page has open and sends their answers back as scripts. A posted text is
 * parsed, given a callback in open_queries_ and offered to the hook, and the callback turns the
 * answer into a script for run_script_. Both sides share the open_ flag: the router clears it on
 * cancel, id reuse or cancel_all, the callback on a final answer, after which forget_closed
 * removes the entry.
 */
#include "browser/query_router.h"

#include "browser/large_answers.h"

namespace qelt::browser {

void CQueryCallback::success(std::string_view response) {
    if (!open_) return;
    if (!persistent_) open_ = false;
    if (client_page_ && response.size() > large_answer_bytes) {
        run_script_(query_success_at_script(query_id_, keep_large_answer(std::string(response))));
        return;
    }
    run_script_(query_success_script(query_id_, response));
}

void CQueryCallback::failure(int error_code, std::string_view error_message) {
    if (!open_) return;
    open_ = false;
    run_script_(query_failure_script(query_id_, error_code, error_message));
}

void CQueryRouter::on_page_message(std::string_view text) {
    forget_closed();
    const std::optional<PAGE_MESSAGE> message = parse_page_message(text);
    if (!message) return;
    if (message->cancel) {
        const auto found = open_queries_.find(message->query_id);
        if (found == open_queries_.end()) return;
        found->second->open_ = false;
        open_queries_.erase(found);
        return;
    }
    // A page that reuses the id of an open query replaces it: the old one can no longer be told apart.
    if (const auto found = open_queries_.find(message->query_id); found != open_queries_.end()) {
        found->second->open_ = false;
        open_queries_.erase(found);
    }
    auto callback = std::shared_ptr<CQueryCallback>(
        new CQueryCallback(run_script_, message->query_id, message->persistent, client_page_));
    open_queries_.emplace(message->query_id, callback);
    const bool taken = hook_ && hook_(*message, callback);
    // When the hook has already answered a one-time query and still returns false, the callback is
    // closed and this failure is dropped.
    if (!taken) callback->failure(query_unhandled_code, query_unhandled_message);
    forget_closed();
}

void CQueryRouter::cancel_all() {
    // The view may still hold these callbacks, so each is closed before the map lets go of it.
    for (auto& [id, callback] : open_queries_) callback->open_ = false;
    open_queries_.clear();
}

std::size_t CQueryRouter::open_query_count() {
    forget_closed();
    return open_queries_.size();
}

void CQueryRouter::forget_closed() {
    std::erase_if(open_queries_, [](const auto& entry) { return !entry.second->is_open(); });
}

}  // namespace qelt::browser
