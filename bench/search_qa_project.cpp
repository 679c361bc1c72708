/*
 * Turns the generated units into a data file's records and loads the generated terms into the
 * project's dictionary. Target codes travel in the records, while source codes go to the file's
 * processor.
 */
#include "search_qa_project.h"

#include <memory>
#include <utility>

#include "project/dictionary_database.h"
#include "search_qa_units.h"
#include "testing/coded_units_processor.h"

namespace qelt::bench {

std::vector<CTranslationRecord> search_qa_records() {
    std::vector<CTranslationRecord> records;
    for (const BENCH_UNIT& unit : bench_units()) {
        CTranslationRecord record;
        record.source = unit.source;
        record.target = unit.target;
        record.target_tags = unit.target_tags;
        records.push_back(std::move(record));
    }
    return records;
}

SEARCH_QA_PROJECT::SEARCH_QA_PROJECT() {
    file.records = search_qa_records();
    // Filled in the same order as the records, so codes[i] belongs to file.records[i].
    std::vector<std::vector<TAG_CODE>> codes;
    for (const BENCH_UNIT& unit : bench_units()) codes.push_back(unit.source_tags);
    file.set_processor(std::make_unique<testing::CCodedUnitsProcessor>(std::move(codes)));
    std::vector<DICTIONARY_IMPORT_ITEM> terms;
    for (const auto& [source, translation] : bench_terms()) terms.push_back({DICTIONARY_TERM_FLAG, 0, source, translation, ""});
    project->dictionary.edit([&](CDynamicDictionaryDatabase& edited) { return edited.add_records(terms); });
}

SEARCH_QA_PROJECT& search_qa_project() {
    // One mutable instance serves all callers, so a change one benchmark leaves in the file or
    // dictionary is seen by the next.
    static SEARCH_QA_PROJECT bench;
    return bench;
}

}  // namespace qelt::bench
