#pragma once
// Named text fields as lines of name=value (the project file keeps its group binding this way),
// and splitting a text at one separator byte (server replies).

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

// One field of a table whose names and order the caller fixes; the value belongs to the caller.
struct KEY_VALUE_FIELD {
    std::string_view name;
    std::string* value;
};

// Replaces `text` with one line per field that has a value, in table order, joined by line
// feeds. A value holding a line break, or a name that is empty or holds "=" or a line break,
// would let a value plant lines of its own, so it is refused: the result is the error text and
// `text` is left as it was. Empty on success.
std::string join_key_value_lines(std::string& text, std::span<const KEY_VALUE_FIELD> fields);

// Sets every field from the lines of the text: the first line of a field's name gives its value,
// both trimmed of blanks; a field without a line (or with an empty value) is cleared. Lines
// without "=", with an empty name or an empty value are ignored, and so are unknown names.
void parse_key_value_lines(std::string_view text, std::span<const KEY_VALUE_FIELD> fields);

// Replaces `pieces` with the runs of the text between separators, empty runs included: n
// separators give n + 1 pieces, and an empty text none. Returns the number of pieces.
std::size_t split_by_char(std::vector<std::string_view>& pieces, std::string_view text, char separator);

}  // namespace qelt
