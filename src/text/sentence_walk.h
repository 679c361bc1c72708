#pragma once
// The token walk shared by the sentence splitters: punctuation reading, the closing of a
// sentence (closing marks, trailing look-ahead) and the turning of boundaries into offsets.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "textcore/tokenizer.h"

namespace qelt {

// How a closing mark after a sentence end is taken in.
enum class CLOSING_MARK {
    none,             // not a closing mark: the closing stops before it
    always,           // taken in, and the next token is looked at
    last,             // taken in, and the closing stops
    by_counter,       // taken in when a space run follows it or its quote count is odd; then stop
};

struct CLOSING_MARK_DECISION {
    CLOSING_MARK mark = CLOSING_MARK::none;
    bool count_is_odd = false;  // for by_counter
};

class CSentenceWalk {
public:
    CSentenceWalk(std::string_view text, bool break_at_line_breaks);
    CSentenceWalk(const CSentenceWalk&) = delete;
    CSentenceWalk& operator=(const CSentenceWalk&) = delete;

    // Tokenizes the text and hands each token to step, which returns the last token it
    // handled; then fills starts. Returns their number, 0 for an empty or unreadable text.
    template <typename Step>
    size_t split(std::vector<size_t>& starts, bool with_patterns, Step step) {
        starts.clear();
        if (!tokenize(with_patterns))
            return 0;
        for (size_t i = 0; i < size(); ++i)
            i = step(i);
        collect_starts(starts);
        return starts.size();
    }

    size_t size() const { return tokens_.size(); }
    std::uint32_t kind(size_t i) const { return token_kind_number(kinds_[i]); }
    std::string_view token(size_t i) const { return tokens_[i]; }

    // The folded first character of a punctuation token; 0 for other tokens and for a token
    // whose first sequence is malformed. Characters from U+10000 up are not folded.
    char32_t punctuation(size_t i) const;
    // The last token of the run of punctuation tokens from i whose marks satisfy in_run.
    template <typename Predicate>
    size_t last_of_run(size_t i, Predicate in_run) const {
        while (i + 1 < size() && in_run(punctuation(i + 1)))
            ++i;
        return i;
    }
    // The unfolded first character of any token; 0 when malformed.
    char32_t first_char(size_t i) const;

    struct CLOSED_SENTENCE {
        size_t last;    // the walk goes on after this token
        bool boundary;  // false when a breaking line break follows: it adds the boundary itself
    };
    // Closes the sentence that ends with token last: takes in closing marks, looks ahead over
    // punctuation (and over line breaks when they do not break) and records the boundary.
    CLOSED_SENTENCE close_sentence(size_t last,
                                   const std::function<CLOSING_MARK_DECISION(char32_t)>& closing_mark);

    // Whether token i is a line break that ends a sentence; its boundary is then added.
    bool ends_at_line_break(size_t i);

private:
    // False when the text gave no tokens (empty, or not readable as UTF-8).
    bool tokenize(bool with_patterns);
    // Turns the boundaries into sentence starts (byte offsets, first 0).
    void collect_starts(std::vector<size_t>& starts);

    // Lists of this thread reused from call to call: splitting runs paragraph by paragraph.
    struct BUFFERS {
        std::vector<std::string_view> tokens;
        std::vector<TOKEN_KIND> kinds;
        std::vector<size_t> boundaries;
    };
    static BUFFERS& thread_buffers();

    std::string_view text_;
    bool break_at_line_breaks_;
    std::vector<std::string_view>& tokens_;
    std::vector<TOKEN_KIND>& kinds_;
    std::vector<size_t>& boundaries_;
};

}  // namespace qelt
