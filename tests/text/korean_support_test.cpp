/*
 * Checks how the Korean dictionary takes words apart into a stem and an ending, on small images
 * assembled from LEXICON tables, and then on the shipped dictionary. The helper functions write
 * the binary image, read() loads it, and analyze_word returns stems in UTF-8 with their word
 * class. Plain splits need a known stem followed by a known ending; contracted splits first undo a
 * fused syllable by a rule. Other tests reach the layers below directly: the sorted word table,
 * the counted strings and reading that fails midway.
 */
#include "text/korean_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Lexicons of the cases name only the tables they fill; g++ 12 warns about the members left to
// their defaults even in designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qelt {
namespace {

using DICTIONARY = CKoreanSupport::CKoreanCMorphologyDictionary;
using RESULTS = std::vector<MORPHOLOGY_RESULT>;

std::string le16_bytes(uint32_t value) { return {char(value & 0xFF), char((value >> 8) & 0xFF)}; }
// The low half is written first, so the four bytes come out lowest first.
std::string le32_bytes(uint32_t value) { return le16_bytes(value & 0xFFFF) + le16_bytes(value >> 16); }

std::string narrow_words(const std::vector<std::string>& words) {
    std::string bytes = le32_bytes(uint32_t(words.size()));
    for (const std::string& word : words)
        bytes += word + '\0';
    return bytes;
}

// Text inside the tables is UTF-16, two bytes a unit, low byte first.
std::string units(std::u16string_view text) {
    std::string bytes;
    for (char16_t unit : text) bytes += le16_bytes(unit);
    return bytes;
}

// The terminator is a whole zero unit of two bytes, not a single zero byte.
std::string wide_words(const std::vector<std::u16string>& words) {
    std::string bytes = le32_bytes(uint32_t(words.size()));
    for (const std::u16string& word : words) bytes += units(word) + le16_bytes(0);
    return bytes;
}

// The leading byte counts units, not bytes, and nothing closes the string. "하다" takes 1 + 2 * 2 =
// 5 bytes. One byte limits such a string to 255 units.
std::string counted(std::u16string_view text) { return std::string(1, char(text.size())) + units(text); }

// A test fills just the tables it needs. Those left out are written as empty tables, so the image
// keeps its full layout.
struct LEXICON {
    std::vector<std::string> excluded;
    std::vector<std::u16string> nouns, adjectives, verbs, predicate_endings, noun_endings;
    std::vector<CONTRACTION_RULE> rules;

