/*
 * Tests the machine translation pass: its pace, the engine's limits, batching, caching, term
 * placeholders and early ends. The fixture's translate queues one item per source, closes the
 * queue, runs the pass on the calling thread with a test engine, and returns the filled records,
 * leaving the engine's calls in a member. Options, answers and failing texts must be set before
 * that call, since the engine is built from them there. Time comes from a manual clock moved on by
 * the pass's own sleeps, so tick differences are exact and no real waiting happens.
 */
#include "pretranslate/mt_pass.h"

#include <gtest/gtest.h>

#include <deque>

#include "base/task_runner.h"
#include "project/dictionary_database.h"
#include "project/project_term_matcher.h"
#include "testing/test_translation_engine.h"
#include "text/language_support.h"

namespace qelt {
namespace {

TEST(MTInterval, QpsFromOneToOneHundredSetsThePace) {
    using PARAMS = std::vector<mt::MT_ENGINE_PARAM>;
    // The interval is 1000 / QPS in whole milliseconds, so 3 gives 333. A value outside 1 to 100,
    // a value held as a string or a key in lower case leaves the default of 1000.
    const std::pair<PARAMS, std::int32_t> cases[] = {
        {{}, 1000},
        {{{"QPS", 4}}, 250},
        {{{"QPS", 3}}, 333},
        {{{"QPS", 100}}, 10},
        {{{"QPS", 0}}, 1000},
        {{{"QPS", 200}}, 1000},
        {{{"QPS", std::string("4")}}, 1000},
        {{{"QPS", std::string("4")}, {"QPS", 5}}, 200},  // the first integer one decides
        {{{"qps", 4}}, 1000},
    };
    for (const auto& [params, interval] : cases) {
        SCOPED_TRACE(::testing::PrintToString(params.size()));
        EXPECT_EQ(mt_interval_of(params), interval);
    }
}

TEST(MTEngineState, LimitsAreNinetyFivePercentOfTheEngines) {
    testing::CTestTranslationEngine engine;
    MT_ENGINE_STATE state = mt_engine_state(engine, {});
    EXPECT_EQ(state.batch_items, 20);
    EXPECT_EQ(state.request_length, 4750);
    EXPECT_EQ(state.item_length, 4750);
    EXPECT_EQ(state.batch_length, 4750);
    engine.batch_mode = true;
    engine.max_batch_item = 8;
    engine.max_batch_length = 1000;
    state = mt_engine_state(engine, {});
    // The item count is taken as it is; only the lengths are cut, here 1000 to 950.
    EXPECT_EQ(state.batch_items, 8);
    EXPECT_EQ(state.batch_length, 950);
    EXPECT_EQ(state.item_length, 950);  // no item limit of its own: the batch limit
    engine.max_batch_item_length = 100;
    EXPECT_EQ(mt_engine_state(engine, {}).item_length, 95);
}

struct MTPass : ::testing::Test {
    MTPass() {
        set_tick_source(&clock);
        settings.source_code = "en";
        settings.target_code = "zh";
        settings.origin = "MT:Engine";
        // Sleeping moves the manual clock by the time asked for. A real sleep would leave it
        // standing, and the pace could not be measured.
        settings.sleep = [this](TICK milliseconds) { clock.advance(milliseconds); };
        matcher.dictionaries = {&terms};
    }
    // Members are destroyed after this body runs, so the tick source lets go of the clock while it
    // still exists.
    ~MTPass() override { set_tick_source(nullptr); }

