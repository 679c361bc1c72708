/*
 * Checks the lookup tables used for StarDict dictionaries: the patterns that pull field values out
 * of ifo text, the set of accepted type strings and two phonetic maps. The ifo tests go through
 * field, which returns the first capture group of the first match, so they depend on each pattern
 * keeping its value in group 1.
 */
#include "base/stardict_tables.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qelt {
namespace {

std::optional<std::string> field(const std::string& ifo, const boost::regex& pattern) {
    boost::smatch match;
    // regex_search finds the field anywhere in the text, where regex_match would demand that the
    // pattern cover all of it.
    if (!boost::regex_search(ifo, match, pattern))
        return std::nullopt;
    return match[1].str();
}

TEST(StardictTables, IfoPatternsReadFieldValues) {
    const auto& patterns = stardict_ifo_patterns();
    const std::string ifo = "StarDict's dict ifo file\nversion=2.4.2\nbookname=Test\nwordcount=12\nsynwordcount=3\n"
                            "sametypesequence=m";
    EXPECT_EQ(field(ifo, patterns.bookname), "Test");
    EXPECT_EQ(field(ifo, patterns.wordcount), "12");
    EXPECT_EQ(field(ifo, patterns.synwordcount), "3");
    EXPECT_EQ(field(ifo, patterns.sametypesequence), "m");
}

TEST(StardictTables, WordcountDoesNotMatchInsideSynwordcount) {
    const auto& patterns = stardict_ifo_patterns();
    // "synwordcount=3" contains "wordcount=3", so a pattern not tied to the start of the name
    // would give "3" here.
    EXPECT_EQ(field("bookname=T\nsynwordcount=3\n", patterns.wordcount), std::nullopt);
    EXPECT_EQ(field("bookname=T\nwordcount=12\n", patterns.synwordcount), std::nullopt);
}

TEST(StardictTables, CarriageReturnStaysInTheValue) {
    EXPECT_EQ(field("bookname=Test\r\nwordcount=1\r\n", stardict_ifo_patterns().bookname), "Test\r");
}

TEST(StardictTables, AcceptsOnlySingleKnownTypes) {
    struct Case {
        const char* value;
        bool accepted;
    };
    // The whole string has to match: "mx" fails although "m" and "x" pass alone, and "M" fails
    // because case counts.
    const Case cases[] = {{"m", true}, {"x", true}, {"h", true}, {"g", true}, {"k", true},
                          {"t", false}, {"mx", false}, {"", false}, {"M", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(stardict_text_types().count(c.value) == 1, c.accepted);
    }
}

TEST(StardictTables, PhoneticMapsHoldTheirEntries) {
    const auto& bytes = phonetic_byte_map();
    EXPECT_EQ(bytes.size(), 34u);
    EXPECT_EQ(bytes.at('D'), "\u00E3");
    EXPECT_EQ(bytes.at('A'), "\u00E6");
    EXPECT_EQ(bytes.count('a'), 0u);
    EXPECT_EQ(bytes.count('O'), 0u);

    const auto& chars = phonetic_char_map();
    EXPECT_EQ(chars.size(), 44u);
    EXPECT_EQ(chars.at(0x2039), "\u01D2\u01D2");
    EXPECT_EQ(chars.at(0x27), "KH");
    EXPECT_EQ(chars.at(0x2018), "KH");
    EXPECT_EQ(chars.count(0x28), 0u);
}

}  // namespace
}  // namespace qelt
