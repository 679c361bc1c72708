#pragma once
// The model of an Excel workbook: the workbook part with its sheet list, every worksheet with its
// rows and cells, the styles, the shared strings and the theme. Like the other Office models it
// records structure only: every record points at the node it came from (the cells, records of
// their own, into the sheet's text), and numbers, styles and texts stay in the XML until a query
// (xlsx_cells.h) or the Excel processor reads them. The package owns the workbook, and the records
// live as long as it does.

#include "office/drawingml.h"
#include "office/excel/xlsx_sheet_data.h"
#include "office/ooxml_package.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qelt {

class CWorkerPool;

// The first item of a list of variants whose alternative has the index `Tag`, or none.
template <std::size_t Tag, typename Items>
const auto* find_first_item(const Items& items) {
    using ITEM = typename Items::value_type;
    for (const ITEM& item : items)
        if (item.index() == Tag)
            return &std::get<Tag>(item);
    return static_cast<const std::variant_alternative_t<Tag, ITEM>*>(nullptr);
}

struct XLSX_SHEET_VIEWS {
    const XML_NODE* node = nullptr;
    std::vector<XML_NODE_GROUP> views;  // one per "sheetView"
};

struct XLSX_CF_RULE {
    const XML_NODE* node = nullptr;
    std::vector<XML_NODE_GROUP> formulas;  // one per "formula"
};

struct XLSX_CONDITIONAL_FORMATTING {
    const XML_NODE* node = nullptr;
    std::vector<XLSX_CF_RULE> rules;  // one per "cfRule"
};

// One kept child of "worksheet"; the alternative's index is its tag.
enum XLSX_SHEET_ITEM_TAG : std::size_t {
    XLSX_SHEET_DATA_ITEM = 0,
    XLSX_SHEET_VIEWS_ITEM = 1,
    XLSX_COLS_ITEM = 2,
    XLSX_MERGE_CELLS_ITEM = 3,
    XLSX_SHEET_PR_ITEM = 4,
    XLSX_CONDITIONAL_FORMATTING_ITEM = 5,
    XLSX_LEAF_ITEM = 6,  // "headerFooter", or another element without children
};

using XLSX_SHEET_ITEM = std::variant<XLSX_SHEET_DATA, XLSX_SHEET_VIEWS, XML_NODE_GROUP, XML_NODE_GROUP, XML_NODE_GROUP,
                                     XLSX_CONDITIONAL_FORMATTING, const XML_NODE*>;

class CXlsxWorkbook;

// A table of a sheet (a "table" part): its range and whether its first row holds the column
// names, which the spreadsheet program requires to equal the table's "tableColumn" names.
struct XLSX_TABLE {
    std::string part_name;
    std::string range;  // the "ref" as written ("A1:C5")
    bool header_row = true;
};

class CXlsxWorksheetPart {
public:
    OOXML_PART_HEAD head;  // root "worksheet"
    std::list<XLSX_SHEET_ITEM> items;
    CXlsxWorkbook* workbook = nullptr;
    std::string name;      // the "name" of its "sheet" element, as written
    std::string sheet_id;  // its "sheetId", as written
    RELATIONSHIP_MAP relationships;
    std::vector<XLSX_TABLE> tables;

    // Reads and parses the part, its rows and cells into records as they stream past, and its
    // tables; false when it is missing, malformed or no "worksheet". A table that cannot be read
    // marks the package damaged.
    bool load(const CZipArchive& archive, std::string_view part_name);
    // Sorts the children of the root into items; an error text, empty on success.
    std::string read_worksheet();

    // The first item with the tag, or none.
    template <std::size_t Tag>
    const std::variant_alternative_t<Tag, XLSX_SHEET_ITEM>* find_item() const {
        return find_first_item<Tag>(items);
    }

private:
    // The records of the part's "sheetData" elements, in document order, until read_worksheet
    // puts them among the items; the first cell that refused them.
    std::vector<XLSX_SHEET_DATA> sheet_data_;
    std::string sheet_data_error_;
};

struct XLSX_FONTS {
    const XML_NODE* node = nullptr;
    std::vector<XML_NODE_GROUP> fonts;
};

struct XLSX_FILL {
    const XML_NODE* node = nullptr;
    std::vector<XML_NODE_GROUP> pattern_fills;
};

struct XLSX_FILLS {
    const XML_NODE* node = nullptr;
    std::vector<XLSX_FILL> fills;
};

struct XLSX_BORDER {
    const XML_NODE* node = nullptr;
    std::vector<XML_NODE_GROUP> sides;  // "left", "right", "top", "bottom", "diagonal"
};

struct XLSX_BORDERS {
    const XML_NODE* node = nullptr;
    std::vector<XLSX_BORDER> borders;
};

