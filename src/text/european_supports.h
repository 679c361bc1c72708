#pragma once
// The supports of Russian, Spanish, French and German, whose word forms come from the links
// of their lexicon alone.

#include "text/european_support.h"
#include "text/link_lexicon.h"

namespace qelt {

// How a language reads the tags of its links: which links it uses, and the kind of a lemma
// found through a link of a given part-of-speech code (its kind as a form is that >> 4).
struct LINK_RULES {
    bool (*accept)(std::uint32_t tag);
    int (*lemma_kind)(std::uint32_t code);
};

class CLexiconLanguageSupport : public CEuropeanSupport {
public:
    bool is_word_char(char16_t ch) const override;

    size_t find_lemmas(WORD_TAG_LIST& out, const std::string& word) const;
    size_t find_forms(WORD_TAG_LIST& out, const std::string& word) const;

protected:
    CLexiconLanguageSupport(const EUROPEAN_LANGUAGE& language, const std::filesystem::path& model_file,
                            std::uint8_t script, LINK_RULES rules)
        : CEuropeanSupport(language, model_file), script_(script), rules_(rules) {}

    std::optional<CASE_VARIANTS> case_variants(std::string_view word) const override;
    void collect_lexicon_forms(WORD_FORM_SET& forms, const std::string& word) const override;
    bool read_lexicon(std::string_view image) const override;

private:
    std::uint8_t script_;
    LINK_RULES rules_;
    mutable CLinkLexicon lexicon_;
};

// Each support reads the language's model file from "language/" beside the program, or the
// given model file, when it is first needed.
class CRussianSupport final : public CLexiconLanguageSupport {
public:
    CRussianSupport();
    explicit CRussianSupport(const std::filesystem::path& model_file);
};

class CSpanishSupport final : public CLexiconLanguageSupport {
public:
    CSpanishSupport();
    explicit CSpanishSupport(const std::filesystem::path& model_file);
};

class CFrenchSupport final : public CLexiconLanguageSupport {
public:
    CFrenchSupport();
    explicit CFrenchSupport(const std::filesystem::path& model_file);
};

class CGermanSupport final : public CLexiconLanguageSupport {
public:
    CGermanSupport();
    explicit CGermanSupport(const std::filesystem::path& model_file);
};

}  // namespace qelt