    std::string image(uint16_t version = 0x0100) const {
        std::string bytes = le16_bytes(version) + le16_bytes(0) + narrow_words(excluded) + narrow_words({"unused"}) +
                            le32_bytes(1) + le32_bytes(1) + le32_bytes(2);
        // The image does not name its tables; the reader tells them apart by position, so this
        // order must stay in step with the reader.
        for (const auto* table : {&nouns, &adjectives, &verbs, &predicate_endings, &noun_endings})
            bytes += wide_words(*table);
        bytes += le32_bytes(uint32_t(rules.size()));
        for (const CONTRACTION_RULE& rule : rules)
            bytes += counted(rule.surface) + counted(rule.stem_tail) + counted(rule.ending_head);
        return bytes;
    }
};

bool read(DICTIONARY& dictionary, const std::string& image) {
    return dictionary.read(reinterpret_cast<const uint8_t*>(image.data()), image.size());
}

TEST(KoreanMorphology, AnalysesWords) {
    struct Case {
        const char* name;
        LEXICON lexicon;
        const char* word;
        RESULTS results;
    };
    // The rule says that "했" stands for a stem ending in "하" followed by an ending that begins
    // with "었". "했다" then splits into "하" and "었" + "다" = "었다".
    const CONTRACTION_RULE hae{u"했", u"하", u"었"};
    // Classes are 16 for nouns, 32 for verbs and 48 for adjectives. Readings come out sorted by
    // form, then by class, so "크다" lists 32 before 48. "했다" can be read both through the rule, as
    // "하" + "었다", and plainly, as "했" + "다". An empty noun ending does not turn a bare noun into a
    // reading: "가방" gives just the verb "가" before "방". A Latin, Han or digit start gives nothing,
    // even where the tables would match.
    const Case cases[] = {
        {"noun and particle", {.nouns = {u"학교"}, .noun_endings = {u"에서"}}, "학교에서", {{"학교", 16}}},
        {"noun without its ending", {.nouns = {u"학교"}, .noun_endings = {u"에서"}}, "학교", {}},
        {"verb stem and ending", {.verbs = {u"먹"}, .predicate_endings = {u"었다"}}, "먹었다", {{"먹", 32}}},
        {"contraction", {.verbs = {u"하"}, .predicate_endings = {u"었다"}, .rules = {hae}}, "했다", {{"하", 32}}},
        {"no contraction without the rule", {.verbs = {u"하"}, .predicate_endings = {u"었다"}}, "했다", {}},
        {"stem both verb and adjective",
         {.adjectives = {u"크"}, .verbs = {u"크"}, .predicate_endings = {u"다"}},
         "크다",
         {{"크", 32}, {"크", 48}}},
        {"adjective", {.adjectives = {u"예쁘"}, .predicate_endings = {u"다", u"고"}}, "예쁘고", {{"예쁘", 48}}},
        {"contracted and plain split listed once",
         {.verbs = {u"하", u"했"}, .predicate_endings = {u"었다", u"다"}, .rules = {hae}},
         "했다",
         {{"하", 32}, {"했", 32}}},
        {"noun and verb readings sorted by form",
         {.nouns = {u"가방"}, .verbs = {u"가"}, .predicate_endings = {u"방"}, .noun_endings = {u""}},
         "가방",
         {{"가", 32}}},
        {"one unit", {.nouns = {u"책"}, .noun_endings = {u""}}, "책", {}},
        {"excluded word", {.excluded = {"학교에서"}, .nouns = {u"학교"}, .noun_endings = {u"에서"}}, "학교에서", {}},
        {"Latin start", {.nouns = {u"a학교"}, .noun_endings = {u"에서"}}, "a학교에서", {}},
        {"Han start", {.nouns = {u"學校"}, .noun_endings = {u"에서"}}, "學校에서", {}},
        {"digit start", {.nouns = {u"1학"}, .noun_endings = {u"에서"}}, "1학에서", {}},
        {"empty word", {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICTIONARY dictionary;
        ASSERT_TRUE(read(dictionary, c.lexicon.image()));
        // The stale result must be gone afterwards, including in the rows that expect no reading.
        RESULTS results = {{"stale", 1}};
        EXPECT_EQ(dictionary.analyze_word(results, c.word), c.results.size());
        EXPECT_EQ(results, c.results);
    }
    // A dictionary that has read nothing can be asked as well; a null word and an ordinary word
    // both give no result.
    DICTIONARY empty;
    RESULTS results;
    EXPECT_EQ(empty.analyze_word(results, nullptr), 0u);
    EXPECT_EQ(empty.analyze_word(results, "학교에서"), 0u);
}

TEST(KoreanMorphology, NounSplitsStopOnceNoStemBeginsWithThePrefix) {
    LEXICON lexicon{.nouns = {u"학교", u"학생"}, .noun_endings = {u"교에서", u"에서", u"생"}};
    DICTIONARY dictionary;
    ASSERT_TRUE(read(dictionary, lexicon.image()));
    STEM_SPLITS splits = {{u"stale", u"stale"}};
    // "학" is no stem; "학교" is, with "에서" after it.
    EXPECT_EQ(dictionary.find_noun_splits(splits, u"학교에서"), 1u);
    EXPECT_EQ(splits, (STEM_SPLITS{{u"학교", u"에서"}}));
    // No stem begins with "국", so the search finds nothing, and the split from the earlier call
    // must be cleared.
    EXPECT_EQ(dictionary.find_noun_splits(splits, u"국어"), 0u);
    EXPECT_TRUE(splits.empty());
}

TEST(KoreanMorphology, ContractedSplitsBuildStemAndEnding) {
    // Two rules share the surface "했". For "공부했어요" both rebuild the stem "공부하", but only "었" +
    // "어요" is a listed ending; "였어요" is not, so one split remains.
    LEXICON lexicon{.verbs = {u"공부하", u"가"}, .predicate_endings = {u"었어요", u"았다"},
                    .rules = {{u"갔", u"가", u"았"}, {u"했", u"하", u"었"}, {u"했", u"하", u"였"}}};
    DICTIONARY dictionary;
    ASSERT_TRUE(read(dictionary, lexicon.image()));
    STEM_SPLITS splits;
    EXPECT_EQ(dictionary.find_contracted_splits(splits, u"공부했어요"), 1u);
    EXPECT_EQ(splits, (STEM_SPLITS{{u"공부하", u"었어요"}}));
    EXPECT_EQ(dictionary.find_contracted_splits(splits, u"갔다"), 1u);
    EXPECT_EQ(splits, (STEM_SPLITS{{u"가", u"았다"}}));
    // The rule fits and gives the stem "가", but "았" alone is not a listed ending. Both halves must
    // be known.
    EXPECT_EQ(dictionary.find_contracted_splits(splits, u"갔"), 0u);
}

TEST(KoreanMorphology, ReadingRefusesAndKeepsEarlierParts) {
    LEXICON lexicon{.nouns = {u"학교"}, .noun_endings = {u"에서"}, .rules = {{u"했", u"하", u"었"}}};
    DICTIONARY other_version;
    // A version other than 0x0100 is refused and leaves nothing usable, as the lookup below
    // confirms.
    EXPECT_FALSE(read(other_version, lexicon.image(0x0200)));
    RESULTS results;
    EXPECT_EQ(other_version.analyze_word(results, "학교에서"), 0u);

    // The last rule claims more units than remain: the rules before it stay.
    LEXICON two_rules = lexicon;
    two_rules.rules.push_back({u"갔", u"가", u"았"});
    std::string image = two_rules.image();
    // This cuts one byte off the last ending, which claims one unit of two bytes and now has a
    // single byte left.
    image.pop_back();
    DICTIONARY truncated;
    EXPECT_FALSE(read(truncated, image));
    ASSERT_EQ(truncated.contraction_rules.size(), 1u);
    // The noun tables come before the rules in the image, so they were complete when the read
    // failed and still answer.
    EXPECT_EQ(truncated.analyze_word(results, "학교에서"), 1u);

    DICTIONARY repeated;
    // A word that appears twice in a table makes the read fail.
    EXPECT_FALSE(read(repeated, LEXICON{.nouns = {u"학교", u"학교"}}.image()));
    DICTIONARY too_short;
    // Just the version is present, and the header goes on after it. The explicit length is needed
    // because the first byte is zero.
    EXPECT_FALSE(read(too_short, std::string("\x00\x01", 2)));
}

TEST(KoreanMorphology, WideTableLookups) {
    CDynamicWideVocabulyTable table;
    const std::string image = wide_words({u"나무", u"나", u"다리"});
    size_t pos = 0;
    ASSERT_TRUE(table.read(reinterpret_cast<const uint8_t*>(image.data()), image.size(), pos));
    EXPECT_EQ(pos, image.size());
    EXPECT_EQ(table.size(), 4u);
    // Ids follow the order in the image, although lookups by prefix go by sorted order: "나" sorts
    // before "나무" but keeps id 2.
    EXPECT_EQ(table.get_id(u"나"), 2u);
    EXPECT_EQ(table.get_id(u"나무들"), 0u);
    ASSERT_NE(table.find_prefix(u"나"), nullptr);
    // The word itself counts as beginning with the prefix, and being the shortest it is the first
    // in sorted order.
    EXPECT_EQ(*table.find_prefix(u"나"), u"나");
    // "나무" is the first word not below "나ㅁ" (U+3141 sorts below U+BB34) but does not begin with it.
    EXPECT_EQ(table.find_prefix(u"나ㅁ"), nullptr);
    EXPECT_EQ(table.find_prefix(u"라"), nullptr);
    // A stored word shorter than the prefix is no match: "다리" does not begin with "다리가".
    EXPECT_EQ(table.find_prefix(u"다리가"), nullptr);

    const std::string unterminated = le32_bytes(1) + units(u"나무");
    pos = 0;
    EXPECT_FALSE(table.read(reinterpret_cast<const uint8_t*>(unterminated.data()), unterminated.size(), pos));
    // On failure the position stays where it was.
    EXPECT_EQ(pos, 0u);
}

TEST(KoreanMorphology, CountedStrings) {
    // The second string claims three units, but only two follow it.
    const std::string bytes = counted(u"하다") + std::string("\x03", 1) + units(u"ab");
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t pos = 0;
    std::u16string text;
    ASSERT_TRUE(read_counted_wide_string(data, bytes.size(), pos, text));
    EXPECT_EQ(text, u"하다");
    EXPECT_EQ(pos, 5u);
    EXPECT_FALSE(read_counted_wide_string(data, bytes.size(), pos, text));
    // The failed read consumes nothing, not even the count byte.
    EXPECT_EQ(pos, 5u);
    pos = bytes.size();
    EXPECT_FALSE(read_counted_wide_string(data, bytes.size(), pos, text));
}

TEST(KoreanSupport, AnswersForTheLanguage) {
    const CKoreanSupport support;
    EXPECT_NE(support.get_morphology_dictionary(), nullptr);
    EXPECT_TRUE(support.uses_spaces_between_words());
    EXPECT_EQ(support.wraps_at_word_boundaries(), 1);
    // The reverse of Japanese: words are analysed through the morphology dictionary, and there is
    // no lexicon.
    EXPECT_EQ(support.get_lexicon(), nullptr);
    for (const char* code : {"ko", "KO", "ko-kr", "KO-KR", "ko-KR", "Ko"})
        EXPECT_TRUE(support.matches_language_code(code)) << code;
    for (const char* code : {"kr", "", "ko-KP"})
        EXPECT_FALSE(support.matches_language_code(code)) << code;

    const std::string text = "학교에 갑니다. 집에 왔어요!";
    std::vector<size_t> starts;
    // This must be fatal, because starts[1] below exists only if two sentences were found.
    ASSERT_EQ(support.split_sentences(starts, text, false), 2u);
    EXPECT_EQ(starts[1], std::string("학교에 갑니다.").size());
}

TEST(KoreanSupport, MissingModelFileLeavesAnEmptyDictionary) {
    DICTIONARY dictionary;
    EXPECT_FALSE(load_korean_dictionary(dictionary, "/nonexistent/korean.model"));
    // The single entry is the reserved entry 0, as in a table that read no words.
    EXPECT_EQ(dictionary.noun_stems.size(), 1u);
}

TEST(KoreanSupport, ShippedDictionaryAnalysesCommonWords) {
    const CKoreanSupport support;
    const CMorphologyDictionary* dictionary = support.get_morphology_dictionary();
    struct Case {
        const char* word;
        MORPHOLOGY_RESULT expected;
    };
    const Case cases[] = {
        {"학교에서", {"학교", 16}}, {"먹었다", {"먹", 32}},   {"했다", {"하", 32}},
        {"공부했어요", {"공부하", 32}}, {"예뻤다", {"예쁘", 48}}, {"사람들이", {"사람", 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        RESULTS results;
        dictionary->analyze_word(results, c.word);
        // Searched for instead of compared as a whole, because the shipped tables may give a word
        // more readings than the one named here.
        EXPECT_NE(std::find(results.begin(), results.end(), c.expected), results.end());
    }
    RESULTS results;
    EXPECT_EQ(dictionary->analyze_word(results, "그리고"), 0u);  // excluded
}

}  // namespace
}  // namespace qelt
