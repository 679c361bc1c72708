/*
 * Keeps the matches of the current unit in a map ordered from best to worst, with a vector of
 * pointers into that map for the view. A new match must pass the own-unit test and two duplicate
 * tests before it gets its place. The pointers are rebuilt once per batch, after its last match.
 */
#include "editor/memory_match_list.h"

#include "textcore/utf8.h"

namespace qelt {

namespace {

bool same_texts(const CReferenceSentenceRecord& a, const CReferenceSentenceRecord& b) {
    return a.source == b.source && a.target == b.target;
}

bool is_exact(const CReferenceSentenceRecord& match) { return match.similarity >= 1.0; }

}  // namespace

// Entries already in the list are not tested again, so the unit has to be set before its matches
// are added.
void CMemoryMatchList::set_current_unit(const void* data_file, std::uint32_t record_id) {
    data_file_ = data_file;
    record_id_ = record_id;
}

void CMemoryMatchList::clear() {
    matches_.clear();
    rows_.clear();
}

bool CMemoryMatchList::is_own_unit(const CReferenceSentenceRecord& match) const {
    return data_file_ != nullptr && match.store != nullptr && match.store->kind == STORE_FILE_MEMORY &&
           match.store->store == data_file_ && match.key == record_id_;
}

bool CMemoryMatchList::replace_weaker_exact(const CReferenceSentenceRecord& match) {
    // Similarity leads the rank in falling order, so the exact entries stand first and the loop
    // can end at the first weaker one.
    for (auto entry = matches_.begin(); entry != matches_.end() && is_exact(entry->second); ++entry) {
        if (!same_texts(entry->second, match))
            continue;
        if (entry->second.origin >= match.origin)
            return false;
        matches_.erase(entry);
        return true;
    }
    return true;
}

bool CMemoryMatchList::add_one(const CReferenceSentenceRecord& match) {
    if (is_own_unit(match))
        return false;
    if (is_exact(match) && !replace_weaker_exact(match))
        return false;
    // Every older entry of the same similarity and origin ranks below the new one.
    const RANK rank{match.similarity, match.origin, ++sequence_};
    // The new sequence number is the highest, so the search starts at the older entries of equal
    // similarity and origin and runs on through lower origins.
    for (auto entry = matches_.lower_bound(rank);
         entry != matches_.end() && entry->second.similarity == match.similarity; ++entry) {
        if (same_texts(entry->second, match))
            return false;
    }
    matches_.emplace(rank, match);
    return true;
}

bool CMemoryMatchList::add(std::span<const CReferenceSentenceRecord> batch) {
    bool added = false;
    for (const CReferenceSentenceRecord& match : batch)
        added |= add_one(match);
    // A replaced exact entry has left a dangling pointer in the rows. Its successor was added, so
    // this rebuild removes it.
    if (added)
        rebuild_rows();
    return added;
}

void CMemoryMatchList::rebuild_rows() {
    rows_.clear();
    rows_.reserve(matches_.size());
    for (const auto& [rank, entry] : matches_)
        rows_.push_back(&entry);
}

std::u16string match_marker_text(const CReferenceSentenceRecord& match) {
    if (match.similarity != 1.0)
        return {};
    // The last decimal digit counts, without its lowest bit: origin 14 gives 4 and "▲", origin 17
    // gives 7 & 6 = 6 and "■".
    switch ((match.origin % 10) & 6) {
    case 2: return u"\u25BC";
    case 4: return u"\u25B2";
    case 6: return u"\u25A0";
    default: return {};
    }
}

std::u16string match_similarity_text(const CReferenceSentenceRecord& match) {
    return utf8_view_to_wide(std::to_string(static_cast<int>(match.similarity * 100)) + "%");
}

}  // namespace qelt
