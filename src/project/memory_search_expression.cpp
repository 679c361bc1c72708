#include "project/memory_search_expression.h"

#include <algorithm>

#include "text/language_support.h"
#include "textcore/tokenizer.h"
#include "textcore/utf8.h"

namespace qelt {

CTMSearchExpression::CTMSearchExpression(const CLanguageSupport& language, std::u16string_view expression,
                                         bool phrase)
    : language_(language),
      spaced_(language.uses_spaces_between_words()),
      phrase_(phrase),
      expression_(wide_to_utf8(expression)) {}

template <typename Vocabulary>
int CTMSearchExpression::compile(const Vocabulary& words) {
    // Tokenized as memories encode their records, so that numbers, contractions, hyphenated
    // words and addresses stay the single words that the memory holds.
    CDynamicVocabulyTable expression_words;
    std::vector<WORD_CODE_PAIR> tokens;
    // Nothing to tokenize builds nothing, which reports the empty expression.
    if (tokenize_to_word_codes(expression_, tokens, expression_words, true) == 0) tokens.clear();
    if (build(words, expression_words, tokens)) return SEARCH_EXPRESSION_READY;
    if (!error_text_.empty()) return SEARCH_EXPRESSION_REFUSED;
    if (all_words_mask_ == 0) return SEARCH_EXPRESSION_EMPTY;
    if (next_bit_ == 0) return SEARCH_EXPRESSION_TOO_LONG;
    return SEARCH_EXPRESSION_WORD_MISSING;
}

template <typename Vocabulary>
bool CTMSearchExpression::build(const Vocabulary& words, const CDynamicVocabulyTable& expression_words,
                                const std::vector<WORD_CODE_PAIR>& tokens) {
    mask_table_.clear();
    expression_terms_.clear();
    error_text_.clear();
    ready_ = false;
    next_bit_ = 1;
    all_words_mask_ = 0;
    std::map<std::uint32_t, std::uint32_t> masks;
    std::u16string pattern;
    bool after_space = false;
    bool in_star = false;
    for (const WORD_CODE_PAIR& token : tokens) {
        if (is_separator_token(token.kind)) {
            add_separator(pattern, after_space);
            after_space = true;
            continue;
        }
        // The 33rd word has no bit left.
        if (next_bit_ == 0) return false;
        const std::string_view word = expression_words.get_word(token.word_id);
        if (word.empty()) return false;
        after_space = false;
        if (phrase_ && word == "*") {
            // A gap before the first word would only slow the search down.
            if (all_words_mask_ != 0 && !in_star) pattern += u".*?";
            in_star = true;
            continue;
        }
        in_star = false;
        if (phrase_ && word == "?") {
            if (all_words_mask_ != 0) pattern += spaced_ ? u"\\S+" : u".";
            continue;
        }
        const std::u16string alternatives = word_alternatives(words, word, masks);
        if (alternatives.empty()) {
            // Marks that the expression had a word, so that the caller reports the missing word
            // rather than an empty expression.
            if (all_words_mask_ == 0) all_words_mask_ = 1;
            return false;
        }
        add_word(pattern, alternatives);
        all_words_mask_ |= next_bit_;
        next_bit_ <<= 1;
    }
    finish_pattern(pattern);
    if (pattern.empty() || !compile_pattern(pattern)) return false;
    mask_table_.assign(masks.begin(), masks.end());
    id_filter_.fill(0);
    for (const MASK_PAIR& entry : mask_table_) {
        const std::uint32_t bit = entry.first % ID_FILTER_BITS;
        id_filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    ready_ = !mask_table_.empty();
    return ready_;
}

template <typename Vocabulary>
std::u16string CTMSearchExpression::word_alternatives(const Vocabulary& words, std::string_view word,
                                                      std::map<std::uint32_t, std::uint32_t>& masks) const {
    std::set<std::string> forms;
    language_.get_word_forms(forms, word);
    forms.emplace(word);
    std::u16string alternatives;
    for (const std::string& form : forms) {
        const std::uint32_t id = store_word_id(words, form);
        if (id == 0) continue;
        masks[id] |= next_bit_;
        if (!alternatives.empty()) alternatives += u'|';
        alternatives += escape_regex_text(form);
    }
    return alternatives;
}

void CTMSearchExpression::add_separator(std::u16string& pattern, bool after_space) {
    if (after_space) return;
    if (phrase_) {
        pattern += u" +";
    } else if (!spaced_ && !pattern.empty()) {
        expression_terms_.insert(std::move(pattern));
        pattern.clear();
    }
}

void CTMSearchExpression::add_word(std::u16string& pattern, std::u16string_view alternatives) const {
    if (phrase_) {
        pattern += spaced_ ? u"\\b(" : u"(";
        pattern += alternatives;
        pattern += spaced_ ? u")\\b" : u")";
        return;
    }
    // Outside phrase mode a spaced language searches for any of the words; a language without
    // spaces joins the words of a term, and the terms become the alternatives.
    if (spaced_ && !pattern.empty()) pattern += u'|';
    pattern += alternatives;
}

void CTMSearchExpression::finish_pattern(std::u16string& pattern) {
    if (phrase_) return;
    if (spaced_) {
        if (pattern.empty()) return;
        pattern.insert(0, u"\\b(");
        pattern += u")\\b";
        return;
    }
    if (!pattern.empty()) expression_terms_.insert(std::move(pattern));
    pattern.clear();
    if (expression_terms_.empty()) return;
    pattern = u"(";
    for (const std::u16string& term : expression_terms_) {
        if (pattern.size() > 1) pattern += u'|';
        pattern += term;
    }
    pattern += u')';
}

bool CTMSearchExpression::compile_pattern(const std::u16string& pattern) {
    error_text_ = compile_text_regex(pattern, regex_);
    if (!error_text_.empty()) return false;
    pattern_ = pattern;
    return true;
}

template <typename Vocabulary>
bool CTMSearchExpression::match_record(const Vocabulary& words, CRecordCodes codes) {
    render_record(words, codes);
    highlight_ranges_.clear();
    found_terms_.clear();
    error_text_.clear();
    if (!ready_) return false;
    // Outside phrase mode a language without spaces matches only when every term was found.
    const bool collect = !phrase_ && !spaced_;
    error_text_ = for_each_text_match(regex_, record_text_,
                                      [this, collect](const TEXT_MATCH& match) { collect_match(match, collect); });
    if (!error_text_.empty()) return false;
    if (collect && found_terms_ != expression_terms_) return false;
    return !highlight_ranges_.empty();
}

template <typename Vocabulary>
void CTMSearchExpression::render_record(const Vocabulary& words, CRecordCodes codes) {
    // The text is shown with its highlights, and the engine cannot search ill-formed UTF-16, so
    // what cannot be converted becomes U+FFFD rather than ending the word.
    record_text_.clear();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        record_text_ += utf8_to_wide_replacing(words.get_word(codes[i] & WORD_CODE_ID_MASK));
        if ((codes[i] & WORD_CODE_SEPARATOR) != 0) record_text_ += u' ';
    }
}

void CTMSearchExpression::collect_match(const TEXT_MATCH& match, bool collect) {
    const char16_t* begin = record_text_.data();
    for (std::size_t group = 1; group < match.size(); ++group) {
        const auto& found = match[static_cast<int>(group)];
        const auto length = static_cast<std::size_t>(found.length());
        highlight_ranges_.emplace_back(static_cast<std::size_t>(found.first - begin), length);
        // Terms are kept as escaped patterns; escaping the found text compares like with like,
        // so terms with characters such as "." or "+" are found too.
        if (collect) found_terms_.insert(escape_regex_text(std::u16string_view(found.first, length)));
    }
}

namespace {

// The mask of the word id in the sorted table; a few entries are compared one by one, faster than
// a bisection.
std::uint32_t expression_word_mask(const std::vector<CTMSearchExpression::MASK_PAIR>& table, std::uint32_t id) {
    if (table.size() <= 8) {
        for (const auto& [word, mask] : table) {
            if (word == id) return mask;
        }
        return 0;
    }
    const auto pair = std::lower_bound(table.begin(), table.end(), id,
                                       [](const CTMSearchExpression::MASK_PAIR& entry, std::uint32_t key) {
                                           return entry.first < key;
                                       });
    return pair != table.end() && pair->first == id ? pair->second : 0;
}

}  // namespace

bool has_all_expression_words(const CTMSearchExpression& expression, CRecordCodes codes) {
    const std::vector<CTMSearchExpression::MASK_PAIR>& table = expression.mask_table();
    const std::uint32_t all_words = expression.all_words_mask();
    if (table.empty()) return all_words == 0;
    // This test runs over every record of every memory; the filter passes over most ids of a
    // record without a look into the table.
    std::uint32_t found = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::uint32_t id = codes[i] & WORD_CODE_ID_MASK;
        if (!expression.may_be_expression_word(id)) continue;
        const std::uint32_t mask = expression_word_mask(table, id);
        if (mask == 0) continue;
        found |= mask;
        if (found == all_words) return true;
    }
    return found == all_words;
}

// The memories keep their words in these tables: editable memories, ".qpm" files and the
// memories inside other project files.
template int CTMSearchExpression::compile(const CDynamicVocabulyTable&);
template int CTMSearchExpression::compile(const CStaticVocabulyTable&);
template int CTMSearchExpression::compile(const CUnorderedStaticVocabulyTable&);
template bool CTMSearchExpression::build(const CDynamicVocabulyTable&, const CDynamicVocabulyTable&,
                                         const std::vector<WORD_CODE_PAIR>&);
template bool CTMSearchExpression::build(const CStaticVocabulyTable&, const CDynamicVocabulyTable&,
                                         const std::vector<WORD_CODE_PAIR>&);
template bool CTMSearchExpression::build(const CUnorderedStaticVocabulyTable&, const CDynamicVocabulyTable&,
                                         const std::vector<WORD_CODE_PAIR>&);
template bool CTMSearchExpression::match_record(const CDynamicVocabulyTable&, CRecordCodes);
template bool CTMSearchExpression::match_record(const CStaticVocabulyTable&, CRecordCodes);
template bool CTMSearchExpression::match_record(const CUnorderedStaticVocabulyTable&, CRecordCodes);

}  // namespace qelt
