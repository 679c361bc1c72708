/*
 * Answers questions about a worksheet that has already been read: where its cells are, what text
 * they show, which ranges are merged, how wide its columns and how high its rows are. The workbook
 * model is not changed; maps and run lists hold pointers into it, so it must outlive them. Cell
 * text takes one path: line ends are normalised, then XML references are decoded, then the
 * "_xHHHH_" escapes. The order matters, because a later step can produce characters that an
 * earlier one would misread. A shared string index outside the table gives empty text or no runs.
 */
#include "office/excel/xlsx_cells.h"

#include "office/xml_text.h"
#include "textcore/utf8.h"

#include <limits>
#include <optional>

namespace qelt {

namespace {

constexpr std::int32_t kMaxI32 = std::numeric_limits<std::int32_t>::max();
// The widest sheet the spreadsheet program makes (column XFD); a table range beyond it is no table.
constexpr std::int32_t kMaxSheetColumns = 16384;

bool is_shared_string_cell(const XLSX_CELL& cell) { return cell.type == XLSX_CELL_TYPE::shared_string; }

// The index written in a value; -1 when there is no number.
int string_index_of(std::optional<std::string_view> value) {
    // A missing value and an unreadable number both end as -1, so callers need one test for a
    // negative index.
    return value ? parse_int32(*value).value_or(-1) : -1;
}

// The pointer belongs to the table. The sign is tested before the cast to unsigned, and null is
// the answer for an index past the last item.
const XML_NODE* shared_string_item(const CXlsxSharedStringsPart& table, std::int64_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= table.items.size())
        return nullptr;
    return table.items[static_cast<std::size_t>(index)];
}

// "_x" + four hex digits + "_".
constexpr std::size_t kEscapeLength = 7;

// The UTF-16 unit of the escape that starts at `at`, or none.
std::optional<std::uint16_t> excel_escape_at(std::string_view text, std::size_t at) {
    // The size test comes first because the subtraction would wrap for a text shorter than seven
    // bytes. Once both pass, at + 6 is inside the text.
    if (text.size() < kEscapeLength || at > text.size() - kEscapeLength || text[at] != '_' || text[at + 1] != 'x' ||
        text[at + 6] != '_')
        return std::nullopt;
    std::uint16_t unit = 0;
    for (std::size_t k = at + 2; k < at + 6; ++k) {
        const char c = text[k];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        // Four hex digits fill the 16 bits exactly, so nothing is shifted out: "_x0041_" goes 0,
        // 0, 4, 0x41.
        unit = static_cast<std::uint16_t>(unit << 4 | digit);
    }
    return unit;
}

// Control characters that XML cannot hold, which workbooks carry as escapes.
bool is_escaped_control(unsigned char byte) { return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r'; }

// Whether the '_' at `at` would start an escape once the text is written: when "x" and four hex
// digits follow and then a '_', or a control character, whose escape starts with one.
bool reads_as_escape(std::string_view text, std::size_t at) {
    if (excel_escape_at(text, at))
        return true;
    // The seventh byte is not '_' yet but becomes one in the output. "_x0041" followed by byte
    // 0x01 would be written "_x0041_x0001_", and a reader would take its first seven characters
    // for the letter A.
    if (at + kEscapeLength > text.size() || !is_escaped_control(static_cast<unsigned char>(text[at + 6])))
        return false;
    std::string completed(text.substr(at, kEscapeLength - 1));
    completed += '_';
    return excel_escape_at(completed, 0).has_value();
}

// The raw text with its line ends as XML readers read them (CR LF and a lone CR are LF), in
// `storage` when it holds a carriage return.
std::string_view with_line_feeds(std::string_view raw, std::string& storage) {
    if (raw.find('\r') == std::string_view::npos)
        return raw;
    // The returned view points into `storage`, so the caller's string must live as long as the
    // view is used.
    storage = normalize_xml_line_ends(raw);
    return storage;
}

// Decodes straight into `out`: a run's text is appended to the text before it without a string
// of its own, and only text that holds an escape is decoded again.
void append_cell_text(std::string& out, std::string_view raw, bool keep_spaces, bool cdata) {
    // Line ends are normalised in the raw text, before references are decoded: "&#xd;" is a
    // carriage return that a reader keeps.
    std::string normalized;
    raw = with_line_feeds(raw, normalized);
    // Only what this call appends is searched for escapes. Text from earlier runs is already
    // decoded, and a second pass could turn a literal "_x0041_" into a letter; an escape split
    // between two runs is not joined either.
    const std::size_t start = out.size();
    if (cdata)
        out.append(raw);
    else
        append_xml_unescaped(out, raw, keep_spaces);
    if (out.find("_x", start) == std::string::npos)
        return;
    // The decoded text needs a string of its own, because its source is a view into `out`, which
    // is cut back on the next line.
    const std::string decoded = decode_excel_escapes(std::string_view(out).substr(start));
    out.resize(start);
    out += decoded;
}

}  // namespace

// Maps places to pointers into the sheet's cell records, so the map is good only while those
// records stay where they are.
XLSX_CELL_MAP get_cell_map(const CXlsxWorksheetPart& sheet) {
    XLSX_CELL_MAP map;
    const XLSX_SHEET_DATA* data = sheet.find_item<XLSX_SHEET_DATA_ITEM>();
    if (data == nullptr)
        return map;
    // The key is the cell's own reference, not the number of the row around it. Where two cells
    // share a reference, "later" follows the order of data->rows, which the sheet reader sorts by
    // the text of the row number ("10" before "2").
    for (const XLSX_ROW& row : data->rows)
        for (const XLSX_CELL& cell : data->cells_of(row))
            if (cell.has_place)
                map.insert_or_assign(cell.place, &cell);
    return map;
}

// A table over "B2:D9" with a header row gives row 2, columns 2, 3 and 4. Tables are taken in
// turn, so overlapping headers can list a cell twice.
std::vector<XLSX_CELL_REF> table_header_cells(const CXlsxWorksheetPart& sheet) {
    std::vector<XLSX_CELL_REF> cells;
    for (const XLSX_TABLE& table : sheet.tables) {
        const std::size_t colon = table.range.find(':');
        if (!table.header_row || colon == std::string::npos)
            continue;
        const std::optional<XLSX_CELL_REF> first = parse_cell_reference(std::string_view(table.range).substr(0, colon));
        const std::optional<XLSX_CELL_REF> last = parse_cell_reference(std::string_view(table.range).substr(colon + 1));
        // The order test precedes the subtraction, which therefore is not negative. The width
        // limit keeps a range with very long column letters from filling memory with cells.
        if (!first || !last || last->column < first->column || last->column - first->column >= kMaxSheetColumns)
            continue;
        for (std::int32_t column = first->column; column <= last->column; ++column)
            cells.push_back({first->row, column});
    }
    return cells;
}

std::string get_cell_text(const CXlsxWorkbook& workbook, const XLSX_CELL& cell) {
    const std::optional<std::string_view> value = cell.value();
    if (is_shared_string_cell(cell)) {
        const int index = string_index_of(value);
        // A shared cell without a usable number gives empty text, as does an index past the end of
        // the table.
        return index < 0 ? std::string() : get_shared_string_text(workbook.shared_strings, index);
    }
    if (!value)
        return {};
    // Numbers, truth values and error codes hold neither line ends nor escapes: decoding leaves
    // them as they are, and inline and formula strings come out as the spreadsheet shows them.
    std::string normalized;
    std::string text = decode_xml_string(with_line_feeds(*value, normalized), false);
    // Most texts hold no "_x", and this search spares them a second copy.
    return text.find("_x") == std::string::npos ? text : decode_excel_escapes(text);
}

// For text and CDATA children the node's `name` carries the raw content. On false `out` is
// untouched, which lets callers ignore the result: an empty "t", having no child, simply adds
// nothing.
bool get_run_text(std::string& out, const XML_NODE& text_element, bool keep_spaces) {
    if (text_element.children.size() != 1)
        return false;
    const XML_NODE& child = text_element.children.front();
    if (child.kind == XML_NODE_KIND::cdata) {
        append_cell_text(out, cdata_content(child.name), keep_spaces, true);
        return true;
    }
    if (child.kind != XML_NODE_KIND::text)
        return false;
    append_cell_text(out, child.name, keep_spaces, false);
    return true;
}

std::string decode_cell_text(std::string_view raw, bool keep_spaces, bool cdata) {
    std::string text;
    append_cell_text(text, raw, keep_spaces, cdata);
    return text;
}

// Reads from left to right and does not look at its own output again. So "_x005F_x0041_" becomes
// the literal "_x0041_": the first seven characters give '_', and the remaining "x0041_" is copied
// as it stands.
std::string decode_excel_escapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::optional<std::uint16_t> unit = excel_escape_at(text, i);
        if (!unit) {
            out += text[i++];
            continue;
        }
        if (*unit >= 0xD800 && *unit <= 0xDBFF) {
            // The offset may lie past the end of the text; excel_escape_at then returns none and
            // the unit is treated as a lone surrogate.
            const std::optional<std::uint16_t> low = excel_escape_at(text, i + kEscapeLength);
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                // "_xD83D__xDE00_" gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, one character
                // from two escapes.
                append_utf8(out, 0x10000 + ((std::uint32_t{*unit} - 0xD800) << 10) + (*low - 0xDC00));
                i += 2 * kEscapeLength;
                continue;
            }
        }
        // A surrogate without its partner is no character and has no valid UTF-8 form, so its
        // seven characters are copied unchanged.
        if (*unit >= 0xD800 && *unit <= 0xDFFF) {
            out.append(text.substr(i, kEscapeLength));
        } else {
            append_utf8(out, *unit);
        }
        i += kEscapeLength;
    }
    return out;
}

