#pragma once
// The support of English: ASCII case variants, and word forms from the English lexicon and
// its suffix rules.

#include "text/english_lexicon.h"
#include "text/european_support.h"

namespace qelt {

class CEnglishSupport final : public CEuropeanSupport {
public:
    // Reads "language/english.model" beside the program, or the given model file.
    CEnglishSupport();
    explicit CEnglishSupport(const std::filesystem::path& model_file);

    bool is_word_char(char16_t ch) const override;

    const CEnglishLexicon& lexicon() const {
        read_model();
        return lexicon_;
    }

protected:
    std::optional<CASE_VARIANTS> case_variants(std::string_view word) const override;
    void collect_lexicon_forms(WORD_FORM_SET& forms, const std::string& word) const override;
    bool read_lexicon(std::string_view image) const override;

private:
    mutable CEnglishLexicon lexicon_;
};

}  // namespace qelt
