#pragma once
// Writing an Office package again with some of its parts replaced. Untouched entries are copied
// byte for byte from the source archive, never inflated; replaced parts are compressed afresh.

#include "office/ooxml_package.h"
#include "office/xml_document.h"

#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

namespace qelt {

// Part name (with or without a leading '/') → the part's complete new content.
using PACKAGE_REPLACEMENTS = std::map<std::string, std::string, std::less<>>;

// One entry of the source archive on its way to the output.
struct REWRITE_ITEM {
    const std::uint8_t* central_header = nullptr;  // 46 bytes, then name, extra field and comment
    const std::uint8_t* local_header = nullptr;    // 30 bytes, then name and extra field
    const std::uint8_t* source_data = nullptr;     // null once the entry is replaced
    std::uint32_t crc32 = 0;
    std::uint32_t compressed_size = 0;
    std::uint32_t uncompressed_size = 0;
    std::uint32_t local_header_offset = 0;  // where the local header went in the output
    std::string replacement;
};

// One item per entry of the archive's sorted index, in index order. An entry whose name, or '/'
// followed by its name, is a key of `replacements` takes that content; keys that name no entry
// are ignored, so the rewrite never adds entries.
void plan_package_rewrite(const COoxmlPackage& package, std::list<REWRITE_ITEM>& items,
                          const PACKAGE_REPLACEMENTS& replacements);

// Writes the whole package to `out` (a byte stream at position 0) with the replaced parts. False
// when a part cannot be compressed or is too large for a 32-bit archive, when the source package
// is damaged where an untouched entry's data descriptor or the archive comment should be, or when
// the stream fails; what was written stays, and the caller discards it.
bool rewrite_package(const COoxmlPackage& package, std::ostream& out, const PACKAGE_REPLACEMENTS& replacements);

// Rewrites the package into the file at `path` through a temporary file beside it, so that a
// failed export leaves an existing file as it was. False when the package or the file cannot be
// written.
bool write_package_file(const COoxmlPackage& package, const std::filesystem::path& path,
                        const PACKAGE_REPLACEMENTS& replacements);

// Appends `text` (UTF-8) to a Word run as "w:t" elements, with "w:tab" for a tab and "w:br" for a
// carriage return or a vertical tab. The texts are escaped and kept in `string_store`, which must
// outlive the tree's use.
void write_run_text(std::list<std::string>& string_store, XML_NODE& run, std::string_view text);

}  // namespace qelt
