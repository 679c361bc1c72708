#pragma once
// Accepting every suggestion of a revision project's document at once: each goes into its record
// as the translator's own "接受" and commit of it would.

#include <vector>

#include "editor/sentence_commit.h"

namespace qelt {

// Collects the rows whose translation a commit changed.
class CCommittedRows final : public CSentenceCommitObserver {
public:
    void record_changed(CTranslationRecord&, int row, int part) override {
        if (part == RECORD_PART_TARGET) rows.push_back(row);
    }
    void file_changed(CDataFile&, int, int) override {}

    std::vector<int> rows;
};

// Commits the suggestion of every review note, in record order, as the record's translation
// (plain text, without codes): approved (locked) records, empty suggestions and records whose
// translation already reads the same are passed over. True when any record changed.
bool accept_all_suggestions(CDataFile& file, const CProjectFile& project, CSentenceCommitObserver& observer);

}  // namespace qelt
