#pragma once
// The CRC-32 of zip entries (zlib's polynomial and conditioning), fast enough to check every entry
// a document is read from.

#include <cstddef>
#include <cstdint>

namespace qelt {

// The CRC-32 of the bytes, continued from `crc` (0 for the first bytes), equal to zlib's crc32_z.
// On a processor with carry-less multiplication the bulk of a long input is folded 64 bytes at
// a time; zlib takes the rest.
std::uint32_t update_crc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size);

}  // namespace qelt
