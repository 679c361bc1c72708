#include "textcore/regex_text.h"

#include "textcore/regex_engine.h"
#include "textcore/regex_literal.h"
#include "textcore/utf8.h"

#include <unicode/uchar.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>

namespace qelt {

// Text that cannot be converted becomes U+FFFD, as in the record texts the expressions search; a
// pattern cut short at it would match more than the text.
std::u16string escape_regex_text(std::string_view text) { return escape_regex_text(utf8_to_wide_replacing(text)); }

std::u16string escape_regex_text(std::u16string_view text) {
    static constexpr std::u16string_view kSpecial = u"$()*+.?[\\]^{|}";
    std::u16string escaped;
    escaped.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        if (kSpecial.find(unit) != std::u16string_view::npos) escaped.push_back(u'\\');
        escaped.push_back(unit);
    }
    return escaped;
}

namespace {

// Inside a bracket expression, "[.", "[:" and "[=" open an element that the engine reads up to the
// same mark and "]" ("[.-.]", "[:alpha:]"), past any "]" before it. The position of the element's
// "]", or npos when it is not closed (the engine refuses that pattern).
std::size_t end_of_set_element(std::u16string_view pattern, std::size_t open) {
    const char16_t mark = pattern[open + 1];
    // The element's name has at least one character, and may be the mark itself.
    const std::size_t close = pattern.find(mark, open + 3);
    if (close == std::u16string_view::npos || close + 1 == pattern.size() || pattern[close + 1] != u']')
        return std::u16string_view::npos;
    return close + 1;
}

bool opens_set_element(std::u16string_view pattern, std::size_t i) {
    return pattern[i] == u'[' && i + 1 < pattern.size() &&
           (pattern[i + 1] == u'.' || pattern[i + 1] == u':' || pattern[i + 1] == u'=');
}

// "(?x)" and "(?x:" switch on the engine's extended mode, in which a "#" comment runs to the end of
// a line and hides the brackets in it. The ECMAScript grammar has no such mode.
bool switches_on_extended_mode(std::u16string_view pattern, std::size_t open) {
    if (pattern.substr(open, 2) != u"(?") return false;
    bool switching_on = true;
    bool extended = false;
    for (std::size_t i = open + 2; i < pattern.size(); ++i) {
        const char16_t unit = pattern[i];
        if (unit == u')' || unit == u':') return extended;
        if (unit == u'-' && switching_on) {
            switching_on = false;
        } else if (unit == u'x') {
            extended = extended || switching_on;
        } else if (unit != u'i' && unit != u'm' && unit != u's') {
            return false;
        }
    }
    return false;
}

// "(?<name>", "(?P<name>" and "(?'name'" name a group, and "(?&name)" and "(?P>name)" call one; the
// engine takes the name up to its closing mark, brackets and all. The position where the check goes
// on: the mark that ends a group's name, or the last character before the ")" that ends a call;
// `open` itself for a group that names nothing ("(?<=" and "(?<!" look behind); npos when the name
// is not closed.
std::size_t end_of_group_name(std::u16string_view pattern, std::size_t open) {
    const std::u16string_view group = pattern.substr(open);
    if (group.starts_with(u"(?&") || group.starts_with(u"(?P>")) {
        const std::size_t close = pattern.find(u')', open + (group[2] == u'&' ? 3 : 4));
        return close == std::u16string_view::npos ? close : close - 1;
    }
    std::size_t name = 0;
    char16_t close = u'>';
    if (group.starts_with(u"(?P<")) {
        name = 4;
    } else if (group.starts_with(u"(?<") && !group.starts_with(u"(?<=") && !group.starts_with(u"(?<!")) {
        name = 3;
    } else if (group.starts_with(u"(?'")) {
        name = 3;
        close = u'\'';
    } else {
        return open;
    }
    return pattern.find(close, open + name);
}

// Whether the engine's parser could read past the end of the pattern: when it ends inside an
// escape, a bracket expression or a group ("[a-", "[\\", "(?+", "[[.[.]-a"; none of them compiles),
// or when it switches on the extended mode, whose comments this check cannot follow
// ("(?x)#[\r[]a-b" ends inside a set), or when a group's name holds what this check would read as
// brackets ("(?<[>x)[])a-b" opens a set the engine never closes). The engine never sees such a pattern.
bool may_read_past_end(std::u16string_view pattern) {
    bool in_set = false;
    std::size_t open_groups = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char16_t unit = pattern[i];
        if (unit == u'\\') {
            if (++i == pattern.size()) return true;
            const char16_t escaped = pattern[i];
            if (escaped == u'c') {
                // "\c" takes the character after it as its letter, whatever that is: "\c\[a-b" opens
                // a set and "[\c]a-b" does not close one.
                if (++i == pattern.size()) return true;
            } else if (escaped == u'N' && pattern.substr(i + 1, 1) == u"{") {
                // "\N{name}" names one character; the name runs to the first "}", brackets and all.
                i = pattern.find(u'}', i + 2);
                if (i == std::u16string_view::npos) return true;
            } else if (escaped == u'Q' && !in_set) {
                // "\Q" quotes the text up to "\E" or the end of the pattern (in a set it is a "Q").
                i = pattern.find(u"\\E", i + 1);
                if (i == std::u16string_view::npos) break;
                ++i;
            }
        } else if (!in_set && unit == u'[') {
            in_set = true;
            // A closing bracket first in the set is one of its characters.
            if (i + 1 < pattern.size() && pattern[i + 1] == u'^') ++i;
            if (i + 1 < pattern.size() && pattern[i + 1] == u']') ++i;
        } else if (in_set && opens_set_element(pattern, i)) {
            i = end_of_set_element(pattern, i);
            if (i == std::u16string_view::npos) return true;
        } else if (in_set && unit == u']') {
            in_set = false;
        } else if (!in_set && unit == u'(') {
            if (switches_on_extended_mode(pattern, i)) return true;
            // "(?#" opens a comment that the first ")" ends; escapes and brackets in it are text.
            if (pattern.substr(i, 3) == u"(?#") {
                i = pattern.find(u')', i + 3);
                if (i == std::u16string_view::npos) break;
                continue;
            }
            i = end_of_group_name(pattern, i);
            if (i == std::u16string_view::npos) return true;
            ++open_groups;
        } else if (!in_set && unit == u')' && open_groups > 0) {
            --open_groups;
        }
    }
    return in_set || open_groups > 0;
}

}  // namespace

