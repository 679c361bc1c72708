/*
 * Runs the pretranslation pass over a small project tree and checks where the translation of each
 * open unit came from. Dictionary terms, rules, matches in other documents, project memory, a fake
 * group client and a test engine compete for the units. A test fills some of these sources, sets
 * options and calls the fixture's run, which builds a pass, runs it and copies its counters out.
 * The expectations then read the file's records as "note|target" strings, with "=" for a unit
 * translated as itself. Progress, options and sources outlive a single run, so a second run in one
 * test sees what the first left behind.
 */
#include "pretranslate/pretranslate_run.h"

#include <gtest/gtest.h>

#include <set>

#include "base/task_runner.h"
#include "project/data_file.h"
#include "project/lookup_test_support.h"
#include "project/test_format_processor.h"
#include "pretranslate/pretranslate_origins.h"
#include "testing/test_translation_engine.h"
#include "text/language_support.h"

namespace qelt {
namespace {

using testing::origins;

constexpr std::uint16_t TERM = 0x8000;
constexpr std::uint16_t RULE = 0x0400;

// Sends the pairs as one batch under the same flags, in list order. A source may occur twice with
// different translations, which is how "gamma" gets two rival terms in the first test.
void add_entries(CDynamicDictionaryDatabase& dictionary, std::uint16_t flags,
                 const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<DICTIONARY_IMPORT_ITEM> items;
    for (const auto& [source, translation] : entries) items.push_back({flags, 0, source, translation, ""});
    dictionary.add_records(items);
}

// Answers group requests from tables; a request for a sentence listed as failing fails.
class CFakeGroup final : public IPretranslateGroupClient {
public:
    bool is_connected() override { return connected; }
    bool collect_sentence_terms(CDynamicDictionaryDatabase& terms, std::string_view sentence) override {
        // Counted before the failure check, so a request that fails still shows in the total; the
        // test of the first failure depends on that.
        ++term_requests;
        if (failing.contains(sentence)) return false;
        for (const auto& [source, translation] : group_terms) {
            // The loop does not stop at a hit, so a source listed several times gives several
            // terms. A sentence without terms is still a successful request.
            if (source == sentence) add_entries(terms, TERM, {{source, translation}});
        }
        return true;
    }
    GROUP_TM_MATCH find_exact_tm_match(std::string_view sentence) override {
        ++memory_requests;
        // The hook runs before the answer is looked up. A stop requested here is therefore pending
        // when the pass receives the result of this very request.
        if (on_memory_request) on_memory_request();
        // A failed request gives the default match, while an unknown sentence below gives true
        // with the number 0: a miss is a successful answer.
        if (failing.contains(sentence)) return {};
        // The map's default comparison takes only std::string keys, so the view is copied; the set
        // of failing sentences uses std::less<> and can be searched with the view itself.
        const auto found = group_memory.find(std::string(sentence));
        if (found == group_memory.end()) return {true, 0, {}};
        // The number stored with the text decides the mark: in the first test 1 ends as "GTM" and
        // 2 as "GTM+".
        return {true, found->second.first, found->second.second};
    }

    bool connected = true;
    std::set<std::string, std::less<>> failing;
    std::vector<std::pair<std::string, std::string>> group_terms;
    std::map<std::string, std::pair<int, std::string>> group_memory;
    // Atomic because the pass may ask from several tasks at once.
    std::atomic<int> term_requests = 0;
    std::atomic<int> memory_requests = 0;
    std::function<void()> on_memory_request;
};

// Holds the sources, services and counters for one test. The services and the panel keep pointers
// to members and lambdas that capture this, so the fixture has to stay in place for as long as a
// pass can use them.
struct PretranslateRun : ::testing::Test {
    PretranslateRun() {
        testing::register_test_format_processors();
        // The panel looks in the shared terms and in its own dictionary; term_source refills the
        // latter for the text at hand.
        panel.dictionaries = {&terms, &panel.own_dictionary};
        panel.term_source = [this](CDynamicDictionaryDatabase& own, std::string_view text) {
            // Without the clearing, rule entries made for an earlier text would stay in the
            // dictionary when the next text is looked up.
            own.entries.clear();
            for (const auto& [source, translation] : rules) {
                // A rule applies only when the whole text equals its source; parts of a sentence
                // do not count here.
                if (source == text) add_entries(own, RULE, {{source, translation}});
            }
        };
        services.group = &group;
        // Waiting is replaced by nothing, so pauses in the pass cost the tests no time.
        services.sleep = [](TICK) {};
        services.open_engine = [this](std::string_view name) {
            MT_PASS_ENGINE opened;
            // Any other name returns before an engine or caches are set, so tests that want
            // machine translation must set engine_name to "test".
            if (name != "test") return opened;
            // The run destroys its engine when its thread ends; the test engine stays to be read.
            opened.engine = std::make_unique<mt::CTranslationProxyEngine>(engine);
            opened.caches = &caches;
            return opened;
        };
    }

