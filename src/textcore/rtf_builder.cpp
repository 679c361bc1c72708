/*
 * Text and switches gather in the builder's body, and build_rtf_cell_text then wraps that body in
 * the header, font table, colour table and prefix. Both text paths offer each character to
 * append_line_break first and escape only what it leaves. Bold and colour switches go into the
 * same body but leave char_count alone.
 */
#include "textcore/rtf_builder.h"

#include <cstdio>

namespace qelt {
namespace {

// A backslash and the braces are the control characters of RTF.
bool is_rtf_special(char c) { return c == '\\' || c == '{' || c == '}'; }

// Line feeds become paragraph breaks and carriage returns vanish, so "\r\n" and "\n" read alike;
// only what is shown counts.
bool append_line_break(CRtfBuilder& builder, unsigned c) {
    if (c == '\n') {
        // The space ends the control word; without it a following letter would be read as part of
        // its name.
        builder.body += "\\par ";
        ++builder.char_count;
        return true;
    }
    // True tells the caller that the character is dealt with, so a carriage return is neither
    // written nor counted.
    return c == '\r';
}

}  // namespace

void CRtfBuilder::reset_body() {
    body.clear();
    char_count = 0;
}

void CRtfBuilder::set_font(std::string_view face_name, unsigned character_set, unsigned half_points) {
    font_table = "\\f0\\fnil\\fcharset" + std::to_string(character_set) + ' ';
    for (const char c : face_name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            font_table += c;
            continue;
        }
        // Room for the backslash, the quote, two hex digits and the terminating null: byte 0xCB
        // becomes \'cb.
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\'%02x", byte);
        font_table += escaped;
    }
    font_table += ';';
    prefix = "\\f0\\fs" + std::to_string(half_points);
}

void CRtfBuilder::append_text(std::string_view text) {
    for (const char c : text) {
        if (append_line_break(*this, static_cast<unsigned char>(c))) continue;
        if (is_rtf_special(c)) body += '\\';
        body += c;
        // Counts bytes, so a three-byte UTF-8 character adds 3 here but 1 through append_rtf_char.
        ++char_count;
    }
}

void CRtfBuilder::set_bold(bool on) { body += on ? "\\b " : "\\b0 "; }

void append_rtf_char(CRtfBuilder& builder, char16_t unit) {
    if (append_line_break(builder, unit)) return;
    ++builder.char_count;
    if (unit < 0x80) {
        const char c = static_cast<char>(unit);
        if (is_rtf_special(c)) builder.body += '\\';
        builder.body += c;
        return;
    }
    builder.body += "\\u";
    // Units from 0x8000 up turn negative: 0xFF0C is 65292 and is written as -244.
    builder.body += std::to_string(static_cast<std::int16_t>(unit));
    builder.body += 'G';
}

void append_rtf_text(CRtfBuilder& builder, std::u16string_view text) {
    for (const char16_t unit : text) append_rtf_char(builder, unit);
}

void append_rtf_color(CRtfBuilder& builder, std::uint32_t index) {
    // The index is written as a single digit below.
    if (index > 9) return;
    builder.body += "\\cf";
    builder.body += static_cast<char>('0' + index);
    builder.body += ' ';
}

const char* build_rtf_cell_text(const CRtfBuilder& builder, std::string& out) {
    out = "{\\rtf1\\";
    out += builder.code_page;
    out += "{\\fonttbl{";
    out += builder.font_table;
    out += "}}\n{\\colortbl; ";
    out += builder.colour_table;
    out += "}\n";
    out += builder.prefix;
    out += builder.body;
    out += '}';
    // The pointer refers to out's own storage, so it holds only until out is changed or destroyed.
    return out.c_str();
}

}  // namespace qelt
