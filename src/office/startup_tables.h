#pragma once
// Constant tables of the document processors: MIME types by file extension, spreadsheet border
// styles as CSS, built-in number formats and the day numbers of the spreadsheet date systems.
// They are compile-time constants, so every thread reads them without locks.

#include <cstdint>
#include <span>
#include <string_view>

namespace qelt {

struct MIME_TYPE_ENTRY {
    std::string_view extension;
    std::string_view mime_type;
};

struct BORDER_STYLE_ENTRY {
    std::string_view style;
    std::string_view css;
};

struct NUMBER_FORMAT_ENTRY {
    std::int32_t id;
    std::string_view format_code;
};

// Sorted by extension in byte order.
std::span<const MIME_TYPE_ENTRY> mime_type_table();
// In the order the workbook styles list them.
std::span<const BORDER_STYLE_ENTRY> border_style_table();
// Sorted by id.
std::span<const NUMBER_FORMAT_ENTRY> builtin_number_formats();

// The MIME type of a file name's extension (the text after its last "."), matched exactly and
// case-sensitively; empty when the name has no "." or the extension is not known.
std::string_view get_mime_type(std::string_view file_name);

// The CSS border text of a spreadsheet border style; empty when the style is not in the table
// (the caller then uses the style name itself).
std::string_view find_border_style(std::string_view style);

// The format code of a built-in number-format id; empty when the id is not built in.
std::string_view find_builtin_number_format(std::int32_t id);

// Julian day numbers of 1 January 1900 and of 1 January 1904, the bases of the two date systems.
constexpr std::int32_t date_base_1900 = 2415021;
constexpr std::int32_t date_base_1904 = 2416481;

}  // namespace qelt
