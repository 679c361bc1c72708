#pragma once
// The text and style codes of a Word unit, rebuilt from the runs it covers every time they are
// asked for, so that they always agree with the document bytes.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "office/word/docx_model.h"
#include "project/tag_code.h"

namespace qelt {

struct DOCX_ELEMENT_INDEX;

// A stretch of one element's run text that belongs to a unit. The spans of a unit lie in one
// paragraph, in document order.
struct UNIT_SPAN {
    std::uint32_t element_id = 0;
    std::uint32_t offset = 0;  // bytes into the element's run text
    std::uint32_t length = 0;  // 0 for an element without text

    bool operator==(const UNIT_SPAN&) const = default;
};

using DOCX_UNIT = std::vector<UNIT_SPAN>;

// Run-property kinds in the order their codes close.
enum STYLE_KIND : std::uint16_t {
    STYLE_FONT = 1,
    STYLE_FONT_SIZE = 2,
    STYLE_COLOR = 3,
    STYLE_HIGHLIGHT = 4,
    STYLE_ITALIC = 5,
    STYLE_BOLD = 6,
    STYLE_UNDERLINE = 7,
    STYLE_STRIKE = 8,
    STYLE_VERTICAL_ALIGN = 9,
    STYLE_HIDDEN = 10,
    STYLE_HYPERLINK = 11,
    STYLE_CHARACTER_STYLE = 12,  // "w:rStyle", coded as a style ("s") like a highlight
};

// What a unit builder sees of one run: its properties, its text with tabs and breaks, and the
// objects that stand between its characters.
struct RUN_TEXT {
    std::vector<std::pair<std::uint16_t, const XML_NODE*>> styles;
    std::string text;
    std::vector<std::pair<std::uint32_t, const XML_NODE*>> objects;  // byte position, node
};

// Code value without offset and number → the source elements of that kind in the unit, in
// order; numbered code n stands for entry n - 1. Null entries stand for a return to default; for
// the numbered kinds, the closing value lists the element each of those returns ends, in order.
using UNIT_TAG_TABLE = std::map<TAG_CODE, std::vector<const XML_NODE*>>;

// Fills `text` from a run of the indexed document.
void read_run_content(RUN_TEXT& text, const DOCX_RUN& run, const DOCX_ELEMENT_INDEX& index);

// The run's text alone.
std::string run_plain_text(const DOCX_RUN& run);

// Where the text of one span's element lies in a unit text: from after the codes in front of it
// to its end, and the index of the first code made for it (its formatting changes, the marks in
// front of it, then its objects). Spans of elements the index does not hold have none.
struct SPAN_EXTENT {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint32_t element_id = 0;
    std::size_t first_code = 0;
};

// The unit's text; clears and fills the codes and the table, and the extents of its spans when
// asked for.
std::string build_unit_text(const DOCX_ELEMENT_INDEX& index, const DOCX_UNIT& unit, std::vector<TAG_CODE>& codes,
                            UNIT_TAG_TABLE& table, std::vector<SPAN_EXTENT>* extents = nullptr);

// Elements that stand between the runs of a paragraph and hold no unit text: a start or end of a
// bookmark, permission or other range, a proofing mark, a tracked deletion.
bool is_mark_element(std::string_view name);
bool is_range_start_element(std::string_view name);

// Appends a stretch of run text as unit text: characters folded, blanks held back as one pending
// space that is written before the next other character (never at the very start of `out`).
void append_normalised_text(std::string& out, std::string_view stretch, bool& pending_space);

// UTF-8 of one to six bytes, as older writers produced it; decoding stops at the first malformed
// sequence and keeps what came before.
std::u32string utf8_to_utf32(std::string_view text);
std::string utf32_to_utf8(std::u32string_view text);

// Decodes the character at `position` as utf8_to_utf32 does; its byte length, 0 when malformed
// or at the end.
std::size_t next_utf8_char(std::string_view text, std::size_t position, char32_t& value);

// True when the text holds a character outside the white-space class.
bool has_visible_text(std::string_view text);
// True when every character of the text is white space (an empty text is).
inline bool is_blank_text(std::string_view text) { return !has_visible_text(text); }

// The Unicode value of a "w:sym" (its "w:font" and its "w:char" of the private range F001-FFFF),
// 0 when it has none.
std::uint32_t symbol_code_point(const XML_NODE& symbol);
// The Unicode value of a character of a symbol font, 0 when unknown.
std::uint32_t lookup_symbol_char(std::string_view font, std::uint16_t code);

}  // namespace qelt