std::string encode_excel_escapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_excel_escapes(out, text);
    return out;
}

// Unescaped stretches are copied whole between escapes: "a", byte 0x01, "b" becomes "a_x0001_b".
// `text` must not be a view into `out`, since appending can move the buffer.
void append_excel_escapes(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t copied = 0;  // the bytes before it are in `out`
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!is_escaped_control(byte) && !(byte == '_' && reads_as_escape(text, i)))
            continue;
        out.append(text.substr(copied, i - copied));
        // The first two digits can be fixed because the bytes that get here are control characters
        // below 0x20 or '_' (0x5F).
        out += "_x00";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
        out += '_';
        copied = i + 1;
    }
    // Copies what follows the last escape, or the whole text when nothing was escaped.
    out.append(text.substr(copied));
}

std::string get_shared_string_text(const CXlsxSharedStringsPart& table, std::int64_t index) {
    const XML_NODE* item = shared_string_item(table, index);
    std::string text;
    if (item == nullptr)
        return text;
    // A direct "t" wins over any runs, and its blanks are handled with keep_spaces off; the runs
    // below are joined with it on, since blanks at their edges separate words.
    if (const XML_NODE* plain = find_xml_child(*item, "t")) {
        get_run_text(text, *plain, false);
        return text;
    }
    for (const XML_NODE& run : item->children)
        if (run.name == "r")
            if (const XML_NODE* run_text = find_xml_child(run, "t"))
                get_run_text(text, *run_text, true);
    return text;
}

