/*
 * Checks that CPublishedDictionary lets readers keep using a dictionary while it is edited. edit()
 * hands its callback a copy of the current dictionary and publishes that copy when the callback
 * returns true or marks it modified; snapshot() hands out the current one, which stays as it was
 * when edits follow. Some tests check this on one thread, comparing listings and also addresses to
 * see what a copy shares with its source. Others run reader threads against edits, with gates that
 * fix the order of steps or end the readers.
 */
#include "project/published_dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/gate.h"

namespace qelt {
namespace {

std::vector<std::string> published_listing(const CDynamicDictionaryDatabase& dictionary) {
    std::vector<std::string> pairs;
    std::string source;
    for (const DYNAMIC_DICTIONARY_RECORD& entry : dictionary.entries)
        pairs.push_back(dictionary.source_text(source, entry) + std::string("=") + entry.translation_value);
    return pairs;
}

// Adds the pair unless it is there, keeping the entries in source order; true when added.
bool add_published_entry(CDynamicDictionaryDatabase& dictionary, std::string_view source, std::string_view translation) {
    WORD_ID_STRING ids;
    // Encoding into a dictionary that can be changed gives unknown words new ids; the entry stores
    // these ids as its source.
    if (!dictionary.encode(ids, source)) return false;
    // A pair counts as present only when both source and translation match, so one source may have
    // several translations.
    for (const DYNAMIC_DICTIONARY_RECORD& entry : dictionary.entries) {
        if (entry.source_ids == ids && entry.translation_value == translation) return false;
    }
    dictionary.entries.emplace_back(0, 0, ids, std::string(translation), "");
    // The new entry was appended last; the stable sort moves it to its place and keeps entries
    // with equal ids in the order they were added.
    dictionary.entries.stable_sort([](const auto& a, const auto& b) { return compare_word_ids(a.ids(), b.ids()) < 0; });
    return true;
}

bool add_to_published(CPublishedDictionary& published, std::string_view source, std::string_view translation) {
    return published.edit([&](CDynamicDictionaryDatabase& dictionary) { return add_published_entry(dictionary, source, translation); });
}

TEST(PublishedDictionaryTest, AnEditPublishesAChangedCopyAndLeavesTheOldSnapshotWhole) {
    CPublishedDictionary published;
    ASSERT_TRUE(add_to_published(published, "red apple", "红苹果"));
    EXPECT_TRUE(published.modified);
    // Cleared so that the mark seen further down can only come from the second edit.
    published.modified = false;
    const DICTIONARY_SNAPSHOT before = published.snapshot();

    ASSERT_TRUE(add_to_published(published, "green pear", "青梨"));
    const DICTIONARY_SNAPSHOT after = published.snapshot();
    EXPECT_NE(before, after);
    EXPECT_TRUE(published.modified);
    EXPECT_EQ(published_listing(*before), std::vector<std::string>{"red apple=红苹果"});
    EXPECT_EQ(before->get_word_id("pear"), 0u) << "the copy's new words stay in the copy";
    EXPECT_EQ(published_listing(*after), (std::vector<std::string>{"red apple=红苹果", "green pear=青梨"}));
    EXPECT_EQ(after->get_word_id("apple"), before->get_word_id("apple")) << "the copy keeps the word ids";
}

TEST(PublishedDictionaryTest, AnEditThatChangesNothingPublishesNothing) {
    CPublishedDictionary published;
    ASSERT_TRUE(add_to_published(published, "pear", "梨"));
    published.modified = false;
    const DICTIONARY_SNAPSHOT before = published.snapshot();
    EXPECT_FALSE(add_to_published(published, "pear", "梨"));
    // This callback gives its copy new words but returns false and leaves modified alone, so edit
    // drops the copy, words included, and returns false as well.
    EXPECT_FALSE(published.edit([](CDynamicDictionaryDatabase& dictionary) {
        WORD_ID_STRING ids;
        dictionary.encode(ids, "unused words");
        return false;
    }));
    EXPECT_EQ(published.snapshot(), before);
    EXPECT_EQ(before->get_word_id("unused"), 0u);
    EXPECT_FALSE(published.modified);
}

TEST(PublishedDictionaryTest, AChangeThatOnlyMarksTheCopyModifiedIsPublished) {
    CPublishedDictionary published;
    ASSERT_TRUE(add_to_published(published, "pear", "梨"));
    const DICTIONARY_SNAPSHOT before = published.snapshot();
    // The callback returns false here, yet edit returns true: its result tells whether a copy was
    // published, not what the callback returned.
    EXPECT_TRUE(published.edit([](CDynamicDictionaryDatabase& dictionary) {
        dictionary.entries.edit(0).flags |= DICTIONARY_TERM_FLAG;
        dictionary.modified = true;
        return false;
    }));
    EXPECT_NE(published.snapshot()->entries[0].flags & DICTIONARY_TERM_FLAG, 0);
    EXPECT_EQ(before->entries[0].flags & DICTIONARY_TERM_FLAG, 0);
}

TEST(PublishedDictionaryTest, AnEditCopiesOnlyTheEntriesItChanges) {
    CPublishedDictionary published;
    for (const char* source : {"apple", "pear", "plum"}) ASSERT_TRUE(add_to_published(published, source, "水果"));
    const DICTIONARY_SNAPSHOT before = published.snapshot();
    ASSERT_TRUE(published.edit([](CDynamicDictionaryDatabase& dictionary) {
        // Index 1 is pear, because word ids grow in the order the words arrive. entries.edit(1)
        // makes this record the copy's own before it is written, as the address checks below show.
        DYNAMIC_DICTIONARY_RECORD& pear = dictionary.entries.edit(1);
        pear.translation_value = "梨";
        // The views of a record must be renewed after its strings change, or translation_text()
        // could still refer to the former text.
        pear.update_views();
        return true;
    }));
    const DICTIONARY_SNAPSHOT after = published.snapshot();
    // Equal addresses prove that untouched entries are shared, not copied to equal values.
    EXPECT_EQ(&after->entries[0], &before->entries[0]);
    EXPECT_EQ(&after->entries[2], &before->entries[2]);
    EXPECT_NE(&after->entries[1], &before->entries[1]);
    EXPECT_EQ(published_listing(*before), (std::vector<std::string>{"apple=水果", "pear=水果", "plum=水果"}));
    EXPECT_EQ(published_listing(*after), (std::vector<std::string>{"apple=水果", "pear=梨", "plum=水果"}));
    EXPECT_EQ(after->entries[1].translation_text(), "梨") << "the copied entry's views point at its own values";

    // An added entry goes into the copy alone; the entries around it stay shared.
    ASSERT_TRUE(add_to_published(published, "fig", "无花果"));
    EXPECT_EQ(published_listing(*after), (std::vector<std::string>{"apple=水果", "pear=梨", "plum=水果"}));
    // fig has the newest word id and so sorts last, to index 3; plum keeps index 2 and its
    // address.
    ASSERT_EQ(published.snapshot()->entries.size(), 4u);
    EXPECT_EQ(&published.snapshot()->entries[2], &after->entries[2]);
}

TEST(PublishedDictionaryTest, AnEditSharesTheWordsUnlessItAddsOne) {
    CPublishedDictionary published;
    ASSERT_TRUE(add_to_published(published, "red apple", "红苹果"));
    const DICTIONARY_SNAPSHOT before = published.snapshot();
    // The word apple came in with "red apple", so this edit adds an entry but no word, and the
    // word table stays shared.
    ASSERT_TRUE(add_to_published(published, "apple", "苹果"));
    const DICTIONARY_SNAPSHOT known = published.snapshot();
    EXPECT_EQ(&known->words.table(), &before->words.table());

    ASSERT_TRUE(add_to_published(published, "green apple", "青苹果"));
    const DICTIONARY_SNAPSHOT added = published.snapshot();
    EXPECT_NE(&added->words.table(), &known->words.table());
    EXPECT_EQ(known->get_word_id("green"), 0u);
    // Entries sort by word ids, which follow the order the words came in.
    EXPECT_EQ(published_listing(*known), (std::vector<std::string>{"red apple=红苹果", "apple=苹果"}));
    // green came in after red and apple, so its id is the highest and "green apple" sorts last,
    // though by the alphabet it would stand between the other two.
    EXPECT_EQ(published_listing(*added),
              (std::vector<std::string>{"red apple=红苹果", "apple=苹果", "green apple=青苹果"}));
}

TEST(PublishedDictionaryTest, EncodingAPublishedDictionaryNeverAddsWords) {
    CPublishedDictionary published;
    ASSERT_TRUE(add_to_published(published, "red apple", "红苹果"));
    const DICTIONARY_SNAPSHOT snapshot = published.snapshot();
    const std::size_t words = snapshot->words.size();
    WORD_ID_STRING ids;
    EXPECT_TRUE(snapshot->encode(ids, "apple  red"));
    EXPECT_EQ(ids, (WORD_ID_STRING{snapshot->get_word_id("apple"), 0, snapshot->get_word_id("red")}));
    // wine is unknown and a snapshot cannot take new words, so encode fails instead of giving it
    // an id.
    EXPECT_FALSE(snapshot->encode(ids, "red wine"));
    EXPECT_EQ(snapshot->words.size(), words);
}

// A reader holds an old snapshot at a gate while the window thread publishes an edit: it still
// sees the whole old dictionary, and the snapshot it takes next is the new one.
TEST(PublishedDictionaryTest, AReaderHeldOnAnOldSnapshotSeesItWholeAndTheNextReadSeesTheEdit) {
    CPublishedDictionary published;
    ASSERT_TRUE(add_to_published(published, "apple", "苹果"));
    testing::CGate taken;
    testing::CGate go_on;
    std::vector<std::string> held_sees;
    std::vector<std::string> next_sees;
    std::thread reader([&] {
        // held owns the old dictionary, which keeps the entry pointer found below valid after the
        // edit has published another one.
        const DICTIONARY_SNAPSHOT held = published.snapshot();
        std::vector<const DICTIONARY_ENTRY*> found;
        WORD_ID_STRING ids;
        held->encode(ids, "apple");
        held->find_entries(ids, found);
        const DICTIONARY_ENTRY* entry = found.empty() ? nullptr : found.front();
        taken.open();
        go_on.wait();
        held_sees = published_listing(*held);
        if (entry != nullptr) held_sees.emplace_back(entry->translation_text());
        next_sees = published_listing(*published.snapshot());
    });
    // Waiting here makes sure the reader has its snapshot and entry before the edit starts; go_on
    // then holds it until the edit is published.
    taken.wait();
    ASSERT_TRUE(published.edit([](CDynamicDictionaryDatabase& dictionary) {
        dictionary.entries.clear();
        dictionary.words.clear();
        return add_published_entry(dictionary, "pear", "梨");
    }));
    go_on.open();
    // The reader writes both result vectors without a lock, so they may be read only after the
    // join.
    reader.join();
    EXPECT_EQ(held_sees, (std::vector<std::string>{"apple=苹果", "苹果"}));
    EXPECT_EQ(next_sees, std::vector<std::string>{"pear=梨"});
}

// Readers walking snapshots while edits publish one after another (run under ThreadSanitizer):
// every snapshot a reader takes is a whole dictionary of some edit, never a half-made one.
TEST(PublishedDictionaryTest, ReadersDuringManyEditsSeeOnlyWholeDictionaries) {
    CPublishedDictionary published;
    constexpr int kEdits = 200;
    std::vector<std::thread> readers;
    std::vector<std::string> broken;
    std::mutex broken_lock;
    testing::CGate done;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            for (bool last = false; !last;) {
                // done is read before the snapshot is taken, so a reader that sees it open still
                // checks one more snapshot, which is then the final one.
                last = done.is_open();
                const DICTIONARY_SNAPSHOT snapshot = published.snapshot();
                // Edit n leaves the words w0 … wn-1, each translated "tn".
                const std::size_t count = snapshot->entries.size();
                std::string source;
                // The number of entries tells which edit made the snapshot: 3 entries must all
                // read t3, and a single t2 among them would show a half-made edit. Before the
                // first edit there is nothing to check.
                for (const DYNAMIC_DICTIONARY_RECORD& entry : snapshot->entries) {
                    if (entry.translation_value != "t" + std::to_string(count)) {
                        const std::lock_guard lock(broken_lock);
                        broken.push_back(snapshot->source_text(source, entry));
                    }
                }
            }
        });
    }
    for (int n = 1; n <= kEdits; ++n) {
        published.edit([n](CDynamicDictionaryDatabase& dictionary) {
            for (std::size_t i = 0; i < dictionary.entries.size(); ++i) {
                DYNAMIC_DICTIONARY_RECORD& entry = dictionary.entries.edit(i);
                entry.translation_value = "t" + std::to_string(n);
                entry.update_views();
            }
            return add_published_entry(dictionary, "w" + std::to_string(n - 1), "t" + std::to_string(n));
        });
    }
    done.open();
    for (std::thread& reader : readers) reader.join();
    EXPECT_TRUE(broken.empty());
    EXPECT_EQ(published.snapshot()->entries.size(), static_cast<std::size_t>(kEdits));
}

