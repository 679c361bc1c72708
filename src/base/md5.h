#pragma once
// The MD5 message digest, for the scripts of online services.

#include <array>
#include <cstddef>
#include <cstdint>

namespace qelt {

struct MD5_CONTEXT {
    std::uint64_t bit_count = 0;
    std::array<std::uint32_t, 4> state{};
    std::array<std::uint8_t, 64> buffer{};
    std::array<std::uint8_t, 16> digest{};
};

void md5_init(MD5_CONTEXT& context);
void md5_update(MD5_CONTEXT& context, const std::uint8_t* data, std::size_t length);
// Pads the message, processes the last block and leaves the digest in context.digest.
void md5_final(MD5_CONTEXT& context);

// Writes the 16-byte digest of the message to `digest`.
void md5_digest(const std::uint8_t* data, std::size_t length, std::uint8_t* digest);

}  // namespace qelt
