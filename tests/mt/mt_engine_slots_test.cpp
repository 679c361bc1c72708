/*
 * Drives CMTEngineManager from a posted request to the answer in a callback, with the test thread
 * waiting on CResults. Request intervals are measured on a manual clock, so a test decides when
 * time passes and sleeps for real only to see that nothing arrives. The local engine is a test
 * double that the manager owns and the fixture watches through a bare pointer. The remote engine
 * is a script handed over by a fetch function, and some tests let it talk to peer processes.
 * Fixture tests build the manager first, mostly through start(), and post afterwards.
 */
#include "mt/mt_engine_manager.h"
#include "mt/script/online_engine.h"
#include "mt/script/script_api.h"
#include "mt/script_fixture.h"

#include "base/settings_store.h"
#include "server/account_peer.h"
#include "testing/peer_process.h"
#include "testing/temp_dir.h"
#include "testing/test_ca.h"
#include "testing/test_home.h"
#include "testing/test_translation_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qelt::mt {
namespace {

using namespace std::chrono_literals;
using qelt::testing::CTestTranslationEngine;
using testing::fixture_script;

// One call of a callback. CResults fills it by position, so the field order has to match {key, id,
// error, text}. An error of nullopt means success.
struct RESULT {
    std::string key;
    std::uint32_t request_id;
    MT_ERROR error;
    std::string text;
};

// What reached a callback, for the test thread to wait on.
class CResults {
public:
    // The function holds a bare pointer to this object, so the object has to live for as long as
    // the callback may still be called.
    MT_RESULT_CALLBACK callback() {
        return [this](const std::string& key, std::uint32_t id, const MT_ERROR& error, const std::string& text) {
            const std::lock_guard guard(lock_);
            results_.push_back({key, id, error, text});
            arrived_.notify_all();
        };
    }
    // The count is the total since the last clear(), not the number of new arrivals, and results
    // that came before the call count too. Gives false once the timeout has passed in real time,
    // whatever the manual clock shows.
    bool wait_for(std::size_t count, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock lock(lock_);
        return arrived_.wait_for(lock, timeout, [&] { return results_.size() >= count; });
    }
    // Hands out a copy, so a test can index it without the lock while more results arrive.
    std::vector<RESULT> all() {
        const std::lock_guard guard(lock_);
        return results_;
    }
    void clear() {
        const std::lock_guard guard(lock_);
        results_.clear();
    }
    std::size_t size() {
        const std::lock_guard guard(lock_);
        return results_.size();
    }

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<RESULT> results_;
};

// Builds the engine list script with local at index 0 and remote at index 1, the order in which
// tests index the settings. The params text goes unescaped into a JSON array inside a
// single-quoted Lua string, so it must be comma-separated JSON objects without single quotes, such
// as {"path": "/m"}, {"QPS": 100}.
std::string local_choice(std::string_view params) {
    return "function get_engine_list(v) return '[{\"local\": {\"name\": \"Local\", \"param\": [" + std::string(params) +
           "]}}, {\"remote\": {\"name\": \"Remote\", \"param\": [{\"secret_key\": \"\"}, {\"host\": \"\"}]}}]' end\n"
           "function get_engine() return '$remote$' end";
}

class MtEngineSlotsTest : public ::testing::Test {
protected:
    // The tick source is set before a test can build a manager, so request times are taken from
    // clock_ from the start.
    void SetUp() override { set_tick_source(&clock_); }
    void TearDown() override {
        // The manager has to end first: its worker may still be reading the clock or calling into
        // results_. Only then can the tick source be taken away.
        manager_.reset();
        set_tick_source(nullptr);
    }

