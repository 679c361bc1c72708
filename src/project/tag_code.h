#pragma once
// Style codes: the formatting changes and carried-along elements of a unit, kept beside its text
// as one u32 each, and their name texts as the editors show them between braces.

#include <cstdint>
#include <string>
#include <string_view>

#include "text/tag_offset.h"

namespace qelt {

// Kind in the top byte (bit 28 marks a closing code), number in bits 18-23, byte offset into the
// unit's UTF-8 text in bits 0-17. Bit 31 is set in every code.
using TAG_CODE = std::uint32_t;

inline constexpr TAG_CODE TAG_VALID_BIT = 0x80000000u;
inline constexpr TAG_CODE TAG_ELEMENT_BIT = 0x20000000u;  // set for carried-along elements (kinds 0xA1-0xA4)
inline constexpr TAG_CODE TAG_FIRST_FORMATTING_KIND = 0xC0000000u;
inline constexpr TAG_CODE TAG_CLOSING_BIT = 0x10000000u;
inline constexpr TAG_CODE TAG_KIND_MASK = 0xFF000000u;
inline constexpr TAG_CODE TAG_NUMBER_MASK = 0x00FC0000u;
inline constexpr unsigned TAG_NUMBER_SHIFT = 18;
inline constexpr std::uint32_t TAG_MAX_NUMBER = 63;
inline constexpr std::uint32_t TAG_MAX_OFFSET = TAG_OFFSET_MASK;

// Kinds, as the top byte of an opening code.
inline constexpr TAG_CODE TAG_OBJECT = 0xA1000000u;     // "o"
inline constexpr TAG_CODE TAG_FIELD = 0xA2000000u;      // "fld"
inline constexpr TAG_CODE TAG_FOOTNOTE = 0xA3000000u;   // "ref"
// "m": a mark that stands between two runs of the same formatting (a bookmark or permission
// start or end, a proofing mark, a tracked deletion), which no formatting code would put back.
inline constexpr TAG_CODE TAG_MARK = 0xA4000000u;
inline constexpr TAG_CODE TAG_BOLD = 0xC1000000u;       // "b"
inline constexpr TAG_CODE TAG_ITALIC = 0xC2000000u;     // "i"
inline constexpr TAG_CODE TAG_UNDERLINE = 0xC3000000u;  // "u"
inline constexpr TAG_CODE TAG_SUPERSCRIPT = 0xC4000000u;
inline constexpr TAG_CODE TAG_SUBSCRIPT = 0xC5000000u;
inline constexpr TAG_CODE TAG_STRIKE = 0xC6000000u;  // number 2 for a double strike
inline constexpr TAG_CODE TAG_HIDDEN = 0xC7000000u;
inline constexpr TAG_CODE TAG_STYLE = 0xC8000000u;  // "s"
inline constexpr TAG_CODE TAG_FONT = 0xC9000000u;
inline constexpr TAG_CODE TAG_FONT_SIZE = 0xCA000000u;
inline constexpr TAG_CODE TAG_COLOR = 0xCB000000u;
inline constexpr TAG_CODE TAG_LINK = 0xCC000000u;

// The kind byte without the closing flag.
inline constexpr TAG_CODE tag_kind(TAG_CODE code) { return code & (TAG_KIND_MASK & ~TAG_CLOSING_BIT); }
inline constexpr bool is_closing_tag(TAG_CODE code) { return (code & TAG_CLOSING_BIT) != 0; }
inline constexpr std::uint32_t tag_number(TAG_CODE code) { return (code & TAG_NUMBER_MASK) >> TAG_NUMBER_SHIFT; }
inline constexpr std::uint32_t tag_offset(TAG_CODE code) { return code & TAG_OFFSET_MASK; }
inline constexpr TAG_CODE tag_with_number(TAG_CODE code, std::uint32_t number) {
    return (code & ~TAG_NUMBER_MASK) | ((number << TAG_NUMBER_SHIFT) & TAG_NUMBER_MASK);
}
inline constexpr TAG_CODE tag_with_offset(TAG_CODE code, std::uint32_t offset) {
    return (code & ~TAG_OFFSET_MASK) | (offset & TAG_OFFSET_MASK);
}

// The name text without braces ("b", "/b", "str:2", "lnk:3", "/lnk"); empty for a value that is
// no code.
std::string tag_code_to_text(TAG_CODE code);

// The code of a name text, without offset; 0 when the text names no code.
TAG_CODE parse_tag_code(std::string_view text);

}  // namespace qelt
