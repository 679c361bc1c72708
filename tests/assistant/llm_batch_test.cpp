#include "assistant/llm_batch.h"

#include "base/task_runner.h"
#include "base/tick_source.h"
#include "project/project_file.h"
#include "testing/recording_llm_engine.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qelt {
namespace {

using testing::CRecordingLLMManager;

void add_terms(CDynamicDictionaryDatabase& dictionary, const std::vector<std::pair<std::string, std::string>>& terms,
               std::uint16_t flags = DICTIONARY_TERM_FLAG) {
    for (const auto& [source, translation] : terms) {
        WORD_ID_STRING ids;
        ASSERT_TRUE(dictionary.encode(ids, source)) << source;
        dictionary.entries.emplace_back(flags, 0, ids, translation, "");
    }
    dictionary.entries.stable_sort(
        [](const auto& a, const auto& b) { return compare_word_ids(a.ids(), b.ids()) < 0; });
}

CTranslationRecord record_of(std::string source, std::string target = {}, std::uint32_t flags = 0) {
    CTranslationRecord record;
    record.source = std::move(source);
    record.target = std::move(target);
    record.flags = flags;
    return record;
}

const NON_TRANSLATABLE_TEST digits_only = [](std::u16string_view source) {
    return !source.empty() && source.find_first_not_of(u"0123456789") == std::u16string_view::npos;
};

TEST(LLMBatchEligibility, TablesOfBothCommands) {
    struct Case {
        const char* name;
        CTranslationRecord record;
        std::optional<REVISION_ENTRY> revision;
        BATCH_RECORD translation;
        BATCH_RECORD revision_result;
    };
    using enum BATCH_RECORD;
    CTranslationRecord tagged = record_of("tagged");
    tagged.target_tags = {TAG_VALID_BIT};
    const Case cases[] = {
        {"untranslated", record_of("a"), std::nullopt, process, skip},
        {"translated", record_of("a", "甲"), std::nullopt, skip, process},
        {"target is the source", record_of("a", "", RECORD_TARGET_IS_SOURCE), std::nullopt, skip, skip},
        {"only target codes", tagged, std::nullopt, skip, skip},
        {"locked, untranslated", record_of("a", "", RECORD_LOCKED), std::nullopt, process, skip_unmoved},
        {"locked, translated", record_of("a", "甲", RECORD_LOCKED), std::nullopt, skip, skip_unmoved},
        {"non-translatable", record_of("123"), std::nullopt, skip_unmoved, skip},
        {"non-translatable, translated", record_of("123", "123"), std::nullopt, skip, skip_unmoved},
        {"reviewed", record_of("a", "甲"), REVISION_ENTRY{"好", "", {}}, skip, skip},
        {"revised", record_of("a", "甲"), REVISION_ENTRY{"", "乙", {}}, skip, skip},
        {"entry with messages only", record_of("a", "甲"), REVISION_ENTRY{"", "", {{0, "看看"}}}, skip, process},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const REVISION_ENTRY* revision = c.revision ? &*c.revision : nullptr;
        EXPECT_EQ(batch_record_eligibility(LLM_BATCH_KIND::translation, c.record, revision, digits_only), c.translation);
        EXPECT_EQ(batch_record_eligibility(LLM_BATCH_KIND::revision, c.record, revision, digits_only), c.revision_result);
    }
    // Without the option, non-translatable sources are sent.
    EXPECT_EQ(batch_record_eligibility(LLM_BATCH_KIND::translation, record_of("123"), nullptr, {}), process);
}

// An English-to-Chinese project, a document and a local engine that answers "<chat prompt>!".
// A clock whose readers wait until it is opened: holds the batch's task where it starts to wait
// for an answer, with the next request already handed over.
class CHeldBatchClock final : public ITickSource {
public:
    TICK now() const override {
        std::unique_lock guard(lock_);
        ++readers_;
        changed_.notify_all();
        changed_.wait(guard, [this] { return open_; });
        return 5000;
    }
    bool wait_until_read() {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(10), [this] { return readers_ > 0; });
    }
    void open() {
        const std::lock_guard guard(lock_);
        open_ = true;
        changed_.notify_all();
    }

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    mutable int readers_ = 0;
    bool open_ = false;
};