    // Builds a new manager, loads its engine list and registers results_ as the default callback.
    // It can be called again within a test; callback_ and engine_ then belong to the newer
    // manager.
    CMTEngineManager& start(std::string_view params = R"({"path": "/models/a"})",
                            std::function<std::string(std::string_view, std::string&)> fetch = {},
                            const SCRIPT_LIMITS& engine_limits = testing::small_limits()) {
        MT_ENGINE_SOURCES sources;
        sources.make_local_engine = [this] {
            auto engine = std::make_unique<CTestTranslationEngine>();
            // Differs from the default of 5000, so the proxy test can tell a copied value from one
            // left alone.
            engine->max_request_length = 1234;
            engine->single_mode_only = true;
            // Noted before ownership passes to the manager. engine_ is null until this factory has
            // run and is not valid after the manager is gone, so tests use it only after a first
            // result or a proxy call.
            engine_ = engine.get();
            return engine;
        };
        sources.fetch_engine_script = std::move(fetch);
        sources.engine_limits = engine_limits;
        manager_ = std::make_unique<CMTEngineManager>(settings_, nullptr, std::move(sources));
        manager_->load_engine_list(local_choice(params));
        callback_ = manager_->register_callback(results_.callback());
        return *manager_;
    }
    // A callback of 0 stands for the fixture's own. The post must be accepted, so tests that
    // expect a refusal call post_request themselves. The returned id lets a test match a result to
    // its request.
    std::uint32_t post(std::string text, std::string_view key = "local", bool replace = true,
                       std::uint32_t callback = 0) {
        const std::uint32_t id = manager_->next_request_id();
        EXPECT_TRUE(manager_->post_request(key, callback ? callback : callback_, id, std::move(text), "en", "zh", replace));
        return id;
    }
    // Waits for `count` results of `results` while time runs fast.
    bool wait_with_running_clock(CResults& results, std::size_t count) {
        std::atomic<bool> done = false;
        // Moves the clock 100 ticks about every 2 ms. One jump would not do for several queued
        // requests, as each engine call begins a new interval.
        std::thread mover([&] {
            while (!done) {
                clock_.advance(100);
                std::this_thread::sleep_for(2ms);
            }
        });
        const bool arrived = results.wait_for(count);
        // Also done when the wait timed out: the mover must be joined before its thread object
        // goes away, and the clock must stand still again for the steps that follow.
        done = true;
        mover.join();
        return arrived;
    }
    // True when nothing more arrives for a while.
    bool stays_at(std::size_t count) {
        // The manual clock does not move during this sleep, so a request held back by its interval
        // stays held. The check looks at results_ alone and also fails when too many results have
        // already come.
        std::this_thread::sleep_for(150ms);
        return results_.size() == count;
    }

