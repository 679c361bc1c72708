#include "office/excel/xlsx_cells.h"

#include "office/xml_text.h"

#include <limits>

namespace qelt {

namespace {

constexpr std::int32_t kMaxI32 = std::numeric_limits<std::int32_t>::max();

bool is_shared_string_cell(const XLSX_CELL& cell) {
    const XML_ATTRIBUTE* type = first_xml_attribute(*cell.node, "t");
    return type != nullptr && type->value == "s";
}

// The index written in a value element with exactly one child; -1 when there is no number.
int string_index_of(const XML_NODE* value) {
    if (value == nullptr || value->children.size() != 1)
        return -1;
    return parse_int32(value->children.front().name).value_or(-1);
}

const XML_NODE* shared_string_item(const CXlsxSharedStringsPart& table, std::int64_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= table.items.size())
        return nullptr;
    return table.items[static_cast<std::size_t>(index)];
}

bool add_digit(std::int32_t& value, std::int32_t base, std::int32_t digit) {
    if (value > (kMaxI32 - digit) / base)
        return false;
    value = value * base + digit;
    return true;
}

}  // namespace

std::optional<XLSX_CELL_REF> parse_cell_reference(std::string_view text) {
    XLSX_CELL_REF ref;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= 'A' && text[i] <= 'Z'; ++i)
        if (!add_digit(ref.column, 26, text[i] - 'A' + 1))
            return std::nullopt;
    const std::size_t letters = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (!add_digit(ref.row, 10, text[i] - '0'))
            return std::nullopt;
    if (letters == 0 || i == letters || i != text.size())
        return std::nullopt;
    return ref;
}

XLSX_CELL_MAP get_cell_map(const CXlsxWorksheetPart& sheet) {
    XLSX_CELL_MAP map;
    const XLSX_SHEET_DATA* data = sheet.find_item<XLSX_SHEET_DATA_ITEM>();
    if (data == nullptr)
        return map;
    for (const auto& [number, row] : data->rows) {
        for (const XLSX_CELL& cell : row.cells) {
            const XML_ATTRIBUTE* reference = first_xml_attribute(*cell.node, "r");
            if (reference == nullptr || reference->value.size() < 2)
                continue;
            if (const std::optional<XLSX_CELL_REF> ref = parse_cell_reference(reference->value))
                map.insert_or_assign(*ref, &cell);
        }
    }
    return map;
}

const XML_NODE* cell_value_element(const XLSX_CELL& cell) {
    for (const XLSX_CELL_VALUE& value : cell.values)
        if (value.kind == XLSX_VALUE_KIND::value && value.node->children.size() == 1)
            return value.node;
    return nullptr;
}

std::string get_cell_text(const CXlsxWorkbook& workbook, const XLSX_CELL& cell) {
    const XML_NODE* value = cell_value_element(cell);
    if (is_shared_string_cell(cell)) {
        const int index = string_index_of(value);
        return index < 0 ? std::string() : get_shared_string_text(workbook.shared_strings, index);
    }
    return value == nullptr ? std::string() : decode_xml_string(value->children.front().name, false);
}

bool get_run_text(std::string& out, const XML_NODE& text_element, bool keep_spaces) {
    if (text_element.children.size() != 1)
        return false;
    const XML_NODE& child = text_element.children.front();
    if (child.kind == XML_NODE_KIND::cdata) {
        out += cdata_content(child.name);
        return true;
    }
    if (child.kind != XML_NODE_KIND::text)
        return false;
    append_xml_unescaped(out, child.name, keep_spaces);
    return true;
}

std::string get_shared_string_text(const CXlsxSharedStringsPart& table, std::int64_t index) {
    const XML_NODE* item = shared_string_item(table, index);
    std::string text;
    if (item == nullptr)
        return text;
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

int get_shared_string_index(const XLSX_CELL& cell) {
    return is_shared_string_cell(cell) ? string_index_of(find_xml_child(*cell.node, "v")) : -1;
}

int get_cell_string_index(const XLSX_CELL& cell) {
    return is_shared_string_cell(cell) ? string_index_of(cell_value_element(cell)) : -1;
}

std::size_t get_shared_string_runs(const CXlsxSharedStringsPart& table, std::vector<XLSX_TEXT_RUN>& runs,
                                   std::int64_t index) {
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
        if (const XML_NODE* text = find_xml_child(run, "t"))
            runs.push_back({text, find_xml_child(run, "rPr")});
    }
    return runs.size();
}

bool is_plain_shared_string(const CXlsxSharedStringsPart& table, std::int64_t index) {
    const XML_NODE* item = shared_string_item(table, index);
    return item == nullptr || find_xml_child(*item, "r") == nullptr;
}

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
        const std::int64_t rows = std::int64_t{last->row} - first->row + 1;
        const std::int64_t columns = std::int64_t{last->column} - first->column + 1;
        if (rows > kMaxI32 || columns > kMaxI32)
            continue;
        merges.insert_or_assign(*first, XLSX_MERGE_RANGE{static_cast<std::int32_t>(rows), static_cast<std::int32_t>(columns)});
    }
    return merges;
}

bool is_covered_by_merge(const XLSX_MERGE_MAP& merges, std::int32_t row, std::int32_t column) {
    for (const auto& [first, range] : merges) {
        const std::int64_t last_row = std::int64_t{first.row} + range.rows - 1;
        const std::int64_t last_column = std::int64_t{first.column} + range.columns - 1;
        if (row < first.row || row > last_row || column < first.column || column > last_column)
            continue;
        return row != first.row || column != first.column;
    }
    return false;
}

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
        const std::int64_t to = std::min<std::int64_t>(*last, static_cast<std::int64_t>(widths.size()));
        for (std::int64_t c = std::max<std::int32_t>(*first, 1); c <= to; ++c)
            widths[static_cast<std::size_t>(c - 1)] = *value;
    }
}

void get_row_heights(const CXlsxWorksheetPart& sheet, std::vector<std::optional<double>>& heights) {
    const XLSX_SHEET_DATA* data = sheet.find_item<XLSX_SHEET_DATA_ITEM>();
    if (data == nullptr)
        return;
    for (const auto& [number, row] : data->rows) {
        const std::optional<std::int32_t> r = parse_int32(number);
        if (!r || *r < 1 || static_cast<std::size_t>(*r) > heights.size())
            continue;
        const XML_ATTRIBUTE* custom = first_xml_attribute(*row.node, "customHeight");
        const XML_ATTRIBUTE* height = first_xml_attribute(*row.node, "ht");
        if (custom == nullptr || custom->value != "1" || height == nullptr)
            continue;
        if (const std::optional<double> value = parse_double(height->value))
            heights[static_cast<std::size_t>(*r - 1)] = *value;
    }
}

}  // namespace qelt
