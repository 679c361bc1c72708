/*
 * Checks CDynamicDictionaryDatabase, which stores source and translation pairs with the source
 * held as ids into a word table. Entries are added singly, in bulk or from import records, then
 * edited, searched, removed and copied into a compacted dictionary. Entry order follows these ids,
 * so expected lists depend on which word was added first rather than on the alphabet. Many tests
 * clear the modified flag just before a call, because some operations set it and others leave that
 * to their caller.
 */
#include "dictionary/project_dictionary.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

// Translations of the entries in entry order, with their flags.
std::vector<std::pair<std::string, std::uint16_t>> dictionary_listing(const CDynamicDictionaryDatabase& dictionary) {
    std::vector<std::pair<std::string, std::uint16_t>> result;
    std::string source;
    for (const DYNAMIC_DICTIONARY_RECORD& entry : dictionary.entries) {
        // Replaces the text from the previous round, so one string can serve the whole loop.
        dictionary.source_text(source, entry);
        result.emplace_back(source + "=" + entry.translation_value, entry.flags);
    }
    return result;
}

bool in_entry_order(const CDynamicDictionaryDatabase& dictionary) {
    // Equal neighbours pass this check, so it proves the order but not that entries are unique.
    return std::is_sorted(dictionary.entries.begin(), dictionary.entries.end(),
                          [](const auto& a, const auto& b) { return dictionary_entry_less(a, b); });
}

