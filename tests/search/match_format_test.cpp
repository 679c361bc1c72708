#include "search/match_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "testing/regex_walk.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

TEXT_REGEX compile(std::u16string_view pattern) {
    TEXT_REGEX regex;
    EXPECT_EQ(compile_text_regex(pattern, regex), "");
    return regex;
}

// The walk of a regex iterator written out search by search: after an empty match the same place
// is searched again for a non-empty match, and only then the search moves on by one unit. The
// (offset, length) of the non-empty match that starts at the offset, none when there is none.
std::optional<std::pair<std::size_t, std::size_t>> walk_to(const boost::u32regex& expression, std::u16string_view text,
                                                           std::size_t offset) {
    namespace rc = boost::regex_constants;
    const char16_t* begin = text.data();
    const char16_t* end = begin + text.size();
    const char16_t* position = begin;
    rc::match_flag_type extra = rc::match_default;
    for (;;) {
        const rc::match_flag_type context =
            position == begin ? rc::match_default : rc::match_not_bol | rc::match_prev_avail;
        boost::match_results<const char16_t*> match;
        if (!boost::u32regex_search(position, end, match, expression, context | extra, begin)) {
            if ((extra & rc::match_not_null) == 0 || position == end) return std::nullopt;
            ++position;
            extra = rc::match_default;
            continue;
        }
        if (match[0].length() == 0) {
            extra = rc::match_not_null | rc::match_continuous;
            continue;
        }
        const auto start = static_cast<std::size_t>(match[0].first - begin);
        if (start == offset) return std::make_pair(start, static_cast<std::size_t>(match[0].length()));
        position = match[0].second;
        extra = rc::match_default;
    }
}

TEST(FindMatchAt, AgreesWithTheIteratorWalkAtEveryOffset) {
    const std::u16string_view patterns[] = {u"a*", u"^", u"\\b", u"x*|b", u"\\b\\w", u"a+", u".", u"(?=a)a?",
                                            u"\\w*", u"$|a", u"中*", u"(a)|(b)"};
    const std::u16string_view texts[] = {u"", u"baaab", u"aa bb a", u"中文 ab中中", u"abab"};
    for (const std::u16string_view pattern : patterns) {
        const TEXT_REGEX regex = compile(pattern);
        const auto written = testing::written_expression(pattern, false);
        ASSERT_TRUE(written);
        for (const std::u16string_view text : texts) {
            for (std::size_t offset = 0; offset <= text.size() + 1; ++offset) {
                SCOPED_TRACE(wide_to_utf8(pattern) + " in \"" + wide_to_utf8(text) + "\" at " + std::to_string(offset));
                TEXT_MATCH found;
                ASSERT_EQ(find_match_at(regex, text, offset, found), "");
                const auto expected = walk_to(*written, text, offset);
                ASSERT_EQ(found.empty(), !expected.has_value());
                if (!expected) continue;
                EXPECT_EQ(static_cast<std::size_t>(found[0].first - text.data()), expected->first);
                EXPECT_EQ(static_cast<std::size_t>(found[0].length()), expected->second);
            }
        }
    }
}

TEST(FindMatchAt, KeepsTheGroupsOfTheMatchAtTheOffset) {
    const std::u16string text = u"ab-cd ef-gh";
    TEXT_MATCH found;
    ASSERT_EQ(find_match_at(compile(u"(\\w+)-(\\w+)"), text, 6, found), "");
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(std::u16string(found[1].first, found[1].second), u"ef");
    EXPECT_EQ(std::u16string(found[2].first, found[2].second), u"gh");
    // Offset 7 lies inside a match: no match starts there.
    EXPECT_EQ(find_match_at(compile(u"(\\w+)-(\\w+)"), text, 7, found), "");
    EXPECT_TRUE(found.empty());
}

TEST(FindMatchAt, ReportsTheEngineGivingUp) {
    // Nested repetition over a text that almost matches backtracks without end; the "c" further
    // on makes the engine search the text at all.
    const TEXT_REGEX regex = compile(u"(a+)+c");
    const std::u16string text = std::u16string(200, u'a') + u"bc";
    TEXT_MATCH found;
    EXPECT_EQ(find_match_at(regex, text, 0, found), REGEX_SEARCH_ERROR);
    EXPECT_TRUE(found.empty());
}

TEST(EcmascriptReplacement, FormatsLikeTheScriptReplace) {
    struct Case {
        std::u16string_view pattern;
        std::u16string_view text;
        std::size_t offset;  // where the match starts
        std::u16string_view format;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {u"(\\w+) (\\w+)", u"<John Smith>", 1, u"$2$1", u"SmithJohn"},
        {u"(\\w+) (\\w+)", u"<John Smith>", 1, u"$2, $1", u"Smith, John"},
        {u"Smith", u"John Smith now", 5, u"[$&]", u"[Smith]"},
        {u"Smith", u"John Smith now", 5, u"<$`>", u"<John >"},
        {u"Smith", u"John Smith now", 5, u"<$'>", u"< now>"},
        {u"Smith", u"John Smith now", 5, u"$$5", u"$5"},
        // No such group, no group 0, nothing after the dollar sign: the text stands for itself.
        {u"(a)(b)", u"ab", 0, u"$3", u"$3"},
        {u"(a)(b)", u"ab", 0, u"$0", u"$0"},
        {u"(a)(b)", u"ab", 0, u"x$", u"x$"},
        {u"(a)(b)", u"ab", 0, u"$x$", u"$x$"},
        {u"(a)(b)", u"ab", 0, u"\\1", u"\\1"},
        // Two digits name a group only when it exists; else the first digit alone does.
        {u"(a)(b)", u"ab", 0, u"$12", u"a2"},
        {u"(a)(b)", u"ab", 0, u"$02", u"b"},
        {u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", u"abcdefghijk", 0, u"$11$10", u"kj"},
        // A group that took no part is empty.
        {u"(a)|(b)", u"b", 0, u"[$1|$2]", u"[|b]"},
        {u"中(文)", u"一中文", 1, u"$1$1", u"文文"},
        {u"a", u"a", 0, u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wide_to_utf8(c.pattern) + " / " + wide_to_utf8(c.format));
        TEXT_MATCH match;
        ASSERT_EQ(find_match_at(compile(c.pattern), c.text, c.offset, match), "");
        ASSERT_FALSE(match.empty());
        EXPECT_EQ(format_ecmascript_replacement(c.text, match, c.format), c.expected);
    }
}

}  // namespace
}  // namespace qelt
