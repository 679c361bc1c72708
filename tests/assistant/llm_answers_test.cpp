/*
 * Checks how engine answers are sorted into the store and how a command run is started. The first
 * tests feed CLLMAnswers by hand: they choose an engine or fill the rows, set a run id, call
 * deliver and compare the route and what was stored. The CommandRunTest cases go through
 * start_command_run with a recording engine, whose outcomes arrive at a callback into CSeen and
 * are not delivered to CLLMAnswers. Those tests therefore look at request ids, the prompts asked
 * and the transform the run leaves behind.
 */
#include "assistant/llm_answers.h"

#include "testing/recording_llm_engine.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace qelt {
namespace {

const std::vector<LLM_ENGINE_ENTRY> two_engines = {{"A", "甲模型"}, {"B", "乙模型"}};

TEST(LLMAnswers, StaleRunsAndOtherEnginesAreDroppedInSingleMode) {
    CLLMAnswers answers;
    answers.set_current_engine("A");
    answers.start_run(7);
    struct Case {
        const char* name;
        std::string code;
        std::int32_t id;
        const char* error;
        ANSWER_ROUTE route;
        std::string text;
        std::string shown_error;
    };
    // The cases share one store and run in order: the last shows that an answer clears an error
    // only because the case before it left one.
    const Case cases[] = {
        {"an earlier run", "A", 6, nullptr, ANSWER_ROUTE::dropped, "", ""},
        {"another engine", "B", 7, nullptr, ANSWER_ROUTE::dropped, "", ""},
        {"the shown engine", "A", 7, nullptr, ANSWER_ROUTE::single, "译文", ""},
        {"its error", "A", 7, "连接失败。", ANSWER_ROUTE::single, "", "连接失败。"},
        {"a later answer replaces the error", "A", 7, nullptr, ANSWER_ROUTE::single, "又一个", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answers.deliver(c.code, c.id, c.error, c.error ? "" : c.text), c.route);
        if (c.route == ANSWER_ROUTE::dropped)
            continue;
        EXPECT_EQ(answers.single_answer().text, c.text);
        EXPECT_EQ(answers.single_answer().error, c.shown_error);
    }
}

TEST(LLMAnswers, RowsKeepErrorsUntilTheEngineAnswersAgain) {
    CLLMAnswers answers;
    answers.reset_rows(two_engines);
    answers.set_multiple_mode(true);
    answers.start_run(3);
    EXPECT_EQ(answers.deliver("A", 3, nullptr, "甲的回答"), ANSWER_ROUTE::multiple);
    EXPECT_EQ(answers.deliver("B", 3, "超时。", ""), ANSWER_ROUTE::multiple);
    // C has no row and run 2 is older than run 3, so neither text may appear in the rows compared
    // next.
    EXPECT_EQ(answers.deliver("C", 3, nullptr, "nobody's"), ANSWER_ROUTE::dropped);
    EXPECT_EQ(answers.deliver("A", 2, nullptr, "stale"), ANSWER_ROUTE::dropped);
    EXPECT_EQ(answers.row(0), (LLM_RESULT_ITEM{"A", "甲模型", "甲的回答", ""}));
    EXPECT_EQ(answers.row(1), (LLM_RESULT_ITEM{"B", "乙模型", "", "超时。"}));
    EXPECT_EQ(answers.row_answer(0), "甲的回答");
    // A row holding only an error and an index past the last row both give nullopt, not an empty
    // string.
    EXPECT_EQ(answers.row_answer(1), std::nullopt);
    EXPECT_EQ(answers.row_answer(2), std::nullopt);

    answers.clear_contents();
    EXPECT_EQ(answers.row(0).content, "");
    EXPECT_EQ(answers.row(1).error, "超时。");
    // An error keeps the content it came with; an answer clears the error.
    answers.start_run(4);
    answers.deliver("A", 4, nullptr, "新回答");
    answers.deliver("A", 4, "失败。", "");
    EXPECT_EQ(answers.row(0), (LLM_RESULT_ITEM{"A", "甲模型", "新回答", "失败。"}));
    answers.deliver("B", 4, nullptr, "乙的回答");
    EXPECT_EQ(answers.row(1), (LLM_RESULT_ITEM{"B", "乙模型", "乙的回答", ""}));

    // The mode is read when the answer arrives: in single mode rows are left alone.
    answers.set_multiple_mode(false);
    // B is both the shown engine and a row, so only the mode decides where its answer goes.
    answers.set_current_engine("B");
    EXPECT_EQ(answers.deliver("B", 4, nullptr, "单独"), ANSWER_ROUTE::single);
    EXPECT_EQ(answers.row(1).content, "乙的回答");
}

TEST(LLMTransform, OnlyCommandsThatMakeTranslations) {
    EXPECT_EQ((LLM_TRANSFORM{false, "", ""}).translation_of("答案"), "");
    EXPECT_EQ((LLM_TRANSFORM{true, "", ""}).translation_of("答案"), "答案");
    // The result is the expanded replacement alone: the line before the match is gone. Without a
    // match it is empty, not the whole answer.
    EXPECT_EQ((LLM_TRANSFORM{true, "译文：(.*)", "$1"}).translation_of("说明\n译文：答案"), "答案");
    EXPECT_EQ((LLM_TRANSFORM{true, "译文：(.*)", "$1"}).translation_of("没有标签"), "");
}

// The outcomes the view's callback received, "code#id:answer".
class CSeen {
public:
    llm::LLMResultCallback callback() {
        // A non-null error takes the answer's place, so a reply to run 4 reads "L#4:Hello!". The
        // lambda holds this, so the object must outlive its registration.
        return [this](const std::string& code, std::uint32_t id, const char* error, const std::string& answer) {
            const std::lock_guard guard(lock_);
            seen_.push_back(code + "#" + std::to_string(id) + ":" + (error ? error : answer));
            changed_.notify_all();
        };
    }
    // Counts outcomes since construction, not since the call, so one that came earlier satisfies
    // it at once. Returns false after ten seconds without enough of them.
    bool wait_for(std::size_t count) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(10), [&] { return seen_.size() >= count; });
    }
    // Returns a copy made under the lock, so a test can compare it while the callback may still
    // add outcomes.
    std::vector<std::string> seen() {
        const std::lock_guard guard(lock_);
        return seen_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> seen_;
};

