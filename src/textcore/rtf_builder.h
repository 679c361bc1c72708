#pragma once
// The small RTF documents that rich-text grid cells show: one font, a colour table with one grey
// entry and the UTF-8 code page, around a body of escaped text and switches. Every producer
// writes the same bytes for the same input, so cells read the same whichever view made them.

#include <cstdint>
#include <string>
#include <string_view>

namespace qelt {

// One builder serves every cell of a column: the view resets the body before each cell, the
// font and tables persist.
class CRtfBuilder {
public:
    std::string body;
    std::string colour_table = "\\red128\\green128\\blue128;";
    // The face 宋体 in code page 936.
    std::string font_table = "\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;";
    std::string code_page = "cpg65001";
    std::string prefix = "\\f0\\fs18";
    // Units or bytes of text written since the last reset; carriage returns are not counted.
    std::uint64_t char_count = 0;

    void reset_body();
    // The face name (UTF-8), its character set number and the size in half points; windows take
    // them from their font.
    void set_font(std::string_view face_name, unsigned character_set, unsigned half_points);
    // UTF-8 text, escaped byte by byte: the reader takes the bytes as UTF-8 through the code page.
    void append_text(std::string_view text);
    void set_bold(bool on);
};

// One UTF-16 unit, escaped; units from 0x80 up become "\u" with the unit as a signed 16-bit
// number and "G" as the character for readers without Unicode.
void append_rtf_char(CRtfBuilder& builder, char16_t unit);
void append_rtf_text(CRtfBuilder& builder, std::u16string_view text);
// "\cf0 " to "\cf9 "; other indexes append nothing.
void append_rtf_color(CRtfBuilder& builder, std::uint32_t index);
// Replaces out with the whole document and returns its bytes; the builder is unchanged.
const char* build_rtf_cell_text(const CRtfBuilder& builder, std::string& out);

}  // namespace qelt
