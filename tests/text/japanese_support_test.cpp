/*
 * Checks the Japanese lexicon reader on images built byte by byte, then the language's answers,
 * and last the lexicon that the program ships with. An image is three parts in a fixed order,
 * words, phrases and relations, each led by its count, and phrases refer to words by id. A lexicon
 * code names either a word or, with LEXICON_PHRASE_BIT set, a phrase, and relations join two
 * codes. The shipped-lexicon tests look texts up through the tokenizer, so lexicon and tokenizer
 * must split text alike.
 */
#include "text/japanese_support.h"

#include "textcore/tokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {
namespace {

// Bytes go out lowest first whatever the host's byte order. The braces build the string from a
// list of characters, so zero bytes are kept instead of ending it.
std::string le32(uint32_t value) {
    return {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF), char(value >> 24)};
}

// Words carry no length; the NUL after each one is its only boundary.
std::string words_part(const std::vector<std::string>& words) {
    std::string bytes = le32(uint32_t(words.size()));
    for (const std::string& word : words)
        bytes += word + '\0';
    return bytes;
}

// Phrases hold numbers, among which 0 is a valid id, so each is led by its length instead of being
// closed by a terminator.
std::string phrases_part(const std::vector<std::vector<uint32_t>>& phrases) {
    std::string bytes = le32(uint32_t(phrases.size()));
    for (const auto& phrase : phrases) {
        bytes += le32(uint32_t(phrase.size()));
        for (uint32_t word : phrase)
            bytes += le32(word);
    }
    return bytes;
}

// Every relation takes 12 bytes, which lets the reader compare the count with the bytes left
// before it reads any.
std::string relations_part(const std::vector<LEXICON_RELATION>& relations) {
    std::string bytes = le32(uint32_t(relations.size()));
    for (const LEXICON_RELATION& relation : relations)
        bytes += le32(relation.from_code) + le32(relation.to_code) + le32(relation.kind);
    return bytes;
}

// The end position is handed out on failure as well as on success.
bool read_image(CJapaneseLexicon& lexicon, const std::string& image, size_t* end = nullptr) {
    size_t pos = 0;
    const bool read = lexicon.read(reinterpret_cast<const uint8_t*>(image.data()), image.size(), pos);
    if (end)
        *end = pos;
    return read;
}

TEST(JapaneseLexicon, ReadsWordsPhrasesAndRelations) {
    // The bytes after the last relation belong to no part; the reader must stop before them and
    // report where it stopped.
    const std::string image = words_part({"食べる", "食べた", "ない"}) + phrases_part({{1, 3}, {2, 0, 3}}) +
                              relations_part({{1, 1, 0x02000000}, {2, 1, 0x02000000}, {0x08000001, 1, 0x05000000}}) +
                              "trailing bytes";
    CJapaneseLexicon lexicon;
    size_t end = 0;
    ASSERT_TRUE(read_image(lexicon, image, &end));
    EXPECT_EQ(end, image.size() - std::string("trailing bytes").size());
    // Ids start at 1, so entry 0 makes the size one more than the number of words. The phrase list
    // is laid out the same way, with a null pointer at 0.
    EXPECT_EQ(lexicon.vocabulary.size(), 4u);
    EXPECT_EQ(lexicon.vocabulary.get_word(2), "食べた");
    ASSERT_EQ(lexicon.phrase_list.size(), 3u);
    EXPECT_EQ(lexicon.phrase_list[0], nullptr);
    EXPECT_EQ(lexicon.code_text(LEXICON_PHRASE_BIT | 1), "食べるない");
    EXPECT_EQ(lexicon.code_text(LEXICON_PHRASE_BIT | 2), "食べた ない");  // id 0 is one space
    EXPECT_EQ(lexicon.code_text(3), "ない");
    // A phrase id beyond the list gives empty text.
    EXPECT_EQ(lexicon.code_text(LEXICON_PHRASE_BIT | 9), "");
    ASSERT_EQ(lexicon.relations.size(), 3u);
    EXPECT_EQ(lexicon.relations[2].from_code, 0x08000001u);
    // The lookup goes by from_code alone: word 2 finds its relation to word 1, while word 3 starts
    // none.
    EXPECT_EQ(lexicon.relations_of(2).size(), 1u);
    EXPECT_EQ(lexicon.relations_of(2).front().to_code, 1u);
    EXPECT_TRUE(lexicon.relations_of(3).empty());
}

