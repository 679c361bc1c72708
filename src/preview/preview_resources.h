#pragma once
// The archive of the program's built-in pages (start page, preview templates, statistics pages),
// opened once at start-up and read by the "client" scheme and the preview storages.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qelt {

// Opens the archive that the build linked into the program. Called once at start-up, before any
// reader exists; without the archive the built-in pages are simply not found.
bool load_preview_resource_archive();
// Opens the archive over `bytes`, which the caller keeps alive for the rest of the process. No
// bytes: false and nothing changes. Otherwise the new archive replaces the loaded one, and the
// result is whether its directory could be read (an unreadable one has no entries).
bool load_preview_resource_archive(std::span<const std::uint8_t> bytes);

// The archive file of exactly `path` (no leading '/', no case folding), uncompressed into `out`;
// returns its MIME type, "unknown" for an extension without one. Empty when no archive is
// loaded, the path is not in it or the entry does not read.
std::string_view read_preview_resource(std::vector<std::uint8_t>& out, std::string_view path);

}  // namespace qelt
