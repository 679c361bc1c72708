#pragma once
// Byte-level building blocks of project images for the project tests.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "project/project_file.h"

namespace qelt::testing {

// What a writer put into a stream; empty when it failed.
std::string write_to_bytes(const std::function<bool(std::FILE*)>& writer);
std::string project_bytes(CProjectFile& project);

std::string empty_dictionary_image(std::uint16_t source_language, std::uint16_t target_language);
std::string empty_memory_image(std::uint16_t source_language = 0, std::uint16_t target_language = 0);

struct PROJECT_HEADER {
    std::string_view magic = "QTPF";
    std::uint32_t reader_version = 0x0202;
    std::uint16_t layout = 0x0202;
    std::uint32_t options = 0x2000;
    std::uint16_t source_language = 2;
    std::uint16_t target_language = 1;
    double min_match_rate = 0.5;
    std::uint32_t reserved = 0;
};

// The header, three empty reference lists and the binding and extension texts its layout has.
std::string project_prologue(const PROJECT_HEADER& header, std::string_view binding = {},
                             std::string_view extension = {});
// A folder entry's head: kind 0, the name, the child count.
std::string folder_head(std::u16string_view name, std::uint16_t child_count);
// The end of an image after its root folder: empty dictionary and memory, then the end marker.
std::string project_epilogue(std::uint16_t source_language = 2, std::uint16_t target_language = 1);

// A data-file entry with the test processor's state for the units (entry version 512) and an
// empty memory; records get ids from 1.
std::string data_file_entry(std::u16string_view name, const std::vector<std::string>& units,
                            std::uint16_t version = 0x0200, std::string_view revision_block = {});

// One field of an image overwritten with another value, for damaged-entry cases.
struct FIELD_PATCH {
    const char* name;
    std::size_t offset;
    std::uint32_t value;
    std::size_t width;  // 2 or 4 bytes
};
std::string patched(std::string bytes, const FIELD_PATCH& patch);

}  // namespace qelt::testing
