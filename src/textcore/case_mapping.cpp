/*
 * Maps text through the upper- and lower-case tables, for single units, UTF-16 strings and UTF-8
 * strings. The UTF-8 functions share one routine that decodes each character, looks it up and
 * builds a new string only once a character really changes. Characters above U+FFFF lie outside
 * the tables and are passed over.
 */
#include "textcore/case_mapping.h"

#include "textcore/character_tables.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

// Rewrites the text with every convertible BMP character mapped through `table`; characters that
// keep their unit keep their bytes.
bool map_utf8(std::string& text, const std::uint16_t* table) {
  std::string mapped;
  std::size_t copied = 0;  // bytes of `text` already carried over into `mapped`
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // ASCII that maps to itself is skipped without decoding.
    if (byte < 0x80 && table[byte] == byte) {
      ++i;
      continue;
    }
    const auto sequence = decode_utf8_sequence(text.data() + i, text.size() - i);
    // The final append carries over everything from here on unchanged.
    if (!converts_to_wide(sequence)) break;
    if (sequence.code > 0xFFFF || table[sequence.code] == sequence.code) {
      i += sequence.length;
      continue;
    }
    if (mapped.empty()) mapped.reserve(text.size() + 8);
    // Copies the unchanged run in one go before the mapped character. Lower-casing "abCd" appends
    // "ab", then "c", and leaves "d" to the append after the loop.
    mapped.append(text, copied, i - copied);
    append_utf8(mapped, table[sequence.code]);
    i += sequence.length;
    copied = i;
  }
  // `copied` moves only after a replacement, and then past at least one byte, so 0 means nothing
  // changed.
  if (copied == 0) return false;
  mapped.append(text, copied, std::string::npos);
  text = std::move(mapped);
  return true;
}

void map_wide(std::u16string& text, const std::uint16_t* table) {
  for (auto& unit : text) unit = static_cast<char16_t>(table[unit]);
}

}  // namespace

std::uint32_t to_upper_char(std::uint32_t unit) { return upper_case_table[unit]; }
std::uint32_t to_lower_char(std::uint32_t unit) { return lower_case_table[unit]; }

void to_upper_wide(std::u16string& text) { map_wide(text, upper_case_table); }
void to_lower_wide(std::u16string& text) { map_wide(text, lower_case_table); }

bool to_upper_utf8(std::string& text) { return map_utf8(text, upper_case_table); }
bool to_lower_utf8(std::string& text) { return map_utf8(text, lower_case_table); }

bool capitalize_first_utf8(std::string& text) {
  if (text.empty()) return false;
  const auto sequence = decode_utf8_sequence(text.data(), text.size());
  if (!converts_to_wide(sequence) || sequence.code > 0xFFFF) return false;
  const std::uint32_t upper = upper_case_table[sequence.code];
  if (upper == sequence.code) return false;
  std::string first;
  append_utf8(first, upper);
  // The upper-case form may take a different number of bytes, so the old sequence is replaced by
  // its own length.
  text.replace(0, sequence.length, first);
  return true;
}

}  // namespace qelt
