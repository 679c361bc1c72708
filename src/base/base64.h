#pragma once
// Base64 text of binary data (the standard alphabet, with padding).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

std::string encode_base64(std::span<const std::uint8_t> bytes);
// The bytes of well-formed base64 text (length a multiple of four, padding only at the end);
// no value for anything else.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace qelt
