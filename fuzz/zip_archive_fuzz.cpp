// Opens any bytes as a zip archive and reads every entry it indexes, by position and by name.
#include "base/zip_archive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qelt::CZipArchive archive;
    if (!qelt::open_zip_archive(archive, data, size)) return 0;
    archive.password = "password";
    std::vector<std::uint8_t> content;
    for (const qelt::ZIP_DIRECTORY_ENTRY& entry : archive.entries()) {
        archive.read_entry(content, entry);
        archive.read_entry_by_name(content, "/" + entry.name);
    }
    return 0;
}
