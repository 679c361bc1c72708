#include "testing/stored_zip.h"

#include <cstdint>

#include <zlib.h>

namespace qelt::testing {

namespace {

void put(std::string& out, std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k)
        out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

}  // namespace

std::string make_stored_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string archive;
    std::string directory;
    for (const auto& [name, content] : entries) {
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
        const auto size = static_cast<std::uint32_t>(content.size());
        const auto offset = static_cast<std::uint32_t>(archive.size());
        put(archive, 0x04034b50, 4);
        put(archive, 20, 2);  // version needed
        put(archive, 0, 2);   // flags
        put(archive, 0, 2);   // stored
        put(archive, 0, 4);   // time and date
        put(archive, crc, 4);
        put(archive, size, 4);
        put(archive, size, 4);
        put(archive, static_cast<std::uint32_t>(name.size()), 2);
        put(archive, 0, 2);
        archive += name;
        archive += content;

        put(directory, 0x02014b50, 4);
        put(directory, 20, 2);  // made by
        put(directory, 20, 2);  // needed
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, 0, 4);
        put(directory, crc, 4);
        put(directory, size, 4);
        put(directory, size, 4);
        put(directory, static_cast<std::uint32_t>(name.size()), 2);
        put(directory, 0, 2);  // extra
        put(directory, 0, 2);  // comment
        put(directory, 0, 2);  // disk
        put(directory, 0, 2);  // internal attributes
        put(directory, 0, 4);  // external attributes
        put(directory, offset, 4);
        directory += name;
    }
    const auto directory_offset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    put(archive, 0x06054b50, 4);
    put(archive, 0, 2);
    put(archive, 0, 2);
    put(archive, static_cast<std::uint32_t>(entries.size()), 2);
    put(archive, static_cast<std::uint32_t>(entries.size()), 2);
    put(archive, static_cast<std::uint32_t>(directory.size()), 4);
    put(archive, directory_offset, 4);
    put(archive, 0, 2);
    return archive;
}

}  // namespace qelt::testing
