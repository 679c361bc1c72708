#pragma once
// The word comparison of a revision: the translation in the target editor against the reviewer's
// suggestion. Words that differ are marked on both sides (indicator 1), words found on one side
// only on that side (indicator 2); tag characters of the editor take no part.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/tag_display.h"
#include "pretranslate/similar_replacement.h"

namespace qelt {

// Marks of the comparison: indicator number → (start, end) positions in an editor's text.
using DIFF_MARKS = std::map<int, std::vector<std::pair<int, int>>>;

inline constexpr int DIFF_CHANGED_INDICATOR = 1;
inline constexpr int DIFF_ONE_SIDE_INDICATOR = 2;
// Above this many word pairs (suggestion words × translation words) nothing is compared: the
// comparison runs on the window thread.
inline constexpr std::size_t DIFF_WORD_PAIR_LIMIT = 0x100000;

// An editor's text without its tag characters, and the editor position of each of its bytes
// with one more for the end.
struct PLAIN_EDITOR_TEXT {
    std::string text;
    std::vector<int> positions;
};
PLAIN_EDITOR_TEXT plain_editor_text(const STYLED_TEXT& cells);

// Byte ranges [start, end) of the text, one per word code, found by tokenizing the text again
// over the vocabulary that encoded it; false when the tokens do not match the codes.
bool locate_word_ranges(std::string_view text, const std::vector<WORD_CODE>& codes, CDynamicVocabulyTable& vocabulary,
                        std::vector<std::pair<std::size_t, std::size_t>>& ranges);

// Joins neighbouring changes: a deletion or insertion directly before a replacement, and any
// change directly after one, become part of that replacement. Equal runs keep changes apart.
std::vector<WORD_DIFF_RUN> merge_diff_runs(const std::vector<WORD_DIFF_RUN>& runs);

struct DIFF_RESULT {
    DIFF_MARKS target;
    DIFF_MARKS suggestion;

    bool operator==(const DIFF_RESULT&) const = default;
};

// The marks of a translation (the editor's styled text) against a suggestion, each in its own
// editor's positions (the suggestion untrimmed as its view holds it). Nothing is marked when
// either side has no words, above the word-pair limit, or when the words cannot be placed.
DIFF_RESULT compare_with_suggestion(const STYLED_TEXT& target, std::string_view suggestion);

// The comparison of the review panel, which keeps its last result: the same texts again give the
// same marks without comparing again.
class CSuggestionComparison {
public:
    const DIFF_RESULT& compare(const STYLED_TEXT& target, std::string_view suggestion);
    // How many times the marks were computed rather than reused.
    std::size_t computed() const { return computed_; }

private:
    STYLED_TEXT target_;
    std::string suggestion_;
    DIFF_RESULT result_;
    bool cached_ = false;
    std::size_t computed_ = 0;
};

}  // namespace qelt