TEST(DictionaryEntryLess, OrdersByIdsPartOfSpeechTranslationThenNotesOrFlags) {
    struct Case {
        const char* name;
        DYNAMIC_DICTIONARY_RECORD a;
        DYNAMIC_DICTIONARY_RECORD b;
        bool less;
    };
    // Records are written as flags, part of speech, ids, translation, note. In the first case {1}
    // sorts before {1, 0, 2} although all its other fields are larger, so the ids decide first.
    // Ids, translation bytes and flags compare as unsigned: taken as signed, 0x80000000, "\xE4"
    // and 0x8000 would be negative and sort in front. Flags count only when the notes are equal.
    const Case cases[] = {
        {"prefix first", {9, 9, {1}, "z", "z"}, {0, 0, {1, 0, 2}, "a", "a"}, true},
        {"ids unsigned", {0, 0, {0x80000000u}, "", ""}, {0, 0, {1}, "", ""}, false},
        {"part of speech", {0, 1, {1}, "z", ""}, {0, 2, {1}, "a", ""}, true},
        {"translation bytes unsigned", {0, 1, {1}, "\xE4", ""}, {0, 1, {1}, "a", ""}, false},
        {"equal notes: flags", {0x8000, 1, {1}, "t", "n"}, {0x2000, 1, {1}, "t", "n"}, false},
        {"different notes: notes, not flags", {0x8000, 1, {1}, "t", "a"}, {0, 1, {1}, "t", "b"}, true},
        {"equal", {1, 1, {1}, "t", "n"}, {1, 1, {1}, "t", "n"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dictionary_entry_less(c.a, c.b), c.less);
    }
}

TEST(AddWord, RefusesEmptyInput) {
    // The arguments of add_word are source, translation, term, part of speech and preferred. A
    // source made only of spaces has no token and is refused just like an empty one.
    CDynamicDictionaryDatabase dictionary;
    EXPECT_FALSE(dictionary.add_word("   ", "x", false, 0, false));
    EXPECT_FALSE(dictionary.add_word("", "x", false, 0, false));
    EXPECT_FALSE(dictionary.add_word("word", "", false, 0, false));
    EXPECT_TRUE(dictionary.entries.empty());
    EXPECT_FALSE(dictionary.modified);
}

TEST(AddWord, InsertsInEntryOrderAndKeepsExistingPairs) {
    CDynamicDictionaryDatabase dictionary;
    EXPECT_TRUE(dictionary.add_word("beta", "b", false, 1, false));
    EXPECT_TRUE(dictionary.modified);
    EXPECT_TRUE(dictionary.add_word("alpha", "a", true, 0, false));
    // Both "beta" entries have part of speech 1, so the translation decides and "a" goes in front
    // of the older "b".
    EXPECT_TRUE(dictionary.add_word("beta", "a", false, 1, false));
    EXPECT_TRUE(in_entry_order(dictionary));
    // Word ids order the entries: "beta" got its id first.
    const std::vector<std::pair<std::string, std::uint16_t>> expected = {
        {"beta=a", 0}, {"beta=b", 0}, {"alpha=a", DICTIONARY_TERM_FLAG}};
    EXPECT_EQ(dictionary_listing(dictionary), expected);

    // The same pair with another part of speech: nothing changes.
    dictionary.modified = false;
    EXPECT_FALSE(dictionary.add_word("beta", "b", false, 17, false));
    EXPECT_EQ(dictionary.entries[1].part_of_speech, 1);
    EXPECT_FALSE(dictionary.modified);

    // An existing word becomes a term: reported, but the dictionary is not marked.
    EXPECT_TRUE(dictionary.add_word("beta", "b", true, 0, false));
    EXPECT_EQ(dictionary.entries[1].flags, DICTIONARY_TERM_FLAG);
    EXPECT_FALSE(dictionary.modified);
    // Passing false for term on a stored pair clears the flag rather than leaving it alone, so a
    // repeated add can turn a term back into a plain entry.
    EXPECT_TRUE(dictionary.add_word("beta", "b", false, 0, false));
    EXPECT_EQ(dictionary.entries[1].flags, 0);
}

TEST(AddWord, PreferredMarksExactlyTheChosenTranslation) {
    CDynamicDictionaryDatabase dictionary;
    dictionary.add_word("run", "t1", false, 0, true);
    dictionary.add_word("run", "t2", false, 0, false);
    dictionary.add_word("run", "t3", false, 0, false);
    // Preferred is kept per source: marking "walk" leaves the mark on "run" where it was.
    dictionary.add_word("walk", "w", false, 0, true);
    ASSERT_EQ(dictionary.entries.size(), 4u);
    EXPECT_EQ(dictionary.entries[0].flags, DICTIONARY_PREFERRED_FLAG);

    dictionary.modified = false;
    // The return value does not report a moved preferred mark: it is false, although the mark went
    // from t1 to t3 and modified was set. A caller that needs to know about the change has to look
    // at modified.
    EXPECT_FALSE(dictionary.add_word("run", "t3", false, 0, true));
    EXPECT_TRUE(dictionary.modified);
    const std::vector<std::pair<std::string, std::uint16_t>> expected = {
        {"run=t1", 0}, {"run=t2", 0}, {"run=t3", DICTIONARY_PREFERRED_FLAG}, {"walk=w", DICTIONARY_PREFERRED_FLAG}};
    EXPECT_EQ(dictionary_listing(dictionary), expected);

    // A new entry takes the mark over as well, so t3 loses it. "t0" lands in front because the ids
    // and parts of speech are equal and its translation is the smallest.
    EXPECT_TRUE(dictionary.add_word("run", "t0", true, 0, true));
    const std::vector<std::pair<std::string, std::uint16_t>> after = {
        {"run=t0", DICTIONARY_TERM_FLAG | DICTIONARY_PREFERRED_FLAG},
        {"run=t1", 0},
        {"run=t2", 0},
        {"run=t3", 0},
        {"walk=w", DICTIONARY_PREFERRED_FLAG}};
    EXPECT_EQ(dictionary_listing(dictionary), after);
}

TEST(AddPairs, AddsEachNewPairOnce) {
    CDynamicDictionaryDatabase dictionary;
    // The repeated pair is counted once, so the first call returns 2 and the second, with
    // everything stored, returns 0 and leaves modified alone.
    const std::vector<std::pair<std::string, std::string>> pairs = {{"b", "2"}, {"a", "1"}, {"b", "2"}};
    EXPECT_EQ(dictionary.add_pairs(pairs), 2u);
    EXPECT_TRUE(dictionary.modified);
    EXPECT_TRUE(in_entry_order(dictionary));
    dictionary.modified = false;
    EXPECT_EQ(dictionary.add_pairs(pairs), 0u);
    EXPECT_FALSE(dictionary.modified);

    // A stored pair and a new pair that sorts before it: only the new one is added.
    const std::vector<std::pair<std::string_view, std::string_view>> views = {{"b", "2"}, {"0", "zero"}};
    EXPECT_EQ(dictionary.add_pairs(views), 1u);
    // Two spaces separate the same words as one; a source without a token is skipped.
    EXPECT_EQ(dictionary.add_pairs(std::vector<std::pair<std::string, std::string>>{{"x  y", "t"}, {"x y", "t"}, {" ", "t"}}), 1u);
    // An empty translation is not refused on this path.
    EXPECT_EQ(dictionary.add_pairs(std::vector<std::pair<std::string, std::string>>{{"e", ""}}), 1u);
    // Two from the first call, then "0", "x y" and "e" with its empty translation make 5.
    EXPECT_EQ(dictionary.entries.size(), 5u);
    EXPECT_TRUE(in_entry_order(dictionary));
}

TEST(AddRecords, TakesTheFirstRecordOfEachPairInImportOrder) {
    CDynamicDictionaryDatabase dictionary;
    std::vector<DICTIONARY_IMPORT_ITEM> single = {{DICTIONARY_PREFERRED_FLAG, 0, "one", "1", "n"}};
    EXPECT_EQ(dictionary.add_records(single), 1u);
    EXPECT_EQ(dictionary.entries.at(0).flags, DICTIONARY_PREFERRED_FLAG);
    EXPECT_EQ(dictionary.entries.at(0).note_value, "n");

    // The records are sorted in place before they are added. For "s" and "t" part of speech 1
    // sorts before 3, so the second record wins over the first. With one pair already stored and
    // one source without a token, a single entry is added.
    std::vector<DICTIONARY_IMPORT_ITEM> records = {
        {0, 3, "s", "t", ""},
        {0, 1, "s", "t", "first"},
        {0, 1, "one", "1", ""},  // already stored
        {0, 0, "  ", "t", ""},   // no token
    };
    dictionary.modified = false;
    EXPECT_EQ(dictionary.add_records(records), 1u);
    EXPECT_TRUE(dictionary.modified);
    ASSERT_EQ(dictionary.entries.size(), 2u);
    // "one" got its word id in the first call, so the new "s" entry sorts behind it.
    const DYNAMIC_DICTIONARY_RECORD& added = dictionary.entries[1];
    EXPECT_EQ(added.part_of_speech, 1);
    EXPECT_EQ(added.note_value, "first");
    // The vector is left in import order.
    EXPECT_EQ(records[0].source, "  ");
}

TEST(AddRecords, TermsAndLaterNotesComeFirst) {
    CDynamicDictionaryDatabase dictionary;
    // Import order is not entry order. A term beats a plain record even though its note "aaa" is
    // smaller than "zzz", and otherwise the larger note wins, so "bbb" is kept over "aaa". Between
    // stored entries the smaller note sorts first.
    std::vector<DICTIONARY_IMPORT_ITEM> records = {
        {0, 1, "s", "t", "zzz"},
        {DICTIONARY_TERM_FLAG, 1, "s", "t", "aaa"},
        {0, 1, "u", "v", "aaa"},
        {0, 1, "u", "v", "bbb"},
    };
    EXPECT_EQ(dictionary.add_records(records), 2u);
    EXPECT_EQ(dictionary.entries[0].flags, DICTIONARY_TERM_FLAG);
    EXPECT_EQ(dictionary.entries[1].note_value, "bbb");
}

TEST(FindEntry, FindsBySourceIdsAndTranslation) {
    CDynamicDictionaryDatabase dictionary;
    dictionary.add_word("red wine", "a", false, 0, false);
    dictionary.add_word("red wine", "b", false, 0, false);
    // The part of speech 9 and the note "other" match no entry, yet the probe is found: only the
    // ids and the translation count. Three spaces encode to the same ids as one.
    const DYNAMIC_DICTIONARY_RECORD probe(0, 9, dictionary.encode_text("red   wine"), "b", "other");
    EXPECT_EQ(dictionary.find_entry(probe), &dictionary.entries[1]);
    const DYNAMIC_DICTIONARY_RECORD missing(0, 0, dictionary.encode_text("red wine"), "c", "");
    EXPECT_EQ(dictionary.find_entry(missing), nullptr);

    // The vector starts with a stale element to show that the search clears it first; otherwise
    // found.at(0) would still be null. The results point into the entries, so they should not be
    // kept across an insertion or removal.
    std::vector<const DICTIONARY_ENTRY*> found = {nullptr};
    EXPECT_EQ(find_dictionary_entries(found, dictionary, "red wine", "a"), 1u);
    EXPECT_EQ(found.at(0), &dictionary.entries[0]);
    const std::size_t words = dictionary.words.size();
    // "white" is unknown, and looking it up must not give it an id, unlike encode_text, which adds
    // missing words.
    EXPECT_EQ(find_dictionary_entries(found, dictionary, "white wine", "a"), 0u);
    EXPECT_EQ(dictionary.words.size(), words);  // no word was added by the search
    EXPECT_EQ(find_dictionary_entries(found, dictionary, "", "a"), 0u);
    EXPECT_TRUE(found.empty());
}

TEST(EncodeText, AddsWordsAndFailsOnTextWithoutTokens) {
    CDynamicDictionaryDatabase dictionary;
    // Id 0 stands between two words, and new words count up from 1. The double space gives a
    // single 0 and the newline acts as a separator too.
    EXPECT_EQ(dictionary.encode_text("a  b\nc"), (WORD_ID_STRING{1, 0, 2, 0, 3}));
    // "ab" is one token of its own, so it gets the next id, 4, rather than being built from "a"
    // and "b".
    EXPECT_EQ(dictionary.encode_text("ab"), (WORD_ID_STRING{4}));
    EXPECT_TRUE(dictionary.encode_text(" \n ").empty());
    // The word table has grown, but words alone do not mark the dictionary as modified.
    EXPECT_FALSE(dictionary.modified);
}

TEST(ApplyEdits, RewritesAndRemovesFromTheEndThenSorts) {
    CDynamicDictionaryDatabase dictionary;
    for (const char* source : {"a", "b", "c", "d", "e", "f", "g"}) dictionary.add_word(source, "x", false, 0, false);
    dictionary.modified = false;
    // The keys are positions in the list as it was before the call. Removing entry 2 must not
    // shift 5 and 6, which is why edits are applied from the end. A position past the end is
    // ignored.
    const std::map<std::size_t, std::pair<std::string, std::string>> edits = {
        {2, {"", "x"}},        // removed
        {5, {"0 new", "y"}},   // rewritten and moved to the front by the sort
        {6, {"g", "x"}},       // unchanged
        {40, {"zz", "zz"}},    // beyond the end
    };
    EXPECT_TRUE(dictionary.apply_edits(edits));
    // The return value is the only sign of a change here, so the caller has to set modified
    // itself.
    EXPECT_FALSE(dictionary.modified);
    const std::vector<std::pair<std::string, std::uint16_t>> expected = {
        {"a=x", 0}, {"b=x", 0}, {"d=x", 0}, {"e=x", 0}, {"g=x", 0}, {"0 new=y", 0}};
    // Word ids order the entries, and "0" and "new" were added last.
    EXPECT_EQ(dictionary_listing(dictionary), expected);
    EXPECT_TRUE(in_entry_order(dictionary));
    EXPECT_FALSE(dictionary.apply_edits({{0, {"a", "x"}}}));
    // An empty translation removes the entry just as an empty source does, which brings the 6
    // entries down to 5.
    EXPECT_TRUE(dictionary.apply_edits({{0, {"a", ""}}}));
    EXPECT_EQ(dictionary.entries.size(), 5u);
}

TEST(SetAllTerms, ChangesOnlyWhatDiffers) {
    CDynamicDictionaryDatabase dictionary;
    // With no entries nothing can differ, so the answer is false.
    EXPECT_FALSE(dictionary.set_all_terms(true));
    dictionary.add_word("a", "x", true, 0, true);
    dictionary.add_word("b", "y", false, 0, false);
    dictionary.modified = false;
    EXPECT_TRUE(dictionary.set_all_terms(true));
    EXPECT_TRUE(dictionary.modified);
    // Only the term bit is touched; the preferred mark survives both setting and clearing.
    EXPECT_EQ(dictionary.entries[0].flags, DICTIONARY_TERM_FLAG | DICTIONARY_PREFERRED_FLAG);
    EXPECT_EQ(dictionary.entries[1].flags, DICTIONARY_TERM_FLAG);
    dictionary.modified = false;
    EXPECT_FALSE(dictionary.set_all_terms(true));
    EXPECT_FALSE(dictionary.modified);
    EXPECT_TRUE(dictionary.set_all_terms(false));
    EXPECT_EQ(dictionary.entries[0].flags, DICTIONARY_PREFERRED_FLAG);
}

TEST(CopyCompacted, KeepsOnlyUsedWordsInByteOrder) {
    CDynamicDictionaryDatabase dictionary;
    dictionary.reserved = 3;
    dictionary.source_language = 2;
    dictionary.target_language = 1;
    dictionary.add_word("zebra crossing", "z", false, 0, false);
    dictionary.add_word("unused", "u", false, 0, false);
    dictionary.add_word("apple", "a", true, 5, false);
    dictionary.apply_edits({{1, {"", ""}}});  // "unused" stays in the word table
    // A duplicate source and translation, only reachable by direct insertion.
    dictionary.insert_entry(DYNAMIC_DICTIONARY_RECORD(0, 5, dictionary.encode_text("apple"), "a", "note"));
    // Id 99 has no word behind it. The compacted copy turns it into id 0, so its source reads back
    // as a single space and sorts ahead of all real words.
    dictionary.entries.push_back(DYNAMIC_DICTIONARY_RECORD(0, 0, {99}, "orphan", ""));
    // Four words, "zebra", "crossing", "unused" and "apple", plus the slot for id 0.
    ASSERT_EQ(dictionary.words.size(), 5u);

    CDynamicDictionaryDatabase target;
    // Set beforehand to show that copying leaves the target's own flag as it was.
    target.modified = true;
    dictionary.copy_compacted(target);
    EXPECT_TRUE(target.modified);
    EXPECT_EQ(target.reserved, 3);
    EXPECT_EQ(target.source_language, 2);
    EXPECT_EQ(target.target_language, 1);
    // Id 0 and the three words still in use. They are renumbered in byte order, so "apple" goes
    // from 4 to 1 and now sorts before "zebra crossing".
    ASSERT_EQ(target.words.size(), 4u);
    EXPECT_EQ(target.words.get_word(1), "apple");
    EXPECT_EQ(target.words.get_word(2), "crossing");
    EXPECT_EQ(target.words.get_word(3), "zebra");
    const std::vector<std::pair<std::string, std::uint16_t>> expected = {
        {" =orphan", 0}, {"apple=a", DICTIONARY_TERM_FLAG}, {"zebra crossing=z", 0}};
    EXPECT_EQ(dictionary_listing(target), expected);
    EXPECT_EQ(target.entries[1].part_of_speech, 5);
    EXPECT_TRUE(in_entry_order(target));
}

TEST(InsertEntry, GoesAfterEveryEntryThatDoesNotOrderAfterIt) {
    CDynamicDictionaryDatabase dictionary;
    dictionary.add_word("a", "x", false, 0, false);
    dictionary.add_word("b", "x", false, 0, false);
    const DYNAMIC_DICTIONARY_RECORD copy = dictionary.entries[0];
    dictionary.modified = false;
    // Returns the position, not a success value. The copy equals entry 0, so it goes right behind
    // it at 1 and in front of "b".
    EXPECT_EQ(dictionary.insert_entry(copy), 1u);
    EXPECT_FALSE(dictionary.modified);
    // Each record carries a pointer to its own translation text. Copying or shifting records has
    // to set it again, or it would point into another record's string.
    EXPECT_EQ(dictionary.entries[1].translation, dictionary.entries[1].translation_value.data());
}

TEST(ProjectDictionary, RemoveWordMovesTheLaterEntriesUp) {
    CDynamicDictionaryDatabase dictionary;
    for (const char* word : {"apple", "pear", "plum"}) ASSERT_TRUE(dictionary.add_word(word, "果", false, 0, false));
    dictionary.modified = false;
    // The argument is a position in the entries: with three of them the last valid one is 2, so 3
    // is refused.
    EXPECT_FALSE(dictionary.remove_word(3));
    ASSERT_TRUE(dictionary.remove_word(1));
    ASSERT_EQ(dictionary.entries.size(), 2U);
    std::string first;
    std::string second;
    dictionary.source_text(first, dictionary.entries[0]);
    dictionary.source_text(second, dictionary.entries[1]);
    EXPECT_EQ(first + " " + second, "apple plum");
    EXPECT_FALSE(dictionary.modified) << "its caller marks the change";
}

}  // namespace
}  // namespace qelt
