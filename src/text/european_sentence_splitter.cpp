/*
 * Finds sentence starts by stepping through the tokens of a CSentenceWalk. The walk calls step for
 * a token and goes on after the one step returns, which lets a run of marks or a dotted
 * abbreviation be handled in one go. Marks that end a sentence go through close, which also takes
 * in closing brackets and quotes. The quote counters are the state carried between steps: they
 * tell whether a straight quote after the end mark closes this sentence or opens the next, and
 * they start again at each boundary.
 */
#include "text/european_sentence_splitter.h"

#include "textcore/character_tables.h"
#include "text/sentence_walk.h"

namespace qelt {

namespace {

constexpr char32_t horizontal_ellipsis = 0x2026;

class CEuropeanSplitter {
public:
    CEuropeanSplitter(std::string_view text, bool break_at_line_breaks,
                      const ABBREVIATION_SET& abbreviations, EUROPEAN_SPLIT_STYLE style)
        : walk_(text, break_at_line_breaks), text_(text), abbreviations_(abbreviations), style_(style) {}

    size_t split(std::vector<size_t>& starts) {
        return walk_.split(starts, true, [this](size_t i) { return step(i); });
    }

private:
    // Handles token i; returns the last token handled, the walk goes on after it.
    size_t step(size_t i) {
        if (walk_.ends_at_line_break(i)) {
            // A quote left open before this break must not turn the quotes after it from opening
            // into closing ones.
            reset_counters();
            return i;
        }
        switch (walk_.punctuation(i)) {
        case U'"':
            // The German style decides on double quotes without the counter, so nothing is counted
            // for it.
            if (!style_.german_double_quotes)
                ++double_quotes_;
            return i;
        case U'\'':
            ++single_quotes_;
            return i;
        case U'!':
        case U'?':
            // A mixed run such as "?!" ends one sentence, at its last mark, instead of one per
            // mark.
            return close(walk_.last_of_run(i, [](char32_t mark) { return mark == U'!' || mark == U'?'; }));
        case U'.':
            return full_stop(i);
        case horizontal_ellipsis:
            if (style_.ellipsis_ends_sentence && upper_case_follows(i))
                return close(i);
            return i;
        default:
            return i;
        }
    }

    size_t full_stop(size_t i) {
        if (i > 0 && walk_.kind(i - 1) == TOKEN_LETTERS) {
            // The two-part form is tried first. For "e.g." at the first stop, span runs from "e"
            // up to the start of the second stop and gives "e.g", so entries are matched without
            // their final stop. Returning i + 2 passes over that second stop, which would
            // otherwise be judged on its own and could end the sentence.
            if (i + 2 < walk_.size() && walk_.kind(i + 1) == TOKEN_LETTERS && walk_.token(i + 2) == "." &&
                is_abbreviation(span(i - 1, i + 2)))
                return i + 2;
            if (is_abbreviation(walk_.token(i - 1)))
                return i;
        } else if (i > 0 && walk_.kind(i - 1) == TOKEN_DIGITS && i + 1 < walk_.size() &&
                   walk_.kind(i + 1) == TOKEN_DIGITS) {
            return i;
        }
        return close(walk_.last_of_run(i, [](char32_t mark) { return mark == U'.'; }));
    }

    // The first token after i that is neither a line break nor malformed begins upper-case.
    bool upper_case_follows(size_t i) const {
        for (size_t k = i + 1; k < walk_.size(); ++k) {
            if (walk_.kind(k) == TOKEN_LINE_BREAKS)
                continue;
            const char32_t first = walk_.first_char(k);
            if (first == 0)
                continue;
            // The first readable token settles the answer, even if it is a digit or a quote. The
            // bound keeps the index within the 16-bit range before the table is read.
            return first < 0x10000 && (char_flags[first] & CHAR_UPPER) != 0;
        }
        return false;
    }

    size_t close(size_t last) {
        const CSentenceWalk::CLOSED_SENTENCE closed =
            walk_.close_sentence(last, [this](char32_t mark) { return closing_mark(mark); });
        // Without a boundary the sentence goes on, so its open quotes must stay counted.
        if (closed.boundary)
            reset_counters();
        return closed.last;
    }

    CLOSING_MARK_DECISION closing_mark(char32_t mark) const {
        switch (mark) {
        case U')':
        case U']':
        case U'}':
        case 0x2019:
        case 0x201D:
            return {CLOSING_MARK::always};
        case U'"':
            if (style_.german_double_quotes)
                return {CLOSING_MARK::last};
            // An odd count means a quote is still open: in "Stop!" with its quotes, one was
            // counted before the mark, so the next one closes. After an even count the next quote
            // belongs to the following sentence.
            return {CLOSING_MARK::by_counter, double_quotes_ % 2 == 1};
        case U'\'':
            return {CLOSING_MARK::by_counter, single_quotes_ % 2 == 1};
        default:
            return {CLOSING_MARK::none};
        }
    }

    bool is_abbreviation(std::string_view word) const { return abbreviations_.find(word) != abbreviations_.end(); }

    // The text from the start of token first up to the start of token end.
    std::string_view span(size_t first, size_t end) const {
        // Tokens are views into text_, so subtracting the data pointers gives byte offsets; this
        // would fail for tokens held in a copy.
        const size_t from = static_cast<size_t>(walk_.token(first).data() - text_.data());
        const size_t to = static_cast<size_t>(walk_.token(end).data() - text_.data());
        return text_.substr(from, to - from);
    }

    void reset_counters() {
        single_quotes_ = 0;
        double_quotes_ = 0;
    }

    CSentenceWalk walk_;
    std::string_view text_;
    const ABBREVIATION_SET& abbreviations_;
    EUROPEAN_SPLIT_STYLE style_;
    size_t single_quotes_ = 0;
    size_t double_quotes_ = 0;
};

}  // namespace

size_t split_european_sentences(std::vector<size_t>& starts, std::string_view text, bool break_at_line_breaks,
                                const ABBREVIATION_SET& abbreviations, EUROPEAN_SPLIT_STYLE style) {
    // The splitter lives for this one call, so its views and its reference to the abbreviations
    // need not last longer.
    return CEuropeanSplitter(text, break_at_line_breaks, abbreviations, style).split(starts);
}

}  // namespace qelt