    // Units of these sources, queued and the queue closed, then the pass run on this thread.
    std::vector<CTranslationRecord> translate(const std::vector<std::string>& sources) {
        // Sized up front because the items point at its elements, which must not move.
        std::vector<CTranslationRecord> records(sources.size());
        // A deque keeps its elements in place when it grows at the end, so the pointers collected
        // in queued stay valid; a vector could move them.
        std::deque<PRETRANSLATE_ITEM> items;
        std::vector<PRETRANSLATE_ITEM*> queued;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            records[i].source = sources[i];
            PRETRANSLATE_ITEM& item = items.emplace_back();
            item.record = &records[i];
            queued.push_back(&item);
        }
        CMTQueue queue;
        queue.push(queued);
        // The pass runs on this thread, so nothing could be pushed or closed once it has started.
        queue.close();
        auto made = std::make_unique<testing::CTestTranslationEngine>();
        made->batch_mode = batch_mode;
        made->max_batch_item = 2;
        made->single_mode_only = single_mode;
        for (const auto& [text, translation] : answers) made->set_answer(text, translation);
        for (const std::string& text : failing) made->fail_text(text);
        // Ownership moves into opened below; this plain pointer is kept to read the calls after
        // the pass.
        engine = made.get();
        MT_PASS_ENGINE opened{std::move(made), &caches, params};
        run_mt_queue(queue, opened, settings, matcher, progress);
        // Copied while opened still owns the engine, which goes away when this method returns.
        calls = engine->calls();
        return records;
    }

    // Gives "origin|target" for each unit; a bare "|" is a unit the pass left untouched.
    static std::vector<std::string> targets(const std::vector<CTranslationRecord>& records) {
        std::vector<std::string> texts;
        for (const CTranslationRecord& record : records) texts.push_back(record.note + "|" + record.target);
        return texts;
    }
    std::vector<std::vector<std::string>> call_texts() const {
        std::vector<std::vector<std::string>> texts;
        for (const testing::TEST_ENGINE_CALL& call : calls) texts.push_back(call.texts);
        return texts;
    }

    CManualTickSource clock{5000};
    MT_PASS_SETTINGS settings;
    CDynamicDictionaryDatabase terms;
    CProjectTermMatcher matcher{*get_language_support(2)};
    mt::CMTResultCaches caches;
    std::vector<mt::MT_ENGINE_PARAM> params;
    std::vector<std::pair<std::string, std::string>> answers;
    std::vector<std::string> failing;
    bool batch_mode = false;
    bool single_mode = false;
    testing::CTestTranslationEngine* engine = nullptr;
    std::vector<testing::TEST_ENGINE_CALL> calls;
    CTaskProgress progress;
};

TEST_F(MTPass, RequestsKeepTheEnginesPace) {
    // Four requests a second make an interval of 250, so the calls fall at 5000, 5250 and 5500.
    params = {{"QPS", 4}};
    const auto records = translate({"one", "two", "three"});
    EXPECT_EQ(targets(records), (std::vector<std::string>{"MT:Engine|T(one)", "MT:Engine|T(two)", "MT:Engine|T(three)"}));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].tick, 5000u);  // the first request goes out at once
    EXPECT_EQ(calls[1].tick - calls[0].tick, 250u);
    EXPECT_EQ(calls[2].tick - calls[1].tick, 250u);
    EXPECT_EQ(calls[0].source, "en");
    EXPECT_EQ(calls[0].target, "zh");
}

TEST_F(MTPass, EachDistinctTextIsSentOnceAndCachedResultsAreReused) {
    // "known" is filled from the cache without a request, yet it gets the same origin as a fresh
    // result. The single answer for "same" fills both of its units.
    caches.store_mt_result("en", "zh", "known", "已知");
    const auto records = translate({"same", "known", "same"});
    EXPECT_EQ(targets(records), (std::vector<std::string>{"MT:Engine|T(same)", "MT:Engine|已知", "MT:Engine|T(same)"}));
    EXPECT_EQ(call_texts(), (std::vector<std::vector<std::string>>{{"same"}}));
    EXPECT_EQ(caches.find_cached_translation("en", "zh", "same"), "T(same)");
}

