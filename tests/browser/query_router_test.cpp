/*
 * Follows a query from the page to its answer. JSON text enters through on_page_message, the hook
 * receives the parsed query with a callback, and what the callback is told leaves as a script
 * through the function the router was built with. The fixture collects those scripts and the
 * callbacks that are answered later. A query counts as open until it is answered, fails, is
 * cancelled or loses its id to a newer one; a persistent one survives its successes.
 */
#include "browser/query_router.h"

#include "browser/client_scheme_handler.h"
#include "browser/large_answers.h"
#include "browser/scheme_resource_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qelt::browser {
namespace {

class QueryRouter : public ::testing::Test {
protected:
    // Declared before the router, whose function writes here, so it is built earlier and destroyed
    // later than the router.
    std::vector<std::string> scripts;
    CQueryRouter router{[this](const std::string& script) { scripts.push_back(script); }};
    // Keeps callbacks alive after the hook returns, which lets a test answer late or ask whether
    // the query is still open.
    std::vector<std::shared_ptr<CQueryCallback>> kept;
};

TEST_F(QueryRouter, UntakenQueriesFailWithTheDefaultError) {
    router.on_page_message(R"({"query":1,"request":"Message:x"})");
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0], query_failure_script(1, query_unhandled_code, query_unhandled_message));

    // A hook that returns false declines the query, which ends the same way as having no hook:
    // default error, nothing left open.
    router.set_hook([](const PAGE_MESSAGE&, const std::shared_ptr<CQueryCallback>&) { return false; });
    router.on_page_message(R"({"query":2,"request":"Message:x"})");
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[1], query_failure_script(2, query_unhandled_code, query_unhandled_message));
    EXPECT_EQ(router.open_query_count(), 0u);
}

TEST_F(QueryRouter, HookAnswersNowOrLater) {
    std::vector<PAGE_MESSAGE> seen;
    router.set_hook([&](const PAGE_MESSAGE& query, const std::shared_ptr<CQueryCallback>& callback) {
        seen.push_back(query);
        // This answer is given before the hook has returned true, so the callback has to work
        // while the router is still inside the hook.
        if (query.request == "now") callback->success("[]");
        else kept.push_back(callback);
        return true;
    });
    router.on_page_message(R"({"query":1,"request":"now"})");
    router.on_page_message(R"({"query":2,"request":"later"})");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].query_id, 2);
    EXPECT_EQ(seen[1].request, "later");
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0], query_success_script(1, "[]"));
    // Query 1 is already answered; only query 2, whose callback was kept, is still open.
    EXPECT_EQ(router.open_query_count(), 1u);

    kept[0]->failure(3, "busy");
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[1], query_failure_script(2, 3, "busy"));
    // A one-time query answers once.
    kept[0]->success("late");
    EXPECT_EQ(scripts.size(), 2u);
    EXPECT_EQ(router.open_query_count(), 0u);
}

TEST_F(QueryRouter, PersistentQueriesStayOpenUntilTheyFail) {
    router.set_hook([&](const PAGE_MESSAGE&, const std::shared_ptr<CQueryCallback>& callback) {
        kept.push_back(callback);
        return true;
    });
    router.on_page_message(R"({"query":4,"request":"watch","persistent":true})");
    kept[0]->success("one");
    kept[0]->success("two");
    EXPECT_TRUE(kept[0]->is_open());
    // Failure ends a persistent query, so "three" is dropped and the scripts stay at three: two
    // successes and the failure.
    kept[0]->failure(1, "end");
    kept[0]->success("three");
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[1], query_success_script(4, "two"));
    EXPECT_EQ(scripts[2], query_failure_script(4, 1, "end"));
}

TEST_F(QueryRouter, CancelledAndAbandonedQueriesGetNoAnswer) {
    router.set_hook([&](const PAGE_MESSAGE&, const std::shared_ptr<CQueryCallback>& callback) {
        kept.push_back(callback);
        return true;
    });
    router.on_page_message(R"({"query":1,"request":"a","persistent":true})");
    router.on_page_message(R"({"query":2,"request":"b"})");
    router.on_page_message(R"({"cancel":1})");
    // No query has the id 99, so this changes nothing: query 2 is still open below.
    router.on_page_message(R"({"cancel":99})");
    EXPECT_FALSE(kept[0]->is_open());
    kept[0]->success("x");
    EXPECT_EQ(router.open_query_count(), 1u);

    // Closes the remaining query without sending a script, and its later success is dropped too.
    router.cancel_all();
    kept[1]->success("y");
    EXPECT_TRUE(scripts.empty());
    EXPECT_EQ(router.open_query_count(), 0u);
}

