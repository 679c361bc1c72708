#include "textcore/regex_text.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "testing/regex_walk.h"
#include "textcore/regex_engine.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

using MATCHES = std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>>;

TEST(EscapeRegexText, EscapesEverySpecialCharacterOnce) {
    struct Case {
        const char* text;
        std::u16string_view escaped;
    };
    const Case cases[] = {
        {"", u""},
        {"plain words", u"plain words"},
        {"$()*+.?[\\]^{|}", u"\\$\\(\\)\\*\\+\\.\\?\\[\\\\\\]\\^\\{\\|\\}"},
        {"a-b/c", u"a-b/c"},
        {"C++ 3.0 (\xE4\xB8\xAD)", u"C\\+\\+ 3\\.0 \\(\u4E2D\\)"},
        // UTF-8 that cannot be converted becomes replacement characters.
        {"a\xFF.b", u"a\uFFFD\\.b"},
        {"x\xED\xA0\x80y", u"x\uFFFDy"},
        {"cut\xE4\xB8", u"cut\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escape_regex_text(c.text), c.escaped);
        EXPECT_EQ(escape_regex_text(utf8_to_wide_replacing(c.text)), c.escaped);
    }
}

// (offset, length) of every match that for_each_text_match visits.
MATCHES matches_of(std::u16string_view pattern, std::u16string_view text) {
    TEXT_REGEX regex;
    EXPECT_EQ(compile_text_regex(pattern, regex), "");
    MATCHES found;
    EXPECT_EQ(for_each_text_match(regex, text,
                                  [&](const TEXT_MATCH& match) {
                                      found.emplace_back(match[0].first - text.data(), match[0].length());
                                  }),
              "");
    return found;
}

TEST(TextRegex, MatchesFollowEachOtherAsARegexIteratorGivesThem) {
    struct Case {
        std::u16string_view pattern;
        std::u16string_view text;
        MATCHES matches;
    };
    const Case cases[] = {
        // Empty matches are skipped and never stop the walk.
        {u"x*", u"xx-x", {{0, 2}, {3, 1}}},
        {u"a*", u"baac", {{1, 2}}},
        // The search after a match sees the character before it.
        {uR"(\ba)", u"aaa a", {{0, 1}, {4, 1}}},
        {uR"(\b(big)\b +.*? +\b(house)\b)", u"big old house, big red house", {{0, 13}, {15, 13}}},
        {u"q", u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern.begin(), c.pattern.end()));
        EXPECT_EQ(matches_of(c.pattern, c.text), c.matches);
    }
}

using testing::engine_walk;
using testing::REGEX_WALK;
using testing::text_walk;
using testing::written_expression;

// The first match of the expression over the whole text, as (offset, length) of each group; the
// string "gave up" stands for a search the engine gave up.
std::string written_first_match(const boost::u32regex& expression, std::u16string_view text) {
    try {
        boost::match_results<const char16_t*> match;
        if (!boost::u32regex_search(text.data(), text.data() + text.size(), match, expression)) return "none";
        std::string groups;
        for (std::size_t group = 0; group < match.size(); ++group) {
            groups += std::to_string(match[static_cast<int>(group)].first - text.data()) + "+" +
                      std::to_string(match[static_cast<int>(group)].length()) + " ";
        }
        return groups;
    } catch (const std::exception&) {
        return "gave up";
    }
}

std::string first_match(const TEXT_REGEX& regex, std::u16string_view text) {
    TEXT_MATCH match;
    if (!find_first_text_match(regex, text, match).empty()) return "gave up";
    if (match.empty()) return "none";
    std::string groups;
    for (std::size_t group = 0; group < match.size(); ++group)
        groups += std::to_string(match[group].first - text.data()) + "+" + std::to_string(match.length(group)) + " ";
    return groups;
}

bool written_matches_whole_text(const boost::u32regex& expression, std::u16string_view text) {
    try {
        return boost::u32regex_match(text.data(), text.data() + text.size(), expression);
    } catch (const std::exception&) {
        return false;
    }
}

