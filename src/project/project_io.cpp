/*
 * Reads and writes counted fields of a binary image: a u32 count, then that many bytes, UTF-16
 * units or u32 values. The read and skip functions for them share one helper, which finds the run
 * in the image and puts the reader back on failure, so a field is consumed whole or not at all.
 * The write functions send the count, then the data, and stop at the first failed write.
 */
#include "project/project_io.h"

#include <bit>
#include <cstring>

namespace qelt {

static_assert(std::endian::native == std::endian::little, "the image fields are copied as they lie in memory");

namespace {

// Points data at a counted run of unit-sized items that follows the count.
bool take_counted(CImageReader& reader, std::size_t unit, std::uint32_t& count, const char*& data) {
    // A reference, so that assigning to it below moves the reader itself.
    std::size_t& position = reader.position();
    const std::size_t start = position;
    if (reader.read(count) && reader.take(count, unit, data))
        return true;
    // The count may already be consumed when the run behind it does not fit; going back leaves the
    // reader at the start of the field.
    position = start;
    return false;
}

}  // namespace

bool read_string(CImageReader& reader, std::string& text) {
    std::uint32_t length = 0;
    const char* data = nullptr;
    if (!take_counted(reader, 1, length, data))
        return false;
    text.assign(data, length);
    return true;
}

// Nothing is copied, so the view must not outlive the image bytes.
bool read_string_view(CImageReader& reader, std::string_view& text) {
    std::uint32_t length = 0;
    const char* data = nullptr;
    if (!take_counted(reader, 1, length, data))
        return false;
    text = std::string_view(data, length);
    return true;
}

bool read_wide_string(CImageReader& reader, std::u16string& text) {
    std::uint32_t count = 0;
    const char* data = nullptr;
    if (!take_counted(reader, sizeof(char16_t), count, data))
        return false;
    text.resize(count);
    if (count != 0)
        std::memcpy(text.data(), data, count * sizeof(char16_t));
    return true;
}

bool read_u32_array(CImageReader& reader, CRecordArray& values) {
    std::uint32_t count = 0;
    const char* data = nullptr;
    if (!take_counted(reader, sizeof(std::uint32_t), count, data))
        return false;
    // The image gives no alignment for the values.
    std::vector<std::uint32_t> aligned(count);
    if (count != 0)
        std::memcpy(aligned.data(), data, count * sizeof(std::uint32_t));
    values = aligned;
    return true;
}

bool skip_string(CImageReader& reader) {
    std::uint32_t length = 0;
    const char* data = nullptr;
    return take_counted(reader, 1, length, data);
}

bool skip_wide_string(CImageReader& reader) {
    std::uint32_t count = 0;
    const char* data = nullptr;
    return take_counted(reader, sizeof(char16_t), count, data);
}

bool skip_u32_array(CImageReader& reader) {
    std::uint32_t count = 0;
    const char* data = nullptr;
    return take_counted(reader, sizeof(std::uint32_t), count, data);
}

bool peek_u16(const char* image, std::size_t size, std::size_t position, std::uint16_t& value) {
    // The first test keeps the subtraction from wrapping: with size 10, position 8 passes, 9
    // leaves one byte and fails, and 11 fails before 10 - 11 is formed.
    if (position > size || size - position < sizeof value)
        return false;
    std::memcpy(&value, image + position, sizeof value);
    return true;
}

bool write_string(std::FILE* stream, std::string_view text) {
    if (text.size() > UINT32_MAX)
        return false;
    return write_field(stream, static_cast<std::uint32_t>(text.size())) && write_bytes(stream, text.data(), text.size());
}

bool write_wide_string(std::FILE* stream, std::u16string_view text) {
    if (text.size() > UINT32_MAX)
        return false;
    // The count is in units, the data size in bytes: a text of two units writes the number 2 and
    // then 4 bytes.
    return write_field(stream, static_cast<std::uint32_t>(text.size())) &&
           write_bytes(stream, text.data(), text.size() * sizeof(char16_t));
}

bool write_u32_array(std::FILE* stream, std::span<const std::uint32_t> values) {
    if (values.size() > UINT32_MAX)
        return false;
    return write_field(stream, static_cast<std::uint32_t>(values.size())) &&
           write_bytes(stream, values.data(), values.size() * sizeof(std::uint32_t));
}

}  // namespace qelt