// Puts the entry at its place in source order; its translation begins with its source.
void insert_published_entry(CDynamicDictionaryDatabase& dictionary, const std::string& source, const std::string& translation) {
    WORD_ID_STRING ids;
    ASSERT_TRUE(dictionary.encode(ids, source));
    const auto at = lower_bound_entries(dictionary.entries.begin(), dictionary.entries.end(), ids);
    dictionary.entries.insert(at, DYNAMIC_DICTIONARY_RECORD(0, 0, ids, translation, ""));
}

// A word of letters alone, so that it stays one word: the head, then n in base 26.
std::string lettered_word(char head, int n) {
    std::string word(1, head);
    do word += static_cast<char>('a' + n % 26);
    while ((n /= 26) != 0);
    return word;
}

// The edits below translate a source as itself, followed by "/n" for every edit n of it.
bool translates_its_source(std::string_view translation, std::string_view source) {
    return translation.starts_with(source) &&
           (translation.size() == source.size() || translation[source.size()] == '/');
}

// What a reader finds wrong in a snapshot: entries whose translation is not their source's, and
// a looked-up word that finds another word's entry.
std::vector<std::string> broken_entries(const CDynamicDictionaryDatabase& dictionary, int lookup) {
    std::vector<std::string> broken;
    std::string source;
    for (const DYNAMIC_DICTIONARY_RECORD& entry : dictionary.entries) {
        if (!translates_its_source(entry.translation_value, dictionary.source_text(source, entry)))
            broken.push_back(source);
    }
    const std::string word = lettered_word('w', lookup);
    WORD_ID_STRING ids;
    std::vector<const DICTIONARY_ENTRY*> found;
    // A word that is unknown or has no entry left is not reported, since an edit may have removed
    // it.
    if (dictionary.encode(ids, word)) dictionary.find_entries(ids, found);
    for (const DICTIONARY_ENTRY* entry : found) {
        if (!translates_its_source(entry->translation_text(), word)) broken.push_back(word);
    }
    return broken;
}

