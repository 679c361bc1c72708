/*
 * Compares a translation with a suggestion word by word and returns the spans to mark in each
 * text. Tag cells are stripped first, both texts are encoded over one vocabulary, and the word
 * codes are diffed into runs. Tokenizing again gives the byte range of each word, by which the
 * runs become positions in the two editors. Marks are written after the last check has passed, so
 * a refused comparison gives an empty result rather than a partial one.
 */
#include "editor/review_comparison.h"

#include "project/word_codes.h"
#include "textcore/spacing.h"

namespace qelt {

namespace {

using BYTE_RANGES = std::vector<std::pair<std::size_t, std::size_t>>;

bool is_change(const WORD_DIFF_RUN& run) { return run.kind != WORD_DIFF_EQUAL; }

// The bytes from the first to the last of `count` words starting at word `start`.
std::pair<std::size_t, std::size_t> span_of(const BYTE_RANGES& words, std::uint64_t start, std::uint64_t count) {
    // count must be at least 1, or the end would come from the word before start; both callers
    // return early on 0. For words [0,3), [4,7) and [8,9), start 1 and count 2 give [4,9), with
    // the blank between them included.
    return {words[start].first, words[start + count - 1].second};
}

// The marks of the merged runs: target spans through the editor's position table, suggestion
// spans moved past the blanks its trimming dropped.
class CMarkWriter {
public:
    CMarkWriter(const PLAIN_EDITOR_TEXT& target, const BYTE_RANGES& target_words, std::size_t suggestion_offset,
                const BYTE_RANGES& suggestion_words, DIFF_RESULT& result)
        : target_(target), target_words_(target_words), suggestion_offset_(suggestion_offset),
          suggestion_words_(suggestion_words), result_(result) {}

    void mark(const WORD_DIFF_RUN& run) {
        switch (run.kind) {
        case WORD_DIFF_DELETED: mark_target(run, DIFF_ONE_SIDE_INDICATOR); break;
        case WORD_DIFF_INSERTED: mark_suggestion(run, DIFF_ONE_SIDE_INDICATOR); break;
        case WORD_DIFF_CHANGED:
            mark_target(run, DIFF_CHANGED_INDICATOR);
            mark_suggestion(run, DIFF_CHANGED_INDICATOR);
            break;
        default: break;
        }
    }

private:
    // For the cells a, b, tag, c the positions are 0, 1, 3, 4. The word "ab" has bytes [0,2) and
    // is marked from 0 to positions[1] + 1 = 2, while positions[2] would give 3 and take in the
    // tag.
    void mark_target(const WORD_DIFF_RUN& run, int indicator) {
        if (run.old_count == 0) return;
        const auto [first, end] = span_of(target_words_, run.old_start, run.old_count);
        // The end is taken after the last byte, so a tag that follows the word stays unmarked.
        result_.target[indicator].emplace_back(target_.positions[first], target_.positions[end - 1] + 1);
    }
    void mark_suggestion(const WORD_DIFF_RUN& run, int indicator) {
        if (run.new_count == 0) return;
        const auto [first, end] = span_of(suggestion_words_, run.new_start, run.new_count);
        result_.suggestion[indicator].emplace_back(static_cast<int>(suggestion_offset_ + first),
                                                   static_cast<int>(suggestion_offset_ + end));
    }

    const PLAIN_EDITOR_TEXT& target_;
    const BYTE_RANGES& target_words_;
    std::size_t suggestion_offset_;
    const BYTE_RANGES& suggestion_words_;
    DIFF_RESULT& result_;
};

}  // namespace

PLAIN_EDITOR_TEXT plain_editor_text(const STYLED_TEXT& cells) {
    PLAIN_EDITOR_TEXT plain;
    plain.text.reserve(cells.size());
    plain.positions.reserve(cells.size() + 1);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if ((cells[i].style & STYLE_TAG_BIT) != 0) continue;
        plain.text += cells[i].ch;
        plain.positions.push_back(static_cast<int>(i));
    }
    plain.positions.push_back(static_cast<int>(cells.size()));
    return plain;
}

