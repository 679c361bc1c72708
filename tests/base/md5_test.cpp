/*
 * Checks MD5 in two forms, the one-shot md5_digest and the sequence md5_init, md5_update,
 * md5_final. The one-shot form is compared with known digests, and the piecewise form is then
 * compared with the one-shot result, so the second check leans on the first.
 */
#include "base/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace qelt {
namespace {

std::string digest_hex(const std::string& message) {
    std::uint8_t digest[16];
    md5_digest(reinterpret_cast<const std::uint8_t*>(message.data()), message.size(), digest);
    std::string hex;
    // Two hex digits and the terminating zero that snprintf writes. The width in %02x keeps
    // leading zeros, so byte 0x04 becomes "04" and a digest is always 32 characters.
    char pair[3];
    for (const std::uint8_t byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

struct Case {
    std::string message;
    const char* digest;
};

TEST(Md5Test, TestSuiteOfTheRfc) {
    // The 62-byte message fits one 64-byte block but leaves no room for its padding there; the
    // last one, 80 bytes, spans two blocks by itself.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(digest_hex(c.message), c.digest);
    }
}

// Around the padding boundary: from 56 bytes on, the length no longer fits the first block.
TEST(Md5Test, LengthsAroundOneBlock) {
    // Padding takes one marker byte and eight length bytes: 55 + 1 + 8 fills exactly 64, while 56
    // needs a second block. At 65 a message byte spills over too.
    const Case cases[] = {
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(57, 'a'), "652b906d60af96844ebd21b674f35e93"},
        {std::string(58, 'a'), "dc2f2f2462a0d72358b2f99389458606"},
        {std::string(59, 'a'), "762fc2665994b217c52c3c2eb7d9f406"},
        {std::string(60, 'a'), "cc7ed669cf88f201c3297c6a91e1d18d"},
        {std::string(61, 'a'), "cced11f7bbbffea2f718903216643648"},
        {std::string(62, 'a'), "24612f0ce2c9d2cf2b022ef1e027a54f"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.size());
        EXPECT_EQ(digest_hex(c.message), c.digest);
    }
}

TEST(Md5Test, PiecewiseUpdatesGiveTheSameDigest) {
    const std::string message(1000, 'x');
    MD5_CONTEXT context;
    md5_init(context);
    // Pieces of 7 never line up with the first 64-byte boundary: the tenth covers bytes 63 to 69.
    // The last, at offset 994, has only 6 bytes, hence the minimum.
    for (std::size_t offset = 0; offset < message.size(); offset += 7) {
        const std::size_t piece = std::min<std::size_t>(7, message.size() - offset);
        md5_update(context, reinterpret_cast<const std::uint8_t*>(message.data()) + offset, piece);
    }
    md5_final(context);
    std::uint8_t whole[16];
    md5_digest(reinterpret_cast<const std::uint8_t*>(message.data()), message.size(), whole);
    EXPECT_TRUE(std::equal(context.digest.begin(), context.digest.end(), whole));
}

}  // namespace
}  // namespace qelt
