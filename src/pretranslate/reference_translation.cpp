/*
 * Fills the untranslated units of one data file with translations copied from units whose source
 * text is equal, as it stands or after folding. run_reference_translation gathers the candidates
 * in an index that must be collected, then sorted, then given its normalised map, since the map
 * holds positions in the sorted vector and the exact lookup is a binary search. The lookups come
 * first and are kept as pairs of unit and reference; a second loop does the copying. The index
 * holds file pointers and record positions, so no records may be added or removed while it is in
 * use.
 */
#include "pretranslate/reference_translation.h"

#include <algorithm>

#include "base/utf32.h"
#include "project/base_file.h"
#include "project/data_file.h"
#include "text/bilingual_detection.h"
#include "textcore/character_tables.h"

namespace qelt {
namespace {

// Units whose translation state says they must never serve as references.
constexpr std::uint32_t RECORD_NOT_A_REFERENCE = 0x04000000;

const CTranslationRecord& unit_of(const UNIT_REF& ref) { return ref.file->records[ref.index]; }

bool is_untranslated(const CTranslationRecord& record) {
    return (record.flags & RECORD_TARGET_IS_SOURCE) == 0 && record.target.empty() && record.target_tags.empty();
}

// The same-as-source flag counts as a translation although the target may be empty. A unit with
// nothing but target tags is neither untranslated nor usable here, so it is neither filled nor
// copied from.
bool is_usable_reference(const CTranslationRecord& record, bool confirmed_only) {
    if ((record.flags & RECORD_NOT_A_REFERENCE) != 0) return false;
    if (confirmed_only && (record.flags & RECORD_LOCKED) == 0) return false;
    return !record.target.empty() || (record.flags & RECORD_TARGET_IS_SOURCE) != 0;
}

// Two matching neighbours in another file give 2 + 2 = 4 and beat a unit of the current file
// without any, which gets 1; the most a candidate can reach is 5. A null neighbour stands for the
// edge of the current file and adds nothing.
int reference_score(const UNIT_REF& candidate, const CDataFile& current, const CSharedText* previous,
                    const CSharedText* next) {
    int score = candidate.file == &current ? 1 : 0;
    const std::vector<CTranslationRecord>& records = candidate.file->records;
    if (previous != nullptr && candidate.index > 0 && records[candidate.index - 1].source == *previous) score += 2;
    if (next != nullptr && candidate.index + 1 < records.size() && records[candidate.index + 1].source == *next) {
        score += 2;
    }
    return score;
}

}  // namespace

std::string normalize_reference_text(std::string_view text) {
    std::u32string codes;
    utf8_to_utf32(codes, text.data(), text.size());
    std::u32string normalized;
    bool in_space = false;
    for (const char32_t c : codes) {
        // The tables are read for codes up to 0xFFFF and larger ones bypass them. A run of several
        // white-space characters comes out as one space, because in_space stays set until another
        // character arrives.
        if (c <= 0xFFFF && (char_flags[c] & CHAR_SPACE) != 0) {
            if (!in_space) normalized.push_back(U' ');
            in_space = true;
            continue;
        }
        in_space = false;
        normalized.push_back(c <= 0xFFFF ? static_cast<char32_t>(folding_table[c]) : c);
    }
    return utf32_to_utf8(normalized);
}

void CReferenceUnitIndex::collect(CBaseFile& node, bool confirmed_only) {
    if (node.kind == NODE_FOLDER) {
        for (const auto& child : static_cast<CFolder&>(node).children) collect(*child, confirmed_only);
        return;
    }
    if (node.kind != NODE_DATA_FILE) return;
    auto& file = static_cast<CDataFile&>(node);
    for (std::size_t i = 0; i < file.records.size(); ++i) {
        if (is_usable_reference(file.records[i], confirmed_only)) units_.push_back({&file, i});
    }
}

void CReferenceUnitIndex::sort_units() {
    std::sort(units_.begin(), units_.end(),
              [](const UNIT_REF& a, const UNIT_REF& b) { return unit_of(a).source < unit_of(b).source; });
}

void CReferenceUnitIndex::build_normalized_index() {
    for (std::size_t i = 0; i < units_.size(); ++i) {
        const std::string& source = unit_of(units_[i]).source;
        std::string normalized = normalize_reference_text(source);
        if (normalized != source) normalized_[std::move(normalized)].push_back(i);
    }
}

std::optional<UNIT_REF> CReferenceUnitIndex::find_best_reference(std::string_view query, const CDataFile& current,
                                                                 const CSharedText* previous,
                                                                 const CSharedText* next) const {
    std::optional<UNIT_REF> best;
    // Starts below the lowest possible score, 0, so that a candidate from another file with no
    // matching neighbour is still taken.
    int best_score = -1;
    const auto consider = [&](const UNIT_REF& candidate) {
        const int score = reference_score(candidate, current, previous, next);
        if (score > best_score) {
            best = candidate;
            best_score = score;
        }
    };
    auto found = std::lower_bound(units_.begin(), units_.end(), query,
                                  [](const UNIT_REF& unit, std::string_view text) { return unit_of(unit).source < text; });
    for (; found != units_.end() && unit_of(*found).source == query; ++found) consider(*found);
    // An exact match of any score ends the search here, so a folded match with better neighbours
    // cannot replace it. The map is also empty when exact matches were asked for, as it was not
    // built then.
    if (best || normalized_.empty()) return best;
    const auto entry = normalized_.find(normalize_reference_text(query));
    if (entry == normalized_.end()) return best;
    for (const std::size_t i : entry->second) consider(units_[i]);
    return best;
}

bool run_reference_translation(CDataFile& current, const REFERENCE_TRANSLATE_OPTIONS& options) {
    if (options.selected_item == nullptr) return false;
    CReferenceUnitIndex index;
    index.collect(*options.selected_item, options.confirmed_only);
    index.sort_units();
    if (!options.exact_only) index.build_normalized_index();
    // Filled units are written after every lookup, so they never serve as references in this run.
    std::vector<std::pair<std::size_t, UNIT_REF>> fills;
    const std::size_t n = current.records.size();
    for (std::size_t i = 0; i < n; ++i) {
        const CTranslationRecord& unit = current.records[i];
        if (!is_untranslated(unit)) continue;
        const CSharedText* previous = i > 0 ? &current.records[i - 1].source : nullptr;
        const CSharedText* next = i + 1 < n ? &current.records[i + 1].source : nullptr;
        if (auto reference = index.find_best_reference(unit.source, current, previous, next)) fills.emplace_back(i, *reference);
    }
    for (const auto& [i, reference] : fills) {
        const CTranslationRecord& from = unit_of(reference);
        CTranslationRecord& unit = current.records[i];
        // A reference that equals its own source hands on the flag and no text, so the unit's
        // target stays empty.
        if ((from.flags & RECORD_TARGET_IS_SOURCE) != 0) {
            unit.flags |= RECORD_TARGET_IS_SOURCE;
            continue;
        }
        unit.target = from.target;
        if (options.use_style_codes) unit.target_tags = from.target_tags;
    }
    current.modified = true;
    return !fills.empty();
}

}  // namespace qelt
