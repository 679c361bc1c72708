#pragma once
// Little-endian fields of the program's binary files: appending them to an image and reading
// them back with every length checked against the bytes that remain.

#include <cstdint>
#include <string>
#include <string_view>

namespace qelt {

void append_u16(std::string& image, std::uint16_t value);
void append_u32(std::string& image, std::uint32_t value);
void append_u64(std::string& image, std::uint64_t value);
// u32 unit count, then the UTF-16LE units without terminator.
void append_wide_string(std::string& image, std::u16string_view text);
// u32 byte count, then the bytes.
void append_sized_bytes(std::string& image, std::string_view bytes);

// Reads fields from the front of a byte range; a read that does not fit fails, consumes
// nothing and leaves the output unchanged.
class BINARY_READER {
public:
    explicit BINARY_READER(std::string_view bytes) : rest_(bytes) {}

    bool read_u16(std::uint16_t& value);
    bool read_u32(std::uint32_t& value);
    bool read_u64(std::uint64_t& value);
    bool read_bytes(size_t count, std::string_view& bytes);
    bool read_wide_string(std::u16string& text);
    bool read_sized_bytes(std::string_view& bytes);

    size_t remaining() const { return rest_.size(); }

private:
    std::string_view rest_;
};

}  // namespace qelt