// The vector index is the style index "s" of a cell.
struct XLSX_CELL_XFS {
    const XML_NODE* node = nullptr;
    std::vector<XML_NODE_GROUP> formats;
};

enum XLSX_STYLE_ITEM_TAG : std::size_t {
    XLSX_FONTS_ITEM = 0,
    XLSX_FILLS_ITEM = 1,
    XLSX_BORDERS_ITEM = 2,
    XLSX_CELL_STYLES_ITEM = 3,
    XLSX_CELL_XFS_ITEM = 4,
    XLSX_NUM_FMTS_ITEM = 5,
};

using XLSX_STYLE_ITEM = std::variant<XLSX_FONTS, XLSX_FILLS, XLSX_BORDERS, XML_NODE_GROUP, XLSX_CELL_XFS, XML_NODE_GROUP>;

class CXlsxStylesPart {
public:
    OOXML_PART_HEAD head;  // root "styleSheet"
    std::list<XLSX_STYLE_ITEM> items;

    template <std::size_t Tag>
    const std::variant_alternative_t<Tag, XLSX_STYLE_ITEM>* find_item() const {
        return find_first_item<Tag>(items);
    }
};

// Sorts the children of a parsed styles part into items; "Incorrect styles." when the root is no
// "styleSheet".
std::string read_stylesheet(CXlsxStylesPart& styles);

// Item i is shared string i. The head's root is not set.
class CXlsxSharedStringsPart {
public:
    OOXML_PART_HEAD head;  // root "sst"
    std::vector<const XML_NODE*> items;  // the "si" elements
};

// Reads a shared-strings part into an empty table; false when the table already holds a part, or
// the part is missing, malformed or no "sst".
bool read_shared_strings(CXlsxSharedStringsPart& table, const CZipArchive& archive, std::string_view part_name);

using XLSX_SHEET_MAP = std::map<std::string, std::unique_ptr<CXlsxWorksheetPart>>;

class CXlsxWorkbook {
public:
    OOXML_PART_HEAD head;              // the workbook part
    XLSX_SHEET_MAP sheets_by_name;     // owns the sheets
    std::vector<CXlsxWorksheetPart*> sheets;  // in the order of the "sheets" element
    RELATIONSHIP_MAP relationships;
    COoxmlPart theme;
    CXlsxStylesPart styles;
    CXlsxSharedStringsPart shared_strings;

    // Reads the workbook part, its sheets, and then its theme, styles and shared strings. A read
    // that fails half-way keeps the sheets loaded before the fault. With a pool the sheets and the
    // related parts are read side by side, and a read that fails may have read any of them: the
    // caller reads such a package again without one (read_xlsx_package).
    bool read(const CZipArchive& archive, std::string_view part_name, CWorkerPool* pool = nullptr);

private:
    // A sheet of the "sheets" list whose relationship names its part.
    struct LISTED_SHEET {
        std::unique_ptr<CXlsxWorksheetPart> sheet;
        std::string part_name;
    };

    std::vector<LISTED_SHEET> list_sheets(const CZipArchive& archive);
    bool load_sheets(const CZipArchive& archive, std::vector<LISTED_SHEET>& listed);
    bool load_parts_side_by_side(const CZipArchive& archive, std::vector<LISTED_SHEET>& listed, CWorkerPool& pool);
    // Keeps a loaded sheet unless an earlier sheet has its name.
    void add_sheet(std::unique_ptr<CXlsxWorksheetPart> sheet);
    bool read_related_parts(const CZipArchive& archive);
};

// An Excel package: the opened package and the workbook its root relationships name. The
// workbook goes before the package it points into.
class CXlsxPackage {
public:
    COoxmlPackage package;
    CXlsxWorkbook workbook;

    // Reads the workbook of every "officeDocument" root relationship, in Id order; false at the
    // first that fails, and when there are no root relationships. With a pool as CXlsxWorkbook::read.
    bool load_workbook(CWorkerPool* pool = nullptr);
};

// Opens an Excel package over bytes that the caller keeps alive and unchanged, and reads its
// workbook; the caller judges the package by the number of sheets found by name.
void open_xlsx_package(CXlsxPackage& package, const std::uint8_t* data, std::size_t size);

// The same, with the sheets and the related parts read side by side on the pool. The first fault
// an archive meets is the one its refusal names, and parts read side by side meet theirs in any
// order, so a package that does not read whole and sound that way is read again one part after
// another: what it loads and reports is what open_xlsx_package gives.
std::unique_ptr<CXlsxPackage> read_xlsx_package(const std::uint8_t* data, std::size_t size, CWorkerPool& pool);

}  // namespace qelt
