/*
 * Covers what a phrase list does with its extracted pairs: sorting by a column, correcting a text,
 * clearing the checks and adding the checked pairs to a dictionary. Sorting reorders pointers
 * while the results stay where they are. A correction has to keep a pair's text, its word ids and
 * the word pool in step. PHRASE_CHECKED and PHRASE_TERM_MARK are separate flags, and the tests
 * check that changing one leaves the other as it was.
 */
#include "wordtools/phrase_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "project/dictionary_database.h"
#include "textcore/word_ids.h"
#include "wordtools/token_sequences.h"
#include "dictionary_terms.h"

namespace qelt {
namespace {

// Leaves the word ids empty; a test that needs them has to run text_to_word_ids on the record
// itself.
CExtractPhraseResult pair(const char* source, const char* target, std::uint32_t flags = 0) {
    CExtractPhraseResult result;
    result.source_text = source;
    result.target_text = target;
    result.flags = flags;
    return result;
}

std::vector<std::string> shown(const std::vector<CExtractPhraseResult*>& rows) {
    std::vector<std::string> out;
    for (const CExtractPhraseResult* row : rows)
        out.push_back(((row->flags & PHRASE_CHECKED) != 0 ? "+" : "") + row->source_text + "/" + row->target_text);
    return out;
}

TEST(PhraseList, HeaderClicksSortInOneFixedDirection) {
    std::vector<CExtractPhraseResult> results = {
        pair("beta", "b"), pair("alpha", "z", PHRASE_CHECKED), pair("alpha", "a"),
        pair("Zulu", "报告"), pair("gamma", "a", PHRASE_CHECKED | PHRASE_TERM_MARK),
    };
    struct Case {
        int column;
        std::vector<std::string> expected;
    };
    // Ties fall to the other text: the two "alpha" rows go by translation, the two "a" rows by
    // phrase. The check column puts checked rows first and then sorts by phrase. Bytes decide, so
    // "Zulu" (Z is 0x5A) comes before "alpha" (a is 0x61), and "报告" comes after the ASCII texts.
    const Case cases[] = {
        {PHRASE_COLUMN_CHECK, {"+alpha/z", "+gamma/a", "Zulu/报告", "alpha/a", "beta/b"}},
        {PHRASE_COLUMN_PHRASE, {"Zulu/报告", "alpha/a", "+alpha/z", "beta/b", "+gamma/a"}},
        {PHRASE_COLUMN_TRANSLATION, {"alpha/a", "+gamma/a", "beta/b", "+alpha/z", "Zulu/报告"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        std::vector<CExtractPhraseResult*> rows;
        for (CExtractPhraseResult& result : results) rows.push_back(&result);
        ASSERT_TRUE(sort_phrase_rows(rows, c.column));
        EXPECT_EQ(shown(rows), c.expected);
        // Sorting again by the same column must not turn the order round.
        ASSERT_TRUE(sort_phrase_rows(rows, c.column));
        EXPECT_EQ(shown(rows), c.expected);
    }
    std::vector<CExtractPhraseResult*> rows = {&results[3], &results[0]};
    EXPECT_FALSE(sort_phrase_rows(rows, PHRASE_COLUMN_NUMBER));
    EXPECT_EQ(rows[0], &results[3]);
}

// Phrases and translations alike in their first eight bytes or more are told apart by their whole
// text; checked rows come first whatever their text.
TEST(PhraseList, LongSharedBeginningsSortByTheirWholeBytes) {
    using namespace std::string_literals;
    // The s suffix keeps zero bytes that a plain literal would lose. "interna" has seven bytes and
    // "interna\0"s has eight, so a key padded with zeros to eight bytes can't tell them apart and
    // the length has to decide. "\xff" must sort as the highest byte, not as a negative char.
    const std::string texts[] = {"internationalisation", "internationalization", "internat", "internat\0x"s,
                                 "internat\xff", "", "in", "interna", "interna\0"s, "internationa",
                                 "internationali", "internationalis", "internationali\0"s};
    // Enough rows that the sort takes its many-row path.
    std::vector<CExtractPhraseResult> results;
    // Makes 13 phrases times 7 translations times 3 equal copies, 273 rows.
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        for (std::size_t j = 0; j < std::size(texts); j += 2) {
            for (int copy = 0; copy < 3; ++copy) {
                CExtractPhraseResult& result = results.emplace_back();
                result.source_text = texts[i];
                result.target_text = texts[j];
                result.flags = (i + j) % 3 == 0 ? PHRASE_CHECKED : 0;
            }
        }
    }
    // States the expected order with plain std::string comparisons. False sorts before true, so
    // checked rows come first; for the other columns both values are false and have no effect.
    const auto reference = [](int column) {
        return [column](const CExtractPhraseResult* a, const CExtractPhraseResult* b) {
            const bool a_unchecked = (a->flags & PHRASE_CHECKED) == 0 && column == PHRASE_COLUMN_CHECK;
            const bool b_unchecked = (b->flags & PHRASE_CHECKED) == 0 && column == PHRASE_COLUMN_CHECK;
            if (column == PHRASE_COLUMN_TRANSLATION)
                return std::tie(a->target_text, a->source_text) < std::tie(b->target_text, b->source_text);
            return std::tie(a_unchecked, a->source_text, a->target_text) <
                   std::tie(b_unchecked, b->source_text, b->target_text);
        };
    };
    for (const int column : {PHRASE_COLUMN_CHECK, PHRASE_COLUMN_PHRASE, PHRASE_COLUMN_TRANSLATION}) {
        SCOPED_TRACE(column);
        std::vector<CExtractPhraseResult*> rows;
        // Pointers are taken only now that `results` has its final size, since growing the vector
        // could move its elements.
        for (CExtractPhraseResult& result : results) rows.push_back(&result);
        std::vector<CExtractPhraseResult*> expected = rows;
        std::sort(expected.begin(), expected.end(), reference(column));
        ASSERT_TRUE(sort_phrase_rows(rows, column));
        // Compared as text, not as pointers: the three copies of a row are equal, and their order
        // among themselves is not fixed.
        EXPECT_EQ(shown(rows), shown(expected));
    }
}

TEST(PhraseList, AnEditRetokenisesIntoThePoolAndClearsOnlyTheTermMark) {
    EXTRACT_PHRASE_OUTPUT output;
    CExtractPhraseResult record = pair("red book", "红书", PHRASE_CHECKED | PHRASE_TERM_MARK);
    // The texts and ids must agree before the first edit; `true` adds words that the pool doesn't
    // know yet.
    text_to_word_ids(record.source_text, record.source_ids, output.source_words, true);
    text_to_word_ids(record.target_text, record.target_ids, output.target_words, true);

    EXPECT_FALSE(edit_phrase_text(record, PHRASE_COLUMN_PHRASE, "  red book \t", output));
    EXPECT_EQ(record.flags, PHRASE_CHECKED | PHRASE_TERM_MARK) << "surrounding spaces change nothing";

    // Only the outer blanks go. The double space stays in the text but has no part in the ids,
    // which read back as "red notebook".
    ASSERT_TRUE(edit_phrase_text(record, PHRASE_COLUMN_PHRASE, " red  notebook ", output));
    EXPECT_EQ(record.source_text, "red  notebook");
    EXPECT_EQ(record.flags, PHRASE_CHECKED);
    EXPECT_EQ(write_sequence(output.source_words, record.source_ids), "red notebook");
    std::u32string lookup;
    // With `false` the lookup adds nothing, so it can find the word only if the edit has put it
    // into the pool.
    EXPECT_EQ(text_to_word_ids("notebook", lookup, output.source_words, false), 1u) << "the new word is in the pool";

    // Set again because the edit above cleared it; without this the flag check below would prove
    // nothing about translations.
    record.flags |= PHRASE_TERM_MARK;
    ASSERT_TRUE(edit_phrase_text(record, PHRASE_COLUMN_TRANSLATION, "红色笔记本", output));
    EXPECT_EQ(record.target_text, "红色笔记本");
    EXPECT_EQ(write_sequence(output.target_words, record.target_ids), "红色笔记本");
    EXPECT_EQ(record.flags, PHRASE_CHECKED);

    // A blank text is a valid edit and empties the ids along with the text.
    ASSERT_TRUE(edit_phrase_text(record, PHRASE_COLUMN_TRANSLATION, "  ", output));
    EXPECT_EQ(record.target_text, "");
    EXPECT_TRUE(record.target_ids.empty());
    EXPECT_FALSE(edit_phrase_text(record, PHRASE_COLUMN_NUMBER, "x", output));
}

TEST(PhraseList, ClearingChecksReportsWhetherOneWasSet) {
    std::vector<CExtractPhraseResult> results = {pair("a", "b", PHRASE_CHECKED | PHRASE_TERM_MARK), pair("c", "d")};
    EXPECT_TRUE(clear_phrase_checks(results));
    EXPECT_EQ(results[0].flags, PHRASE_TERM_MARK);
    EXPECT_FALSE(clear_phrase_checks(results));
}

TEST(PhraseList, ClosingAddsCheckedPairsWithBothTexts) {
    CDynamicDictionaryDatabase dictionary;
    // The third argument makes the entry a term, so "old" starts as an ordinary entry and "kept"
    // as a term.
    dictionary.add_word("old", "旧", false, 0, false);
    dictionary.add_word("kept", "留", true, 0, false);
    const std::vector<CExtractPhraseResult> results = {
        pair("new", "新", PHRASE_CHECKED),
        pair("term", "术语", PHRASE_CHECKED | PHRASE_TERM_MARK),
        pair("unchecked", "未选", PHRASE_TERM_MARK),
        pair("empty", "", PHRASE_CHECKED),
        pair("", "空", PHRASE_CHECKED),
        pair("old", "旧", PHRASE_CHECKED | PHRASE_TERM_MARK),
        pair("kept", "留", PHRASE_CHECKED),
    };
    EXPECT_TRUE(add_checked_phrases(dictionary, results));
    EXPECT_EQ(terms_of(dictionary, "new", "新"), std::vector<bool>{false});
    EXPECT_EQ(terms_of(dictionary, "term", "术语"), std::vector<bool>{true});
    EXPECT_EQ(terms_of(dictionary, "old", "旧"), std::vector<bool>{true}) << "a marked pair makes the entry a term";
    // The pair added here carries no term mark, and that doesn't take the mark away from an
    // existing term.
    EXPECT_EQ(terms_of(dictionary, "kept", "留"), std::vector<bool>{true});
    EXPECT_TRUE(terms_of(dictionary, "unchecked", "未选").empty());
    // The two entries from the start plus "new" and "term". Unchecked pairs and pairs with an
    // empty side are skipped, and "old" and "kept" are not added twice.
    EXPECT_EQ(dictionary.entries.size(), 4u);

    // False means that nothing changed: the first pair is already in the dictionary, and the
    // second is not checked.
    EXPECT_FALSE(add_checked_phrases(dictionary, {pair("new", "新", PHRASE_CHECKED)}));
    EXPECT_FALSE(add_checked_phrases(dictionary, {pair("other", "别", 0)}));
}

}  // namespace
}  // namespace qelt
