/*
 * Writes integers into a string lowest byte first and reads them back by consuming a view from the
 * front. Shifts build and split the values, so the layout does not depend on the machine's byte
 * order. Strings and byte runs are a u32 count followed by their content, built on the integer
 * routines. The reader owns no data: the bytes must outlive it and the views it hands out.
 */
#include "base/binary_io.h"

namespace qelt {

void append_u16(std::string& image, std::uint16_t value) {
    image.push_back(static_cast<char>(value & 0xFF));
    image.push_back(static_cast<char>(value >> 8));
}

void append_u32(std::string& image, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        image.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void append_u64(std::string& image, std::uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8)
        image.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void append_wide_string(std::string& image, std::u16string_view text) {
    // Counts 16-bit units, not bytes or characters: a surrogate pair counts as two.
    append_u32(image, static_cast<std::uint32_t>(text.size()));
    for (const char16_t unit : text)
        append_u16(image, unit);
}

void append_sized_bytes(std::string& image, std::string_view bytes) {
    append_u32(image, static_cast<std::uint32_t>(bytes.size()));
    image.append(bytes);
}

bool BINARY_READER::read_u16(std::uint16_t& value) {
    if (rest_.size() < 2)
        return false;
    // Without the unsigned casts, a byte of 0x80 or more would sign-extend where char is signed
    // and spoil the other half.
    value = static_cast<std::uint16_t>(static_cast<unsigned char>(rest_[0]) |
                                       static_cast<unsigned char>(rest_[1]) << 8);
    rest_.remove_prefix(2);
    return true;
}

bool BINARY_READER::read_u32(std::uint32_t& value) {
    if (rest_.size() < 4)
        return false;
    std::uint32_t result = 0;
    // Starts at the last byte, the highest one, so each shift makes room for the next lower byte.
    for (int k = 3; k >= 0; --k)
        result = result << 8 | static_cast<unsigned char>(rest_[static_cast<size_t>(k)]);
    value = result;
    rest_.remove_prefix(4);
    return true;
}

bool BINARY_READER::read_u64(std::uint64_t& value) {
    if (rest_.size() < 8)
        return false;
    std::uint64_t result = 0;
    for (int k = 7; k >= 0; --k)
        result = result << 8 | static_cast<unsigned char>(rest_[static_cast<size_t>(k)]);
    value = result;
    rest_.remove_prefix(8);
    return true;
}

bool BINARY_READER::read_bytes(size_t count, std::string_view& bytes) {
    if (rest_.size() < count)
        return false;
    // Hands out a view into the source, not a copy.
    bytes = rest_.substr(0, count);
    rest_.remove_prefix(count);
    return true;
}

bool BINARY_READER::read_wide_string(std::u16string& text) {
    // Kept so that a failure after the count was read can put the count back too.
    const std::string_view before = rest_;
    std::uint32_t count = 0;
    std::string_view units;
    // Halving the remaining size avoids overflow from doubling the count: with 7 bytes left, 3
    // units pass and 4 fail. It also runs before the resize, so a false count allocates nothing.
    if (!read_u32(count) || count > rest_.size() / 2 || !read_bytes(size_t{count} * 2, units)) {
        rest_ = before;
        return false;
    }
    text.resize(count);
    for (size_t k = 0; k < count; ++k)
        text[k] = static_cast<char16_t>(static_cast<unsigned char>(units[2 * k]) |
                                        static_cast<unsigned char>(units[2 * k + 1]) << 8);
    return true;
}

bool BINARY_READER::read_sized_bytes(std::string_view& bytes) {
    const std::string_view before = rest_;
    std::uint32_t count = 0;
    // `bytes` is written only when the whole run fits, so a failure needs to restore just the
    // position.
    if (!read_u32(count) || !read_bytes(count, bytes)) {
        rest_ = before;
        return false;
    }
    return true;
}

}  // namespace qelt
