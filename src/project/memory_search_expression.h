#pragma once
// The query of the memory search: the words that the user typed for one side of the records,
// optionally as a phrase, turned for each memory into word masks over the memory's word ids (a
// cheap test that a record holds every word) and a regular expression over the record's text
// (the real test, which also finds the ranges to highlight).

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textcore/regex_text.h"
#include "project/tm_search_engine.h"
#include "textcore/vocabulary_table.h"
#include "textcore/word_ids.h"

namespace qelt {

class CLanguageSupport;

// Results of CTMSearchExpression::compile.
inline constexpr int SEARCH_EXPRESSION_READY = 0;
inline constexpr int SEARCH_EXPRESSION_WORD_MISSING = -1;  // a word has no form in this memory: nothing matches
inline constexpr int SEARCH_EXPRESSION_TOO_LONG = -2;      // more words than the masks have bits
inline constexpr int SEARCH_EXPRESSION_EMPTY = -3;         // nothing to search for
inline constexpr int SEARCH_EXPRESSION_REFUSED = -4;       // the regex engine refused it; error_text() says why

class CTMSearchExpression {
public:
    using MASK_PAIR = std::pair<std::uint32_t, std::uint32_t>;        // (memory word id, mask of expression words)
    using HIGHLIGHT_RANGE = std::pair<std::size_t, std::size_t>;  // (offset, length) in UTF-16 units of record_text()

    // Every expression word owns one bit of a u32 mask.
    static constexpr std::size_t max_words = 32;

    // The language support gives the word forms and tells whether words are separated by spaces;
    // it must outlive the expression.
    CTMSearchExpression(const CLanguageSupport& language, std::u16string_view expression, bool phrase);

    // Prepares the expression for a memory whose searched side has these words; one of the
    // SEARCH_EXPRESSION_ results. The masks and the regex of an earlier memory are dropped.
    template <typename Vocabulary>
    int compile(const Vocabulary& words);
    // The work of compile over the expression's own tokens; false when the expression cannot be
    // searched in this memory (the masks and error_text() tell why).
    template <typename Vocabulary>
    bool build(const Vocabulary& words, const CDynamicVocabulyTable& expression_words,
               const std::vector<WORD_CODE_PAIR>& tokens);
    // Whether the text of the record's codes matches; the ranges to highlight are left in
    // highlight_ranges(). False also when the regex engine gives up on the text; error_text()
    // then holds the message.
    template <typename Vocabulary>
    bool match_record(const Vocabulary& words, CRecordCodes codes);

    const std::vector<MASK_PAIR>& mask_table() const { return mask_table_; }
    // One bit per (id mod ID_FILTER_BITS), set for the ids of the mask table: most ids of a
    // record miss it, and are passed over without a look into the table.
    static constexpr std::size_t ID_FILTER_BITS = 4096;
    bool may_be_expression_word(std::uint32_t id) const {
        const std::uint32_t bit = id % ID_FILTER_BITS;
        return (id_filter_[bit / 64] >> (bit % 64) & 1) != 0;
    }
    std::uint32_t all_words_mask() const { return all_words_mask_; }
    const std::vector<HIGHLIGHT_RANGE>& highlight_ranges() const { return highlight_ranges_; }
    const std::u16string& record_text() const { return record_text_; }
    const std::string& error_text() const { return error_text_; }
    const std::string& expression() const { return expression_; }
    // The regular expression of the last successful build.
    const std::u16string& pattern() const { return pattern_; }
    bool is_phrase() const { return phrase_; }

private:
    // The escaped forms of a word that the memory knows, joined by "|"; sets the word's bit in
    // the masks of their ids.
    template <typename Vocabulary>
    std::u16string word_alternatives(const Vocabulary& words, std::string_view word,
                                     std::map<std::uint32_t, std::uint32_t>& masks) const;
    void add_separator(std::u16string& pattern, bool after_space);
    void add_word(std::u16string& pattern, std::u16string_view alternatives) const;
    void finish_pattern(std::u16string& pattern);
    bool compile_pattern(const std::u16string& pattern);
    template <typename Vocabulary>
    void render_record(const Vocabulary& words, CRecordCodes codes);
    void collect_match(const TEXT_MATCH& match, bool collect);

    const CLanguageSupport& language_;
    bool spaced_ = true;
    bool phrase_ = false;
    std::string expression_;
    std::vector<MASK_PAIR> mask_table_;
    std::array<std::uint64_t, ID_FILTER_BITS / 64> id_filter_{};
    std::uint32_t next_bit_ = 1;
    std::uint32_t all_words_mask_ = 0;
    // Outside phrase mode for languages without spaces: the patterns of the blank-separated
    // terms, and per record the escaped texts of the terms found.
    std::set<std::u16string> expression_terms_;
    std::set<std::u16string> found_terms_;
    std::u16string pattern_;
    TEXT_REGEX regex_;
    bool ready_ = false;
    std::vector<HIGHLIGHT_RANGE> highlight_ranges_;
    std::u16string record_text_;
    std::string error_text_;
};

// Whether the record holds every word of the expression under some form: the masks of its word
// ids together give the all-words mask (an empty record passes only an expression without words).
bool has_all_expression_words(const CTMSearchExpression& expression, CRecordCodes codes);

}  // namespace qelt
