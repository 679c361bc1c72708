#pragma once
// The rows and cells of a worksheet as compact records, read in one streaming pass over the
// sheet's "sheetData" without a node per cell: a cell keeps its place in the part, its reference,
// style, type and value text (a view into the part), which is all the Excel queries and the
// processor ask of it. A large sheet holds hundreds of thousands of cells; as nodes each took
// about 290 bytes, as a record it takes 32.

#include "office/xml_document.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

class CInflateBudget;

// The first attribute of the element named `name` (the model's readers look at the first one,
// where `find_xml_attribute` gives the last), or none.
const XML_ATTRIBUTE* first_xml_attribute(const XML_NODE& node, std::string_view name);

// Both counted from 1 (column A is 1); ordered by row, then column.
struct XLSX_CELL_REF {
    std::int32_t row = 0;
    std::int32_t column = 0;

    auto operator<=>(const XLSX_CELL_REF&) const = default;
};

// "A1"-style text: upper-case letters A-Z (a base-26 column, A = 1), then decimal digits, and
// nothing else. None for anything else, and for a row or column beyond the range of an i32.
std::optional<XLSX_CELL_REF> parse_cell_reference(std::string_view text);

// A style index or count as the workbook writes it: decimal digits only, within 32 bits.
std::optional<std::uint32_t> parse_style_index(std::string_view text);

// The cell's first "t" attribute, by what the readers make of it.
enum class XLSX_CELL_TYPE : std::uint8_t {
    number,         // no "t", or "n"
    shared_string,  // "s"
    boolean,        // "b"
    date,           // "d"
    inline_string,  // "inlineStr"
    text,           // any other value that is not one letter ("str", or empty)
    other,          // any other letter ("e")
};

// One "c" element that has an "r" attribute.
struct XLSX_CELL {
    // The value's text: the one text child of the first "v" that has exactly one child (for an
    // inline string the "t" of its "is"); none when there is no such element.
    const char* value_text = nullptr;
    std::uint32_t value_length = 0;
    std::uint32_t offset = 0;  // of the element's name in the part
    XLSX_CELL_REF place;       // its first "r", when that parses
    std::uint32_t style = 0;   // its first "s", when that is a style index
    XLSX_CELL_TYPE type = XLSX_CELL_TYPE::number;
    bool has_place = false;
    bool has_style = false;
    // The cell's first child named "v" is the value's element (not an empty "v", nor a text
    // that reads "v"); that "v" is where a shared-string cell names its string.
    bool value_in_first_v = false;

    std::optional<XLSX_CELL_REF> reference() const { return has_place ? std::optional(place) : std::nullopt; }
    std::optional<std::uint32_t> style_index() const { return has_style ? std::optional(style) : std::nullopt; }
    std::optional<std::string_view> value() const {
        return value_text != nullptr ? std::optional(std::string_view(value_text, value_length)) : std::nullopt;
    }
};

static_assert(sizeof(XLSX_CELL) <= 32, "a cell record stays compact: large sheets hold hundreds of thousands");

// One "row" element that has an "r" attribute; its cells lie at [first_cell, first_cell + cell_count).
struct XLSX_ROW {
    std::string_view number;  // its first "r", as written
    // The "ht" of a row whose first "customHeight" is exactly "1", when it reads as a number.
    std::optional<double> custom_height;
    std::uint32_t first_cell = 0;
    std::uint32_t cell_count = 0;
};

// One "sheetData" element: the element (in the tree, without children), its rows keyed by their
// text in byte order ("10" sorts before "2", the first row of a text is kept), and the cells of
// those rows, each row's in document order.
struct XLSX_SHEET_DATA {
    const XML_NODE* node = nullptr;
    std::vector<XLSX_ROW> rows;
    std::vector<XLSX_CELL> cells;

    // All cells are those of the rows, in document order.
    std::span<const XLSX_CELL> cells_of(const XLSX_ROW& row) const {
        return std::span<const XLSX_CELL>(cells).subspan(row.first_cell, row.cell_count);
    }
    // The row of that text, or none.
    const XLSX_ROW* find_row(std::string_view number) const;
};

// Reads the "sheetData" children of a worksheet's root as the parse streams them. Cells that
// the spreadsheet program would not read refuse the sheet: an inline string that is not one
// "t" of text, a "v" holding anything but one text. The records draw on the budget, if any, as
// a tree would.
class CXlsxSheetDataReader final : public CXmlContentSink {
public:
    explicit CXlsxSheetDataReader(CInflateBudget* budget = nullptr) : budget_(budget) {}

    // What the parse streams to this reader.
    XML_STREAMED_CONTENT content() { return {"sheetData", this}; }
    // The "sheetData" elements read, in document order.
    std::vector<XLSX_SHEET_DATA> take_sheet_data() { return std::move(read_); }
    // "Incorrect cell node." once a cell refused the sheet; empty otherwise.
    const std::string& error() const { return error_; }

    void begin_streamed(const XML_NODE& element, std::string_view bytes) override;
    void start_element(const XML_NODE& element) override;
    void end_element() override;
    void text(std::string_view text, XML_NODE_KIND kind) override;
    void end_streamed() override;

private:
    // What an open element is to the reader; levels below the cell's value are all `other`.
    enum class LEVEL : std::uint8_t { sheet_data, row, cell, value, inline_string, inline_text, other };

    // The cell being read, with what its children have shown so far.
    struct OPEN_CELL {
        XLSX_CELL record;
        bool inline_string = false;   // t="inlineStr": only the "t" of the first "is" is read
        bool met_named_v = false;     // a child named "v" (element or text) was met
        bool met_named_is = false;
        bool met_named_t = false;     // inside the first "is"
        bool refused = false;
        // The "v" or inline "t" being read: its children so far, and its text when the first
        // child is one.
        std::uint32_t children = 0;
        bool only_text = true;
        std::string_view text;
        bool first_named_v = false;   // the open "v" is the cell's first child named "v"
    };

    LEVEL parent_level() const;
    LEVEL open_row(const XML_NODE& element);
    LEVEL open_cell(const XML_NODE& element);
    LEVEL open_cell_child(const XML_NODE& element);
    LEVEL open_inline_child(const XML_NODE& element);
    void close_row();
    void close_cell();
    void close_value();
    void close_inline_text();
    void refuse_sheet();
    void add_cell(const XLSX_CELL& cell);
    void drop_repeated_rows(XLSX_SHEET_DATA& data);

    CInflateBudget* budget_;
    std::string_view bytes_;
    std::vector<XLSX_SHEET_DATA> read_;
    std::string error_;
    std::vector<LEVEL> levels_;  // of the open elements inside the "sheetData"
    XLSX_ROW row_;
    OPEN_CELL cell_;
};

}  // namespace qelt
