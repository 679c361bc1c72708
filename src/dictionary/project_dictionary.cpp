/*
 * Keeps a dictionary's entries sorted by source word ids first, so that entries of one source lie
 * together and a binary search finds them. Single additions insert at the right place, while bulk
 * additions and edits change the list first and sort once at the end. Code that changes a record's
 * source ids must refresh its views and restore the order before the next search. Two entries
 * count as the same when source ids and translation agree, whatever their part of speech, note or
 * flags. Compaction copies the entries into another dictionary whose vocabulary holds just the
 * words they use.
 */
#include "dictionary/project_dictionary.h"

#include "project/project_file.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace qelt {
namespace {

// Marks an old word id that no entry has used so far while ids are carried over to another
// vocabulary.
constexpr std::uint32_t kNotMapped = 0xFFFFFFFF;

bool same_source_and_translation(const DICTIONARY_ENTRY& a, const DICTIONARY_ENTRY& b) {
    return compare_word_ids(a.ids(), b.ids()) == 0 && a.translation_text() == b.translation_text();
}

// The index range of the entries whose source is exactly ids, within the first count entries
// (which are in entry order).
std::pair<std::size_t, std::size_t> equal_source_range(const CSharedRecords<DYNAMIC_DICTIONARY_RECORD>& entries,
                                                       std::size_t count, WORD_ID_VIEW ids) {
    const auto first = entries.begin();
    const auto last = first + static_cast<std::ptrdiff_t>(count);
    // The binary search finds the first entry not below ids, and the walk then passes the equal
    // ones. Without a match both ends are equal and the range is empty.
    const auto begin = lower_bound_entries(first, last, ids);
    auto end = begin;
    while (end != last && compare_word_ids(end->ids(), ids) == 0) ++end;
    return {static_cast<std::size_t>(begin - first), static_cast<std::size_t>(end - first)};
}

// Bulk additions append new entries behind the sorted ones and sort once at the end; this
// answers whether a source and translation is already there, sorted or just appended.
class CBulkAddition {
public:
    // The count is fixed here because only these entries are in order; the ones appended later lie
    // behind them and are found through added_ instead.
    explicit CBulkAddition(CDynamicDictionaryDatabase& dictionary)
        : dictionary_(dictionary), sorted_count_(dictionary.entries.size()) {}

    // Appends the candidate unless its source and translation are present; true when appended.
    bool append(DYNAMIC_DICTIONARY_RECORD&& candidate) {
        if (is_present(candidate)) return false;
        // The key is copied before the candidate is moved from on the next line.
        added_.emplace(candidate.source_ids, candidate.translation_value);
        dictionary_.entries.push_back(std::move(candidate));
        return true;
    }

    // Restores the entry order and marks the dictionary when something was added.
    std::size_t finish() {
        // Every appended entry put one distinct key into the set, so its size is the number of
        // additions.
        const std::size_t added = added_.size();
        if (added == 0) return 0;
        // Until this sort the appended entries are out of order and binary searches over the whole
        // list would miss them, so finish has to follow the last append.
        dictionary_.sort_entries();
        dictionary_.modified = true;
        return added;
    }

private:
    bool is_present(const DYNAMIC_DICTIONARY_RECORD& candidate) const {
        const auto [begin, end] = equal_source_range(dictionary_.entries, sorted_count_, candidate.source_ids);
        for (std::size_t i = begin; i < end; ++i) {
            if (dictionary_.entries[i].translation_value == candidate.translation_value) return true;
        }
        return added_.contains({candidate.source_ids, candidate.translation_value});
    }

    CDynamicDictionaryDatabase& dictionary_;
    std::size_t sorted_count_;
    std::set<std::pair<WORD_ID_STRING, std::string>> added_;
};

template <typename Text>
std::size_t add_pair_list(CDynamicDictionaryDatabase& dictionary, const std::vector<std::pair<Text, Text>>& pairs) {
    // Holds views into the strings of pairs, so sorting moves no text; pairs must stay unchanged
    // until the loop ends.
    std::vector<std::pair<std::string_view, std::string_view>> sorted(pairs.begin(), pairs.end());
    std::sort(sorted.begin(), sorted.end());
    CBulkAddition addition(dictionary);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // Sorting made repeats neighbours: (a,x), (b,y), (a,x) becomes (a,x), (a,x), (b,y), and
        // the second is skipped before its text is encoded.
        if (i > 0 && sorted[i] == sorted[i - 1]) continue;
        WORD_ID_STRING ids = dictionary.encode_text(sorted[i].first);
        if (ids.empty()) continue;
        addition.append(DYNAMIC_DICTIONARY_RECORD(0, 0, std::move(ids), std::string(sorted[i].second), {}));
    }
    return addition.finish();
}

