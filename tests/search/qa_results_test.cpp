/*
 * Checks how the results of a run are turned into what a window lists: one word of problem codes
 * per unit, the rows chosen by an option word, a unit's problems sorted into groups, and record
 * indexes that follow edits to the file. The rows are plain pointers into the results vector, so
 * they are valid only as long as that vector keeps its elements in place. Filtering changes the
 * rows and leaves the results as they are.
 */
#include "search/qa_results.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qelt {
namespace {

// All problems built here carry the same detail; a test that needs a different one appends that
// problem itself.
CQAProblemCollection collection(std::size_t record, std::vector<std::pair<std::uint32_t, std::u16string>> problems,
                                std::u16string detail = {}) {
    CQAProblemCollection result;
    result.record_index = record;
    for (auto& [code, message] : problems) {
        result.problems.push_back(std::make_unique<CSimpleQAProblem>(code, std::move(message), detail));
    }
    return result;
}

std::vector<std::size_t> records_of(const std::vector<CQAProblemCollection*>& rows) {
    std::vector<std::size_t> records;
    for (const CQAProblemCollection* row : rows) records.push_back(row->record_index);
    return records;
}

// The list starts with two null rows on purpose. If the filter appended to it instead of replacing
// its content, records_of would read through a null pointer.
std::vector<std::size_t> listed(std::vector<CQAProblemCollection>& results, QA_OPTION_BITS options) {
    // Rows of an earlier word go.
    std::vector<CQAProblemCollection*> rows(2, nullptr);
    filter_qa_results(results, qa_problem_codes(results), options, rows);
    return records_of(rows);
}

std::vector<CQAProblemCollection> sample_results() {
    std::vector<CQAProblemCollection> results;
    results.push_back(collection(1, {{QA_UNTRANSLATED, u"句子未翻译。"}}));
    results.push_back(collection(4, {{QA_NUMBER, u"数字不一致。"}, {QA_PLACEHOLDER, u"样式码缺失。"}}));
    results.push_back(collection(7, {{QA_CONSISTENCY, u"一句多译。"}}));
    return results;
}

TEST(QAResults, OptionWordChoosesTheListedUnits) {
    std::vector<CQAProblemCollection> results = sample_results();
    // One word per result, in the order of the results. The two codes of record 4 are joined by
    // OR, so either option alone is enough to list it.
    EXPECT_EQ(qa_problem_codes(results),
              (std::vector<QA_OPTION_BITS>{QA_UNTRANSLATED, QA_NUMBER | QA_PLACEHOLDER, QA_CONSISTENCY}));
    struct Case {
        const char* name;
        QA_OPTION_BITS options;
        std::vector<std::size_t> records;
    };
    const Case cases[] = {
        {"every option", QA_DEFAULT_OPTIONS, {1, 4, 7}},
        {"every option off", 0, {}},
        {"untranslated off", QA_DEFAULT_OPTIONS & ~QA_UNTRANSLATED, {4, 7}},
        {"one of two problems still listed", QA_PLACEHOLDER, {4}},
        {"untranslated on again", QA_UNTRANSLATED, {1}},
    };
    // The window keeps one list of rows from click to click: it grows and shrinks through the words.
    const std::vector<QA_OPTION_BITS> codes = qa_problem_codes(results);
    // Filled again for every case without being cleared here; its size runs through 3, 0, 2, 1 and
    // 1.
    std::vector<CQAProblemCollection*> kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listed(results, c.options), c.records);
        filter_qa_results(results, codes, c.options, kept);
        EXPECT_EQ(records_of(kept), c.records);
    }
}

TEST(QAResults, ProblemsAreGroupedByCheckInGroupOrder) {
    // Built in a lambda so that the collection can be const although the term problem, with its
    // own detail, is added afterwards.
    const CQAProblemCollection problems = [] {
        CQAProblemCollection c = collection(0, {{QA_CONSISTENCY, u"一句多译。"}, {QA_NUMBER, u"数字不一致。"},
                                                {QA_OTHER, u"其他问题。"}, {QA_CODE, u"符号不一致。"},
                                                {0x10000000, u"无组。"}});
        c.problems.push_back(std::make_unique<CSimpleQAProblem>(QA_TERM, u"术语未使用：cat", u"猫"));
        return c;
    }();
    const std::vector<QA_PROBLEM_ITEM> all = group_qa_problems(problems, 0xFFFFFFFF);
    // The term problem was added last and comes first, since group 1 precedes the others. The code
    // 0x10000000 belongs to no group and is left out even with all option bits set. Each reason is
    // indented by two blanks.
    const std::vector<QA_PROBLEM_ITEM> expected = {
        {1, u"  术语未使用：cat", u"猫"},
        {4, u"  数字不一致。", u""},
        {4, u"  符号不一致。", u""},
        {7, u"  一句多译。", u""},
        {8, u"  其他问题。", u""},
    };
    EXPECT_EQ(all, expected);
    // Only the listed checks of a group are shown.
    const std::vector<QA_PROBLEM_ITEM> numbers = group_qa_problems(problems, QA_NUMBER);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0].reason, u"  数字不一致。");
    EXPECT_TRUE(group_qa_problems(problems, 0).empty());
}

TEST(QAResults, ListedUnitsFollowInsertionsAndRemovals) {
    std::vector<CQAProblemCollection> results = sample_results();
    const auto indices = [&] {
        std::vector<std::size_t> records;
        for (const CQAProblemCollection& c : results) records.push_back(c.record_index);
        return records;
    };
    // Only indexes above the given one move: 4 stays and 7 becomes 8, as the new record comes
    // after record 4.
    EXPECT_TRUE(shift_after_inserted_record(results, 4));
    EXPECT_EQ(indices(), (std::vector<std::size_t>{1, 4, 8}));
    EXPECT_TRUE(shift_after_removed_record(results, 2));
    EXPECT_EQ(indices(), (std::vector<std::size_t>{1, 3, 7}));
    // No listed record lies behind 7, so nothing moves and the result is false. Record 7 itself
    // stays in the list, as the last step shows by turning it into 8.
    EXPECT_FALSE(shift_after_removed_record(results, 7));
    EXPECT_TRUE(shift_after_inserted_record(results, 0));
    EXPECT_EQ(indices(), (std::vector<std::size_t>{2, 4, 8}));
}

}  // namespace
}  // namespace qelt
