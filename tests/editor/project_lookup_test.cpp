#include "editor/project_lookup_sources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/regex_rules.h"
#include "dictionary/test_rules.h"
#include "editor/sentence_lookup.h"
#include "editor/lookup_test_project.h"
#include "editor/term_list_items.h"
#include "project/data_file.h"
#include "project/project_file.h"

namespace qelt {
namespace {

using testing::CLookupProject;

// The window's side of the lookups: messages handled on the test's thread.
struct CLookupWindow {
    explicit CLookupWindow(CProjectLookupSources& sources) {
        LOOKUP_RECEIVERS receivers;
        receivers.set_match_rows = [this](const auto& shown) { rows = shown; };
        receivers.terms_ready = [this] { ++terms_ready; };
        receivers.machine_translation = [this](const std::string&) { ++machine_translations; };
        lookup = std::make_unique<CSentenceLookup>(sources, queue, receivers);
    }
    // Handles messages until the lookup's memory search has ended and its results are merged.
    bool finish(std::uint32_t id, CProjectLookupSources& sources) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            while (auto posted = queue.take(std::chrono::milliseconds(20)))
                lookup->handle_message(posted->message, posted->payload);
            if (terms_ready > 0 && machine_translations > 0 && sources.memory_search_finished() &&
                lookup->current_id() == id && queue.size() == 0)
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
        }
    }

    platform::CMessageQueue queue;
    std::vector<const CReferenceSentenceRecord*> rows;
    int terms_ready = 0;
    int machine_translations = 0;
    std::unique_ptr<CSentenceLookup> lookup;
};

TEST(ProjectLookup, UnitsFindTheirMatchesAndTermsInTheProjectsMemories) {
    const std::string exact = "the bank opens at nine every morning";
    CLookupProject fixture(20000, {{exact, "银行每天早上九点开门"}, {"the bank opens at ten every morning", "银行每天早上十点开门"}},
                           {exact, "the old bridge crossed the river"});
    CProjectLookupSources sources(*fixture.project);
    sources.set_data_file(fixture.file);
    CLookupWindow window(sources);
    window.lookup->set_current_unit(fixture.file, fixture.file->records[0].id);

    const std::uint32_t first = window.lookup->start_lookup(exact, 0, LOOKUP_ALL);
    ASSERT_TRUE(window.finish(first, sources));
    ASSERT_GE(window.rows.size(), 2u);
    EXPECT_EQ(window.rows[0]->similarity, 1.0);
    EXPECT_EQ(window.rows[0]->target, "银行每天早上九点开门");
    EXPECT_LT(window.rows[1]->similarity, 1.0);
    EXPECT_EQ(window.rows[1]->target, "银行每天早上十点开门");
    // Terms only: the plain word of the dictionary is not listed.
    ASSERT_NE(sources.term_matcher(), nullptr);
    const auto terms = build_term_items(sources.term_matcher()->matches);
    ASSERT_EQ(terms.size(), 1u);
    EXPECT_EQ(terms[0].term, u"bank");
    EXPECT_EQ(terms[0].translation, u"银行");

    window.lookup->stop_lookup();
    window.terms_ready = window.machine_translations = 0;
    window.lookup->set_current_unit(fixture.file, fixture.file->records[1].id);
    const std::uint32_t second = window.lookup->start_lookup(fixture.file->records[1].source, 1, LOOKUP_ALL);
    ASSERT_TRUE(window.finish(second, sources));
    ASSERT_FALSE(window.rows.empty());
    EXPECT_LT(window.rows[0]->similarity, 1.0);
    EXPECT_EQ(window.rows[0]->target, "旧桥横跨河流");
    EXPECT_TRUE(build_term_items(sources.term_matcher()->matches).empty());
}

// The translations the last parse found, one per match, in span order.
std::vector<std::string> parsed_translations(const CProjectLookupSources& sources) {
    std::vector<std::string> found;
    for (const auto& [span, matches] : sources.term_matcher()->matches) {
        for (const TERM_MATCH& match : matches) found.emplace_back(match.entry->translation_text());
    }
    return found;
}

// The rules of the regular-expression dictionary join the parse of the sentence: the general ones
// always, those of the project's pair of languages (English to Chinese here) when it has one, and
// no other pair's.
TEST(ProjectLookup, RegularExpressionRulesJoinTheParseOfTheSentence) {
    CRegexRuleTable rules;
    rules.general_list().push_back(testing::make_rule(u"[0-9]+", u"#$&"));
    rules.insert_list(regex_direction_key(2, 1)).push_back(testing::make_rule(u"ACME", u"艾克美"));
    rules.insert_list(regex_direction_key(1, 2)).push_back(testing::make_rule(u"opens", u"wrong pair"));
    const std::string sentence = "ACME bank opens at 9";
    struct Case {
        const char* name;
        std::uint16_t source, target;
        std::vector<std::string> translations;
    };
    const Case cases[] = {
        {"English to Chinese", 2, 1, {"艾克美", "银行", "#9"}},
        // The general list once, not again as the list of the key 0.
        {"no languages", 0, 0, {"银行", "#9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLookupProject fixture(10, {}, {sentence});
        fixture.project->source_language = c.source;
        fixture.project->target_language = c.target;
        CProjectLookupSources sources(*fixture.project, rules);
        ASSERT_NE(sources.term_matcher(), nullptr);
        sources.parse_terms(sentence);
        EXPECT_EQ(parsed_translations(sources), c.translations);
    }
}

TEST(ProjectLookup, WithoutADataFileNothingIsSearched) {
    CLookupProject fixture(100, {}, {"w1 w2 w3 w4 w5 w6"});
    CProjectLookupSources sources(*fixture.project);
    bool reported = false;
    EXPECT_FALSE(sources.search_memories(0, [&](const CReferenceSentenceRecord&) { reported = true; }));
    EXPECT_TRUE(sources.memory_search_finished());
    EXPECT_FALSE(reported);
}

// Closing the window while the lookup runs over a large memory: the lookup object goes away at
// once its tasks have seen the stop, joined, with nothing killed.
TEST(ProjectLookup, DestroyedWhileAMemorySearchRuns) {
    CLookupProject fixture(200000, {}, {"w1 w2 w3 w4 w5 w6 w7 w8"});
    CProjectLookupSources sources(*fixture.project);
    sources.set_data_file(fixture.file);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto window = std::make_unique<CLookupWindow>(sources);
        const std::uint32_t id = window->lookup->start_lookup(fixture.file->records[0].source, 0, LOOKUP_ALL);
        ASSERT_NE(id, 0u);
        // Wait until the worker has handed the text to machine translation: the memory search runs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool searching = false;
        while (!searching && std::chrono::steady_clock::now() < deadline) {
            auto posted = window->queue.take(std::chrono::milliseconds(20));
            searching = posted && posted->message == WM_MT_REQUEST_READY;
        }
        ASSERT_TRUE(searching);
        window.reset();
        EXPECT_TRUE(sources.memory_search_finished());
    }
}

}  // namespace
}  // namespace qelt
