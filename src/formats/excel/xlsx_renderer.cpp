/*
 * Turns the cells of a workbook into a sorted vector of id and pointer pairs, which the lookup
 * then searches by halving. The pointers refer to cells owned by the workbook, so the index is
 * valid only while those cells stay in place.
 */
#include "formats/excel/xlsx_renderer.h"

#include <algorithm>

namespace qelt {

XLSX_CELL_INDEX build_cell_index(const CXlsxWorkbook& workbook) {
    XLSX_CELL_INDEX index;
    const std::size_t sheets = std::min(workbook.sheets.size(), kXlsxMaxIndexedSheets);
    for (std::size_t i = 0; i < sheets; ++i) {
        const CXlsxWorksheetPart& sheet = *workbook.sheets[i];
        // The name is a view into the part's bytes, so this difference is its byte offset.
        const std::ptrdiff_t root_name =
            sheet.head.root->name.data() - reinterpret_cast<const char*>(sheet.head.bytes.data());
        for (const XLSX_SHEET_ITEM& item : sheet.items) {
            if (item.index() != XLSX_SHEET_DATA_ITEM)
                continue;
            // The cells of all rows, in document order: the ids come out ascending as a rule.
            for (const XLSX_CELL& cell : std::get<XLSX_SHEET_DATA_ITEM>(item).cells) {
                const std::ptrdiff_t distance = std::ptrdiff_t{cell.offset} - root_name;
                // A larger distance would spill into the sheet bits.
                if (distance < 0 || distance > std::ptrdiff_t{kXlsxMaxCellDistance})
                    continue;
                // Sheet 2 with distance 240 gives 134217728 + 240 = 134217968.
                const auto id = static_cast<std::uint32_t>(i << kXlsxSheetShift | static_cast<std::size_t>(distance));
                index.emplace_back(id, &cell);
            }
        }
    }
    const auto by_id = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(index.begin(), index.end(), by_id))
        std::sort(index.begin(), index.end(), by_id);
    return index;
}

const XLSX_CELL* CXlsxRenderer::find_cell(std::uint32_t cell_id) const {
    const auto found = std::lower_bound(cells_.begin(), cells_.end(), cell_id,
                                        [](const auto& entry, std::uint32_t id) { return entry.first < id; });
    // The search stops at the first id not below the wanted one, which may be another cell's.
    return found != cells_.end() && found->first == cell_id ? found->second : nullptr;
}

}  // namespace qelt
