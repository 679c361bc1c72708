#pragma once
// Short language codes of the program's language ids, as used towards translation engines,
// language-model prompts and the language-name table.

#include <cstdint>

namespace qelt {

// The code of a language id ("zh", "en", ...), or null for an id outside 1 to 8.
const char* get_language_code(std::uint16_t id);

}  // namespace qelt