class LLMBatchTest : public ::testing::Test {
protected:
    LLMBatchTest()
        : project(new_project_file(PROJECT_TRANSLATION, 2, 1)), panel(*project->source_language_support),
          llm(folder.path()) {
        set_tick_source(&clock);
        project->dictionary.edit([](CDynamicDictionaryDatabase& dictionary) {
            add_terms(dictionary, {{"bank", "银行 (金融)"}, {"river", "(旧)"}, {"open", "开"}});
            return true;
        });
        add_terms(glossary, {{"bank", "河岸"}, {"water", "水"}});
        add_terms(rules, {{"open", "营业"}}, 0x0C00);
        // The panel's own dictionary holds what its lookups found for the sentence on screen.
        add_terms(panel.own_dictionary, {{"is", "是"}});
        panel.project_dictionary = &project->dictionary;
        panel.dictionaries = {&rules, &panel.own_dictionary, &glossary};
    }
    ~LLMBatchTest() override {
        llm.engine().release();
        set_tick_source(nullptr);
    }

    LLM_BATCH_SETUP setup(LLM_BATCH_KIND kind, std::string system, std::string chat) {
        llm::LLM_COMMAND command;
        command.name = "translate";
        command.system_prompt = std::move(system);
        command.chat_prompt = std::move(chat);
        command.flags = llm::LLM_CMD_GENERATE_TRANSLATION;
        return make_llm_batch_setup(*project, kind, "L", command, false, &panel);
    }

    LLM_BATCH_RESULT run(const LLM_BATCH_SETUP& batch) { return run_llm_batch(llm.manager(), batch, file, progress); }

    // Starts a translation run on its own thread and returns once the first record is held inside
    // its generation and the task where it starts to wait for that answer (the next request handed
    // over). The caller opens the clock and joins.
    std::thread start_held_run(CHeldBatchClock& held_clock, LLM_BATCH_RESULT& result) {
        set_tick_source(&held_clock);
        llm.engine().hold();
        std::thread run_thread([this, &result] { result = run(setup(LLM_BATCH_KIND::translation, "", "{{SourceSentence}}")); });
        EXPECT_TRUE(llm.engine().wait_until_inside());
        EXPECT_TRUE(held_clock.wait_until_read());
        return run_thread;
    }

    testing::TempDir folder;
    std::unique_ptr<CProjectFile> project;
    CProjectTermMatcher panel;
    CDynamicDictionaryDatabase glossary;
    CDynamicDictionaryDatabase rules;
    CManualTickSource clock{5000};
    CRecordingLLMManager llm;
    CDataFile file;
    CTaskProgress progress;
};

TEST_F(LLMBatchTest, TranslatesEligibleRecordsWithTheExpandedPrompts) {
    file.records = {record_of("The bank is open."), record_of("done", "完成"), record_of("12345"),
                    record_of("By the river.")};
    LLM_BATCH_SETUP batch =
        setup(LLM_BATCH_KIND::translation, "Translate {{SourceLanguage}} into {{TargetLanguage:1}}.",
              "{{SourceSentence}}\n{{?TermList}}Terms:\n{{TermList}}{{/TermList}}");
    batch.command.match_pattern = "(.*)!";
    batch.command.replacement = "[$1]";
    const LLM_BATCH_RESULT result = run(batch);
    EXPECT_EQ(result.error, "");
    // The first term base that has a term gives its translation, notes are stripped, a
    // translation of notes only is left out, and entries that are not terms are never listed.
    EXPECT_EQ(llm.engine().asked(),
              (std::vector<std::string>{"Translate English into 简体中文.|user:The bank is open.\nTerms:\nbank(银行)\nopen(开)",
                                        "Translate English into 简体中文.|user:12345", "Translate English into 简体中文.|user:By the river."}));
    ASSERT_EQ(result.outputs.size(), 3u);
    EXPECT_EQ(result.outputs[0].index, 0u);
    EXPECT_EQ(result.outputs[0].text, "[The bank is open.\nTerms:\nbank(银行)\nopen(开)]");
    EXPECT_EQ(result.outputs[2].index, 3u);

    ASSERT_TRUE(apply_llm_batch_result(*project, file, LLM_BATCH_KIND::translation, result));
    EXPECT_EQ(file.records[3].target, "[By the river.]");
    EXPECT_EQ(file.records[3].note, "LLM");
    EXPECT_EQ(file.records[1].target, "完成");
    EXPECT_TRUE(file.modified);
    // The bar goes through the last record but one.
    EXPECT_EQ(progress.total(), 4u);
    EXPECT_EQ(progress.position(), 3u);
}

