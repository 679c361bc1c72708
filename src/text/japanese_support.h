#pragma once
// The support of Japanese: CJK sentence splitting, no spaces between words, lines wrap at any
// character, and a lexicon relating word forms and phrases for term matching.

#include "text/language_support.h"
#include "textcore/vocabulary_table.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace qelt {

// A word id of the lexicon's vocabulary, or with LEXICON_PHRASE_BIT set a phrase id.
using LEXICON_CODE = uint32_t;
inline constexpr LEXICON_CODE LEXICON_PHRASE_BIT = 0x08000000;

// One relation of the lexicon, 12 bytes as stored: from a form to a related form (or to
// itself), with the part of speech in bits 24-27 of kind.
struct LEXICON_RELATION {
    LEXICON_CODE from_code = 0;
    LEXICON_CODE to_code = 0;
    uint32_t kind = 0;
};

class CJapaneseLexicon {
public:
    CJapaneseLexicon();

    // Reads a "japanese.lex" image from pos: words, phrases, relations. A failure keeps the parts
    // read before the failing one.
    bool read(const uint8_t* data, size_t size, size_t& pos);
    bool read_phrases(const uint8_t* data, size_t size, size_t& pos);

    // The text of a word or phrase; in a phrase, word id 0 stands for one space.
    std::string code_text(LEXICON_CODE code) const;
    // The relations starting from a code, found by binary search (relations are stored in
    // ascending from_code).
    std::span<const LEXICON_RELATION> relations_of(LEXICON_CODE code) const;

    CDynamicVocabulyTable vocabulary;
    std::map<std::vector<uint32_t>, uint32_t> phrases;
    std::vector<const std::vector<uint32_t>*> phrase_list;  // by phrase id; entry 0 empty
    std::vector<LEXICON_RELATION> relations;
};

// Reads the entry "japanese.lex" of a model file into the lexicon.
bool load_japanese_lexicon(CJapaneseLexicon& lexicon, const std::filesystem::path& model_file);

class CJapaneseSupport final : public CLanguageSupport {
public:
    // Reads "language/japanese.model" beside the program; without it the support still works.
    CJapaneseSupport();

    bool load_model();

    size_t split_sentences(std::vector<size_t>& starts, std::string_view text,
                           bool break_at_line_breaks) const override;
    bool matches_language_code(std::string_view code) const override;
    int wraps_at_word_boundaries() const override;
    // The CJapaneseLexicon, also when no model was read.
    const void* get_lexicon() const override;
    // entry points to a LEXICON_RELATION of the lexicon.
    size_t get_lexicon_entry_classes(std::vector<uint32_t>& classes, const void* entry) const override;
    bool uses_spaces_between_words() const override;

private:
    CJapaneseLexicon lexicon;
};

}  // namespace qelt
