/*
 * Walks the review notes of a file and commits each revised translation that differs from the
 * record's effective target, all through one commit object.
 */
#include "editor/suggestion_acceptance.h"

#include "project/data_file.h"
#include "project/review_notes.h"

namespace qelt {

bool accept_all_suggestions(CDataFile& file, const CProjectFile& project, CSentenceCommitObserver& observer) {
    if (!file.revisions) return false;
    CSentenceCommit commit(file, project, observer);
    bool changed = false;
    for (const auto& [index, note] : *file.revisions) {
        // A note may point past the last record, so its index is checked before the record is
        // read.
        if (note.revised_translation.empty() || index >= file.records.size()) continue;
        const CTranslationRecord& record = file.records[index];
        if ((record.flags & RECORD_LOCKED) != 0 || effective_target(record) == note.revised_translation) continue;
        // The compound assignment does not short-circuit, so later records are committed after a
        // first success too.
        changed |= commit.commit_target(static_cast<int>(index), TARGET_CONTENT{note.revised_translation, {}});
    }
    return changed;
}

}  // namespace qelt