TEST_F(LLMBatchTest, NoTermMatcherWithoutTheTermListPlaceholderAndNothingSentForAnEmptyPrompt) {
    file.records = {record_of("The bank is open."), record_of("river")};
    const LLM_BATCH_RESULT result =
        run(setup(LLM_BATCH_KIND::translation, "", "{{SourceSentence}}{{?TermList}} with terms{{/TermList}}"));
    EXPECT_EQ(llm.engine().asked(), (std::vector<std::string>{"|user:The bank is open.", "|user:river"}));
    EXPECT_EQ(result.outputs.size(), 2u);

    CDataFile empty_prompts;
    empty_prompts.records = {record_of("a"), record_of("b")};
    const LLM_BATCH_RESULT nothing = run_llm_batch(
        llm.manager(), setup(LLM_BATCH_KIND::translation, "sys", "{{?TargetSentence}}{{TargetSentence}}{{/TargetSentence}}"),
        empty_prompts, progress);
    EXPECT_EQ(nothing.error, "");
    EXPECT_TRUE(nothing.outputs.empty());
    EXPECT_EQ(llm.engine().asked().size(), 2u);
    EXPECT_FALSE(apply_llm_batch_result(*project, empty_prompts, LLM_BATCH_KIND::translation, nothing));
    EXPECT_FALSE(empty_prompts.modified);
}

TEST_F(LLMBatchTest, RevisionWritesReviewAndRevisedTranslationAndKeepsMessages) {
    file.records = {record_of("one", "一"), record_of("two", "二"), record_of("three")};
    file.revisions = std::make_unique<REVISION_MAP>();
    (*file.revisions)[1] = REVISION_ENTRY{"", "", {{REVIEW_SIDE_PROOFREADING, "请看"}}};
    LLM_BATCH_SETUP batch = setup(LLM_BATCH_KIND::revision, "", "{{SourceSentence}}={{TargetSentence}}");
    batch.command.match_pattern = "=(.*)!";
    batch.command.replacement = "$1";
    const LLM_BATCH_RESULT result = run(batch);
    ASSERT_TRUE(apply_llm_batch_result(*project, file, LLM_BATCH_KIND::revision, result));
    EXPECT_EQ((*file.revisions)[0], (REVISION_ENTRY{"one=一!", "一", {}}));
    EXPECT_EQ((*file.revisions)[1], (REVISION_ENTRY{"two=二!", "二", {{REVIEW_SIDE_PROOFREADING, "请看"}}}));
    EXPECT_EQ(file.revisions->count(2), 0u);

    // A command that makes no translation leaves the revised translation empty.
    file.revisions->clear();
    batch.command.flags = 0;
    const LLM_BATCH_RESULT reviews = run(batch);
    ASSERT_TRUE(apply_llm_batch_result(*project, file, LLM_BATCH_KIND::revision, reviews));
    EXPECT_EQ((*file.revisions)[0], (REVISION_ENTRY{"one=一!", "", {}}));
}

TEST_F(LLMBatchTest, AnEngineErrorEndsTheRunAndKeepsWhatCameBefore) {
    file.records = {record_of("first"), record_of("fail"), record_of("never")};
    const LLM_BATCH_RESULT result = run(setup(LLM_BATCH_KIND::translation, "", "{{SourceSentence}}"));
    EXPECT_EQ(result.error, std::string(LLM_BATCH_ENGINE_ERROR) + "refused");
    ASSERT_EQ(result.outputs.size(), 1u);
    EXPECT_EQ(result.outputs[0].text, "first!");
    EXPECT_EQ(llm.engine().asked().size(), 2u);
}

