// Slide tables: a table of a graphic frame as an HTML table, its look taken from the cells' own
// properties and from the presentation's table style, part by part (whole table, first row,
// banded rows and columns, corners).

#include <vector>

#include "office/xml_text.h"
#include "preview/element_attributes.h"
#include "preview/number_text.h"
#include "preview/slide_colors.h"
#include "preview/slide_markup.h"
#include "preview/slide_placeholders.h"
#include "preview/svg_generator.h"

namespace qelt {

namespace {

// The table-wide switches that decide which parts of the table style may apply. They say nothing
// about one row or cell; the position is checked separately where a part is chosen.
struct TABLE_FLAGS {
    bool first_row = false;
    bool last_row = false;
    bool first_column = false;
    bool last_column = false;
    bool band_row = false;
    bool band_column = false;
};

// The brace list fills TABLE_FLAGS by position, so the attribute names must stay in the order of
// its fields.
TABLE_FLAGS read_flags(const XML_NODE* properties) {
    const auto on = [properties](std::string_view name) { return node_attribute_equals(properties, name, "1"); };
    return {on("firstRow"), on("lastRow"), on("firstCol"), on("lastCol"), on("bandRow"), on("bandCol")};
}

// Passes a missing style on as a missing part, so callers can ask for parts of a table that has no
// style.
const XML_NODE* style_part(const XML_NODE* style, std::string_view name) {
    return style != nullptr ? find_xml_child(*style, name) : nullptr;
}

std::optional<std::string> colour_of(const CPptxSlidePart& part, const XML_NODE* container) {
    if (container == nullptr) return std::nullopt;
    return resolve_color(part, *container, "");
}

// The fill colour that a style part gives its cells.
std::optional<std::string> part_fill_colour(const CPptxSlidePart& part, const XML_NODE* style_part_element) {
    return colour_of(part, find_xml_path(style_part_element, {"a:tcStyle", "a:fill", "a:solidFill"}));
}

// The look a row collects from the style parts that apply to it. An empty text means no part has
// set it; colours are kept without the "#", which is added when the CSS is written.
struct ROW_LOOK {
    std::string fill;
    std::string text_colour;
    std::string weight;
};

// What a style part changes of a row; a colour that does not resolve keeps the earlier one.
void apply_row_part(const CPptxSlidePart& part, const XML_NODE* element, ROW_LOOK& look) {
    // The style need not define the part; its absence leaves the look as the earlier parts made
    // it.
    if (element == nullptr) return;
    if (auto fill = part_fill_colour(part, element)) look.fill = *fill;
    const XML_NODE* text_style = find_xml_child(*element, "a:tcTxStyle");
    if (auto colour = colour_of(part, text_style)) look.text_colour = *colour;
    // Bold is only ever switched on here, so a later part without b="on" keeps the bold of an
    // earlier one.
    if (node_attribute_equals(text_style, "b", "on")) look.weight = "bold";
}

// Absent and unreadable numbers both become 0, which the span code treats as no span.
std::int32_t integer_or_zero(std::optional<std::string_view> text) {
    return text ? parse_int32(*text).value_or(0) : 0;
}

// The column widths of the grid in EMU, 0 for a column without a readable "w".
std::vector<std::int32_t> grid_widths(const DML_TABLE& table) {
    std::vector<std::int32_t> widths;
    for (const DML_TABLE_ITEM& item : table.items) {
        // Alternative 1 of the item variant is the grid and alternative 2 the table properties.
        // The index test must come before std::get, which throws for any other alternative.
        if (item.index() != 1) continue;
        for (const XML_NODE& column : std::get<1>(item)->children)
            if (column.is_element() && column.name == "a:gridCol") widths.push_back(attribute_int(&column, "w").value_or(0));
        // Only the first grid counts; widths of a second one would shift the column indexes that
        // cells use.
        break;
    }
    return widths;
}

// Null when the table has no properties element; the flags, direction and style id are then read
// from a null node.
const XML_NODE* table_properties(const DML_TABLE& table) {
    for (const DML_TABLE_ITEM& item : table.items)
        if (item.index() == 2) return std::get<2>(item);
    return nullptr;
}

// Joins property names and side texts, which already begin with their colon, into declarations.
// Four equal sides shrink to the shorthand: four times ": hidden;" gives "border: hidden;", while
// a single such bottom side gives "border-bottom: hidden;". Names and sides are paired by index,
// so both arrays need the same order.
std::string border_declarations(const std::string (&sides)[4], const char* const (&names)[4]) {
    if (sides[0] == sides[1] && sides[1] == sides[2] && sides[2] == sides[3])
        return sides[0].empty() ? std::string() : "border" + sides[0];
    std::string out;
    for (int i = 0; i < 4; ++i)
        if (!sides[i].empty()) out += names[i] + sides[i];
    return out;
}

// The side's border text of a line element; empty when it gives no line.
std::string side_border(const CPptxSlidePart& part, const XML_NODE* line) {
    if (line == nullptr) return {};
    CLineStyle style;
    // The node is the line itself, hence line_element; a line for which no width is found gives no
    // border text.
    if (!style.read(part, *line, LineSourceKind::line_element)) return {};
    return style.to_css_border("", true);
}

// The style part of a cell of a row that holds only it.
const XML_NODE* single_cell_part(const XML_NODE* style, const TABLE_FLAGS& flags) {
    const XML_NODE* chosen = nullptr;
    // flags.last_row is the switch of the whole table, not the position of this row, so while it
    // is on this function chooses no part.
    if (flags.first_column && !flags.last_row) {
        chosen = style_part(style, "a:firstCol");
    } else if (flags.band_column && !flags.last_row && style != nullptr) {
        chosen = style_part(style, "a:band2V");
        if (chosen == nullptr) chosen = style_part(style, "a:band1V");
    }
    // Decided last, because a lone cell is both first and last in its row: with both column flags
    // on, "a:lastCol" replaces "a:firstCol".
    if (flags.last_column && !flags.last_row) chosen = style_part(style, "a:lastCol");
    return chosen;
}

// Where a cell stands in its table. The column counts the cells of the row from 0, including those
// covered by a span, and last_cell refers to the end of that row.
struct CELL_POSITION {
    std::size_t row = 0;
    std::size_t column = 0;
    bool last_row = false;
    bool last_cell = false;
    std::size_t row_count = 0;
};

// Prefers the corner part when the cell is in that corner and the style defines it; otherwise the
// column's part stays in force.
const XML_NODE* corner_or(const XML_NODE* style, const XML_NODE* fallback, bool applies, std::string_view corner) {
    if (applies) {
        if (const XML_NODE* found = style_part(style, corner)) return found;
    }
    return fallback;
}

// Chooses the one style part that adds to the row's look for a cell in a row of several cells. The
// first column is settled before anything else, then column bands, then the last column, which
// overrides a band. A corner beats its column's part, and a bottom corner is tried before a top
// one, which matters when one row is both first and last.
const XML_NODE* cell_part(const XML_NODE* style, const TABLE_FLAGS& flags, const CELL_POSITION& at) {
    if (at.column == 0 && flags.first_column) {
        const XML_NODE* chosen = style_part(style, "a:firstCol");
        if (flags.last_row && at.last_row && style_part(style, "a:swCell") != nullptr) return style_part(style, "a:swCell");
        return corner_or(style, chosen, flags.first_row && at.row == 0, "a:nwCell");
    }
    const XML_NODE* chosen = nullptr;
    // In a single row of five cells, columns 1 and 3 pass this test; 0, 2 and 4 do not. "a:band1V"
    // serves only when the style has no "a:band2V".
    if (at.column > 0 && flags.band_column && !flags.first_column && !flags.last_row && at.row_count == 1 &&
        at.column % 2 == 1 && !at.last_cell) {
        chosen = style_part(style, "a:band2V");
        if (chosen == nullptr) chosen = style_part(style, "a:band1V");
    }
    if (at.last_cell && flags.last_column) {
        chosen = style_part(style, "a:lastCol");
        if (flags.last_row && at.last_row && style_part(style, "a:seCell") != nullptr) return style_part(style, "a:seCell");
        return corner_or(style, chosen, flags.first_row && at.row == 0, "a:neCell");
    }
    return chosen;
}

}  // namespace

// Turns each side's line into border text and lets border_declarations merge them. The two name
// arrays run in parallel, so an entry moved in one must be moved in the other.
std::string CSvgGenerator::table_border_css(const CPptxSlidePart& part, const XML_NODE& borders) {
    static const char* const kSides[4] = {"a:bottom", "a:top", "a:right", "a:left"};
    static const char* const kNames[4] = {"border-bottom", "border-top", "border-right", "border-left"};
    std::string texts[4];
    for (int i = 0; i < 4; ++i) {
        const XML_NODE* line = find_xml_path(&borders, {kSides[i], "a:ln"});
        // Read as a shape's outline: a line without fill gives no border.
        if (line != nullptr && find_xml_child(*line, "a:noFill") == nullptr) texts[i] = side_border(part, line);
    }
    return border_declarations(texts, kNames);
}

// Builds class, style and content separately and leaves the td tag and the span attributes to
// render_table. For borders the cell's own properties come first, then the chosen style part, then
// the whole table; for the background the cell's own fill comes before the row's colour and the
// style part's.
CSvgGenerator::TableCellResult CSvgGenerator::render_table_cell(const CPptxSlidePart& part, const DML_TABLE_ROW& row,
                                                                const DML_TABLE_CELL& cell,
                                                                const std::vector<std::int32_t>& grid, std::size_t column,
                                                                const XML_NODE* style, const XML_NODE* part_element,
                                                                const std::string& row_fill) {
    TableCellResult result;
    result.grid_span = attribute_text(cell.node, "gridSpan");
    result.row_span = attribute_text(cell.node, "rowSpan");
    const std::int32_t span = integer_or_zero(result.grid_span);
    std::int64_t width = 0;
    // A missing, unreadable or single span counts as one column. A gridSpan of 3 at column 1 adds
    // grid[1] to grid[3], and the loop stops at the end of the grid if the span reaches past it.
    const std::size_t columns = span < 2 ? 1 : static_cast<std::size_t>(span);
    for (std::size_t c = column; c < column + columns && c < grid.size(); ++c)
        width += grid[c];

    if (const std::span<const DML_TEXT_BODY> bodies = row.bodies_of(cell); !bodies.empty())
        result.content = render_text_body(part, &bodies.front(), cell.node, "", nullptr);
    result.style = "word-wrap: break-word;";
    if (width != 0) {
        result.style += "width: ";
        append_fixed(result.style, static_cast<double>(width) * kPixelsPerEmu, 0);
        result.style += "px;";
    }

    const XML_NODE* cell_properties = find_xml_child(*cell.node, "a:tcPr");
    static const char* const kCellLines[4] = {"a:lnB", "a:lnT", "a:lnL", "a:lnR"};
    static const char* const kStyleSides[4] = {"a:bottom", "a:top", "a:left", "a:right"};
    static const char* const kNames[4] = {"border-bottom", "border-top", "border-left", "border-right"};
    std::string sides[4];
    for (int i = 0; i < 4; ++i) {
        const XML_NODE* line = find_xml_path(cell_properties, {kCellLines[i]});
        // The style is asked only when the cell has no line element for this side. A line element
        // that yields no border therefore still hides the style's border.
        if (line == nullptr && style != nullptr) {
            const std::initializer_list<std::string_view> path = {"a:tcStyle", "a:tcBdr", kStyleSides[i], "a:ln"};
            if (part_element != nullptr) line = find_xml_path(part_element, path);
            if (line == nullptr) line = find_xml_path(style_part(style, "a:wholeTbl"), path);
        }
        sides[i] = side_border(part, line);
    }
    result.style += border_declarations(sides, kNames);

    // Three states matter: no value means the cell says nothing and the style may fill it, an
    // empty text means deliberately no fill, and other text is the CSS to use.
    std::optional<std::string> background;
    if (cell_properties != nullptr) {
        for (const XML_NODE& child : cell_properties->children) {
            if (!child.is_element()) continue;
            const std::unique_ptr<CFillType> fill =
                create_fill(part, child, cell_properties, RelationshipSource::colour_part, "");
            // Children that make no fill, such as the border lines, are passed over; the first one
            // that does ends the search. Kinds other than solid and none leave the background
            // unset, so the row's colour applies.
            if (!fill) continue;
            if (fill->element_name() == "a:solidFill") background = fill->to_css();
            if (fill->element_name() == "a:noFill") background = std::string();
            break;
        }
    }
    // An empty text from "a:noFill" does not enter here, which keeps such a cell clear of the
    // row's colour. The style part's fill is used only when the row supplies no colour.
    if (!background || *background == "background-color: inherit;") {
        if (!row_fill.empty())
            background = " background-color: #" + row_fill + ";";
        else if (auto colour = part_fill_colour(part, part_element))
            background = " background-color: #" + *colour + ";";
    }
    if (background && !background->empty()) result.class_name = class_pool.get_class_name(*background);

    if (const XML_NODE* text_style = find_xml_path(part_element, {"a:tcTxStyle"})) {
        // Written on the cell itself, so it wins over the colour the cell would inherit from its
        // row.
        if (auto colour = colour_of(part, text_style)) result.style += " color: #" + *colour + ";";
        if (node_attribute_equals(text_style, "b", "on")) result.style += " font-weight:bold;";
    }
    return result;
}

// Resolves the table style, writes the table tag with placement and outer border, then goes
// through the rows. Each row first builds its look from the style's row parts; each visible cell
// then gets that look's fill and its own style part. A table without grid columns gives an empty
// text.
std::string CSvgGenerator::render_table(const CPptxSlidePart& part, const DML_TABLE& table, const XML_NODE* transform,
                                        std::optional<std::int32_t> order) {
    const std::vector<std::int32_t> grid = grid_widths(table);
    if (grid.empty()) return {};
    const XML_NODE* properties = table_properties(table);
    std::string direction;
    if (const auto rtl = attribute_text(properties, "rtl")) direction = attribute_equals(*rtl, "1") ? "dir=rtl" : "dir=ltr";
    const TABLE_FLAGS flags = read_flags(properties);
    const XML_NODE* style = nullptr;
    std::string style_id;
    // An id that is absent, unreadable or not among the presentation's styles leaves style null,
    // and the table is then drawn from the cells' own properties alone.
    if (const XML_NODE* id = find_xml_path(properties, {"a:tableStyleId"}); id != nullptr && get_xml_text(style_id, *id, false)) {
        const auto& styles = part.presentation->table_styles.styles;
        if (const auto found = styles.find(style_id); found != styles.end()) style = found->second;
    }

    std::string border;
    if (const XML_NODE* borders = find_xml_path(style, {"a:wholeTbl", "a:tcStyle", "a:tcBdr"}))
        border = table_border_css(part, *borders);
    std::string table_fill;
    // The colour for rows whose look ends up without a fill. A background reference decides alone:
    // if its colour does not resolve, the whole-table fill is not tried here.
    if (const XML_NODE* reference = find_xml_path(style, {"a:tblBg", "a:fillRef"}))
        table_fill = colour_of(part, reference).value_or("");
    else
        table_fill = part_fill_colour(part, style_part(style, "a:wholeTbl")).value_or("");

    std::string out = "<table " + direction + " style='border-collapse: collapse;";
    if (transform != nullptr) {
        // The empty stack means the transform is used as it stands, with no group frame applied to
        // it.
        const GROUP_FRAME_STACK no_groups;
        if (auto position = format_position_style(*transform, no_groups)) out += *position;
        if (auto size = format_size_style(*transform, no_groups)) out += *size;
    }
    if (order) {
        out += " z-index: ";
        append_decimal(out, *order);
        out += ';';
    }
    out += border + "'>";

    // Rows are gathered first because the last row and the row count must be known before any cell
    // is styled. The pointers refer into table.items.
    std::vector<const DML_TABLE_ROW*> rows;
    for (const DML_TABLE_ITEM& item : table.items)
        if (const auto* row = std::get_if<DML_TABLE_ROW>(&item)) rows.push_back(row);
    std::vector<std::int32_t> pending;  // rows each column still spans from above
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const DML_TABLE_ROW& row = *rows[r];
        const bool last_row = r + 1 == rows.size();
        std::string row_style;
        if (const auto height = attribute_int(row.node, "h")) {
            row_style += "height: ";
            // Whole pixels by integer division, at 9525 EMU each: 370840 becomes 38.
            append_decimal(row_style, *height / 9525);
            row_style += "px;";
        }
        // Later parts overwrite earlier ones, so the order is the precedence: whole table, then
        // first row or band, then last row.
        ROW_LOOK look;
        if (style != nullptr) {
            apply_row_part(part, style_part(style, "a:wholeTbl"), look);
            if (r == 0 && flags.first_row) {
                apply_row_part(part, style_part(style, "a:firstRow"), look);
            } else if (r > 0 && flags.band_row) {
                // Drops the whole-table fill, so a band without a colour falls back to table_fill.
                // Row 1 takes "a:band1H", row 2 "a:band2H"; row 0 is never banded.
                look.fill.clear();
                apply_row_part(part, style_part(style, r % 2 == 1 ? "a:band1H" : "a:band2H"), look);
            }
            if (last_row && flags.last_row) apply_row_part(part, style_part(style, "a:lastRow"), look);
        }
        if (!look.text_colour.empty()) row_style += " color: #" + look.text_colour + ";";
        if (!look.weight.empty()) row_style += " font-weight: " + look.weight + ";";
        const std::string& cell_fill = look.fill.empty() ? table_fill : look.fill;
        out += "<tr style='" + row_style + "'>\n";
        if (row.cells.size() == 1) {
            const TableCellResult cell = render_table_cell(part, row, row.cells.front(), grid, 0, style,
                                                           single_cell_part(style, flags), cell_fill);
            out += "<td";
            if (!cell.class_name.empty()) out += " class='" + cell.class_name + "'";
            if (cell.row_span) {
                out += " rowspan='";
                append_decimal(out, integer_or_zero(cell.row_span));
                out += "'";
            }
            out += " style='" + cell.style + "'>" + cell.content + "</td>\n";
        } else {
            std::int32_t skip = 0;  // cells this row still spans from the left
            // Grows only, so a shorter row does not lose the counts of columns further right.
            if (pending.size() < row.cells.size()) pending.resize(row.cells.size(), 0);
            for (std::size_t c = 0; c < row.cells.size(); ++c) {
                // A cell covered from above writes nothing but uses up one row of the span. It
                // also counts against a span from the left, as that span runs over it too. Covered
                // cells still advance c, which keeps c usable as the grid column.
                if (pending[c] > 0) {
                    --pending[c];
                    if (skip > 0) --skip;
                    continue;
                }
                if (skip > 0) {
                    --skip;
                    continue;
                }
                const CELL_POSITION at{r, c, last_row, c + 1 == row.cells.size(), rows.size()};
                const TableCellResult cell = render_table_cell(part, row, row.cells[c], grid, c, style,
                                                               cell_part(style, flags, at), cell_fill);
                out += "<td";
                if (!cell.class_name.empty()) out += " class='" + cell.class_name + "'";
                // Row and cell position, both from 0, so the third row's first cell gets '2,0'.
                out += " data-row='" + decimal_text(static_cast<std::int64_t>(r)) + "," +
                       decimal_text(static_cast<std::int64_t>(c)) + "'";
                if (cell.row_span) {
                    const std::int32_t n = integer_or_zero(cell.row_span);
                    // The span includes this row: a rowSpan of 3 leaves 2, and this column is
                    // passed over in the next two rows.
                    pending[c] = n - 1;
                    out += " rowspan = '" + decimal_text(n) + "'";
                }
                if (cell.grid_span) {
                    const std::int32_t n = integer_or_zero(cell.grid_span);
                    out += " colspan = '" + decimal_text(n) + "'";
                    // A gridSpan of 3 at column 0 sets 2, so cells 1 and 2 are left out and cell 3
                    // is written next. Values of 0 or less skip nothing.
                    skip = n - 1;
                }
                out += " style = '" + cell.style + "'>" + cell.content + "</td>\n";
            }
        }
        out += "</tr>\n";
    }
    out += "</table>\n";
    return out;
}

}  // namespace qelt
