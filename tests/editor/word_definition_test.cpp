/*
 * Applies word-definition results to a project dictionary and checks what becomes of its entries.
 * Each case starts from the same two entries, applies one result and compares the return value,
 * the flattened entries and the modified mark. A second test checks that an entry pointer turns
 * into an index only for an entry stored in the dictionary that is asked.
 */
#include "editor/word_definition.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

// "word=translation/part of speech*" for each entry, * marking a term, in entry order.
std::vector<std::string> listing(const CDynamicDictionaryDatabase& dictionary) {
    std::vector<std::string> result;
    std::string word;
    for (const DYNAMIC_DICTIONARY_RECORD& entry : dictionary.entries) {
        // The word is fetched through the dictionary, not read from the entry, into one string
        // reused by the whole loop.
        dictionary.source_text(word, entry);
        result.push_back(word + "=" + entry.translation_value + "/" + std::to_string(entry.part_of_speech) +
                         ((entry.flags & DICTIONARY_TERM_FLAG) != 0 ? "*" : ""));
    }
    return result;
}

TEST(WordDefinition, AddChangeAndDeleteTheProjectDictionarysEntries) {
    struct Case {
        const char* name;
        // Position of the edited entry, or nullopt for none. With two entries, index 2 is just
        // past the end and must change nothing.
        std::optional<std::size_t> index;
        int result;
        WORD_DEFINITION definition;
        // Expected as the return value and also as the modified mark, so a call that alters
        // nothing must not mark the dictionary.
        bool changed;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"add", std::nullopt, WORD_DEFINITION_ADD, {"pear", "梨", 17}, true,
         {"apple=苹果/0*", "bank=银行/0", "pear=梨/17"}},
        {"change to the same", 0, WORD_DEFINITION_CHANGE, {"apple", "苹果", 0}, false, {"apple=苹果/0*", "bank=银行/0"}},
        {"change keeps the term mark", 0, WORD_DEFINITION_CHANGE, {"apple", "苹果公司", 0}, true,
         {"apple=苹果公司/0*", "bank=银行/0"}},
        {"change of the part of speech", 1, WORD_DEFINITION_CHANGE, {"bank", "银行", 17}, true,
         {"apple=苹果/0*", "bank=银行/17"}},
        {"delete", 1, WORD_DEFINITION_DELETE, {"bank", "银行", 0}, true, {"apple=苹果/0*"}},
        {"delete without an entry", std::nullopt, WORD_DEFINITION_DELETE, {"bank", "银行", 0}, false,
         {"apple=苹果/0*", "bank=银行/0"}},
        {"an entry no longer in the list", 2, WORD_DEFINITION_DELETE, {"bank", "银行", 0}, false,
         {"apple=苹果/0*", "bank=银行/0"}},
        {"closed", 0, 0, {"apple", "梨", 0}, false, {"apple=苹果/0*", "bank=银行/0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDynamicDictionaryDatabase dictionary;
        ASSERT_TRUE(dictionary.add_word("apple", "苹果", true, 0, false));
        ASSERT_TRUE(dictionary.add_word("bank", "银行", false, 0, false));
        // Cleared after the setup, so a mark found below comes from the applied definition.
        dictionary.modified = false;
        EXPECT_EQ(apply_word_definition(dictionary, c.index, c.result, c.definition), c.changed);
        EXPECT_EQ(listing(dictionary), c.entries);
        EXPECT_EQ(dictionary.modified, c.changed);
    }
}

TEST(WordDefinition, OnlyEntriesOfTheDictionaryItselfHaveAnIndex) {
    CDynamicDictionaryDatabase dictionary;
    CDynamicDictionaryDatabase other;
    ASSERT_TRUE(dictionary.add_word("apple", "苹果", false, 0, false));
    ASSERT_TRUE(other.add_word("apple", "苹果", false, 0, false));
    EXPECT_EQ(project_entry_index(dictionary, &dictionary.entries[0]), 0U);
    // Both dictionaries hold the same word and translation, so a search by content would give 0
    // here; the entry must belong to the dictionary itself.
    EXPECT_EQ(project_entry_index(dictionary, &other.entries[0]), std::nullopt);
    EXPECT_EQ(project_entry_index(dictionary, nullptr), std::nullopt);
}

}  // namespace
}  // namespace qelt