TEST(TextRegex, WalksThatPassOverTextFindWhatTheEnginesIteratorFinds) {
    const std::u16string texts[] = {
        u"xobarjlkkc wtdaovc 57320 (A486). more 12 (A7) and (A) 3 (a9) 4 (A5",
        u"Colour and color, COLOR; colouur colors CATS.",
        u"The cat sat on the concatenated CAT mat.\nthe end",
        u"中文测试：价格是 100 元，编号（A12）。中文（A）中文（a3）",
        // Letters whose case folds outside ASCII or onto ASCII.
        u"Kelvin \u212Aelvin KELVIN k K, \u017Flow slow SLOW, Stra\u00DFe STRASSE, \u03A3\u03C3\u03C2 \u0130i\u0131I",
        u"\U0001D400\U0001D400b x\U0001D400y \U0001D400B",
        u"line one\r\nline two\nfoo=bar  =  baz\n",
        u"aaaa abab abcabc xyxy a1a2 1a 22 333 RUNNING running runs",
        u"",
        // A lone surrogate: the engine gives up on the text wherever it meets it.
        std::u16string(u"ab") + char16_t(0xDC00) + u"x (A1) x",
        std::u16string(u"x (A1) ") + char16_t(0xD800),
        u"]=a=]}#abc x\n y",
    };
    const std::u16string_view patterns[] = {
        uR"([0-9]+ \(A[0-9]+\))", uR"(\d+ \(A\d*\)?)", uR"([^ ]+ \()", uR"(\(A\))",
        // Anchors and word boundaries.
        u"^line", u"two$", uR"(^\w+ one)", uR"(\bcat\b)", uR"(\Bcat)", uR"(e\b)", uR"(n\r?\n)",
        // Alternatives and optional groups.
        u"colou?r", u"(colou?r|cat)s?", u"cat|CAT", u"(ab)?c", u"(?:ab)+c", u"ab+", u"a{2}b", u"a*?b",
        u"(?>a+)b",
        // Classes before the text, of one or more characters.
        uR"([A-Z]+\d*\))", uR"([a-z]+ing)", uR"(\w+ing\b)", u"[k]elvin", uR"(\s*=\s*)", u".*?x", u"x.*",
        u"[^]a]+b",
        // Chinese text.
        u"中文", uR"([一-龥]+（A\d*)",
        // Lookarounds.
        uR"((?<=\d) 元)", u"(?<!con)cat", u"foo(?==)", u"(?!x)y", uR"((?=\w)at)",
        // Back-references.
        uR"((\w)\1)", uR"((a)b\1)", uR"((?<c>a)\k<c>)",
        // Letters that fold, and characters of two units.
        u"k", u"s", u"\u03C3", u"stra\u00DFe", u"\u0130", u"i", u"\U0001D400b", u"x\U0001D400+y",
        // No text every match takes.
        uR"(\d+)", u"[a-z]+", u".", u"x*", u"^", uR"(\w+)", u"(?i)cat",
        // Sets of ranges, negated, with a dash or a bracket of their own, beside single characters.
        u"[^0-9]+", u"[a-fA-F0-9]{2}", u"[-0-9]+", u"[]0-3]+", u"[^]0-3]+", u"(?:[0-2]a)+", uR"((?=[0-9])\w+)",
        u"[0-9a-z]+", u"[a-j]+", u"[0-9-]+", u"[0-2]*", uR"([0-9]+ \(A)",
        // Sets of collating elements, equivalence classes and character classes, with or beside ranges.
        u"[[.a.]-c]+", u"[[=a=]]", u"[[:alpha:]0-9]+", u"[^[:space:]]+", uR"([\d\s]+)", uR"([^\W\d]+)", u"[k-m]+",
        u"[\u212A]", u"[A\U0001D400]+", uR"([^a-z\s]+)",
        // The NUL character first in a range, after two NUL characters of the set.
        std::u16string_view(u"[[.a.]v9\0\0\0-space:]", 19),
    };
    for (const bool ignore_case : {false, true}) {
        for (const std::u16string_view pattern : patterns) {
            TEXT_REGEX regex;
            ASSERT_EQ(compile_text_regex(pattern, regex, ignore_case), "") << std::string(pattern.begin(), pattern.end());
            const auto written = written_expression(pattern, ignore_case);
            ASSERT_TRUE(written);
            for (std::size_t t = 0; t < std::size(texts); ++t) {
                SCOPED_TRACE(::testing::Message() << std::string(pattern.begin(), pattern.end()) << " in text " << t
                                                << (ignore_case ? " ignoring case" : ""));
                const REGEX_WALK expected = engine_walk(*written, texts[t]);
                const REGEX_WALK walked = text_walk(regex, texts[t]);
                EXPECT_EQ(walked.matches, expected.matches);
                EXPECT_EQ(walked.gave_up, expected.gave_up);
                // The searches that run the engine everywhere find what it finds with the pattern as written.
                EXPECT_EQ(first_match(regex, texts[t]), written_first_match(*written, texts[t]));
                EXPECT_EQ(matches_whole_text(regex, texts[t]), written_matches_whole_text(*written, texts[t]));
            }
        }
    }
}

