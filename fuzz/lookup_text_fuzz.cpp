// Feeds arbitrary bytes to the text functions that take memory and dictionary text on their way
// into a target: note stripping, full-width punctuation, spacing around an inserted term and the
// numbering of the term list, and checks what must hold for any input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/term_insertion.h"
#include "editor/term_list_items.h"
#include "textcore/translation_notes.h"
#include "textcore/utf8.h"
#include "text/width_conversion.h"

namespace {

void require(bool condition) {
    if (!condition) __builtin_trap();
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void check_note_stripping(std::string_view text) {
    const std::string stripped = qelt::strip_translation_notes(text);
    require(stripped.size() <= text.size());
    if (stripped.size() > 1 && stripped != text)
        require(!is_blank(stripped.front()) && !is_blank(stripped.back()));
    // Both forms agree on text that converts whole.
    if (qelt::is_valid_utf8(text)) {
        const std::u16string wide = qelt::utf8_view_to_wide(text);
        if (qelt::wide_to_utf8(wide) == text)
            require(qelt::wide_to_utf8(qelt::strip_translation_notes(wide)) == stripped);
    }
}

void check_punctuation(std::string_view text) {
    std::string converted(text);
    if (!qelt::convert_punctuation_to_fullwidth(converted)) {
        require(converted == text);
        return;
    }
    // A converted mark takes three bytes where it took one (or two, in an overlong form the
    // tokenizer reads as the mark); nothing else changes.
    require(converted.size() > text.size());
}

void check_insertion(std::string_view text, std::uint32_t before, std::uint32_t after) {
    const std::string spaced = qelt::spaced_insertion(text, before, after);
    if (text.empty()) {
        require(spaced.empty());
        return;
    }
    require(spaced.size() >= text.size() && spaced.size() <= text.size() + 2);
    require(spaced.find(text) != std::string::npos);
}

void check_numbering(std::size_t count) {
    std::vector<qelt::TERM_LIST_ITEM> items(count);
    for (std::size_t row = 0; row < 2 * count + 2; ++row) {
        const std::u16string number = qelt::term_number_text(items, row);
        require(number.size() <= 1);
        if (row >= 2 * count) require(number.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_note_stripping(text);
    check_punctuation(text);
    const std::uint32_t before = size > 0 ? data[0] : 0;
    const std::uint32_t after = size > 1 ? data[size - 1] : 0;
    check_insertion(text, before, after);
    check_numbering(size % 32);
    return 0;
}
