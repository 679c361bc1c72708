#pragma once
// What a workbook cell shows: its value through the number format of its style (TRUE/FALSE for
// booleans, dates for date cells) and the CSS that goes with it (the format's colour, numbers to
// the right).

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "formats/excel/xlsx_number_format.h"
#include "office/excel/xlsx_workbook.h"

namespace qelt {

struct XLSX_CELL_DISPLAY {
    std::string text;
    std::string css;  // declarations "name: value;", the colour first

    bool operator==(const XLSX_CELL_DISPLAY&) const = default;
};

// The number format and alignment of each style index, worked out on first use.
class CXlsxFormatCache {
public:
    struct STYLE_FORMAT {
        const CXlsxNumberFormat* format = nullptr;  // none: the default display
        bool right_align = true;                    // numbers go right unless the style aligns them
    };

    const STYLE_FORMAT& style_format(const CXlsxWorkbook& workbook, std::uint32_t style_index);

private:
    std::list<CXlsxNumberFormat> formats_;  // the entries point into it
    std::map<std::uint32_t, STYLE_FORMAT> styles_;
};

// The display of a cell. A value that does not read as its type shows its text as written, and
// a style index that is not a number counts as no style.
XLSX_CELL_DISPLAY format_cell_value(const CXlsxWorkbook& workbook, CXlsxFormatCache& cache, const XLSX_CELL& cell);

// The serial (1900 system) of an ISO 8601 date with an optional time ("2024-03-15T10:30:00");
// none for other text.
std::optional<double> parse_iso_date_time(std::string_view text);

}  // namespace qelt
