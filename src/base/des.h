#pragma once
// Single DES in electronic-codebook form, for the server clients' sign-in and handshake.

#include <cstddef>
#include <cstdint>

namespace qelt {

// Enciphers (or deciphers) every whole 8-byte block of `buffer` in place with the 8-byte `key`;
// the parity bit of each key byte is ignored. A tail of fewer than 8 bytes is left as it is, so
// callers that want it enciphered pad their data themselves. Each call keeps its key schedule to
// itself, so threads may cipher with different keys at once. Returns 1.
int encrypt_blocks(std::uint8_t* buffer, std::size_t length, const std::uint8_t* key);
int decrypt_blocks(std::uint8_t* buffer, std::size_t length, const std::uint8_t* key);

}  // namespace qelt
