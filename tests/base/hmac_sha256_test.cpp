/*
 * Compares hmac_sha256 with known digests for a short key, a 20-byte key and one longer than
 * SHA-256's 64-byte block. The function returns raw bytes, which hex_of turns into lowercase hex
 * for the comparison.
 */
#include "base/hmac_sha256.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

std::string hex_of(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        // A plain char may be signed, and a byte such as 0xb0 would then give a negative index; as
        // unsigned it gives 11 and 0, "b0".
        const auto byte = static_cast<unsigned char>(c);
        (text += digits[byte >> 4]) += digits[byte & 15];
    }
    return text;
}

TEST(HmacSha256Test, KnownDigests) {
    struct Case {
        std::string key;
        std::string_view message;
        std::string_view digest;
    };
    const Case cases[] = {
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        // A key longer than the block is hashed first.
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(hex_of(hmac_sha256(c.key, c.message)), c.digest);
    }
}

}  // namespace
}  // namespace qelt
