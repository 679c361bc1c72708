#include "preview/css_text.h"

#include "preview/number_text.h"

namespace qelt {

namespace {

bool needs_escape(unsigned char c) {
    return c < 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>' || c == '&';
}

}  // namespace

std::string css_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (!needs_escape(byte)) {
            out += c;
            continue;
        }
        // The blank ends the escape, so that a hexadecimal digit after it stays a character.
        out += '\\';
        append_hex(out, byte);
        out += ' ';
    }
    out += '"';
    return out;
}

}  // namespace qelt
