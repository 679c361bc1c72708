#include "project/word_codes.h"

#include <cstdint>
#include <cstring>

#include "textcore/character_tables.h"
#include "textcore/utf8.h"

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
    // Most text folds straight from UTF-8; the rest takes the way through UTF-16.
    if (std::string folded; fold_utf8_text(text, folded)) {
        text = std::move(folded);
        return;
    }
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

namespace {

bool is_continuation_byte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Writes a folded UTF-16 unit as UTF-8; null for a surrogate, which UTF-8 cannot hold alone.
char* put_unit(char* out, std::uint32_t unit) {
    if (unit < 0x80) {
        *out++ = static_cast<char>(unit);
    } else if (unit < 0x800) {
        *out++ = static_cast<char>(0xC0 | (unit >> 6));
        *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else if (unit < 0xD800 || unit > 0xDFFF) {
        *out++ = static_cast<char>(0xE0 | (unit >> 12));
        *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        return nullptr;
    }
    return out;
}

// The UTF-16 unit of the well-formed one- to three-byte sequence at `p` that is no surrogate, and
// its length; length 0 for anything else.
std::uint32_t read_bmp_unit(const unsigned char* p, const unsigned char* end, std::size_t& length) {
    length = 0;
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    if (lead >= 0xC2 && lead <= 0xDF && end - p >= 2 && is_continuation_byte(p[1])) {
        length = 2;
        return (lead & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    }
    if (lead < 0xE0 || lead > 0xEF || end - p < 3 || !is_continuation_byte(p[1]) || !is_continuation_byte(p[2])) return 0;
    const std::uint32_t unit = (lead & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    if (unit < 0x800 || (unit >= 0xD800 && unit <= 0xDFFF)) return 0;
    length = 3;
    return unit;
}

}  // namespace

bool fold_utf8_text(std::string_view text, std::string& folded) {
    // A character folds to at most three bytes, and takes at least one.
    folded.resize(text.size() * 3);
    char* out = folded.data();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        // ASCII folds to itself, so a run of it is copied as it stands; found eight bytes at a time.
        const auto* ascii_end = p;
        for (std::uint64_t eight = 0; end - ascii_end >= 8; ascii_end += 8) {
            std::memcpy(&eight, ascii_end, 8);
            if ((eight & 0x8080808080808080u) != 0) break;
        }
        while (ascii_end < end && *ascii_end < 0x80) ++ascii_end;
        if (ascii_end != p) {
            std::memcpy(out, p, static_cast<std::size_t>(ascii_end - p));
            out += ascii_end - p;
            p = ascii_end;
            continue;
        }
        std::size_t length = 0;
        const std::uint32_t unit = read_bmp_unit(p, end, length);
        if (length == 0 || (out = put_unit(out, static_cast<char16_t>(folding_table[unit]))) == nullptr) return false;
        p += length;
    }
    folded.resize(static_cast<std::size_t>(out - folded.data()));
    return true;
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
