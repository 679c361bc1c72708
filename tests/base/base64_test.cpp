/*
 * Checks known pairs of bytes and text in both directions, for standard base64 with padding and
 * for the URL-safe form without it, and that malformed text gives no value at all.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Base64Test, TestVectorsBothWays) {
    struct Case {
        std::string_view bytes;
        std::string_view text;
    };
    // The last case needs an explicit length because its third byte is zero and would otherwise
    // end the literal.
    const Case cases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string_view("\xff\xfe\0", 3), "//4A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(encode_base64(bytes_of(c.bytes)), c.text);
        EXPECT_EQ(decode_base64(c.text), bytes_of(c.bytes));
    }
}

TEST(Base64Test, MalformedTextHasNoValue) {
    // Padding must be complete and final here, so "Zg" is refused although the URL-safe decoder
    // accepts it.
    for (const std::string_view text : {"Zg=", "Zg", "Z===", "====", "Zm9v YmFy", "Zg==Zg==", "Zm9-"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(decode_base64(text));
    }
}

TEST(Base64Test, UrlSafeTextBothWays) {
    struct Case {
        std::string_view bytes;
        std::string_view text;
    };
    // The bytes fb ff bf split into the values 62, 63, 62, 63, the two places where this alphabet
    // differs from the standard one.
    const Case cases[] = {
        {"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"\xfb\xff\xbf", "-_-_"},
        {R"({"alg":"HS256","sign_type":"SIGN"})", "eyJhbGciOiJIUzI1NiIsInNpZ25fdHlwZSI6IlNJR04ifQ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(encode_base64url(c.bytes), c.text);
        EXPECT_EQ(decode_base64url(c.text), std::string(c.bytes));
    }
    // Padding, the standard alphabet's own characters and an impossible length are refused.
    for (const std::string_view text : {"Zg==", "+/8", "Z", "Zm9vY"}) {
        SCOPED_TRACE(text);
        // A single character left over carries six bits, too few for a byte.
        EXPECT_FALSE(decode_base64url(text));
    }
}

}  // namespace
}  // namespace qelt
