#include "wordtools/phrase_list.h"

#include <algorithm>

#include "textcore/spacing.h"
#include "textcore/word_ids.h"
#include "wordtools/word_list.h"

namespace qelt {
namespace {

int compare_phrase_rows(const CExtractPhraseResult& a, const CExtractPhraseResult& b, int column) {
    if (column == PHRASE_COLUMN_CHECK) {
        const bool a_checked = (a.flags & PHRASE_CHECKED) != 0;
        const bool b_checked = (b.flags & PHRASE_CHECKED) != 0;
        if (a_checked != b_checked) return a_checked ? -1 : 1;
    }
    int order = 0;
    if (column == PHRASE_COLUMN_TRANSLATION && (order = compare_text_bytes(a.target_text, b.target_text)) != 0)
        return order;
    if ((order = compare_text_bytes(a.source_text, b.source_text)) != 0) return order;
    return compare_text_bytes(a.target_text, b.target_text);
}

}  // namespace

bool sort_phrase_rows(std::vector<CExtractPhraseResult*>& rows, int column) {
    if (column != PHRASE_COLUMN_CHECK && column != PHRASE_COLUMN_PHRASE && column != PHRASE_COLUMN_TRANSLATION)
        return false;
    const auto key = [column](const CExtractPhraseResult* row) {
        if (column == PHRASE_COLUMN_TRANSLATION) return text_prefix_key(row->target_text);
        if (column == PHRASE_COLUMN_PHRASE) return text_prefix_key(row->source_text);
        // Checked rows first; the phrase's prefix gives up its last bit to the check.
        const std::uint64_t unchecked = (row->flags & PHRASE_CHECKED) != 0 ? 0 : std::uint64_t{1} << 63;
        return unchecked | text_prefix_key(row->source_text) >> 1;
    };
    sort_rows_by_key(rows, key, [column](const CExtractPhraseResult* a, const CExtractPhraseResult* b) {
        return compare_phrase_rows(*a, *b, column) < 0;
    });
    return true;
}

bool edit_phrase_text(CExtractPhraseResult& record, int column, std::string_view typed,
                      EXTRACT_PHRASE_OUTPUT& output) {
    const bool phrase = column == PHRASE_COLUMN_PHRASE;
    if (!phrase && column != PHRASE_COLUMN_TRANSLATION) return false;
    const std::string_view text = trim_spaces(typed);
    std::string& stored = phrase ? record.source_text : record.target_text;
    if (text == stored) return false;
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
        if ((result.flags & PHRASE_CHECKED) == 0 || result.source_text.empty() || result.target_text.empty()) continue;
        if (keep_word_tool_pair(dictionary, result.source_text, result.target_text,
                                (result.flags & PHRASE_TERM_MARK) != 0))
            changed = true;
    }
    return changed;
}

}  // namespace qelt
