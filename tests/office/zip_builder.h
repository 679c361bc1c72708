#pragma once
// Builds small zip archives byte by byte for tests: stored or deflated entries, entries with a
// trailing data descriptor (with or without its signature) and an archive comment.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::testing {

struct ZIP_BUILDER_ENTRY {
    std::string name;
    std::string content;
    bool deflated = true;
    bool data_descriptor = false;      // sizes and CRC-32 after the data, flag bit 3 set
    bool descriptor_signature = true;  // the descriptor starts with 0x08074b50
};

class CZipBuilder {
public:
    CZipBuilder& add(ZIP_BUILDER_ENTRY entry);
    CZipBuilder& add(std::string name, std::string content) { return add({std::move(name), std::move(content)}); }
    CZipBuilder& comment(std::string text);

    // The whole archive, entries in the order they were added.
    std::string build() const;

private:
    std::vector<ZIP_BUILDER_ENTRY> entries_;
    std::string comment_;
};

// The little-endian fields of zip records, for tests that look inside an archive.
std::uint16_t zip_u16(std::string_view bytes, std::size_t offset);
std::uint32_t zip_u32(std::string_view bytes, std::size_t offset);

}  // namespace qelt::testing
