/*
 * Maps character codes of the Symbol and Wingdings fonts to the Unicode characters they show, in a
 * table built once and then shared.
 */
#include "formats/symbol_font_map.h"

namespace qelt {

namespace {

// The Greek letters of the Symbol font sit on the Latin letters that sound alike.
constexpr char32_t symbol_upper[26] = {U'Α', U'Β', U'Χ', U'Δ', U'Ε', U'Φ', U'Γ', U'Η', U'Ι', U'ϑ', U'Κ', U'Λ', U'Μ',
                                       U'Ν', U'Ο', U'Π', U'Θ', U'Ρ', U'Σ', U'Τ', U'Υ', U'ς', U'Ω', U'Ξ', U'Ψ', U'Ζ'};
// Both arrays follow the Latin alphabet, so an entry out of place would shift the letters behind
// it.
constexpr char32_t symbol_lower[26] = {U'α', U'β', U'χ', U'δ', U'ε', U'φ', U'γ', U'η', U'ι', U'ϕ', U'κ', U'λ', U'μ',
                                       U'ν', U'ο', U'π', U'θ', U'ρ', U'σ', U'τ', U'υ', U'ϖ', U'ω', U'ξ', U'ψ', U'ζ'};

SYMBOL_FONT_MAP build_symbol_font_map() {
    SYMBOL_FONT_MAP map;
    auto& symbol = map["Symbol"];
    for (std::uint16_t i = 0; i < 26; ++i) {
        // The index is the letter's place in the alphabet: i = 2 puts U'Χ' at 0x43 and U'χ' at
        // 0x63.
        symbol[static_cast<std::uint16_t>(0x41 + i)] = symbol_upper[i];
        symbol[static_cast<std::uint16_t>(0x61 + i)] = symbol_lower[i];
    }
    for (std::uint16_t digit = 0x30; digit <= 0x39; ++digit)
        symbol[digit] = digit;
    symbol[0xB7] = U'•';
    symbol[0xB0] = U'°';
    symbol[0xB1] = U'±';
    symbol[0xB4] = U'×';
    symbol[0xB8] = U'÷';
    symbol[0xA3] = U'≤';
    symbol[0xB3] = U'≥';
    symbol[0xB9] = U'≠';
    symbol[0xAE] = U'→';
    symbol[0xAC] = U'←';
    map["Wingdings"][0x9F] = U'•';
    map["Wingdings"][0xA7] = U'▪';
    map["Wingdings"][0xFC] = U'✓';
    return map;
}

}  // namespace

const SYMBOL_FONT_MAP& symbol_font_map() {
    // Built on the first call; the returned reference stays valid until the program ends.
    static const SYMBOL_FONT_MAP map = build_symbol_font_map();
    return map;
}

}  // namespace qelt
