#include "textcore/utf8.h"

#include <array>
#include <cstring>

namespace qelt {
namespace {

// U+EFFFF, not U+10FFFF, is the last code point the UTF-8 to UTF-16 conversion writes.
constexpr std::uint32_t MAX_CONVERTED_CODE = 0xEFFFF;
constexpr std::uint32_t MAX_UNICODE_CODE = 0x10FFFF;
constexpr std::size_t MAX_CONVERTED_LENGTH = 4;
constexpr char16_t REPLACEMENT_CHAR = 0xFFFD;
constexpr std::uint64_t HIGH_BITS_OF_EIGHT_BYTES = 0x8080808080808080ULL;
constexpr std::uint64_t HIGH_BITS_OF_FOUR_UNITS = 0xFF80FF80FF80FF80ULL;

using utf8_detail::lead_payload_masks;
using utf8_detail::sequence_lengths;

const unsigned char* as_bytes(const char* data) { return reinterpret_cast<const unsigned char*>(data); }

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool starts_eight_ascii_bytes(const unsigned char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return (word & HIGH_BITS_OF_EIGHT_BYTES) == 0;
}

bool starts_four_ascii_units(const char16_t* units) {
  std::uint64_t word;
  std::memcpy(&word, units, sizeof word);
  return (word & HIGH_BITS_OF_FOUR_UNITS) == 0;
}

bool is_low_surrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool is_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

char16_t* put_utf16(char16_t* out, std::uint32_t code) {
  if (code <= 0xFFFF) {
    *out++ = static_cast<char16_t>(code);
    return out;
  }
  *out++ = static_cast<char16_t>(0xD7C0 + (code >> 10));
  *out++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  return out;
}

// Writes one code point with as many continuation bytes as thresholds it reaches.
char* put_utf8(char* out, std::uint32_t code) {
  static constexpr std::uint32_t thresholds[] = {0x80, 0x800, 0x10000, 0x200000, 0x4000000, 0x80000000};
  static constexpr unsigned char lead_marks[] = {0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
    return out;
  }
  std::size_t continuation_bytes = 0;
  while (continuation_bytes < std::size(thresholds) && code >= thresholds[continuation_bytes]) ++continuation_bytes;
  *out++ = static_cast<char>(lead_marks[continuation_bytes] | (code >> (6 * continuation_bytes)));
  for (std::size_t i = continuation_bytes; i-- > 0;) {
    *out++ = static_cast<char>(0x80 | ((code >> (6 * i)) & 0x3F));
  }
  return out;
}

// One code point read from UTF-16 units; length 0 for a lone surrogate.
struct UTF16_CHAR {
  std::uint32_t code = 0;
  std::size_t length = 0;
};

UTF16_CHAR decode_utf16(const char16_t* data, std::size_t size) {
  const std::uint32_t unit = data[0];
  if (!is_surrogate(unit)) return {unit, 1};
  if (is_low_surrogate(unit) || size < 2 || !is_low_surrogate(data[1])) return {};
  return {0x10000 + (((unit & 0x3FF) << 10) | (data[1] & 0x3FFu)), 2};
}

// Bytes to skip past a malformed sequence: its lead and the continuation bytes that follow it.
std::size_t malformed_length(const unsigned char* bytes, std::size_t size) {
  const std::size_t expected = sequence_lengths[bytes[0]];
  std::size_t length = 1;
  while (length < expected && length < size && is_continuation(bytes[length])) ++length;
  return length;
}

// Surrogates written as three-byte sequences arrive one by one; those that do not form a pair
// cannot be shown and become U+FFFD.
void replace_unpaired_surrogates(std::u16string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_surrogate(text[i])) continue;
    if (decode_utf16(text.data() + i, text.size() - i).length == 2) {
      ++i;
      continue;
    }
    text[i] = REPLACEMENT_CHAR;
  }
}

}  // namespace

bool converts_to_wide(const UTF8_SEQUENCE& sequence) {
  return sequence.length != 0 && sequence.length <= MAX_CONVERTED_LENGTH && sequence.code <= MAX_CONVERTED_CODE;
}

std::size_t decode_utf8_char(const char* data, std::uint32_t& code) {
  if (data == nullptr) return 0;
  const auto* bytes = as_bytes(data);
  const std::size_t length = sequence_lengths[bytes[0]];
  if (length == 0) return 0;
  code = bytes[0] & lead_payload_masks[length];
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(bytes[i])) return 0;
    code = (code << 6) | (bytes[i] & 0x3F);
  }
  return length;
}

