/*
 * Loads a workbook part by part: the workbook part gives the sheet list and the relationships,
 * each listed sheet is loaded and sorted into items, and the theme, styles and shared strings
 * follow. With a pool the sheets and the related parts are separate tasks, and the sheets join the
 * workbook only after the tasks have run, in list order. The records hold pointers into the parsed
 * trees kept in each part's head, so a head has to outlive the items built from it. Failures
 * travel up as false, and the pooled entry point answers one by starting over serially with a new
 * package.
 */
#include "office/excel/xlsx_workbook.h"

#include "base/worker_pool.h"
#include "office/xml_text.h"

#include <algorithm>
#include <array>
#include <optional>

namespace qelt {

namespace {

constexpr char kIncorrectStyles[] = "Incorrect styles.";

// The smallest shared-string item, "<si/>": a count larger than the part could hold is a lie.
constexpr std::size_t kSmallestItemBytes = 5;

// Children of "worksheet" that never become items, whether or not they have children.
constexpr std::array<std::string_view, 10> kSkippedSheetChildren = {
    "hyperlinks",  "tableParts",  "dataValidations", "extLst",   "rowBreaks", "customSheetViews",
    "oleObjects",  "autoFilter",  "sortState",       "mc:AlternateContent",
};

constexpr std::array<std::string_view, 5> kBorderSides = {"left", "right", "top", "bottom", "diagonal"};

// Every child of `element` named `name`, each with all its children.
std::vector<XML_NODE_GROUP> collect_named_children(const XML_NODE& element, std::string_view name) {
    // Groups come out in document order and repeats are kept, so the position of a "font" or "xf"
    // in the result is its index in the stylesheet.
    std::vector<XML_NODE_GROUP> groups;
    for (const XML_NODE& child : element.children)
        if (child.name == name)
            groups.push_back(collect_child_elements(child));
    return groups;
}

XLSX_SHEET_VIEWS read_sheet_views(const XML_NODE& node) { return {&node, collect_named_children(node, "sheetView")}; }

XLSX_CONDITIONAL_FORMATTING read_conditional_formatting(const XML_NODE& node) {
    // Two "cfRule" children, the first with two "formula" elements and the second with none, give
    // two rules holding two groups and no group; a rule without formulas still gets its record.
    XLSX_CONDITIONAL_FORMATTING formatting{&node, {}};
    for (const XML_NODE& child : node.children)
        if (child.name == "cfRule")
            formatting.rules.push_back({&child, collect_named_children(child, "formula")});
    return formatting;
}

bool is_skipped_sheet_child(const XML_NODE& child) {
    // The comparison is on the name as written, prefix included: "mc:AlternateContent" matches
    // only under the prefix "mc".
    return std::find(kSkippedSheetChildren.begin(), kSkippedSheetChildren.end(), child.name) !=
           kSkippedSheetChildren.end();
}

XLSX_FILLS read_fills(const XML_NODE& node) {
    // A "fill" without a "patternFill" still takes an entry, with an empty list, so that entry i
    // stays the i-th "fill" of the part.
    XLSX_FILLS fills{&node, {}};
    for (const XML_NODE& child : node.children)
        if (child.name == "fill")
            fills.fills.push_back({&child, collect_named_children(child, "patternFill")});
    return fills;
}

XLSX_BORDERS read_borders(const XML_NODE& node) {
    XLSX_BORDERS borders{&node, {}};
    for (const XML_NODE& child : node.children) {
        if (child.name != "border")
            continue;
        // The entry is added before its sides are looked at, so a border without sides keeps its
        // place in the index. The reference holds only until the next emplace_back, which comes in
        // the next round of the loop.
        XLSX_BORDER& border = borders.borders.emplace_back();
        border.node = &child;
        // Sides stay in document order, not in the order of kBorderSides, so a reader has to tell
        // them apart by node name. Children with other names are dropped.
        for (const XML_NODE& side : child.children)
            if (std::find(kBorderSides.begin(), kBorderSides.end(), side.name) != kBorderSides.end())
                border.sides.push_back(collect_child_elements(side));
    }
    return borders;
}

// The range and header row of a table part; none when it cannot be read or is no table.
std::optional<XLSX_TABLE> read_table(const CZipArchive& archive, const std::string& part_name) {
    // The table's tree lives only as long as this call, so the returned record owns its texts and
    // holds no pointer into the tree.
    OOXML_PART_HEAD table_head;
    if (!read_part(table_head, archive, part_name) || table_head.document.root().name != "table")
        return std::nullopt;
    const XML_NODE& root = table_head.document.root();
    const XML_ATTRIBUTE* range = first_xml_attribute(root, "ref");
    const XML_ATTRIBUTE* header_rows = first_xml_attribute(root, "headerRowCount");
    XLSX_TABLE table;
    table.part_name = part_name;
    table.range = range != nullptr ? decode_xml_string(range->value, true) : std::string();
    // Only a count that parses to zero turns the header row off: no attribute, "1", "2" and a text
    // that is no number all give true, the last through value_or(1).
    table.header_row = header_rows == nullptr || parse_int32(header_rows->value).value_or(1) != 0;
    return table;
}

}  // namespace

bool CXlsxWorksheetPart::load(const CZipArchive& archive, std::string_view part_name) {
    // The sink is handed to the parse by pointer, so the reader has to live until read_part
    // returns; its records count against the archive's tree budget.
    CXlsxSheetDataReader reader(&archive.tree_budget());
    const XML_STREAMED_CONTENT streamed = reader.content();
    if (!read_part(head, archive, part_name, false, &streamed) || head.document.root().name != "worksheet")
        return false;
    // A refused cell does not fail the load. Its error text is kept here and comes out of
    // read_worksheet, so a caller has to check both results.
    sheet_data_ = reader.take_sheet_data();
    sheet_data_error_ = reader.error();
    head.root = &head.document.root();
    // A part name without a folder gets no relationships and therefore no tables. The result of
    // the read is not checked: a sheet loads without relationships too.
    if (part_name.find('/') != std::string_view::npos)
        read_relationships(archive, relationships, relationships_part_name(part_name));
    const std::string_view folder = part_folder(head.name);
    for (const auto& [id, relationship] : relationships) {
        if (relationship_kind(relationship.type) != "table")
            continue;
        std::string table_name = resolve_part_path(folder, relationship.target);
        // A table that cannot be read leaves its header cells unknown: the package is damaged.
        if (const std::optional<XLSX_TABLE> table = read_table(archive, table_name))
            tables.push_back(*table);
        else
            archive.mark_damaged(table_name);
    }
    return true;
}

std::string CXlsxWorksheetPart::read_worksheet() {
    if (!sheet_data_error_.empty())
        return sheet_data_error_;
    // Walks the streamed records in step with the root's children, pairing them by node address.
    // The records are moved into the items and the items are appended, so this runs once after
    // each load.
    auto sheet_data = sheet_data_.begin();
    for (const XML_NODE& child : head.root->children) {
        if (!child.is_element())
            continue;
        if (child.name == "sheetData") {
            // Each "sheetData" of the root was streamed into records, in this order.
            if (sheet_data != sheet_data_.end() && sheet_data->node == &child)
                items.emplace_back(std::in_place_index<XLSX_SHEET_DATA_ITEM>, std::move(*sheet_data++));
        } else if (child.name == "sheetViews") {
            items.emplace_back(std::in_place_index<XLSX_SHEET_VIEWS_ITEM>, read_sheet_views(child));
        } else if (child.name == "cols") {
            // The variant holds XML_NODE_GROUP under several indexes, so the type alone cannot
            // choose the alternative; the explicit index is what tells "cols" from "mergeCells"
            // and "sheetPr".
            items.emplace_back(std::in_place_index<XLSX_COLS_ITEM>, collect_child_elements(child));
        } else if (child.name == "mergeCells") {
            items.emplace_back(std::in_place_index<XLSX_MERGE_CELLS_ITEM>, collect_child_elements(child));
        } else if (child.name == "sheetPr") {
            items.emplace_back(std::in_place_index<XLSX_SHEET_PR_ITEM>, collect_child_elements(child));
        } else if (child.name == "conditionalFormatting") {
            items.emplace_back(std::in_place_index<XLSX_CONDITIONAL_FORMATTING_ITEM>,
                               read_conditional_formatting(child));
        } else if (child.name == "headerFooter" || (!is_skipped_sheet_child(child) && child.children.empty())) {
            // "headerFooter" is kept even with children. Another element reaches this point only
            // when it has no children and is not on the skip list, so an unlisted element with
            // children is left out.
            items.emplace_back(std::in_place_index<XLSX_LEAF_ITEM>, &child);
        }
    }
    return {};
}

std::string read_stylesheet(CXlsxStylesPart& styles) {
    const XML_NODE& root = styles.head.document.root();
    if (root.name != "styleSheet")
        return kIncorrectStyles;
    // Set only once the root's name is right, so a null root marks a styles part that was not
    // sorted. A section that occurs twice gives two items, of which find_item returns the first.
    styles.head.root = &root;
    for (const XML_NODE& child : root.children) {
        if (child.name == "fonts")
            styles.items.emplace_back(std::in_place_index<XLSX_FONTS_ITEM>,
                                      XLSX_FONTS{&child, collect_named_children(child, "font")});
        else if (child.name == "fills")
            styles.items.emplace_back(std::in_place_index<XLSX_FILLS_ITEM>, read_fills(child));
        else if (child.name == "borders")
            styles.items.emplace_back(std::in_place_index<XLSX_BORDERS_ITEM>, read_borders(child));
        else if (child.name == "cellStyles")
            styles.items.emplace_back(std::in_place_index<XLSX_CELL_STYLES_ITEM>, collect_child_elements(child));
        else if (child.name == "cellXfs")
            styles.items.emplace_back(std::in_place_index<XLSX_CELL_XFS_ITEM>,
                                      XLSX_CELL_XFS{&child, collect_named_children(child, "xf")});
        else if (child.name == "numFmts")
            styles.items.emplace_back(std::in_place_index<XLSX_NUM_FMTS_ITEM>, collect_child_elements(child));
    }
    return {};
}

bool read_shared_strings(CXlsxSharedStringsPart& table, const CZipArchive& archive, std::string_view part_name) {
    if (!read_part(table.head, archive, part_name))
        return false;
    const XML_NODE& root = table.head.document.root();
    if (root.name != "sst")
        return false;
    for (const XML_ATTRIBUTE& attribute : root.attributes) {
        if (attribute.name != "count" || attribute.value.empty())
            continue;
        const std::optional<std::int32_t> count = parse_int32(attribute.value);
        // The count only sizes the reservation; the items come from the "si" elements below. In a
        // part of 1000 bytes at most 200 items fit, so a count of 5000 reserves 200 and a count of
        // 12 reserves 12.
        const std::size_t most = table.head.bytes.size() / kSmallestItemBytes;
        if (count && *count > 0)
            table.items.reserve(std::min(static_cast<std::size_t>(*count), most));
        // The first "count" that is not empty settles the matter, even when it is no positive
        // number and nothing was reserved.
        break;
    }
    // Each "si" takes an entry whatever it contains, because cells name their strings by position.
    for (const XML_NODE& child : root.children)
        if (child.name == "si")
            table.items.push_back(&child);
    return true;
}

bool CXlsxWorkbook::read(const CZipArchive& archive, std::string_view part_name, CWorkerPool* pool) {
    // A workbook is filled once. A second "officeDocument" relationship therefore fails the
    // package after the first has loaded its sheets.
    if (!sheets_by_name.empty())
        return false;
    if (!read_part(head, archive, part_name) || head.document.root().name != "workbook")
        return false;
    head.root = &head.document.root();
    // The part has to lie in a folder: "xl/workbook.xml" goes on, "workbook.xml" is refused.
    if (part_name.find('/') == std::string_view::npos)
        return false;
    // This also fills the relationships, which read_related_parts goes through, so it has to come
    // before either way of loading. An empty list makes both ways return false, since no sheet
    // gets added.
    std::vector<LISTED_SHEET> listed = list_sheets(archive);
    if (pool != nullptr)
        return load_parts_side_by_side(archive, listed, *pool);
    if (!load_sheets(archive, listed))
        return false;
    return read_related_parts(archive);
}

std::vector<CXlsxWorkbook::LISTED_SHEET> CXlsxWorkbook::list_sheets(const CZipArchive& archive) {
    struct SHEET_ENTRY {
        std::string_view name, sheet_id, relationship_id;
    };
    // The entries are views into the workbook part's tree, used only within this call; the sheet
    // copies the name and id into strings of its own.
    std::vector<SHEET_ENTRY> entries;
    for (const XML_NODE& list : head.root->children) {
        if (list.name != "sheets")
            continue;
        for (const XML_NODE& sheet : list.children) {
            const XML_ATTRIBUTE* name = first_xml_attribute(sheet, "name");
            const XML_ATTRIBUTE* sheet_id = first_xml_attribute(sheet, "sheetId");
            const XML_ATTRIBUTE* relationship_id = first_xml_attribute(sheet, "r:id");
            // An entry lacking one of the three attributes is passed over and does not fail the
            // workbook; the same goes below for an id without a relationship.
            if (name != nullptr && sheet_id != nullptr && relationship_id != nullptr)
                entries.push_back({name->value, sheet_id->value, relationship_id->value});
        }
    }
    std::vector<LISTED_SHEET> listed;
    if (entries.empty() || !read_relationships(archive, relationships, relationships_part_name(head.name)))
        return listed;
    const std::string_view folder = part_folder(head.name);
    for (const SHEET_ENTRY& entry : entries) {
        const auto relationship = relationships.find(std::string(entry.relationship_id));
        if (relationship == relationships.end())
            continue;
        auto sheet = std::make_unique<CXlsxWorksheetPart>();
        // The sheet keeps the workbook's address, so the workbook must not be moved or copied to
        // another place once its sheets are listed.
        sheet->workbook = this;
        sheet->name = entry.name;
        sheet->sheet_id = entry.sheet_id;
        const std::string& target = relationship->second.target;
        // A target starting with a slash is used whole; another is appended directly to the
        // folder, which therefore has to bring its own trailing slash: "xl/" and
        // "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml".
        listed.push_back({std::move(sheet), target.starts_with('/') ? target : std::string(folder) + target});
    }
    return listed;
}

bool CXlsxWorkbook::load_sheets(const CZipArchive& archive, std::vector<LISTED_SHEET>& listed) {
    for (LISTED_SHEET& entry : listed) {
        // The order matters: read_worksheet walks head.root and the streamed records, both of
        // which load sets. The first failure ends the loop and leaves the sheets already added in
        // place.
        if (!entry.sheet->load(archive, entry.part_name) || !entry.sheet->read_worksheet().empty())
            return false;
        add_sheet(std::move(entry.sheet));
    }
    return !sheets.empty();
}

bool CXlsxWorkbook::load_parts_side_by_side(const CZipArchive& archive, std::vector<LISTED_SHEET>& listed,
                                            CWorkerPool& pool) {
    // One task per sheet and a last one for the related parts, which need none of the sheets.
    const std::size_t count = listed.size();
    // One char per task and not vector<bool>, whose neighbouring flags share a byte: tasks on
    // different threads write their own elements without touching each other's.
    std::vector<char> read(count + 1, 0);
    pool.run_parallel(count + 1, pool.thread_count(), [&](std::size_t task) {
        // A task must not throw; one that did is read again on its own and throws there.
        try {
            if (task == count) {
                read[task] = read_related_parts(archive);
                return;
            }
            // A task works on its own listed sheet and leaves the workbook's sheet map and list
            // alone; those are filled after the run.
            CXlsxWorksheetPart& sheet = *listed[task].sheet;
            read[task] = sheet.load(archive, listed[task].part_name) && sheet.read_worksheet().empty();
        } catch (...) {
            read[task] = 0;
        }
    });
    // Adding in list order, whichever task ended first, keeps the order of the "sheets" element
    // and lets the earlier of two sheets with the same name win, as in the serial read.
    for (std::size_t i = 0; i < count; ++i) {
        if (!read[i])
            return false;
        add_sheet(std::move(listed[i].sheet));
    }
    return !sheets.empty() && read[count];
}

void CXlsxWorkbook::add_sheet(std::unique_ptr<CXlsxWorksheetPart> sheet) {
    // A repeated name drops the later sheet, which is destroyed when the parameter goes out of
    // scope. It has been loaded by then, so a fault in it still fails the read.
    if (sheets_by_name.contains(sheet->name))
        return;
    // The plain pointer stays good when the ownership moves into the map below, because the sheet
    // itself does not move.
    sheets.push_back(sheet.get());
    // The key is a copy taken before the sheet is handed over, so that the sheet keeps its own
    // name.
    std::string name = sheet->name;
    sheets_by_name.emplace(std::move(name), std::move(sheet));
}

bool CXlsxWorkbook::read_related_parts(const CZipArchive& archive) {
    // In a pooled read this runs beside the sheet tasks. Of the workbook it fills only the theme,
    // the styles and the shared strings, and it reads the head and the relationships, which are
    // complete by then.
    const std::string folder(part_folder(head.name));
    for (const auto& [id, relationship] : relationships) {
        const std::string_view kind = relationship_kind(relationship.type);
        const std::string part_name = folder + relationship.target;
        if (kind == "theme") {
            theme.load(archive, part_name);
        } else if (kind == "styles") {
            // Once a styles part has left its bytes in the head, later ones are ignored. Unlike
            // missing strings, a theme or stylesheet that cannot be read does not fail the
            // workbook.
            if (styles.head.bytes.empty() && read_part(styles.head, archive, part_name))
                read_stylesheet(styles);
        } else if (kind == "sharedStrings") {
            // Without its strings no cell text could be read: the workbook is not read at all.
            if (!read_shared_strings(shared_strings, archive, part_name)) {
                archive.mark_damaged(part_name);
                return false;
            }
        }
    }
    return true;
}

bool CXlsxPackage::load_workbook(CWorkerPool* pool) {
    if (package.relationships.empty())
        return false;
    // With root relationships but none of this kind the result is true and the workbook has no
    // sheets, so true alone does not mean that a workbook was found.
    for (const auto& [id, relationship] : package.relationships)
        if (relationship_kind(relationship.type) == "officeDocument" &&
            !workbook.read(package.archive, relationship.target, pool))
            return false;
    return true;
}

void open_xlsx_package(CXlsxPackage& package, const std::uint8_t* data, std::size_t size) {
    // Neither result is passed on: a package that does not open has an empty workbook, and one
    // that fails later keeps what it had loaded.
    if (open_ooxml_package(package.package, data, size))
        package.load_workbook();
}

std::unique_ptr<CXlsxPackage> read_xlsx_package(const std::uint8_t* data, std::size_t size, CWorkerPool& pool) {
    auto package = std::make_unique<CXlsxPackage>();
    // The archive's fault is asked for last because a read can succeed and still have met one, for
    // instance in a table, whose failure does not stop its sheet.
    if (open_ooxml_package(package->package, data, size) && package->load_workbook(&pool) &&
        package->package.archive.fault() == ZIP_FAULT::none)
        return package;
    package = std::make_unique<CXlsxPackage>();
    // The second read needs the new package made above: a workbook that already holds sheets
    // refuses to be read, and the archive would still carry the fault of the first attempt.
    open_xlsx_package(*package, data, size);
    return package;
}

}  // namespace qelt
