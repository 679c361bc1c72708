/*
 * Checks how a dictionary and its row index change together: index[row] holds the position of the
 * entry that the row shows, so an edit, insert or delete that shifts entries must also renumber
 * the index. The tests start from a small fixed dictionary, build an index in entry order,
 * sometimes reverse it so that row and position differ, and read the cells back through the index
 * after the call. The last test makes the same calls through the project's published dictionary
 * while a second thread matches terms against it.
 */
#include "projectview/dictionary_view_rows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "project/dictionary_database.h"
#include "project/project_file.h"
#include "project/project_term_matcher.h"

namespace qelt {
namespace {

// Entries in the dictionary's own order: "a0" … "a9" with translations "t0" … "t9".
CDynamicDictionaryDatabase ten_words() {
    CDynamicDictionaryDatabase dictionary;
    for (int i = 0; i < 10; ++i)
        dictionary.add_word("a" + std::to_string(i), "t" + std::to_string(i), false, 0, false);
    // Cleared so that a flag found set later comes from the call under test and not from filling
    // the dictionary.
    dictionary.modified = false;
    return dictionary;
}

// Translations serve as the identity of entries: "t3" stays with its entry when a new source or a
// shift changes the position, so equal lists before and after mean that every row kept its entry.
std::vector<std::string> shown(const CDynamicDictionaryDatabase& dictionary, const ROW_INDEX& index,
                               std::uint32_t column = DICTIONARY_COLUMN_TRANSLATION) {
    std::vector<std::string> texts;
    for (const std::size_t entry : index) texts.push_back(dictionary_cell_text(dictionary, entry, column));
    return texts;
}

TEST(DictionaryViewRows, TypedPartsOfSpeech) {
    struct Case {
        const char* typed;
        std::optional<std::uint16_t> code;
    };
    // Empty text is a valid answer with code 0, distinct from nullopt, which marks text that is
    // not accepted. The final dot is optional, but capitals are refused.
    const Case cases[] = {{"adj", 17}, {"adj.", 17}, {"ADJ", std::nullopt}, {"", 0}, {"xyz", std::nullopt}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed);
        EXPECT_EQ(typed_part_of_speech(test.typed), test.code);
    }
}

TEST(DictionaryViewRows, CellEditsAreStoredOrRefused) {
    struct Case {
        const char* name;
        std::uint32_t column;
        std::string typed;
        std::string refusal;
        bool changed;
        std::string stored;
    };
    // The stored text is what the cell reads after the call, so a refused edit must show the old
    // value, such as "t3" or "a3" of entry 3. Blanks around the typed text are dropped before it
    // is judged, which makes "  " an empty translation. An empty part of speech is accepted but
    // changes nothing, since the entry has none yet.
    const Case cases[] = {
        {"part of speech without its dot", DICTIONARY_COLUMN_PART_OF_SPEECH, " adj ", "", true, "adj."},
        {"part of speech in capitals", DICTIONARY_COLUMN_PART_OF_SPEECH, "ADJ", DICTIONARY_BAD_PART_OF_SPEECH, false, ""},
        {"empty part of speech", DICTIONARY_COLUMN_PART_OF_SPEECH, "", "", false, ""},
        {"translation", DICTIONARY_COLUMN_TRANSLATION, " 新 ", "", true, "新"},
        {"empty translation", DICTIONARY_COLUMN_TRANSLATION, "  ", DICTIONARY_TRANSLATION_EMPTY, false, "t3"},
        {"note", DICTIONARY_COLUMN_NOTE, "备注", "", true, "备注"},
        {"empty source", DICTIONARY_COLUMN_SOURCE, " ", DICTIONARY_SOURCE_EMPTY, false, "a3"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CDynamicDictionaryDatabase dictionary = ten_words();
        ROW_INDEX index = rows_in_entry_order(10);
        // Starts as the opposite of the expected value, so the call has to write it in every case,
        // refusals included.
        bool changed = !test.changed;
        EXPECT_EQ(edit_dictionary_cell(dictionary, index, 3, test.column, test.typed, changed), test.refusal);
        EXPECT_EQ(changed, test.changed);
        EXPECT_EQ(dictionary.modified, test.changed);
        EXPECT_EQ(dictionary_cell_text(dictionary, index[3], test.column), test.stored);
    }
}

TEST(DictionaryViewRows, ANewSourceMovesTheEntryAndEveryOtherRowKeepsItsEntry) {
    for (const bool sorted_view : {false, true}) {
        SCOPED_TRACE(sorted_view);
        CDynamicDictionaryDatabase dictionary = ten_words();
        ROW_INDEX index = rows_in_entry_order(10);
        // Reversed, row r shows entry 9 - r, which puts entry 2 in row 7.
        if (sorted_view) std::reverse(index.begin(), index.end());
        const std::vector<std::string> before = shown(dictionary, index);
        const std::size_t row = sorted_view ? 7 : 2;  // the row of entry 2
        bool changed = false;
        EXPECT_EQ(edit_dictionary_cell(dictionary, index, row, DICTIONARY_COLUMN_SOURCE, "a7b", changed), "");
        EXPECT_TRUE(changed);
        // Taking out entry 2 moves "a3" to "a7" down to positions 2 to 6, so "a7b" lands at 7 and
        // "a8" stays at 8. Rows that held 3 to 7 must now hold 2 to 6.
        EXPECT_EQ(index[row], 7u);  // after "a7", before "a8"
        EXPECT_EQ(shown(dictionary, index), before);
        EXPECT_EQ(dictionary_cell_text(dictionary, index[row], DICTIONARY_COLUMN_SOURCE), "a7b");
    }
    // And back the other way.
    CDynamicDictionaryDatabase dictionary = ten_words();
    ROW_INDEX index = rows_in_entry_order(10);
    const std::vector<std::string> before = shown(dictionary, index);
    bool changed = false;
    edit_dictionary_cell(dictionary, index, 7, DICTIONARY_COLUMN_SOURCE, "a1b", changed);
    // Moving to the front shifts the other way: "a1b" takes position 2, and the entries at 2 to 6
    // go up to 3 to 7.
    EXPECT_EQ(index[7], 2u);
    EXPECT_EQ(shown(dictionary, index), before);
}

TEST(DictionaryViewRows, AddedEntryIsTheLastRowAndTheOthersKeepTheirs) {
    CDynamicDictionaryDatabase dictionary = ten_words();
    ROW_INDEX index = rows_in_entry_order(10);
    std::reverse(index.begin(), index.end());
    const std::vector<std::string> before = shown(dictionary, index);
    const std::size_t at = insert_dictionary_row(
        dictionary, index, DYNAMIC_DICTIONARY_RECORD(0, 0, dictionary.encode_text("a4a"), "新词", {}));
    // "a4a" sorts right after "a4", so the entries from 5 on move up by one. Its row is still
    // appended at the end, whatever order the view has.
    EXPECT_EQ(at, 5u);
    ASSERT_EQ(index.size(), 11u);
    EXPECT_EQ(index.back(), at);
    std::vector<std::string> after = shown(dictionary, index);
    EXPECT_EQ(after.back(), "新词");
    after.pop_back();
    EXPECT_EQ(after, before);
}

TEST(DictionaryViewRows, DeletedRowsTakeTheirEntriesOnly) {
    CDynamicDictionaryDatabase dictionary = ten_words();
    ROW_INDEX index = rows_in_entry_order(10);
    std::reverse(index.begin(), index.end());
    EXPECT_EQ(delete_dictionary_rows(dictionary, index, {0, 4, 9}), 3u);  // entries 9, 5, 0
    // The survivors are renumbered as well: "t8" sat at position 8 and now sits at 6, because
    // entries 0 and 5 before it are gone. The next call deletes through this same index and relies
    // on that.
    EXPECT_EQ(shown(dictionary, index), (std::vector<std::string>{"t8", "t7", "t6", "t4", "t3", "t2", "t1"}));
    EXPECT_EQ(dictionary.entries.size(), 7u);
    EXPECT_EQ(delete_dictionary_rows(dictionary, index, {0, 1, 2, 3, 4, 5, 6}), 7u);
    EXPECT_TRUE(index.empty());
    EXPECT_TRUE(dictionary.entries.empty());
}

TEST(DictionaryViewRows, TermsSortFirstInEveryColumn) {
    CDynamicDictionaryDatabase dictionary = ten_words();
    dictionary.entries.edit(1).part_of_speech = 17;
    ROW_INDEX index = rows_in_entry_order(10);
    EXPECT_TRUE(mark_dictionary_rows(dictionary, index, {6}, true));
    // The result tells whether a mark changed, so marking the same row again gives false.
    EXPECT_FALSE(mark_dictionary_rows(dictionary, index, {6}, true));
    for (const std::uint32_t column :
         {DICTIONARY_COLUMN_SOURCE, DICTIONARY_COLUMN_PART_OF_SPEECH, DICTIONARY_COLUMN_TRANSLATION}) {
        SCOPED_TRACE(column);
        const ROW_INDEX sorted = sorted_dictionary_rows(dictionary, index, column);
        ASSERT_EQ(sorted.size(), 10u);
        EXPECT_EQ(sorted.front(), 6u);
    }
    // By part of speech: the code first (0 before 17), then the source.
    const ROW_INDEX by_part = sorted_dictionary_rows(dictionary, index, DICTIONARY_COLUMN_PART_OF_SPEECH);
    EXPECT_EQ(by_part.back(), 1u);
    EXPECT_EQ(shown(dictionary, by_part, DICTIONARY_COLUMN_SOURCE),
              (std::vector<std::string>{"a6", "a0", "a2", "a3", "a4", "a5", "a7", "a8", "a9", "a1"}));
}

TEST(DictionaryViewRows, ClearEmptiesWordsAndEntries) {
    CDynamicDictionaryDatabase dictionary = ten_words();
    clear_dictionary(dictionary);
    EXPECT_TRUE(dictionary.entries.empty());
    // Compared with a fresh dictionary instead of zero, so the test does not depend on what an
    // empty one already holds.
    EXPECT_EQ(dictionary.words.size(), CDynamicDictionaryDatabase().words.size());
    EXPECT_TRUE(dictionary.modified);
}

// The lookups' term parse reads the published project dictionary on its thread while the page
// edits, deletes and clears it (run under ThreadSanitizer): every change of the page is published
// as a new snapshot, so each parse finds whole entries of one dictionary, never a half-made one.
TEST(DictionaryViewRows, TermParsesWhileThePageEditsDeletesAndClearsFindWholeEntries) {
    const auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    ASSERT_NE(project->source_language_support, nullptr);
    project->dictionary.edit([](CDynamicDictionaryDatabase& dictionary) {
        for (int i = 0; i < 100; ++i) dictionary.add_word("w" + std::to_string(i), "t" + std::to_string(i), false, 0, false);
        dictionary.add_word("old bridge", "旧桥", true, 0, false);
        return dictionary.add_word("river", "河", true, 0, false);
    });
    std::atomic<bool> done = false;
    std::atomic<int> parses = 0;
    std::atomic<int> found = 0;
    std::vector<std::string> broken;
    // Only this thread writes the list of broken translations, and the main thread reads it after
    // the join, so it needs no lock; the flag and counters used by both threads are atomic.
    std::thread parser([&] {
        CProjectTermMatcher terms(*project->source_language_support);
        terms.project_dictionary = &project->dictionary;
        while (!done) {
            terms.match("the old bridge over the river", true);
            for (const auto& [span, matches] : terms.matches) {
                for (const TERM_MATCH& match : matches) {
                    const std::string translation(match.entry->translation_text());
                    // The page renames "旧桥" to "旧桥/1" and so on up to "旧桥/50", so the prefix
                    // accepts each whole version.
                    if (translation == "河" || translation.starts_with("旧桥")) ++found;
                    else broken.push_back(translation);
                }
            }
            ++parses;
        }
    });
    // The first parse sees the dictionary before any change.
    while (parses == 0) std::this_thread::yield();
    // Built once and then kept in step by the edit and delete calls. Only the main thread touches
    // it.
    ROW_INDEX index = rows_in_entry_order(project->dictionary.snapshot()->entries.size());
    const auto page_edit = [&](std::size_t row, std::uint32_t column, const std::string& text) {
        bool changed = false;
        project->dictionary.edit([&](CDynamicDictionaryDatabase& dictionary) {
            EXPECT_EQ(edit_dictionary_cell(dictionary, index, row, column, text, changed), "");
            // Tells the dictionary whether the callback changed anything.
            return changed;
        });
        EXPECT_TRUE(changed);
    };
    // Rows are looked up by source through the current index. An absent source gives index.size(),
    // which is no valid row, so callers must name a source that still exists.
    const auto row_of = [&](const std::string& source) {
        const DICTIONARY_SNAPSHOT dictionary = project->dictionary.snapshot();
        for (std::size_t row = 0; row < index.size(); ++row)
            if (dictionary_cell_text(*dictionary, index[row], DICTIONARY_COLUMN_SOURCE) == source) return row;
        return index.size();
    };
    for (int n = 1; n <= 50; ++n) {
        page_edit(row_of("old bridge"), DICTIONARY_COLUMN_TRANSLATION, "旧桥/" + std::to_string(n));
        // A new source moves its entry, and the rows after it are renumbered.
        page_edit(row_of("w" + std::to_string(n)), DICTIONARY_COLUMN_SOURCE, "v" + std::to_string(n));
    }
    project->dictionary.edit([&](CDynamicDictionaryDatabase& dictionary) {
        // The row lookup runs before the delete starts, while the published snapshot and the index
        // still agree.
        return delete_dictionary_rows(dictionary, index, {0, 7, 30, row_of("river")}) == 4;
    });
    // Clearing does not touch the index, so no row may be looked up after this.
    project->dictionary.edit([](CDynamicDictionaryDatabase& dictionary) {
        clear_dictionary(dictionary);
        return true;
    });
    done = true;
    parser.join();
    EXPECT_EQ(broken, std::vector<std::string>{});
    // Guards against an empty success: without a single match, the list of broken translations
    // would be empty too.
    EXPECT_GT(found.load(), 0);
    EXPECT_TRUE(project->dictionary.snapshot()->entries.empty());
    EXPECT_TRUE(project->dictionary.modified);
}

}  // namespace
}  // namespace qelt
