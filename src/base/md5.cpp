/*
 * Computes MD5 digests piece by piece: md5_init, then md5_update for each part of the message,
 * then md5_final; md5_digest runs that sequence for data held in one piece. md5_update collects
 * bytes in the context's buffer and passes each full 64-byte block to md5_transform, which folds
 * it into the four state words. md5_final sends its padding through md5_update too, so the context
 * must be initialized again before another message.
 */
#include "base/md5.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qelt {

namespace {

constexpr std::array<std::uint32_t, 64> sine_table = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Four left rotations per round, repeated every four steps: step 18 lies in round 1 and uses entry
// 1 * 4 + 2, which is 14.
constexpr std::array<int, 16> shift_table = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

// Shifts make the result independent of the host's byte order and of alignment. Widening each byte
// first keeps the top one out of a signed int's sign bit.
std::uint32_t load_le32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

void store_le32(std::uint32_t value, std::uint8_t* bytes) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The four rounds of the RFC over one 64-byte block, written as one loop: round r uses its own
// boolean function, its own order of message words and its own four shifts.
void md5_transform(std::array<std::uint32_t, 4>& state, const std::uint8_t* block) {
    std::uint32_t words[16];
    for (int i = 0; i < 16; ++i) words[i] = load_le32(block + 4 * i);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int step = 0; step < 64; ++step) {
        const int round = step / 16;
        std::uint32_t mixed;
        int word;
        switch (round) {
        case 0:
            mixed = (b & c) | (~b & d);
            word = step;
            break;
        case 1:
            mixed = (d & b) | (~d & c);
            // Step is the overall number, not the one within the round: steps 16 and 17 read words
            // 1 and 6.
            word = (5 * step + 1) % 16;
            break;
        case 2:
            mixed = b ^ c ^ d;
            word = (3 * step + 5) % 16;
            break;
        default:
            mixed = c ^ (b | ~d);
            word = (7 * step) % 16;
            break;
        }
        // Taken before the registers move, because it needs the old a. Unsigned addition wraps
        // modulo 2^32, as the algorithm requires.
        const std::uint32_t sum = a + mixed + sine_table[step] + words[word];
        a = d;
        d = c;
        c = b;
        // b has not been overwritten yet, so this adds the rotated sum to the old b, which c now
        // holds as well.
        b += std::rotl(sum, shift_table[round * 4 + step % 4]);
    }
    // Adding to the incoming state, not replacing it, chains each block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void md5_init(MD5_CONTEXT& context) {
    context.bit_count = 0;
    context.state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    context.buffer.fill(0);
    context.digest.fill(0);
}

void md5_update(MD5_CONTEXT& context, const std::uint8_t* data, std::size_t length) {
    // The fill of the buffer follows from the bit count alone: after 100 bytes, 800 bits, 36 bytes
    // are waiting. It must be read before the count grows.
    std::size_t used = (context.bit_count / 8) % 64;
    context.bit_count += std::uint64_t{length} * 8;
    while (length > 0) {
        const std::size_t take = std::min(length, 64 - used);
        std::memcpy(context.buffer.data() + used, data, take);
        used += take;
        data += take;
        length -= take;
        // A partial block waits for the next call. A filled one is processed at once, so at most
        // 63 bytes are left over.
        if (used < 64) break;
        md5_transform(context.state, context.buffer.data());
        used = 0;
    }
}

void md5_final(MD5_CONTEXT& context) {
    std::uint8_t length_bytes[8];
    // Saved before padding, since md5_update counts the padding bytes as well.
    const std::uint64_t bit_count = context.bit_count;
    for (int i = 0; i < 8; ++i) length_bytes[i] = static_cast<std::uint8_t>(bit_count >> (8 * i));

    // A 1 bit, zeros up to 56 bytes modulo 64, then the message length in bits.
    static constexpr std::uint8_t padding[64] = {0x80};
    const std::size_t used = (bit_count / 8) % 64;
    // With 3 bytes waiting, 53 are added to reach 56; with 60 waiting, 60 are added to reach 120,
    // which spills into another block. The amount runs from 1 to 64, so the padding array always
    // suffices.
    md5_update(context, padding, used < 56 ? 56 - used : 120 - used);
    // These 8 bytes complete the block and trigger the last transform, so the state is final only
    // after this call.
    md5_update(context, length_bytes, 8);
    for (int i = 0; i < 4; ++i) store_le32(context.state[i], context.digest.data() + 4 * i);
}

void md5_digest(const std::uint8_t* data, std::size_t length, std::uint8_t* digest) {
    MD5_CONTEXT context;
    md5_init(context);
    md5_update(context, data, length);
    md5_final(context);
    // The output is written only after all input is consumed, so digest may overlap data; it needs
    // room for 16 bytes.
    std::memcpy(digest, context.digest.data(), context.digest.size());
}

}  // namespace qelt
