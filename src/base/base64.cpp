/*
 * Converts bytes to base64 text and back by moving three bytes at a time through a 24-bit group
 * that is cut into four 6-bit indexes. The standard pair does the bit work. The URL-safe pair
 * wraps it, swapping two characters of the alphabet and dropping or restoring the padding. Both
 * decoders give up at the first character or length that does not fit, and both turn empty text
 * into an empty result.
 */
#include "base/base64.h"

#include <algorithm>
#include <array>

namespace qelt {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::int8_t not_base64 = -1;

// The inverse of the alphabet: 'A' gives 0 and '/' gives 63, while any other byte, '=' included,
// gives -1.
constexpr std::array<std::int8_t, 256> make_decoding_table() {
    std::array<std::int8_t, 256> table{};
    table.fill(not_base64);
    for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr std::array<std::int8_t, 256> decoding_table = make_decoding_table();

}  // namespace

std::string encode_base64(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (count > 1) group |= std::uint32_t{bytes[i + 1]} << 8;
        if (count > 2) group |= bytes[i + 2];
        for (std::size_t k = 0; k < 4; ++k) {
            // `count` bytes fill `count` + 1 characters and '=' takes the rest: the single byte
            // 0x4D gives indexes 19 and 16, so "TQ==".
            text += k <= count ? alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
        }
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    // Only the trailing padding is left out, so an '=' anywhere else reaches the table and is
    // refused.
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const std::int8_t value = decoding_table[static_cast<unsigned char>(text[i])];
        if (value == not_base64) return std::nullopt;
        // The group is never reset; older bits move above the low 24, where the byte casts drop
        // them.
        group = (group << 6) | static_cast<std::uint32_t>(value);
        if (i % 4 == 3) {
            bytes.push_back(static_cast<std::uint8_t>(group >> 16));
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
            bytes.push_back(static_cast<std::uint8_t>(group));
        }
    }
    if (padding == 1) {
        // Three characters left 18 bits; the shift lines them up as a full group, of which two
        // bytes are real.
        group <<= 6;
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    } else if (padding == 2) {
        // Two characters left 12 bits, enough for one byte.
        group <<= 12;
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    }
    return bytes;
}

std::string encode_base64url(std::string_view bytes) {
    std::string text = encode_base64({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    while (!text.empty() && text.back() == '=') text.pop_back();
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    return text;
}

std::optional<std::string> decode_base64url(std::string_view text) {
    // The standard alphabet's characters would pass the standard decoder, so they are refused here.
    if (text.find_first_of("+/=") != std::string_view::npos) return std::nullopt;
    std::string standard(text);
    std::replace(standard.begin(), standard.end(), '-', '+');
    std::replace(standard.begin(), standard.end(), '_', '/');
    // Lengths 2, 3 and 4 get 2, 1 and 0 signs. Length 5 gets three, of which the decoder takes
    // only two as padding, so it refuses that impossible length.
    standard.append((4 - standard.size() % 4) % 4, '=');
    const auto bytes = decode_base64(standard);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace qelt
