#include "textcore/spacing.h"

#include "textcore/character_tables.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

constexpr std::uint32_t LETTER_OR_DIGIT = CHAR_SPACED_LETTER | CHAR_DIGIT;

bool is_letter_or_digit(std::uint32_t code) { return code < UNIT_TABLE_SIZE && (char_flags[code] & LETTER_OR_DIGIT); }

bool is_whitespace(std::uint32_t code) { return code < UNIT_TABLE_SIZE && (char_flags[code] & CHAR_SPACE); }

// The marks after which a following word is set off by a space.
bool is_spaced_mark(std::uint32_t code) {
  switch (code) {
    case '.':
    case ',':
    case ':':
    case ';':
    case '!':
    case '?':
      return true;
    default:
      return false;
  }
}

bool asks_space_after(std::uint32_t code) { return is_letter_or_digit(code) || is_spaced_mark(code); }

std::uint32_t folded(std::uint32_t code) { return code < UNIT_TABLE_SIZE ? folding_table[code] : code; }

}  // namespace

bool needs_space_between(std::uint32_t previous, std::uint32_t next) {
  return is_letter_or_digit(next) && previous < UNIT_TABLE_SIZE && asks_space_after(previous);
}

bool skip_spaces_utf8(const char* data, std::size_t size, std::size_t& position) {
  while (position < size) {
    const auto sequence = decode_utf8_sequence(data + position, size - position);
    if (sequence.cut_off) return false;
    if (sequence.length == 0 || !is_whitespace(sequence.code)) return true;
    position += sequence.length;
  }
  return false;
}

std::size_t length_without_trailing_whitespace(std::string_view text) {
  // An ASCII byte is a character of its own wherever it stands (no sequence takes it as a
  // continuation), so trailing ASCII is read from the end; only text that ends in a multi-byte
  // character or a malformed byte is decoded from the start. Cutting the cells of a large
  // workbook or the texts of a large deck into sentences asks this of every text.
  std::size_t ascii_end = text.size();
  while (ascii_end > 0 && static_cast<unsigned char>(text[ascii_end - 1]) < 0x80) {
    if (!is_whitespace(static_cast<unsigned char>(text[ascii_end - 1]))) return ascii_end;
    --ascii_end;
  }
  text = text.substr(0, ascii_end);
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto sequence = decode_utf8_sequence(text.data() + i, text.size() - i);
    const std::size_t length = sequence.length == 0 ? 1 : sequence.length;
    if (sequence.length == 0 || !is_whitespace(sequence.code)) end = i + length;
    i += length;
  }
  return end;
}

bool has_non_whitespace(std::string_view text) {
  std::size_t position = 0;
  return skip_spaces_utf8(text.data(), text.size(), position);
}

void append_with_space(std::string& left, std::string_view right) {
  if (right.empty()) return;
  if (left.empty()) {
    left.assign(right);
    return;
  }
  const auto first = decode_utf8_sequence(right.data(), right.size());
  if (first.length != 0 && is_letter_or_digit(first.code)) {
    const std::size_t offset = last_utf8_char_offset(left.data(), left.size());
    const auto last = decode_utf8_sequence(left.data() + offset, left.size() - offset);
    if (last.length != 0 && asks_space_after(folded(last.code))) left.push_back(' ');
  }
  left.append(right);
}

void append_with_space(std::u16string& left, std::u16string_view right) {
  if (right.empty()) return;
  if (left.empty()) {
    left.assign(right);
    return;
  }
  if (is_letter_or_digit(right.front()) && asks_space_after(left.back())) left.push_back(u' ');
  left.append(right);
}

std::size_t last_utf8_char_offset(const char* data, std::size_t size) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < size;) {
    const auto sequence = decode_utf8_sequence(data + i, size - i);
    if (sequence.length == 0) break;
    last = i;
    i += sequence.length;
  }
  return last;
}

std::string_view trim_spaces(std::string_view text) {
  constexpr std::string_view spaces = "\t\n\r ";
  const auto first = text.find_first_not_of(spaces);
  if (first == std::string_view::npos) return text.substr(text.size());
  const auto last = text.find_last_not_of(spaces);
  return text.substr(first, last - first + 1);
}

std::string_view trim_unicode_spaces(std::string_view text) {
  std::size_t start = text.size();
  std::size_t end = start;  // end of the last non-space character
  for (std::size_t i = 0; i < text.size();) {
    const auto sequence = decode_utf8_sequence(text.data() + i, text.size() - i);
    if (sequence.length == 0) {
      if (start == text.size()) start = i;
      end = text.size();
      break;
    }
    if (!is_whitespace(sequence.code)) {
      if (start == text.size()) start = i;
      end = i + sequence.length;
    }
    i += sequence.length;
  }
  return text.substr(start, end - start);
}

std::string trim_unicode_spaces_copy(std::string_view text) { return std::string(trim_unicode_spaces(text)); }

}  // namespace qelt
