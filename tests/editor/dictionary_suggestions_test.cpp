/*
 * Checks how dictionary matches become suggestions for the editor. CEntries imitates the result of
 * a parse: it stores records and maps token spans to the matches found there. The completion tests
 * turn that map into sorted candidates and filter them by prefix, while the popup test passes
 * entry pointers directly.
 */
#include "editor/dictionary_suggestions.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace qelt {
namespace {

// Entries placed at token positions, as a parse reports them.
class CEntries {
public:
    const DICTIONARY_ENTRY* add(std::string translation) {
        return &records_.emplace_back(DICTIONARY_TERM_FLAG, 0, WORD_ID_STRING{1}, std::move(translation), "");
    }
    void place(std::uint64_t position, std::vector<std::string> translations) {
        for (std::string& translation : translations)
            matches[{position, position}].push_back({&dictionary, add(std::move(translation))});
    }

    CDynamicDictionaryDatabase dictionary;
    std::map<TERM_SPAN, std::vector<TERM_MATCH>> matches;

private:
    // A deque, because appending to it leaves existing elements where they are, and the matches
    // hold pointers to them.
    std::deque<DYNAMIC_DICTIONARY_RECORD> records_;
};

TEST(DictionarySuggestions, CompletionCandidatesAndTheirLists) {
    CEntries parse;
    parse.place(0, {"abd", "Abc", "bank (note) [n.]"});
    parse.place(1, {"abd", "(only a note)", "AB", "ab", "Ab"});
    const auto candidates = build_completion_candidates(parse.matches);
    // Notes and codes are cut off, so "bank (note) [n.]" gives "bank" and "(only a note)" gives
    // nothing. "abd" is placed twice and listed once. The order follows the upper-case key, then
    // the text itself.
    const std::vector<COMPLETION_CANDIDATE> expected = {
        {"AB", "AB"}, {"Ab", "AB"}, {"ab", "AB"}, {"Abc", "ABC"}, {"abd", "ABD"}, {"bank", "BANK"},
    };
    EXPECT_EQ(candidates, expected);

    struct Case {
        const char* prefix;
        const char* list;
    };
    const Case cases[] = {
        {"abc", "Abc"}, {"ab", "AB\tAb\tab\tAbc\tabd"}, {"ABD", "abd"}, {"abx", ""},
        {"b", "bank"},  {"bank ", ""},                  {"", ""},       {"z", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        EXPECT_EQ(completion_list(candidates, c.prefix), c.list);
    }
}

TEST(DictionarySuggestions, TypingAbListsBothThenXClosesTheList) {
    CEntries parse;
    parse.place(0, {"Abc", "abd"});
    const auto candidates = build_completion_candidates(parse.matches);
    EXPECT_EQ(completion_list(candidates, "a"), "Abc\tabd");
    EXPECT_EQ(completion_list(candidates, "ab"), "Abc\tabd");
    EXPECT_EQ(completion_list(candidates, "abx"), "");
}

TEST(DictionarySuggestions, PopupListsEachTranslationOnceAndAtMost25) {
    CEntries entries;
    std::vector<const DICTIONARY_ENTRY*> found;
    // Numbers 0 to 29 come once and 0 to 9 again. With the extra "译0" and the empty entry, 30
    // distinct texts remain, of which the first 25 are kept.
    for (int i = 0; i < 40; ++i)
        found.push_back(entries.add("译" + std::to_string(i % 30)));
    found.insert(found.begin() + 1, entries.add("译0"));
    found.push_back(entries.add(""));
    const auto translations = popup_translations(found);
    ASSERT_EQ(translations.size(), POPUP_TRANSLATION_LIMIT);
    EXPECT_EQ(translations[0], u"译0");
    EXPECT_EQ(translations[1], u"译1");
    EXPECT_EQ(translations[24], u"译24");
    EXPECT_TRUE(popup_translations({}).empty());  // nothing found: the popup hides
}

}  // namespace
}  // namespace qelt
