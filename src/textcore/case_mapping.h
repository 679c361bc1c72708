#pragma once

#include <cstdint>
#include <string>

namespace qelt {

// Case conversion through the program's own case tables (never the C library's locale), so every
// machine folds text the same way. The single-unit functions take a UTF-16 unit; callers keep code
// points from U+10000 up unchanged themselves.

std::uint32_t to_upper_char(std::uint32_t unit);
std::uint32_t to_lower_char(std::uint32_t unit);

// Map every unit in place; surrogates stay, so the length never changes.
void to_upper_wide(std::u16string& text);
void to_lower_wide(std::u16string& text);

// Map the characters of UTF-8 text in place and tell whether anything changed; an unchanged text
// is left byte for byte. Mapping ends at the first sequence the UTF-16 conversion would stop at;
// the bytes from there on are kept as they are.
bool to_upper_utf8(std::string& text);
bool to_lower_utf8(std::string& text);

// Upper-cases the first character only (without skipping spaces, digits or punctuation to find a
// letter) and tells whether it changed.
bool capitalize_first_utf8(std::string& text);

}  // namespace qelt
