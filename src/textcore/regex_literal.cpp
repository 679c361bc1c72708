#include "textcore/regex_literal.h"

#include <vector>

namespace qelt {
namespace {

constexpr std::size_t npos = std::u16string_view::npos;

// Escapes the engine reads as the character itself. "\'", "\<", "\>" and "\`" are assertions there.
constexpr std::u16string_view kLiteralEscapes = u" !\"#$%&()*+,-./:;=?@[\\]^_{|}~";
// Escapes of one character: classes and single control characters.
constexpr std::u16string_view kOneCharacterEscapes = u"dDwWsStnrf";
// Word boundaries.
constexpr std::u16string_view kZeroWidthEscapes = u"bB";

bool is_known_escape(char16_t unit) {
    return kLiteralEscapes.find(unit) != npos || kOneCharacterEscapes.find(unit) != npos ||
           kZeroWidthEscapes.find(unit) != npos;
}

bool is_high_surrogate(char16_t unit) { return (unit & 0xFC00) == 0xD800; }

// Groups whose content this reader can pass over: plain, non-capturing, atomic, and the
// lookarounds. Named groups, inline options, comments, conditions, recursion and verbs ("(*") are not.
bool is_known_group(std::u16string_view pattern, std::size_t open) {
    const std::u16string_view group = pattern.substr(open);
    if (group.size() < 2 || (group[1] != u'?' && group[1] != u'*')) return true;
    for (const std::u16string_view opening : {u"(?:", u"(?>", u"(?=", u"(?!", u"(?<=", u"(?<!"}) {
        if (group.starts_with(opening)) return true;
    }
    return false;
}

bool is_lookaround(std::u16string_view pattern, std::size_t open) {
    const std::u16string_view group = pattern.substr(open);
    return group.starts_with(u"(?=") || group.starts_with(u"(?!") || group.starts_with(u"(?<=") ||
           group.starts_with(u"(?<!");
}

// The position after the bracket expression that opens at `open`, or npos when this reader cannot
// follow it: an escape it does not know, or "[:", "[." and "[=" elements, which may take more
// than one character.
std::size_t end_of_set(std::u16string_view pattern, std::size_t open) {
    std::size_t i = open + 1;
    if (i < pattern.size() && pattern[i] == u'^') ++i;
    // A closing bracket first in the set is one of its characters.
    if (i < pattern.size() && pattern[i] == u']') ++i;
    for (; i < pattern.size(); ++i) {
        const char16_t unit = pattern[i];
        if (unit == u'\\') {
            if (++i == pattern.size() || !is_known_escape(pattern[i])) return npos;
        } else if (unit == u'[') {
            return npos;
        } else if (unit == u']') {
            return i + 1;
        }
    }
    return npos;
}

// The position after the group that opens at `open`, or npos when something inside it is unknown.
std::size_t end_of_group(std::u16string_view pattern, std::size_t open) {
    std::size_t depth = 0;
    for (std::size_t i = open; i < pattern.size();) {
        const char16_t unit = pattern[i];
        if (unit == u'\\') {
            if (i + 1 == pattern.size() || !is_known_escape(pattern[i + 1])) return npos;
            i += 2;
        } else if (unit == u'[') {
            i = end_of_set(pattern, i);
            if (i == npos) return npos;
        } else if (unit == u'(') {
            if (!is_known_group(pattern, i)) return npos;
            ++depth;
            ++i;
        } else if (unit == u')') {
            if (--depth == 0) return i + 1;
            ++i;
        } else {
            ++i;
        }
    }
    return npos;
}

enum class ITEM_KIND { literal, one_character, zero_width, other, unknown };

// One item of the top-level sequence, without its repeat.
struct ITEM {
    ITEM_KIND kind = ITEM_KIND::unknown;
    std::size_t end = 0;
    std::u16string_view literal;  // the character of a literal: one unit or a surrogate pair
};

ITEM read_item(std::u16string_view pattern, std::size_t i) {
    const char16_t unit = pattern[i];
    switch (unit) {
        case u'\\': {
            if (i + 1 == pattern.size()) return {};
            const char16_t escaped = pattern[i + 1];
            if (kLiteralEscapes.find(escaped) != npos) return {ITEM_KIND::literal, i + 2, pattern.substr(i + 1, 1)};
            if (kOneCharacterEscapes.find(escaped) != npos) return {ITEM_KIND::one_character, i + 2, {}};
            if (kZeroWidthEscapes.find(escaped) != npos) return {ITEM_KIND::zero_width, i + 2, {}};
            return {};
        }
        case u'[': {
            const std::size_t end = end_of_set(pattern, i);
            return end == npos ? ITEM() : ITEM{ITEM_KIND::one_character, end, {}};
        }
        case u'(': {
            if (!is_known_group(pattern, i)) return {};
            const std::size_t end = end_of_group(pattern, i);
            if (end == npos) return {};
            return {is_lookaround(pattern, i) ? ITEM_KIND::zero_width : ITEM_KIND::other, end, {}};
        }
        case u'.':
            return {ITEM_KIND::one_character, i + 1, {}};
        case u'^':
        case u'$':
            return {ITEM_KIND::zero_width, i + 1, {}};
        case u'|':
        case u')':
        case u'?':
        case u'*':
        case u'+':
        case u'{':
        case u'}':
        case u']':
            return {};
        default: {
            const std::size_t length = is_high_surrogate(unit) && i + 1 < pattern.size() ? 2 : 1;
            return {ITEM_KIND::literal, i + length, pattern.substr(i, length)};
        }
    }
}

bool is_digit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// The position after the repeat that follows an item at `i` ("*", "+", "?", "{n}", "{n,}", "{n,m}",
// each perhaps lazy or possessive); `i` itself when none follows; npos for anything else that
// starts like one.
std::size_t end_of_repeat(std::u16string_view pattern, std::size_t i) {
    if (i == pattern.size()) return i;
    std::size_t end = i;
    const char16_t unit = pattern[i];
    if (unit == u'*' || unit == u'+' || unit == u'?') {
        end = i + 1;
    } else if (unit == u'{') {
        end = i + 1;
        const std::size_t digits = end;
        while (end < pattern.size() && is_digit(pattern[end])) ++end;
        if (end == digits) return npos;
        if (end < pattern.size() && pattern[end] == u',') {
            ++end;
            while (end < pattern.size() && is_digit(pattern[end])) ++end;
        }
        if (end == pattern.size() || pattern[end] != u'}') return npos;
        ++end;
    } else {
        return i;
    }
    if (end < pattern.size() && (pattern[end] == u'?' || pattern[end] == u'+')) ++end;
    if (end < pattern.size() && std::u16string_view(u"*+?{").find(pattern[end]) != npos) return npos;
    return end;
}

std::u16string alternation_of(const std::vector<std::u16string_view>& items) {
    if (items.empty()) return {};
    std::u16string alternation = u"(?:";
    for (const std::u16string_view item : items) {
        if (alternation.size() > 3) alternation += u'|';
        alternation += item;
    }
    return alternation + u')';
}

}  // namespace

REGEX_LITERAL find_regex_literal(std::u16string_view pattern) {
    // The longest text wins; the lead of a text is what stood before its first character.
    struct CANDIDATE {
        std::u16string text;
        bool lead_is_characters = false;
        std::size_t lead_items = 0;
    };
    CANDIDATE best;
    CANDIDATE run;
    bool lead_is_characters = true;
    std::vector<std::u16string_view> lead;
    const auto close_run = [&] {
        if (run.text.size() > best.text.size()) best = run;
        run.text.clear();
    };
    for (std::size_t i = 0; i < pattern.size();) {
        const ITEM item = read_item(pattern, i);
        if (item.kind == ITEM_KIND::unknown) return {};
        const std::size_t end = end_of_repeat(pattern, item.end);
        if (end == npos) return {};
        const bool repeated = end != item.end;
        if (item.kind == ITEM_KIND::zero_width && repeated) return {};
        if (item.kind == ITEM_KIND::literal && !repeated) {
            if (run.text.empty()) run = {{}, lead_is_characters, lead.size()};
            run.text += item.literal;
        } else {
            close_run();
        }
        if (item.kind == ITEM_KIND::literal || item.kind == ITEM_KIND::one_character) {
            lead.push_back(pattern.substr(i, item.end - i));
        } else if (item.kind == ITEM_KIND::other) {
            lead_is_characters = false;
        }
        i = end;
    }
    close_run();
    REGEX_LITERAL literal;
    if (best.text.empty()) return literal;
    literal.text = std::move(best.text);
    literal.lead_is_characters = best.lead_is_characters;
    if (best.lead_is_characters) {
        lead.resize(best.lead_items);
        literal.lead_pattern = alternation_of(lead);
    }
    return literal;
}

}  // namespace qelt
