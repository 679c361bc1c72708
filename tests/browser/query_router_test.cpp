#include "browser/query_router.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qelt::browser {
namespace {

class QueryRouter : public ::testing::Test {
protected:
    std::vector<std::string> scripts;
    CQueryRouter router{[this](const std::string& script) { scripts.push_back(script); }};
    std::vector<std::shared_ptr<CQueryCallback>> kept;
};

TEST_F(QueryRouter, UntakenQueriesFailWithTheDefaultError) {
    router.on_page_message(R"({"query":1,"request":"Message:x"})");
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0], query_failure_script(1, query_unhandled_code, query_unhandled_message));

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
    router.on_page_message(R"({"cancel":99})");
    EXPECT_FALSE(kept[0]->is_open());
    kept[0]->success("x");
    EXPECT_EQ(router.open_query_count(), 1u);

    router.cancel_all();
    kept[1]->success("y");
    EXPECT_TRUE(scripts.empty());
    EXPECT_EQ(router.open_query_count(), 0u);
}

TEST_F(QueryRouter, MalformedMessagesAreIgnored) {
    bool called = false;
    router.set_hook([&](const PAGE_MESSAGE&, const std::shared_ptr<CQueryCallback>&) { return called = true; });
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
    router.on_page_message(R"({"query":1,"request":"first"})");
    router.on_page_message(R"({"query":1,"request":"second"})");
    EXPECT_FALSE(kept[0]->is_open());
    EXPECT_TRUE(kept[1]->is_open());
    EXPECT_EQ(router.open_query_count(), 1u);
}

}  // namespace
}  // namespace qelt::browser
