#pragma once
// The search and quality-check benchmarks' project: the 100,000 units of search_qa_units.h as one
// data file with their style codes, the 10,000 terms in the project dictionary. Built once per
// process.

#include <memory>
#include <vector>

#include "project/data_file.h"
#include "project/project_file.h"

namespace qelt::bench {

struct SEARCH_QA_PROJECT {
    SEARCH_QA_PROJECT();

    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    CDataFile file{u"units.docx"};
};

SEARCH_QA_PROJECT& search_qa_project();

// The units as translation records, as the data file first holds them.
std::vector<CTranslationRecord> search_qa_records();

}  // namespace qelt::bench
