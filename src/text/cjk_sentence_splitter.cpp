/*
 * Finds sentence starts by stepping through tokens, with the rules chosen by language. For each
 * token, step first handles line breaks, then counts opening marks, then asks sentence_end whether
 * a sentence stops there; if so, close lets the walk take in the closing marks that follow. The
 * quote and bracket counters link these stages: they are raised while walking, read when a
 * sentence closes, and cleared at each boundary.
 */
#include "text/cjk_sentence_splitter.h"

#include "text/sentence_walk.h"

namespace qelt {

namespace {

constexpr char32_t ideographic_full_stop = 0x3002;
constexpr char32_t left_corner_bracket = 0x300C;
constexpr char32_t right_corner_bracket = 0x300D;
constexpr char32_t right_white_corner_bracket = 0x300F;
constexpr char32_t right_single_quotation_mark = 0x2019;
constexpr char32_t right_double_quotation_mark = 0x201D;

class CCjkSplitter {
public:
    CCjkSplitter(std::string_view text, bool break_at_line_breaks, CJK_LANGUAGE language)
        : walk_(text, break_at_line_breaks), language_(language) {}

    size_t split(std::vector<size_t>& starts) {
        return walk_.split(starts, false, [this](size_t i) { return step(i); });
    }

private:
    size_t step(size_t i) {
        if (walk_.ends_at_line_break(i)) {
            reset_counters();
            return i;
        }
        const char32_t mark = walk_.punctuation(i);
        if (mark == 0)
            return i;
        // Counted marks return here, so a quote or opening bracket is never tested as a sentence
        // end.
        if (count_quote(mark))
            return i;
        const size_t last = sentence_end(i, mark);
        return last == no_end ? i : close(last);
    }

    // The largest size_t, which no token index can reach.
    static constexpr size_t no_end = static_cast<size_t>(-1);

    // Counts an opening mark of the language; true when mark was one.
    bool count_quote(char32_t mark) {
        if (language_ == CJK_LANGUAGE::chinese) {
            // Straight quotes look the same at both ends, so every one met here is counted, and an
            // odd count means that one is still open.
            if (mark == U'"')
                ++double_quotes_;
            else if (mark == U'\'')
                ++single_quotes_;
            else
                return false;
            return true;
        }
        if (mark != left_corner_bracket)
            return false;
        ++brackets_;
        return true;
    }

    // The last token of the sentence-ending mark that starts at token i, or no_end.
    size_t sentence_end(size_t i, char32_t mark) const {
        // Mixed runs such as "?!" end one sentence, not two.
        if (mark == U'!' || mark == U'?')
            return walk_.last_of_run(i, [](char32_t next) { return next == U'!' || next == U'?'; });
        if (mark == ideographic_full_stop)
            return language_ == CJK_LANGUAGE::korean ? no_end : i;
        if (mark != U'.')
            return no_end;
        if (language_ == CJK_LANGUAGE::japanese) {
            const size_t last = walk_.last_of_run(i, [](char32_t next) { return next == U'.'; });
            // Three dots are the least that end a Japanese sentence: "..." gives last - i = 2,
            // while ".." gives 1 and is passed over.
            return last - i >= 2 ? last : no_end;
        }
        if (language_ == CJK_LANGUAGE::korean) {
            // A dot with digits on both sides, as in "3.5", does not end a Korean sentence; a dot
            // after a digit but before anything else does.
            const bool decimal_point = i > 0 && i + 1 < walk_.size() && walk_.kind(i - 1) == TOKEN_DIGITS &&
                                       walk_.kind(i + 1) == TOKEN_DIGITS;
            return decimal_point ? no_end : walk_.last_of_run(i, [](char32_t next) { return next == U'.'; });
        }
        return no_end;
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
        if (mark == U')' || mark == U']' || mark == U'}')
            return {CLOSING_MARK::always};
        if (language_ == CJK_LANGUAGE::chinese) {
            if (mark == right_single_quotation_mark || mark == right_double_quotation_mark ||
                mark == right_white_corner_bracket)
                return {CLOSING_MARK::always};
            // For a quoted sentence that ends inside its quotes, the opening quote has made the
            // count 1, so the quote after the full stop is reported as a closing one.
            if (mark == U'"')
                return {CLOSING_MARK::by_counter, double_quotes_ % 2 == 1};
            if (mark == U'\'')
                return {CLOSING_MARK::by_counter, single_quotes_ % 2 == 1};
            return {CLOSING_MARK::none};
        }
        if (mark == right_corner_bracket)
            return {CLOSING_MARK::by_counter, brackets_ % 2 == 1};
        return {CLOSING_MARK::none};
    }

    void reset_counters() {
        single_quotes_ = 0;
        double_quotes_ = 0;
        brackets_ = 0;
    }

    CSentenceWalk walk_;
    CJK_LANGUAGE language_;
    size_t single_quotes_ = 0;
    size_t double_quotes_ = 0;
    size_t brackets_ = 0;
};

}  // namespace

size_t split_cjk_sentences(std::vector<size_t>& starts, std::string_view text, bool break_at_line_breaks,
                           CJK_LANGUAGE language) {
    // A new splitter for each call starts with all counters at zero.
    return CCjkSplitter(text, break_at_line_breaks, language).split(starts);
}

}  // namespace qelt
