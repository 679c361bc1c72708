#include "project/word_codes.h"

#include "text/character_tables.h"
#include "text/utf8.h"

namespace qelt {
namespace {

constexpr std::uint32_t kKindShift = 24;
constexpr std::uint32_t kKindMask = 0x0F;

// Words of codes whose id is 0 or beyond the vocabulary come back empty.
template <typename Vocabulary, typename Codes>
void join_codes(const Vocabulary& vocabulary, std::string& text, const Codes& codes) {
    text.clear();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const WORD_CODE code = codes[i];
        text.append(vocabulary.get_word(code & WORD_CODE_ID_MASK));
        if (code & WORD_CODE_SEPARATOR) text.push_back(' ');
    }
}

}  // namespace

std::vector<std::uint32_t> CPackedU32View::to_vector() const {
    std::vector<std::uint32_t> values(count_);
    if (count_ != 0) std::memcpy(values.data(), data_, count_ * sizeof(std::uint32_t));
    return values;
}

std::uint32_t token_class_of_kind(std::uint32_t token_kind) {
    // The tokenizer numbers digit runs 5 and punctuation 6.
    switch ((token_kind >> kKindShift) & kKindMask) {
    case 5:
        return 1;
    case 6:
    case 9:
        return 2;
    case 10:
    case 11:
    case 12:
    case 13:
        return 3;
    default:
        return 0;
    }
}

std::size_t encode_words(CDynamicVocabulyTable& vocabulary, std::vector<WORD_CODE_PAIR>& scratch,
                         std::vector<WORD_CODE>& codes, std::string_view text) {
    codes.clear();
    tokenize_to_word_codes(text, scratch, vocabulary, true);
    for (const auto& [id, kind] : scratch) {
        if (id == 0) {
            if (!codes.empty()) codes.back() |= WORD_CODE_SEPARATOR;
            continue;
        }
        // Ids beyond 28 bits would run into the class bits; such a text is not encoded at all.
        if (id > WORD_CODE_ID_MASK) {
            codes.clear();
            return 0;
        }
        codes.push_back(id | (token_class_of_kind(kind) << WORD_CODE_CLASS_SHIFT));
    }
    return codes.size();
}

void normalize_for_matching(std::string& text) {
    std::u16string wide;
    if (utf8_to_wide(wide, text.data(), text.size()) == 0) return;
    for (char16_t& unit : wide) unit = static_cast<char16_t>(folding_table[unit]);
    text = wide_to_utf8(wide.data(), wide.size());
}

std::u16string_view fold_wide_text(std::u16string& buffer, std::u16string_view text) {
    if (text.empty()) return text;
    buffer.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) buffer[i] = static_cast<char16_t>(folding_table[text[i]]);
    return buffer;
}

void join_word_ids(const CDynamicVocabulyTable& vocabulary, std::string& text, const std::vector<WORD_CODE>& codes) {
    join_codes(vocabulary, text, codes);
}

void join_word_tokens(const CStaticVocabulyTable& vocabulary, std::string& text, CPackedU32View codes) {
    join_codes(vocabulary, text, codes);
}

void join_unordered_word_codes(const CUnorderedStaticVocabulyTable& vocabulary, std::string& text,
                               CPackedU32View codes) {
    join_codes(vocabulary, text, codes);
}

}  // namespace qelt
