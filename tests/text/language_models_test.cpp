// The model files the build makes from the dictionary packages, read as the program reads them.

#include <gtest/gtest.h>

#include "text/abbreviation_table.h"
#include "text/english_support.h"
#include "text/european_supports.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

// The path is relative to the binary directory, so the models must have been built before these
// tests run.
std::filesystem::path shipped_model(const char* name) {
    return testing::bin_dir() / "language" / (std::string(name) + ".model");
}

// Looks for an exact, case-sensitive member of the set, so German nouns need their capital in both
// arguments.
bool has_form(const CLanguageSupport& support, const char* word, const char* form) {
    std::set<std::string> forms;
    support.get_word_forms(forms, word);
    return forms.count(form) != 0;
}

// Uses each support right after construction, with no load_model call, so the path given to the
// constructor has to be enough.
TEST(ShippedLanguageModels, EveryModelReadsWhole) {
    struct Case {
        const char* word;
        const char* related;
        std::unique_ptr<CEuropeanSupport> support;
    };
    // Case owns its support through a unique_ptr and cannot be copied, so the loop takes the cases
    // by reference. The English pairs run both ways: went leads from a form to its lemma, go to
    // gone from the lemma to a form.
    Case cases[] = {
        {"children", "child", std::make_unique<CEnglishSupport>(shipped_model("english"))},
        {"went", "go", std::make_unique<CEnglishSupport>(shipped_model("english"))},
        {"go", "gone", std::make_unique<CEnglishSupport>(shipped_model("english"))},
        {"boy", "boys", std::make_unique<CEnglishSupport>(shipped_model("english"))},
        {"читал", "читать", std::make_unique<CRussianSupport>(shipped_model("russian"))},
        {"cantaba", "cantar", std::make_unique<CSpanishSupport>(shipped_model("spanish"))},
        {"mangeait", "manger", std::make_unique<CFrenchSupport>(shipped_model("french"))},
        {"Häuser", "Haus", std::make_unique<CGermanSupport>(shipped_model("german"))},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_TRUE(has_form(*c.support, c.word, c.related));
        EXPECT_FALSE(c.support->model_abbreviations().empty());
    }
    // Abbreviations can also be read without a support object. They are stored without their
    // period, as Mr.
    ABBREVIATION_SET english;
    EXPECT_TRUE(load_model_abbreviations(english, shipped_model("english")));
    EXPECT_EQ(english.count("Mr"), 1u);
}

// A constructor returns no result, so load_model is called again on the same file to see its
// success flag.
TEST(ShippedLanguageModels, LoadModelSucceedsForEachLanguage) {
    CEnglishSupport english(shipped_model("english"));
    EXPECT_TRUE(english.load_model(shipped_model("english")));
    CRussianSupport russian(shipped_model("russian"));
    EXPECT_TRUE(russian.load_model(shipped_model("russian")));
    CSpanishSupport spanish(shipped_model("spanish"));
    EXPECT_TRUE(spanish.load_model(shipped_model("spanish")));
    CFrenchSupport french(shipped_model("french"));
    EXPECT_TRUE(french.load_model(shipped_model("french")));
    CGermanSupport german(shipped_model("german"));
    EXPECT_TRUE(german.load_model(shipped_model("german")));
}

}  // namespace
}  // namespace qelt
