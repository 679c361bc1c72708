#include "textcore/punctuation_tables.h"

namespace qelt {
namespace {

// Full-width forms of the printable ASCII characters lie at their code plus this offset.
constexpr char16_t FULL_WIDTH_OFFSET = 0xFEE0;
constexpr char16_t IDEOGRAPHIC_SPACE = 0x3000;

WIDTH_CLASS width_class_of(char16_t ascii) {
  if (ascii >= u'0' && ascii <= u'9') return WIDTH_DIGITS;
  if ((ascii >= u'A' && ascii <= u'Z') || (ascii >= u'a' && ascii <= u'z')) return WIDTH_LETTERS;
  return WIDTH_SYMBOLS;
}

}  // namespace

const std::map<std::string, std::string>& sentence_end_equivalents() {
  static const std::map<std::string, std::string> equivalents = {
      {".", "。"}, {"'", "’"}, {"\"", "”"}, {"。", "."}, {"’", "'"}, {"”", "\""},
  };
  return equivalents;
}

const std::u32string& sentence_final_chars() {
  // The quotation mark is listed twice; the string is only searched, so that does no harm.
  static const std::u32string chars = U"\".。?？!！”’\"'";
  return chars;
}

CWidthConversionTables::CWidthConversionTables() {
  for (char16_t ascii = 0x21; ascii <= 0x7E; ++ascii) {
    full_to_half_[width_class_of(ascii)].emplace(static_cast<char16_t>(ascii + FULL_WIDTH_OFFSET), ascii);
  }
  full_to_half_[WIDTH_SYMBOLS].emplace(IDEOGRAPHIC_SPACE, u' ');
  for (int width_class = 0; width_class < WIDTH_CLASS_COUNT; ++width_class) {
    for (const auto& [full, half] : full_to_half_[width_class]) half_to_full_[width_class].emplace(half, full);
  }
}

const CWidthConversionTables& width_conversion_tables() {
  static const CWidthConversionTables tables;
  return tables;
}

}  // namespace qelt