TEST_F(QueryRouter, MalformedMessagesAreIgnored) {
    bool called = false;
    // The assignment yields true, so the hook notes the call and takes the query in one
    // expression.
    router.set_hook([&](const PAGE_MESSAGE&, const std::shared_ptr<CQueryCallback>&) { return called = true; });
    // In turn: no text, no object, an id that is a string, a missing request, and an array. None
    // of them reaches the hook or gets an error script.
    for (const char* text : {"", "null", R"({"query":"1","request":"x"})", R"({"query":1})", "[1,2]"})
        router.on_page_message(text);
    EXPECT_FALSE(called);
    EXPECT_TRUE(scripts.empty());
}

TEST_F(QueryRouter, AReusedIdClosesTheOlderQuery) {
    router.set_hook([&](const PAGE_MESSAGE&, const std::shared_ptr<CQueryCallback>& callback) {
        kept.push_back(callback);
        return true;
    });
    // Both messages use id 1. The second closes the first callback without an answer, so the count
    // stays at 1 and a late answer cannot reach the wrong query.
    router.on_page_message(R"({"query":1,"request":"first"})");
    router.on_page_message(R"({"query":1,"request":"second"})");
    EXPECT_FALSE(kept[0]->is_open());
    EXPECT_TRUE(kept[1]->is_open());
    EXPECT_EQ(router.open_query_count(), 1u);
}

// A long answer to a page of the client scheme waits under an address the page reads once; a
// page of another origin could not read it and gets the answer as a script.
TEST_F(QueryRouter, ALongAnswerOfAClientPageGoesByAddressAndIsServedOnce) {
    // The two lengths sit on either side of the limit: exactly large_answer_bytes still goes
    // inside the script, one byte more goes by address.
    const std::string long_answer(large_answer_bytes + 1, 'a');
    const std::string short_answer(large_answer_bytes, 'b');
    router.set_hook([&](const PAGE_MESSAGE& query, const std::shared_ptr<CQueryCallback>& callback) {
        callback->success(query.request == "long" ? long_answer : short_answer);
        return true;
    });
    router.set_client_page(true);
    router.on_page_message(R"({"query":1,"request":"short"})");
    router.on_page_message(R"({"query":2,"request":"long"})");
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0], query_success_script(1, short_answer));
    // Everything in the script up to the path is known; the path itself is chosen at run time and
    // has to be cut out.
    const std::string lead = std::string("window.__qeltQueryAnswerAt(2,\"") + std::string(client_scheme_origin);
    const std::size_t at = scripts[1].find(lead);
    ASSERT_NE(at, std::string::npos) << scripts[1];
    const std::size_t start = at + lead.size();
    // Takes the text from the end of the lead to the next quote, without the origin, because the
    // resource table is asked by path.
    const std::string path(scripts[1].substr(start, scripts[1].find('"', start) - start));
    EXPECT_TRUE(path.starts_with(large_answer_folder));
    // Rebuilding the whole script from the extracted path shows that nothing else stands before or
    // after it.
    EXPECT_EQ(scripts[1], query_success_at_script(2, std::string(client_scheme_origin) + path));
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(scheme_resource_table().find(bytes, path), "text/plain; charset=utf-8");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), long_answer);
    // The first find used the entry up, so the same path now gives an empty type, as does a name
    // in the folder that was never handed out.
    EXPECT_TRUE(scheme_resource_table().find(bytes, path).empty()) << "served twice";
    EXPECT_TRUE(scheme_resource_table().find(bytes, std::string(large_answer_folder) + "guessed").empty());

    // The same long answer now travels inside the script: the kind of page decides as well as the
    // length.
    router.set_client_page(false);
    router.on_page_message(R"({"query":3,"request":"long"})");
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[2], query_success_script(3, long_answer));
}

}  // namespace
}  // namespace qelt::browser
