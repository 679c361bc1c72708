#pragma once
// Field-by-field reading and writing of the little-endian, unpadded images of memories and
// dictionaries.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace qelt {

// Reads fields from an image at a position that it advances; every read checks that the field
// lies inside the image, and a failed read leaves the position where it was.
class CImageReader {
public:
    CImageReader(const char* image, std::size_t size, std::size_t& position)
        : image_(image), size_(size), position_(position) {}

    std::size_t remaining() const { return position_ <= size_ ? size_ - position_ : 0; }
    std::size_t& position() { return position_; }

    template <typename T>
    bool read(T& value) {
        if (remaining() < sizeof value) return false;
        std::memcpy(&value, image_ + position_, sizeof value);
        position_ += sizeof value;
        return true;
    }
    // Points data at the next count * unit bytes and skips them.
    bool take(std::size_t count, std::size_t unit, const char*& data) {
        if (unit != 0 && count > remaining() / unit) return false;
        data = image_ + position_;
        position_ += count * unit;
        return true;
    }
    // Whether count items of at least unit bytes each can still follow; checked before sizing
    // anything by a count that came from the image.
    bool can_hold(std::uint64_t count, std::size_t unit) const { return count <= remaining() / unit; }
    bool match(std::string_view bytes) {
        if (remaining() < bytes.size() || std::memcmp(image_ + position_, bytes.data(), bytes.size()) != 0)
            return false;
        position_ += bytes.size();
        return true;
    }

private:
    const char* image_;
    std::size_t size_;
    std::size_t& position_;
};

// Reads a u32 count and that many items with read_item(reader, item). A count whose items cannot
// fit in the bytes that remain (at least min_item_size each) is refused before anything is sized,
// so a damaged count never asks for more memory than the image could describe.
template <typename Item, typename ReadItem>
bool read_counted_items(CImageReader& reader, std::vector<Item>& items, std::size_t min_item_size,
                        ReadItem read_item) {
    std::uint32_t count = 0;
    if (!reader.read(count) || !reader.can_hold(count, min_item_size)) return false;
    items.clear();
    items.resize(count);
    for (Item& item : items) {
        if (!read_item(reader, item)) return false;
    }
    return true;
}

template <typename T>
bool write_field(std::FILE* stream, const T& value) {
    return std::fwrite(&value, sizeof value, 1, stream) == 1;
}

inline bool write_bytes(std::FILE* stream, const void* data, std::size_t size) {
    return size == 0 || std::fwrite(data, 1, size, stream) == size;
}

}  // namespace qelt
