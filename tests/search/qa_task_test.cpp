/*
 * Runs the checks over a whole file, through a task runner and directly on the calling thread, and
 * drives the tree of check options with clicks. A runner test starts the task with a message
 * queue, waits for the done message, joins the runner and only then reads the results, so it never
 * reads them while the task is still writing. The tree tests need no task: they compare box states
 * and the option word after each series of clicks.
 */
#include "search/qa_task.h"

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "project/data_file.h"
#include "project/project_file.h"

namespace qelt {
namespace {

using namespace std::chrono_literals;

// A file whose units are all untranslated but the second, which is translated well: every other
// unit has one problem. With every_unit_translated, each unit lacks its number and full stop.
std::unique_ptr<CDataFile> untranslated_file(std::size_t units, bool every_unit_translated = false) {
    auto file = std::make_unique<CDataFile>(u"file.docx");
    for (std::size_t i = 0; i < units; ++i) {
        CTranslationRecord record;
        // The number makes every source different, so no two units can be called inconsistent with
        // each other.
        record.source = "Unit " + std::to_string(i) + ".";
        if (i == 1) record.target = "单元1。";
        // Comes after the line for unit 1 and overrides it, so with this flag no unit is left
        // without a problem.
        if (every_unit_translated) record.target = "单元";
        file->records.push_back(record);
    }
    return file;
}

// Units without problems must not appear in the results at all, so an empty collection is a
// failure.
std::vector<std::size_t> record_indexes(const std::vector<CQAProblemCollection>& results) {
    std::vector<std::size_t> indexes;
    for (const CQAProblemCollection& collection : results) {
        EXPECT_FALSE(collection.problems.empty());
        indexes.push_back(collection.record_index);
    }
    return indexes;
}

// The done message has to arrive whether the task finishes or is stopped; the limit of 60 seconds
// turns a lost message into a failure instead of a hang. The join at the end makes it safe for the
// caller to read the task.
void run_to_the_end(CQATask& task, CTaskRunner& runner) {
    auto queue = std::make_shared<platform::CMessageQueue>();
    ASSERT_TRUE(start_qa_task(runner, task, queue));
    const auto done = queue->take(60s);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->message, WM_PROGRESS_DONE);
    runner.join();
}

class QATaskTest : public ::testing::Test {
protected:
    // Declared in the fixture so that it outlives the tasks, which are locals of the test bodies
    // and refer to it.
    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
};

TEST_F(QATaskTest, ChecksEveryUnitInOrderThroughTheRunner) {
    const auto file = untranslated_file(5);
    CQATask task(*project, *file, {});
    CTaskRunner runner;
    run_to_the_end(task, runner);
    EXPECT_TRUE(task.completed());
    // Unit 1 has no problem and is missing here, but it still counts as progress: four results,
    // position 5.
    EXPECT_EQ(record_indexes(task.results()), (std::vector<std::size_t>{0, 2, 3, 4}));
    EXPECT_EQ(runner.progress().total(), 5u);
    EXPECT_EQ(runner.progress().position(), 5u);
}

TEST_F(QATaskTest, AnEmptyFileCompletesAtOnce) {
    const auto file = untranslated_file(0);
    CQATask task(*project, *file, {});
    CTaskRunner runner;
    run_to_the_end(task, runner);
    EXPECT_TRUE(task.completed());
    EXPECT_TRUE(task.results().empty());
}

TEST_F(QATaskTest, AStoppedTaskHandsBackTheUnitsCheckedSoFar) {
    // All units are translated because an untranslated one would never reach the term source that
    // triggers the stop. The large count leaves plenty of work undone when it comes.
    const auto file = untranslated_file(100000, true);
    CQATask task(*project, *file, {});
    CTaskRunner runner;
    // The matcher's term source runs once per translated unit checked: the stop comes while the
    // third unit is in work, and the task stops before the fourth.
    int units_seen = 0;
    // Set before the task starts. The lambda refers to the runner and the counter, which both live
    // until the runner has been joined.
    task.context().term_matcher.term_source = [&](CDynamicDictionaryDatabase&, std::string_view) {
        if (++units_seen == 3) runner.request_stop();
    };
    run_to_the_end(task, runner);
    EXPECT_FALSE(task.completed());
    // The stop is a request, not an interruption: the third unit is finished, kept and counted, so
    // results and position agree at 3.
    EXPECT_EQ(record_indexes(task.results()), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(runner.progress().position(), 3u);
}

// 70000 does not fit into 16 bits; cut to them it would read 70000 - 65536 = 4464. The task runs
// on this thread, so neither queue nor join is needed.
TEST_F(QATaskTest, ProgressCountsUnitsBeyondSixteenBits) {
    const auto file = untranslated_file(70000);
    CQATask task(*project, *file, {});
    CTaskProgress progress;
    task.run(progress);
    EXPECT_EQ(progress.total(), 70000u);
    EXPECT_EQ(progress.position(), 70000u);
    EXPECT_EQ(task.results().size(), 69999u);
}

TEST(QACheckTree, StartsWithEveryCheckButTheCodeCount) {
    const CQACheckTree tree;
    // All bits are set but 0x2000, the bit of 全部样式码. With that child off and 基本样式码 on, their group
    // is partly checked.
    EXPECT_EQ(tree.option_word(), 0xFFFFDFFFu);
    EXPECT_EQ(tree.items().size(), 8u + 12u);
    EXPECT_EQ(tree.items()[tree.find("样式码")].state, QA_ITEM_PARTLY_CHECKED);
    EXPECT_EQ(tree.items()[tree.find("全部样式码")].state, QA_ITEM_UNCHECKED);
    EXPECT_EQ(tree.items()[tree.find("基本样式码")].state, QA_ITEM_CHECKED);
    EXPECT_EQ(tree.items()[tree.find("术语")].state, QA_ITEM_CHECKED);
}

TEST(QACheckTree, ClicksChangeBoxesAndOptionBits) {
    struct CLICK {
        std::string_view item;
        bool on_box;
    };
    struct STATE {
        std::string_view item;
        int state;
    };
    struct Case {
        const char* name;
        std::vector<CLICK> clicks;
        std::uint32_t options;
        std::vector<STATE> states;
    };
    // Every case starts from 0xFFFFDFFF. Unchecking the style code group leaves 0xFFFFCFFF, as
    // only 0x1000 was still set; checking it again sets both bits, which gives 0xFFFFFFFF and not
    // the starting word. The length group clears 0x0C00. The box 错词 clears 0x4 alone, while its
    // group 拼写 clears 0x6.
    const Case cases[] = {
        {"a click on the text changes nothing", {{"术语", false}}, 0xFFFFDFFF, {{"术语", QA_ITEM_CHECKED}}},
        {"a partly checked group is unchecked with its children", {{"样式码", true}}, 0xFFFFCFFF,
         {{"样式码", QA_ITEM_UNCHECKED}, {"基本样式码", QA_ITEM_UNCHECKED}, {"全部样式码", QA_ITEM_UNCHECKED}}},
        {"and checked again with them", {{"样式码", true}, {"样式码", true}}, 0xFFFFFFFF,
         {{"样式码", QA_ITEM_CHECKED}, {"基本样式码", QA_ITEM_CHECKED}, {"全部样式码", QA_ITEM_CHECKED}}},
        {"the length group touches only its own bits", {{"译文长度", true}}, 0xFFFFD3FF,
         {{"译文长度", QA_ITEM_UNCHECKED}, {"忽略序号", QA_ITEM_UNCHECKED}, {"未翻译", QA_ITEM_UNCHECKED}}},
        {"the numbering option keeps its bit when the group is checked", {{"译文长度", true}, {"译文长度", true}},
         0xFFFFDFFF, {{"忽略序号", QA_ITEM_CHECKED}}},
        {"a child's click sets its group partly checked", {{"数字", true}}, 0xFFFFDFF7,
         {{"数字", QA_ITEM_UNCHECKED}, {"非译成分", QA_ITEM_PARTLY_CHECKED}}},
        {"the last child unchecks the group", {{"基本样式码", true}}, 0xFFFFCFFF,
         {{"样式码", QA_ITEM_UNCHECKED}}},
        {"bit 2 stays when the garbled-text check is off", {{"错词", true}}, 0xFFFFDFFB,
         {{"错词", QA_ITEM_UNCHECKED}, {"拼写", QA_ITEM_UNCHECKED}}},
        {"the spelling group clears bit 2 too", {{"拼写", true}}, 0xFFFFDFF9, {{"错词", QA_ITEM_UNCHECKED}}},
        {"a leaf group", {{"一句多译", true}}, 0xFFFFDDFF, {{"一句多译", QA_ITEM_UNCHECKED}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree per case, so that clicks do not carry over from one to the next.
        CQACheckTree tree;
        std::vector<std::uint32_t> reported;
        tree.on_options_changed = [&](std::uint32_t options) { reported.push_back(options); };
        std::size_t handled = 0;
        for (const CLICK& click : c.clicks) {
            const std::size_t item = tree.find(click.item);
            ASSERT_NE(item, CQACheckTree::no_item) << click.item;
            const bool was_handled = tree.on_click(item, click.on_box);
            // Only a click on the box is handled; one on the text returns false and must not be
            // reported.
            EXPECT_EQ(was_handled, click.on_box);
            if (was_handled) {
                ++handled;
                EXPECT_EQ(tree.selected(), item);
            }
        }
        EXPECT_EQ(tree.option_word(), c.options);
        // One report for each handled click, and the last one must carry the final option word.
        EXPECT_EQ(reported.size(), handled);
        if (!reported.empty()) {
            EXPECT_EQ(reported.back(), c.options);
        }
        for (const STATE& state : c.states) EXPECT_EQ(tree.items()[tree.find(state.item)].state, state.state) << state.item;
    }
}

}  // namespace
}  // namespace qelt
