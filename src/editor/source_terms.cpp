/*
 * Maps between the unit's text and the display text with its tag markers, and picks the term to
 * show for a place in the text. Two kinds of span meet here: a token span is a byte offset and a
 * length, while a term span is the index of its first and last token, both included. A hover goes
 * from byte offset to token, from token to the covering term span, and from there to title and
 * translations. The tag functions need the tags in ascending order of position, since they stop at
 * the first one beyond the place asked for.
 */
#include "editor/source_terms.h"

#include <algorithm>

#include "editor/dictionary_suggestions.h"
#include "textcore/tokenizer.h"
#include "textcore/utf8.h"

namespace qelt {

namespace {

bool covers(const TERM_SPAN& span, std::size_t token) {
    return span.first <= token && token <= span.second;
}

// The token holding the byte offset; none past the last token.
std::optional<std::size_t> token_at(const std::vector<TOKEN_SPAN>& spans, std::size_t offset) {
    // The last entry stands for the end of the text.
    const std::size_t tokens = spans.empty() ? 0 : spans.size() - 1;
    const auto end = spans.begin() + static_cast<std::ptrdiff_t>(tokens);
    // Finds the first token starting after the offset; the one before it is the candidate. With
    // tokens at 0 (3 bytes) and 4 (5 bytes), offset 5 gives token 1.
    const auto after = std::upper_bound(spans.begin(), end, offset,
                                        [](std::size_t value, const TOKEN_SPAN& span) { return value < span.first; });
    if (after == spans.begin())
        return std::nullopt;
    const std::size_t token = static_cast<std::size_t>(after - spans.begin()) - 1;
    const TOKEN_SPAN& span = spans[token];
    // The offset lies in the gap behind the token: offset 3 in the example above belongs to
    // neither token.
    if (offset >= span.first + span.second)
        return std::nullopt;
    return token;
}

// Sets span only when it returns entries, which belong to terms and live no longer than it does.
const std::vector<TERM_MATCH>* node_covering(const CProjectTermMatcher& terms, std::size_t token, TERM_SPAN& span) {
    for (const auto& [cover, entries] : terms.best_cover) {
        if (covers(cover, token)) {
            span = cover;
            return entries;
        }
    }
    const std::vector<TERM_MATCH>* found = nullptr;
    for (const auto& [match, entries] : terms.matches) {
        // Length is counted in tokens, and on a tie the match met first stays.
        if (covers(match, token) && (found == nullptr || match.second - match.first > span.second - span.first)) {
            span = match;
            found = &entries;
        }
    }
    return found;
}

std::string_view span_text(const CProjectTermMatcher& terms, std::string_view text, const TERM_SPAN& span) {
    const std::size_t start = terms.token_spans[span.first].first;
    const TOKEN_SPAN& last = terms.token_spans[span.second];
    // The end is cut to the text's length; a span starting at or past the end of the text gives an
    // empty view.
    const std::size_t end = std::min<std::size_t>(last.first + last.second, text.size());
    return start < end ? text.substr(start, end - start) : std::string_view();
}

bool shown_by_itself(TOKEN_KIND kind) {
    const std::uint32_t number = token_kind_number(kind);
    // The second test takes in a whole range of kinds and so depends on the numeric order of the
    // constants.
    return number == TOKEN_DIGITS || (number >= TOKEN_NUMBER && number <= TOKEN_CODE);
}

}  // namespace

std::size_t display_position(const std::vector<TAG_SPAN>& tags, std::size_t offset) {
    std::size_t shift = 0;
    for (const TAG_SPAN& tag : tags) {
        // A tag's position counts the markers before it, so their length is taken off to compare
        // it with a text offset. With one marker of 4 at position 3, offset 2 stays 2 and offset 3
        // becomes 7.
        if (tag.position - shift > offset)
            break;
        shift += tag.length;
    }
    return offset + shift;
}

std::size_t unit_text_offset(const std::vector<TAG_SPAN>& tags, std::size_t position) {
    std::size_t shift = 0;
    for (const TAG_SPAN& tag : tags) {
        if (position < tag.position)
            break;
        // With the same marker, position 5 lies inside it and gives offset 3, while position 8
        // lies behind it and gives 4.
        if (position < tag.position + tag.length)
            return tag.position - shift;
        shift += tag.length;
    }
    return position - shift;
}

std::vector<DISPLAY_RANGE> term_mark_ranges(const CProjectTermMatcher& terms, const std::vector<TAG_SPAN>& tags) {
    std::vector<DISPLAY_RANGE> ranges;
    for (const auto& [span, entries] : terms.matches) {
        const bool is_term = std::any_of(entries.begin(), entries.end(), [](const TERM_MATCH& match) {
            return match.entry != nullptr && (match.entry->flags & DICTIONARY_TERM_FLAG) != 0;
        });
        // The last token span is the end of the text, not a token: with four spans, 2 is the
        // highest index a term may end on.
        if (!is_term || span.second + 1 >= terms.token_spans.size())
            continue;
        const TOKEN_SPAN& last = terms.token_spans[span.second];
        // A marker standing right at the term's end falls inside the range, because
        // display_position steps over it.
        ranges.push_back({display_position(tags, terms.token_spans[span.first].first),
                          display_position(tags, last.first + last.second)});
    }
    return ranges;
}

std::optional<HOVER_CONTENT> hover_content(const CProjectTermMatcher& terms, std::string_view text, std::size_t offset) {
    const std::optional<std::size_t> token = token_at(terms.token_spans, offset);
    if (!token)
        return std::nullopt;
    HOVER_CONTENT content;
    if (const std::vector<TERM_MATCH>* entries = node_covering(terms, *token, content.span)) {
        std::vector<const DICTIONARY_ENTRY*> found;
        for (const TERM_MATCH& match : *entries)
            found.push_back(match.entry);
        content.items = popup_translations(found, &content.entries);
        content.title = utf8_view_to_wide(span_text(terms, text, content.span));
        // The items can still be shown when the span has no text of its own.
        if (content.title.empty())
            content.title = u"...";
        return content;
    }
    if (*token >= terms.codes.size() || !shown_by_itself(terms.codes[*token].kind))
        return std::nullopt;
    content.span = {*token, *token};
    content.title = utf8_view_to_wide(span_text(terms, text, content.span));
    if (!content.title.empty()) {
        content.items.push_back(content.title);
        // A null entry keeps both lists the same length.
        content.entries.push_back(nullptr);
    }
    return content;
}

}  // namespace qelt