// The order in which imported records are taken: source, part of speech, translation, terms
// first, then flags when the notes are equal, else the notes descending.
bool import_item_less(const DICTIONARY_IMPORT_ITEM& a, const DICTIONARY_IMPORT_ITEM& b) {
    if (a.source != b.source) return a.source < b.source;
    if (a.part_of_speech != b.part_of_speech) return a.part_of_speech < b.part_of_speech;
    if (a.translation != b.translation) return a.translation < b.translation;
    const bool a_term = a.flags & DICTIONARY_TERM_FLAG;
    const bool b_term = b.flags & DICTIONARY_TERM_FLAG;
    // Of records with the same source, part of speech and translation, add_records keeps the
    // first, so a term wins over a plain word. Among equals in that too, descending notes put a
    // filled note before an empty one.
    if (a_term != b_term) return a_term;
    if (a.note == b.note) return a.flags < b.flags;
    return a.note > b.note;
}

// Rewrites the ids of an entry from this dictionary's vocabulary to the target's, adding the
// words there; each old id is looked up once.
void translate_ids(WORD_ID_STRING& ids, const CDynamicVocabulyTable& from, CDynamicVocabulyTable& to,
                   std::vector<std::uint32_t>& old_to_new) {
    for (char32_t& id : ids) {
        // Id 0 is reserved and stands for no word of the vocabulary, so it is carried over
        // unchanged.
        if (id == 0) continue;
        // An id outside the old vocabulary has no word to look up and falls back to the reserved
        // id.
        if (id >= old_to_new.size()) {
            id = 0;
            continue;
        }
        if (old_to_new[id] == kNotMapped) old_to_new[id] = to.get_word_id(from.get_word(id), true);
        id = old_to_new[id];
    }
}

}  // namespace

// Sources compare by word ids and not by their text, so the order is not alphabetical. Ids must
// stay the first criterion, since equal_source_range needs the entries of one source side by side.
// Flags decide only when everything else is equal.
bool dictionary_entry_less(const DICTIONARY_ENTRY& a, const DICTIONARY_ENTRY& b) {
    if (const int order = compare_word_ids(a.ids(), b.ids()); order != 0) return order < 0;
    if (a.part_of_speech != b.part_of_speech) return a.part_of_speech < b.part_of_speech;
    if (a.translation_text() != b.translation_text()) return a.translation_text() < b.translation_text();
    if (a.note_text() == b.note_text()) return a.flags < b.flags;
    return a.note_text() < b.note_text();
}

std::size_t find_dictionary_entries(std::vector<const DICTIONARY_ENTRY*>& found,
                                    const CDynamicDictionaryDatabase& dictionary, std::string_view source,
                                    std::string_view translation) {
    // Cleared before the early returns, so that the caller never keeps pointers from an earlier
    // search.
    found.clear();
    if (source.empty()) return 0;
    WORD_ID_STRING ids;
    if (!dictionary.encode(ids, source)) return 0;
    dictionary.find_entries(ids, found);
    std::erase_if(found, [translation](const DICTIONARY_ENTRY* entry) { return entry->translation_text() != translation; });
    return found.size();
}

