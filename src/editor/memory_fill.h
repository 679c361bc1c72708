#pragma once
// Filling untranslated units from the memories (Alt+Enter in the target editor): the units from
// the current one on are looked up with their neighbours as context, each untranslated one gets
// its best match's translation, and the first without any match ends the walk. The lookups read
// many units, so they run as a task under a progress window; the fill itself goes through the
// commit of an edit, so the file's memory and the change reports follow as for typed text. The walk
// works from the units as they were when it started, and a found translation goes in only where its
// unit is still untranslated at its row (an exact match may fill the current unit meanwhile).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qelt {

class CDataFile;
class CProjectFile;
class CSentenceCommit;
class CTaskProgress;
class CTMSearchTaskManager;
struct CTranslationRecord;

// A unit as it was when the fill started.
struct MEMORY_FILL_UNIT {
    int row = 0;
    std::uint32_t id = 0;
    bool untranslated = false;
};

// A translation found for the unit with this id at this row.
struct MEMORY_FILL {
    int row = 0;
    std::uint32_t id = 0;
    std::string translation;

    bool operator==(const MEMORY_FILL&) const = default;
};

struct MEMORY_FILL_RESULT {
    std::vector<MEMORY_FILL> fills;
    int last_row = -1;  // the unit looked up last; -1 when none was
};

// Whether the unit waits for a translation: no target and not standing for its source.
bool needs_memory_fill(const CTranslationRecord& record);

// Window thread: the units from `first_row` on, taken before the walk, so that the walk never
// reads a translation the translator is changing.
std::vector<MEMORY_FILL_UNIT> memory_fill_units(const CDataFile& file, int first_row);

// Looks the untranslated units up, in order, until one has no match; runs as a task, its position
// the units passed. The lookups read the units' sources under the project's memory lock. A stop
// request ends the walk early (the result then holds what was found).
MEMORY_FILL_RESULT find_memory_fills(CProjectFile& project, const CDataFile& file,
                                     const std::vector<MEMORY_FILL_UNIT>& units, CTMSearchTaskManager& memory,
                                     CTaskProgress& progress);

// Window thread: commits each found translation as its row's new target (the old tags go with the
// old text), unless the row now holds another unit or its unit got a translation meanwhile;
// returns the number of rows that changed.
std::size_t apply_memory_fills(CSentenceCommit& commit, const CDataFile& file, const MEMORY_FILL_RESULT& result);

}  // namespace qelt
