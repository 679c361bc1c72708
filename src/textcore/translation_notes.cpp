#include "textcore/translation_notes.h"

namespace qelt {

namespace {

template <typename Char>
bool is_note_blank(Char c) {
    return c == Char(' ') || c == Char('\t') || c == Char('\r') || c == Char('\n');
}

// Whether the text has at least two characters: continuation bytes of UTF-8 and trailing
// surrogates of UTF-16 do not start one.
bool starts_second_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }
bool starts_second_character(char16_t c) { return c < 0xDC00 || c > 0xDFFF; }

template <typename Char>
bool has_two_characters(std::basic_string_view<Char> text) {
    for (size_t i = 1; i < text.size(); ++i) {
        if (starts_second_character(text[i]))
            return true;
    }
    return false;
}

template <typename Char>
Char note_closer(Char c) {
    switch (c) {
    case Char('('): return Char(')');
    case Char('<'): return Char('>');
    case Char('['): return Char(']');
    case Char('{'): return Char('}');
    default: return Char(0);
    }
}

// Every character that matters here is ASCII, so the walk over code units never splits a
// character of UTF-8 or UTF-16 in a way that changes it.
template <typename Char>
std::basic_string<Char> strip_note_parts(std::basic_string_view<Char> text) {
    std::basic_string<Char> out;
    out.reserve(text.size());
    Char closer = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const Char c = text[i];
        if (closer != 0) {
            if (c == closer)
                closer = 0;
            continue;
        }
        if (c == Char('\\')) {
            if (++i < text.size())
                out += text[i];
            continue;
        }
        closer = note_closer(c);
        if (closer == 0)
            out += c;
    }
    size_t begin = 0, end = out.size();
    while (begin < end && is_note_blank(out[begin]))
        ++begin;
    while (end > begin && is_note_blank(out[end - 1]))
        --end;
    return out.substr(begin, end - begin);
}

template <typename Char>
std::basic_string<Char> strip_notes(std::basic_string_view<Char> text) {
    if (!has_two_characters(text))
        return std::basic_string<Char>(text);
    return strip_note_parts(text);
}

}  // namespace

std::string strip_translation_notes(std::string_view text) { return strip_notes(text); }

std::u16string strip_translation_notes(std::u16string_view text) { return strip_notes(text); }

std::string strip_bracketed_text(std::string_view text) { return strip_note_parts(text); }

}  // namespace qelt