TEST(JapaneseLexicon, ThreeWordsAndNothingElse) {
    CJapaneseLexicon lexicon;
    // Empty parts are still present as counts of zero; leaving a count out would make the read
    // fail.
    ASSERT_TRUE(read_image(lexicon, words_part({"a", "b", "c"}) + phrases_part({}) + relations_part({})));
    EXPECT_EQ(lexicon.vocabulary.size(), 4u);
    EXPECT_EQ(lexicon.vocabulary.get_word(3), "c");
    EXPECT_EQ(lexicon.phrase_list.size(), 1u);
    EXPECT_TRUE(lexicon.relations.empty());
}

TEST(JapaneseLexicon, RepeatedPhraseGetsNoId) {
    CJapaneseLexicon lexicon;
    // The second {1, 2} is dropped without using up a number, so {2, 1} becomes phrase 2 and {1}
    // phrase 3: three phrases plus entry 0 make four. A repeated word, by contrast, fails the
    // whole read.
    ASSERT_TRUE(read_image(lexicon, words_part({"a", "b"}) + phrases_part({{1, 2}, {1, 2}, {2, 1}, {1}}) +
                                        relations_part({})));
    ASSERT_EQ(lexicon.phrase_list.size(), 4u);
    EXPECT_EQ(lexicon.phrases.at({2, 1}), 2u);
    EXPECT_EQ(lexicon.phrases.at({1}), 3u);
    EXPECT_EQ(*lexicon.phrase_list[3], (std::vector<uint32_t>{1}));
}