// Adds a pair, or updates the flags of the one already there. With preferred set, the pair takes
// the preferred flag from the other translations of its source. The result is true for a new pair
// or a changed term flag; a change of preference alone sets modified but returns false. If A is
// preferred and B is added as preferred with its term flag unchanged, A loses the flag, B gains it
// and the result is false.
bool CDynamicDictionaryDatabase::add_word(std::string_view source, std::string_view translation, bool term,
                                          std::uint16_t part_of_speech, bool preferred) {
    if (source.empty() || translation.empty()) return false;
    WORD_ID_STRING ids = encode_text(source);
    if (ids.empty()) return false;
    const std::uint16_t term_flag = term ? DICTIONARY_TERM_FLAG : 0;

    // The loop below edits only flags, which leaves sources alone, so the range holds until the
    // insertion.
    const auto [begin, end] = equal_source_range(entries, entries.size(), ids);
    bool met = false;
    bool changed = false;
    for (std::size_t i = begin; i < end; ++i) {
        const DYNAMIC_DICTIONARY_RECORD& entry = entries[i];
        if (!met && entry.translation_text() == translation) {
            met = true;
            if ((entry.flags & DICTIONARY_TERM_FLAG) != term_flag) {
                DYNAMIC_DICTIONARY_RECORD& edited = entries.edit(i);
                edited.flags = static_cast<std::uint16_t>((edited.flags & ~DICTIONARY_TERM_FLAG) | term_flag);
                changed = true;
            }
            if (preferred && !(entries[i].flags & DICTIONARY_PREFERRED_FLAG)) {
                entries.edit(i).flags |= DICTIONARY_PREFERRED_FLAG;
                modified = true;
            }
            continue;
        }
        // Without a preference to move, nothing is left to do once the pair is met; otherwise the
        // walk has to reach the end of the range to clear the flag on the other entries.
        if (!preferred) {
            if (met) break;
            continue;
        }
        if (entry.flags & DICTIONARY_PREFERRED_FLAG) {
            entries.edit(i).flags &= static_cast<std::uint16_t>(~DICTIONARY_PREFERRED_FLAG);
            modified = true;
        }
    }
    // An existing pair keeps its part of speech and note; a change of the term flag alone is
    // left to the caller to act on.
    if (met) return changed;

    const std::uint16_t flags = term_flag | (preferred ? DICTIONARY_PREFERRED_FLAG : 0);
    insert_entry(DYNAMIC_DICTIONARY_RECORD(flags, part_of_speech, std::move(ids), std::string(translation), {}));
    modified = true;
    return true;
}

std::size_t CDynamicDictionaryDatabase::add_pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    return add_pair_list(*this, pairs);
}

std::size_t CDynamicDictionaryDatabase::add_pairs(
    const std::vector<std::pair<std::string_view, std::string_view>>& pairs) {
    return add_pair_list(*this, pairs);
}

std::size_t CDynamicDictionaryDatabase::add_records(std::vector<DICTIONARY_IMPORT_ITEM>& records) {
    std::sort(records.begin(), records.end(), import_item_less);
    CBulkAddition addition(*this);
    const DICTIONARY_IMPORT_ITEM* previous = nullptr;
    for (const DICTIONARY_IMPORT_ITEM& record : records) {
        // This catches neighbours only. The sort puts part of speech before translation, so the
        // same pair under another part of speech can lie further on; append turns that one away,
        // and the lowest part of speech is kept.
        const bool repeated =
            previous != nullptr && previous->source == record.source && previous->translation == record.translation;
        previous = &record;
        if (repeated) continue;
        WORD_ID_STRING ids = encode_text(record.source);
        if (ids.empty()) continue;
        addition.append(
            DYNAMIC_DICTIONARY_RECORD(record.flags, record.part_of_speech, std::move(ids), record.translation, record.note));
    }
    return addition.finish();
}

// The ids are compared as they stand, so the record must have been encoded with this dictionary's
// vocabulary. Part of speech, note and flags are not compared.
const DYNAMIC_DICTIONARY_RECORD* CDynamicDictionaryDatabase::find_entry(const DICTIONARY_ENTRY& record) const {
    const std::vector<std::uint32_t> values = record.ids().to_vector();
    const WORD_ID_STRING ids(values.begin(), values.end());
    const auto [begin, end] = equal_source_range(entries, entries.size(), ids);
    for (std::size_t i = begin; i < end; ++i) {
        if (entries[i].translation_text() == record.translation_text()) return &entries[i];
    }
    return nullptr;
}

WORD_ID_STRING CDynamicDictionaryDatabase::encode_text(std::string_view text) {
    WORD_ID_STRING ids;
    // A failed encoding may leave some ids behind; clearing them lets callers test for emptiness
    // alone.
    if (!encode(ids, text)) ids.clear();
    return ids;
}

// The keys are entry indexes as they were before the call, and each value is the new source and
// translation. The change is reported only through the result; modified is left as it is.
bool CDynamicDictionaryDatabase::apply_edits(const std::map<std::size_t, std::pair<std::string, std::string>>& edits) {
    bool changed = false;
    bool reordered = false;
    // From the largest index down, so that a removal never moves an entry still to be edited.
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
        const std::size_t index = edit->first;
        if (index >= entries.size()) continue;
        const auto& [source, translation] = edit->second;
        WORD_ID_STRING ids;
        if (!source.empty() && !translation.empty()) ids = encode_text(source);
        // An empty source or translation, or a source that gives no ids, deletes the entry.
        if (ids.empty()) {
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
            changed = true;
            continue;
        }
        if (entries[index].source_ids == ids && entries[index].translation_value == translation) continue;
        DYNAMIC_DICTIONARY_RECORD& entry = entries.edit(index);
        entry.source_ids = std::move(ids);
        entry.translation_value = translation;
        // The views must follow the strings replaced just above, because the sort compares entries
        // through them.
        entry.update_views();
        changed = true;
        reordered = true;
    }
    // Sorting waits until the loop is over, as it would shift the indexes of edits still to come.
    // Removals alone keep the order and need no sort.
    if (reordered) sort_entries();
    return changed;
}

