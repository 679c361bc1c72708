/*
 * Gives the shared European support its English parts. A lookup starts in the base class, which
 * reads the model once through read_lexicon and then calls collect_lexicon_forms with one spelling
 * of the word at a time, taking further spellings from case_variants. collect_lexicon_forms works
 * in two directions: it looks for lemmas of which the word may be a form, then takes the word
 * itself as a lemma and adds its forms. Results gather in one set of (text, kind) pairs, so a text
 * can stand there under several kinds.
 */
#include "text/english_support.h"

#include <array>

#include "text/language_model.h"

namespace qelt {

namespace {

constexpr std::array<std::string_view, 2> english_codes = {"EN-US", "en-us"};

// The base class keeps a reference to this row, so it must outlive each English support and cannot
// become a local.
const EUROPEAN_LANGUAGE english = {2, "english", "english.lex", english_codes, u"A-Za-z0-9_", {}};

bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }

// An id outside the vocabulary has an empty text and is skipped, so no empty form enters the set.
void add_lemma_texts(WORD_FORM_SET& forms, const CEnglishLexicon& lexicon, const LEMMA_LIST& lemmas, int kind) {
    for (const auto& [id, tag] : lemmas) {
        const std::string_view text = lexicon.word_text(id);
        if (!text.empty())
            forms.emplace(std::string(text), kind);
    }
}

void add_form_texts(WORD_FORM_SET& forms, const FORM_LIST& texts, int kind) {
    for (const std::string& text : texts)
        forms.emplace(text, kind);
}

}  // namespace

CEnglishSupport::CEnglishSupport() : CEnglishSupport(language_model_path(english.model_name)) {}

CEnglishSupport::CEnglishSupport(const std::filesystem::path& model_file) : CEuropeanSupport(english, model_file) {}

// Accepts the same characters as the class string of the row above; the two agree only as long as
// they are changed together.
bool CEnglishSupport::is_word_char(char16_t ch) const {
    return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9') || ch == u'_';
}

void CEnglishSupport::collect_lexicon_forms(WORD_FORM_SET& forms, const std::string& word) const {
    LEMMA_LIST lemmas;
    lexicon_.find_noun_lemmas(lemmas, word);
    // A lemma's kind is 16 times the kind its forms get below: adjectives are 48 here and 3 there,
    // since 3 * 16 = 48.
    add_lemma_texts(forms, lexicon_, lemmas, 16);
    lexicon_.find_graded_lemmas(lemmas, word, MORPH_ADJECTIVE);
    add_lemma_texts(forms, lexicon_, lemmas, 48);
    lexicon_.find_graded_lemmas(lemmas, word, MORPH_ADVERB);
    add_lemma_texts(forms, lexicon_, lemmas, 64);
    lexicon_.find_verb_lemmas(lemmas, word);
    add_lemma_texts(forms, lexicon_, lemmas, 32);

    std::vector<MORPH_TAG> tags;
    // The tags only select which forms to ask for. A word tagged both 1 and 2 asks for its plurals
    // twice, and the set drops the repeats.
    lexicon_.get_word_tags(tags, word);
    FORM_LIST texts;
    for (const MORPH_TAG tag : tags) {
        switch (morph_pos(tag)) {
        case 1:
        case 2:
            lexicon_.get_plurals(texts, word);
            add_form_texts(forms, texts, 1);
            break;
        case 3:
            lexicon_.get_present_participles(texts, word);
            add_form_texts(forms, texts, 2);
            lexicon_.get_past_tenses(texts, word);
            add_form_texts(forms, texts, 2);
            lexicon_.get_past_participles(texts, word);
            add_form_texts(forms, texts, 2);
            lexicon_.get_third_persons(texts, word);
            add_form_texts(forms, texts, 2);
            break;
        case 4:
        case 5: {
            const MORPH_TAG pos = morph_pos(tag) == 4 ? MORPH_ADJECTIVE : MORPH_ADVERB;
            const int kind = morph_pos(tag) == 4 ? 3 : 4;
            lexicon_.get_comparatives(texts, word, pos);
            add_form_texts(forms, texts, kind);
            lexicon_.get_superlatives(texts, word, pos);
            add_form_texts(forms, texts, kind);
            break;
        }
        default:
            break;
        }
    }
}

// The first byte sets the direction for the whole word: "eBook" gives "EBook" and "EBOOK", while
// "EBook" gives "eBook" and "ebook". A word that begins with a digit or a non-ASCII byte has no
// variants.
std::optional<CEuropeanSupport::CASE_VARIANTS> CEnglishSupport::case_variants(std::string_view word) const {
    if (word.empty())
        return std::nullopt;
    const bool upper = is_ascii_upper(word[0]);
    if (!upper && !is_ascii_lower(word[0]))
        return std::nullopt;
    // Only ASCII letters change case; every other byte stays.
    const auto flip = [upper](char c) {
        if (upper && is_ascii_upper(c))
            return static_cast<char>(c + 32);
        if (!upper && is_ascii_lower(c))
            return static_cast<char>(c - 32);
        return c;
    };
    CASE_VARIANTS variants{std::string(word), std::string(word)};
    variants.first_flipped[0] = flip(word[0]);
    for (char& c : variants.whole)
        c = flip(c);
    return variants;
}

bool CEnglishSupport::read_lexicon(std::string_view image) const {
    // The lexicon is the whole entry, so reading begins at 0 and the end position is dropped.
    size_t position = 0;
    return lexicon_.read(reinterpret_cast<const std::uint8_t*>(image.data()), image.size(), position);
}

}  // namespace qelt
