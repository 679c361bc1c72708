// Walks of an expression over a text, as offsets, to hold the search that passes over text without
// a match to the engine's own iterator, which is how every text was searched before.
#pragma once

#include <boost/regex/icu.hpp>

#include <cstddef>
#include <exception>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "textcore/regex_engine.h"
#include "textcore/regex_text.h"

namespace qelt::testing {

// A match as offsets into the searched text: every group (offset, length, whether it took part),
// then the prefix, the suffix and the match's position.
using REGEX_WALK_MATCH = std::vector<std::tuple<std::ptrdiff_t, std::ptrdiff_t, bool>>;

struct REGEX_WALK {
    std::vector<REGEX_WALK_MATCH> matches;
    bool gave_up = false;
};

template <typename MATCH>
REGEX_WALK_MATCH regex_walk_match(const MATCH& match, std::size_t groups, const char16_t* text) {
    REGEX_WALK_MATCH found;
    const auto add = [&](const auto& group) {
        found.emplace_back(group.first - text, group.second - group.first, group.matched);
    };
    for (std::size_t group = 0; group < groups; ++group) add(match[static_cast<int>(group)]);
    add(match.prefix());
    add(match.suffix());
    found.emplace_back(match.position(), 0, true);
    return found;
}

// The expression compiled from the pattern as written, as every text was searched before; none
// when the engine refuses the pattern.
inline std::optional<boost::u32regex> written_expression(std::u16string_view pattern, bool ignore_case) {
    const auto syntax = ignore_case ? boost::regex::ECMAScript | boost::regex::icase : boost::regex::ECMAScript;
    try {
        return boost::make_u32regex(pattern.data(), pattern.data() + pattern.size(), syntax);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

inline REGEX_WALK engine_walk(const boost::u32regex& expression, std::u16string_view text) {
    REGEX_WALK walk;
    try {
        const char16_t* begin = text.data();
        const boost::u32regex_iterator<const char16_t*> end;
        for (boost::u32regex_iterator<const char16_t*> it(begin, begin + text.size(), expression); it != end; ++it) {
            if ((*it)[0].length() != 0) walk.matches.push_back(regex_walk_match(*it, it->size(), begin));
        }
    } catch (const std::exception&) {
        walk.gave_up = true;
    }
    return walk;
}

inline REGEX_WALK text_walk(const TEXT_REGEX& regex, std::u16string_view text) {
    REGEX_WALK walk;
    walk.gave_up = !for_each_text_match(regex, text, [&](const TEXT_MATCH& match) {
                        walk.matches.push_back(regex_walk_match(match, match.size(), text.data()));
                    }).empty();
    return walk;
}

}  // namespace qelt::testing
