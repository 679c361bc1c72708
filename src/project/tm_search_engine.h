#pragma once
// Fuzzy scoring of memory records against one query sentence. Everything works on 32-bit word
// codes: the query's words (and their other forms) are translated once into the memory's word ids,
// then each record is filtered by its word counts and scored by a weighted longest common
// subsequence.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/word_codes.h"
#include "textcore/vocabulary_table.h"
#include "textcore/word_ids.h"

namespace qelt {

// Fills the set with the forms under which a word may appear in a memory, the word itself among them.
using WORD_FORMS_CALLBACK = std::function<void(std::set<std::string>&, const char*)>;

// A memory's source-word id of a word, 0 when the memory lacks it.
inline std::uint32_t store_word_id(const CDynamicVocabulyTable& vocabulary, std::string_view word) {
    return vocabulary.find_word_id(word);
}
inline std::uint32_t store_word_id(const CStaticVocabulyTable& vocabulary, std::string_view word) {
    return vocabulary.get_word_id(word);
}
inline std::uint32_t store_word_id(const CUnorderedStaticVocabulyTable& vocabulary, std::string_view word) {
    return vocabulary.get_word_id(word);
}

// Whether a token of this kind is a word of the query (it counts and enters the id table).
bool is_query_word_kind(TOKEN_KIND kind);

// How many of a record's plain words must be query words for the record to pass the candidate
// filter, or NO_CANDIDATE when its plain-word count alone rules it out.
inline constexpr std::size_t NO_CANDIDATE = static_cast<std::size_t>(-1);
std::size_t required_query_words(std::size_t plain_words, std::size_t query_words);

// A record's code sequence, whether held in a vector or packed inside a loaded image.
class CRecordCodes {
public:
    CRecordCodes(const std::vector<WORD_CODE>& codes) : words_(codes.data()), count_(codes.size()) {}
    CRecordCodes(CPackedU32View codes) : packed_(codes.data()), count_(codes.size()) {}
    CRecordCodes(const WORD_CODE* codes, std::size_t count) : words_(codes), count_(count) {}

    std::size_t size() const { return count_; }
    // The codes as they lie in memory and in images, size() * 4 bytes, little-endian.
    const char* bytes() const { return words_ != nullptr ? reinterpret_cast<const char*>(words_) : packed_; }
    WORD_CODE operator[](std::size_t i) const {
        if (words_ != nullptr) return words_[i];
        WORD_CODE value;
        std::memcpy(&value, packed_ + i * sizeof value, sizeof value);
        return value;
    }

private:
    const WORD_CODE* words_ = nullptr;
    const char* packed_ = nullptr;
    std::size_t count_ = 0;
};

// The class bits the engine tests: bit 30 is never set in a record, but a set one still is no word.
inline constexpr WORD_CODE ENGINE_CLASS_BITS = 0x70000000;
// The word id of the filler that stands at a query position whose word the memory lacks.
inline constexpr WORD_CODE FILLER_WORD_ID = 0x0FFFFFFF;

// The number of a record's plain words, the codes without class bits that the candidate filter counts.
inline bool is_plain_word_code(WORD_CODE code) { return (code & ENGINE_CLASS_BITS) == 0; }
std::size_t count_plain_words(CRecordCodes codes);

class CTMSearchEngine {
public:
    using ID_PAIR = std::pair<std::uint32_t, std::uint32_t>;  // (store word id, query word id or mask)

    CTMSearchEngine() = default;
    virtual ~CTMSearchEngine() = default;
    CTMSearchEngine(const CTMSearchEngine&) = delete;
    CTMSearchEngine& operator=(const CTMSearchEngine&) = delete;

    // Builds the id pair table and the query word count; true when some query word is in the memory.
    template <typename Vocabulary>
    bool convert_query(const Vocabulary& store, const CDynamicVocabulyTable& query_vocabulary,
                       const std::vector<WORD_CODE_PAIR>& tokens);
    // Builds the query positions; only after convert_query returned true.
    template <typename Vocabulary>
    void prepare_similarity(const Vocabulary& store, const CDynamicVocabulyTable& query_vocabulary,
                            const std::vector<WORD_CODE_PAIR>& tokens);