TEST_F(LLMBatchTest, ARefusedRequestEndsTheRunAtOnce) {
    file.records = {record_of("first"), record_of("second")};
    LLM_BATCH_SETUP batch = setup(LLM_BATCH_KIND::translation, "", "{{SourceSentence}}");
    batch.engine_code = "no such engine";
    const LLM_BATCH_RESULT result = run(batch);
    EXPECT_EQ(result.error, LLM_BATCH_POST_REFUSED);
    EXPECT_TRUE(result.outputs.empty());
}

TEST_F(LLMBatchTest, AnAnswerThatDoesNotComeInAMinuteEndsTheRun) {
    file.records = {record_of("first"), record_of("second")};
    llm.engine().hold();
    LLM_BATCH_RESULT result;
    std::atomic<bool> done = false;
    std::thread run_thread([&] {
        result = run(setup(LLM_BATCH_KIND::translation, "", "{{SourceSentence}}"));
        done = true;
    });
    ASSERT_TRUE(llm.engine().wait_until_inside());
    // The clock moves a second at a time until the run has given up, however late it started
    // waiting; the real time this takes is a few slices of the wait.
    while (!done) {
        clock.advance(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run_thread.join();
    EXPECT_EQ(result.error, LLM_BATCH_NO_ANSWER);
    EXPECT_TRUE(result.outputs.empty());
    EXPECT_EQ(llm.engine().asked().size(), 1u);
}

TEST_F(LLMBatchTest, AStopWhileWaitingEndsTheRunQuietly) {
    file.records = {record_of("first"), record_of("second")};
    llm.engine().hold();
    LLM_BATCH_RESULT result;
    std::thread run_thread([&] { result = run(setup(LLM_BATCH_KIND::translation, "", "{{SourceSentence}}")); });
    ASSERT_TRUE(llm.engine().wait_until_inside());
    progress.request_stop();
    run_thread.join();
    // The answer that comes after the run let go reaches nobody.
    llm.engine().release();
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(result.outputs.empty());
    EXPECT_EQ(llm.engine().asked().size(), 1u);
}

// The task is held where it starts to wait for the first answer, the second request handed over:
// once the first answer came, the engine's worker goes on to the second without the task.
TEST_F(LLMBatchTest, TheEngineGoesOnToTheNextRecordWithoutWaitingForTheTask) {
    file.records = {record_of("first"), record_of("done", "完成"), record_of("second"), record_of("third")};
    CHeldBatchClock held_clock;
    LLM_BATCH_RESULT result;
    std::thread run_thread = start_held_run(held_clock, result);
    llm.engine().release();
    EXPECT_TRUE(llm.engine().wait_until_asked(2));
    EXPECT_EQ(llm.engine().asked(), (std::vector<std::string>{"|user:first", "|user:second"}));
    held_clock.open();
    run_thread.join();
    set_tick_source(&clock);
    EXPECT_EQ(result.error, "");
    ASSERT_EQ(result.outputs.size(), 3u);
    EXPECT_EQ(result.outputs[0].text, "first!");
    EXPECT_EQ(result.outputs[1].index, 2u);
    EXPECT_EQ(result.outputs[1].text, "second!");
    EXPECT_EQ(result.outputs[2].text, "third!");
    EXPECT_EQ(progress.position(), 3u);
}

// A stop asked for while a record is generated: when its answer comes, nothing more is posted.
TEST_F(LLMBatchTest, AStopBeforeTheAnswerCamePostsNothingMore) {
    file.records = {record_of("first"), record_of("second")};
    CHeldBatchClock held_clock;
    LLM_BATCH_RESULT result;
    std::thread run_thread = start_held_run(held_clock, result);
    progress.request_stop();
    llm.engine().release();
    held_clock.open();
    run_thread.join();
    set_tick_source(&clock);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(llm.engine().asked(), (std::vector<std::string>{"|user:first"}));
    // The answer is kept when it came before the task saw the stop, as a record written before.
    for (const LLM_BATCH_OUTPUT& output : result.outputs)
        EXPECT_EQ(output.text, "first!");
}

}  // namespace
}  // namespace qelt
