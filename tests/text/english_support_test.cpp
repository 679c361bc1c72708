/*
 * Checks the English language support as its callers use it: case variants, word forms, language
 * codes and sentence splitting. The fixture writes a small model, a stored zip with an
 * abbreviation list and a lexicon, and each test makes its own support from that file or from one
 * that is missing. Word forms join case variants with what the lexicon knows. Sentence starts come
 * from the splitter, which heeds the abbreviations, and are then changed by the segmentation
 * rules.
 */
#include "text/english_support.h"

#include <gtest/gtest.h>

#include "lexicon_images.h"
#include "testing/stored_zip.h"
#include "testing/temp_dir.h"
#include "text/abbreviation_table.h"

#include <thread>

namespace qelt {
namespace {

constexpr MORPH_TAG noun_tag = 0x01000000;
constexpr MORPH_TAG verb_tag = 0x03000000;

// GoogleTest makes a new fixture for each test, so every test has its own folder and model file
// and may add files without disturbing the others. folder_ is ready before the constructor body
// runs, which model_file() depends on.
class EnglishSupportTest : public ::testing::Test {
protected:
    EnglishSupportTest() {
        const std::string lexicon = testing::make_english_lexicon_image({
            {"dog", "go", "went", "gone"},
            {{"dog", noun_tag}, {"go", verb_tag}},
            {{verb_tag | 3 << 16, "go", "went"}, {verb_tag | 4 << 16, "go", "gone"}},
        });
        testing::write_file_bytes(model_file(),
                                  testing::make_stored_zip({{"abbr.txt", "Mr\r\n  Dr \n\ne.g\n"}, {"english.lex", lexicon}}));
    }

    std::filesystem::path model_file() const { return folder_ / "english.model"; }

