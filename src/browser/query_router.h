#pragma once
// The program's side of the pages' queries: each query posted by a page goes to the view's hook
// with a callback through which the view answers it, now or later; an unanswered query fails.

#include "browser/script_bridge.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace qelt::browser {

// The code and text a page's failure function gets for a query that no handler took.
inline constexpr int query_unhandled_code = -1;
inline constexpr std::string_view query_unhandled_message = "The query was not handled";

class CQueryRouter;

// The answer channel of one query. A one-time query ends with its first answer; a persistent
// one stays open for further successes until a failure. Answers after the end, or after the page
// cancelled the query or went away, are dropped.
class CQueryCallback {
public:
    void success(std::string_view response);
    void failure(int error_code, std::string_view error_message);
    bool is_open() const { return open_; }

private:
    friend class CQueryRouter;
    CQueryCallback(std::function<void(const std::string&)> run_script, std::int64_t query_id, bool persistent,
                   bool client_page)
        : run_script_(std::move(run_script)), query_id_(query_id), persistent_(persistent), client_page_(client_page) {}

    std::function<void(const std::string&)> run_script_;
    std::int64_t query_id_;
    bool persistent_;
    // A page of the client scheme reads a long answer from its address (large_answers.h); a page
    // of another origin may not, and gets it as a script.
    bool client_page_;
    bool open_ = true;
};

class CQueryRouter {
public:
    // Takes a query: true when the hook will answer it through the callback.
    using QueryHook = std::function<bool(const PAGE_MESSAGE& query, const std::shared_ptr<CQueryCallback>& callback)>;

    // `run_script` runs a script in the page's main frame.
    explicit CQueryRouter(std::function<void(const std::string&)> run_script) : run_script_(std::move(run_script)) {}

    void set_hook(QueryHook hook) { hook_ = std::move(hook); }
    // Whether the page shown now is one of the client scheme (its long answers go by address).
    void set_client_page(bool client_page) { client_page_ = client_page; }

    // A text the page posted: a query goes to the hook and fails when the hook does not take it;
    // a cancel closes its query. Malformed texts are ignored.
    void on_page_message(std::string_view text);

    // The page is going away: every open query is closed without an answer.
    void cancel_all();

    std::size_t open_query_count();

private:
    void forget_closed();

    std::function<void(const std::string&)> run_script_;
    QueryHook hook_;
    bool client_page_ = false;
    std::map<std::int64_t, std::shared_ptr<CQueryCallback>> open_queries_;
};

}  // namespace qelt::browser
