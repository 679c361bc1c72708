#pragma once
// Filling untranslated units from the memories (Alt+Enter in the target editor): the units from
// the current one on are looked up with their neighbours as context, each untranslated one gets
// its best match's translation, and the first without any match ends the walk. The lookups read
// many units, so they run off the window's thread; the fill itself goes through the commit of an
// edit, so the file's memory and the change reports follow as for typed text.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qelt {

class CDataFile;
class CProjectFile;
class CSentenceCommit;
class CTaskProgress;
class CTMSearchTaskManager;
struct CTranslationRecord;

struct MEMORY_FILL_RESULT {
    std::vector<std::pair<int, std::string>> fills;  // row and the translation it gets
    int last_row = -1;                                // the unit looked up last; -1 when none was
};

// Whether the unit waits for a translation: no target and not standing for its source.
bool needs_memory_fill(const CTranslationRecord& record);

// Looks the untranslated units from `first_row` on up until one has no match; runs as a task, its
// position the rows passed out of the rows from `first_row` on. The data file must not change
// meanwhile. A stop request ends the walk early (the result then holds what was found).
MEMORY_FILL_RESULT find_memory_fills(CProjectFile& project, const CDataFile& file, int first_row,
                                     CTMSearchTaskManager& memory, CTaskProgress& progress);

// Commits each found translation as the row's new target (its old tags go with the old text);
// returns the number of rows that changed.
std::size_t apply_memory_fills(CSentenceCommit& commit, const MEMORY_FILL_RESULT& result);

}  // namespace qelt
