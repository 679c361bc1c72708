/*
 * Finds the exact matches of one unit by visiting store after store and then ranking what was
 * gathered. search prepares the query, match_store casts each store to the memory type its kind
 * stands for, and match_memory runs the same exact pass over it. Matches collect in results_ and
 * refer to descriptors_; the next search clears both.
 */
#include "project/exact_lookup.h"

#include <algorithm>
#include <shared_mutex>

#include "project/project_file.h"

namespace qelt {

std::size_t CTMExactMatchLookup::search(CProjectFile& project, const CDataFile& file, std::size_t index,
                                        std::vector<const CReferenceSentenceRecord*>& out) {
    out.clear();
    descriptors_.clear();
    results_.clear();
    const std::shared_lock lock(project.memories_mutex);
    if (!query_.prepare(file, index)) return 0;
    for (const LOOKUP_STORE& store : collect_lookup_stores(project, file)) match_store(store);
    std::stable_sort(results_.begin(), results_.end(),
                     [](const CReferenceSentenceRecord& a, const CReferenceSentenceRecord& b) {
                         if (a.similarity != b.similarity) return a.similarity > b.similarity;
                         // At equal similarity the larger origin value goes first, so origins 1
                         // and 3 come out as 3, 1. Matches equal in both keep the order in which
                         // they were found, hence the stable sort.
                         return static_cast<unsigned>(a.origin) > static_cast<unsigned>(b.origin);
                     });
    // Addresses are taken only now: appending can reallocate results_ and sorting moves its
    // elements, so an earlier pointer could dangle or name another match.
    for (const CReferenceSentenceRecord& result : results_) out.push_back(&result);
    return out.size();
}

void CTMExactMatchLookup::match_store(const LOOKUP_STORE& store) {
    const STORE_DESCRIPTOR* descriptor = &descriptors_.emplace_back(STORE_DESCRIPTOR{store.kind, store.store});
    switch (store.kind) {
    case STORE_FILE_MEMORY: {
        const auto* file = static_cast<const CDataFile*>(store.store);
        match_memory(file->memory, store.origin, CBonusUnits(file), descriptor);
        break;
    }
    case STORE_PROJECT_MEMORY:
        match_memory(*static_cast<const CDynamicTMDatabase*>(store.store), store.origin, CBonusUnits(), descriptor);
        break;
    case STORE_STATIC_MEMORY:
        match_memory(*static_cast<const CStaticTMDatabase*>(store.store), store.origin, CBonusUnits(), descriptor);
        break;
    case STORE_UNORDERED_MEMORY:
        match_memory(*static_cast<const CUnorderedStaticTMDatabase*>(store.store), store.origin, CBonusUnits(),
                     descriptor);
        break;
    case STORE_REFERENCE_FILE: {
        const auto* file = static_cast<const REFERENCE_DATA_FILE*>(store.store);
        match_memory(file->memory, store.origin, CBonusUnits(file), descriptor);
        break;
    }
    }
}

template <typename Memory>
void CTMExactMatchLookup::match_memory(const Memory& memory, std::uint32_t origin, const CBonusUnits& units,
                                       const STORE_DESCRIPTOR* descriptor) {
    // The query is encoded again for each memory, against that memory's own source_words. When
    // this fails the memory adds nothing and the search goes on with the next store.
    if (!encode_query_codes(memory.source_words, query_, codes_)) return;
    exact_pass(memory, search_index_of(memory).get(), codes_, query_, origin, units, descriptor,
               [this](const CReferenceSentenceRecord& match) { results_.push_back(match); });
}

}  // namespace qelt