    // Members are destroyed in reverse order, so home_ is there before settings_ and outlives it,
    // and the clock and the results outlive the manager.
    qelt::testing::TestHome home_;
    CSettingsStore settings_;
    CManualTickSource clock_{50000};
    CResults results_;
    std::unique_ptr<CMTEngineManager> manager_;
    CTestTranslationEngine* engine_ = nullptr;
    std::uint32_t callback_ = 0;
};

TEST_F(MtEngineSlotsTest, FirstRequestGoesAtOnceTheNextMissWaitsItsInterval) {
    struct Case {
        const char* qps;
        TICK interval;
    };
    // A whole QPS from 1 to 100 divides 1000 ticks: 5 gives 200 and 100 gives 10. No entry, 0, 101
    // and the string "5" all fall back to 1000.
    const Case cases[] = {
        {R"(, {"QPS": 5})", 200}, {"", 1000}, {R"(, {"QPS": 0})", 1000}, {R"(, {"QPS": 101})", 1000},
        {R"(, {"QPS": "5"})", 1000}, {R"(, {"QPS": 100})", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qps);
        // results_ outlives the rounds and the waits below count totals, so each round has to
        // start from zero.
        results_.clear();
        start(std::string(R"({"path": "/models/a"})") + c.qps);
        const std::uint32_t first = post("a");
        ASSERT_TRUE(results_.wait_for(1));
        post("a", "local", false);  // a hit: answered without waiting
        ASSERT_TRUE(results_.wait_for(2));
        // Not in the cache, so it must wait for the engine, which was last called at the present
        // tick. With an interval of 200, nothing may come after 199 ticks and the answer must come
        // with one more.
        post("b");
        EXPECT_TRUE(stays_at(2));
        clock_.advance(c.interval - 1);
        EXPECT_TRUE(stays_at(2));
        clock_.advance(1);
        ASSERT_TRUE(results_.wait_for(3));
        const auto results = results_.all();
        EXPECT_EQ(results[0].request_id, first);
        EXPECT_EQ(results[0].text, "T(a)");
        EXPECT_EQ(results[1].text, "T(a)");
        EXPECT_EQ(results[2].text, "T(b)");
        const auto calls = engine_->calls();
        // Three results but two engine calls: the repeated "a" never reached the engine.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].tick - calls[0].tick, c.interval);
        // Ends this round's worker before the next round clears results_, so no late result can
        // slip into the new count.
        manager_.reset();
    }
}

TEST_F(MtEngineSlotsTest, ReplaceDropsOnlyTheSameViewsQueuedRequest) {
    start(R"({"path": "/m"}, {"QPS": 100})");
    // Makes sure the engine exists before hold() is called on it. Its call also begins an
    // interval, which the 1000 ticks below let pass so that "one" can start at once.
    post("warm up");
    ASSERT_TRUE(results_.wait_for(1));
    const std::uint32_t other = manager_->register_callback(results_.callback());
    engine_->hold();
    clock_.advance(1000);
    const std::uint32_t running = post("one");
    // Waits until "one" is inside the held engine; the warm-up was the first call. Posted any
    // earlier, "two" could replace "one" while it was still queued.
    ASSERT_TRUE(engine_->wait_for_calls(2, 5s));
    post("two");
    // Takes the place of "two", which is queued for the same callback. "one" is already running
    // and is not dropped.
    const std::uint32_t kept = post("three");
    // Replacing is on here too, but this request belongs to another callback, so "three" stays in
    // the queue.
    const std::uint32_t theirs = post("four", "local", true, other);
    engine_->release();
    // The four are the warm-up, "one", "three" and "four"; an answer for "two" would be a fifth.
    ASSERT_TRUE(wait_with_running_clock(results_, 4));
    EXPECT_TRUE(stays_at(4));
    const auto results = results_.all();
    EXPECT_EQ(results[1].request_id, running);
    EXPECT_EQ(results[1].text, "T(one)");
    EXPECT_EQ(results[2].request_id, kept);
    EXPECT_EQ(results[3].request_id, theirs);
}

TEST_F(MtEngineSlotsTest, CachedTextsComeWithoutErrorFailuresAreNotCached) {
    start(R"({"path": "/m"}, {"QPS": 100})");
    post("x");
    ASSERT_TRUE(results_.wait_for(1));
    // Set after "x" has been cached, so a second "x" without an error proves that the engine was
    // not asked.
    engine_->fail_text("x");
    engine_->fail_text("y");
    post("x");
    ASSERT_TRUE(results_.wait_for(2));
    // QPS 100 means 10 ticks between engine calls. The repeated "x" needed no such step, as a
    // cache hit does not wait.
    clock_.advance(10);
    post("y");
    ASSERT_TRUE(results_.wait_for(3));
    engine_->clear_failures();
    clock_.advance(10);
    // Had the failure been stored, this post would get "failed: y" again instead of a new call.
    post("y");
    ASSERT_TRUE(results_.wait_for(4));
    const auto results = results_.all();
    EXPECT_EQ(results[1].error, std::nullopt);
    EXPECT_EQ(results[1].text, "T(x)");
    EXPECT_EQ(results[2].error, "failed: y");
    EXPECT_EQ(results[3].error, std::nullopt);
    EXPECT_EQ(results[3].text, "T(y)");
    // The calls are "x", the failing "y" and the second "y".
    EXPECT_EQ(engine_->calls().size(), 3u);
}

TEST_F(MtEngineSlotsTest, AfterUnregisteringNothingArrivesNotEvenARunningRequest) {
    start();
    post("warm up");
    ASSERT_TRUE(results_.wait_for(1));
    engine_->hold();
    clock_.advance(1000);
    post("running");
    // Only now is one request surely inside the engine, so the unregistering below meets one
    // running and one queued request.
    ASSERT_TRUE(engine_->wait_for_calls(2, 5s));
    post("queued", "local", false);
    manager_->unregister_callback(callback_);
    engine_->release();
    CResults others;
    const std::uint32_t other = manager_->register_callback(others.callback());
    post("after", "local", false, other);
    ASSERT_TRUE(wait_with_running_clock(others, 1));
    // results_ still holds just the warm-up. The answer to "running" was withheld although the
    // engine finished it, and "after" went to the other callback.
    EXPECT_TRUE(stays_at(1));
    EXPECT_EQ(engine_->calls().size(), 3u);  // the queued request of the gone view never ran
}

TEST_F(MtEngineSlotsTest, SettingsReachTheEngineAndAChangedModelEmptiesTheCaches) {
    start(R"({"path": "/m1"}, {"QPS": 100})");
    post("a");
    ASSERT_TRUE(results_.wait_for(1));
    // Only the path is handed to the engine; QPS is not among its parameters.
    EXPECT_EQ(engine_->parameters(), std::vector<std::string>{"path=/m1"});
    // From here the engine would answer differently, so the old "T(a)" can only come from the
    // cache.
    engine_->set_answer("a", "new answer");
    post("a");
    ASSERT_TRUE(results_.wait_for(2));
    EXPECT_EQ(results_.all()[1].text, "T(a)");  // from the cache

    auto settings = manager_->get_engine_settings();
    // The first parameter of the local entry is its path. The settings are a copy, so nothing
    // changes until apply_settings.
    settings[0].params[0].value = std::string("/m2");
    manager_->apply_settings(settings);
    clock_.advance(10);
    post("a");
    ASSERT_TRUE(results_.wait_for(3));
    EXPECT_EQ(results_.all()[2].text, "new answer");
    // Both paths were set on one engine object: a changed model sets the parameter again and does
    // not build a new engine.
    EXPECT_EQ(engine_->parameters(), (std::vector<std::string>{"path=/m1", "path=/m2"}));
}

TEST_F(MtEngineSlotsTest, TheProxyForwardsOnTheCallersThread) {
    start(R"({"path": "/m"})");
    auto proxy = manager_->create_local_proxy();
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->max_request_length, 1234);
    EXPECT_TRUE(proxy->single_mode_only);
    EXPECT_FALSE(proxy->is_batch_mode());
    std::string result;
    // Goes straight to the engine with no callback, queue or clock step, and the answer is there
    // when the call returns.
    EXPECT_EQ(proxy->translate(result, "direct", "en", "zh"), std::nullopt);
    EXPECT_EQ(result, "T(direct)");
    const auto calls = engine_->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
    // The stored path has reached the engine although no request was ever posted.
    EXPECT_EQ(engine_->parameters().front(), "path=/m");
    EXPECT_FALSE(proxy->set_parameter("path", "x"));
    std::vector<std::string> results;
    EXPECT_EQ(proxy->batch_translate(results, {"a"}, "en", "zh"), std::string(not_supported_text));
}

