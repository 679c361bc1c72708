#pragma once
// The lists of the quality-check window without the window: which checked units the option word
// lists, how the problems of one unit are grouped by check, and how the listed unit numbers follow
// units that are inserted into or removed from the document afterwards.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "search/qa_checks.h"
#include "search/qa_task.h"

namespace qelt {

// The check codes of each collection's problems or-ed together, in result order. A collection has
// a problem the option word lists exactly when its codes share a bit with the word, so the units are
// listed again for a new word from these alone, without a walk over every problem.
std::vector<QA_OPTION_BITS> qa_problem_codes(const std::vector<CQAProblemCollection>& results);

// Lists in `rows` the collections that have a problem the option word lists, in result order;
// `codes` are the results' `qa_problem_codes`. The rows keep their room from one word to the next.
void filter_qa_results(std::vector<CQAProblemCollection>& results, const std::vector<QA_OPTION_BITS>& codes,
                       QA_OPTION_BITS options, std::vector<CQAProblemCollection*>& rows);

// A group of the problem list: its id, its header and the check codes it shows.
struct QA_PROBLEM_GROUP {
    int id;
    std::string_view header;
    QA_OPTION_BITS mask;
};
inline constexpr std::array<QA_PROBLEM_GROUP, 8> QA_PROBLEM_GROUPS = {{
    {1, "术语检查", 0x1},
    {2, "拼写检查", 0x6},
    {3, "样式码", 0x3000},
    {4, "非译成分检查", 0x78},
    {5, "标点符号检查", 0x180},
    {6, "译文长度检查", 0xC00},
    {7, "一句多译检查", 0x200},
    {8, "其他", 0x4000},
}};

// One line of the problem list: its group, the text of "原因" (the message after two spaces) and
// that of "建议" (the detail, empty without one).
struct QA_PROBLEM_ITEM {
    int group = 0;
    std::u16string reason;
    std::u16string suggestion;
    bool operator==(const QA_PROBLEM_ITEM&) const = default;
};
// The lines of a unit's problems, group by group in the order of the group ids, each group's in
// the collection's order; only problems the option word lists, and a problem of no group is not
// shown.
std::vector<QA_PROBLEM_ITEM> group_qa_problems(const CQAProblemCollection& collection, QA_OPTION_BITS options);

// A unit was inserted at, or removed from, the index: the collections of the units after it move
// with them. Whether any index changed.
bool shift_after_inserted_record(std::vector<CQAProblemCollection>& results, std::size_t index);
bool shift_after_removed_record(std::vector<CQAProblemCollection>& results, std::size_t index);

}  // namespace qelt
