/*
 * Builds the Russian, Spanish, French and German supports from one class and a set of per-language
 * data: a language row, a script and the rules for reading link tags. A lookup follows the
 * lexicon's links both ways, from the word to its lemmas and from the word to its forms. The
 * accept rule picks the links to use, and the top four bits of a link's tag then choose the kind
 * stored beside the text. The same code can mean different kinds in different languages, so tags
 * make sense only with their own language's rules.
 */
#include "text/european_supports.h"

#include <array>

#include "textcore/character_tables.h"
#include "text/language_model.h"
#include "textcore/utf8.h"

namespace qelt {

namespace {

// The code is the top four bits: 0x10000080 gives 1 and 0x80000080 gives 8.
constexpr std::uint32_t tag_code(std::uint32_t tag) { return tag >> 28; }

// Each value is 16 times the matching form kind, so shifting right by 4 turns one into the other:
// 48 becomes 3 and 240 becomes 15. A new kind has to keep to this.
constexpr int noun_lemma = 16;
constexpr int verb_lemma = 32;
constexpr int adjective_lemma = 48;
constexpr int adverb_lemma = 64;
constexpr int other_lemma = 240;

constexpr std::array<std::string_view, 3> russian_codes = {"ru", "RU", "ru-RU"};
constexpr std::array<std::string_view, 3> spanish_codes = {"es", "ES", "es-ES"};
constexpr std::array<std::string_view, 4> french_codes = {"fr", "FR", "fr-FR", "fr-CA"};
constexpr std::array<std::string_view, 3> german_codes = {"de", "DE", "de-DE"};

// The supports hold references to these rows for their whole life, so the rows need static
// storage.
const EUROPEAN_LANGUAGE russian = {
    3, "russian", "russian.lex", russian_codes,
    u"0-9АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЫЭЮЯабвгдеёжзийклмнопрстуфхцчшщыэюяъь_", {}};
const EUROPEAN_LANGUAGE spanish = {
    6, "spanish", "spanish.lex", spanish_codes, u"A-Za-z0-9Ññáéíóúü_", {.ellipsis_ends_sentence = true}};
const EUROPEAN_LANGUAGE french = {
    7, "french", "french.lex", french_codes, u"A-Za-z0-9ÀàÂâÇçÉéÈèÊêËëÎîÏïÔôÛûÙùÜüŸÿŒœ_", {}};
const EUROPEAN_LANGUAGE german = {
    8, "german", "german.lex", german_codes, u"A-Za-z0-9_ÄäÖöÜüẞß", {.german_double_quotes = true}};

// Every link passes here, so the choice falls to the second rule: a code it does not list, such as
// 4, gives 0 and the entry is left out of the word forms, though find_lemmas and find_forms still
// return it.
const LINK_RULES russian_links = {
    [](std::uint32_t) { return true; },
    [](std::uint32_t code) {
        switch (code) {
        case 1: return noun_lemma;
        case 3: return verb_lemma;
        case 2: return adjective_lemma;
        case 7: return adverb_lemma;
        case 15: return other_lemma;
        default: return 0;
        }
    },
};

// Codes 1 and 8 pass with one exact tag each, so any other bit set rules a link out. Code 9 needs
// at least one of bits 20-23: 0x90100000 passes, 0x90000080 does not.
const LINK_RULES spanish_links = {
    [](std::uint32_t tag) {
        switch (tag_code(tag)) {
        case 1: return tag == 0x10000080;
        case 8: return tag == 0x80000080;
        case 9: return (tag & 0x00F00000) != 0;
        default: return false;
        }
    },
    [](std::uint32_t code) {
        switch (code) {
        case 8: return noun_lemma;
        case 9: return verb_lemma;
        case 1: return adjective_lemma;
        default: return 0;
        }
    },
};

// Built like the Spanish rules but with other codes, and code 5 is tested on bits 16-19:
// 0x50010000 passes, while 0x50100000 does not.
const LINK_RULES french_links = {
    [](std::uint32_t tag) {
        switch (tag_code(tag)) {
        case 1: return tag == 0x10000080;
        case 4: return tag == 0x40000080;
        case 5: return (tag & 0x000F0000) != 0;
        default: return false;
        }
    },
    [](std::uint32_t code) {
        switch (code) {
        case 4: return noun_lemma;
        case 5: return verb_lemma;
        case 1: return adjective_lemma;
        default: return 0;
        }
    },
};

// Codes 1 and 2 are both nouns. The accepted range and the cases below cover the same codes;
// widening one alone would either drop entries or have no effect.
const LINK_RULES german_links = {
    [](std::uint32_t tag) { return tag_code(tag) >= 1 && tag_code(tag) <= 4; },
    [](std::uint32_t code) {
        switch (code) {
        case 1:
        case 2: return noun_lemma;
        case 3: return verb_lemma;
        case 4: return adjective_lemma;
        default: return 0;
        }
    },
};

}  // namespace

// The test is by script, not by alphabet, so the Spanish, French and German supports accept the
// same characters.
bool CLexiconLanguageSupport::is_word_char(char16_t ch) const {
    return script_table[ch] == script_ || (char_flags[ch] & CHAR_DIGIT) != 0;
}

size_t CLexiconLanguageSupport::find_lemmas(WORD_TAG_LIST& out, const std::string& word) const {
    // Callers can come here directly, without collect_word_forms, so the model has to be ensured
    // again; once it has been read, this costs next to nothing.
    read_model();
    return lexicon_.find_lemmas(out, word, rules_.accept);
}

size_t CLexiconLanguageSupport::find_forms(WORD_TAG_LIST& out, const std::string& word) const {
    read_model();
    return lexicon_.find_forms(out, word, rules_.accept);
}

void CLexiconLanguageSupport::collect_lexicon_forms(WORD_FORM_SET& forms, const std::string& word) const {
    WORD_TAG_LIST found;
    find_lemmas(found, word);
    for (const auto& [lemma, tag] : found) {
        // Kind 0 means the rules have no use for this code, and the entry is skipped.
        if (const int kind = rules_.lemma_kind(tag_code(tag)))
            forms.emplace(std::string(lemma), kind);
    }
    find_forms(found, word);
    for (const auto& [form, tag] : found) {
        // The rule answers with the lemma kind, and the shift makes it a form kind: a verb link
        // gives 32, stored as 2.
        if (const int kind = rules_.lemma_kind(tag_code(tag)))
            forms.emplace(std::string(form), kind >> 4);
    }
}

// Works on 16-bit units because the case tables are indexed by them. The first unit chooses one
// table for the whole word: "été" gives "Été" and "ÉTÉ". A first character without case gives no
// variants, even if letters follow.
std::optional<CEuropeanSupport::CASE_VARIANTS> CLexiconLanguageSupport::case_variants(std::string_view word) const {
    std::u16string units = utf8_view_to_wide(word);
    if (units.empty())
        return std::nullopt;
    const std::uint32_t flags = char_flags[units[0]];
    const std::uint16_t* table = nullptr;
    if (flags & CHAR_UPPER)
        table = lower_case_table;
    else if (flags & CHAR_LOWER)
        table = upper_case_table;
    else
        return std::nullopt;
    CASE_VARIANTS variants;
    units[0] = table[units[0]];
    // This must be encoded before the loop below changes the remaining units in place.
    variants.first_flipped = wide_to_utf8(units);
    for (char16_t& unit : units)
        unit = table[unit];
    variants.whole = wide_to_utf8(units);
    return variants;
}

// The first read runs inside the base's call_once, so nothing called from here may go back through
// read_model or find_lemmas: entering the same flag again could deadlock.
bool CLexiconLanguageSupport::read_lexicon(std::string_view image) const { return lexicon_.read(image); }

// The default constructors only work out the model's path; the file itself is opened on the first
// lookup that needs it.
CRussianSupport::CRussianSupport() : CRussianSupport(language_model_path(russian.model_name)) {}
CRussianSupport::CRussianSupport(const std::filesystem::path& model_file)
    : CLexiconLanguageSupport(russian, model_file, SCRIPT_CYRILLIC, russian_links) {}

CSpanishSupport::CSpanishSupport() : CSpanishSupport(language_model_path(spanish.model_name)) {}
CSpanishSupport::CSpanishSupport(const std::filesystem::path& model_file)
    : CLexiconLanguageSupport(spanish, model_file, SCRIPT_LATIN, spanish_links) {}

CFrenchSupport::CFrenchSupport() : CFrenchSupport(language_model_path(french.model_name)) {}
CFrenchSupport::CFrenchSupport(const std::filesystem::path& model_file)
    : CLexiconLanguageSupport(french, model_file, SCRIPT_LATIN, french_links) {}

CGermanSupport::CGermanSupport() : CGermanSupport(language_model_path(german.model_name)) {}
CGermanSupport::CGermanSupport(const std::filesystem::path& model_file)
    : CLexiconLanguageSupport(german, model_file, SCRIPT_LATIN, german_links) {}

}  // namespace qelt