TEST_F(MtEngineSlotsTest, WithoutALocalEntryThereIsNoLocalEngine) {
    MT_ENGINE_SOURCES sources;
    // The factory would work, but no engine list is loaded, so there is no local entry to use it
    // for.
    sources.make_local_engine = [] { return std::make_unique<CTestTranslationEngine>(); };
    manager_ = std::make_unique<CMTEngineManager>(settings_, nullptr, std::move(sources));
    EXPECT_FALSE(manager_->create_local_proxy());
    EXPECT_FALSE(manager_->post_request("local", 1, 1, "a", "en", "zh", true));
}

TEST_F(MtEngineSlotsTest, AnEngineThatCannotBeFetchedTellsItsWaitingRequestsThenRefuses) {
    std::atomic<bool> reachable = false;
    std::atomic<int> fetches = 0;
    // The function returns an error text, empty on success, and passes the script out through the
    // reference.
    start(R"({"path": "/m"})", [&](std::string_view, std::string& script) {
        ++fetches;
        if (!reachable) return std::string("Can not get online translation engine.");
        script = "function translate(t) return t end";
        return std::string();
    });
    const std::uint32_t id = manager_->next_request_id();
    // Accepted although the fetch will fail: the failure reaches the waiting request through its
    // callback.
    EXPECT_TRUE(manager_->post_request("remote", callback_, id, "a", "en", "zh", true));
    ASSERT_TRUE(results_.wait_for(1));
    EXPECT_EQ(results_.all()[0].error, "Can not get online translation engine.");
    EXPECT_EQ(results_.all()[0].request_id, id);
    reachable = true;
    // The failure is final for this manager. Even with the source reachable again the post is
    // refused at once, and the fetch count stays at 1.
    EXPECT_FALSE(manager_->post_request("remote", callback_, 2, "a", "en", "zh", true));
    EXPECT_EQ(fetches, 1);
}

