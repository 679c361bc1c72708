#pragma once
// The end of a generated answer, looked at after every token: whether it ends in a stop string
// (or the start of one), and whether its last character is complete UTF-8.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::llm {

struct STOP_STRING_MATCH {
    std::size_t position = 0;
    const std::string* stop = nullptr;  // the stop string that ends the text; null for a partial match
};

// A stop string the text ends with, else the earliest position from which the text's end is the
// beginning of one; nothing when neither. A final line feed is looked past when nothing else
// matches fully.
std::optional<STOP_STRING_MATCH> find_stop_string(std::string_view text, const std::vector<std::string>& stops);

// False while the text ends inside a multi-byte UTF-8 character.
bool utf8_end_complete(std::string_view text);

}  // namespace qelt::llm