TEST_F(MTPass, SimulatedBatchesJoinLinesAndTextsWithTabsGoAlone) {
    settings.simulated_batch = true;
    // The texts are joined by line breaks and the answer is split the same way, so line k belongs
    // to text k. The engine's limit of two items does not bind here: all three travel in one
    // request.
    answers = {{"a\nb\nc", "A\nB\nC"}};
    const auto records = translate({"a", "with\ttab", "b", "c"});
    EXPECT_EQ(targets(records), (std::vector<std::string>{"MT:Engine|A", "MT:Engine|T(with\ttab)", "MT:Engine|B",
                                                          "MT:Engine|C"}));
    EXPECT_EQ(call_texts(), (std::vector<std::vector<std::string>>{{"a\nb\nc"}, {"with\ttab"}}));
    // Results are cached by single text, not by the joined request.
    EXPECT_EQ(caches.find_cached_translation("en", "zh", "b"), "B");
}

TEST_F(MTPass, SimulatedBatchWithTheWrongLineCountIsRetriedOneByOne) {
    settings.simulated_batch = true;
    // One line for two texts cannot be assigned to its units, so the answer is dropped and each
    // text is sent on its own.
    answers = {{"a\nb", "AB"}};
    const auto records = translate({"a", "b"});
    EXPECT_EQ(targets(records), (std::vector<std::string>{"MT:Engine|T(a)", "MT:Engine|T(b)"}));
    EXPECT_EQ(call_texts(), (std::vector<std::vector<std::string>>{{"a\nb"}, {"a"}, {"b"}}));
}

TEST_F(MTPass, SingleModeEnginesIgnoreSimulatedBatches) {
    settings.simulated_batch = true;
    single_mode = true;
    translate({"a", "b"});
    EXPECT_EQ(call_texts(), (std::vector<std::vector<std::string>>{{"a"}, {"b"}}));
}

TEST_F(MTPass, RealBatchesFollowTheEnginesItemLimit) {
    batch_mode = true;
    const auto records = translate({"a", "b", "c"});
    // Two per batch; a batch of one goes aside to the single requests.
    EXPECT_EQ(call_texts(), (std::vector<std::vector<std::string>>{{"a", "b"}, {"c"}}));
    EXPECT_EQ(targets(records).back(), "MT:Engine|T(c)");
}

TEST_F(MTPass, ThreeFailuresInARowEndThePass) {
    failing = {"a", "b", "c", "d"};
    const auto records = translate({"ok", "a", "b", "c", "d"});
    EXPECT_EQ(targets(records), (std::vector<std::string>{"MT:Engine|T(ok)", "|", "|", "|", "|"}));
    // One success and three failures make four calls; "d" is never sent.
    EXPECT_EQ(calls.size(), 4u);
}

TEST_F(MTPass, TermsTravelAsPlaceholdersAndComeBack) {
    settings.term_replacement = true;
    std::vector<DICTIONARY_IMPORT_ITEM> items = {{0x8000, 0, "memory", "记忆库", ""}};
    terms.add_records(items);
    // The term takes its own spaces along: "the" + " " + " {*0} " + " " + "works" has two spaces
    // on each side of the placeholder.
    answers = {{"the  {*0}  works", "这个 {*0} 可用"}};
    const auto records = translate({"the memory works"});
    // The term became " {*0} " between the words' own separators.
    EXPECT_EQ(call_texts(), (std::vector<std::vector<std::string>>{{"the  {*0}  works"}}));
    // The spaces around the placeholder in the answer disappear when the term's translation is put
    // in.
    EXPECT_EQ(targets(records), (std::vector<std::string>{"MT:Engine|这个记忆库可用"}));
}

TEST_F(MTPass, AStopRequestSendsNothing) {
    progress.request_stop();
    const auto records = translate({"a"});
    EXPECT_TRUE(calls.empty());
    // Neither origin nor target is written for a unit that was not sent.
    EXPECT_EQ(targets(records), (std::vector<std::string>{"|"}));
}

}  // namespace
}  // namespace qelt