    // The length filter and the missing-word filter of a record.
    bool is_candidate(CRecordCodes codes) const;
    // 0..1, 1.0 for a record that is the query.
    double calc_similarity(CRecordCodes codes);

    // An upper bound of calc_similarity for a record of `codes` codes, `classed` of them with
    // class bits and `query_words` of the others query words (or the filler's id). It holds only
    // while plain_scores_need_query_words().
    double similarity_limit(std::size_t codes, std::size_t classed, std::size_t query_words) const;
    // The same bound counted over a record's codes; 1.0 when no bound can be told.
    double similarity_limit(CRecordCodes codes) const;
    // Whether a plain record code can score only as a query word: every plain code of a query
    // position (fillers aside) is the id of a query word. Known after prepare_similarity.
    bool plain_scores_need_query_words() const { return plain_scores_need_query_words_; }

    std::size_t position_count() const { return first_codes_.size(); }
    std::size_t query_word_count() const { return word_count_; }
    // Sorted by store word id; a record word is a query word when its id has a pair with a
    // non-zero second value.
    const std::vector<ID_PAIR>& id_pairs() const { return pairs_; }

    WORD_FORMS_CALLBACK word_forms;
    bool exact_words = false;

protected:
    // The forms of a query word in ascending byte order.
    void get_forms(std::set<std::string>& forms, std::string_view word) const;
    // The pair whose first value is the id, or null; a binary search bounded by the table's ends.
    const ID_PAIR* find_pair(std::uint32_t id) const;
    void set_pairs(std::vector<ID_PAIR>&& pairs);

    std::vector<ID_PAIR> pairs_;
    // Per query position: the code of the token's own word (or a filler that matches no record
    // code) and the codes of its other forms, other_codes_[other_begin_[k] .. other_begin_[k + 1]).
    std::vector<WORD_CODE> first_codes_;
    std::vector<WORD_CODE> other_codes_;
    std::vector<std::size_t> other_begin_;

private:
    void add_position(WORD_CODE word_class);
    void add_form_code(WORD_CODE code, bool own_word);
    void finish_positions();
    bool is_query_word(WORD_CODE code) const;

    std::vector<std::uint32_t> rows_;
    std::uint32_t* previous_row_ = nullptr;
    std::uint32_t* current_row_ = nullptr;
    std::size_t word_count_ = 0;
    std::size_t classed_positions_ = 0;
    bool plain_scores_need_query_words_ = false;
};

template <typename Vocabulary>
bool CTMSearchEngine::convert_query(const Vocabulary& store, const CDynamicVocabulyTable& query_vocabulary,
                                    const std::vector<WORD_CODE_PAIR>& tokens) {
    word_count_ = 0;
    std::vector<ID_PAIR> pairs;
    std::set<std::string> seen;
    std::set<std::string> forms;
    for (const WORD_CODE_PAIR& token : tokens) {
        if (!is_query_word_kind(token.kind)) continue;
        get_forms(forms, query_vocabulary.get_word(token.word_id));
        for (const std::string& form : forms) {
            const std::uint32_t id = store_word_id(store, form);
            if (id == 0 || !seen.insert(form).second) continue;
            pairs.emplace_back(id, token.word_id);
        }
        ++word_count_;
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const ID_PAIR& a, const ID_PAIR& b) { return a.first < b.first; });
    set_pairs(std::move(pairs));
    return !pairs_.empty();
}

template <typename Vocabulary>
void CTMSearchEngine::prepare_similarity(const Vocabulary& store, const CDynamicVocabulyTable& query_vocabulary,
                                         const std::vector<WORD_CODE_PAIR>& tokens) {
    first_codes_.clear();
    other_codes_.clear();
    other_begin_.assign(1, 0);
    std::set<std::string> forms;
    for (const WORD_CODE_PAIR& token : tokens) {
        if (is_separator_token(token.kind)) continue;
        const WORD_CODE word_class = token_class_of_kind(token.kind) << WORD_CODE_CLASS_SHIFT;
        add_position(word_class);
        const std::string_view word = query_vocabulary.get_word(token.word_id);
        get_forms(forms, word);
        for (const std::string& form : forms) {
            const std::uint32_t id = store_word_id(store, form);
            if (id != 0) add_form_code(id | word_class, form == word);
        }
    }
    finish_positions();
}

}  // namespace qelt
