/*
 * Carries out what the European languages have in common and leaves the rest to virtual methods.
 * Word lookups try the word, then its two case variants, and send each spelling through
 * collect_word_forms, which makes sure the model has been read before it asks the derived class
 * for lexicon entries. The model file is read once on first need, and load_model can read further
 * files on top of it.
 */
#include "text/european_support.h"

#include "text/abbreviation_table.h"
#include "text/language_model.h"

namespace qelt {

size_t CEuropeanSupport::split_sentences(std::vector<size_t>& starts, std::string_view text,
                                         bool break_at_line_breaks) const {
    // The user's list replaces the model's; holding the pointer keeps it valid through an edit.
    const std::shared_ptr<const ABBREVIATION_SET> user_set = get_abbreviation_set(language_.id);
    // The pointer is tested, not the size: an empty user set still replaces the model's list, and
    // then no abbreviation holds a full stop.
    const ABBREVIATION_SET& set = user_set ? *user_set : model_abbreviations();
    if (split_european_sentences(starts, text, break_at_line_breaks, set, language_.split_style) == 0)
        return 0;
    apply_segment_rules(starts, text);
    return starts.size();
}

void CEuropeanSupport::get_case_variants(std::set<std::string>& forms, std::string_view word) const {
    forms.clear();
    if (word.empty())
        return;
    forms.emplace(word);
    if (const std::optional<CASE_VARIANTS> variants = case_variants(word)) {
        forms.insert(variants->first_flipped);
        forms.insert(variants->whole);
    }
}

void CEuropeanSupport::get_word_forms(std::set<std::string>& forms, std::string_view word) const {
    forms.clear();
    if (word.empty())
        return;
    const std::string original(word);
    forms.insert(original);
    add_word_forms(forms, original);
    const std::optional<CASE_VARIANTS> variants = case_variants(word);
    if (!variants)
        return;
    forms.insert(variants->first_flipped);
    add_word_forms(forms, variants->first_flipped);
    // For "Dogs" both variants are "dogs", so the second lookup is saved. A whole-word variant
    // already found as a form of an earlier spelling is skipped as well.
    if (forms.count(variants->whole))
        return;
    forms.insert(variants->whole);
    add_word_forms(forms, variants->whole);
}

void CEuropeanSupport::get_word_forms_with_kinds(WORD_FORM_SET& forms, std::string_view word) const {
    forms.clear();
    if (word.empty())
        return;
    const std::string original(word);
    forms.emplace(original, 0);
    collect_word_forms(forms, original);
    const std::optional<CASE_VARIANTS> variants = case_variants(word);
    if (!variants)
        return;
    forms.emplace(variants->first_flipped, 0);
    collect_word_forms(forms, variants->first_flipped);
    // Kind 0 marks spellings already tried, so a variant present merely as a lexicon form, with
    // another kind, is still looked up, unlike in get_word_forms.
    if (forms.count({variants->whole, 0}))
        return;
    forms.emplace(variants->whole, 0);
    collect_word_forms(forms, variants->whole);
}

void CEuropeanSupport::collect_word_forms(WORD_FORM_SET& forms, const std::string& word) const {
    read_model();
    collect_lexicon_forms(forms, word);
}

void CEuropeanSupport::add_word_forms(std::set<std::string>& forms, const std::string& word) const {
    WORD_FORM_SET found;
    collect_word_forms(found, word);
    // Dropping the kind merges a text found under several kinds into one entry.
    for (auto& [form, kind] : found)
        forms.insert(form);
}

const char16_t* CEuropeanSupport::get_word_char_class() const { return language_.word_char_class; }

bool CEuropeanSupport::matches_language_code(std::string_view code) const {
    return is_language_code_in(language_.codes, code);
}

void CEuropeanSupport::read_model() const {
    // A failed read returns false rather than throwing, so it uses up the flag: the file is not
    // tried again and lookups go on with what was read.
    std::call_once(model_read_, [this] { read_model_file(model_file_); });
}

bool CEuropeanSupport::load_model(const std::filesystem::path& model_file) {
    // The constructor's file has to come first. Otherwise a later first lookup would read it and
    // put its lexicon in place of the one loaded here.
    read_model();
    return read_model_file(model_file);
}

bool CEuropeanSupport::read_model_file(const std::filesystem::path& model_file) const {
    const std::optional<LANGUAGE_MODEL_ENTRIES> entries = read_language_model(model_file, language_.lexicon_entry);
    if (!entries)
        return false;
    if (entries->abbreviations)
        add_abbreviation_lines(abbreviations, *entries->abbreviations);
    // The two entries are handled independently: a file without abbreviations still supplies its
    // lexicon, and the other way round, though the result is then false.
    const bool lexicon_read = entries->lexicon && read_lexicon(*entries->lexicon);
    return entries->abbreviations && lexicon_read;
}

}  // namespace qelt
