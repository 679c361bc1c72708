#pragma once
// Word codes: the u32 form in which memories keep each token of a sentence (word id, coarse
// token class, whether a separator followed), the folding applied before encoding, and the text
// that a code sequence stands for.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textcore/vocabulary_table.h"
#include "textcore/word_ids.h"

namespace qelt {

using WORD_CODE = std::uint32_t;

inline constexpr WORD_CODE WORD_CODE_ID_MASK = 0x0FFFFFFF;
inline constexpr unsigned WORD_CODE_CLASS_SHIFT = 28;
inline constexpr WORD_CODE WORD_CODE_CLASS_MASK = 0x30000000;
inline constexpr WORD_CODE WORD_CODE_SEPARATOR = 0x80000000;

// A run of little-endian u32 values inside a loaded image. Images pack their fields without
// padding, so the values are read byte-wise and the run needs no alignment.
class CPackedU32View {
public:
    CPackedU32View() = default;
    CPackedU32View(const char* data, std::size_t count) : data_(data), count_(count) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const char* data() const { return data_; }
    std::uint32_t operator[](std::size_t i) const {
        std::uint32_t value;
        std::memcpy(&value, data_ + i * sizeof value, sizeof value);
        return value;
    }
    std::vector<std::uint32_t> to_vector() const;

private:
    const char* data_ = nullptr;
    std::size_t count_ = 0;
};

// Token class (bits 28-29 of a code) of a TOKEN_KIND: 1 digit runs; 2 punctuation and decimal
// numbers; 3 web and e-mail addresses, version numbers and codes; 0 everything else.
std::uint32_t token_class_of_kind(std::uint32_t token_kind);

// Encodes a text into word codes over the vocabulary, adding new words; returns the number of
// codes. The caller owns the scratch vector so that repeated encodings reuse its storage.
std::size_t encode_words(CDynamicVocabulyTable& vocabulary, std::vector<WORD_CODE_PAIR>& scratch,
                         std::vector<WORD_CODE>& codes, std::string_view text);

// Folds full-width and small forms and odd spaces (the folding table) in place; letter case is
// kept. Text after a malformed UTF-8 sequence is dropped.
void normalize_for_matching(std::string& text);

// The folded text, held in the buffer; an empty text is returned unchanged.
std::u16string_view fold_wide_text(std::u16string& buffer, std::u16string_view text);

// The UTF-8 text folded as fold_wide_text folds its UTF-16 form, without converting it there and
// back. False, with `folded` unspecified, for text whose conversion decides more than the fold:
// malformed or overlong sequences, surrogates, characters beyond U+FFFF, and characters that fold
// to a surrogate; such text takes the way through UTF-16.
bool fold_utf8_text(std::string_view text, std::string& folded);

// The text of a code sequence over a dynamic vocabulary: each word followed by one blank where
// its separator bit is set.
void join_word_ids(const CDynamicVocabulyTable& vocabulary, std::string& text, const std::vector<WORD_CODE>& codes);

// The same over the read-only vocabulary of a loaded memory image.
void join_word_tokens(const CStaticVocabulyTable& vocabulary, std::string& text, CPackedU32View codes);
// The same over the id-ordered vocabulary of a memory inside another project file.
void join_unordered_word_codes(const CUnorderedStaticVocabulyTable& vocabulary, std::string& text,
                               CPackedU32View codes);

}  // namespace qelt
