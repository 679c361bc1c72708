/*
 * Reduces each unit's problems to one word of check bits, then selects units and their problem
 * lines by masking with an option word. Codes pair with results by position, so they must be made
 * again whenever collections are added, removed or reordered or their problems change. The listed
 * rows point into the results vector and dangle once it reallocates. Shifting edits record indices
 * in place, so codes and rows stay valid.
 */
#include "search/qa_results.h"

#include <cassert>
#include <memory>

namespace qelt {
namespace {

bool shift_after(std::vector<CQAProblemCollection>& results, std::size_t index, bool inserted) {
    bool changed = false;
    for (CQAProblemCollection& collection : results) {
        if (collection.record_index <= index) continue;
        // Only indices above `index` get here, so the decrement starts from at least 1 and cannot
        // wrap.
        inserted ? ++collection.record_index : --collection.record_index;
        changed = true;
    }
    return changed;
}

}  // namespace

std::vector<QA_OPTION_BITS> qa_problem_codes(const std::vector<CQAProblemCollection>& results) {
    std::vector<QA_OPTION_BITS> codes;
    codes.reserve(results.size());
    for (const CQAProblemCollection& collection : results) {
        // A collection without problems keeps 0, which no option word matches, yet still takes its
        // place in the list.
        QA_OPTION_BITS code = 0;
        for (const std::unique_ptr<CQAProblemRecord>& problem : collection.problems) code |= problem->code;
        codes.push_back(code);
    }
    return codes;
}

void filter_qa_results(std::vector<CQAProblemCollection>& results, const std::vector<QA_OPTION_BITS>& codes,
                       QA_OPTION_BITS options, std::vector<CQAProblemCollection*>& rows) {
    // Whether a unit is listed follows no pattern the processor could guess, and a branch on it
    // missed on many of a large run's units at every click: each unit is written to the
    // next free row, which only a listed unit keeps.
    assert(codes.size() == results.size());
    const std::size_t count = results.size();
    rows.resize(count);
    CQAProblemCollection** const row = rows.data();
    const QA_OPTION_BITS* const code = codes.data();
    CQAProblemCollection* const collection = results.data();
    std::size_t listed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // `listed` never exceeds `i`, so the write stays in range. With codes 0x8, 0x200, 0x80 and
        // options 0x88, the third unit overwrites the second.
        row[listed] = collection + i;
        listed += (code[i] & options) != 0 ? 1 : 0;
    }
    // Drops the slots past the last listed unit, including a leftover unlisted one.
    rows.resize(listed);
}

std::vector<QA_PROBLEM_ITEM> group_qa_problems(const CQAProblemCollection& collection, QA_OPTION_BITS options) {
    std::vector<QA_PROBLEM_ITEM> items;
    for (const QA_PROBLEM_GROUP& group : QA_PROBLEM_GROUPS) {
        // The group masks share no bits, so a problem with a one-bit code appears under one group
        // at most.
        const QA_OPTION_BITS shown = group.mask & options;
        if (shown == 0) continue;
        for (const std::unique_ptr<CQAProblemRecord>& problem : collection.problems) {
            if ((problem->code & shown) == 0) continue;
            const std::u16string* detail = problem->get_detail();
            items.push_back({group.id, u"  " + problem->get_message(), detail ? *detail : std::u16string()});
        }
    }
    return items;
}

bool shift_after_inserted_record(std::vector<CQAProblemCollection>& results, std::size_t index) {
    return shift_after(results, index, true);
}

bool shift_after_removed_record(std::vector<CQAProblemCollection>& results, std::size_t index) {
    return shift_after(results, index, false);
}

}  // namespace qelt
