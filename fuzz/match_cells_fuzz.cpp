// Builds the match cells of the word tools (a word's occurrence and a phrase pair's span in bold)
// from arbitrary texts and spans and reads them back with the grid's RTF reader: the whole text
// must come back, with exactly the span in bold.

#include "grid/rtf_reader.h"
#include "textcore/rtf_builder.h"
#include "textcore/utf8.h"
#include "wordtools/match_cells.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// The cells drop carriage returns by design; the text read back is compared without them.
std::u16string without_returns(std::u16string text) {
    std::replace(text.begin(), text.end(), u'\r', u' ');
    return text;
}

// Traps unless the styled text is `text` with the units [start, end) bold and no other.
void check_read_back(const std::string& rtf, const std::u16string& text, std::size_t start, std::size_t end) {
    const qelt::grid::STYLED_TEXT styled = qelt::grid::read_rtf(rtf);
    if (styled.text != text) __builtin_trap();
    const std::vector<std::uint8_t> styles = styled.unit_styles();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool bold = i < styles.size() && styles[i] == 1;
        if (bold != (i >= start && i < end)) __builtin_trap();
    }
}

// The position moved past the low half of a surrogate pair it would split.
std::size_t character_boundary(std::u16string_view text, std::size_t position) {
    const bool splits = position > 0 && position < text.size() && text[position - 1] >= 0xD800 &&
                        text[position - 1] < 0xDC00 && text[position] >= 0xDC00 && text[position] < 0xE000;
    return splits ? position + 1 : position;
}

std::uint64_t read_number(std::string_view& input) {
    std::uint64_t value = 0;
    for (int i = 0; i < 2 && !input.empty(); ++i) {
        value = value << 8 | static_cast<unsigned char>(input.front());
        input.remove_prefix(1);
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::uint64_t offset = read_number(input);
    const std::uint64_t length = read_number(input);
    const std::u16string text = without_returns(qelt::utf8_to_wide_replacing(input));
    qelt::CRtfBuilder builder;
    builder.set_font("Noto Sans CJK SC", 1, 20);
    std::string rtf;

    // A word's occurrence: units of the text, a span reaching past the end cut there.
    qelt::build_word_match_cell(builder, text, offset, length, rtf);
    const std::size_t start = std::min<std::size_t>(offset, text.size());
    const std::size_t end = start + std::min<std::size_t>(length, text.size() - start);
    check_read_back(rtf, text, start, end);

    // A phrase pair's span: bytes of the text, starting and ending between characters as the
    // matcher's spans do (never inside a surrogate pair); a span of no length leaves the whole
    // text regular.
    const std::string bytes = qelt::wide_to_utf8_replacing(text);
    const std::size_t phrase_start = character_boundary(text, start);
    const std::size_t phrase_end = std::max(phrase_start, character_boundary(text, end));
    const std::size_t byte_start = qelt::wide_to_utf8_replacing(text.substr(0, phrase_start)).size();
    const std::size_t byte_length =
        qelt::wide_to_utf8_replacing(text.substr(phrase_start, phrase_end - phrase_start)).size();
    qelt::build_phrase_match_cell(builder, bytes, byte_start, byte_length, rtf);
    const bool spans = byte_length > 0;
    check_read_back(rtf, qelt::utf8_to_wide_replacing(bytes), spans ? phrase_start : 0, spans ? phrase_end : 0);
    return 0;
}
