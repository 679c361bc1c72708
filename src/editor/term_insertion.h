#pragma once
// What the target editor gets when a term is inserted at the caret: the bare translation, with a
// space on either side where the neighbouring characters ask for one.

#include <cstdint>
#include <string>
#include <string_view>

namespace qelt {

// A dictionary translation as it goes into a target: its notes stripped, in UTF-8.
std::string term_insertion_text(std::u16string_view term);

// The text with a space in front when the character before the caret (0: none) and the text's
// first character need one between them, and one behind when its last character and the
// character at the caret (0: none) do. An empty text stays empty.
std::string spaced_insertion(std::string_view text, std::uint32_t before, std::uint32_t after);

}  // namespace qelt
