/*
 * Edits, marks, sorts and searches dictionary entries through a ROW_INDEX, which holds for each
 * shown row the position of its entry in dictionary.entries. Inserting an entry or giving it a new
 * source shifts the positions of others, so the index is renumbered in the same call and the shown
 * rows keep their order. A cell edit passes from edit_dictionary_cell, which checks the row and
 * trims the text, to edit_entry, which picks the work by column. Functions that change the
 * dictionary set its modified flag, which the edits of cells and marks leave alone when nothing
 * differs.
 */
#include "projectview/dictionary_view_rows.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "base/pos_tables.h"
#include "project/dictionary_database.h"
#include "textcore/spacing.h"

namespace qelt {

namespace {

bool is_term(const DYNAMIC_DICTIONARY_RECORD& entry) { return (entry.flags & DICTIONARY_TERM_FLAG) != 0; }

std::string source_of(const CDynamicDictionaryDatabase& dictionary, const DYNAMIC_DICTIONARY_RECORD& entry) {
    std::string text;
    dictionary.source_text(text, entry);
    return text;
}

// A new source: the entry leaves its place and goes where its new source sorts.
bool move_to_new_source(CDynamicDictionaryDatabase& dictionary, ROW_INDEX& index, std::size_t entry,
                        std::string_view text) {
    WORD_ID_STRING ids = dictionary.encode_text(text);
    // A source that gives no word leaves the entry as it was, without a word to the user.
    if (ids.empty() || ids == dictionary.entries[entry].source_ids) return false;
    // Copied out because the erase below removes the original. The erase comes before the
    // insertion, so the position insert_entry returns already counts without the old place, as
    // renumber_moved_entry expects.
    DYNAMIC_DICTIONARY_RECORD moved = dictionary.entries[entry];
    moved.source_ids = std::move(ids);
    moved.update_views();
    dictionary.entries.erase(dictionary.entries.begin() + static_cast<std::ptrdiff_t>(entry));
    const std::size_t to = dictionary.insert_entry(moved);
    renumber_moved_entry(index, entry, to);
    return true;
}

// The entry is copied first when a snapshot shares it.
bool replace_text(CDynamicDictionaryDatabase& dictionary, std::size_t entry, std::string DYNAMIC_DICTIONARY_RECORD::*field,
                  std::string_view text) {
    // Compared through read access first, so that retyping the same text neither copies a shared
    // entry nor counts as a change.
    if (dictionary.entries[entry].*field == text) return false;
    DYNAMIC_DICTIONARY_RECORD& record = dictionary.entries.edit(entry);
    record.*field = text;
    record.update_views();
    return true;
}

// Returns the refusal to show, or an empty string when the text was accepted; `changed` tells
// whether the entry really differs afterwards. The text must already be trimmed, since the
// emptiness checks do not look for blanks.
std::string edit_entry(CDynamicDictionaryDatabase& dictionary, ROW_INDEX& index, std::size_t entry,
                       std::uint32_t column, std::string_view text, bool& changed) {
    const DYNAMIC_DICTIONARY_RECORD& record = dictionary.entries[entry];
    switch (column) {
    case DICTIONARY_COLUMN_SOURCE:
        if (text.empty()) return DICTIONARY_SOURCE_EMPTY;
        changed = move_to_new_source(dictionary, index, entry, text);
        return {};
    case DICTIONARY_COLUMN_PART_OF_SPEECH: {
        const std::optional<std::uint16_t> code = typed_part_of_speech(text);
        if (!code) return DICTIONARY_BAD_PART_OF_SPEECH;
        // `record` is read before edit() is called, because edit() may replace a shared entry with
        // a copy that the reference does not follow.
        changed = record.part_of_speech != *code;
        if (changed) dictionary.entries.edit(entry).part_of_speech = *code;
        return {};
    }
    case DICTIONARY_COLUMN_TRANSLATION:
        if (text.empty()) return DICTIONARY_TRANSLATION_EMPTY;
        changed = replace_text(dictionary, entry, &DYNAMIC_DICTIONARY_RECORD::translation_value, text);
        return {};
    case DICTIONARY_COLUMN_NOTE:
        changed = replace_text(dictionary, entry, &DYNAMIC_DICTIONARY_RECORD::note_value, text);
        return {};
    default: return {};
    }
}

}  // namespace

// An empty text is valid and gives code 0, no part of speech, while an unknown abbreviation gives
// nullopt. The final dot may be left out: "n" is tried as typed, then as "n.".
std::optional<std::uint16_t> typed_part_of_speech(std::string_view text) {
    if (text.empty()) return 0;
    POS_CODE code = parse_pos_abbreviation(text);
    if (code == 0) code = parse_pos_abbreviation(std::string(text) + ".");
    if (code == 0) return std::nullopt;
    return static_cast<std::uint16_t>(code);
}

std::string dictionary_cell_text(const CDynamicDictionaryDatabase& dictionary, std::size_t entry, std::uint32_t column) {
    if (entry >= dictionary.entries.size()) return {};
    const DYNAMIC_DICTIONARY_RECORD& record = dictionary.entries[entry];
    switch (column) {
    case DICTIONARY_COLUMN_SOURCE: return source_of(dictionary, record);
    case DICTIONARY_COLUMN_PART_OF_SPEECH: return std::string(get_pos_abbreviation(record.part_of_speech));
    case DICTIONARY_COLUMN_TRANSLATION: return record.translation_value;
    case DICTIONARY_COLUMN_NOTE: return record.note_value;
    default: return {};
    }
}

// A row or entry out of range returns an empty string with `changed` false, just like an edit that
// alters nothing. Trimming turns a text of blanks into an empty one, which is refused for source
// and translation but clears a note or part of speech.
std::string edit_dictionary_cell(CDynamicDictionaryDatabase& dictionary, ROW_INDEX& index, std::size_t row,
                                 std::uint32_t column, std::string_view text, bool& changed) {
    changed = false;
    if (row >= index.size() || index[row] >= dictionary.entries.size()) return {};
    const std::string refusal = edit_entry(dictionary, index, index[row], column, trim_spaces(text), changed);
    if (changed) dictionary.modified = true;
    return refusal;
}

// `to` is the position after the entry was taken out and put back. Moving from 2 to 5 turns 3, 4
// and 5 into 2, 3 and 4; moving from 5 to 2 turns 2, 3 and 4 into 3, 4 and 5. Positions outside
// that span stay.
void renumber_moved_entry(ROW_INDEX& index, std::size_t from, std::size_t to) {
    for (ROW_ENTRY& entry : index) {
        if (entry == from) entry = static_cast<ROW_ENTRY>(to);
        else if (from < to && entry > from && entry <= to) --entry;
        else if (to < from && entry >= to && entry < from) ++entry;
    }
}

// Returns the entry's position, not its row: the new row is shown last, wherever the entry sorts.
// With an index of 4, 3, 1 and an insertion at 3, the index becomes 5, 4, 1, 3. The shift must
// precede the push_back, or the new row would be moved on as well.
std::size_t insert_dictionary_row(CDynamicDictionaryDatabase& dictionary, ROW_INDEX& index,
                                  const DYNAMIC_DICTIONARY_RECORD& entry) {
    const std::size_t at = dictionary.insert_entry(entry);
    for (ROW_ENTRY& shown : index) {
        if (shown >= at) ++shown;
    }
    index.push_back(static_cast<ROW_ENTRY>(at));
    dictionary.modified = true;
    return at;
}

// Works from rows to entries: remove_index_rows takes the rows out of the index and returns the
// positions to erase from the dictionary.
std::size_t delete_dictionary_rows(CDynamicDictionaryDatabase& dictionary, ROW_INDEX& index,
                                   std::vector<std::size_t> rows) {
    const std::vector<std::size_t> deleted = remove_index_rows(index, std::move(rows));
    dictionary.entries.erase_indexes(deleted);
    if (!deleted.empty()) dictionary.modified = true;
    return deleted.size();
}

bool mark_dictionary_rows(CDynamicDictionaryDatabase& dictionary, const ROW_INDEX& index,
                          const std::vector<std::size_t>& rows, bool term) {
    bool changed = false;
    for (const std::size_t row : rows) {
        if (row >= index.size() || index[row] >= dictionary.entries.size()) continue;
        if (is_term(dictionary.entries[index[row]]) == term) continue;
        // The flag is known to differ here, so flipping it sets the wanted state. A row listed
        // twice is skipped the second time, as it already matches.
        dictionary.entries.edit(index[row]).flags ^= DICTIONARY_TERM_FLAG;
        changed = true;
    }
    if (changed) dictionary.modified = true;
    return changed;
}

ROW_INDEX sorted_dictionary_rows(const CDynamicDictionaryDatabase& dictionary, ROW_INDEX index,
                                 std::uint32_t column) {
    // Each source is rebuilt once for the whole sort.
    std::vector<std::string> sources(dictionary.entries.size());
    // Kept apart from the texts so that a source that is itself empty still counts as built.
    std::vector<bool> built(dictionary.entries.size());
    const auto source = [&](std::size_t entry) -> const std::string& {
        if (!built[entry]) {
            sources[entry] = source_of(dictionary, dictionary.entries[entry]);
            built[entry] = true;
        }
        return sources[entry];
    };
    // False sorts before true, so terms come before plain entries whatever the column. Columns
    // other than part of speech and translation sort by source. The empty views fill unused
    // places, giving the three tuples the same type. The views into `sources` stay valid because
    // that vector has its full size from the start.
    const auto key = [&](std::size_t entry) {
        const DYNAMIC_DICTIONARY_RECORD& record = dictionary.entries[entry];
        const std::string_view translation = record.translation_value;
        const std::string_view text = source(entry);
        const bool plain = !is_term(record);
        const std::uint16_t part = record.part_of_speech;
        if (column == DICTIONARY_COLUMN_PART_OF_SPEECH) return std::tuple(plain, std::string_view(), part, text, translation);
        if (column == DICTIONARY_COLUMN_TRANSLATION) return std::tuple(plain, translation, part, text, std::string_view());
        return std::tuple(plain, text, part, translation, std::string_view());
    };
    // Must run before the sort, since the key uses the entry as an index without checking it.
    index.erase(std::remove_if(index.begin(), index.end(), [&](ROW_ENTRY entry) { return entry >= sources.size(); }),
                index.end());
    // Rows with equal keys keep the order they had in the index passed in.
    std::stable_sort(index.begin(), index.end(), [&](ROW_ENTRY a, ROW_ENTRY b) { return key(a) < key(b); });
    return index;
}

std::optional<ROW_MATCH> find_dictionary_row(const CDynamicDictionaryDatabase& dictionary,
                                             const ROW_INDEX& index, std::uint32_t flags,
                                             std::u16string_view pattern, const std::optional<TEXT_REGEX>& expression,
                                             int from, std::string& error) {
    const ENTRY_TEXT entry_text = [&dictionary](std::size_t entry, std::uint32_t column) {
        return dictionary_cell_text(dictionary, entry, column);
    };
    // The part of speech is not among the columns searched.
    return find_index_row(index, {DICTIONARY_COLUMN_SOURCE, DICTIONARY_COLUMN_TRANSLATION, DICTIONARY_COLUMN_NOTE},
                          flags, pattern, expression, from, entry_text, error);
}

// Words and entries go together, because the entries' source ids refer to the words. An index the
// caller still holds is not touched and must be emptied there.
void clear_dictionary(CDynamicDictionaryDatabase& dictionary) {
    dictionary.words.clear();
    dictionary.entries.clear();
    dictionary.modified = true;
}

}  // namespace qelt
