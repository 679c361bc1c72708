/*
 * Lays out a zip archive in memory, record by record, from entries queued beforehand. Each entry
 * is encoded once, and the result serves both its local header and its central directory record.
 * The directory grows in a second string because it must follow the data of all entries, and the
 * end record then gives its size and position. Sizes and offsets are 32-bit and counts 16-bit,
 * with no zip64 records, so archives must stay within those ranges.
 */
#include "office/zip_builder.h"

#include "base/compression.h"
#include "base/zip_archive.h"

#include <zlib.h>

namespace qelt::testing {
namespace {

// Zip fields are little-endian whatever the host: 0x5A21 goes out as the bytes 21 5A.
void put_u16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

// Low byte first, so the signature 0x04034b50 comes out as 50 4B 03 04, which starts with the
// letters PK.
void put_u32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct ENCODED {
    std::string data;
    std::uint32_t crc = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
};

ENCODED encode(const ZIP_BUILDER_ENTRY& entry) {
    ENCODED encoded;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(entry.content.data());
    // The checksum covers the content before compression, whichever method is used.
    encoded.crc = static_cast<std::uint32_t>(crc32(0L, bytes, static_cast<uInt>(entry.content.size())));
    encoded.flags = entry.data_descriptor ? 0x0008 : 0;
    encoded.method = entry.deflated ? 8 : 0;
    if (entry.deflated) {
        std::vector<std::uint8_t> compressed;
        deflate_buffer(compressed, bytes, entry.content.size());
        encoded.data.assign(compressed.begin(), compressed.end());
    } else {
        encoded.data = entry.content;
    }
    return encoded;
}

// The fields shared by local and central headers from the version needed on.
void put_common_fields(std::string& out, const ZIP_BUILDER_ENTRY& entry, const ENCODED& encoded, bool in_local) {
    put_u16(out, 20);  // version needed
    put_u16(out, encoded.flags);
    put_u16(out, encoded.method);
    put_u16(out, 0x6000);  // time
    put_u16(out, 0x5A21);  // date
    // Only the local header leaves checksum and sizes at zero for a descriptor to supply; the
    // central record carries the real values in either case.
    const bool deferred = in_local && entry.data_descriptor;
    put_u32(out, deferred ? 0 : encoded.crc);
    put_u32(out, deferred ? 0 : static_cast<std::uint32_t>(encoded.data.size()));
    put_u32(out, deferred ? 0 : static_cast<std::uint32_t>(entry.content.size()));
    // The length field has 16 bits, so a name may be at most 65535 bytes long.
    put_u16(out, static_cast<std::uint16_t>(entry.name.size()));
    put_u16(out, 0);  // extra field
}

}  // namespace

// Names are not compared, so two entries with the same name both end up in the archive.
CZipBuilder& CZipBuilder::add(ZIP_BUILDER_ENTRY entry) {
    entries_.push_back(std::move(entry));
    return *this;
}

CZipBuilder& CZipBuilder::comment(std::string text) {
    comment_ = std::move(text);
    return *this;
}

std::string CZipBuilder::build() const {
    std::string out;
    std::string directory;
    for (const ZIP_BUILDER_ENTRY& entry : entries_) {
        const ENCODED encoded = encode(entry);
        // Taken before the local header is written, since the central record must point at its
        // signature. A stored first entry "a" holding "hi", without a descriptor, fills 30 + 1 + 2
        // bytes, so the next offset is 33.
        const auto offset = static_cast<std::uint32_t>(out.size());
        put_u32(out, 0x04034b50);
        put_common_fields(out, entry, encoded, true);
        out += entry.name;
        out += encoded.data;
        if (entry.data_descriptor) {
            // The format makes this signature optional, so a descriptor is 16 or 12 bytes long.
            if (entry.descriptor_signature) put_u32(out, 0x08074b50);
            put_u32(out, encoded.crc);
            put_u32(out, static_cast<std::uint32_t>(encoded.data.size()));
            put_u32(out, static_cast<std::uint32_t>(entry.content.size()));
        }
        put_u32(directory, 0x02014b50);
        put_u16(directory, 20);  // version made by
        put_common_fields(directory, entry, encoded, false);
        put_u16(directory, 0);  // comment
        put_u16(directory, 0);  // disk
        put_u16(directory, 0);  // internal attributes
        put_u32(directory, 0);  // external attributes
        put_u32(directory, offset);
        directory += entry.name;
    }
    // Must be read before the directory is appended, or it would point behind it.
    const auto directory_offset = static_cast<std::uint32_t>(out.size());
    out += directory;
    put_u32(out, 0x06054b50);
    put_u16(out, 0);
    put_u16(out, 0);
    // The count for this disk and the count for the whole archive, equal as there is one disk.
    // Without entries or a comment, the archive is just this 22-byte end record.
    put_u16(out, static_cast<std::uint16_t>(entries_.size()));
    put_u16(out, static_cast<std::uint16_t>(entries_.size()));
    put_u32(out, static_cast<std::uint32_t>(directory.size()));
    put_u32(out, directory_offset);
    put_u16(out, static_cast<std::uint16_t>(comment_.size()));
    out += comment_;
    return out;
}

std::uint16_t zip_u16(std::string_view bytes, std::size_t offset) {
    // Two bytes must be readable from the offset on, because the raw pointer drops the view's
    // length. The qualified name is needed, as this function hides the outer one.
    return qelt::zip_u16(reinterpret_cast<const std::uint8_t*>(bytes.data() + offset));
}

std::uint32_t zip_u32(std::string_view bytes, std::size_t offset) {
    return qelt::zip_u32(reinterpret_cast<const std::uint8_t*>(bytes.data() + offset));
}

}  // namespace qelt::testing
