/*
 * Checks the Russian, Spanish, French and German supports against small model files built on the
 * spot. A ModelFile packs an abbreviation list and a link lexicon into a zip, a support is
 * constructed on its path, and the lookups are compared with the links written. Word lookups
 * combine two sources, case variants computed from the word and links read from the lexicon, so
 * some tests use a path that does not exist to see the first source alone. The remaining tests
 * cover damaged models, word characters and language codes.
 */
#include "text/european_supports.h"

#include <gtest/gtest.h>

#include "lexicon_images.h"
#include "testing/stored_zip.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

// A model file of the given lexicon in a folder of its own.
class ModelFile {
public:
    // The entry name must be the one the language looks for, such as "french.lex", because each
    // support reads its own lexicon. The body can already call path(), since folder_ is
    // initialised before it runs.
    ModelFile(const std::string& lexicon_name, const testing::LINK_LEXICON_SPEC& spec,
              const std::string& abbreviations = "M\n") {
        testing::write_file_bytes(path(), testing::make_stored_zip({{"abbr.txt", abbreviations},
                                                                    {lexicon_name,
                                                                     testing::make_link_lexicon_image(spec)}}));
    }
    std::filesystem::path path() const { return folder_ / "language.model"; }

private:
    testing::TempDir folder_;
};

