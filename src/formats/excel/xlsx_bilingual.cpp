#include "formats/excel/xlsx_bilingual.h"

#include <cstdint>

#include "base/worker_pool.h"
#include "formats/excel/xlsx_cell_display.h"
#include "office/excel/xlsx_cells.h"
#include "platform/mapped_file.h"
#include "project/image_load_progress.h"
#include "textcore/spacing.h"

namespace qelt {

namespace {

// How many cells are formatted between two steps of the read.
constexpr std::size_t kCellsPerStep = 4096;

// A row's shown texts of columns A, B and C (empty where the row has none).
struct BILINGUAL_ROW {
    std::string columns[3];
};

// The rows of the workbook's first sheet that show a text in both A and B, in row order.
// The copy of the file fills the first half of the reading, the formatting of the cells the second
// (unpacking and parsing the package between them is one stretch without a step).
std::string read_bilingual_rows(std::vector<BILINGUAL_ROW>& rows, const std::filesystem::path& path,
                                const READ_STEP& reading) {
    const CImageLoadProgress progress(reading);
    const platform::CMappedFile file(path, platform::FILE_HOLD::copied, progress.copy_step());
    if (!file.is_open())
        return file.error();
    const std::unique_ptr<CXlsxPackage> package = read_xlsx_package(file.data(), file.size(), CWorkerPool::shared());
    if (std::string refusal = package_refusal(package->package); !refusal.empty())
        return refusal;
    if (package->workbook.sheets.empty())
        return std::string(kCannotOpenFile);
    CXlsxFormatCache formats;
    std::int32_t row_number = 0;
    BILINGUAL_ROW row;
    const auto finish_row = [&] {
        if (!row.columns[0].empty() && !row.columns[1].empty())
            rows.push_back(std::move(row));
        row = {};
    };
    const XLSX_CELL_MAP cells = get_cell_map(*package->workbook.sheets.front());
    std::size_t visited = 0;
    for (const auto& [place, cell] : cells) {
        if (++visited % kCellsPerStep == 0 && !progress.reached(visited, cells.size()))
            return std::string(kReadStopped);
        if (place.column > 3)
            continue;
        if (place.row != row_number) {
            finish_row();
            row_number = place.row;
        }
        row.columns[place.column - 1] = format_cell_value(package->workbook, formats, *cell).text;
    }
    finish_row();
    if (!cells.empty())
        progress.reached(cells.size(), cells.size());
    return rows.empty() ? std::string(kNothingToImport) : std::string();
}

}  // namespace

bool read_bilingual_xlsx_file(std::vector<TEXT_PAIR>& pairs, const std::filesystem::path& path,
                              const BILINGUAL_DIRECTION& direction, std::string& error, const READ_STEP& reading) {
    pairs.clear();
    std::vector<BILINGUAL_ROW> rows;
    error = read_bilingual_rows(rows, path, reading);
    if (!error.empty())
        return false;
    pairs.reserve(rows.size());
    for (BILINGUAL_ROW& row : rows)
        pairs.emplace_back(std::move(row.columns[0]), std::move(row.columns[1]));
    return confirm_bilingual_direction(direction, pairs);
}

bool read_bilingual_xlsx_records(std::vector<IMPORT_UNIT>& records, const std::filesystem::path& path,
                                 const BILINGUAL_DIRECTION& direction, std::string& error) {
    records.clear();
    std::vector<BILINGUAL_ROW> rows;
    error = read_bilingual_rows(rows, path, {});
    if (!error.empty())
        return false;
    std::vector<TEXT_PAIR> pairs;
    pairs.reserve(rows.size());
    for (const BILINGUAL_ROW& row : rows)
        pairs.emplace_back(trim_spaces(row.columns[0]), trim_spaces(row.columns[1]));
    if (!confirm_bilingual_direction(direction, pairs))
        return false;
    records.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        records.push_back({std::string(trim_spaces(rows[i].columns[2])), std::move(pairs[i].second),
                           std::move(pairs[i].first)});
    return true;
}

}  // namespace qelt
