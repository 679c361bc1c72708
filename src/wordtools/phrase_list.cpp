/*
 * Works on the extracted pairs while the user sorts, corrects and checks them, and finally passes
 * the checked ones to the dictionary. The state lives in the bits of each row's flags: the check
 * decides the sort position and what is saved, and the term mark goes along to the dictionary
 * unless an edit has cleared it. Sorting moves only pointers, so the records stay where they are.
 */
#include "wordtools/phrase_list.h"

#include <algorithm>

#include "textcore/spacing.h"
#include "textcore/word_ids.h"
#include "wordtools/row_sort.h"
#include "wordtools/word_list.h"

namespace qelt {
namespace {

std::string_view phrase_of(const CExtractPhraseResult& row) { return row.source_text; }
std::string_view translation_of(const CExtractPhraseResult& row) { return row.target_text; }
// Checked gives 0 and unchecked 1, so an ascending order puts checked rows on top.
std::uint64_t unchecked(const CExtractPhraseResult& row) { return (row.flags & PHRASE_CHECKED) != 0 ? 0 : 1; }

// Checked rows first, then phrases and translations ascending, the column's text first.
using PHRASE_FIELD = ROW_SORT_FIELD<CExtractPhraseResult>;
constexpr PHRASE_FIELD kCheckedFirst[] = {
    {nullptr, unchecked, false}, {phrase_of, nullptr, false}, {translation_of, nullptr, false}};
constexpr PHRASE_FIELD kPhraseFirst[] = {{phrase_of, nullptr, false}, {translation_of, nullptr, false}};
constexpr PHRASE_FIELD kTranslationFirst[] = {{translation_of, nullptr, false}, {phrase_of, nullptr, false}};

}  // namespace

bool sort_phrase_rows(std::vector<CExtractPhraseResult*>& rows, int column) {
    std::span<const PHRASE_FIELD> fields;
    if (column == PHRASE_COLUMN_CHECK) fields = kCheckedFirst;
    else if (column == PHRASE_COLUMN_PHRASE) fields = kPhraseFirst;
    else if (column == PHRASE_COLUMN_TRANSLATION) fields = kTranslationFirst;
    else return false;
    sort_rows_by_fields(rows, fields, [](const CExtractPhraseResult* row) -> const CExtractPhraseResult& { return *row; });
    return true;
}

bool edit_phrase_text(CExtractPhraseResult& record, int column, std::string_view typed,
                      EXTRACT_PHRASE_OUTPUT& output) {
    const bool phrase = column == PHRASE_COLUMN_PHRASE;
    if (!phrase && column != PHRASE_COLUMN_TRANSLATION) return false;
    const std::string_view text = trim_spaces(typed);
    std::string& stored = phrase ? record.source_text : record.target_text;
    // Compared after trimming, so added outer spaces alone change nothing and the ids and term
    // mark stay.
    if (text == stored) return false;
    // Ids and pool must come from the same side, since an id has its meaning only in its own pool.
    text_to_word_ids(text, phrase ? record.source_ids : record.target_ids,
                     phrase ? output.source_words : output.target_words, true);
    record.flags &= ~PHRASE_TERM_MARK;
    stored = std::string(text);
    return true;
}

bool clear_phrase_checks(std::vector<CExtractPhraseResult>& results) {
    bool cleared = false;
    for (CExtractPhraseResult& result : results) {
        if ((result.flags & PHRASE_CHECKED) == 0) continue;
        result.flags &= ~PHRASE_CHECKED;
        cleared = true;
    }
    return cleared;
}

bool add_checked_phrases(CDynamicDictionaryDatabase& dictionary, const std::vector<CExtractPhraseResult>& results) {
    bool changed = false;
    for (const CExtractPhraseResult& result : results) {
        // An edit to nothing but spaces leaves an empty text, so a checked pair can still lack a
        // side.
        if ((result.flags & PHRASE_CHECKED) == 0 || result.source_text.empty() || result.target_text.empty()) continue;
        // The call must run for each pair that gets here; folding it into `changed || ...` would
        // skip the pairs after the first change.
        if (keep_word_tool_pair(dictionary, result.source_text, result.target_text,
                                (result.flags & PHRASE_TERM_MARK) != 0))
            changed = true;
    }
    return changed;
}

}  // namespace qelt
