#include "formats/excel/xlsx_renderer.h"

#include <algorithm>

namespace qelt {

XLSX_CELL_INDEX build_cell_index(const CXlsxWorkbook& workbook) {
    XLSX_CELL_INDEX index;
    const std::size_t sheets = std::min(workbook.sheets.size(), kXlsxMaxIndexedSheets);
    for (std::size_t i = 0; i < sheets; ++i) {
        const CXlsxWorksheetPart& sheet = *workbook.sheets[i];
        const std::ptrdiff_t root_name =
            sheet.head.root->name.data() - reinterpret_cast<const char*>(sheet.head.bytes.data());
        for (const XLSX_SHEET_ITEM& item : sheet.items) {
            if (item.index() != XLSX_SHEET_DATA_ITEM)
                continue;
            const XLSX_SHEET_DATA& data = std::get<XLSX_SHEET_DATA_ITEM>(item);
            for (const XLSX_ROW& row : data.rows) {
                for (const XLSX_CELL& cell : data.cells_of(row)) {
                    const std::ptrdiff_t distance = std::ptrdiff_t{cell.offset} - root_name;
                    if (distance < 0 || distance > std::ptrdiff_t{kXlsxMaxCellDistance})
                        continue;
                    const auto id = static_cast<std::uint32_t>(i << kXlsxSheetShift | static_cast<std::size_t>(distance));
                    index.emplace_back(id, &cell);
                }
            }
        }
    }
    std::sort(index.begin(), index.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return index;
}

const XLSX_CELL* CXlsxRenderer::find_cell(std::uint32_t cell_id) const {
    const auto found = std::lower_bound(cells_.begin(), cells_.end(), cell_id,
                                        [](const auto& entry, std::uint32_t id) { return entry.first < id; });
    return found != cells_.end() && found->first == cell_id ? found->second : nullptr;
}

}  // namespace qelt
