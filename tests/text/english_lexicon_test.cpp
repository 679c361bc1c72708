/*
 * Checks the two sources of English word forms: ending rules that work on letters alone, and a
 * lexicon read from a binary image. The strip functions turn a form into possible base words, and
 * the lexicon keeps those it lists with the right word class. In the other direction a recorded
 * form is used first and the make functions fill in where none is recorded. Each lexicon test
 * describes a small word list, has it written as an image and reads that back through
 * read_lexicon.
 */
#include "text/english_lexicon.h"

#include <gtest/gtest.h>

#include "lexicon_images.h"

namespace qelt {
namespace {

// The word class sits in the top byte of a tag. The tests add the form in lower bits: 0x4 for a
// noun plural, and for verbs and adjectives a number shifted left by 16.
constexpr MORPH_TAG noun = 0x01000000;
constexpr MORPH_TAG verb = 0x03000000;
constexpr MORPH_TAG adjective = 0x04000000;

// Reading must also move position to the end of the image, so that nothing is left over. A failed
// read is reported but does not stop the test, which goes on with whatever the lexicon then holds.
std::unique_ptr<CEnglishLexicon> read_lexicon(const testing::ENGLISH_LEXICON_SPEC& spec) {
    const std::string image = testing::make_english_lexicon_image(spec);
    auto lexicon = std::make_unique<CEnglishLexicon>();
    size_t position = 0;
    EXPECT_TRUE(lexicon->read(reinterpret_cast<const std::uint8_t*>(image.data()), image.size(), position));
    EXPECT_EQ(position, image.size());
    return lexicon;
}

// Lemmas are word ids paired with tags; turning them into text lets a case name the words it
// expects without knowing their ids.
std::vector<std::string> lemma_texts(const CEnglishLexicon& lexicon, const LEMMA_LIST& lemmas) {
    std::vector<std::string> texts;
    for (const auto& [id, tag] : lemmas)
        texts.emplace_back(lexicon.word_text(id));
    return texts;
}

TEST(EnglishSuffixRules, RegularForms) {
    struct Case {
        std::string (*rule)(std::string_view);
        const char* word;
        const char* form;
    };
    // The rules see nothing but the word, so the ending decides: "church" takes "es" but "bath"
    // only "s", "leaf" and "knife" both change to "ves", and "die" turns its "ie" into "y" before
    // "ing". The empty word stays empty.
    const Case cases[] = {
        {make_plural, "box", "boxes"},          {make_plural, "city", "cities"},
        {make_plural, "leaf", "leaves"},        {make_plural, "knife", "knives"},
        {make_plural, "church", "churches"},    {make_plural, "bath", "baths"},
        {make_plural, "hero", "heros"},         {make_plural, "boy", "boies"},
        {make_plural, "", ""},                  {make_third_person, "go", "goes"},
        {make_third_person, "watch", "watches"}, {make_third_person, "fly", "flies"},
        {make_third_person, "play", "plaies"},  {make_third_person, "ah", "ahs"},
        {make_present_participle, "make", "making"}, {make_present_participle, "die", "dying"},
        {make_present_participle, "go", "going"}, {make_present_participle, "see", "seing"},
        {make_past, "try", "tried"},            {make_past, "bake", "baked"},
        {make_past, "walk", "walked"},          {make_comparative, "large", "larger"},
        {make_comparative, "happy", "happier"}, {make_comparative, "tall", "taller"},
        {make_superlative, "large", "largest"}, {make_superlative, "happy", "happiest"},
        {make_superlative, "tall", "tallest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(c.rule(c.word), c.form);
    }
}

TEST(EnglishSuffixRules, LemmaCandidates) {
    using Strip = size_t (*)(std::vector<std::string>&, std::string_view);
    struct Case {
        Strip rule;
        const char* word;
        std::vector<std::string> candidates;
    };
    // Stripping is ambiguous, so every possible base is offered, real word or not, and the lexicon
    // has to choose. From "wolves" come "wolve" (without s), "wolf" (ves to f) and "wolfe" (ves to
    // fe). The order is compared as well. A word that is nothing but the ending, such as "ing",
    // offers no base.
    const Case cases[] = {
        {strip_plural, "wolves", {"wolve", "wolf", "wolfe"}},
        {strip_plural, "ties", {"tie", "ty"}},
        {strip_plural, "boxes", {"boxe", "box"}},
        {strip_plural, "churches", {"churche", "church"}},
        {strip_plural, "wishes", {"wishe", "wish"}},
        {strip_plural, "es", {"e"}},
        {strip_plural, "s", {}},
        {strip_plural, "dog", {}},
        {strip_third_person, "flies", {"flie", "fli", "fly"}},
        {strip_third_person, "walks", {"walk"}},
        {strip_present_participle, "dying", {"dy", "dye", "die"}},
        {strip_present_participle, "ing", {}},
        {strip_past, "tried", {"trie", "tri", "try"}},
        {strip_past, "ed", {}},
        {strip_comparative, "happier", {"happie", "happi", "happy"}},
        {strip_superlative, "happiest", {"happie", "happi", "happy"}},
        {strip_superlative, "est", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        std::vector<std::string> out{"stale"};
        EXPECT_EQ(c.rule(out, c.word), c.candidates.size());
        EXPECT_EQ(out, c.candidates);
    }
}

TEST(EnglishLexicon, NounLemmasFromLinksOrCandidates) {
    struct Case {
        const char* name;
        testing::ENGLISH_LEXICON_SPEC spec;
        std::vector<std::string> lemmas;
        MORPH_TAG tag;
    };
    // Each case looks up "dogs". A recorded link answers with its own tag, 0x100 included. Without
    // a link the stripped "dog" is accepted if it is listed as a noun, and the plural bit is
    // added. When "doggen" is recorded as the plural, the regular "dogs" is refused.
    const Case cases[] = {
        {"the recorded plural is the answer",
         {{"dog", "dogs"}, {{"dog", noun}}, {{noun | 0x4 | 0x100, "dog", "dogs"}}}, {"dog"}, noun | 0x4 | 0x100},
        {"a listed noun is taken with the plural bit", {{"dog"}, {{"dog", noun}}, {}}, {"dog"}, noun | 0x4},
        {"a noun whose plural is recorded otherwise is refused",
         {{"dog", "doggen"}, {{"dog", noun}}, {{noun | 0x4, "dog", "doggen"}}}, {}, 0},
        {"a verb is no noun lemma", {{"dog"}, {{"dog", verb}}, {}}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto owner = read_lexicon(c.spec);
        const CEnglishLexicon& lexicon = *owner;
        LEMMA_LIST lemmas;
        lexicon.find_noun_lemmas(lemmas, "dogs");
        EXPECT_EQ(lemma_texts(lexicon, lemmas), c.lemmas);
        // The tag is compared only when a lemma was found, so the 0 in the refused cases is never
        // looked at.
        if (!lemmas.empty()) {
            EXPECT_EQ(lemmas[0].second, c.tag);
        }
    }
}

TEST(EnglishLexicon, VerbAndGradedLemmas) {
    // Word ids count from 1 in list order, so "walk" is 3 and "tall" is 4 in the expectations
    // below. In the tags 3 stands for the past tense, 4 for the past participle and 6 for the
    // comparative.
    const auto owner = read_lexicon({
        {"go", "went", "walk", "tall", "good", "better"},
        {{"go", verb}, {"walk", verb}, {"tall", adjective}, {"good", adjective}},
        {{verb | 3 << 16, "go", "went"}, {verb | 3 << 16 | 0x200, "walk", "went"}, {adjective | 6 << 16, "good", "better"}},
    });
    const CEnglishLexicon& lexicon = *owner;
    LEMMA_LIST lemmas;
    EXPECT_EQ(lexicon.find_verb_lemmas(lemmas, "went"), 1u) << "a form flagged 0x200 is no verb form";
    EXPECT_EQ(lemmas[0].second, verb | 3 << 16);
    // The regular "walked" is both past tense and participle, so the same lemma appears twice with
    // different tags. The link from "walk" to "went" is flagged 0x200 and does not keep "walk"
    // from being treated as regular.
    EXPECT_EQ(lexicon.find_verb_lemmas(lemmas, "walked"), 2u);
    EXPECT_EQ(lemmas, (LEMMA_LIST{{3, verb | 3 << 16}, {3, verb | 4 << 16}}));
    EXPECT_EQ(lexicon.find_verb_lemmas(lemmas, "walks"), 1u);
    EXPECT_EQ(lemmas[0].second, verb | 1 << 16);
    EXPECT_EQ(lexicon.find_graded_lemmas(lemmas, "taller", MORPH_ADJECTIVE), 1u);
    EXPECT_EQ(lemmas[0], (std::pair<std::uint32_t, MORPH_TAG>{4, adjective | 6 << 16}));
    EXPECT_EQ(lexicon.find_graded_lemmas(lemmas, "tallest", MORPH_ADJECTIVE), 1u);
    EXPECT_EQ(lemmas[0].second, adjective | 7 << 16);
    // No ending rule leads from "better" to "good"; only the recorded link can.
    EXPECT_EQ(lexicon.find_graded_lemmas(lemmas, "better", MORPH_ADJECTIVE), 1u);
    EXPECT_EQ(lexicon.word_text(lemmas[0].first), "good");
    // The word class is part of the question: "tall" is listed as an adjective only, so the same
    // form gives nothing for an adverb.
    EXPECT_EQ(lexicon.find_graded_lemmas(lemmas, "taller", MORPH_ADVERB), 0u);
}

TEST(EnglishLexicon, FormsComeFromTheLexiconOrTheRule) {
    const auto owner = read_lexicon({
        {"go", "gone", "went", "walk", "good", "best", "child", "children"},
        {{"go", verb}, {"walk", verb}, {"good", adjective}, {"child", noun}, {"child", noun}},
        {{verb | 4 << 16, "go", "gone"}, {verb | 3 << 16, "go", "went"}, {adjective | 7 << 16, "good", "best"},
         {noun | 0x4, "child", "children"}},
    });
    const CEnglishLexicon& lexicon = *owner;
    FORM_LIST forms;
    lexicon.get_past_participles(forms, "go");
    EXPECT_EQ(forms, FORM_LIST{"gone"});
    lexicon.get_past_tenses(forms, "go");
    EXPECT_EQ(forms, FORM_LIST{"went"});
    // The fallback is decided form by form, not word by word. "go" has a recorded past and
    // participle but no third person, so that one comes from the rule; likewise "good" has "best"
    // recorded, and its comparative is built as "gooder".
    lexicon.get_third_persons(forms, "go");
    EXPECT_EQ(forms, FORM_LIST{"goes"});
    lexicon.get_past_participles(forms, "walk");
    EXPECT_EQ(forms, FORM_LIST{"walked"});
    lexicon.get_superlatives(forms, "good", MORPH_ADJECTIVE);
    EXPECT_EQ(forms, FORM_LIST{"best"});
    lexicon.get_comparatives(forms, "good", MORPH_ADJECTIVE);
    EXPECT_EQ(forms, FORM_LIST{"gooder"});
    lexicon.get_plurals(forms, "child");
    EXPECT_EQ(forms, FORM_LIST{"children"});
    std::vector<MORPH_TAG> tags;
    // "child" is listed twice with the same tag, and it must be reported once.
    EXPECT_EQ(lexicon.get_word_tags(tags, "child"), 1u) << "tags are distinct";
    EXPECT_EQ(lexicon.get_word_tags(tags, "nothing"), 0u);
}

TEST(EnglishLexicon, DamagedImagesAreRefused) {
    const std::string good = testing::make_english_lexicon_image({{"a"}, {{"a", noun}}, {}});
    struct Case {
        const char* name;
        std::string image;
    };
    // Each image is a good one with a single thing spoiled, so a refusal can be traced to one
    // check. The version bytes are passed with their length because the first is zero and would
    // otherwise end the string.
    const Case cases[] = {
        {"foreign magic", std::string("ENDX") + good.substr(4)},
        {"other version", good.substr(0, 4) + std::string("\x00\x01", 2) + good.substr(6)},
        {"word tags beyond the image", good.substr(0, good.size() - 8)},
        {"links cut off", good.substr(0, good.size() - 2)},
        {"header only", good.substr(0, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEnglishLexicon lexicon;
        size_t position = 0;
        EXPECT_FALSE(lexicon.read(reinterpret_cast<const std::uint8_t*>(c.image.data()), c.image.size(), position));
    }
}

}  // namespace
}  // namespace qelt
