#include "text/language_codes.h"

#include <array>

namespace qelt {

namespace {

// Indexed by language id; the codes are the same texts as the language-name table's.
constexpr std::array<const char*, 9> language_codes = {
    nullptr, "zh", "en", "ru", "ja", "ko", "es", "fr", "de",
};

}  // namespace

const char* get_language_code(std::uint16_t id) {
    return id < language_codes.size() ? language_codes[id] : nullptr;
}

}  // namespace qelt