class CommandRunTest : public ::testing::Test {
protected:
    CommandRunTest() : llm(folder.path()) { callback = llm.manager().register_callback(seen.callback()); }
    // Members are destroyed in reverse order, seen before llm, so the callback has to be
    // unregistered here while seen still exists.
    ~CommandRunTest() override { llm.manager().unregister_callback(callback); }

    llm::LLM_COMMAND command(std::string chat, std::uint32_t flags = llm::LLM_CMD_GENERATE_TRANSLATION) {
        llm::LLM_COMMAND made;
        made.name = "c";
        made.system_prompt = "sys {{TargetLanguage}}";
        made.chat_prompt = std::move(chat);
        made.flags = flags;
        // The recording engine answers with the chat prompt plus "!", which this pattern strips:
        // "Hello!" becomes "Hello".
        made.match_pattern = "(.*)!";
        made.replacement = "$1";
        return made;
    }
    bool run(const llm::LLM_COMMAND& made, const TEMPLATE_VARIABLES& variables, bool force = false) {
        return start_command_run(llm.manager(), callback, answers, made, variables, {}, force, transform);
    }

    // Declared before llm, whose constructor takes its path, and so destroyed after it.
    testing::TempDir folder;
    testing::CRecordingLLMManager llm;
    CSeen seen;
    std::int32_t callback = 0;
    CLLMAnswers answers;
    LLM_TRANSFORM transform;
};

// There is no TargetSentence, so the sentence counts as untranslated.
const TEMPLATE_VARIABLES sentence = {{"SourceSentence", "Hello"}, {"TargetLanguage", "Chinese"}};

TEST_F(CommandRunTest, SingleModeAsksTheShownEngine) {
    answers.set_current_engine("L");
    ASSERT_TRUE(run(command("{{SourceSentence}}"), sentence));
    ASSERT_TRUE(seen.wait_for(1));
    // The callback gets the raw answer under the id the run stored in answers; the "!" goes only
    // when the transform is applied below.
    EXPECT_EQ(seen.seen(), std::vector<std::string>{"L#" + std::to_string(answers.request_id()) + ":Hello!"});
    EXPECT_EQ(llm.engine().asked(), std::vector<std::string>{"sys Chinese|user:Hello"});
    EXPECT_TRUE(transform.generate_translation);
    EXPECT_EQ(transform.translation_of("Hello!"), "Hello");
}

TEST_F(CommandRunTest, MultipleModeAsksEveryRowsEngine) {
    // The second row names an engine that is not expected among the questions asked; the run must
    // still return true and ask L.
    answers.reset_rows({{"L", "本地模型"}, {"missing", "不存在"}});
    answers.set_multiple_mode(true);
    ASSERT_TRUE(run(command("{{SourceSentence}}"), sentence, true));
    ASSERT_TRUE(seen.wait_for(1));
    EXPECT_EQ(llm.engine().asked(), std::vector<std::string>{"sys Chinese|user:Hello"});
}

TEST_F(CommandRunTest, RunsThatStopEarlyKeepTheRunIdAndThoseThatSendNothingAdvanceIt) {
    answers.set_current_engine("L");
    ASSERT_TRUE(run(command("{{SourceSentence}}"), sentence));
    const std::int32_t first = answers.request_id();
    const LLM_TRANSFORM first_transform = transform;

    // Conditions that fail, an empty chat prompt and a missing sentence stop before a new id.
    EXPECT_FALSE(run(command("{{SourceSentence}}", llm::LLM_CMD_ONLY_TRANSLATED), sentence));
    EXPECT_FALSE(run(command(""), sentence));
    EXPECT_FALSE(run(command("{{SourceSentence}}"), {{"TargetLanguage", "Chinese"}}));
    EXPECT_EQ(answers.request_id(), first);
    EXPECT_EQ(transform.match_pattern, first_transform.match_pattern);

    // A prompt that expands to nothing sends nothing, but the id moves on.
    EXPECT_TRUE(run(command("{{?SourceSelection}}{{SourceSelection}}{{/SourceSelection}}", 0), sentence));
    EXPECT_GT(answers.request_id(), first);
    // The transform is replaced even though nothing was sent: flags of 0 turn the translation off.
    EXPECT_FALSE(transform.generate_translation);
    // So does a run with no engine shown.
    answers.set_current_engine("");
    const std::int32_t before = answers.request_id();
    EXPECT_TRUE(run(command("{{SourceSentence}}"), sentence));
    EXPECT_GT(answers.request_id(), before);
    // A marker sent last is answered after anything those runs might have sent.
    llm.manager().post_request("L", callback, 999, "", "marker", false, false);
    // Two outcomes in all: the answer to the first run and the marker.
    ASSERT_TRUE(seen.wait_for(2));
    EXPECT_EQ(llm.engine().asked(), (std::vector<std::string>{"sys Chinese|user:Hello", "|user:marker"}));
}

}  // namespace
}  // namespace qelt
