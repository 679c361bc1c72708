#pragma once
// Exact matches of one unit in every memory the project reaches, found on the calling thread and
// returned best first; used to fill units with exact matches.

#include <cstddef>
#include <deque>
#include <vector>

#include "project/memory_lookup.h"

namespace qelt {

class CTMExactMatchLookup {
public:
    // Fills `out` with the matches of unit `index` of the file, best first, and returns their
    // number. The matches and their descriptors stay valid until the next search.
    std::size_t search(CProjectFile& project, const CDataFile& file, std::size_t index,
                       std::vector<const CReferenceSentenceRecord*>& out);

private:
    void match_store(const LOOKUP_STORE& store);
    template <typename Memory>
    void match_memory(const Memory& memory, std::uint32_t origin, const CBonusUnits& units,
                      const STORE_DESCRIPTOR* descriptor);

    LOOKUP_QUERY query_;
    std::vector<WORD_CODE> codes_;
    std::deque<STORE_DESCRIPTOR> descriptors_;  // results point into it, so it must not move
    std::vector<CReferenceSentenceRecord> results_;
};

}  // namespace qelt
