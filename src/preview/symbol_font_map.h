#pragma once
// Characters of the symbol fonts that documents use through "w:sym", as Unicode values.

#include <cstdint>
#include <map>
#include <string>

namespace qelt {

// Font name (exact, case-sensitive) → character code of the font → Unicode value. Built on first
// use and read only afterwards.
using SYMBOL_FONT_MAP = std::map<std::string, std::map<std::uint16_t, std::uint32_t>, std::less<>>;
const SYMBOL_FONT_MAP& symbol_font_map();

}  // namespace qelt
