/*
 * Checks both directions between part-of-speech abbreviations and their numeric codes, and the
 * choices offered per language. Reading accepts aliases while showing gives one canonical form, so
 * the two directions are not exact inverses.
 */
#include "base/pos_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

TEST(PosTables, SizesMatchTheLists) {
    EXPECT_EQ(pos_abbreviation_table().size(), 48u);
    EXPECT_EQ(pos_code_table().size(), 50u);
    EXPECT_EQ(pos_codes_by_language().size(), 2u);
}

TEST(PosTables, ReadsAbbreviationsWithAliases) {
    struct Case {
        const char* text;
        POS_CODE code;
    };
    // "a." and "adj." share code 17. The match is exact, with case and the final dot included, and
    // 0 means unknown.
    const Case cases[] = {
        {"a.", 17},    {"adj.", 17},  {"ad.", 33},   {"adv.", 33}, {"pre.", 177},
        {"pref.", 177}, {"i.", 35},   {"m.f.", 241}, {"q.", 209},  {"np.", 0},
        {"ADJ.", 0},   {"adj", 0},    {"", 0},       {"n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_pos_abbreviation(c.text), c.code);
    }
}

TEST(PosTables, ShowsCodesThatHaveAnAbbreviation) {
    struct Case {
        POS_CODE code;
        const char* shown;
    };
    // Code 2 shows as "np.", although reading "np." gives 0. A code with no abbreviation shows as
    // empty text.
    const Case cases[] = {
        {2, "np."}, {177, "pref."}, {17, "adj."}, {33, "adv."}, {0, ""}, {15, ""}, {16, ""}, {242, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(get_pos_abbreviation(c.code), c.shown);
    }
}

TEST(PosTables, EveryReadableAbbreviationShowsBackAsItsCanonicalForm) {
    // An alias need not come back as itself, only its code must: "a." reads as 17, shows as "adj."
    // and reads as 17 again.
    for (const auto& [text, code] : pos_code_table()) {
        SCOPED_TRACE(text);
        const std::string_view shown = get_pos_abbreviation(code);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(parse_pos_abbreviation(shown), code);
    }
}

TEST(PosTables, ChoicesPerLanguage) {
    using List = std::vector<std::string_view>;
    // The comparison covers order as well as content: "vi." and "vt." end this list but stand
    // before "pl." in the next.
    EXPECT_EQ(list_pos_abbreviations(1), (List{"n.", "v.", "adj.", "adv.", "pron.", "conj.", "num.", "q.", "o.",
                                               "nr.", "ns.", "nt.", "vi.", "vt."}));
    EXPECT_EQ(list_pos_abbreviations(2), (List{"n.", "v.", "adj.", "adv.", "pron.", "conj.", "num.", "art.", "det.",
                                               "vi.", "vt.", "pl.", "o.", "nr.", "ns.", "nt."}));
    EXPECT_TRUE(list_pos_abbreviations(3).empty());
    EXPECT_TRUE(list_pos_abbreviations(0).empty());
}

}  // namespace
}  // namespace qelt
