#pragma once
// Base64 text of binary data: the standard alphabet with padding, and the URL-safe form of
// signed tokens ('-' and '_', no padding).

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

std::string encode_base64url(std::string_view bytes);
// The bytes of URL-safe text without padding; no value for anything else.
std::optional<std::string> decode_base64url(std::string_view text);

}  // namespace qelt
