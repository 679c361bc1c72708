#include "editor/term_insertion.h"

#include "textcore/spacing.h"
#include "textcore/translation_notes.h"
#include "textcore/utf8.h"

namespace qelt {

namespace {

// The code point of the sequence at `offset`, 0 when it is malformed or cut off.
std::uint32_t code_at(std::string_view text, std::size_t offset) {
    const UTF8_SEQUENCE sequence = decode_utf8_sequence(text.data() + offset, text.size() - offset);
    return sequence.length == 0 ? 0 : sequence.code;
}

// The code point of the text's last character, 0 when the text ends in a broken sequence.
std::uint32_t last_code(std::string_view text) {
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 6 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    const UTF8_SEQUENCE sequence = decode_utf8_sequence(text.data() + start, text.size() - start);
    return sequence.length == text.size() - start ? sequence.code : 0;
}

}  // namespace

std::string term_insertion_text(std::u16string_view term) { return wide_to_utf8(strip_translation_notes(term)); }

std::string spaced_insertion(std::string_view text, std::uint32_t before, std::uint32_t after) {
    if (text.empty())
        return {};
    const std::uint32_t first = code_at(text, 0);
    const std::uint32_t last = last_code(text);
    std::string spaced;
    spaced.reserve(text.size() + 2);
    if (before != 0 && needs_space_between(before, first))
        spaced += ' ';
    spaced += text;
    if (after != 0 && needs_space_between(last, after))
        spaced += ' ';
    return spaced;
}

}  // namespace qelt
