/*
 * Checks the registry that hands out one language support per id, the table of language names, and
 * the default support that stands in for id 0 and unknown ids. Supports and segment rules are
 * shared by the whole process, so an id requested in one test stays created for the next. The
 * rules test therefore depends on id 5 being untouched until its rules are loaded.
 */
#include "text/language_support.h"

#include <thread>

#include <gtest/gtest.h>

#include "base/binary_io.h"
#include "testing/test_home.h"

namespace qelt {
namespace {

TEST(LanguageSupportRegistry, NoLanguageAndUnknownIdsShareTheDefaultSupport) {
    CLanguageSupport* none = get_language_support(0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(get_language_support(9), none);
    EXPECT_EQ(get_language_support(0xFFFF), none);
    EXPECT_EQ(find_created_language_support(9), none);
    EXPECT_NE(dynamic_cast<CDefaultLanguageSupport*>(none), nullptr);
}

TEST(LanguageSupportRegistry, EachLanguageIsCreatedOnceForAllThreads) {
    // The vector has its full size before the threads start and each thread writes its own
    // element, so the writes need no lock. The lambda copies k because the loop goes on changing
    // it.
    std::vector<CLanguageSupport*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < seen.size(); ++k)
        threads.emplace_back([&seen, k] { seen[k] = get_language_support(2); });
    for (std::thread& thread : threads)
        thread.join();
    for (CLanguageSupport* support : seen)
        EXPECT_EQ(support, seen[0]);
    EXPECT_EQ(get_language_support(2), seen[0]);
    EXPECT_NE(seen[0], get_language_support(0));
}

TEST(LanguageSupportRegistry, ASupportCreatedAfterLoadingRulesHasThemCompiled) {
    testing::TestHome home;
    std::filesystem::create_directory(home.path() / ".qelt");
    // The image holds the magic, the number of languages, then the language id, its rule count and
    // one rule: a flags word and two strings, the second empty because nothing is required after
    // the semicolon.
    std::string image = "SEGM";
    append_u16(image, 1);
    append_u16(image, 5);  // language
    append_u16(image, 1);  // one rule
    append_u16(image, 1);  // break
    append_wide_string(image, u";");
    append_wide_string(image, u"");
    testing::write_file_bytes(home.path() / ".qelt" / "segment.rule", image);
    ASSERT_TRUE(load_segment_rules());
    // find_created_language_support only looks, while get_language_support creates. The order
    // matters: the support must first come into being after the load, or the test would not show
    // that creation picks up the stored rules.
    ASSERT_EQ(find_created_language_support(5), nullptr) << "no other test may create language 5";
    EXPECT_EQ(get_language_support(5)->segment_rules()->size(), 1u);
}

TEST(LanguageNames, TableAndLookup) {
    EXPECT_EQ(std::u16string(get_language_name(4)), u"日语");
    EXPECT_EQ(std::u16string(get_language_name(1)), u"简体中文");
    EXPECT_EQ(get_language_name(0), nullptr);
    EXPECT_EQ(get_language_name(9), nullptr);
    // The rows follow their own order, not the ids: Korean is id 5 but stands in row 6. The last
    // row has id 0 and a null name.
    const std::uint32_t order[] = {1, 2, 4, 3, 6, 7, 5, 8, 0};
    for (size_t row = 0; row < language_table.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(language_table[row].id, order[row]);
    }
    EXPECT_EQ(language_table[8].name, nullptr);
    EXPECT_EQ(std::u16string(language_table[6].name), u"韩语");
}

TEST(DefaultLanguageSupport, TheWholeTextIsOneSentence) {
    const CLanguageSupport& support = *get_language_support(0);
    // Stale offsets show that the output is replaced, also when the text is empty and the result
    // is 0.
    std::vector<size_t> starts{7, 8};
    for (const bool breaks : {false, true}) {
        EXPECT_EQ(support.split_sentences(starts, "", breaks), 0u);
        EXPECT_TRUE(starts.empty());
        EXPECT_EQ(support.split_sentences(starts, "a\nb", breaks), 1u);
        EXPECT_EQ(starts, std::vector<size_t>{0});
    }
}

TEST(DefaultLanguageSupport, BaseOperationsKnowNothingOfWords) {
    const CLanguageSupport& support = *get_language_support(0);
    std::set<std::string> forms{"stale"};
    support.get_case_variants(forms, "");
    EXPECT_EQ(forms, std::set<std::string>{""});
    support.get_word_forms(forms, "Word");
    EXPECT_EQ(forms, std::set<std::string>{"Word"});
    std::set<std::pair<std::string, int>> kinds;
    support.get_word_forms_with_kinds(kinds, "w");
    EXPECT_EQ(kinds, (std::set<std::pair<std::string, int>>{{"w", 0}}));
    // Unlike the calls above, this one leaves its output as it was, so the 0 returned is the only
    // sign that nothing was found.
    std::vector<std::uint32_t> classes{3, 4};
    EXPECT_EQ(support.get_lexicon_entry_classes(classes, nullptr), 0u);
    EXPECT_EQ(classes, (std::vector<std::uint32_t>{3, 4}));
    EXPECT_EQ(support.get_word_char_class(), nullptr);
    EXPECT_FALSE(support.is_word_char(u'a'));
    EXPECT_FALSE(support.matches_language_code("en"));
    EXPECT_EQ(support.wraps_at_word_boundaries(), 1);
    EXPECT_TRUE(support.uses_spaces_between_words());
    EXPECT_EQ(support.get_lexicon(), nullptr);
    EXPECT_EQ(support.get_morphology_dictionary(), nullptr);
}

}  // namespace
}  // namespace qelt