TEST_F(MtEngineSlotsTest, AScriptThatDoesNotLoadGivesNoEngine) {
    start(R"({"path": "/m"})", [](std::string_view, std::string& script) {
        // The fetch succeeds, but this is not valid Lua. The waiting request gets the general
        // internal error, and later posts are refused as after a failed fetch.
        script = "function (";
        return std::string();
    });
    EXPECT_TRUE(manager_->post_request("remote", callback_, 1, "a", "en", "zh", true));
    ASSERT_TRUE(results_.wait_for(1));
    EXPECT_EQ(results_.all()[0].error, std::string(internal_error_text));
    EXPECT_FALSE(manager_->post_request("remote", callback_, 2, "a", "en", "zh", true));
}

// The whole road: the engine script from the account server, its key from the stored settings,
// a signed HTTPS query to the service, the JSON answer or the service's refusal in the callback.
TEST_F(MtEngineSlotsTest, AnOnlineEngineTranslatesThroughItsService) {
    qelt::testing::TempDir folder;
    const auto ca = qelt::testing::make_test_ca(folder.path(), "localhost");
    qelt::testing::CPeerProcess service("qelt_online_service_peer",
                                        {"--secret", "s3cret", "--tls-cert", ca.server_certificate.string(),
                                         "--tls-key", ca.server_key.string()},
                                        3);
    // These options are shared by all scripts of the process. The test CA must be in place before
    // the first query, or the service's certificate would not be accepted.
    script::set_script_http_options({2000ms, ca.ca_certificate, {}});
    auto account = server::start_account_peer(
        {"--framed-file",
         "get_online_translation remote=" + (qelt::testing::test_data_dir() / "mt" / "signed_engine.lua").string()});
    settings_.set_value("account", server::peer_account);
    settings_.set_value("password", server::peer_password);
    server::CQELTClientManager client(settings_, nullptr, server::ACCOUNT_CLIENT_OPTIONS{server::short_timeouts()});
    // The connection has to stand before the first remote post, as the fetch function asks this
    // client for the script.
    ASSERT_TRUE(client.connect_account_server({"127.0.0.1", account->port()}, nullptr));

    start(R"({"path": "/m"})", [&](std::string_view key, std::string& script) {
        return client.get_online_translation_engine(script, key);
    });
    auto settings = manager_->get_engine_settings();
    // The host is given as localhost because the test certificate is made for that name. The key
    // stays first, as it is changed by index further down.
    settings[1].params = {{"secret_key", std::string("s3cret")},
                          {"host", "localhost:" + std::to_string(service.port(2))}};
    manager_->apply_settings(settings);
    std::vector<std::pair<std::string, std::string>> engines;
    ASSERT_EQ(manager_->get_engines(engines, "en", "zh"), 2u);

    post("hello world", "remote");
    ASSERT_TRUE(results_.wait_for(1));
    EXPECT_EQ(results_.all()[0].key, "remote");
    EXPECT_EQ(results_.all()[0].error, std::nullopt);
    EXPECT_EQ(results_.all()[0].text, "<hello world>");

    settings[1].params[0].value = std::string("wrong");
    manager_->apply_settings(settings);
    // The remote entry has no QPS, so its next query waits the default 1000 ticks.
    clock_.advance(1000);
    // A new text, so the cache cannot answer in place of the service.
    post("again", "remote");
    ASSERT_TRUE(results_.wait_for(2));
    EXPECT_EQ(results_.all()[1].error, "bad signature");
    ASSERT_TRUE(service.wait_for_lines("recv", 2, 5s));
    // The blank is sent as %20, and the signature comes after the text and both languages.
    EXPECT_TRUE(service.lines_after("recv")[0].starts_with("GET /translate?q=hello%20world&from=en&to=zh&sign="));
    // Puts plain options back, so later tests do not run with this test's CA.
    script::set_script_http_options({5000ms, {}, {}});
}

