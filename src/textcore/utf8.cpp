#include "textcore/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The strict check one sequence at a time, from `p`, which starts a sequence, to `end`.
bool is_valid_utf8_from(const unsigned char* p, const unsigned char* end) {
  while (p < end) {
    // Most text is ASCII: 32 bytes, then eight, at a time while no high bit is set.
    std::uint64_t words[4];
    if (end - p >= 32 &&
        (std::memcpy(words, p, 32), ((words[0] | words[1] | words[2] | words[3]) & HIGH_BITS_OF_EIGHT_BYTES) == 0)) {
      p += 32;
      continue;
    }
    if (end - p >= 8 && starts_eight_ascii_bytes(p)) {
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
    if (lead >= 0xE1 && lead != 0xED && lead <= 0xEF && end - p >= 3 && is_continuation(p[1]) &&
        is_continuation(p[2])) {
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
      if (!is_continuation(p[i])) return false;
      code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < minimum || code > MAX_UNICODE_CODE || is_surrogate(code)) return false;
    p += length;
  }
  return true;
}

#if defined(__SSE2__)
// The check of 16 bytes at a time reads each byte beside the one, two and three bytes before it,
// and compares the bytes as unsigned values through the saturating subtraction (whose top bit says
// whether a byte reached a bound) or as signed values where only continuation bytes matter.
[[gnu::always_inline]] inline __m128i sixteen_bytes(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
[[gnu::always_inline]] inline __m128i each(unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); }

// The faults of 16 bytes, given with the bytes one, two and three places before each, in the top
// bits of the bytes of the mask.
[[gnu::always_inline]] inline __m128i chunk_faults(__m128i bytes, __m128i one_back, __m128i two_back,
                                                   __m128i three_back) {
  // A continuation byte is due where a lead of two or more bytes (C0 up) stands one place back, of
  // three or four (E0 up) two places back, of four (F0 up) three places back; and nowhere else.
  const __m128i due = _mm_or_si128(
      _mm_or_si128(_mm_subs_epu8(one_back, each(0xC0 - 0x80)), _mm_subs_epu8(two_back, each(0xE0 - 0x80))),
      _mm_subs_epu8(three_back, each(0xF0 - 0x80)));
  // Read as signed values, the continuation bytes 80..BF are the only bytes below C0.
  const __m128i continuation = _mm_cmplt_epi8(bytes, each(0xC0));
  __m128i faults = _mm_xor_si128(due, continuation);
  // C0 and C1 lead only overlong forms; F5 and up lead values beyond U+10FFFF or start nothing.
  faults = _mm_or_si128(faults, _mm_cmpeq_epi8(_mm_or_si128(bytes, each(1)), each(0xC1)));
  faults = _mm_or_si128(faults, _mm_subs_epu8(bytes, each(0xF5 - 0x80)));
  // The second byte of a sequence tells the rest: overlong after E0 and F0, a surrogate after ED,
  // beyond U+10FFFF after F4. A second byte that is no continuation byte is a fault already.
  const __m128i below_a0 = _mm_cmplt_epi8(bytes, each(0xA0));
  const __m128i below_90 = _mm_cmplt_epi8(bytes, each(0x90));
  const __m128i three_bytes = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(one_back, each(0xE0)), below_a0),
                                           _mm_andnot_si128(below_a0, _mm_cmpeq_epi8(one_back, each(0xED))));
  const __m128i four_bytes = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(one_back, each(0xF0)), below_90),
                                          _mm_andnot_si128(below_90, _mm_cmpeq_epi8(one_back, each(0xF4))));
  return _mm_or_si128(faults, _mm_or_si128(three_bytes, four_bytes));
}

// Whether 16 bytes end inside a sequence: a lead of two or more bytes in the last place, of three
// or four in the one before, of four in the one before that.
[[gnu::always_inline]] inline bool ends_inside_a_sequence(__m128i bytes) {
  const __m128i bounds = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0xF0 - 0x80, 0xE0 - 0x80,
                                       0xC0 - 0x80);
  return _mm_movemask_epi8(_mm_subs_epu8(bytes, bounds)) != 0;
}

// Checks the 16 bytes at `p`, the first of the text or not; `inside` tells whether the bytes
// before end inside a sequence, and is set for these.
[[gnu::always_inline]] inline bool chunk_is_valid(const unsigned char* p, bool first, bool& inside) {
  const __m128i bytes = sixteen_bytes(p);
  // Most text is ASCII, which needs no more look when nothing before waits for a continuation.
  if (_mm_movemask_epi8(bytes) == 0) return !inside;
  // Nothing stands before the first chunk: NUL bytes are shifted in, which ask nothing.
  const __m128i faults =
      first ? chunk_faults(bytes, _mm_slli_si128(bytes, 1), _mm_slli_si128(bytes, 2), _mm_slli_si128(bytes, 3))
            : chunk_faults(bytes, sixteen_bytes(p - 1), sixteen_bytes(p - 2), sixteen_bytes(p - 3));
  if (_mm_movemask_epi8(faults) != 0) return false;
  inside = ends_inside_a_sequence(bytes);
  return true;
}

// Checks the whole 16-byte chunks from `p` on and moves `p` to where the walk one sequence at a
// time goes on: the lead of a sequence that the last chunk cuts, else the end of the chunks.
// False at a fault.
bool skip_valid_chunks(const unsigned char*& p, const unsigned char* end) {
  if (end - p < 16) return true;
  bool inside = false;
  if (!chunk_is_valid(p, true, inside)) return false;
  for (p += 16; end - p >= 16; p += 16) {
    if (!chunk_is_valid(p, false, inside)) return false;
  }
  if (!inside) return true;
  // The chunks are sound up to the cut, so its lead is the last lead byte of their last three.
  while (*--p < 0xC0) {
  }
  return true;
}
#endif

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
  const auto* p = as_bytes(text.data());
  const auto* const end = p + text.size();
#if defined(__SSE2__)
  if (!skip_valid_chunks(p, end)) return false;
#endif
  return is_valid_utf8_from(p, end);
}

}  // namespace qelt