// Readers walk and search a dictionary of many chunks while edits change one entry each, add
// entries with new words and remove others (run under ThreadSanitizer: the snapshots share
// chunks, entries and words): every entry a reader sees is whole, whatever edit it comes from.
TEST(PublishedDictionaryTest, ReadersOfManyChunksSeeWholeEntriesWhileEditsChangeAFew) {
    constexpr int kEntries = 3000;
    constexpr int kEdits = 300;
    CPublishedDictionary published;
    published.edit([](CDynamicDictionaryDatabase& dictionary) {
        for (int i = 0; i < kEntries; ++i) {
            const std::string word = lettered_word('w', i);
            insert_published_entry(dictionary, word, word);
        }
        return true;
    });
    std::vector<std::string> broken;
    std::mutex broken_lock;
    testing::CGate done;
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&, r] {
            for (int round = r; !done.is_open(); ++round) {
                // The temporary snapshot lives to the end of this statement, so the dictionary
                // stays alive through the check, and the lock is taken only to merge results.
                // Lookups go 0, 37, 74 and so on, wrapping at 3000; reader 1 starts one step
                // ahead.
                std::vector<std::string> found = broken_entries(*published.snapshot(), round * 37 % kEntries);
                const std::lock_guard lock(broken_lock);
                broken.insert(broken.end(), found.begin(), found.end());
            }
        });
    }
    for (int n = 1; n <= kEdits; ++n) {
        published.edit([n](CDynamicDictionaryDatabase& dictionary) {
            // Multiplying by 7919 spreads the edits over the dictionary: n = 1 changes entry 1919
            // of 3000, n = 2 entry 838.
            const std::size_t at = static_cast<std::size_t>(n) * 7919 % dictionary.entries.size();
            DYNAMIC_DICTIONARY_RECORD& entry = dictionary.entries.edit(at);
            entry.translation_value += "/" + std::to_string(n);
            entry.update_views();
            // The head x makes these words new, so every third edit also has to give the copy its
            // own word table.
            if (n % 3 == 0) insert_published_entry(dictionary, lettered_word('x', n), lettered_word('x', n));
            if (n % 5 == 0)
                dictionary.entries.erase(dictionary.entries.begin() +
                                         static_cast<std::ptrdiff_t>(static_cast<std::size_t>(n) * 31 % dictionary.entries.size()));
            return true;
        });
    }
    done.open();
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(broken, std::vector<std::string>{});
    const DICTIONARY_SNAPSHOT last = published.snapshot();
    // 3000 entries, plus 300 / 3 = 100 added, minus 300 / 5 = 60 removed, leaves 3040.
    EXPECT_EQ(last->entries.size(), static_cast<std::size_t>(kEntries + kEdits / 3 - kEdits / 5));
    EXPECT_EQ(broken_entries(*last, 0), std::vector<std::string>{});
}

TEST(PublishedDictionaryTest, ReplacingKeepsTheModifiedMark) {
    CPublishedDictionary published;
    auto loaded = std::make_shared<CDynamicDictionaryDatabase>();
    add_published_entry(*loaded, "pear", "梨");
    // replace publishes the object itself, not a copy, as the pointer comparison shows, so loaded
    // must not be changed after this. Unlike an edit it does not set modified.
    published.replace(loaded);
    EXPECT_EQ(published.snapshot(), loaded);
    EXPECT_FALSE(published.modified);
}

}  // namespace
}  // namespace qelt
