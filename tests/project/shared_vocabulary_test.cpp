/*
 * A copied vocabulary shares one word table with its original and takes a table of its own on its
 * first real change. The tests watch the address of table() to see when that happens, and compare
 * words and ids to see that the original keeps its content.
 */
#include "project/shared_vocabulary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace qelt {
namespace {

// Ids are given in the order of adding, starting at 1, so red and apple get 1 and 2.
CSharedVocabulary shared_vocabulary_of(std::initializer_list<std::string_view> words) {
    CSharedVocabulary vocabulary;
    for (const std::string_view word : words) vocabulary.get_word_id(word, true);
    return vocabulary;
}

std::vector<std::string_view> shared_words_of(const CSharedVocabulary& vocabulary) {
    std::vector<std::string_view> words;
    // Starts at 1 because id 0 means not found. size() counts that slot too and is 1 for an empty
    // vocabulary.
    for (std::uint32_t id = 1; id < vocabulary.size(); ++id) words.push_back(vocabulary.get_word(id));
    return words;
}

TEST(SharedVocabularyTest, ACopySharesTheWordsUntilItAddsOne) {
    const CSharedVocabulary original = shared_vocabulary_of({"red", "apple"});
    CSharedVocabulary copy = original;
    EXPECT_EQ(&copy.table(), &original.table());

    // Words the table holds, asked for with or without adding, leave it shared.
    EXPECT_EQ(copy.get_word_id("apple", true), 2u);
    EXPECT_EQ(copy.get_word_id("pear", false), 0u);
    EXPECT_EQ(&copy.table(), &original.table());

    EXPECT_EQ(copy.get_word_id("pear", true), 3u);
    EXPECT_NE(&copy.table(), &original.table());
    EXPECT_EQ(shared_words_of(copy), (std::vector<std::string_view>{"red", "apple", "pear"}));
    EXPECT_EQ(shared_words_of(original), (std::vector<std::string_view>{"red", "apple"}));
    EXPECT_EQ(original.find_word_id("pear"), 0u);
}

TEST(SharedVocabularyTest, AVocabularyOfItsOwnChangesInPlace) {
    CSharedVocabulary vocabulary = shared_vocabulary_of({"red"});
    const CDynamicVocabulyTable* table = &vocabulary.table();
    vocabulary.get_word_id("apple", true);
    EXPECT_EQ(&vocabulary.edit(), table);
    // With no other owner, clearing empties the table and keeps it at the same address.
    vocabulary.clear();
    EXPECT_EQ(&vocabulary.table(), table);
    EXPECT_EQ(vocabulary.size(), 1u);
}

TEST(SharedVocabularyTest, ChangesOfACopyLeaveTheOriginalWhole) {
    struct CASE {
        const char* name;
        void (*change)(CSharedVocabulary&);
        std::vector<std::string_view> expected;
    };
    const CASE cases[] = {
        {"clear", [](CSharedVocabulary& v) { v.clear(); }, {}},
        {"clear, then add", [](CSharedVocabulary& v) { v.clear(), v.get_word_id("fig", true); }, {"fig"}},
        {"edit", [](CSharedVocabulary& v) { v.edit().get_word_id("fig", true); }, {"red", "apple", "fig"}},
        {"renumber",
         [](CSharedVocabulary& v) {
             std::vector<std::uint32_t> old_to_new;
             // Swaps the two ids, so red goes from 1 to 2 and apple from 2 to 1. The original must
             // keep apple at 2, which the last check looks up.
             v.renumber(old_to_new);
         },
         {"apple", "red"}},
        {"moved from",
         [](CSharedVocabulary& v) {
             // The vocabulary moved from must stay usable and keep its words, so the next added
             // word comes third instead of starting an empty vocabulary.
             CSharedVocabulary taken = std::move(v);
             v.get_word_id("fig", true);
         },
         {"red", "apple", "fig"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const CSharedVocabulary original = shared_vocabulary_of({"red", "apple"});
        CSharedVocabulary copy = original;
        c.change(copy);
        EXPECT_EQ(shared_words_of(copy), c.expected);
        EXPECT_EQ(shared_words_of(original), (std::vector<std::string_view>{"red", "apple"}));
        EXPECT_EQ(original.find_word_id("apple"), 2u);
    }
}

}  // namespace
}  // namespace qelt