const TEXT_REGEX::ENGINE& TEXT_REGEX::engine() const {
    // The engine refuses to search with an expression that was never compiled: every search
    // reports an error, as before any pattern is given.
    static const ENGINE kNone;
    return engine_ ? *engine_ : kNone;
}

namespace {

constexpr std::size_t npos = std::u16string_view::npos;

bool is_high_surrogate(char32_t unit) { return (unit & 0xFC00) == 0xD800; }
bool is_low_surrogate(char32_t unit) { return (unit & 0xFC00) == 0xDC00; }

// The code point at `i`, folded as the engine folds the characters of a text when it ignores
// case; `i` moves past it. The text is well formed.
char32_t folded_code_at(std::u16string_view text, std::size_t& i) {
    char32_t code = text[i++];
    if (code < 0x80) return code >= u'A' && code <= u'Z' ? code + (u'a' - u'A') : code;
    if (is_high_surrogate(code) && i < text.size() && is_low_surrogate(text[i]))
        code = 0x10000 + ((code - 0xD800) << 10) + (text[i++] - 0xDC00);
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(code), U_FOLD_CASE_DEFAULT));
}

// The unit of a literal least likely to stand all over a text: a space least of all, then small letters.
std::size_t probe_of(std::u16string_view literal) {
    const auto rank = [](char16_t unit) { return unit == u' ' ? 0 : unit >= u'a' && unit <= u'z' ? 1 : 2; };
    std::size_t probe = 0;
    for (std::size_t i = 1; i < literal.size(); ++i) {
        if (rank(literal[i]) > rank(literal[probe])) probe = i;
    }
    return probe;
}

std::u32string folded_codes(std::u16string_view text) {
    std::u32string folded;
    for (std::size_t i = 0; i < text.size();) folded.push_back(folded_code_at(text, i));
    return folded;
}

// Fills in what a search needs to pass over text without a match. A lead that does not compile on
// its own leaves the start of a match unbounded.
void add_literal(TEXT_REGEX::ENGINE& engine, std::u16string_view pattern, boost::regex::flag_type syntax) {
    REGEX_LITERAL literal = find_regex_literal(pattern);
    if (literal.text.empty()) return;
    engine.ignore_case = (syntax & boost::regex::icase) != 0;
    if (engine.ignore_case) engine.folded_literal = folded_codes(literal.text);
    engine.literal = std::move(literal.text);
    engine.probe = probe_of(engine.literal);
    engine.lead_is_characters = literal.lead_is_characters;
    if (literal.lead_pattern.empty()) return;
    try {
        engine.lead = compile_text_expression(literal.lead_pattern, syntax);
        engine.lead_units.reset(new std::atomic<std::uint8_t>[0x10000]());
    } catch (const std::exception&) {
        engine.lead_is_characters = false;
    }
}

}  // namespace

