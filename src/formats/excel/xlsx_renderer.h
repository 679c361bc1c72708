#pragma once
// The Excel processor's view of a workbook: its cells by a stable cell id, the key that units,
// the saved state and the preview share, and what each cell shows.

#include <cstdint>
#include <utility>
#include <vector>

#include "formats/excel/xlsx_cell_display.h"
#include "office/excel/xlsx_workbook.h"

namespace qelt {

// A cell id holds the sheet's position in the sheet list in bits 26-31 and, in bits 0-25, the
// byte distance from the name of the sheet part's root element to the name of the cell element.
// The same bytes always give the same ids.
inline constexpr unsigned kXlsxSheetShift = 26;
inline constexpr std::size_t kXlsxMaxIndexedSheets = 64;
inline constexpr std::uint32_t kXlsxMaxCellDistance = 0x3FFFFFF;

inline constexpr std::uint32_t xlsx_sheet_of(std::uint32_t cell_id) { return cell_id >> kXlsxSheetShift; }

using XLSX_CELL_INDEX = std::vector<std::pair<std::uint32_t, const XLSX_CELL*>>;

// Every cell of the first 64 sheets whose distance fits, sorted by cell id.
XLSX_CELL_INDEX build_cell_index(const CXlsxWorkbook& workbook);

class CXlsxRenderer {
public:
    explicit CXlsxRenderer(const CXlsxWorkbook& workbook) : workbook_(workbook), cells_(build_cell_index(workbook)) {}

    const CXlsxWorkbook& workbook() const { return workbook_; }
    const XLSX_CELL_INDEX& cells() const { return cells_; }
    // The indexed cell of the id, or none.
    const XLSX_CELL* find_cell(std::uint32_t cell_id) const;
    // What the cell shows; the number formats are parsed once for the renderer's life.
    XLSX_CELL_DISPLAY display(const XLSX_CELL& cell) const { return format_cell_value(workbook_, formats_, cell); }

private:
    const CXlsxWorkbook& workbook_;
    XLSX_CELL_INDEX cells_;
    mutable CXlsxFormatCache formats_;
};

}  // namespace qelt
