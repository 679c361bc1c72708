#pragma once
// Read-only queries over the Excel workbook model: cell references, the cell map of a sheet, cell
// and shared-string texts and runs, merged ranges, column widths and row heights. Numbers are
// converted only here; one that cannot be read (no digits, out of range) counts as absent.

#include "office/excel/xlsx_workbook.h"

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

// The size of a merged range, both at least 1.
struct XLSX_MERGE_RANGE {
    std::int32_t rows = 1;
    std::int32_t columns = 1;

    bool operator==(const XLSX_MERGE_RANGE&) const = default;
};

using XLSX_CELL_MAP = std::map<XLSX_CELL_REF, const XLSX_CELL*>;
// Keyed by the top-left cell of each range.
using XLSX_MERGE_MAP = std::map<XLSX_CELL_REF, XLSX_MERGE_RANGE>;

// One run of a shared string: its "t" element and its "rPr" element, or none.
struct XLSX_TEXT_RUN {
    const XML_NODE* text = nullptr;
    const XML_NODE* properties = nullptr;
};

// The cells of the sheet's first "sheetData" whose first "r" parses; a later cell with the same
// reference replaces an earlier one.
XLSX_CELL_MAP get_cell_map(const CXlsxWorksheetPart& sheet);

// The cells of the sheet's tables that name the tables' columns: the first row of every table
// with a header row whose range parses.
std::vector<XLSX_CELL_REF> table_header_cells(const CXlsxWorksheetPart& sheet);

// The text a cell holds: a shared string's plain text for t="s", otherwise the value decoded as
// written (numbers, booleans, error codes, cached formula texts, inline strings); empty without
// a value.
std::string get_cell_text(const CXlsxWorkbook& workbook, const XLSX_CELL& cell);

// The plain text of shared string `index`; empty for an index outside the table.
std::string get_shared_string_text(const CXlsxSharedStringsPart& table, std::int64_t index);

// The number in the cell's first "v" when its first "t" is exactly "s"; -1 otherwise.
int get_shared_string_index(const XLSX_CELL& cell);
// The same, read from the cell's value (XLSX_CELL::value).
int get_cell_string_index(const XLSX_CELL& cell);

// Fills the runs of shared string `index` (a direct "t" is one run without properties) and
// returns their number; 0 for an index outside the table.
std::size_t get_shared_string_runs(const CXlsxSharedStringsPart& table, std::vector<XLSX_TEXT_RUN>& runs,
                                   std::int64_t index);

// True unless the item exists and has an "r" child.
bool is_plain_shared_string(const CXlsxSharedStringsPart& table, std::int64_t index);

// The text of a run's "t" element when it has exactly one child, appended to `out` as XML
// readers and the spreadsheet program read it: a text child's line ends (CR LF, a lone CR) become
// LF and its references are decoded (blanks kept as `keep_spaces` says), a CDATA section's line
// ends become LF; then the "_xHHHH_" escapes are decoded. False for any other element.
bool get_run_text(std::string& out, const XML_NODE& text_element, bool keep_spaces);

// The raw text of a string's "t" element (`cdata`: the content of a CDATA section) decoded as
// get_run_text decodes it.
std::string decode_cell_text(std::string_view raw, bool keep_spaces, bool cdata = false);

// Decodes the escapes by which workbooks carry characters that XML cannot hold: "_x" with four
// hex digits (either case) and '_' stands for that UTF-16 unit, a pair of escaped surrogates for
// their character; "_x005F_" is how a literal '_' before "x" and four hex digits is kept. An
// escaped lone surrogate stays as it is written.
std::string decode_excel_escapes(std::string_view text);

// The reverse, for text written into a workbook: control characters that XML forbids become
// "_xHHHH_", and an '_' that would read as the start of an escape becomes "_x005F_". Tab, line
// feed and carriage return stay as they are (the XML escaping writes them as references).
std::string encode_excel_escapes(std::string_view text);
// The same escapes appended to `out`, for writers that reuse one buffer.
void append_excel_escapes(std::string& out, std::string_view text);

// The sheet's merged ranges whose "ref" is a valid range of at least two cells written top-left
// first; a later range with the same top-left cell replaces an earlier one.
XLSX_MERGE_MAP get_merged_cells(const CXlsxWorksheetPart& sheet);

// True when the place lies inside a merged range without being its top-left cell.
bool is_covered_by_merge(const XLSX_MERGE_MAP& merges, std::int32_t row, std::int32_t column);

// Sets the widths of the columns that the sheet's "col" elements give (index 0 is column A);
// entries beyond the vector are not touched.
void get_column_widths(const CXlsxWorksheetPart& sheet, std::vector<double>& widths);

// Sets the heights of rows with customHeight="1" and an "ht" (index 0 is row 1).
void get_row_heights(const CXlsxWorksheetPart& sheet, std::vector<std::optional<double>>& heights);

}  // namespace qelt
