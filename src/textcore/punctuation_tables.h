#pragma once

#include <array>
#include <map>
#include <string>

namespace qelt {

// Constant tables about punctuation and character width, built on first use and read-only after
// that, so any thread reads them without locks.

// Sentence-final punctuation that counts as a correct translation of each other ("." and "。",
// straight and curly quotes), both directions, keyed by the UTF-8 text of one character.
const std::map<std::string, std::string>& sentence_end_equivalents();

// The characters that end a sentence; a character ends one when it occurs in this string.
const std::u32string& sentence_final_chars();

// Classes of the full-width and half-width maps.
enum WIDTH_CLASS : int {
  WIDTH_DIGITS = 0,
  WIDTH_LETTERS = 1,
  WIDTH_SYMBOLS = 2,
};
inline constexpr int WIDTH_CLASS_COUNT = 3;

// Full-width digits, letters and symbols (and the ideographic space) against their ASCII forms.
class CWidthConversionTables {
 public:
  using UNIT_MAP = std::map<char16_t, char16_t>;

  CWidthConversionTables();

  const UNIT_MAP& full_to_half(WIDTH_CLASS width_class) const { return full_to_half_[width_class]; }
  const UNIT_MAP& half_to_full(WIDTH_CLASS width_class) const { return half_to_full_[width_class]; }

 private:
  std::array<UNIT_MAP, WIDTH_CLASS_COUNT> full_to_half_;
  std::array<UNIT_MAP, WIDTH_CLASS_COUNT> half_to_full_;
};

const CWidthConversionTables& width_conversion_tables();

}  // namespace qelt
