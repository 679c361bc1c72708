#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qelt {

// UTF-8 as this program reads it: sequences of one to six bytes told by the lead byte, each
// further byte 0x80..0xBF; overlong forms and surrogate values decode to their value (C0 80 is
// U+0000). Nothing here throws or reports: a conversion stops at what it cannot convert and
// returns what it converted before, which is what stored files and offsets rely on.

// One decoded sequence of a bounded range.
struct UTF8_SEQUENCE {
  std::uint32_t code = 0;
  std::size_t length = 0;  // 0 when the sequence is malformed or cut off by the end of the range
  bool cut_off = false;    // the sequence was well-formed as far as the range went, but ran past its end
};

namespace utf8_detail {
// Sequence length told by each lead byte; 0 for bytes that start no sequence.
inline constexpr std::array<std::uint8_t, 256> sequence_lengths = [] {
  std::array<std::uint8_t, 256> lengths{};
  for (int byte = 0; byte < 256; ++byte) {
    if (byte < 0x80) lengths[byte] = 1;
    else if (byte < 0xC0) lengths[byte] = 0;
    else if (byte < 0xE0) lengths[byte] = 2;
    else if (byte < 0xF0) lengths[byte] = 3;
    else if (byte < 0xF8) lengths[byte] = 4;
    else if (byte < 0xFC) lengths[byte] = 5;
    else if (byte < 0xFE) lengths[byte] = 6;
  }
  return lengths;
}();
// Payload bits of the lead byte by sequence length.
inline constexpr std::uint8_t lead_payload_masks[] = {0, 0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
}  // namespace utf8_detail

// Decodes the sequence at the start of `size` bytes (size > 0) without reading beyond them.
// Inline because every scanner of text runs through it.
inline UTF8_SEQUENCE decode_utf8_sequence(const char* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  const std::size_t length = utf8_detail::sequence_lengths[bytes[0]];
  if (length == 0) return {};
  std::uint32_t code = bytes[0] & utf8_detail::lead_payload_masks[length];
  const std::size_t available = length < size ? length : size;
  for (std::size_t i = 1; i < available; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return {};
    code = (code << 6) | (bytes[i] & 0x3F);
  }
  if (available < length) return {0, 0, true};
  return {code, length, false};
}

// Whether `utf8_to_wide` converts the sequence rather than stopping at it.
bool converts_to_wide(const UTF8_SEQUENCE& sequence);

// Decodes the character at `data` into `code` and returns its length in bytes (1 to 6), or 0 for
// a null pointer or a malformed sequence. Reads until the sequence ends, so the text must be
// terminated (a NUL byte ends any unfinished sequence as malformed).
std::size_t decode_utf8_char(const char* data, std::uint32_t& code);

// Replaces `out` (keeping its capacity) with the UTF-16 form of the bytes and returns its length.
// Stops at a malformed sequence, at a sequence cut off by the end, at a code point above U+EFFFF
// and at every five- or six-byte form.
std::size_t utf8_to_wide(std::u16string& out, const char* data, std::size_t size);
std::u16string utf8_view_to_wide(std::string_view text);

// UTF-8 of the units; stops at a lone surrogate.
std::string wide_to_utf8(const char16_t* data, std::size_t size);
std::string wide_to_utf8(std::u16string_view text);

// The number of sequences from the start up to the first malformed or cut-off one; no limit on
// the decoded value.
std::size_t count_utf8_chars(const char* data, std::size_t size);

// The number of UTF-16 units the first `size` bytes stand for: one per byte below 0x80 and per
// code point up to U+FFFF, two up to U+EFFFF, none above. Bytes that start no sequence, and
// sequences broken by a byte outside 0x80..0xBF, count nothing and the walk goes on one byte
// further.
std::size_t utf8_prefix_utf16_length(const char* data, std::size_t size);

// For text on its way to the screen, where a silently shortened text would mislead the user:
// these convert all of the text, putting U+FFFD where the conversions above would stop. Code
// points U+F0000..U+10FFFF become their surrogate pairs.
std::u16string utf8_to_wide_replacing(std::string_view text);
std::string wide_to_utf8_replacing(std::u16string_view text);

// Strict UTF-8 as other programs and the standard read it: no overlong forms, no surrogates,
// nothing above U+10FFFF, no cut-off sequence at the end.
bool is_valid_utf8(std::string_view text);

// Appends the UTF-8 form of one code point (one to six bytes, as many as its value needs);
// values from 0x80000000 up have no form and append nothing.
void append_utf8(std::string& out, std::uint32_t code);

}  // namespace qelt
