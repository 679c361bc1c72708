/*
 * Checks the working copy of the search lists that a dialog edits: a history and a list of
 * frequent entries, each kept once for source and once for target searches. A dialog copies the
 * lists in from the shared store, changes its own copy and copies all of them out again. The
 * changed flags are set in the store right away, at the moment of the edit. The editing calls
 * return whether they altered a list, and a call that alters nothing must not set a flag.
 */
#include "search/search_history_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt {
namespace {

// The target pattern and the flags keep their defaults, so two entries differ only in the texts
// passed here.
SEARCH_PARAMETER entry(std::u16string source, std::u16string replacement = {}, std::u16string note = {}) {
    SEARCH_PARAMETER parameter;
    parameter.source_pattern = std::move(source);
    parameter.replacement = std::move(replacement);
    parameter.note = std::move(note);
    return parameter;
}

// Reduces a list to its source patterns, which is enough to check order and repeats.
std::vector<std::u16string> history_sources(const SEARCH_PARAMETER_LIST& list) {
    std::vector<std::u16string> patterns;
    for (const SEARCH_PARAMETER& parameter : list) patterns.push_back(parameter.source_pattern);
    return patterns;
}

bool changed(const SEARCH_HISTORY& store, std::size_t list) { return store.changed[list].load(); }

TEST(SearchHistoryLists, ShownListFollowsTabAndMode) {
    // The second argument picks the source list when true and the target list when false, the same
    // meaning as the last argument of add_to_history below.
    EXPECT_EQ(shown_search_list(SEARCH_TAB_HISTORY, true), SEARCH_SOURCE_HISTORY);
    EXPECT_EQ(shown_search_list(SEARCH_TAB_HISTORY, false), SEARCH_TARGET_HISTORY);
    EXPECT_EQ(shown_search_list(SEARCH_TAB_FREQUENT, true), SEARCH_SOURCE_FREQUENT);
    EXPECT_EQ(shown_search_list(SEARCH_TAB_FREQUENT, false), SEARCH_TARGET_FREQUENT);
}

TEST(SearchHistoryLists, HistoryIsNewestFirstWithoutARepeatedFront) {
    SEARCH_HISTORY store;
    CSearchHistoryLists lists(store);
    EXPECT_TRUE(lists.add_to_history(entry(u"A"), false));
    // Only the front entry is compared. "A" is refused while it is at the front and accepted again
    // once "B" has been put before it, so the list may hold the same entry twice.
    EXPECT_FALSE(lists.add_to_history(entry(u"A"), false));
    EXPECT_TRUE(lists.add_to_history(entry(u"B"), false));
    EXPECT_TRUE(lists.add_to_history(entry(u"A"), false));
    EXPECT_EQ(history_sources(lists.list(SEARCH_TARGET_HISTORY)), (std::vector<std::u16string>{u"A", u"B", u"A"}));
    EXPECT_TRUE(lists.list(SEARCH_SOURCE_HISTORY).empty());
    EXPECT_TRUE(changed(store, SEARCH_TARGET_HISTORY));
    // Each list has its own flag, so an edit of the target history must not mark the source
    // history.
    EXPECT_FALSE(changed(store, SEARCH_SOURCE_HISTORY));
}

TEST(SearchHistoryLists, NoteAloneIsNoNewEntryButReplacementIs) {
    SEARCH_HISTORY store;
    CSearchHistoryLists lists(store);
    lists.add_to_history(entry(u"A", u"x", u"first"), true);
    // The refused entry does not bring its note along; the replacement, in contrast, is part of
    // what makes an entry different.
    EXPECT_FALSE(lists.add_to_history(entry(u"A", u"x", u"other note"), true));
    EXPECT_TRUE(lists.add_to_history(entry(u"A", u"y"), true));
    EXPECT_EQ(lists.list(SEARCH_SOURCE_HISTORY).size(), 2u);
}

TEST(SearchHistoryLists, HistoryKeepsTheNewest101) {
    SEARCH_HISTORY store;
    CSearchHistoryLists lists(store);
    for (int i = 0; i < 150; ++i) {
        // Decimal digits are ASCII, so widening them one by one gives valid UTF-16.
        const std::string number = std::to_string(i);
        lists.add_to_history(entry(std::u16string(number.begin(), number.end())), true);
    }
    const SEARCH_PARAMETER_LIST& history = lists.list(SEARCH_SOURCE_HISTORY);
    ASSERT_EQ(history.size(), 101u);
    EXPECT_EQ(history.front().source_pattern, u"149");
    // Entries 0 to 149 are added and the oldest are dropped from the back, which leaves 149 down
    // to 49, that is 101 entries.
    EXPECT_EQ(history.back().source_pattern, u"49");
}

TEST(SearchHistoryLists, FrequentAppendsOnceInARowAndOnlyFromHistory) {
    SEARCH_HISTORY store;
    CSearchHistoryLists lists(store);
    // The list named is the history the entry comes from, and the entry goes to the frequent list
    // of the same side. New entries go to the end here, while the history puts them at the front,
    // so the repeat check looks at the last entry.
    EXPECT_TRUE(lists.add_to_frequent(SEARCH_TARGET_HISTORY, entry(u"A")));
    EXPECT_FALSE(lists.add_to_frequent(SEARCH_TARGET_HISTORY, entry(u"A")));
    EXPECT_TRUE(lists.add_to_frequent(SEARCH_TARGET_HISTORY, entry(u"B")));
    EXPECT_TRUE(lists.add_to_frequent(SEARCH_TARGET_HISTORY, entry(u"A")));
    EXPECT_EQ(history_sources(lists.list(SEARCH_TARGET_FREQUENT)), (std::vector<std::u16string>{u"A", u"B", u"A"}));
    EXPECT_TRUE(changed(store, SEARCH_TARGET_FREQUENT));
    // A frequent list is not a valid origin, so nothing is added when the call comes from there.
    EXPECT_FALSE(lists.add_to_frequent(SEARCH_TARGET_FREQUENT, entry(u"C")));
    EXPECT_FALSE(changed(store, SEARCH_SOURCE_FREQUENT));
}

TEST(SearchHistoryLists, DeleteAndClearSayWhetherTheListChanged) {
    SEARCH_HISTORY store;
    CSearchHistoryLists lists(store);
    // Clearing an empty list and deleting from it are both refused, and neither may mark the list
    // as changed.
    EXPECT_FALSE(lists.clear_list(SEARCH_SOURCE_FREQUENT));
    EXPECT_FALSE(lists.delete_entry(SEARCH_SOURCE_FREQUENT, 0));
    EXPECT_FALSE(changed(store, SEARCH_SOURCE_FREQUENT));
    lists.add_to_frequent(SEARCH_SOURCE_HISTORY, entry(u"A"));
    lists.add_to_frequent(SEARCH_SOURCE_HISTORY, entry(u"B"));
    // With two entries the valid indexes are 0 and 1, so 2 is just past the end and must be turned
    // down without touching the list.
    EXPECT_FALSE(lists.delete_entry(SEARCH_SOURCE_FREQUENT, 2));
    EXPECT_TRUE(lists.delete_entry(SEARCH_SOURCE_FREQUENT, 0));
    EXPECT_EQ(history_sources(lists.list(SEARCH_SOURCE_FREQUENT)), (std::vector<std::u16string>{u"B"}));
    EXPECT_TRUE(lists.clear_list(SEARCH_SOURCE_FREQUENT));
    EXPECT_TRUE(lists.list(SEARCH_SOURCE_FREQUENT).empty());
}

TEST(SearchHistoryLists, NotesAreTrimmedAndMarkTheList) {
    SEARCH_HISTORY store;
    CSearchHistoryLists lists(store);
    lists.add_to_frequent(SEARCH_SOURCE_HISTORY, entry(u"A"));
    // Adding the entry has already set the flag; it is reset so that the checks below see only
    // what set_note does.
    store.changed[SEARCH_SOURCE_FREQUENT] = false;
    // The note is trimmed before it is compared. Blanks alone become an empty note, which the
    // entry already has, so this is no change.
    EXPECT_FALSE(lists.set_note(SEARCH_SOURCE_FREQUENT, 0, u" \t\r\n"));
    EXPECT_FALSE(changed(store, SEARCH_SOURCE_FREQUENT));
    EXPECT_TRUE(lists.set_note(SEARCH_SOURCE_FREQUENT, 0, u"  常用 \r\n"));
    EXPECT_EQ(lists.list(SEARCH_SOURCE_FREQUENT)[0].note, u"常用");
    EXPECT_TRUE(changed(store, SEARCH_SOURCE_FREQUENT));
    // After trimming, this equals the stored note, so the call reports no change although the raw
    // text differs.
    EXPECT_FALSE(lists.set_note(SEARCH_SOURCE_FREQUENT, 0, u"常用 "));
    EXPECT_FALSE(lists.set_note(SEARCH_SOURCE_FREQUENT, 1, u"x"));
}

TEST(SearchHistoryLists, CopiesGoInAndOutWhole) {
    SEARCH_HISTORY store;
    store.lists[SEARCH_TARGET_FREQUENT] = {entry(u"kept")};
    CSearchHistoryLists first(store);
    CSearchHistoryLists second(store);
    // Both copies are taken before either is written back, as with two dialogs open at the same
    // time.
    first.copy_in();
    second.copy_in();
    EXPECT_EQ(history_sources(first.list(SEARCH_TARGET_FREQUENT)), (std::vector<std::u16string>{u"kept"}));
    first.add_to_history(entry(u"one"), false);
    second.add_to_history(entry(u"two"), false);
    first.copy_out();
    second.copy_out();
    // The dialog closed last decides what the store keeps.
    EXPECT_EQ(history_sources(store.lists[SEARCH_TARGET_HISTORY]), (std::vector<std::u16string>{u"two"}));
    EXPECT_EQ(history_sources(store.lists[SEARCH_TARGET_FREQUENT]), (std::vector<std::u16string>{u"kept"}));
}

TEST(SearchHistoryLists, CellsShowTheEntry) {
    const SEARCH_PARAMETER parameter = [] {
        SEARCH_PARAMETER p = entry(u"src", u"rep", u"note");
        p.target_pattern = u"tgt";
        return p;
    }();
    // Row indexes start at 0, while the number shown starts at 1.
    EXPECT_EQ(search_parameter_cell(parameter, 0, SEARCH_COLUMN_NUMBER), u"1");
    EXPECT_EQ(search_parameter_cell(parameter, 41, SEARCH_COLUMN_NUMBER), u"42");
    EXPECT_EQ(search_parameter_cell(parameter, 0, SEARCH_COLUMN_SOURCE), u"src");
    EXPECT_EQ(search_parameter_cell(parameter, 0, SEARCH_COLUMN_TARGET), u"tgt");
    EXPECT_EQ(search_parameter_cell(parameter, 0, SEARCH_COLUMN_REPLACEMENT), u"rep");
    EXPECT_EQ(search_parameter_cell(parameter, 0, SEARCH_COLUMN_NOTE), u"note");
    // A column outside the known ones gives an empty cell and not an error.
    EXPECT_EQ(search_parameter_cell(parameter, 0, 6), u"");
}

}  // namespace
}  // namespace qelt
