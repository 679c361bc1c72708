#include "search/qa_results.h"

#include <algorithm>
#include <memory>

namespace qelt {
namespace {

bool has_listed_problem(const CQAProblemCollection& collection, QA_OPTION_BITS options) {
    return std::any_of(collection.problems.begin(), collection.problems.end(),
                       [&](const std::unique_ptr<CQAProblemRecord>& problem) { return (problem->code & options) != 0; });
}

bool shift_after(std::vector<CQAProblemCollection>& results, std::size_t index, bool inserted) {
    bool changed = false;
    for (CQAProblemCollection& collection : results) {
        if (collection.record_index <= index) continue;
        inserted ? ++collection.record_index : --collection.record_index;
        changed = true;
    }
    return changed;
}

}  // namespace

std::vector<const CQAProblemCollection*> filter_qa_results(const std::vector<CQAProblemCollection>& results,
                                                           QA_OPTION_BITS options) {
    std::vector<const CQAProblemCollection*> rows;
    for (const CQAProblemCollection& collection : results) {
        if (has_listed_problem(collection, options)) rows.push_back(&collection);
    }
    return rows;
}

std::vector<QA_PROBLEM_ITEM> group_qa_problems(const CQAProblemCollection& collection, QA_OPTION_BITS options) {
    std::vector<QA_PROBLEM_ITEM> items;
    for (const QA_PROBLEM_GROUP& group : QA_PROBLEM_GROUPS) {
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
