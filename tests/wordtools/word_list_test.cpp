/*
 * Checks the rules behind the word list: reading the numbers typed into the count dialog, trimming
 * words and translations, sorting rows by column, and passing translations on to the dictionary.
 * Sorting does not move the records; it reorders a vector of indexes into them, which
 * words_in_order turns back into text. Results come back as a message, an optional or a bool, and
 * the tests check them together with the state left behind.
 */
#include "wordtools/word_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "project/dictionary_database.h"
#include "dictionary_terms.h"

namespace qelt {
namespace {

// Leading white space and a sign are read and the number ends at the first other character, so "
// 12abc" gives 12. No digits, or a value outside int, gives -1; that lies below both ranges of the
// count dialog, so such a field is refused there.
TEST(WordListParameters, NumbersReadAsTheCLibraryReadsThem) {
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"3", 3},          {"  12abc", 12},        {"+7", 7},     {"-5", -5},
        {"", -1},          {"abc", -1},            {"-", -1},     {" ", -1},
        {"2147483647", INT_MAX}, {"2147483648", -1}, {"-2147483648", INT_MIN},
        {"99999999999999999999", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_dialog_number(c.text), c.expected);
    }
}

// The cases fix the ranges at 2 to 100000 for the frequency and 1 to 1000 for the length, both
// ends included. The frequency is judged first: 1 with 0 reports the frequency although both are
// wrong.
TEST(WordListParameters, CountDialogRefusesTheFirstWrongFieldAndKeepsTheOldValues) {
    struct Case {
        const char* frequency;
        const char* length;
        std::string expected;
    };
    const Case cases[] = {
        {"2", "1", ""},
        {"100000", "1000", ""},
        {" 5\t\r\n", "\n7 ", ""},
        {"1", "2", BAD_FREQUENCY},
        {"100001", "2", BAD_FREQUENCY},
        {"", "2", BAD_FREQUENCY},
        {"2147483648", "2", BAD_FREQUENCY},
        {"3", "0", BAD_WORD_LENGTH},
        {"3", "1001", BAD_WORD_LENGTH},
        {"3", "", BAD_WORD_LENGTH},
        {"1", "0", BAD_FREQUENCY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frequency) + " / " + c.length);
        WORD_COUNT_PARAMETERS parameters;
        EXPECT_EQ(read_count_parameters(c.frequency, c.length, true, true, parameters), c.expected);
        if (c.expected.empty()) {
            EXPECT_EQ(parameters.min_frequency, parse_dialog_number(c.frequency));
            EXPECT_EQ(parameters.min_length, parse_dialog_number(c.length));
            EXPECT_TRUE(parameters.punctuation_first);
            EXPECT_TRUE(parameters.collocations);
        } else {
            // 3 and 2 are the values a fresh WORD_COUNT_PARAMETERS holds. The call passed true for
            // collocations, so false below shows that the refused input was not stored.
            EXPECT_EQ(parameters.min_frequency, 3);
            EXPECT_EQ(parameters.min_length, 2);
            EXPECT_FALSE(parameters.collocations);
        }
    }
}

// The ends are trimmed but the space inside "take off" stays. White space alone gives no value, so
// callers have to check before use; a new word starts at frequency 0.
TEST(WordListRows, AddedWordIsTrimmedAndCarriesItsMatchOptions) {
    EXPECT_FALSE(make_added_word(" \t\r\n ", true, true).has_value());
    const auto inflected = make_added_word("  take off \n", false, true);
    ASSERT_TRUE(inflected.has_value());
    EXPECT_EQ(*inflected, (WORD_FREQ_RECORD{"take off", "", 0, WORD_INFLECTED_FORMS}));
    EXPECT_EQ(make_added_word("a", true, false)->flags, WORD_IGNORE_CASE);
    EXPECT_EQ(make_added_word("a", true, true)->flags, WORD_IGNORE_CASE | WORD_INFLECTED_FORMS);
    EXPECT_EQ(make_added_word("a", false, false)->flags, 0u);
}

