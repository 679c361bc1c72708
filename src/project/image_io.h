#pragma once
// Field-by-field reading and writing of the little-endian, unpadded images of memories and
// dictionaries.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "project/image_load_progress.h"

namespace qelt {

// Reads fields from an image at a position that it advances; every read checks that the field
// lies inside the image, and a failed read leaves the position where it was. A reader given the
// load's progress tells it how far it got between items and stops when the load is stopped.
class CImageReader {
public:
    CImageReader(const char* image, std::size_t size, std::size_t& position,
                 const CImageLoadProgress* progress = nullptr)
        : image_(image), size_(size), position_(position), progress_(progress) {}

    std::size_t remaining() const { return position_ <= size_ ? size_ - position_ : 0; }
    std::size_t& position() { return position_; }
    const CImageLoadProgress* progress() const { return progress_; }
    // False once the load was asked to stop.
    bool goes_on() const { return !progress_ || progress_->reached(position_, size_); }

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
    const CImageLoadProgress* progress_;
};

// How many items are read between two looks at the load's progress.
inline constexpr std::size_t image_items_per_step = 4096;

// Reads a u32 count and that many items with read_item(reader, item). A count whose items cannot
// fit in the bytes that remain (at least min_item_size each) is refused before anything is sized,
// so a damaged count never asks for more memory than the image could describe. A stopped load
// ends the reading as a failure.
template <typename Item, typename ReadItem>
bool read_counted_items(CImageReader& reader, std::vector<Item>& items, std::size_t min_item_size,
                        ReadItem read_item) {
    std::uint32_t count = 0;
    if (!reader.read(count) || !reader.can_hold(count, min_item_size)) return false;
    items.clear();
    items.resize(count);
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index % image_items_per_step == 0 && !reader.goes_on()) return false;
        if (!read_item(reader, items[index])) return false;
    }
    return true;
}

template <typename T>
bool write_field(std::FILE* stream, const T& value) {
    return std::fwrite(&value, sizeof value, 1, stream) == 1;
}

// The bytes a writer puts on a stream, collected in memory so that the caller can save them
// through a temporary file and a rename. False when the writer or the stream fails.
inline bool image_bytes(std::string& bytes, const std::function<bool(std::FILE*)>& write_image) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = ::open_memstream(&buffer, &size);
    if (!stream) return false;
    const bool written = write_image(stream);
    const bool closed = std::fclose(stream) == 0;
    if (written && closed) bytes.assign(buffer, size);
    std::free(buffer);
    return written && closed;
}

inline bool write_bytes(std::FILE* stream, const void* data, std::size_t size) {
    return size == 0 || std::fwrite(data, 1, size, stream) == size;
}

}  // namespace qelt