TEST(TextRegex, WordsOfEveryScriptAreWords) {
    struct Case {
        std::u16string_view pattern;
        std::u16string_view text;
        MATCHES matches;
    };
    const Case cases[] = {
        {uR"(\b(дом)\b)", u"мой дом", {{4, 3}}},
        {uR"(\b(дом)\b)", u"мойдом", {}},
        {uR"(\b(café)\b)", u"un café noir", {{3, 4}}},
        {uR"(\S+)", u"grüße aus", {{0, 5}, {6, 3}}},
        {uR"(\w+)", u"中文 日本語", {{0, 2}, {3, 3}}},
        {uR"(\s)", u"a\u00A0b\u3000c", {{1, 1}, {3, 1}}},
        // "." takes a whole character beyond the 16-bit range.
        {u"(.)", u"\U00020000x", {{0, 2}, {2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern.begin(), c.pattern.end()));
        EXPECT_EQ(matches_of(c.pattern, c.text), c.matches);
    }
}

TEST(TextRegex, RefusedPatternsLeaveTheRegexAsItWas) {
    TEXT_REGEX regex;
    ASSERT_EQ(compile_text_regex(u"ok", regex), "");
    for (const std::u16string_view pattern : {std::u16string_view(u"("), std::u16string_view(u"a{2,1}"),
                                              std::u16string_view(u"[z-a]"), std::u16string_view(u"\xD800"),
                                              std::u16string_view(u"[\\"), std::u16string_view(u"a\\"),
                                              std::u16string_view(u"[a\\\\\\"), std::u16string_view(u"[a-"),
                                              std::u16string_view(u"x[\b-\uFFFD"), std::u16string_view(u"[]a"),
                                              std::u16string_view(u"[^]"), std::u16string_view(u"(?+"), std::u16string_view(u"(a|(b)"),
                                              // A dash after a range.
                                              std::u16string_view(u"[a-c-e]"), std::u16string_view(u"[0-2-5]x"),
                                              std::u16string_view(u"a\xDC00"), std::u16string_view(u"\xD800" u"b"),
                                              // A "]" inside an element of a set does not end the set.
                                              std::u16string_view(u"[[.[.]-a"), std::u16string_view(u"[[:alpha:]"),
                                              std::u16string_view(u"[[.a"), std::u16string_view(u"[[=a="),
                                              // "\c" takes the next character, a backslash or a bracket too.
                                              std::u16string_view(u"\\c\\[a-b"), std::u16string_view(u"[\\c]a-b"),
                                              std::u16string_view(u"\\c"),
                                              // A comment ends at its first ")", whatever stands before it.
                                              std::u16string_view(u"(?#[)[])a-b"), std::u16string_view(u"((?#"),
                                              // The extended mode, whose comments hide brackets, is refused.
                                              std::u16string_view(u"(?x)#[\r[]a-b"), std::u16string_view(u"(?ix:a)"),
                                              std::u16string_view(u"(?i-sx)a(?x)"),
                                              // A quoted text and a character's name hold brackets as text.
                                              std::u16string_view(u"\\Q[\\E[]a-b"), std::u16string_view(u"[\\N{]}a-b"),
                                              std::u16string_view(u"\\N{"), std::u16string_view(u"(\\Q)"),
                                              // A group's name runs to its closing mark, brackets and all.
                                              std::u16string_view(u"(?<[>x)[])a-b"), std::u16string_view(u"(?'[')[])a-b"),
                                              std::u16string_view(u"(?P<[>x)[])a-b"), std::u16string_view(u"(?<a"),
                                              std::u16string_view(u"(?&[)[])a-b"), std::u16string_view(u"(?P>[)[])a-b"),
                                              std::u16string_view(u"(?&a")}) {
        SCOPED_TRACE(std::string(pattern.begin(), pattern.end()));
        EXPECT_EQ(compile_text_regex(pattern, regex), REGEX_COMPILE_ERROR);
    }
    int count = 0;
    EXPECT_EQ(for_each_text_match(regex, u"ok ok", [&](const TEXT_MATCH&) { ++count; }), "");
    EXPECT_EQ(count, 2);
}

TEST(TextRegex, FinishedSetsAndEscapesMayEndAPattern) {
    TEXT_REGEX regex;
    for (const std::u16string_view pattern : {std::u16string_view(u"[a]"), std::u16string_view(u"\\["),
                                              std::u16string_view(u"[\\]]"), std::u16string_view(u"[]a]"),
                                              std::u16string_view(u"[(]"), std::u16string_view(u"\\(a(b)"),
                                              std::u16string_view(u"[[.a.]-c]"), std::u16string_view(u"[[:alpha:]]"),
                                              std::u16string_view(u"[[...]]"), std::u16string_view(u"[[.].]]"),
                                              std::u16string_view(u"\\c["), std::u16string_view(u"[\\c]]"),
                                              std::u16string_view(u"(?#[)[]]a"), std::u16string_view(u"a(?#\\)"),
                                              std::u16string_view(u"(?#"), std::u16string_view(u"(?i-x)a"),
                                              std::u16string_view(u"\\Q(["), std::u16string_view(u"\\Q[\\E]"),
                                              std::u16string_view(u"[\\N{]}]"), std::u16string_view(u"\\N{[}"),
                                              std::u16string_view(u"[\\Q]\\E]"), std::u16string_view(u"(?<n>a)\\k<n>"),
                                              std::u16string_view(u"(?<=a)b"), std::u16string_view(u"(?<!a)b"),
                                              std::u16string_view(u"(?<n>a)(?&n)"), std::u16string_view(u"(?<n>a)(?P>n)")}) {
        SCOPED_TRACE(std::string(pattern.begin(), pattern.end()));
        EXPECT_EQ(compile_text_regex(pattern, regex), "");
    }
    ASSERT_EQ(compile_text_regex(u"a\\\\", regex), "");
    int count = 0;
    EXPECT_EQ(for_each_text_match(regex, u"a\\ b", [&](const TEXT_MATCH&) { ++count; }), "");
    EXPECT_EQ(count, 1);
}

TEST(TextRegex, IgnoreCaseMatchesLettersOfEitherCase) {
    TEXT_REGEX regex;
    ASSERT_EQ(compile_text_regex(u"abc|\u00E9t\u00E9", regex, true), "");
    int count = 0;
    EXPECT_EQ(for_each_text_match(regex, u"ABC aBc \u00C9T\u00C9 abd", [&](const TEXT_MATCH&) { ++count; }), "");
    EXPECT_EQ(count, 3);
    ASSERT_EQ(compile_text_regex(u"abc", regex), "");
    count = 0;
    EXPECT_EQ(for_each_text_match(regex, u"ABC abc", [&](const TEXT_MATCH&) { ++count; }), "");
    EXPECT_EQ(count, 1);
}

TEST(TextRegex, SearchesThatTheEngineGivesUpEndWithAMessage) {
    struct Case {
        std::u16string pattern;
        std::u16string text;
    };
    const Case cases[] = {
        {u"(a+)+c", std::u16string(200, u'a') + u"b c"},
        // An ill-formed text: a lone surrogate.
        {u"x", u"ab\xDC00x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern.begin(), c.pattern.end()));
        TEXT_REGEX regex;
        ASSERT_EQ(compile_text_regex(c.pattern, regex), "");
        EXPECT_EQ(for_each_text_match(regex, c.text, [](const TEXT_MATCH&) {}), REGEX_SEARCH_ERROR);
    }
}

// Where no match can start, the engine does not run, so a text it would give up on there gets its
// true answer: no match, or the match after the text it would have given up on.
TEST(TextRegex, TextThatHoldsNoMatchIsNotGivenUpOn) {
    struct Case {
        std::u16string pattern;
        std::u16string text;
        MATCHES matches;
    };
    const Case cases[] = {
        {u"(a+)+c", std::u16string(200, u'a'), {}},
        {u"a*a*a*a*a*a*a*a*a*a*c", std::u16string(200, u'a') + u"b c", {{202, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern.begin(), c.pattern.end()));
        TEXT_REGEX regex;
        ASSERT_EQ(compile_text_regex(c.pattern, regex), "");
        EXPECT_TRUE(engine_walk(*written_expression(c.pattern, false), c.text).gave_up);
        EXPECT_EQ(matches_of(c.pattern, c.text), c.matches);
    }
}

TEST(TextRegex, FirstMatchSearchesTheTextAsATextOfItsOwn) {
    struct Case {
        std::u16string_view pattern;
        std::u16string_view text;
        MATCHES matches;  // at most one
    };
    const Case cases[] = {
        {u"^б", u"аб", {}},
        // The view starts after the "а": its first unit is the beginning of a text.
        {u"^б", std::u16string_view(u"аб").substr(1), {{0, 1}}},
        {uR"(\bб)", std::u16string_view(u"аб").substr(1), {{0, 1}}},
        {u"o+", u"foo boo", {{1, 2}}},
        {u"x", u"foo", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern.begin(), c.pattern.end()));
        TEXT_REGEX regex;
        ASSERT_EQ(compile_text_regex(c.pattern, regex), "");
        TEXT_MATCH found;
        EXPECT_EQ(find_first_text_match(regex, c.text, found), "");
        MATCHES matches;
        if (!found.empty()) matches.emplace_back(found[0].first - c.text.data(), found[0].length());
        EXPECT_EQ(matches, c.matches);
    }

    TEXT_REGEX backtracking;
    ASSERT_EQ(compile_text_regex(u"(a+)+c", backtracking), "");
    TEXT_MATCH found;
    EXPECT_EQ(find_first_text_match(backtracking, std::u16string(200, u'a'), found), REGEX_SEARCH_ERROR);
    EXPECT_TRUE(found.empty());
}

TEST(TextRegex, WholeTextMatches) {
    struct Case {
        std::u16string_view pattern;
        std::u16string text;
        bool matches;
    };
    const Case cases[] = {
        {uR"(\w+)", u"Straße", true},
        {uR"(\w+)", u"Straße 1", false},
        {u"[a-z]+", u"abc", true},
        {u"[a-z]+", u"abC", false},
        {u"[a-z]+", u"", false},
        // Texts the engine gives up on do not match.
        {u"(a+)+c", std::u16string(200, u'a'), false},
        {u".+", u"ab\xD800", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern.begin(), c.pattern.end()));
        TEXT_REGEX regex;
        ASSERT_EQ(compile_text_regex(c.pattern, regex), "");
        EXPECT_EQ(matches_whole_text(regex, c.text), c.matches);
    }
}

}  // namespace
}  // namespace qelt
