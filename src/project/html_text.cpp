/*
 * Escapes UTF-8 text for HTML in one pass over its bytes, looking at each byte's two neighbours to
 * judge spaces and line breaks. Bytes of multi-byte characters are copied unchanged.
 */
#include "project/html_text.h"

namespace qelt {

namespace {

const char* markup_entity(char c) {
    switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    default: return nullptr;
    }
}

void append_character_reference(std::string& html, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    html += "&#x";
    if (byte >= 0x10) html += kHex[byte >> 4];
    html += kHex[byte & 0xF];
    html += ';';
}

}  // namespace

std::string text_to_html(std::string_view text) {
    std::string html;
    html.reserve(text.size() + text.size() / 4);
    bool line_start = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // At either end the neighbour is NUL, which matches neither a space nor a line break.
        const char before = i > 0 ? text[i - 1] : '\0';
        const char after = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == ' ') {
            html += line_start || before == ' ' || after == ' ' ? "&nbsp;" : " ";
            continue;
        }
        // In CR LF the LF writes the break and the CR is dropped below; a CR with no LF beside it
        // writes its own.
        if (c == '\n' || (c == '\r' && before != '\n' && after != '\n')) {
            html += "<br/>";
            line_start = true;
            continue;
        }
        line_start = false;
        if (c == '\r') continue;  // the other half of a CR LF or LF CR pair
        if (const char* entity = markup_entity(c)) {
            html += entity;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // The casts matter where char is signed: bytes from 0x80 up would be negative and pass
            // for control bytes.
            append_character_reference(html, static_cast<unsigned char>(c));
        } else {
            html += c;
        }
    }
    return html;
}

}  // namespace qelt