    CDataFile& file_with(std::vector<std::string> sources) {
        // The file goes under the parent of tree.own, which makes it part of the project tree
        // whose documents the pass searches.
        CDataFile& file = testing::add_data_file(*tree.own->parent, u"doc", sources);
        return file;
    }

    // Stores a translated unit in a data file and its memory.
    static void translate(CDataFile& file, std::size_t unit, std::string target) {
        file.records[unit].target = target;
        // The pair carries the unit's id as well as its source. Tests that change the source
        // afterwards add a second record, since this one keeps the source as it was at the call.
        file.memory.add_record(file.records[unit].id, file.records[unit].source, target, "");
    }

    // A new pass is built for each call, but progress is the fixture's: a stop requested once
    // holds for later runs too. Options go in by reference because the pass switches off server
    // use in them.
    void run(CDataFile& file, PRETRANSLATE_OPTIONS& options) {
        CPretranslateRun pass(*tree.project, file, panel, options, services);
        pass.run(progress);
        // Copied out here because the pass ends with this function.
        done = pass.done_count();
        items = pass.item_count();
    }

    testing::LOOKUP_PROJECT tree;
    CDynamicDictionaryDatabase terms;
    std::vector<std::pair<std::string, std::string>> rules;
    CProjectTermMatcher panel{*get_language_support(2)};
    CFakeGroup group;
    mt::CMTResultCaches caches;
    testing::CTestTranslationEngine engine;
    PRETRANSLATE_SERVICES services;
    CTaskProgress progress;
    std::size_t done = 0;
    std::size_t items = 0;
};

TEST_F(PretranslateRun, EachUnitRecordsWhereItsTranslationCameFrom) {
    // "gamma" has two different translations, so the first is used and the note gets a plus.
    // "same" is translated as itself, which shows as "=".
    add_entries(terms, TERM, {{"alpha beta", "甲乙"}, {"gamma", "丙"}, {"gamma", "丙丙"}, {"same", "same"}});
    rules = {{"delta 7", "丁7"}};
    CDataFile& file = file_with({"alpha beta", "gamma", "delta 7", "hello world", "good day", "group one", "group two",
                                 "Line 12 of 40", "unknown words here", "same", "done already"});
    // This unit already has a target, so it is not an item of the run: eleven units give ten
    // items, and its note stays empty.
    file.records[10].target = "已译";
    CDataFile& other = testing::add_data_file(tree.project->root, u"other", {"hello world", "good day"});
    translate(other, 0, "你好世界");
    translate(other, 1, "日安");
    translate(*tree.sibling, 0, "美好的一天");
    tree.sibling->records[0].source = "good day";
    // The line with translate stored the pair under the unit's former source, so the renamed unit
    // is recorded again under "good day". Its different text is what turns the match into "TM+".
    tree.sibling->memory.add_record(tree.sibling->records[0].id, "good day", "美好的一天", "");
    tree.project->memory.add_record(1, "hello world", "记忆库", "");  // documents come first
    // "good day" in "other" follows "hello world" as in the document: its score 4 beats the sibling's 0.
    tree.project->memory.add_record(2, "Line 12 of 41", "Zeile 12 von 41", "");
    group.group_memory = {{"group one", {1, "组一"}}, {"group two", {2, "组二"}}};
    PRETRANSLATE_OPTIONS options;
    options.use_mt = options.use_server_tm = 1;
    options.engine_name = "test";
    options.engine_title = "Test";
    run(file, options);
    EXPECT_EQ(origins(file), (std::vector<std::string>{
                                 "TERM|甲乙", "TERM+|丙", "RULE|丁7", "TM|你好世界", "TM+|日安", "GTM|组一",
                                 "GTM+|组二", "TM*|Zeile 12 von 40", "MT:Test|T(unknown words here)", "TERM|=",
                                 "|已译"}));
    EXPECT_EQ(items, 10u);
    EXPECT_EQ(done, 10u);
    EXPECT_EQ(progress.position(), 10u);
    // The file's memory holds every item's pair; the unit translated as itself has none.
    EXPECT_EQ(file.memory.records.size(), 9u);
}

TEST_F(PretranslateRun, NeighboursAndLocksRankDocumentMatches) {
    CDataFile& file = file_with({"before", "target sentence", "after"});
    // The target sentence is unit 1 in all three files. Only "next" shares a neighbour with the
    // document, the "after" that follows it.
    CDataFile& plain = testing::add_data_file(tree.project->root, u"plain", {"x", "target sentence", "y"});
    CDataFile& next = testing::add_data_file(tree.project->root, u"next", {"x", "target sentence", "after"});
    CDataFile& locked = testing::add_data_file(tree.project->root, u"locked", {"x", "target sentence", "y"});
    translate(plain, 1, "plain");
    translate(locked, 1, "locked");
    // Locking raises the score of this unit from 0 to 1, so "locked" would win if no neighbour
    // agreed.
    locked.records[1].flags |= RECORD_LOCKED;
    translate(next, 1, "next");
    PRETRANSLATE_OPTIONS options;
    options.use_similar_match = 0;
    run(file, options);
    // 2 (same next unit) beats 1 (locked) beats 0; any other text marks the origin.
    EXPECT_EQ(file.records[1].target, "next");
    EXPECT_EQ(file.records[1].note, "TM+");
}

TEST_F(PretranslateRun, FirstOfEqualScoresWinsAndEqualTextsGiveNoPlus) {
    CDataFile& file = file_with({"target sentence"});
    CDataFile& first = testing::add_data_file(tree.project->root, u"first", {"target sentence"});
    CDataFile& second = testing::add_data_file(tree.project->root, u"second", {"target sentence"});
    translate(first, 0, "one");
    translate(second, 0, "one");
    PRETRANSLATE_OPTIONS options;
    run(file, options);
    EXPECT_EQ(origins(file)[0], "TM|one");
    // Only units without a translation are taken up, so the target is emptied before the second
    // run.
    file.records[0].target.clear();
    // Now the two documents disagree. The scores are still equal, so the first text stays and only
    // the plus is new.
    translate(second, 0, "two");
    run(file, options);
    EXPECT_EQ(origins(file)[0], "TM+|one");
}

TEST_F(PretranslateRun, DocumentUnitsWithTagsGiveTheirOwnTextAndTags) {
    CDataFile& file = file_with({"Tagged  text"});
    CDataFile& other = testing::add_data_file(tree.project->root, u"other", {"tagged text"});
    translate(other, 0, "带标记的文本");
    // The unit's target now differs from the text in the memory, so the expected result shows that
    // the match takes text and tags from the unit and not from the memory pair.
    other.records[0].target = "带<b>标记</b>的文本";
    other.records[0].target_tags = {1, 2};
    other.records[0].source = "Tagged text";
    other.memory.add_record(other.records[0].id, "Tagged text", "带标记的文本", "");
    PRETRANSLATE_OPTIONS options;
    run(file, options);
    EXPECT_EQ(origins(file)[0], "TM|带<b>标记</b>的文本");
    EXPECT_EQ(file.records[0].target_tags, (std::vector<TAG_CODE>{1, 2}));
}

TEST_F(PretranslateRun, MemoryMatchesAfterDocumentsFirstStoreDecides) {
    CDataFile& file = file_with({"Hello, world", "absent word"});
    tree.project->memory.add_record(1, "Hello, world", "你好, 世界", "");
    // This repeats the first translation and would give no plus by itself; the third record brings
    // the different text.
    tree.project->memory.add_record(2, "Hello , world", "你好, 世界", "");
    tree.project->memory.add_record(3, "Hello,   world", "世界, 你好", "");
    PRETRANSLATE_OPTIONS options;
    options.use_similar_match = 0;
    run(file, options);
    // Spacing does not count; the half-width comma of a Chinese target turns full-width.
    EXPECT_EQ(origins(file), (std::vector<std::string>{"TM+|你好， 世界", "|"}));
}

TEST_F(PretranslateRun, GroupRequestsStopAfterTheFirstFailure) {
    CDataFile& file = file_with({"one", "two", "three"});
    // The memory requests come from several tasks in no fixed order: with every one of them
    // failing, whichever comes first must be the only one.
    group.failing = {"one", "two", "three"};
    PRETRANSLATE_OPTIONS options;
    options.use_server_tm = options.use_server_terms = 1;
    // Similar matching is left out here and the sources have no other match, so the three units
    // stay open for the server requests.
    options.use_similar_match = 0;
    run(file, options);
    // The two kinds of request are switched off separately: a failed term request does not keep
    // the first memory request from being made.
    EXPECT_EQ(group.term_requests, 1);
    EXPECT_EQ(group.memory_requests, 1);
    EXPECT_FALSE(options.use_server_terms);
    EXPECT_FALSE(options.use_server_tm);
}

TEST_F(PretranslateRun, GroupTermsFillUnitsAndADisconnectedGroupIsNotAsked) {
    CDataFile& file = file_with({"shared term"});
    group.group_terms = {{"shared term", "共享术语"}};
    PRETRANSLATE_OPTIONS options;
    options.use_server_terms = 1;
    run(file, options);
    EXPECT_EQ(origins(file)[0], "TERM|共享术语");
    file.records[0].target.clear();
    group.connected = false;
    // Set again so that the check at the end shows what the second run did to the option.
    options.use_server_terms = 1;
    run(file, options);
    // The single request was made by the first run; the disconnected group added none.
    EXPECT_EQ(group.term_requests, 1);
    EXPECT_FALSE(options.use_server_terms);
}

TEST_F(PretranslateRun, OnlyDictionariesStillStoresPairs) {
    add_entries(terms, TERM, {{"alpha", "甲"}});
    CDataFile& file = file_with({"alpha", "beta"});
    translate(*tree.sibling, 0, "乙");
    tree.sibling->memory.add_record(tree.sibling->records[0].id, "beta", "乙", "");
    PRETRANSLATE_OPTIONS options;
    // With exact matching off, the sibling's pair for "beta" is not used and the unit stays open.
    // Only the pair for "alpha" reaches the file's memory.
    options.use_exact_match = 0;
    run(file, options);
    EXPECT_EQ(origins(file), (std::vector<std::string>{"TERM|甲", "|"}));
    ASSERT_EQ(file.memory.records.size(), 1u);
}

TEST_F(PretranslateRun, WithoutMemoryPassEverythingOpenGoesToMachineTranslation) {
    CDataFile& file = file_with({"one", "two"});
    translate(*tree.sibling, 0, "二");
    tree.sibling->memory.add_record(tree.sibling->records[0].id, "two", "二", "");
    PRETRANSLATE_OPTIONS options;
    // "two" has a translation in the sibling, yet it goes to the engine because the memory pass is
    // off. No engine_title is set, so the notes end after the colon.
    options.use_terms = options.use_rules = options.use_exact_match = 0;
    options.use_mt = 1;
    options.engine_name = "test";
    run(file, options);
    EXPECT_EQ(origins(file), (std::vector<std::string>{"MT:|T(one)", "MT:|T(two)"}));
}

TEST_F(PretranslateRun, StopDuringTheDictionaryPassKeepsFillsButStoresNothing) {
    add_entries(terms, TERM, {{"alpha", "甲"}});
    CDataFile& file = file_with({"alpha", "beta"});
    translate(*tree.sibling, 0, "乙");
    tree.sibling->memory.add_record(tree.sibling->records[0].id, "beta", "乙", "");
    // The stop is pending before the run begins. The dictionary still fills "alpha", but "beta" is
    // not taken from the sibling and no pair is stored.
    progress.request_stop();
    PRETRANSLATE_OPTIONS options;
    run(file, options);
    EXPECT_EQ(origins(file), (std::vector<std::string>{"TERM|甲", "|"}));
    EXPECT_TRUE(file.memory.records.empty());
}

TEST_F(PretranslateRun, StopDuringTheMemoryPassStoresWhatWasFilled) {
    CDataFile& file = file_with({"group one", "two", "three"});
    group.group_memory = {{"group one", {1, "组一"}}};
    group.on_memory_request = [this] { progress.request_stop(); };
    services.pool = new CWorkerPool(1);  // one task at a time, so the stop comes before the others
    PRETRANSLATE_OPTIONS options;
    options.use_server_tm = options.use_mt = 1;
    options.engine_name = "test";
    run(file, options);
    // The test owns the pool and may free it only after run has returned, because the pass uses it
    // until then.
    delete services.pool;
    EXPECT_EQ(origins(file), (std::vector<std::string>{"GTM|组一", "|", "|"}));
    EXPECT_EQ(group.memory_requests, 1);
    // Unlike a stop in the dictionary pass, a stop here still stores the filled pair. The engine
    // is not called although use_mt is set.
    EXPECT_EQ(file.memory.records.size(), 1u);
    EXPECT_TRUE(engine.calls().empty());
}

TEST_F(PretranslateRun, SentenceEndSpacesOnlyWithinAParagraphOfASpacedTarget) {
    tree.project->target_language = 3;
    tree.project->target_language_support = get_language_support(3);
    auto file = std::make_unique<CDataFile>(u"spaced");
    // The second list gives the paragraph of each sentence: alpha and beta are in 0, gamma and
    // delta in 1. So alpha and gamma get a space, while beta and delta end their paragraphs and
    // get none.
    auto processor = testing::make_test_processor({"alpha", "beta", "gamma", "delta"}, {0, 0, 1, 1});
    // The records are read from the processor first, since the pointer is empty once it has been
    // moved into the file.
    processor->get_segments(file->records);
    file->set_processor(std::move(processor));
    // The reference is taken before the pointer is moved into the tree; the object itself does not
    // move.
    CDataFile& spaced = *file;
    tree.own->parent->add_child(std::move(file));
    add_entries(terms, TERM, {{"alpha", "a."}, {"beta", "b"}, {"gamma", "c"}, {"delta", "d"}});
    PRETRANSLATE_OPTIONS options;
    run(spaced, options);
    EXPECT_EQ(origins(spaced), (std::vector<std::string>{"TERM|a. ", "TERM|b", "TERM|c ", "TERM|d"}));
    // The memory keeps the targets without the space.
    EXPECT_EQ(spaced.memory.records.front().target.size(), 2u);
    for (CTranslationRecord& record : spaced.records) record.target.clear();
    tree.project->options |= PROJECT_NO_TRAILING_SPACE;
    run(spaced, options);
    EXPECT_EQ(spaced.records[0].target, "a.");
}

TEST(PretranslateOptions, UntranslatedUnitsAndTheOptionsThatDoSomething) {
    CFolder root;
    CDataFile& file = testing::add_data_file(root, u"f", {"a", "b", "c", "d"});
    file.records[0].target = "x";
    file.records[1].flags |= RECORD_TARGET_IS_SOURCE;
    file.records[2].target_tags = {1};
    // A target, the same-as-source flag or tags alone each keep a unit off the list, which leaves
    // only the fourth.
    EXPECT_EQ(untranslated_units(file), (std::vector<std::size_t>{3}));
    PRETRANSLATE_OPTIONS options;
    EXPECT_TRUE(has_pretranslate_option(options));
    options.use_terms = options.use_rules = options.use_exact_match = 0;
    // Similar matching and both server options add to other steps and count for nothing while
    // terms, rules and exact matching are off. Machine translation counts by itself.
    options.use_similar_match = options.use_server_tm = options.use_server_terms = 1;
    EXPECT_FALSE(has_pretranslate_option(options));
    options.use_mt = 1;
    EXPECT_TRUE(has_pretranslate_option(options));
}

}  // namespace
}  // namespace qelt
