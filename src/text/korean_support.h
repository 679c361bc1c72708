#pragma once
// The support of Korean: CJK sentence splitting, words written with spaces, and a morphology
// dictionary that finds the noun, verb and adjective stems of written words.

#include "text/language_support.h"
#include "text/morphology_dictionary.h"
#include "textcore/vocabulary_table.h"
#include "text/wide_vocabulary_table.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qelt {

// Where surface stands in a word, the word may be the part before it plus stem_tail as a stem,
// followed by ending_head plus the part after it as an ending.
struct CONTRACTION_RULE {
    std::u16string surface;
    std::u16string stem_tail;
    std::u16string ending_head;
};

using STEM_SPLITS = std::vector<std::pair<std::u16string, std::u16string>>;  // (stem, ending)

class CKoreanSupport final : public CLanguageSupport {
public:
    class CKoreanCMorphologyDictionary final : public CMorphologyDictionary {
    public:
        // Reads a "korean.lex" image; a failure keeps what the earlier parts filled.
        bool read(const uint8_t* data, size_t size);

        size_t analyze_word(std::vector<MORPHOLOGY_RESULT>& results, const char* word) const override;

        size_t find_noun_splits(STEM_SPLITS& splits, std::u16string_view word) const;
        size_t find_predicate_splits(STEM_SPLITS& splits, std::u16string_view word) const;
        size_t find_contracted_splits(STEM_SPLITS& splits, std::u16string_view word) const;

        CDynamicVocabulyTable excluded_words;
        CDynamicWideVocabulyTable noun_stems;
        CDynamicWideVocabulyTable adjective_stems;
        CDynamicWideVocabulyTable verb_stems;
        CDynamicWideVocabulyTable predicate_endings;
        CDynamicWideVocabulyTable noun_endings;
        std::vector<CONTRACTION_RULE> contraction_rules;  // ascending by surface

    private:
        // Clears a flag once no stem of its table begins with the prefix.
        void narrow_predicate_flags(std::u16string_view prefix, bool& adjective, bool& verb) const;
        bool is_predicate_stem(std::u16string_view stem) const;
    };

    // Reads "language/korean.model" beside the program; without it the support still works.
    CKoreanSupport();

    bool load_model();

    size_t split_sentences(std::vector<size_t>& starts, std::string_view text,
                           bool break_at_line_breaks) const override;
    bool matches_language_code(std::string_view code) const override;
    // The dictionary, also when no model was read.
    const CMorphologyDictionary* get_morphology_dictionary() const override;

private:
    CKoreanCMorphologyDictionary dictionary;
};

// Reads the entry "korean.lex" of a model file into the dictionary.
bool load_korean_dictionary(CKoreanSupport::CKoreanCMorphologyDictionary& dictionary,
                            const std::filesystem::path& model_file);

}  // namespace qelt
