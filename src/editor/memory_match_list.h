#pragma once
// The memory matches of the current unit as the match view lists them: best first, each exact
// pair once, the unit itself never among them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "project/memory_lookup.h"

namespace qelt {

class CMemoryMatchList {
public:
    // The unit whose matches are listed: a match of this record of this data file is its own.
    void set_current_unit(const void* data_file, std::uint32_t record_id);
    void clear();

    // Adds matches in order, by similarity, then by origin (priority and context bonus), a new
    // match before older ones of the same rank. An exact match whose texts an exact entry of at
    // least the same origin already holds is dropped; one of a lower origin is replaced. A match
    // whose texts an entry of the same similarity at its place or after it holds is dropped.
    // True when at least one match was added.
    bool add(std::span<const CReferenceSentenceRecord> batch);

    // The matches in order, for the view's rows; valid until the next change of the list.
    const std::vector<const CReferenceSentenceRecord*>& rows() const { return rows_; }
    const CReferenceSentenceRecord* best() const { return rows_.empty() ? nullptr : rows_.front(); }
    std::size_t size() const { return matches_.size(); }

private:
    // Similarity, origin, then the newer first: std::greater over (similarity, origin, sequence).
    using RANK = std::tuple<double, int, std::uint64_t>;

    bool is_own_unit(const CReferenceSentenceRecord& match) const;
    bool add_one(const CReferenceSentenceRecord& match);
    // Drops an exact entry of the same texts when the match outranks it; false when the entry stays.
    bool replace_weaker_exact(const CReferenceSentenceRecord& match);
    void rebuild_rows();

    std::map<RANK, CReferenceSentenceRecord, std::greater<>> matches_;
    std::uint64_t sequence_ = 0;
    std::vector<const CReferenceSentenceRecord*> rows_;
    const void* data_file_ = nullptr;
    std::uint32_t record_id_ = 0;
};

// The match view's marker of an exact match, from the context digit of its origin: "▼", "▲" or
// "■"; empty for every other match.
std::u16string match_marker_text(const CReferenceSentenceRecord& match);
// The similarity in whole percent, cut toward zero: "99%" for 0.999.
std::u16string match_similarity_text(const CReferenceSentenceRecord& match);

}  // namespace qelt
