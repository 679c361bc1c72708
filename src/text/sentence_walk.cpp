/*
 * Carries the token lists and boundaries of one walk from tokenizing to the final byte offsets.
 * The splitter's step function reports sentence ends through close_sentence and
 * ends_at_line_break, which record token indices one past the sentence, and collect_starts turns
 * these into offsets. The lists belong to the thread, not to the object: a second walk begun on
 * the same thread clears those of the first, so walks must not overlap.
 */
#include "text/sentence_walk.h"

#include "textcore/character_tables.h"
#include "textcore/tokenizer.h"
#include "textcore/utf8.h"

namespace qelt {

CSentenceWalk::BUFFERS& CSentenceWalk::thread_buffers() {
    thread_local BUFFERS buffers;
    return buffers;
}

CSentenceWalk::CSentenceWalk(std::string_view text, bool break_at_line_breaks)
    : text_(text),
      break_at_line_breaks_(break_at_line_breaks),
      tokens_(thread_buffers().tokens),
      kinds_(thread_buffers().kinds),
      boundaries_(thread_buffers().boundaries) {
    tokens_.clear();
    kinds_.clear();
    boundaries_.clear();
}

bool CSentenceWalk::tokenize(bool with_patterns) {
    const size_t count = with_patterns ? qelt::tokenize(text_, tokens_, kinds_, true)
                                       : qelt::tokenize_simple(text_, tokens_, kinds_, true);
    return count != 0;
}

char32_t CSentenceWalk::first_char(size_t i) const {
    if (tokens_[i].empty())
        return 0;
    const UTF8_SEQUENCE sequence = decode_utf8_sequence(tokens_[i].data(), tokens_[i].size());
    return sequence.length == 0 ? 0 : sequence.code;
}

char32_t CSentenceWalk::punctuation(size_t i) const {
    if (kind(i) != TOKEN_PUNCT)
        return 0;
    const char32_t code = first_char(i);
    return code < 0x10000 ? static_cast<char32_t>(folding_table[code]) : code;
}

CSentenceWalk::CLOSED_SENTENCE CSentenceWalk::close_sentence(
    size_t last, const std::function<CLOSING_MARK_DECISION(char32_t)>& closing_mark) {
    const size_t n = size();
    while (last + 1 < n) {
        const char32_t mark = punctuation(last + 1);
        if (mark == 0)
            break;
        const CLOSING_MARK_DECISION decision = closing_mark(mark);
        if (decision.mark == CLOSING_MARK::none)
            break;
        if (decision.mark == CLOSING_MARK::always) {
            ++last;
            continue;
        }
        const bool space_follows = last + 2 < n && kind(last + 2) == TOKEN_SPACES;
        // After the full stop in "Hi.\" Yes" the quote is taken in because a space follows it.
        // With no space after it, an odd count is needed.
        if (decision.mark == CLOSING_MARK::last || space_follows || decision.count_is_odd)
            ++last;
        break;
    }

    size_t k = last + 1;
    for (; k < n; ++k) {
        const std::uint32_t k_kind = kind(k);
        if (k_kind == TOKEN_LINE_BREAKS) {
            // The line break records its own boundary when the walk reaches it, so adding one here
            // would end the sentence twice.
            if (break_at_line_breaks_)
                return {last, false};
            continue;
        }
        if (k_kind != TOKEN_PUNCT)
            break;
    }
    // When nothing but punctuation and ignored line breaks is left, it joins this sentence instead
    // of forming one without words. Otherwise the look-ahead changes nothing and last stays put.
    if (k == n)
        last = n - 1;
    boundaries_.push_back(last + 1);
    return {last, true};
}

bool CSentenceWalk::ends_at_line_break(size_t i) {
    if (kind(i) != TOKEN_LINE_BREAKS || !break_at_line_breaks_)
        return false;
    boundaries_.push_back(i + 1);
    return true;
}

void CSentenceWalk::collect_starts(std::vector<size_t>& starts) {
    const size_t n = size();
    if (boundaries_.empty() || boundaries_.back() < n)
        boundaries_.push_back(n);
    starts.assign(1, 0);
    for (const size_t boundary : boundaries_) {
        // Tokens are views into text_, so the pointer difference is the byte offset. For "A. B."
        // with boundaries 2 and 5 the starts are 0 and 2; boundary 5 is the end and opens no
        // sentence.
        if (boundary < n)
            starts.push_back(static_cast<size_t>(tokens_[boundary].data() - text_.data()));
    }
}

}  // namespace qelt
