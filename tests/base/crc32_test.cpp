/*
 * Checks update_crc32 from three sides: the well-known check value of "123456789", zlib's result
 * for the same input, and its own result when a buffer is fed in two pieces. Starting from 0 gives
 * the CRC of a whole buffer, and passing an earlier result as the start value continues it.
 */
#include "base/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace qelt {
namespace {

// The fixed seed gives the same bytes on every run, so a failing length or offset can be
// reproduced.
std::vector<std::uint8_t> random_crc_bytes(std::size_t size) {
    std::mt19937 generator(51);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

std::uint32_t zlib_crc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
    return static_cast<std::uint32_t>(crc32_z(crc, bytes, size));
}

TEST(UpdateCrc32, KnownCheckValue) {
    constexpr std::string_view kDigits = "123456789";
    EXPECT_EQ(update_crc32(0, reinterpret_cast<const std::uint8_t*>(kDigits.data()), kDigits.size()), 0xCBF43926u);
}

// Lengths around the 64-byte folding and its 16-byte steps, at aligned and unaligned addresses,
// from the start and continuing an earlier value.
TEST(UpdateCrc32, EqualsZlibForEveryLengthAlignmentAndStart) {
    // The longest length is 7 bytes short of this buffer, so with the largest offset, 7, the read
    // ends exactly at its end.
    const std::vector<std::uint8_t> bytes = random_crc_bytes(std::size_t{1} << 20);
    const std::size_t lengths[] = {0, 1, 15, 16, 63, 64, 65, 79, 80, 127, 128, 129, 1000, 4096, 65537, (1 << 20) - 7};
    for (const std::size_t length : lengths) {
        for (const std::size_t offset : {0, 1, 7}) {
            for (const std::uint32_t start : {0u, 0x12345678u, 0xFFFFFFFFu}) {
                SCOPED_TRACE(testing::Message() << "length " << length << ", offset " << offset << ", start " << start);
                EXPECT_EQ(update_crc32(start, bytes.data() + offset, length),
                          zlib_crc32(start, bytes.data() + offset, length));
            }
        }
    }
}

TEST(UpdateCrc32, PiecesContinueTheWhole) {
    const std::vector<std::uint8_t> bytes = random_crc_bytes(5000);
    const std::uint32_t whole = update_crc32(0, bytes.data(), bytes.size());
    // The splits leave the second call between 4999 bytes and a single one.
    for (const std::size_t split : {1, 63, 64, 100, 4999}) {
        SCOPED_TRACE(split);
        const std::uint32_t first = update_crc32(0, bytes.data(), split);
        EXPECT_EQ(update_crc32(first, bytes.data() + split, bytes.size() - split), whole);
    }
}

}  // namespace
}  // namespace qelt
