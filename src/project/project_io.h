#pragma once
// The field encodings that project, data-file and alignment-file entries share: a string is a
// u32 byte length and UTF-8 bytes, a name or path a u32 unit count and UTF-16LE units, a u32
// array a u32 count and the values. Readers check every length against the bytes that remain
// before anything is allocated.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "project/image_io.h"
#include "project/record_text.h"

namespace qelt {

bool read_string(CImageReader& reader, std::string& text);
// The string's bytes where they lie in the image.
bool read_string_view(CImageReader& reader, std::string_view& text);
bool read_wide_string(CImageReader& reader, std::u16string& text);
bool read_u32_array(CImageReader& reader, CRecordArray& values);
// Steps over a string or a name without keeping it.
bool skip_string(CImageReader& reader);
bool skip_wide_string(CImageReader& reader);
bool skip_u32_array(CImageReader& reader);

// The u16 at the position without consuming it (the node kind that starts every tree entry).
bool peek_u16(const char* image, std::size_t size, std::size_t position, std::uint16_t& value);

bool write_string(std::FILE* stream, std::string_view text);
bool write_wide_string(std::FILE* stream, std::u16string_view text);
bool write_u32_array(std::FILE* stream, std::span<const std::uint32_t> values);

}  // namespace qelt