TEST(EuropeanSupports, CaseVariantsTurnOnTheFirstLetter) {
    // Construction succeeds without a model file, and case variants need none.
    const CFrenchSupport french(std::filesystem::path("/nonexistent/french.model"));
    struct Case {
        const char* word;
        std::set<std::string> variants;
    };
    // An upper-case first letter yields the word, the word with that letter lowered, and the whole
    // word lowered; a lower-case one yields the word, its capitalised form and the whole word
    // raised. Since the result is a set, "A" collapses to two entries. A first character without
    // case, such as a digit or an emoji, leaves just the word, even if letters follow.
    const Case cases[] = {
        {"ÉCOLE", {"ÉCOLE", "éCOLE", "école"}},
        {"école", {"école", "École", "ÉCOLE"}},
        {"A", {"A", "a"}},
        {"1abc", {"1abc"}},
        {"中文", {"中文"}},
        {"\xF0\x9F\x98\x80x", {"\xF0\x9F\x98\x80x"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        std::set<std::string> variants{"stale"};
        french.get_case_variants(variants, c.word);
        EXPECT_EQ(variants, c.variants);
        // The set still holds the previous answer, so this call must replace it too. Without a
        // lexicon the word forms are exactly the case variants.
        french.get_word_forms(variants, c.word);
        EXPECT_EQ(variants, c.variants);
    }
}

TEST(EuropeanSupports, FrenchLinksPassItsFilter) {
    // ids: 1 manger, 2 mangé, 3 grand, 4 grande, 5 chat, 6 chats, 7 fils
    const ModelFile model("french.lex", {{"manger", "mangé", "grand", "grande", "chat", "chats", "fils"},
                                         {{2, 1, 0x50010000},
                                          {4, 3, 0x10000080},
                                          {6, 5, 0x40000080},
                                          {6, 5, 0x40000081},  // not exactly the noun tag: refused
                                          {7, 5, 0x20000000},  // code 2: always refused
                                          {1, 1, 0x50010000},  // a word linked to itself: never listed
                                          {6, 9, 0x40000080}}});  // a lemma beyond the vocabulary: skipped
    CFrenchSupport french(model.path());
    // Loading again on a support built with the same path must still leave one lemma for "chats",
    // not two.
    EXPECT_TRUE(french.load_model(model.path()));
    WORD_TAG_LIST found;
    EXPECT_EQ(french.find_lemmas(found, "chats"), 1u);
    EXPECT_EQ(found[0], (std::pair<std::string_view, std::uint32_t>{"chat", 0x40000080}));
    // The same link is followed backwards here. "fils" also points to "chat", but its refused tag
    // keeps it out of this direction as well.
    EXPECT_EQ(french.find_forms(found, "chat"), 1u);
    EXPECT_EQ(french.find_lemmas(found, "fils"), 0u);
    EXPECT_EQ(french.find_lemmas(found, "inconnu"), 0u);

    WORD_FORM_SET kinds;
    french.get_word_forms_with_kinds(kinds, "mangé");
    // Case variants carry kind 0 and linked words carry the kind taken from their tag, here 32 for
    // the verb tag 0x50010000. Links count in both directions: "mangé" reaches its lemma, and
    // "grand" below reaches its form "grande".
    EXPECT_EQ(kinds, (WORD_FORM_SET{{"MANGÉ", 0}, {"Mangé", 0}, {"manger", 32}, {"mangé", 0}}));
    french.get_word_forms_with_kinds(kinds, "grand");
    EXPECT_EQ(kinds, (WORD_FORM_SET{{"GRAND", 0}, {"Grand", 0}, {"grand", 0}, {"grande", 3}}));
    std::set<std::string> forms;
    french.get_word_forms(forms, "chat");
    EXPECT_EQ(forms, (std::set<std::string>{"CHAT", "Chat", "chat", "chats"}));
}

TEST(EuropeanSupports, EachLanguageReadsItsOwnCodes) {
    // The factory lets one table hold four different support classes. An empty lemmas list covers
    // both a refused link and one that passes without adding a word.
    struct Case {
        const char* name;
        std::string lexicon_name;
        std::function<std::unique_ptr<CLexiconLanguageSupport>(const std::filesystem::path&)> make;
        std::uint32_t tag;
        std::vector<std::pair<std::string, int>> lemmas;
    };
    // The top four bits of a tag hold the code, and its meaning depends on the language: code 2 is
    // a noun in German but refused in Spanish and French. Verbs need further bits. Spanish tests
    // bits 20-23, so 0x900F0000 gives nothing and 0x90100000 gives 32; French tests bits 16-19, so
    // 0x50100000 gives nothing.
    const Case cases[] = {
        {"Russian other part of speech", "russian.lex", [](const auto& p) { return std::make_unique<CRussianSupport>(p); },
         0xF0000000, {{"b", 240}}},
        {"Russian code 5 passes but adds nothing", "russian.lex",
         [](const auto& p) { return std::make_unique<CRussianSupport>(p); }, 0x50000000, {}},
        {"Russian adverb", "russian.lex", [](const auto& p) { return std::make_unique<CRussianSupport>(p); },
         0x70000000, {{"b", 64}}},
        {"Spanish noun", "spanish.lex", [](const auto& p) { return std::make_unique<CSpanishSupport>(p); },
         0x80000080, {{"b", 16}}},
        {"Spanish verb needs bits 20-23", "spanish.lex",
         [](const auto& p) { return std::make_unique<CSpanishSupport>(p); }, 0x900F0000, {}},
        {"Spanish verb", "spanish.lex", [](const auto& p) { return std::make_unique<CSpanishSupport>(p); },
         0x90100000, {{"b", 32}}},
        {"Spanish code 2 is refused", "spanish.lex", [](const auto& p) { return std::make_unique<CSpanishSupport>(p); },
         0x20000080, {}},
        {"French code 2 is refused", "french.lex", [](const auto& p) { return std::make_unique<CFrenchSupport>(p); },
         0x20000080, {}},
        {"French verb needs bits 16-19", "french.lex", [](const auto& p) { return std::make_unique<CFrenchSupport>(p); },
         0x50100000, {}},
        {"German second noun code", "german.lex", [](const auto& p) { return std::make_unique<CGermanSupport>(p); },
         0x20000000, {{"b", 16}}},
        {"German code 5 is refused", "german.lex", [](const auto& p) { return std::make_unique<CGermanSupport>(p); },
         0x50000000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModelFile model(c.lexicon_name, {{"a", "b"}, {{1, 2, c.tag}}});
        // No load_model call follows; the path given at construction is enough for the lookups.
        const auto support = c.make(model.path());
        WORD_FORM_SET kinds;
        // Unlike get_word_forms_with_kinds, this adds no case variants, so "A" is not expected
        // beside the lemma.
        support->collect_word_forms(kinds, "a");
        const std::vector<std::pair<std::string, int>> found(kinds.begin(), kinds.end());
        EXPECT_EQ(found, c.lemmas);
    }
}

TEST(EuropeanSupports, ModelsMissingPartsStillWork) {
    testing::TempDir folder;
    const auto only_abbreviations = folder / "a.model";
    testing::write_file_bytes(only_abbreviations, testing::make_stored_zip({{"abbr.txt", "Hr\nz.B\n"}}));
    CGermanSupport german(only_abbreviations);
    // False means that the model lacks its lexicon, not that nothing was read: the abbreviations
    // stay usable, as the next check shows.
    EXPECT_FALSE(german.load_model(only_abbreviations));
    EXPECT_EQ(german.model_abbreviations(), (ABBREVIATION_SET{"Hr", "z.B"}));

    std::string links = testing::make_link_lexicon_image({{"a", "b"}, {{1, 2, 0x10000000}}});
    // The image ends with a four-byte link count and one link of three four-byte numbers, so the
    // count begins 4 + 12 = 16 bytes before the end. It now claims nine links where one is stored,
    // and the whole link table must be rejected.
    links.replace(links.size() - 16, 4, std::string("\x09\x00\x00\x00", 4));  // more links than the entry holds
    const auto short_links = folder / "b.model";
    testing::write_file_bytes(short_links, testing::make_stored_zip({{"german.lex", links}}));
    CGermanSupport no_links(short_links);
    EXPECT_FALSE(no_links.load_model(short_links));
    WORD_TAG_LIST found;
    EXPECT_EQ(no_links.find_lemmas(found, "a"), 0u);

    const auto not_a_zip = folder / "c.model";
    testing::write_file_bytes(not_a_zip, "not a zip archive");
    // An unreadable archive and an absent file are both reported by the return value, not by an
    // exception.
    EXPECT_FALSE(no_links.load_model(not_a_zip));
    EXPECT_FALSE(no_links.load_model(folder / "missing.model"));
}

TEST(EuropeanSupports, WordCharactersClassesAndCodes) {
    const std::filesystem::path none("/nonexistent.model");
    const CRussianSupport russian(none);
    const CSpanishSupport spanish(none);
    const CFrenchSupport french(none);
    const CGermanSupport german(none);
    // Each language has its own letters: Russian takes Cyrillic and digits but not the Latin "a",
    // and French takes "é" but neither Cyrillic nor the underscore.
    EXPECT_TRUE(russian.is_word_char(u'ж'));
    EXPECT_TRUE(russian.is_word_char(u'5'));
    EXPECT_FALSE(russian.is_word_char(u'a'));
    EXPECT_TRUE(french.is_word_char(u'é'));
    EXPECT_FALSE(french.is_word_char(u'ж'));
    EXPECT_FALSE(french.is_word_char(u'_'));
    // The class is the inside of a bracket expression, without the brackets. The underscore
    // belongs to it for German and Spanish.
    EXPECT_EQ(std::u16string(german.get_word_char_class()), u"A-Za-z0-9_ÄäÖöÜüẞß");
    EXPECT_EQ(std::u16string(spanish.get_word_char_class()), u"A-Za-z0-9Ññáéíóúü_");
    struct Case {
        const CLanguageSupport* support;
        const char* code;
        bool matches;
    };
    // Codes are compared as a whole, not by prefix, so "ru-RUS" fails although it begins with
    // "ru-RU". Regions are listed for each language: French accepts "fr-CA" but not "fr-BE". Mixed
    // case such as "RU-ru" must still match.
    const Case cases[] = {
        {&french, "fr-CA", true}, {&french, "fr-fr", true}, {&french, "FR", true},
        {&french, "fr-BE", false}, {&russian, "ru-RU", true}, {&russian, "RU-ru", true},
        {&russian, "ru-RUS", false}, {&spanish, "es-ES", true}, {&spanish, "es-MX", false},
        {&german, "De", true}, {&german, "de-AT", false}, {&german, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.support->matches_language_code(c.code), c.matches);
    }
    EXPECT_EQ(french.wraps_at_word_boundaries(), 1);
    EXPECT_TRUE(german.uses_spaces_between_words());
}

}  // namespace
}  // namespace qelt
