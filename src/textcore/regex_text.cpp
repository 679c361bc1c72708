#include "textcore/regex_text.h"

#include <exception>

#include "textcore/regex_engine.h"
#include "textcore/utf8.h"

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

std::string compile_text_regex(std::u16string_view pattern, TEXT_REGEX& regex, bool ignore_case) {
    if (may_read_past_end(pattern)) return REGEX_COMPILE_ERROR;
    // The engine throws for syntax it refuses, for patterns too large for it, for ill-formed
    // UTF-16 and when memory runs out; none of these may leave this function.
    try {
        const auto syntax = ignore_case ? boost::regex::ECMAScript | boost::regex::icase : boost::regex::ECMAScript;
        regex.engine_ = std::make_shared<const TEXT_REGEX::ENGINE>(
            TEXT_REGEX::ENGINE{boost::make_u32regex(pattern.data(), pattern.data() + pattern.size(), syntax)});
        return {};
    } catch (const std::exception&) {
        return REGEX_COMPILE_ERROR;
    }
}

std::string for_each_text_match(const TEXT_REGEX& regex, std::u16string_view text,
                                const std::function<void(const TEXT_MATCH&)>& visit) {
    // The iterator's searches throw when they exceed the engine's state or stack budget, and
    // for ill-formed UTF-16 in the text.
    try {
        const char16_t* begin = text.data();
        const boost::u32regex_iterator<const char16_t*> end;
        TEXT_MATCH match;
        for (boost::u32regex_iterator<const char16_t*> it(begin, begin + text.size(), regex.engine().expression);
             it != end; ++it) {
            if ((*it)[0].length() == 0) continue;
            match.assign(*it);
            visit(match);
        }
        return {};
    } catch (const std::exception&) {
        return REGEX_SEARCH_ERROR;
    }
}

std::string find_first_text_match(const TEXT_REGEX& regex, std::u16string_view text, TEXT_MATCH& found) {
    // The search throws as the iterator's do.
    try {
        boost::match_results<const char16_t*> match;
        if (boost::u32regex_search(text.data(), text.data() + text.size(), match, regex.engine().expression))
            found.assign(match);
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
        return boost::u32regex_match(text.data(), text.data() + text.size(), regex.engine().expression);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace qelt
