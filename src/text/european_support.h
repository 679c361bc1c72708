#pragma once
// What the supports of English, Russian, Spanish, French and German share: a model file with
// an abbreviation list and a lexicon, sentence splitting with abbreviations, case variants and
// word forms, the word-character class and the language codes.

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "text/european_sentence_splitter.h"
#include "text/language_support.h"

namespace qelt {

// What sets one of the five languages apart.
struct EUROPEAN_LANGUAGE {
    LANGUAGE_ID id;
    std::string_view model_name;     // "language/<model_name>.model"
    std::string_view lexicon_entry;  // the lexicon's entry in the model file
    std::span<const std::string_view> codes;
    const char16_t* word_char_class;
    EUROPEAN_SPLIT_STYLE split_style;
};

// The value beside each form of get_word_forms_with_kinds: 0 the word or a case variant,
// 1-4 (15) a form of the word taken as a noun, verb, adjective or adverb (other) lemma,
// 16, 32, 48, 64 (240) such a lemma of which the word is a form.
using WORD_FORM_SET = std::set<std::pair<std::string, int>>;

class CEuropeanSupport : public CLanguageSupport {
public:
    size_t split_sentences(std::vector<size_t>& starts, std::string_view text,
                           bool break_at_line_breaks) const override;
    void get_case_variants(std::set<std::string>& forms, std::string_view word) const override;
    void get_word_forms(std::set<std::string>& forms, std::string_view word) const override;
    void get_word_forms_with_kinds(WORD_FORM_SET& forms, std::string_view word) const override;
    const char16_t* get_word_char_class() const override;
    bool matches_language_code(std::string_view code) const override;

    // Adds the lexicon's lemmas and forms of word with their kinds; never clears forms.
    void collect_word_forms(WORD_FORM_SET& forms, const std::string& word) const;
    // The strings collect_word_forms finds, added to forms.
    void add_word_forms(std::set<std::string>& forms, const std::string& word) const;

    // Reads another model file now, after the one given at construction: its abbreviations are
    // added and its lexicon replaces the lexicon. True only when both were read; a support whose
    // model was not read still works with what it has.
    bool load_model(const std::filesystem::path& model_file);

protected:
    // The model file is read when something first needs it: opening a project makes the supports
    // of its languages long before any word is looked up, and reading a lexicon takes a while.
    CEuropeanSupport(const EUROPEAN_LANGUAGE& language, std::filesystem::path model_file)
        : language_(language), model_file_(std::move(model_file)) {}

    void read_model() const override;

    // The word with its first letter's case flipped, and the word wholly in that new case.
    struct CASE_VARIANTS {
        std::string first_flipped;
        std::string whole;
    };
    // Nothing when the word's first character has no case.
    virtual std::optional<CASE_VARIANTS> case_variants(std::string_view word) const = 0;
    // The lexicon's part of collect_word_forms, called once the model has been read.
    virtual void collect_lexicon_forms(WORD_FORM_SET& forms, const std::string& word) const = 0;
    // Fills the lexicon, which the derived support keeps mutable: it is read on first use.
    virtual bool read_lexicon(std::string_view image) const = 0;

    const EUROPEAN_LANGUAGE& language() const { return language_; }

private:
    bool read_model_file(const std::filesystem::path& model_file) const;

    const EUROPEAN_LANGUAGE& language_;
    std::filesystem::path model_file_;
    mutable std::once_flag model_read_;
};

}  // namespace qelt
