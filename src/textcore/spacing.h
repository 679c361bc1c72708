#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qelt {

// Rules for putting text back together: whether a space belongs between two pieces, and trimming
// of whitespace. "Letter or digit" means a letter of a space-separated script or a digit; only
// characters below U+10000 are ever whitespace, letters or digits here.

// Whether a space belongs between `previous` and `next` when text is joined or inserted: `next`
// is a letter or digit and `previous` is one too or one of ".,:;!?".
bool needs_space_between(std::uint32_t previous, std::uint32_t next);

// Moves `position` past whitespace within the first `size` bytes. True when something other than
// whitespace (or a malformed sequence) starts at the returned position; false at the end of the
// range or at a sequence cut off by it.
bool skip_spaces_utf8(const char* data, std::size_t size, std::size_t& position);

// The length of `text` without the whitespace at its end; a malformed sequence counts as a
// character that is not whitespace.
std::size_t length_without_trailing_whitespace(std::string_view text);

// Whether the text holds a character that is not whitespace (a malformed sequence counts as one).
bool has_non_whitespace(std::string_view text);

// Appends `right` to `left`, with one space between them when the left side ends in a letter,
// digit or ".,:;!?" (compared after folding, so full-width marks count) and the right side starts
// with a letter or digit.
void append_with_space(std::string& left, std::string_view right);
// The same on UTF-16 units, without folding: a full-width mark at the end of `left` asks for no space.
void append_with_space(std::u16string& left, std::u16string_view right);

// The offset of the last well-formed character, walking from the start and stopping at a
// malformed sequence; 0 for an empty text.
std::size_t last_utf8_char_offset(const char* data, std::size_t size);

// `text` without the bytes tab, line feed, carriage return and space at either end; nothing is copied.
std::string_view trim_spaces(std::string_view text);

// `text` without leading and trailing Unicode whitespace (tab, line feed, carriage return, space,
// no-break and ideographic space). A malformed sequence ends the scan: met among the leading
// characters, the result runs from it to the end; met later, from the first non-space to the end.
std::string_view trim_unicode_spaces(std::string_view text);
std::string trim_unicode_spaces_copy(std::string_view text);

}  // namespace qelt
