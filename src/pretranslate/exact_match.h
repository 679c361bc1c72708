#pragma once
// Exact memory matches of one unit for pre-translation: stored pairs whose source has the unit's
// words after width folding. Matches in the project's documents are ranked by their units'
// context (equal neighbours, a locked unit); in memories the first store with a match decides.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "project/memory_lookup.h"
#include "project/tag_code.h"

namespace qelt {

class CProjectFile;
class CTaskProgress;

// A unit's target and tags as they stood before the memory pass began filling units of the same
// file, so that lookups never read a unit while another task writes it.
struct UNIT_SNAPSHOT {
    std::string target;
    std::vector<TAG_CODE> tags;
};
std::vector<UNIT_SNAPSHOT> snapshot_units(const CDataFile& file);

struct EXACT_MATCH {
    bool set = false;
    std::uint32_t score = 0;  // 4 same previous unit, 2 same next unit, 1 locked
    std::string text;
    std::vector<TAG_CODE> tags;
    bool plus = false;  // another match had another text
};

// Searches, for units of one data file, the project's documents and then its memories. One
// object per task: it keeps the task's query and codes.
class CExactMatchSearch {
public:
    CExactMatchSearch(CProjectFile& project, const CDataFile& current, const std::vector<UNIT_SNAPSHOT>& snapshot);

    // The best match of unit `position`; false when none was found or a stop request came
    // before the memories.
    bool find(std::size_t position, const CTaskProgress& progress, EXACT_MATCH& best);

private:
    void search_documents(EXACT_MATCH& best);
    void search_folder(const CFolder& folder, const CFolder* skipped, EXACT_MATCH& best);
    void search_data_file(const CDataFile& file, EXACT_MATCH& best);
    void search_reference_folder(const REFERENCE_FOLDER& folder, EXACT_MATCH& best);
    bool search_memories(const CTaskProgress& progress, EXACT_MATCH& best);
    template <typename Memory>
    bool search_memory(const Memory& memory, EXACT_MATCH& best);

    CProjectFile& project_;
    const CDataFile& current_;
    const std::vector<UNIT_SNAPSHOT>& snapshot_;
    LOOKUP_QUERY query_;
    std::vector<WORD_CODE> codes_;
};

// Offers one match to the best so far: the first match sets it, a match with another text marks
// it, and only a higher score replaces it.
void offer_exact_match(EXACT_MATCH& best, std::uint32_t score, std::string text, std::vector<TAG_CODE> tags);

}  // namespace qelt