// Differs from get_cell_string_index when the first "v" is empty: for an empty "v" followed by one
// holding 5, this returns -1 and the other returns 5.
int get_shared_string_index(const XLSX_CELL& cell) {
    return is_shared_string_cell(cell) && cell.value_in_first_v ? string_index_of(cell.value()) : -1;
}

int get_cell_string_index(const XLSX_CELL& cell) {
    return is_shared_string_cell(cell) ? string_index_of(cell.value()) : -1;
}

std::size_t get_shared_string_runs(const CXlsxSharedStringsPart& table, std::vector<XLSX_TEXT_RUN>& runs,
                                   std::int64_t index) {
    // Cleared before the lookup, so a reused vector holds no runs of an earlier string when the
    // index is bad.
    runs.clear();
    const XML_NODE* item = shared_string_item(table, index);
    if (item == nullptr)
        return 0;
    if (const XML_NODE* plain = find_xml_child(*item, "t")) {
        runs.push_back({plain, nullptr});
        return 1;
    }
    for (const XML_NODE& run : item->children) {
        if (run.name != "r")
            continue;
        // A run without a "t" is left out, so the count can be lower than the number of "r"
        // elements. The stored pointers belong to the table.
        if (const XML_NODE* text = find_xml_child(run, "t"))
            runs.push_back({text, find_xml_child(run, "rPr")});
    }
    return runs.size();
}

bool is_plain_shared_string(const CXlsxSharedStringsPart& table, std::int64_t index) {
    const XML_NODE* item = shared_string_item(table, index);
    // A missing item counts as plain. An item with both a "t" and an "r" does not, although the
    // text functions take its "t" alone.
    return item == nullptr || find_xml_child(*item, "r") == nullptr;
}

