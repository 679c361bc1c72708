/*
 * Keeps one zip archive for the whole process behind a function-local static pointer. Loading puts
 * a new archive there; reading finds the entry of a path in it, unpacks it and derives the MIME
 * type from the path alone.
 */
#include "preview/preview_resources.h"

#include "office/startup_tables.h"
#include "resources/resource_archive.h"
#include "base/zip_archive.h"

#include <memory>

namespace qelt {

namespace {

// Written once at start-up and only read afterwards, so readers take no lock.
std::unique_ptr<CZipArchive>& preview_resource_archive() {
    static std::unique_ptr<CZipArchive> archive;
    return archive;
}

}  // namespace

bool load_preview_resource_archive() { return load_preview_resource_archive(resources::builtin_archive()); }

bool load_preview_resource_archive(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return false;
    auto archive = std::make_unique<CZipArchive>();
    const bool open = open_zip_archive(*archive, bytes.data(), bytes.size());
    // Stored even when opening failed. The assignment destroys the archive before it, so no reader
    // may still hold a pointer into that one.
    preview_resource_archive() = std::move(archive);
    return open;
}

std::string_view read_preview_resource(std::vector<std::uint8_t>& out, std::string_view path) {
    const CZipArchive* archive = preview_resource_archive().get();
    if (archive == nullptr) return {};
    const ZIP_DIRECTORY_ENTRY* entry = find_zip_entry(*archive, path);
    if (entry == nullptr || !archive->read_entry(out, *entry)) return {};
    const std::string_view mime_type = get_mime_type(path);
    return mime_type.empty() ? std::string_view("unknown") : mime_type;
}

}  // namespace qelt