bool CDynamicDictionaryDatabase::set_all_terms(bool term) {
    bool changed = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool is_term = entries[i].flags & DICTIONARY_TERM_FLAG;
        if (is_term == term) continue;
        // The flag is known to differ from term here, so flipping the bit gives the wanted value
        // and leaves the other flags alone.
        entries.edit(i).flags ^= DICTIONARY_TERM_FLAG;
        changed = true;
    }
    if (changed) modified = true;
    return changed;
}

// The target is emptied first, so it must be another dictionary than this one.
void CDynamicDictionaryDatabase::copy_compacted(CDynamicDictionaryDatabase& target) const {
    target.words.clear();
    target.entries.clear();
    target.reserved = reserved;
    target.source_language = source_language;
    target.target_language = target_language;

    for (const DYNAMIC_DICTIONARY_RECORD& entry : entries) {
        // Each entry is compared with the last one kept, so a run of neighbours with the same
        // source and translation shrinks to its first.
        if (!target.entries.empty() && same_source_and_translation(target.entries.back(), entry)) continue;
        target.entries.push_back(entry);
    }
    // First pass: each old id met in an entry gets an id in the target's vocabulary. Words that no
    // entry uses are never looked up and so stay behind.
    std::vector<std::uint32_t> old_to_new(words.size(), kNotMapped);
    for (std::size_t i = 0; i < target.entries.size(); ++i)
        translate_ids(target.entries.edit(i).source_ids, words.table(), target.words.edit(), old_to_new);
    // From here on old_to_new is indexed by the ids given in the first pass and no longer by this
    // dictionary's, so the second pass cannot be merged with the first.
    target.words.renumber(old_to_new);
    for (std::size_t i = 0; i < target.entries.size(); ++i) {
        DYNAMIC_DICTIONARY_RECORD& entry = target.entries.edit(i);
        for (char32_t& id : entry.source_ids) {
            if (id < old_to_new.size()) id = old_to_new[id];
        }
        entry.update_views();
    }
    // The new ids can rank sources differently from the old ones, so the copied order no longer
    // holds.
    target.sort_entries();
}

// Being stable, the sort leaves entries that compare equal in the order they already had.
void CDynamicDictionaryDatabase::sort_entries() {
    entries.stable_sort(
        [](const DYNAMIC_DICTIONARY_RECORD& a, const DYNAMIC_DICTIONARY_RECORD& b) { return dictionary_entry_less(a, b); });
}

std::size_t CDynamicDictionaryDatabase::insert_entry(const DYNAMIC_DICTIONARY_RECORD& record) {
    // The upper bound places the record behind entries equal to it. The list must be in order
    // beforehand.
    const auto position = std::upper_bound(entries.begin(), entries.end(), record,
                                           [](const DYNAMIC_DICTIONARY_RECORD& a, const DYNAMIC_DICTIONARY_RECORD& b) {
                                               return dictionary_entry_less(a, b);
                                           });
    const auto inserted = entries.insert(position, record);
    return static_cast<std::size_t>(inserted - entries.begin());
}

// Returns false for an index past the end. Removing an entry keeps the others in order, so no sort
// follows; modified is not set here.
bool CDynamicDictionaryDatabase::remove_word(std::size_t index) {
    if (index >= entries.size()) return false;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

// Here share has two effects: it sends the term to a connected group and it sets the term flag on
// the entry. The pair also becomes the preferred translation of its source. As in add_word, false
// can mean that the pair was already there with the same term flag.
bool CProjectFile::add_term(std::string_view source, std::string_view translation, bool share,
                            std::uint16_t part_of_speech) {
    if (source.empty() || translation.empty()) return false;
    // Not awaited: the project keeps the term even when the group never gets it.
    if (share && is_group_connected()) group_client->define_term(source, translation, part_of_speech);
    return dictionary.edit([&](CDynamicDictionaryDatabase& edited) {
        return edited.add_word(source, translation, share, part_of_speech, true);
    });
}

}  // namespace qelt