// "B2:D5" is stored under row 2, column 2 as 5 - 2 + 1 = 4 rows and 4 - 2 + 1 = 3 columns. An
// entry that cannot be read is skipped and the others still count.
XLSX_MERGE_MAP get_merged_cells(const CXlsxWorksheetPart& sheet) {
    XLSX_MERGE_MAP merges;
    const XML_NODE_GROUP* group = sheet.find_item<XLSX_MERGE_CELLS_ITEM>();
    if (group == nullptr)
        return merges;
    for (const XML_NODE* child : group->children) {
        if (child->name != "mergeCell")
            continue;
        const XML_ATTRIBUTE* ref = first_xml_attribute(*child, "ref");
        if (ref == nullptr)
            continue;
        const std::string_view text = ref->value;
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos || colon + 1 == text.size())
            continue;
        const std::optional<XLSX_CELL_REF> first = parse_cell_reference(text.substr(0, colon));
        const std::optional<XLSX_CELL_REF> last = parse_cell_reference(text.substr(colon + 1));
        if (!first || !last || last->row < first->row || last->column < first->column)
            continue;
        // Counted in 64 bits because the extra 1 can pass the 32-bit limit: rows 0 to 2147483647
        // make 2147483648, which the test below turns away.
        const std::int64_t rows = std::int64_t{last->row} - first->row + 1;
        const std::int64_t columns = std::int64_t{last->column} - first->column + 1;
        if (rows > kMaxI32 || columns > kMaxI32)
            continue;
        merges.insert_or_assign(*first, XLSX_MERGE_RANGE{static_cast<std::int32_t>(rows), static_cast<std::int32_t>(columns)});
    }
    return merges;
}

// Walks the ranges one by one, so the cost grows with their number. With "B2:D5" merged, row 3,
// column 3 is covered and row 2, column 2 is not. If ranges overlap, the first in map order that
// contains the place decides.
bool is_covered_by_merge(const XLSX_MERGE_MAP& merges, std::int32_t row, std::int32_t column) {
    for (const auto& [first, range] : merges) {
        // The last row and column are worked out in 64 bits, as a start near the 32-bit limit plus
        // the size could overflow.
        const std::int64_t last_row = std::int64_t{first.row} + range.rows - 1;
        const std::int64_t last_column = std::int64_t{first.column} + range.columns - 1;
        if (row < first.row || row > last_row || column < first.column || column > last_column)
            continue;
        return row != first.row || column != first.column;
    }
    return false;
}

// The caller sizes the vector and fills in its defaults: columns that no "col" names keep their
// value, and a later "col" overwrites an earlier one.
void get_column_widths(const CXlsxWorksheetPart& sheet, std::vector<double>& widths) {
    const XML_NODE_GROUP* group = sheet.find_item<XLSX_COLS_ITEM>();
    if (group == nullptr)
        return;
    for (const XML_NODE* column : group->children) {
        if (column->name != "col")
            continue;
        const XML_ATTRIBUTE* min = first_xml_attribute(*column, "min");
        const XML_ATTRIBUTE* max = first_xml_attribute(*column, "max");
        const XML_ATTRIBUTE* width = first_xml_attribute(*column, "width");
        if (min == nullptr || max == nullptr || width == nullptr)
            continue;
        const std::optional<std::int32_t> first = parse_int32(min->value);
        const std::optional<std::int32_t> last = parse_int32(max->value);
        const std::optional<double> value = parse_double(width->value);
        if (!first || !last || !value)
            continue;
        // Cutting the range to the vector keeps the writes in bounds and the loop short when "max"
        // is huge. With min 3 and max 5 the entries 2 to 4 are set; a "min" below 1 starts at
        // column 1.
        const std::int64_t to = std::min<std::int64_t>(*last, static_cast<std::int64_t>(widths.size()));
        for (std::int64_t c = std::max<std::int32_t>(*first, 1); c <= to; ++c)
            widths[static_cast<std::size_t>(c - 1)] = *value;
    }
}

void get_row_heights(const CXlsxWorksheetPart& sheet, std::vector<std::optional<double>>& heights) {
    const XLSX_SHEET_DATA* data = sheet.find_item<XLSX_SHEET_DATA_ITEM>();
    if (data == nullptr)
        return;
    for (const XLSX_ROW& row : data->rows) {
        const std::optional<std::int32_t> r = parse_int32(row.number);
        // The lower bound is tested before the cast, which would turn a negative number into a
        // huge one. Row "10" sets entry 9, and rows past the end of the vector are skipped.
        if (row.custom_height && r && *r >= 1 && static_cast<std::size_t>(*r) <= heights.size())
            heights[static_cast<std::size_t>(*r - 1)] = *row.custom_height;
    }
}

}  // namespace qelt
