#pragma once
// Sorts of texts in byte order settle most comparisons on a number instead of the texts.

#include <cstdint>
#include <string_view>

namespace qelt {

// The first eight bytes of a text, zero-padded, as a number that orders as the bytes do: a prefix
// that is less means a text that is less; equal prefixes leave the texts to be compared.
inline std::uint64_t ordering_prefix(std::string_view text) {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i) prefix = prefix << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return prefix;
}

}  // namespace qelt