TEST(JapaneseLexicon, FailuresKeepTheEarlierParts) {
    struct Case {
        const char* name;
        std::string image;
        size_t words;    // vocabulary size after the read (words before the failure), entry 0 included
        size_t phrases;  // phrase_list size after the read
    };
    const std::string words = words_part({"a", "b"});
    // Each image breaks at a later point than the one before, and what was complete by then must
    // remain. In "second phrase cut" the first phrase {1} is stored, then a length of 2 follows
    // with no ids, so the list has entry 0 and one phrase. In the last row two relations would
    // need 24 bytes and 12 are left, so not even the first is taken.
    const Case cases[] = {
        {"repeated word", words_part({"a", "b", "a"}) + phrases_part({}) + relations_part({}), 3, 1},
        {"word without NUL", le32(1) + "abc", 1, 1},
        {"no phrase count", words, 3, 1},
        {"phrase longer than the image", words + le32(1) + le32(3) + le32(1), 3, 1},
        {"second phrase cut", words + le32(2) + le32(1) + le32(1) + le32(2), 3, 2},
        {"no relation count", words + phrases_part({{1}}), 3, 2},
        {"relation count too large", words + phrases_part({{1}}) + le32(2) + std::string(12, '\0'), 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CJapaneseLexicon lexicon;
        EXPECT_FALSE(read_image(lexicon, c.image));
        EXPECT_EQ(lexicon.vocabulary.size(), c.words);
        EXPECT_EQ(lexicon.phrase_list.size(), c.phrases);
        EXPECT_TRUE(lexicon.relations.empty());
    }
}

TEST(JapaneseSupport, LexiconEntryClasses) {
    const CJapaneseSupport support;
    struct Case {
        uint32_t kind;
        std::vector<uint32_t> classes;
    };
    // The low four bits of the top byte decide. 0x110000FF therefore gives the same class as
    // 0x01000000, and the rest of the value has no effect. Kinds 2 and 5 share class 49; 0 and 6
    // give no class.
    const Case cases[] = {
        {0x01000000, {1}},  {0x02000000, {49}}, {0x03000000, {33}}, {0x04000000, {17}},
        {0x05000000, {49}}, {0x06000000, {}},   {0, {}},            {0x110000FF, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const LEXICON_RELATION relation{1, 2, c.kind};
        // Two stale entries show that the call clears the vector, also when no class applies.
        std::vector<uint32_t> classes = {7, 7};
        EXPECT_EQ(support.get_lexicon_entry_classes(classes, &relation), c.classes.size());
        EXPECT_EQ(classes, c.classes);
    }
}

TEST(JapaneseSupport, AnswersForTheLanguage) {
    const CJapaneseSupport support;
    EXPECT_NE(support.get_lexicon(), nullptr);
    EXPECT_FALSE(support.uses_spaces_between_words());
    EXPECT_EQ(support.wraps_at_word_boundaries(), 0);
    // Japanese answers through a lexicon and has no morphology dictionary.
    EXPECT_EQ(support.get_morphology_dictionary(), nullptr);
    for (const char* code : {"ja", "JA", "ja-jp", "JA-JP", "ja-JP", "Ja"})
        EXPECT_TRUE(support.matches_language_code(code)) << code;
    for (const char* code : {"jp", "", "zh", "ja-JPN"})
        EXPECT_FALSE(support.matches_language_code(code)) << code;
}

TEST(JapaneseSupport, SplitsSentencesAtJapaneseMarks) {
    const CJapaneseSupport support;
    const std::string text = "今日は晴れです。明日は雨でしょう！";
    std::vector<size_t> starts;
    ASSERT_EQ(support.split_sentences(starts, text, false), 2u);
    // The second start is the byte length of the first sentence: eight characters of three bytes
    // each, 24. The mark that ends the text adds no further start.
    EXPECT_EQ(starts, (std::vector<size_t>{0, std::string("今日は晴れです。").size()}));
}

TEST(JapaneseSupport, MissingModelFileLeavesAnEmptyLexicon) {
    CJapaneseLexicon lexicon;
    EXPECT_FALSE(load_japanese_lexicon(lexicon, "/nonexistent/japanese.model"));
    // The one remaining entry is the reserved entry 0.
    EXPECT_EQ(lexicon.vocabulary.size(), 1u);
}

// The lexicon's word ids of a text's tokens, as the term matcher looks them up (0 for a run of
// spaces); empty when a token is not in the lexicon.
std::vector<uint32_t> lexicon_word_ids(const CJapaneseLexicon& lexicon, std::string_view text) {
    std::vector<std::string_view> tokens;
    std::vector<TOKEN_KIND> kinds;
    tokenize_simple(text, tokens, kinds, true);
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < tokens.size(); ++i) {
        // Separators must be handled before the lookup, because 0 is also what find_word_id
        // returns for an unknown word.
        if (is_separator_token(kinds[i])) {
            ids.push_back(0);
            continue;
        }
        const uint32_t id = lexicon.vocabulary.find_word_id(tokens[i]);
        // A single unknown token empties the whole result; a partial list could match a different
        // phrase.
        if (id == 0)
            return {};
        ids.push_back(id);
    }
    return ids;
}

// The code under which the matcher finds a text: the word of a single token, else the phrase of
// the tokens' words; 0 when the lexicon lacks it.
LEXICON_CODE lexicon_code(const CJapaneseLexicon& lexicon, std::string_view text) {
    // An empty list, for text with an unknown token, goes on to the phrase lookup and comes back
    // as 0, provided that no stored phrase is empty.
    const std::vector<uint32_t> ids = lexicon_word_ids(lexicon, text);
    if (ids.size() == 1)
        return ids.front();
    const auto phrase = lexicon.phrases.find(ids);
    return phrase == lexicon.phrases.end() ? 0 : LEXICON_PHRASE_BIT | phrase->second;
}

// The reference points into the object that support hands out, so support has to be declared
// first: members are initialised in declaration order. GoogleTest creates a new fixture for each
// test, and with it a new support.
class ShippedLexicon : public ::testing::Test {
protected:
    const CJapaneseSupport support;
    const CJapaneseLexicon& lexicon = *static_cast<const CJapaneseLexicon*>(support.get_lexicon());
};

TEST_F(ShippedLexicon, RelatesInflectedFormsToTheirDictionaryForm) {
    struct Case {
        const char* form;
        const char* base;
        uint32_t word_class;
    };
    const Case cases[] = {
        {"見た", "見る", 49},           {"食べました", "食べる", 49}, {"行っ", "行く", 49},
        {"書いて", "書く", 49},         {"読んだ", "読む", 49},       {"美しかった", "美しい", 17},
        {"高く", "高い", 17},           {"勉強する", "勉強する", 49}, {"勉強した", "勉強する", 49},
        {"勉強した", "勉強", 49},       {"コピーします", "コピーする", 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " -> " + c.base);
        const LEXICON_CODE form = lexicon_code(lexicon, c.form);
        const LEXICON_CODE base = lexicon_code(lexicon, c.base);
        // Code 0 means not found, and it has to be ruled out before the codes are turned back into
        // text and used for relations.
        ASSERT_NE(form, 0u);
        ASSERT_NE(base, 0u);
        EXPECT_EQ(lexicon.code_text(form), c.form);
        EXPECT_EQ(lexicon.code_text(base), c.base);
        const auto relations = lexicon.relations_of(form);
        // One form may have several bases: "勉強した" relates to "勉強する" and also to "勉強". The search
        // therefore goes by target code instead of taking the first relation.
        const auto relation = std::find_if(relations.begin(), relations.end(),
                                           [&](const LEXICON_RELATION& r) { return r.to_code == base; });
        ASSERT_NE(relation, relations.end());
        std::vector<uint32_t> classes;
        EXPECT_EQ(support.get_lexicon_entry_classes(classes, &*relation), 1u);
        EXPECT_EQ(classes, (std::vector<uint32_t>{c.word_class}));
    }
    // Sorting by from_code puts all relations of one code side by side, so that they form a single
    // range.
    EXPECT_TRUE(std::is_sorted(lexicon.relations.begin(), lexicon.relations.end(),
                               [](const auto& a, const auto& b) { return a.from_code < b.from_code; }));
}

// A word of several tokens, or a phrase that is one token or splits otherwise, could never be
// met by the term matcher.
TEST_F(ShippedLexicon, HoldsEveryFormAsTheTokenizerSplitsIt) {
    // Without these two checks an empty lexicon would pass, since neither loop below would run.
    ASSERT_GT(lexicon.vocabulary.size(), 1u);
    ASSERT_GT(lexicon.phrase_list.size(), 1u);
    std::vector<std::string_view> tokens;
    std::vector<TOKEN_KIND> kinds;
    for (uint32_t id = 1; id < lexicon.vocabulary.size(); ++id) {
        const std::string_view word = lexicon.vocabulary.get_word(id);
        SCOPED_TRACE(std::string(word));
        // This must be fatal, because tokens.front() on an empty vector is undefined.
        ASSERT_EQ(tokenize_simple(word, tokens, kinds, false), 1u);
        EXPECT_EQ(tokens.front(), word);
    }
    for (uint32_t id = 1; id < lexicon.phrase_list.size(); ++id) {
        const std::vector<uint32_t>& phrase = *lexicon.phrase_list[id];
        const std::string text = lexicon.code_text(LEXICON_PHRASE_BIT | id);
        SCOPED_TRACE(text);
        // lexicon_code treats a single token as a word and never looks for it among the phrases,
        // so a phrase of one id would be out of reach.
        EXPECT_GE(phrase.size(), 2u);
        // The ids are joined into text and split again; the tokenizer has to return the very same
        // ids, spaces as 0 included.
        ASSERT_EQ(lexicon_word_ids(lexicon, text), phrase);
    }
}

}  // namespace
}  // namespace qelt
