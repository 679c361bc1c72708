/*
 * Writes each kind of field into one byte string, compares it with the expected layout and reads
 * it back in the same order, then checks that a read which cannot be completed changes nothing.
 */
#include "base/binary_io.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

TEST(BinaryIo, FieldsAreLittleEndian) {
    std::string image;
    append_u16(image, 0x0102);
    append_u32(image, 0x03040506);
    append_u64(image, 0x8807060504030201);
    // The count before the text is in 16-bit units, not bytes: 2 here, followed by four bytes.
    append_wide_string(image, u"A\u4E2D");
    append_sized_bytes(image, "xy");
    // The length is given because the image contains zero bytes: 2 + 4 + 8 + 8 + 6 = 28.
    EXPECT_EQ(image, std::string("\x02\x01\x06\x05\x04\x03"
                                 "\x01\x02\x03\x04\x05\x06\x07\x88"
                                 "\x02\x00\x00\x00"
                                 "A\x00\x2D\x4E"
                                 "\x02\x00\x00\x00xy",
                                 28));

    BINARY_READER reader(image);
    std::uint16_t small = 0;
    std::uint32_t large = 0;
    std::uint64_t huge = 0;
    std::u16string wide;
    std::string_view bytes;
    ASSERT_TRUE(reader.read_u16(small));
    ASSERT_TRUE(reader.read_u32(large));
    ASSERT_TRUE(reader.read_u64(huge));
    ASSERT_TRUE(reader.read_wide_string(wide));
    ASSERT_TRUE(reader.read_sized_bytes(bytes));
    EXPECT_EQ(small, 0x0102);
    EXPECT_EQ(large, 0x03040506u);
    EXPECT_EQ(huge, 0x8807060504030201u);
    EXPECT_EQ(wide, u"A\u4E2D");
    EXPECT_EQ(bytes, "xy");
    EXPECT_EQ(reader.remaining(), 0u);
}

TEST(BinaryIo, ShortReadsFailAndConsumeNothing) {
    struct Case {
        const char* name;
        std::string image;
    };
    // In the second case, 0xFFFFFFFF units doubled plus the four count bytes wrap to 2 in 32 bits,
    // which would seem to fit the image.
    const Case cases[] = {
        {"count beyond the data", std::string("\x05\x00\x00\x00" "a\x00b\x00", 8)},
        {"wide count near 2^32", std::string("\xFF\xFF\xFF\xFF" "a\x00", 6)},
        {"byte count beyond the data", std::string("\x05\x00\x00\x00" "abcd", 8)},
        {"count cut off", std::string("\x05\x00", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BINARY_READER reader(c.image);
        std::u16string wide = u"kept";
        std::string_view bytes = "kept";
        EXPECT_FALSE(reader.read_wide_string(wide));
        EXPECT_EQ(wide, u"kept");
        // Starts at the same place as the wide read, since that one failed without moving the
        // reader.
        EXPECT_FALSE(reader.read_sized_bytes(bytes));
        EXPECT_EQ(bytes, "kept");
        // The count itself was readable in three of the cases, yet it is not consumed either.
        EXPECT_EQ(reader.remaining(), c.image.size());
    }
}

}  // namespace
}  // namespace qelt