std::string compile_text_regex(std::u16string_view pattern, TEXT_REGEX& regex, bool ignore_case) {
    if (may_read_past_end(pattern)) return REGEX_COMPILE_ERROR;
    // The engine throws for syntax it refuses, for patterns too large for it, for ill-formed
    // UTF-16 and when memory runs out; none of these may leave this function.
    try {
        const auto syntax = ignore_case ? boost::regex::ECMAScript | boost::regex::icase : boost::regex::ECMAScript;
        auto engine = std::make_shared<TEXT_REGEX::ENGINE>();
        engine->expression = compile_text_expression(pattern, syntax);
        add_literal(*engine, pattern, syntax);
        regex.engine_ = std::move(engine);
        return {};
    } catch (const std::exception&) {
        return REGEX_COMPILE_ERROR;
    }
}

}  // namespace qelt

namespace boost::BOOST_REGEX_DETAIL_NS {

// The engine's own test reads a set as its single characters (each a string that may hold a
// collating element of several characters), its ranges (pairs of such strings), its equivalence
// classes and its character classes, and compares the character, made a string of its own, with
// each. Unless the expression collates, a range's end compares with the character as a string of
// one code point would: by its first code point, and as greater when it holds more.
template <>
qelt::TEXT_CODE_ITERATOR re_is_set_member(qelt::TEXT_CODE_ITERATOR next, qelt::TEXT_CODE_ITERATOR last,
                                          const re_set_long<qelt::TEXT_REGEX_TRAITS::char_class_type>* set,
                                          const regex_data<UChar32, qelt::TEXT_REGEX_TRAITS>& e, bool icase) {
    if (next == last) return next;
    const auto& traits = *e.m_ptraits;
    const UChar32* p = reinterpret_cast<const UChar32*>(set + 1);
    for (unsigned int i = 0; i < set->csingles; ++i) {
        qelt::TEXT_CODE_ITERATOR at = next;
        if (*p == 0) {
            // An empty string stands for the NUL character.
            if (traits.translate(*at, icase) != 0) {
                ++p;
                continue;
            }
            return set->isnot ? next : ++at;
        }
        while (*p != 0 && at != last && traits.translate(*at, icase) == *p) {
            ++p;
            ++at;
        }
        if (*p == 0) return set->isnot ? next : at == next ? ++at : at;
        p = re_skip_past_null(p);
    }
    const UChar32 code = traits.translate(*next, icase);
    // The engine steps over a range's ends and an equivalence class by their first character
    // before it looks for their end: an empty string (the NUL character) takes the next one with it.
    const auto skip_string = [](const UChar32* at) {
        do {
            ++at;
        } while (*at != 0);
        return ++at;
    };
    // Whether the character, through its comparison with a range's ends, lies in one of the ranges.
    const auto in_a_range = [&](const auto& compare) {
        for (unsigned int i = 0; i < set->cranges; ++i) {
            const UChar32* high = skip_string(p);
            if (compare(p) >= 0 && compare(high) <= 0) return true;
            p = skip_string(high);
        }
        return false;
    };
    bool in = false;
    if (set->cranges != 0 && (e.m_flags & regex_constants::collate) == 0) {
        in = in_a_range([code](const UChar32* end) {
            return end[0] == code ? -static_cast<int>(end[1]) : static_cast<int>(code) - static_cast<int>(end[0]);
        });
    } else if (set->cranges != 0) {
        const UChar32 unit[2] = {code, 0};
        const qelt::TEXT_REGEX_TRAITS::string_type key = traits.transform(unit, unit + 1);
        in = in_a_range([&key](const UChar32* end) { return string_compare(key, end); });
    }
    if (!in && set->cequivalents != 0) {
        const UChar32 unit[2] = {code, 0};
        const qelt::TEXT_REGEX_TRAITS::string_type primary = traits.transform_primary(unit, unit + 1);
        for (unsigned int i = 0; i < set->cequivalents && !in; ++i) {
            in = string_compare(primary, p) == 0;
            p = skip_string(p);
        }
    }
    // A set without classes asks nothing more of the character.
    in = in || (set->cclasses != 0 && traits.isctype(code, set->cclasses)) ||
         (set->cnclasses != 0 && !traits.isctype(code, set->cnclasses));
    if (in != set->isnot) ++next;
    return next;
}

}  // namespace boost::BOOST_REGEX_DETAIL_NS