TEST_F(MtEngineSlotsTest, ShutdownEndsAWorkerInsideASlowScriptCall) {
    qelt::testing::CPeerProcess service("qelt_online_service_peer", {"--case", "/slow=silent"}, 2);
    // The service never answers and the call may wait an hour: only closing can end it.
    script::set_script_http_options({std::chrono::hours(1), {}, {}});
    const std::string url = "127.0.0.1:" + std::to_string(service.port(0)) + "/slow";
    start(R"({"path": "/m"})", [&](std::string_view, std::string& script) {
        script = "function translate(t) return http_get('" + url + "') end";
        return std::string();
    });
    post("a", "remote");
    // Once the service has the request, the worker is surely inside http_get when the manager
    // closes.
    ASSERT_TRUE(service.wait_for_lines("recv", 1, 5s));
    manager_.reset();  // returns once the worker has ended
    script::set_script_http_options({5000ms, {}, {}});
}

// Scripts busy for good when the program closes: in a loop, or in a match that backtracks for
// hours, with neither instructions nor time running out (the clock stands still). Closing stops
// them at once. The script tells the service when it has begun.
TEST_F(MtEngineSlotsTest, ShutdownStopsABusyScript) {
    // The first loop keeps running Lua instructions. The second spends its time inside one C call,
    // where Lua's instruction hook does not run: with no b in 300000 letters, the match tries
    // about 300000 * 300000 / 2 = 45 billion steps.
    for (const char* busy : {"while true do end", "while true do string.find(string.rep('a', 300000), '.-b') end"}) {
        SCOPED_TRACE(busy);
        qelt::testing::CPeerProcess service("qelt_online_service_peer",
                                            {"--case", "/begun=HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, 2);
        const std::string url = "127.0.0.1:" + std::to_string(service.port(0)) + "/begun";
        start(R"({"path": "/m"})",
              [&](std::string_view, std::string& script) {
                  script = "function translate(t) http_get('" + url + "') " + busy + " end";
                  return std::string();
              },
              {16u << 20, UINT64_MAX, 10'000});
        post("a", "remote");
        // The script asks for /begun before its busy part, so this request shows that the worker
        // is running the script when the manager closes.
        ASSERT_TRUE(service.wait_for_lines("recv", 1, 5s));
        manager_.reset();  // returns once the worker has ended
    }
}

TEST(OnlineEngineBatchTest, BatchOptionsComeFromTheFixtureScript) {
    auto engine = COnlineTranslationEngine::create(fixture_script("batch_engine.lua"), testing::small_limits());
    ASSERT_TRUE(engine);
    EXPECT_TRUE(engine->is_batch_mode());
    EXPECT_EQ(engine->max_batch_item, 4);
    EXPECT_EQ(engine->max_batch_item_length, 50);
    EXPECT_EQ(engine->max_batch_length, 120);
    EXPECT_EQ(engine->max_request_length, 200);
    std::vector<std::string> results;
    EXPECT_EQ(engine->batch_translate(results, {"a", "b"}, "en", "zh"), std::nullopt);
    EXPECT_EQ(results, (std::vector<std::string>{"en>zh:a", "en>zh:b"}));
    // The error is the script's own message, not the general internal error text.
    EXPECT_EQ(engine->batch_translate(results, {"a", "fail"}, "en", "zh"), "refused batch at 2");
}

}  // namespace
}  // namespace qelt::mt