bool locate_word_ranges(std::string_view text, const std::vector<WORD_CODE>& codes, CDynamicVocabulyTable& vocabulary,
                        BYTE_RANGES& ranges) {
    ranges.clear();
    std::vector<WORD_CODE_PAIR> pairs;
    std::vector<std::string_view> tokens;
    tokenize_to_word_codes_ex(text, pairs, tokens, vocabulary, false);
    if (tokens.size() != pairs.size()) return false;
    std::size_t code = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // Tokens with word id 0 have no entry in codes, so they are passed over without advancing
        // code.
        if (pairs[i].word_id == 0) continue;
        const std::string_view token = tokens[i];
        // The start below is a pointer difference, which has a meaning only for a token that lies
        // inside text; a token elsewhere makes the call fail.
        if (code >= codes.size() || (codes[code] & WORD_CODE_ID_MASK) != pairs[i].word_id || token.empty() ||
            token.data() < text.data() || token.data() + token.size() > text.data() + text.size())
            return false;
        const auto start = static_cast<std::size_t>(token.data() - text.data());
        ranges.emplace_back(start, start + token.size());
        ++code;
    }
    return code == codes.size();
}

std::vector<WORD_DIFF_RUN> merge_diff_runs(const std::vector<WORD_DIFF_RUN>& runs) {
    std::vector<WORD_DIFF_RUN> merged;
    merged.reserve(runs.size());
    for (const WORD_DIFF_RUN& run : runs) {
        // A run joins the one before it only if both are changes and at least one is a
        // replacement. Deleted 1 followed by changed 2/2 becomes changed 3/2; a deletion followed
        // by an insertion stays two runs, each marked on its own side. The joined run keeps the
        // starts of its first run, so the runs must follow each other without gaps.
        if (merged.empty() || !is_change(run) || !is_change(merged.back()) ||
            (merged.back().kind != WORD_DIFF_CHANGED && run.kind != WORD_DIFF_CHANGED)) {
            merged.push_back(run);
            continue;
        }
        WORD_DIFF_RUN& last = merged.back();
        last.old_count += run.old_count;
        last.new_count += run.new_count;
        last.kind = WORD_DIFF_CHANGED;
    }
    return merged;
}

DIFF_RESULT compare_with_suggestion(const STYLED_TEXT& target, std::string_view suggestion) {
    DIFF_RESULT result;
    const std::string_view trimmed = trim_spaces(suggestion);
    if (trimmed.empty()) return result;
    const PLAIN_EDITOR_TEXT plain = plain_editor_text(target);
    // One vocabulary for both texts, so that a word standing on both sides has one id.
    CDynamicVocabulyTable words;
    std::vector<WORD_CODE_PAIR> scratch;
    std::vector<WORD_CODE> target_codes;
    std::vector<WORD_CODE> suggestion_codes;
    encode_words(words, scratch, target_codes, plain.text);
    encode_words(words, scratch, suggestion_codes, trimmed);
    // The product may equal the limit: 1024 by 1024 words are still compared, 1025 by 1024 are
    // not.
    if (target_codes.empty() || suggestion_codes.empty() ||
        target_codes.size() * suggestion_codes.size() > DIFF_WORD_PAIR_LIMIT)
        return result;
    BYTE_RANGES target_words;
    BYTE_RANGES suggestion_words;
    if (!locate_word_ranges(plain.text, target_codes, words, target_words) ||
        !locate_word_ranges(trimmed, suggestion_codes, words, suggestion_words))
        return result;
    // trimmed points into suggestion, so the pointer difference is the number of leading bytes
    // dropped: two one-byte blanks give offset 2.
    CMarkWriter writer(plain, target_words, static_cast<std::size_t>(trimmed.data() - suggestion.data()),
                       suggestion_words, result);
    for (const WORD_DIFF_RUN& run : merge_diff_runs(diff_word_codes(target_codes, suggestion_codes)))
        writer.mark(run);
    return result;
}

const DIFF_RESULT& CSuggestionComparison::compare(const STYLED_TEXT& target, std::string_view suggestion) {
    // cached_ covers the first call, when the stored texts are still empty and would equal empty
    // input. The returned reference is to result_, so a later call with other texts changes what
    // it shows.
    if (cached_ && target == target_ && suggestion == suggestion_) return result_;
    result_ = compare_with_suggestion(target, suggestion);
    target_ = target;
    suggestion_ = suggestion;
    cached_ = true;
    ++computed_;
    return result_;
}

}  // namespace qelt
