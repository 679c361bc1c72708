/*
 * Checks the search expression over translation memories, from the text a user types to the
 * highlighted ranges. An expression is first compiled against the word table of one memory, which
 * yields a regex and a table of word masks. Records then pass two stages: has_all_expression_words
 * compares word ids with the masks, and match_record renders the record as text, runs the regex
 * and leaves text, ranges and error message in the expression for reading until the next match.
 * Masks and ids belong to the compiled memory, so records of another memory need a new compile
 * first.
 */
#include "project/memory_search_expression.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "project/tm_database.h"
#include "text/language_support.h"

namespace qelt {
namespace {

using RANGES = std::vector<CTMSearchExpression::HIGHLIGHT_RANGE>;

// A language with a fixed table of word forms; spaced or written without spaces.
class CFormsLanguage final : public CLanguageSupport {
public:
    CFormsLanguage(bool spaced, std::map<std::string, std::set<std::string>> forms)
        : spaced_(spaced), forms_(std::move(forms)) {}

    size_t split_sentences(std::vector<size_t>& starts, std::string_view, bool) const override {
        starts.assign(1, 0);
        return 1;
    }
    // A word outside the table gets an empty set, not even itself. "big" is such a word and is
    // still found in the tests below, so the expression has to count the typed word as one of its
    // own forms.
    void get_word_forms(std::set<std::string>& forms, std::string_view word) const override {
        forms.clear();
        const auto found = forms_.find(std::string(word));
        if (found != forms_.end()) forms = found->second;
    }
    bool uses_spaces_between_words() const override { return spaced_; }

private:
    bool spaced_;
    std::map<std::string, std::set<std::string>> forms_;
};

const CFormsLanguage& english() {
    // Static, so that the reference stays valid for expressions built from it.
    static const CFormsLanguage language(true, {{"house", {"house", "houses"}}, {"houses", {"house", "houses"}}});
    return language;
}

const CFormsLanguage& chinese() {
    static const CFormsLanguage language(false, {});
    return language;
}

// A memory whose sources are the texts, keys from 1.
CDynamicTMDatabase memory_of(const std::vector<std::string>& sources) {
    CDynamicTMDatabase memory;
    std::uint32_t key = 0;
    // Keys rise in the order of the list, so tests can name a record by its position counted from
    // 1.
    for (const std::string& source : sources) EXPECT_TRUE(memory.add_record(++key, source, "t", ""));
    return memory;
}

// The source of the record with this key.
const std::vector<WORD_CODE>& source_of(const CDynamicTMDatabase& memory, std::uint32_t key) {
    for (const CDynamicTMDatabase::CSentenceRecord& record : memory.records)
        if (record.key == key) return record.source;
    ADD_FAILURE() << "no record " << key;
    static const std::vector<WORD_CODE> none;
    return none;
}

// The memory as a ".qpm" file holds it: byte-ordered words, read in place from its image.
std::string qpm_image_of(const CDynamicTMDatabase& memory) {
    CDynamicTMDatabase exported;
    memory.export_to(exported);
    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* stream = open_memstream(&buffer, &length);
    EXPECT_TRUE(exported.write(stream));
    // Buffer and length are only dependable once the stream is flushed or closed, so the close
    // comes before the copy. The buffer is allocated by the C library and has to be freed here.
    std::fclose(stream);
    // The length is passed because the image is binary and may hold zero bytes, at which a plain C
    // string would end.
    std::string image(buffer, length);
    std::free(buffer);
    return image;
}

// What the mask test and the match give for the record with the key, and the ranges found.
struct RECORD_CASE {
    std::uint32_t key;
    bool has_all_words;
    bool matches;
    RANGES ranges;
};

// Ranges are compared for records that do not match as well, since a match that fails can still
// leave the words it found.
void check_records(CTMSearchExpression& expression, const CDynamicTMDatabase& memory,
                   const std::vector<RECORD_CASE>& cases) {
    for (const RECORD_CASE& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(has_all_expression_words(expression, source_of(memory, c.key)), c.has_all_words);
        EXPECT_EQ(expression.match_record(memory.source_words, source_of(memory, c.key)), c.matches);
        EXPECT_EQ(expression.highlight_ranges(), c.ranges);
    }
}

TEST(MemorySearchExpression, PhraseWithGapBecomesTheWordsWithALazyGapBetween) {
    const CDynamicTMDatabase memory = memory_of({"big old house", "a house big enough"});
    const CDynamicTMDatabase with_plural = memory_of({"big old house", "big houses"});
    struct Case {
        const CDynamicTMDatabase& memory;
        std::u16string_view expression;
        std::u16string_view pattern;
    };
    // Blanks become " +", "*" becomes the lazy ".*?" and "?" becomes "\S+", exactly one run
    // without blanks. "houses" is an alternative only in the last row, because the first memory
    // does not contain that form.
    const Case cases[] = {
        {memory, u"big * house", uR"(\b(big)\b +.*? +\b(house)\b)"},
        // A gap before the first word adds nothing, the blank after it still asks for a blank.
        {memory, u"* big house", uR"( +\b(big)\b +\b(house)\b)"},
        {memory, u"big ? house", uR"(\b(big)\b +\S+ +\b(house)\b)"},
        {memory, u"big  *   house", uR"(\b(big)\b +.*? +\b(house)\b)"},
        // Every form that the memory knows is an alternative.
        {with_plural, u"big * house", uR"(\b(big)\b +.*? +\b(house|houses)\b)"},
    };
    for (const Case& c : cases) {
        // Copying the UTF-16 units one by one into a narrow string is enough here, as these
        // expressions are plain ASCII.
        SCOPED_TRACE(std::string(c.expression.begin(), c.expression.end()));
        CTMSearchExpression expression(english(), c.expression, true);
        ASSERT_EQ(expression.compile(c.memory.source_words), SEARCH_EXPRESSION_READY);
        EXPECT_EQ(expression.pattern(), c.pattern);
    }
}

TEST(MemorySearchExpression, PhraseMatchesInOrderAndHighlightsItsWords) {
    const CDynamicTMDatabase memory = memory_of({"big old house", "a house big enough", "the big houses"});
    CTMSearchExpression expression(english(), u"big * house", true);
    ASSERT_EQ(expression.compile(memory.source_words), SEARCH_EXPRESSION_READY);

    EXPECT_TRUE(expression.match_record(memory.source_words, source_of(memory, 1)));
    EXPECT_EQ(expression.record_text(), u"big old house");
    EXPECT_EQ(expression.highlight_ranges(), (RANGES{{0, 3}, {8, 5}}));

    // Both words are there but "house" stands before "big", and a phrase keeps its order. A failed
    // phrase match also clears the ranges that record 1 left behind.
    EXPECT_FALSE(expression.match_record(memory.source_words, source_of(memory, 2)));
    EXPECT_TRUE(expression.highlight_ranges().empty());
    // The gap needs a word of its own between the blanks.
    EXPECT_FALSE(expression.match_record(memory.source_words, source_of(memory, 3)));
    EXPECT_TRUE(expression.error_text().empty());
}

TEST(MemorySearchExpression, WordsOfASpacedLanguageMatchInAnyOrderUnderAnyForm) {
    const CDynamicTMDatabase memory =
        memory_of({"the big house", "houses are big", "a big tree", "big big houses"});
    CTMSearchExpression expression(english(), u"house big", false);
    ASSERT_EQ(expression.compile(memory.source_words), SEARCH_EXPRESSION_READY);
    EXPECT_EQ(expression.pattern(), uR"(\b(house|houses|big)\b)");

    // Record 3 shows why both stages are needed: "a big tree" has no form of "house", yet the
    // regex alone accepts it because one alternative is enough. In a spaced language it is the
    // mask test that demands all the words. Record 4 highlights each occurrence, not just one per
    // word.
    check_records(expression, memory,
                  {
                      {1, true, true, {{4, 3}, {8, 5}}},
                      {2, true, true, {{0, 6}, {11, 3}}},
                      {3, false, true, {{2, 3}}},
                      {4, true, true, {{0, 3}, {4, 3}, {8, 6}}},
                  });
}

TEST(MemorySearchExpression, TermsOfALanguageWithoutSpacesMustAllBeFound) {
    const CDynamicTMDatabase memory = memory_of({"中国人民很好", "中国很好", "人们在中国，民主"});
    CTMSearchExpression expression(chinese(), u"中国 人民", false);
    ASSERT_EQ(expression.compile(memory.source_words), SEARCH_EXPRESSION_READY);
    EXPECT_EQ(expression.pattern(), u"(中国|人民)");

    // Here words are single characters, so the masks can only say that the characters occur
    // somewhere, and the match itself checks that both terms were found. Record 2 fails for want
    // of "人民" but still reports the range of "中国".
    check_records(expression, memory,
                  {
                      {1, true, true, {{0, 2}, {2, 2}}},
                      {2, false, false, {{0, 2}}},
                      // Every character is there, but not the term "人民".
                      {3, true, false, {{3, 2}}},
                  });
}

TEST(MemorySearchExpression, TermsWithRegexCharactersAreFoundAsWritten) {
    const CDynamicTMDatabase memory = memory_of({"版本3.5发布", "版本355发布"});
    CTMSearchExpression expression(chinese(), u"3.5 版本", false);
    ASSERT_EQ(expression.compile(memory.source_words), SEARCH_EXPRESSION_READY);
    // The dot is escaped. Left as it is, it would stand for any character and "355" in the second
    // record would match.
    EXPECT_EQ(expression.pattern(), uR"((3\.5|版本))");
    EXPECT_TRUE(expression.match_record(memory.source_words, source_of(memory, 1)));
    // Ranges follow the order in the record, not in the expression: "版本" at 0 comes before "3.5"
    // at 2, although it was typed second.
    EXPECT_EQ(expression.highlight_ranges(), (RANGES{{0, 2}, {2, 3}}));
    EXPECT_FALSE(expression.match_record(memory.source_words, source_of(memory, 2)));
}

TEST(MemorySearchExpression, WordsThatMemoriesKeepWholeAreSearchedWhole) {
    const CDynamicTMDatabase memory = memory_of({"I don't know", "an e-mail of 3.5 pages"});
    struct Case {
        std::u16string_view expression;
        std::uint32_t key;
        RANGES ranges;
    };
    // Apostrophe, hyphen and decimal point do not split a word, so each range covers it whole:
    // "don't" is 5 long, "e-mail" 6 and "3.5" is 3.
    const Case cases[] = {
        {u"don't", 1, {{2, 5}}},
        {u"e-mail 3.5", 2, {{3, 6}, {13, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expression.begin(), c.expression.end()));
        CTMSearchExpression expression(english(), c.expression, false);
        ASSERT_EQ(expression.compile(memory.source_words), SEARCH_EXPRESSION_READY);
        EXPECT_TRUE(expression.match_record(memory.source_words, source_of(memory, c.key)));
        EXPECT_EQ(expression.highlight_ranges(), c.ranges);
    }
}

TEST(MemorySearchExpression, CompileResults) {
    std::string many_words;
    std::u16string thirty_two;
    std::u16string thirty_three;
    // All 33 words go into the memory, so the longer expression can only be refused for its length
    // and not for a missing word. The shorter one stops at 32, the largest count accepted.
    for (int i = 1; i <= 33; ++i) {
        const std::string word = "w" + std::to_string(i);
        many_words += word + " ";
        if (i <= 32) thirty_two += std::u16string(word.begin(), word.end()) + u" ";
        thirty_three += std::u16string(word.begin(), word.end()) + u" ";
    }
    const CDynamicTMDatabase memory = memory_of({many_words, "big house"});
    struct Case {
        std::u16string expression;
        bool phrase;
        int result;
    };
    // In phrase mode "* ?" consists of gaps alone and counts as empty. One unknown word is enough
    // for SEARCH_EXPRESSION_WORD_MISSING, whether it comes first or last.
    const Case cases[] = {
        {u"big", false, SEARCH_EXPRESSION_READY},
        {thirty_two, false, SEARCH_EXPRESSION_READY},
        {thirty_three, false, SEARCH_EXPRESSION_TOO_LONG},
        {thirty_three, true, SEARCH_EXPRESSION_TOO_LONG},
        {u"", false, SEARCH_EXPRESSION_EMPTY},
        {u"   ", false, SEARCH_EXPRESSION_EMPTY},
        {u"   ", true, SEARCH_EXPRESSION_EMPTY},
        {u"* ?", true, SEARCH_EXPRESSION_EMPTY},
        {u"castle", false, SEARCH_EXPRESSION_WORD_MISSING},
        {u"big castle", true, SEARCH_EXPRESSION_WORD_MISSING},
        {u"castle big", false, SEARCH_EXPRESSION_WORD_MISSING},
        // Outside phrase mode "*" is a word like any other.
        {u"big *", false, SEARCH_EXPRESSION_WORD_MISSING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expression.begin(), c.expression.end()));
        CTMSearchExpression expression(english(), c.expression, c.phrase);
        EXPECT_EQ(expression.compile(memory.source_words), c.result);
        // After a failed compile the expression must be inert. Record 2 is "big house", which
        // several of these expressions partly name, and it must still not match.
        if (c.result != SEARCH_EXPRESSION_READY) {
            EXPECT_TRUE(expression.mask_table().empty());
            EXPECT_FALSE(expression.match_record(memory.source_words, source_of(memory, 2)));
        }
    }
}

TEST(MemorySearchExpression, CompilingForAnotherMemoryReplacesMasksAndRegex) {
    const CDynamicTMDatabase first = memory_of({"big house"});
    // "small" and "a" come before the searched words, so "big" and "house" get other ids than in
    // the first memory, and masks kept from there would test the wrong words.
    const CDynamicTMDatabase second = memory_of({"small", "a big house"});
    CTMSearchExpression expression(english(), u"big house", true);
    ASSERT_EQ(expression.compile(first.source_words), SEARCH_EXPRESSION_READY);
    // Kept as a copy, because the next compile replaces the table.
    const auto first_masks = expression.mask_table();
    ASSERT_EQ(expression.compile(second.source_words), SEARCH_EXPRESSION_READY);
    EXPECT_NE(expression.mask_table(), first_masks);
    EXPECT_TRUE(has_all_expression_words(expression, source_of(second, 2)));
    EXPECT_TRUE(expression.match_record(second.source_words, source_of(second, 2)));
    EXPECT_EQ(expression.highlight_ranges(), (RANGES{{2, 3}, {6, 5}}));
}

TEST(MemorySearchExpression, WorksOverTheWordsOfAMemoryFile) {
    const CDynamicTMDatabase memory = memory_of({"zebra big old house", "a big tree"});
    const std::string image = qpm_image_of(memory);
    CStaticTMDatabase file;
    std::size_t position = 0;
    // The database reads its words in place from the image, so the string has to live as long as
    // the database does.
    ASSERT_TRUE(file.load_image(image.data(), image.size(), position));

    CTMSearchExpression expression(english(), u"big * house", true);
    ASSERT_EQ(expression.compile(file.source_words), SEARCH_EXPRESSION_READY);
    int matched = 0;
    for (const MAPPED_TM_RECORD& record : file.records) {
        // "a big tree" has no "house" and is dropped here by its masks, which is why the match
        // below is asserted and not merely tried.
        if (!has_all_expression_words(expression, record.source())) continue;
        ASSERT_TRUE(expression.match_record(file.source_words, record.source()));
        EXPECT_EQ(expression.record_text(), u"zebra big old house");
        EXPECT_EQ(expression.highlight_ranges(), (RANGES{{6, 3}, {14, 5}}));
        ++matched;
    }
    EXPECT_EQ(matched, 1);
}

// Each expression word owns one bit; an id's mask holds the bits of every word that has it among
// its forms, so a record holding only "houses" has both words of "house houses".
TEST(MemorySearchExpression, WordMasksOfTheExpressionWords) {
    CDynamicTMDatabase memory = memory_of({"big house", "houses", "big tree", "tree house big"});
    // Ids are given out by the memory, so the test looks them up and does not assume numbers.
    const std::uint32_t big = memory.source_words.find_word_id("big");
    const std::uint32_t house = memory.source_words.find_word_id("house");
    const std::uint32_t houses = memory.source_words.find_word_id("houses");

    CTMSearchExpression expression(english(), u"house houses big", false);
    ASSERT_EQ(expression.compile(memory.source_words), SEARCH_EXPRESSION_READY);
    // Three words take bits 0 to 2 in the order typed: "house" 0b001, "houses" 0b010 and "big"
    // 0b100.
    EXPECT_EQ(expression.all_words_mask(), 0b111u);
    std::vector<CTMSearchExpression::MASK_PAIR> expected = {{house, 0b011}, {houses, 0b011}, {big, 0b100}};
    // The table is ordered by its pairs, so the expected list is sorted before the comparison.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expression.mask_table(), expected);

    struct Case {
        std::vector<WORD_CODE> codes;
        bool has_all_words;
    };
    // The masks of a record's ids are combined with OR and have to reach 0b111: big with house
    // gives 0b100 | 0b011, house alone stops at 0b011. Ids outside the table add no bits, so the
    // last row ends at 0b100, and an empty record has none.
    const Case cases[] = {
        {{big, house}, true},
        {{houses | WORD_CODE_SEPARATOR, big}, true},
        {{house}, false},
        {{big}, false},
        {{}, false},
        // Codes are looked up by their word id alone.
        {{big | WORD_CODE_SEPARATOR | (2u << WORD_CODE_CLASS_SHIFT), houses}, true},
        {{0x0FFFFFFFu, big, 0}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(has_all_expression_words(expression, cases[i].codes), cases[i].has_all_words);
    }
}

TEST(MemorySearchExpression, RecordsWithUnknownIdsRenderWithoutThem) {
    const CDynamicTMDatabase memory = memory_of({"big house"});
    CTMSearchExpression expression(english(), u"big", false);
    ASSERT_EQ(expression.compile(memory.source_words), SEARCH_EXPRESSION_READY);
    const std::uint32_t big = memory.source_words.find_word_id("big");
    const std::vector<WORD_CODE> codes = {0x0FFFFFF0u | WORD_CODE_SEPARATOR, big};
    EXPECT_TRUE(expression.match_record(memory.source_words, codes));
    // The unknown word itself renders as nothing, but its separator flag still adds a blank, which
    // moves "big" to offset 1.
    EXPECT_EQ(expression.record_text(), u" big");
    EXPECT_EQ(expression.highlight_ranges(), (RANGES{{1, 3}}));
}

TEST(MemorySearchExpression, IllFormedWordsRenderAsReplacementCharacters) {
    // The table is filled directly, so damaged byte sequences get in as words without passing
    // through the splitting of a sentence.
    CDynamicVocabulyTable words;
    const std::uint32_t big = words.get_word_id("big", true);
    // These three bytes encode a lone surrogate, which UTF-8 forbids, and the word after it breaks
    // off inside a three-byte character. Each damaged sequence becomes one replacement character.
    const std::uint32_t broken = words.get_word_id("x\xED\xA0\x80y", true);
    const std::uint32_t cut = words.get_word_id("z\xE4\xB8", true);
    CTMSearchExpression expression(english(), u"big", false);
    ASSERT_EQ(expression.compile(words), SEARCH_EXPRESSION_READY);
    const std::vector<WORD_CODE> codes = {broken | WORD_CODE_SEPARATOR, cut | WORD_CODE_SEPARATOR, big};
    EXPECT_TRUE(expression.match_record(words, codes));
    EXPECT_EQ(expression.record_text(), u"x\uFFFDy z\uFFFD big");
    // Offsets count UTF-16 units of the rendered text and not bytes: three for the first word, a
    // blank, two for the second and another blank put "big" at 7.
    EXPECT_EQ(expression.highlight_ranges(), (RANGES{{7, 3}}));
    EXPECT_TRUE(expression.error_text().empty());

    // A form with the same damage is searched as it is shown.
    const CFormsLanguage damaged_forms(true, {{"big", {"big", "x\xED\xA0\x80y"}}});
    CTMSearchExpression damaged(damaged_forms, u"big", false);
    ASSERT_EQ(damaged.compile(words), SEARCH_EXPRESSION_READY);
    EXPECT_TRUE(damaged.match_record(words, codes));
    EXPECT_EQ(damaged.highlight_ranges(), (RANGES{{0, 3}, {7, 3}}));
}

// A phrase of many gaps over a long record that lacks its last word backtracks without end in a
// plain engine; the bounded engine gives up and the record reports a message.
TEST(MemorySearchExpression, PathologicalPhraseOnALongRecordEndsWithAMessage) {
    // The "b" stands at the front, so the mask test finds all the words, but no "b" follows an "a"
    // and the phrase can never be completed.
    std::string long_record = "b";
    for (int i = 0; i < 5000; ++i) long_record += " a";
    const CDynamicTMDatabase memory = memory_of({long_record});
    std::u16string phrase;
    for (int i = 0; i < 16; ++i) phrase += u"a * ";
    phrase += u"b";
    CTMSearchExpression expression(english(), phrase, true);
    ASSERT_EQ(expression.compile(memory.source_words), SEARCH_EXPRESSION_READY);
    ASSERT_TRUE(has_all_expression_words(expression, source_of(memory, 1)));

    EXPECT_FALSE(expression.match_record(memory.source_words, source_of(memory, 1)));
    EXPECT_EQ(expression.error_text(), REGEX_SEARCH_ERROR);

    // The next record starts afresh.
    const std::vector<WORD_CODE> short_record = {source_of(memory, 1)[1]};
    EXPECT_FALSE(expression.match_record(memory.source_words, short_record));
    EXPECT_TRUE(expression.error_text().empty());
}

}  // namespace
}  // namespace qelt