std::size_t utf8_to_wide(std::u16string& out, const char* data, std::size_t size) {
  out.clear();
  if (data == nullptr || size == 0) return 0;
  out.resize(size);  // never more units than bytes
  char16_t* const begin = out.data();
  char16_t* dest = begin;
  const auto* bytes = as_bytes(data);
  const auto* const end = bytes + size;
  while (bytes < end) {
    while (end - bytes >= 8 && starts_eight_ascii_bytes(bytes)) {
      for (int i = 0; i < 8; ++i) dest[i] = bytes[i];
      bytes += 8;
      dest += 8;
    }
    if (bytes == end) break;
    if (*bytes < 0x80) {
      *dest++ = *bytes++;
      continue;
    }
    if (end - bytes >= 3 && (bytes[0] & 0xF0) == 0xE0 && is_continuation(bytes[1]) && is_continuation(bytes[2])) {
      // Three-byte sequences (most of CJK text) take the short way.
      *dest++ = static_cast<char16_t>(((bytes[0] & 0x0F) << 12) | ((bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F));
      bytes += 3;
      continue;
    }
    const auto sequence = decode_utf8_sequence(reinterpret_cast<const char*>(bytes), end - bytes);
    if (!converts_to_wide(sequence)) break;
    dest = put_utf16(dest, sequence.code);
    bytes += sequence.length;
  }
  out.resize(dest - begin);
  return out.size();
}

std::u16string utf8_view_to_wide(std::string_view text) {
  std::u16string out;
  utf8_to_wide(out, text.data(), text.size());
  return out;
}

std::string wide_to_utf8(const char16_t* data, std::size_t size) {
  std::string out;
  if (data == nullptr || size == 0) return out;
  out.resize(size * 3);  // at most three bytes per unit; a pair of units takes four
  char* const begin = out.data();
  char* dest = begin;
  for (std::size_t i = 0; i < size;) {
    while (size - i >= 4 && starts_four_ascii_units(data + i)) {
      for (int k = 0; k < 4; ++k) dest[k] = static_cast<char>(data[i + k]);
      i += 4;
      dest += 4;
    }
    if (i == size) break;
    const std::uint32_t unit = data[i];
    if (unit < 0x80) {
      *dest++ = static_cast<char>(unit);
      ++i;
      continue;
    }
    if (unit >= 0x800 && !is_surrogate(unit)) {
      // Three-byte characters (most of CJK text) take the short way.
      dest[0] = static_cast<char>(0xE0 | (unit >> 12));
      dest[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      dest[2] = static_cast<char>(0x80 | (unit & 0x3F));
      dest += 3;
      ++i;
      continue;
    }
    const auto decoded = decode_utf16(data + i, size - i);
    if (decoded.length == 0) break;
    dest = put_utf8(dest, decoded.code);
    i += decoded.length;
  }
  out.resize(dest - begin);
  return out;
}

std::string wide_to_utf8(std::u16string_view text) { return wide_to_utf8(text.data(), text.size()); }

std::size_t count_utf8_chars(const char* data, std::size_t size) {
  if (data == nullptr) return 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < size; ++count) {
    if (static_cast<unsigned char>(data[i]) < 0x80) {
      ++i;
      continue;
    }
    const auto sequence = decode_utf8_sequence(data + i, size - i);
    if (sequence.length == 0) break;
    i += sequence.length;
  }
  return count;
}

std::size_t utf8_prefix_utf16_length(const char* data, std::size_t size) {
  if (data == nullptr) return 0;
  std::size_t units = 0;
  for (std::size_t i = 0; i < size;) {
    const auto sequence = decode_utf8_sequence(data + i, size - i);
    if (sequence.length == 0) {
      ++i;
      continue;
    }
    if (sequence.code <= 0xFFFF) units += 1;
    else if (sequence.code <= MAX_CONVERTED_CODE) units += 2;
    i += sequence.length;
  }
  return units;
}

std::u16string utf8_to_wide_replacing(std::string_view text) {
  std::u16string out(text.size(), u'\0');  // a replaced sequence is at least one byte, a pair four
  char16_t* const begin = out.data();
  char16_t* dest = begin;
  const auto* bytes = as_bytes(text.data());
  const auto* const end = bytes + text.size();
  while (bytes < end) {
    if (*bytes < 0x80) {
      *dest++ = *bytes++;
      continue;
    }
    const auto sequence = decode_utf8_sequence(reinterpret_cast<const char*>(bytes), end - bytes);
    if (sequence.length == 0) {
      *dest++ = REPLACEMENT_CHAR;
      bytes += sequence.cut_off ? end - bytes : malformed_length(bytes, end - bytes);
      continue;
    }
    const bool representable = sequence.length <= MAX_CONVERTED_LENGTH && sequence.code <= MAX_UNICODE_CODE;
    dest = put_utf16(dest, representable ? sequence.code : REPLACEMENT_CHAR);
    bytes += sequence.length;
  }
  out.resize(dest - begin);
  replace_unpaired_surrogates(out);
  return out;
}

std::string wide_to_utf8_replacing(std::u16string_view text) {
  std::string out(text.size() * 3, '\0');
  char* const begin = out.data();
  char* dest = begin;
  for (std::size_t i = 0; i < text.size();) {
    const auto decoded = decode_utf16(text.data() + i, text.size() - i);
    if (decoded.length == 0) {
      dest = put_utf8(dest, REPLACEMENT_CHAR);
      ++i;
      continue;
    }
    dest = put_utf8(dest, decoded.code);
    i += decoded.length;
  }
  out.resize(dest - begin);
  return out;
}

void append_utf8(std::string& out, std::uint32_t code) {
  // Six bytes reach 0x7FFFFFFF; a larger value has no form at all.
  if (code >= 0x80000000) return;
  char buffer[6];
  out.append(buffer, put_utf8(buffer, code));
}

bool is_valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    // Most text is ASCII: 32 bytes, then eight, at a time while no high bit is set.
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    std::uint64_t words[4];
    if (end - p >= 32 && (std::memcpy(words, p, 32), ((words[0] | words[1] | words[2] | words[3]) & kHighBits) == 0)) {
      p += 32;
      continue;
    }
    if (end - p >= 8 && (std::memcpy(words, p, 8), (words[0] & kHighBits) == 0)) {
      p += 8;
      continue;
    }
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    // Most other text is three-byte characters whose lead byte rules out overlong forms and
    // surrogates (all but E0 and ED): only the two continuation bytes need a look.
    if (lead >= 0xE1 && lead != 0xED && lead <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 &&
        (p[2] & 0xC0) == 0x80) {
      p += 3;
      continue;
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    p += length;
  }
  return true;
}

}  // namespace qelt
