/*
 * Replaces known terms in a source text with numbered placeholders such as {*0} and later puts
 * their translations where the placeholders turn up in the output. prepare_mt_source walks the
 * matcher's tokens and fills an MT_TAGGED_TEXT; restore_mt_output needs that same object to look
 * the numbers up. The matcher must have been run on the very text passed in, because its token
 * spans are offsets into it. folded_text is filled before numbering starts, since
 * next_placeholder_number searches it.
 */
#include "mt/term_placeholders.h"

#include "project/project_term_matcher.h"
#include "textcore/character_tables.h"
#include "textcore/tokenizer.h"
#include "textcore/translation_notes.h"
#include "textcore/utf8.h"

#include <vector>

namespace qelt::mt {

namespace {

char16_t fold(char16_t unit) { return static_cast<char16_t>(folding_table[unit] & 0xFFFF); }

bool is_digit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// The decimal value of folded digits; none when it does not fit 32 signed bits.
std::optional<std::int32_t> placeholder_number(std::u16string_view digits) {
    std::int64_t value = 0;
    for (const char16_t digit : digits) {
        value = value * 10 + (digit - u'0');
        // Checked after each digit, so `value` cannot overflow however long the run is. No digits
        // would give 0; restore_mt_output rules that case out.
        if (value > INT32_MAX) return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// `position` indexes the text left after the placeholders are cut out. `text` points into the
// terms of the MT_TAGGED_TEXT, which must stay unchanged until assemble is done.
struct INSERTION {
    std::size_t position;
    const std::string* text;
};

std::string assemble(const std::u16string& work, const std::vector<INSERTION>& insertions) {
    std::u16string out;
    std::size_t previous = 0;
    // Positions must not decrease, or the unsigned difference wraps. "ab" with T at 1 gives "aTb";
    // texts at the same position follow in list order.
    for (const INSERTION& insertion : insertions) {
        out.append(work, previous, insertion.position - previous);
        out += utf8_to_wide_replacing(*insertion.text);
        previous = insertion.position;
    }
    out.append(work, previous);
    return wide_to_utf8_replacing(out);
}

std::string_view token_text(const CProjectTermMatcher& matcher, std::string_view text, std::size_t token) {
    const auto [offset, length] = matcher.token_spans[token];
    return text.substr(offset, length);
}

bool is_separator(const CProjectTermMatcher& matcher, std::size_t token) { return matcher.codes[token].word_id == 0; }

// The translation a chosen span stands for: its first candidate's, when that is a term.
std::string term_translation(const std::vector<TERM_MATCH>& candidates) {
    if (candidates.empty()) return {};
    const DICTIONARY_ENTRY& entry = *candidates.front().entry;
    if (!(entry.flags & DICTIONARY_TERM_FLAG)) return {};
    return strip_translation_notes(entry.translation_text());
}

std::u16string folded_words(const CProjectTermMatcher& matcher, std::string_view text) {
    std::u16string folded;
    for (std::size_t token = 0; token < matcher.codes.size(); ++token) {
        if (is_separator(matcher, token)) continue;
        for (const char16_t unit : utf8_view_to_wide(token_text(matcher, text, token))) folded += fold(unit);
    }
    return folded;
}

}  // namespace

bool prepare_mt_source(MT_TAGGED_TEXT& tagged, const CProjectTermMatcher& matcher, std::string_view text) {
    tagged.folded_text = folded_words(matcher, text);
    tagged.terms.clear();
    tagged.next_number = 0;
    std::string out;
    const std::size_t tokens = matcher.codes.size();
    for (std::size_t token = 0; token < tokens;) {
        // This is the first span that starts at or after the token; it is used only when it starts
        // exactly here.
        const auto span = matcher.best_cover.lower_bound({token, 0});
        if (span != matcher.best_cover.end() && span->first.first == token) {
            const std::size_t last = std::min<std::size_t>(span->first.second, tokens - 1);
            std::string translation = term_translation(*span->second);
            if (!translation.empty()) {
                const std::int32_t number = next_placeholder_number(tagged);
                out += " {*" + std::to_string(number) + "} ";
                tagged.terms[number] = std::move(translation);
            } else {
                // Without a term translation the source words stay. Each separator inside the
                // span, line breaks included, becomes a space, and leading ones are left out.
                std::string words;
                for (std::size_t i = token; i <= last; ++i) {
                    if (!is_separator(matcher, i))
                        words += token_text(matcher, text, i);
                    else if (!words.empty())
                        words += ' ';
                }
                out += words;
            }
            token = last + 1;
            continue;
        }
        if (!is_separator(matcher, token))
            out += token_text(matcher, text, token);
        else if (token_kind_number(matcher.codes[token].kind) == TOKEN_LINE_BREAKS)
            out += '\n';
        else if (!out.empty())
            out += ' ';
        ++token;
    }
    // mt_text is set even when no term was replaced; the result only tells whether there is
    // something to restore.
    tagged.mt_text = std::move(out);
    return !tagged.terms.empty();
}

// Passes over a number whose written form already occurs in the source: with "{*0}" in folded_text
// the first result is 1. next_number moves on with each try, so a number is not handed out twice.
std::int32_t next_placeholder_number(MT_TAGGED_TEXT& tagged) {
    for (;;) {
        const std::int32_t number = tagged.next_number++;
        const std::string written = "{*" + std::to_string(number) + "}";
        const std::u16string wide(written.begin(), written.end());
        if (tagged.folded_text.find(wide) == std::u16string::npos) return number;
    }
}

std::string restore_mt_output(const MT_TAGGED_TEXT& tagged, std::string_view output) {
    // Placeholders are read loosely: units are folded and spaces may stand between the parts, so
    // "{ * 0 }" counts as "{*0}". Units go to `work` as they come and are cut off again only once
    // a placeholder is complete and its number known.
    enum class PHASE { none, star, digits, close };
    const std::u16string units = utf8_to_wide_replacing(output);
    std::u16string work;
    std::vector<INSERTION> insertions;
    PHASE phase = PHASE::none;
    std::u16string digits;
    std::size_t start = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        const char16_t folded = fold(unit);
        if (phase == PHASE::none) {
            if (folded == u'{') {
                phase = PHASE::star;
                start = work.size();
            }
            work += unit;
            continue;
        }
        if (folded == u' ') {
            // A space ends the number, so "{*1 2}" is not read as 12.
            if (phase == PHASE::digits && !digits.empty()) phase = PHASE::close;
            work += unit;
            continue;
        }
        if (phase == PHASE::star) {
            if (folded == u'*') {
                digits.clear();
                phase = PHASE::digits;
            } else {
                phase = PHASE::none;
            }
            work += unit;
            continue;
        }
        if (phase == PHASE::digits) {
            if (is_digit(folded)) {
                digits += folded;
                work += unit;
                continue;
            }
            // The unit that ended the digits is not consumed here; the code below judges it as the
            // possible closing brace.
            phase = PHASE::close;
        }
        phase = PHASE::none;
        const auto number = folded == u'}' && !digits.empty() ? placeholder_number(digits) : std::nullopt;
        const auto term = number ? tagged.terms.find(*number) : tagged.terms.end();
        if (term == tagged.terms.end()) {
            work += unit;
            continue;
        }
        // Spaces left before an earlier term stand before that term's text, not before this one.
        const std::size_t floor = insertions.empty() ? 0 : insertions.back().position;
        for (int spaces = 0; spaces < 2 && start > floor && work[start - 1] == u' '; ++spaces) --start;
        // Cuts off the placeholder and the spaces before it. In "a {*0} b" `start` goes from 2 to
        // 1 and `work` becomes "a"; the space behind is skipped, so `work` ends as "ab" with the
        // term at 1.
        work.resize(start);
        insertions.push_back({start, &term->second});
        for (int spaces = 0; spaces < 2 && i + 1 < units.size() && units[i + 1] == u' '; ++spaces) ++i;
    }
    // With nothing to insert the output is returned byte for byte, not converted to wide text and
    // back.
    if (insertions.empty()) return std::string(output);
    return assemble(work, insertions);
}

}  // namespace qelt::mt
