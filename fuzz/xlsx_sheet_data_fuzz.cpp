// Parses arbitrary bytes as a worksheet part twice, once as a whole tree and once with its
// "sheetData" streamed into cell records, and checks that the records say what the tree says:
// the same parts are refused, the same sheets refused for their cells, and the rows, cells,
// places, styles and values read from the tree are those of the records.

#include "office/excel/xlsx_sheet_data.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace {

using qelt::XML_NODE;

void check(bool condition) {
    if (!condition) std::abort();
}

bool holds_one_text(const XML_NODE& element) {
    return element.children.size() == 1 && element.children.front().kind == qelt::XML_NODE_KIND::text;
}

bool is_inline_string(const XML_NODE& cell) {
    const qelt::XML_ATTRIBUTE* type = qelt::first_xml_attribute(cell, "t");
    return type != nullptr && type->value == "inlineStr";
}

// A cell the spreadsheet program would not read: an inline string that is not one "t" of text
// in its first "is", a "v" holding anything but one text.
bool tree_cell_refused(const XML_NODE& cell) {
    if (is_inline_string(cell)) {
        const XML_NODE* text = qelt::find_xml_path(&cell, {"is", "t"});
        return text == nullptr || !holds_one_text(*text);
    }
    return std::any_of(cell.children.begin(), cell.children.end(), [](const XML_NODE& child) {
        return child.is_element() && child.name == "v" && !child.children.empty() && !holds_one_text(child);
    });
}

std::optional<std::string_view> tree_cell_value(const XML_NODE& cell) {
    if (is_inline_string(cell)) return qelt::find_xml_path(&cell, {"is", "t"})->children.front().name;
    for (const XML_NODE& child : cell.children)
        if (child.is_element() && child.name == "v" && child.children.size() == 1) return child.children.front().name;
    return std::nullopt;
}

struct TREE_ROW {
    std::string_view number;
    std::vector<const XML_NODE*> cells;
};

// The rows with an "r" in byte order of their text, the first of a text kept, each with its
// cells that have an "r"; whether any of those cells is refused.
std::vector<TREE_ROW> tree_rows(const XML_NODE& sheet_data, bool& refused) {
    std::vector<TREE_ROW> rows;
    for (const XML_NODE& row : sheet_data.children) {
        const qelt::XML_ATTRIBUTE* number = row.name == "row" ? qelt::first_xml_attribute(row, "r") : nullptr;
        if (number == nullptr) continue;
        TREE_ROW& kept = rows.emplace_back(TREE_ROW{number->value, {}});
        for (const XML_NODE& cell : row.children) {
            if (cell.name != "c" || qelt::first_xml_attribute(cell, "r") == nullptr) continue;
            refused = refused || tree_cell_refused(cell);
            kept.cells.push_back(&cell);
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const TREE_ROW& a, const TREE_ROW& b) { return a.number < b.number; });
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const TREE_ROW& a, const TREE_ROW& b) { return a.number == b.number; }),
               rows.end());
    return rows;
}

void check_cell(const qelt::XLSX_CELL& record, const XML_NODE& cell, std::string_view bytes) {
    check(record.offset == static_cast<std::size_t>(cell.name.data() - bytes.data()));
    check(record.reference() == qelt::parse_cell_reference(qelt::first_xml_attribute(cell, "r")->value));
    const qelt::XML_ATTRIBUTE* style = qelt::first_xml_attribute(cell, "s");
    check(record.style_index() == (style != nullptr ? qelt::parse_style_index(style->value) : std::nullopt));
    check(record.value() == tree_cell_value(cell));
    if (is_inline_string(cell)) return;
    const XML_NODE* first_v = qelt::find_xml_child(cell, "v");
    check(record.value_in_first_v == (first_v != nullptr && first_v->is_element() && first_v->children.size() == 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qelt::CXmlDocument tree;
    const bool parsed = tree.parse(bytes);
    qelt::CXlsxSheetDataReader reader;
    const qelt::XML_STREAMED_CONTENT streamed = reader.content();
    qelt::CXmlDocument document;
    check(document.parse(bytes, false, nullptr, &streamed) == parsed);
    if (!parsed) return 0;

    const std::vector<qelt::XLSX_SHEET_DATA> read = reader.take_sheet_data();
    bool refused = false;
    std::vector<std::vector<TREE_ROW>> expected;
    for (const XML_NODE& child : tree.root().children)
        if (child.is_element() && child.name == "sheetData") expected.push_back(tree_rows(child, refused));
    check(read.size() == expected.size());
    check(reader.error().empty() != refused);
    if (refused) return 0;
    for (std::size_t k = 0; k < read.size(); ++k) {
        const qelt::XLSX_SHEET_DATA& records = read[k];
        check(records.node != nullptr && records.node->children.empty());
        check(records.rows.size() == expected[k].size());
        for (std::size_t r = 0; r < records.rows.size(); ++r) {
            check(records.rows[r].number == expected[k][r].number);
            const auto cells = records.cells_of(records.rows[r]);
            check(cells.size() == expected[k][r].cells.size());
            for (std::size_t c = 0; c < cells.size(); ++c) check_cell(cells[c], *expected[k][r].cells[c], bytes);
        }
    }
    return 0;
}