// The result tells whether the stored translation changed: "报告  " trims to what is there, so it
// returns false. The flags are left alone.
TEST(WordListRows, TypedTranslationIsTrimmedAndSpacesClearIt) {
    WORD_FREQ_RECORD record{"report", "", 12, WORD_TERM_MARK};
    EXPECT_TRUE(set_word_translation(record, " \t报告\r\n"));
    EXPECT_EQ(record.translation, "报告");
    EXPECT_FALSE(set_word_translation(record, "报告  "));
    EXPECT_TRUE(set_word_translation(record, "   "));
    EXPECT_EQ(record.translation, "");
    EXPECT_EQ(record.flags, WORD_TERM_MARK);
}

std::vector<std::string> words_in_order(const std::vector<std::uint64_t>& rows,
                                        const std::vector<WORD_FREQ_RECORD>& records) {
    std::vector<std::string> words;
    // The translation is added because several records share the word alpha.
    for (const std::uint64_t row : rows) words.push_back(records[row].word + "/" + records[row].translation);
    return words;
}

// In the word column alpha/z leads with frequency 9; y and x both have 5, so the greater
// translation y goes first. In the translation column al/y and alpha/y tie at 5 and fall back to
// the word.
TEST(WordListRows, EachColumnSortsOneWayWithItsTies) {
    const std::vector<WORD_FREQ_RECORD> records = {
        {"beta", "", 5, 0},       {"alpha", "x", 5, 0},    {"alpha", "y", 5, 0}, {"alpha", "z", 9, 0},
        {"Zeta", "报告", 2, 0},   {"été", "a", 5, 0},      {"al", "y", 5, 0},
    };
    struct Case {
        int column;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // Words ascending by bytes (capitals before small letters, accents last); then the higher
        // frequency; then the greater translation.
        {WORD_COLUMN_WORD, {"Zeta/报告", "al/y", "alpha/z", "alpha/y", "alpha/x", "beta/", "été/a"}},
        // Translations descending, so rows without one come last; then frequency; then word.
        {WORD_COLUMN_TRANSLATION, {"Zeta/报告", "alpha/z", "al/y", "alpha/y", "alpha/x", "été/a", "beta/"}},
        // Frequencies descending; then word ascending; then translation descending.
        {WORD_COLUMN_FREQUENCY, {"alpha/z", "al/y", "alpha/y", "alpha/x", "beta/", "été/a", "Zeta/报告"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        std::vector<std::uint64_t> rows = rows_in_record_order(records.size());
        ASSERT_TRUE(sort_word_rows(rows, records, c.column));
        EXPECT_EQ(words_in_order(rows, records), c.expected);
        ASSERT_TRUE(sort_word_rows(rows, records, c.column));
        EXPECT_EQ(words_in_order(rows, records), c.expected) << "a second click sorts the same way";
    }
    // A mixed order shows that the number column is refused without touching the rows.
    std::vector<std::uint64_t> rows = {3, 1, 0, 2, 6, 5, 4};
    EXPECT_FALSE(sort_word_rows(rows, records, WORD_COLUMN_NUMBER));
    EXPECT_EQ(rows, (std::vector<std::uint64_t>{3, 1, 0, 2, 6, 5, 4}));
    EXPECT_TRUE(rows_in_record_order(0).empty());
}

// Words and translations alike in their first eight bytes or more (with zero and high bytes) are
// told apart by their whole text, as a sort that compares the texts alone would.
TEST(WordListRows, LongSharedBeginningsSortByTheirWholeBytes) {
    using namespace std::string_literals;
    // "internat" is exactly 8 bytes, and "interna" plus a zero byte also fills 8, so beginnings
    // padded with zeros could not tell it from plain "interna". The s suffix keeps the bytes after
    // a zero, which a plain literal would lose on becoming a string.
    const std::string texts[] = {"internationalisation", "internationalization", "internat", "internat\0x"s,
                                 "internat\xff", "", "internat\0"s, "in", "interna", "interna\0"s, "internationa",
                                 "internationali", "internationalis", "internationali\0"s};
    // Enough rows that the sort takes its many-row path.
    std::vector<WORD_FREQ_RECORD> records;
    // 14 words, 5 translations and 5 values of k make 350 rows. For one word and translation the
    // frequencies are 0 to 4, each once, so no two rows are equal and the order is fully
    // determined.
    for (std::size_t i = 0; i < std::size(texts); ++i)
        for (std::size_t j = 0; j < std::size(texts); j += 3)
            for (std::uint64_t k = 0; k < 5; ++k) records.push_back({texts[i], texts[j], (i * j + k) % 5, 0});
    // The orders as chains of whole-text comparisons, the first that tells two rows apart deciding.
    const auto chain = [](int column) {
        // A tuple compares ascending, so ~ turns the frequency round: of 9 and 5, ~9 is the
        // smaller and comes first. Translations are turned round by swapping a and b.
        return [column](const WORD_FREQ_RECORD& a, const WORD_FREQ_RECORD& b) {
            if (column == WORD_COLUMN_WORD)
                return std::make_tuple(a.word, ~a.frequency, b.translation) <
                       std::make_tuple(b.word, ~b.frequency, a.translation);
            if (column == WORD_COLUMN_TRANSLATION)
                return std::make_tuple(b.translation, ~a.frequency, a.word) <
                       std::make_tuple(a.translation, ~b.frequency, b.word);
            return std::make_tuple(~a.frequency, a.word, b.translation) <
                   std::make_tuple(~b.frequency, b.word, a.translation);
        };
    };
    for (const int column : {WORD_COLUMN_WORD, WORD_COLUMN_TRANSLATION, WORD_COLUMN_FREQUENCY}) {
        SCOPED_TRACE(column);
        std::vector<WORD_FREQ_RECORD> expected = records;
        std::sort(expected.begin(), expected.end(), chain(column));
        std::vector<std::uint64_t> rows = rows_in_record_order(records.size());
        ASSERT_TRUE(sort_word_rows(rows, records, column));
        std::vector<WORD_FREQ_RECORD> sorted;
        for (const std::uint64_t row : rows) sorted.push_back(records[row]);
        EXPECT_EQ(sorted, expected);
    }
}

// A marked row makes its pair a term, but an unmarked one does not take an existing term back. The
// result is true when an entry was added or changed, and a pair already there gets no second
// entry.
TEST(WordListClosing, PairsReachTheDictionaryByTheTermRules) {
    struct Case {
        const char* name;
        std::vector<bool> existing;  // entries of the pair before closing: term or not
        std::uint32_t flags;
        bool changed;
        std::vector<bool> after;
    };
    const Case cases[] = {
        {"new plain pair", {}, 0, true, {false}},
        {"new marked pair becomes a term", {}, WORD_TERM_MARK, true, {true}},
        {"existing plain pair, unmarked row", {false}, 0, false, {false}},
        {"existing plain pair, marked row", {false}, WORD_TERM_MARK, true, {true}},
        {"existing term, marked row", {true}, WORD_TERM_MARK, false, {true}},
        {"existing term, unmarked row", {true}, 0, false, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDynamicDictionaryDatabase dictionary;
        for (const bool term : c.existing) dictionary.add_word("report", "报告", term, 0, false);
        const std::vector<WORD_FREQ_RECORD> records = {{"report", "报告", 3, c.flags}};
        EXPECT_EQ(save_word_translations(dictionary, records), c.changed);
        EXPECT_EQ(terms_of(dictionary, "report", "报告"), c.after);
    }
}

// A term mark alone is not enough: a row needs a translation to be entered, and with no rows the
// result is false.
TEST(WordListClosing, RowsWithoutTranslationLeaveTheDictionaryAlone) {
    CDynamicDictionaryDatabase dictionary;
    const std::vector<WORD_FREQ_RECORD> records = {{"report", "", 3, WORD_TERM_MARK}, {"paper", "", 1, 0}};
    EXPECT_FALSE(save_word_translations(dictionary, records));
    EXPECT_TRUE(dictionary.entries.empty());
    EXPECT_FALSE(save_word_translations(dictionary, {}));
}

}  // namespace
}  // namespace qelt