    testing::TempDir folder_;
};

TEST_F(EnglishSupportTest, LoadsAbbreviationsAndLexicon) {
    // The path given first does not exist, so the abbreviations can only come from the explicit
    // load. They are trimmed, and the blank line is skipped.
    CEnglishSupport support(folder_ / "missing.model");
    EXPECT_TRUE(support.load_model(model_file()));
    EXPECT_EQ(support.model_abbreviations(), (ABBREVIATION_SET{"Dr", "Mr", "e.g"}));
}

TEST_F(EnglishSupportTest, CaseVariantsAreAscii) {
    const CEnglishSupport support(model_file());
    struct Case {
        const char* word;
        std::set<std::string> variants;
    };
    // Only a word that starts with a small ASCII letter widens to capitalised and upper case; one
    // that starts with a capital gains just the lower-case form. The é of "éclair" is outside
    // ASCII, so nothing changes. Its literal is split because the c that follows would be read as
    // another hex digit.
    const Case cases[] = {
        {"Paris", {"Paris", "paris"}},
        {"nasa", {"nasa", "Nasa", "NASA"}},
        {"\xC3\xA9" "clair", {"\xC3\xA9" "clair"}},
        {"A", {"A", "a"}},
        {"3D", {"3D"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        std::set<std::string> variants{"stale"};
        support.get_case_variants(variants, c.word);
        EXPECT_EQ(variants, c.variants);
    }
}

TEST_F(EnglishSupportTest, WordFormsWidenByCaseAndLexicon) {
    const CEnglishSupport support(model_file());
    std::set<std::string> forms;
    support.get_word_forms(forms, "dog");
    EXPECT_EQ(forms, (std::set<std::string>{"DOG", "Dog", "dog", "dogs"}));
    support.get_word_forms(forms, "dogs");
    // Case variants are made for the word asked for and not for its lemma, so "dog" appears here
    // without "Dog" or "DOG".
    EXPECT_EQ(forms, (std::set<std::string>{"DOGS", "Dogs", "dog", "dogs"}));
    support.get_word_forms(forms, "");
    EXPECT_TRUE(forms.empty());

    // The kind tells how a form was reached: 0 for the word and its case variants, 32 for its
    // lemma, 2 for a form made from it. From "went" the search goes back to "go" but not on to
    // "gone" or "goes"; from "go" both recorded and regular forms are listed.
    WORD_FORM_SET kinds;
    support.get_word_forms_with_kinds(kinds, "went");
    EXPECT_EQ(kinds, (WORD_FORM_SET{{"WENT", 0}, {"Went", 0}, {"go", 32}, {"went", 0}}));
    support.get_word_forms_with_kinds(kinds, "go");
    EXPECT_EQ(kinds, (WORD_FORM_SET{{"GO", 0}, {"Go", 0}, {"go", 0}, {"goes", 2}, {"going", 2}, {"gone", 2},
                                    {"went", 2}}));
}

TEST_F(EnglishSupportTest, TheModelIsReadOnFirstUseOnceForAllThreads) {
    // Made before its model file exists: the file is read when a word is first looked up.
    const std::filesystem::path late = folder_ / "late.model";
    const CEnglishSupport support(late);
    std::filesystem::copy_file(model_file(), late);
    // All four sets exist before the threads start, and each thread writes only to its own, so the
    // shared support is the one thing they compete for. The results are read after every thread
    // has been joined.
    std::vector<std::set<std::string>> forms(4);
    std::vector<std::thread> threads;
    for (std::set<std::string>& found : forms)
        threads.emplace_back([&support, &found] { support.get_word_forms(found, "dog"); });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::set<std::string>& found : forms)
        EXPECT_EQ(found, (std::set<std::string>{"DOG", "Dog", "dog", "dogs"}));
    EXPECT_EQ(support.model_abbreviations(), (ABBREVIATION_SET{"Dr", "Mr", "e.g"}));
    std::vector<size_t> starts;
    support.split_sentences(starts, "Mr. Smith met Dr. Jones.", false);
    EXPECT_EQ(starts, std::vector<size_t>{0});
}

TEST_F(EnglishSupportTest, AMissingModelLeavesCaseVariantsAndRules) {
    const CEnglishSupport support(folder_ / "missing.model");
    EXPECT_TRUE(support.model_abbreviations().empty());
    std::set<std::string> forms;
    support.get_word_forms(forms, "Dogs");
    // Without the lexicon the plural no longer leads to "dog"; only the change of letter case is
    // left.
    EXPECT_EQ(forms, (std::set<std::string>{"Dogs", "dogs"}));
    support.get_word_forms(forms, "dogs");
    EXPECT_EQ(forms, (std::set<std::string>{"DOGS", "Dogs", "dogs"}));
}

TEST_F(EnglishSupportTest, WordCharactersAndCodes) {
    const CEnglishSupport support(model_file());
    // The conversion to u16string makes the comparison one of text.
    EXPECT_EQ(std::u16string(support.get_word_char_class()), u"A-Za-z0-9_");
    for (const char16_t ch : {u'a', u'Z', u'0', u'_'})
        EXPECT_TRUE(support.is_word_char(ch));
    for (const char16_t ch : {u'\u00E9', u'-', u' ', u'\u4E2D'})
        EXPECT_FALSE(support.is_word_char(ch));
    // Language tags compare without letter case.
    for (const char* code : {"EN-US", "en-us", "en-US", "En-Us"})
        EXPECT_TRUE(support.matches_language_code(code)) << code;
    for (const char* code : {"en", "EN", "en-GB", "EN-US ", "en-usa"})
        EXPECT_FALSE(support.matches_language_code(code)) << code;
}

TEST_F(EnglishSupportTest, TheUserListReplacesTheModelList) {
    const CEnglishSupport support(model_file());
    std::vector<size_t> starts;
    support.split_sentences(starts, "Mr. Smith met Dr. Jones.", false);
    EXPECT_EQ(starts, std::vector<size_t>{0});
    // The user's list stands in place of the model's and is not merged with it. "Mr" is missing
    // from it, so "Mr." now ends a sentence and the next begins at 3, while "Dr." still does not.
    // The existing support sees the change without being made again.
    const ABBREVIATION_SET user = {"Dr"};
    ASSERT_TRUE(set_abbreviation_set(2, &user));
    support.split_sentences(starts, "Mr. Smith met Dr. Jones.", false);
    // The list is not part of this support object, so it is removed before the test ends;
    // otherwise later tests would split with it.
    set_abbreviation_set(2, nullptr);
    EXPECT_EQ(starts, (std::vector<size_t>{0, 3}));
}

TEST_F(EnglishSupportTest, SentencesEndWithTheSegmentationRules) {
    CEnglishSupport support(model_file());
    // The third field of a rule has to match before the position and the fourth behind it: ";"
    // followed by a space adds a break, while "No." followed by a space and a digit forbids one.
    support.compile_segment_rules({SEGMENT_RULE{1, 0, u";", u" "}, SEGMENT_RULE{0, 0, u"No\\.", u" \\d"}});
    std::vector<size_t> starts;
    // The splitter alone starts sentences at 9 and 17; the rules add 4 and take 17 away.
    EXPECT_EQ(support.split_sentences(starts, "One; two. See No. 5 now.", false), 3u);
    EXPECT_EQ(starts, (std::vector<size_t>{0, 4, 9}));

    std::vector<std::string_view> pieces;
    // Compiling an empty list drops the earlier rules, so the pieces below come from the splitter
    // alone. They are trimmed, and the blank line gives no piece.
    support.compile_segment_rules({});
    EXPECT_EQ(support.get_sentences(pieces, "  A.\r\n\r\nB.", true), 2u);
    EXPECT_EQ(pieces, (std::vector<std::string_view>{"A.", "B."}));
}

}  // namespace
}  // namespace qelt