namespace qelt {
namespace {

// Eight units at once; the compiler turns operations on it into vector instructions.
using EIGHT_UNITS = std::uint16_t __attribute__((vector_size(16)));

// Whether one of the eight units at `units`, masked, equals the value.
bool any_equal_unit(const char16_t* units, EIGHT_UNITS masks, EIGHT_UNITS values) {
    EIGHT_UNITS loaded;
    std::memcpy(&loaded, units, sizeof loaded);
    const auto equal = (loaded & masks) == values;
    std::uint64_t halves[2];
    std::memcpy(halves, &equal, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// The first position at or after `from` whose unit, masked, equals the value: eight units at a time.
std::size_t find_unit(std::u16string_view text, std::size_t from, char16_t mask, char16_t value) {
    const char16_t* const units = text.data();
    const EIGHT_UNITS masks = {mask, mask, mask, mask, mask, mask, mask, mask};
    const EIGHT_UNITS values = {value, value, value, value, value, value, value, value};
    std::size_t i = from;
    while (i + 8 <= text.size() && !any_equal_unit(units + i, masks, values)) i += 8;
    for (; i < text.size(); ++i) {
        if ((units[i] & mask) == value) return i;
    }
    return npos;
}

// Whether every surrogate of the text is one of a pair. The engine gives up on a text that is
// not, wherever it meets the lone unit, so such a text is searched everywhere as it always was.
bool is_well_formed(std::u16string_view text) {
    for (std::size_t i = find_unit(text, 0, 0xF800, 0xD800); i < text.size(); ++i) {
        const char16_t unit = text[i];
        if ((unit & 0xF800) != 0xD800) continue;
        if (!is_high_surrogate(unit) || i + 1 == text.size() || !is_low_surrogate(text[i + 1])) return false;
        ++i;
    }
    return true;
}

// The first position at or after `from` where the literal stands, found by its probe unit.
std::size_t find_literal(std::u16string_view text, std::size_t from, std::u16string_view literal, std::size_t probe) {
    for (std::size_t at = from + probe;; ++at) {
        at = find_unit(text, at, 0xFFFF, literal[probe]);
        if (at == npos) return npos;
        if (text.substr(at - probe, literal.size()) == literal) return at - probe;
    }
}

std::size_t find_folded(std::u16string_view text, std::size_t from, std::u32string_view folded) {
    for (std::size_t start = from; start < text.size();) {
        std::size_t i = start;
        std::size_t matched = 0;
        while (matched < folded.size() && i < text.size() && folded_code_at(text, i) == folded[matched]) ++matched;
        if (matched == folded.size()) return start;
        start += is_high_surrogate(text[start]) && start + 1 < text.size() ? 2 : 1;
    }
    return npos;
}

// Whether the lead takes the unit: asked of the lead the first time the unit comes up, and kept.
// Every search finds the same answer, so searches on several threads may store it each. Surrogates
// count as taken, so a search never stops between the units of a pair; so does a unit the engine
// gives up on.
bool lead_takes(const TEXT_REGEX::ENGINE& engine, char16_t unit) {
    enum : std::uint8_t { kUnasked, kTaken, kNotTaken };
    if ((unit & 0xF800) == 0xD800) return true;
    std::atomic<std::uint8_t>& known = engine.lead_units[unit];
    std::uint8_t answer = known.load(std::memory_order_relaxed);
    if (answer == kUnasked) {
        bool taken = true;
        try {
            taken = boost::regex_match(TEXT_CODE_ITERATOR(&unit, &unit, &unit + 1),
                                       TEXT_CODE_ITERATOR(&unit + 1, &unit, &unit + 1), *engine.lead);
        } catch (const std::exception&) {
        }
        answer = taken ? kTaken : kNotTaken;
        known.store(answer, std::memory_order_relaxed);
    }
    return answer == kTaken;
}

// The first position at or after `from` where a match can start, npos where none can: a match
// takes the literal, and before it only characters the lead takes.
std::size_t earliest_match_start(const TEXT_REGEX::ENGINE& engine, std::u16string_view text, std::size_t from) {
    const std::size_t literal = engine.ignore_case ? find_folded(text, from, engine.folded_literal)
                                                   : find_literal(text, from, engine.literal, engine.probe);
    if (literal == npos) return npos;
    if (!engine.lead_is_characters) return from;
    if (!engine.lead) return literal;
    std::size_t start = literal;
    while (start > from && lead_takes(engine, text[start - 1])) --start;
    return start;
}

}  // namespace

namespace {

using ENGINE_MATCH = boost::match_results<TEXT_CODE_ITERATOR>;

std::string walk_matches(const TEXT_REGEX& regex, std::u16string_view text,
                         const std::function<void(const TEXT_MATCH&)>& visit, ENGINE_MATCH& found, TEXT_MATCH& match) {
    const TEXT_REGEX::ENGINE& engine = regex.engine();
    const bool filtered = !engine.literal.empty() && is_well_formed(text);
    // The searches throw when they exceed the engine's state or stack budget, and for ill-formed
    // UTF-16 in the text. They follow one another as a regex iterator's do: each starts at the end
    // of the match before, with the text before it in view, and after an empty match may not match
    // empty at the same place. Positions where no match can start are left out.
    try {
        const char16_t* const begin = text.data();
        const char16_t* const end = begin + text.size();
        // Over code points, as the engine's own search for UTF-16 text does it, without copying
        // each match into units.
        auto flags = boost::match_default;
        for (std::size_t from = 0;;) {
            const std::size_t start = filtered ? earliest_match_start(engine, text, from) : from;
            if (start == npos) break;
            const char16_t* const first = begin + start;
            if (!boost::regex_search(TEXT_CODE_ITERATOR(first, first, end), TEXT_CODE_ITERATOR(end, first, end), found,
                                     engine.expression, flags, TEXT_CODE_ITERATOR(begin)))
                break;
            // The engine counts its results from where it was asked to look; positions count from the text's start.
            found.set_base(TEXT_CODE_ITERATOR(begin));
            if (found[0].length() != 0) {
                match.assign(found, begin + from);
                visit(match);
            }
            from = text_unit(found[0].second) - begin;
            flags = found[0].length() == 0 ? boost::regex_constants::match_not_initial_null : boost::match_default;
        }
        return {};
    } catch (const std::exception&) {
        return REGEX_SEARCH_ERROR;
    }
}

}  // namespace

std::string for_each_text_match(const TEXT_REGEX& regex, std::u16string_view text,
                                const std::function<void(const TEXT_MATCH&)>& visit) {
    ENGINE_MATCH found;
    TEXT_MATCH match;
    return walk_matches(regex, text, visit, found, match);
}

struct TEXT_WALK_RESULTS::KEPT {
    ENGINE_MATCH found;
    TEXT_MATCH match;
};

TEXT_WALK_RESULTS::TEXT_WALK_RESULTS() : kept_(std::make_unique<KEPT>()) {}
TEXT_WALK_RESULTS::~TEXT_WALK_RESULTS() = default;

std::string for_each_text_match(const TEXT_REGEX& regex, std::u16string_view text,
                                const std::function<void(const TEXT_MATCH&)>& visit, TEXT_WALK_RESULTS& results) {
    return walk_matches(regex, text, visit, results.kept_->found, results.kept_->match);
}

std::string find_first_text_match(const TEXT_REGEX& regex, std::u16string_view text, TEXT_MATCH& found) {
    // The search throws as the iterator's do.
    try {
        const char16_t* const begin = text.data();
        const char16_t* const end = begin + text.size();
        boost::match_results<TEXT_CODE_ITERATOR> match;
        if (boost::regex_search(TEXT_CODE_ITERATOR(begin, begin, end), TEXT_CODE_ITERATOR(end, begin, end), match,
                                regex.engine().expression, boost::match_default, TEXT_CODE_ITERATOR(begin)))
            found.assign(match, begin);
        else
            found = TEXT_MATCH();
        return {};
    } catch (const std::exception&) {
        found = TEXT_MATCH();
        return REGEX_SEARCH_ERROR;
    }
}

bool matches_whole_text(const TEXT_REGEX& regex, std::u16string_view text) {
    try {
        const char16_t* const begin = text.data();
        const char16_t* const end = begin + text.size();
        return boost::regex_match(TEXT_CODE_ITERATOR(begin, begin, end), TEXT_CODE_ITERATOR(end, begin, end),
                                  regex.engine().expression);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace qelt
