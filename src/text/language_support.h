#pragma once
// The language supports: one shared object per language id that splits text into sentences,
// widens words to their variants and tells how the language is written.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/segment_rules.h"

namespace qelt {

class CMorphologyDictionary;

// Whether the code is one of the codes. Language tags compare without letter case, so "en-US",
// "EN-US" and "en-us" are one code.
bool is_language_code_in(std::span<const std::string_view> codes, std::string_view code);

// Abbreviations without their closing full stop ("e.g" stands for "e.g."), compared byte for byte.
using ABBREVIATION_SET = std::set<std::string, std::less<>>;

// Rows of the language choices in combo-box order, closed by {null, 0}.
struct LANGUAGE_TABLE_ROW {
    const char16_t* name;
    std::uint32_t id;
};
extern const std::array<LANGUAGE_TABLE_ROW, 9> language_table;

// The display name of a language id, or null for 0 and ids not in the table.
const char16_t* get_language_name(int id);

// The interface every language implements; the operations without override behave as a
// language that knows nothing of words.
class CLanguageSupport {
public:
    CLanguageSupport() = default;
    virtual ~CLanguageSupport();
    CLanguageSupport(const CLanguageSupport&) = delete;
    CLanguageSupport& operator=(const CLanguageSupport&) = delete;

    // Fills starts with the byte offsets at which sentences begin (first 0) and returns
    // their number; the user's segmentation rules have the last word.
    virtual size_t split_sentences(std::vector<size_t>& starts, std::string_view text,
                                   bool break_at_line_breaks) const = 0;
    virtual void get_case_variants(std::set<std::string>& forms, std::string_view word) const;
    virtual void get_word_forms(std::set<std::string>& forms, std::string_view word) const;
    virtual void get_word_forms_with_kinds(std::set<std::pair<std::string, int>>& forms,
                                           std::string_view word) const;
    // The body of a bracket class of the word characters, or null when the language has none.
    virtual const char16_t* get_word_char_class() const;
    virtual bool is_word_char(char16_t ch) const;
    // Whether a language tag, in any letter case, names this language.
    virtual bool matches_language_code(std::string_view code) const;
    // 1 when lines wrap at word boundaries, 0 when they may wrap at any character.
    virtual int wraps_at_word_boundaries() const;
    virtual const void* get_lexicon() const;
    virtual size_t get_lexicon_entry_classes(std::vector<std::uint32_t>& classes, const void* entry) const;
    virtual bool uses_spaces_between_words() const;
    virtual const CMorphologyDictionary* get_morphology_dictionary() const;

    // Replaces the compiled rules; callers hold language_support_lock().
    void compile_segment_rules(const std::vector<SEGMENT_RULE>& rules);
    void apply_segment_rules(std::vector<size_t>& starts, std::string_view text) const;
    // Views into text, one per sentence (split with breaks at line breaks), optionally trimmed
    // of space, tab, CR, LF and NUL with the emptied pieces dropped.
    size_t get_sentences(std::vector<std::string_view>& out, std::string_view text, bool trim) const;

    std::shared_ptr<const COMPILED_SEGMENT_RULES> segment_rules() const;
    // The abbreviations read from the language's model file; fixed once read.
    const ABBREVIATION_SET& model_abbreviations() const {
        read_model();
        return abbreviations;
    }

protected:
    // Reads what the language keeps in a model file, once, before the first use of it; for the
    // languages without one, nothing.
    virtual void read_model() const {}

    // Filled by the constructor or, for a model read on first use, by read_model.
    mutable ABBREVIATION_SET abbreviations;

private:
    // Guards only the handing over of the pointer; compiled rules never change. (This standard
    // library's std::atomic<std::shared_ptr> ends a load without ordering it before the next
    // store, a data race on the pointer.)
    mutable std::mutex segment_rules_lock_;
    std::shared_ptr<const COMPILED_SEGMENT_RULES> segment_rules_ = std::make_shared<const COMPILED_SEGMENT_RULES>();
};

// The support of language 0 and of unknown ids: the whole text is one sentence.
class CDefaultLanguageSupport final : public CLanguageSupport {
public:
    size_t split_sentences(std::vector<size_t>& starts, std::string_view text,
                           bool break_at_line_breaks) const override;
};

// The shared support of a language id, created on first request; ids 0 and above 8 give the
// default support. Never null.
CLanguageSupport* get_language_support(LANGUAGE_ID id);

// The support of id when it has been created already, else null; never creates one.
CLanguageSupport* find_created_language_support(LANGUAGE_ID id);

// Guards the creation of supports, the segmentation-rule store and every rule compilation.
std::mutex& language_support_lock();

}  // namespace qelt
