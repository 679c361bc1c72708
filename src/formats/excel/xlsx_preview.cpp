// The preview page of a workbook: every sheet a table with its widths, heights and merges, every
// cell with what it shows and the CSS of its format, and the cells that hold units marked with
// their cell id so that the page can select a unit's text.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <unordered_map>

#include "formats/excel/xlsx_cell_display.h"
#include "formats/excel/xlsx_format_processor.h"
#include "formats/excel/xlsx_styles.h"
#include "formats/pool_tasks.h"
#include "office/excel/xlsx_cells.h"
#include "office/xml_text.h"
#include "preview/preview_resources.h"
#include "textcore/utf8.h"

namespace qelt {

namespace {

constexpr std::int32_t kMaxPageRows = 100000;
constexpr std::int32_t kMaxPageColumns = 1000;
constexpr double kDefaultColumnWidth = 8.9;  // characters
constexpr std::string_view kTemplateFolder = "template/preview/";

using UNIT_CELL_MAP = std::unordered_map<const XLSX_CELL*, std::uint32_t>;

bool is_line_break(char c) { return c == '\r' || c == '\n'; }

// A CR or LF directly followed by the other one of the pair: the page shows the pair as one
// line break, at its second byte.
bool starts_line_break_pair(std::string_view text, std::size_t at) {
    return is_line_break(text[at]) && at + 1 < text.size() && is_line_break(text[at + 1]) && text[at + 1] != text[at];
}

// The characters of the text before byte `end` as the page counts them.
std::size_t page_characters(std::string_view text, std::size_t end) {
    end = std::min(end, text.size());
    std::size_t count = 0;
    for (std::size_t at = 0; at < end;) {
        if (starts_line_break_pair(text, at)) {
            ++at;
            continue;
        }
        const UTF8_SEQUENCE sequence = decode_utf8_sequence(text.data() + at, text.size() - at);
        at += sequence.length != 0 ? sequence.length : 1;
        ++count;
    }
    return count;
}

bool needs_escape(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '&' || c == '\'' || c == '<' || c == '>';
}

// Appends the text with every line break as one LF, escaped as xml_escape does. Plain stretches
// go in whole: this runs over every cell of the page.
void append_page_text(std::string& out, std::string_view text) {
    std::size_t plain = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (!needs_escape(c))
            continue;
        out.append(text.data() + plain, at - plain);
        plain = at + 1;
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\t': out += "&#x9;"; break;
        case '\r':
        case '\n':
            if (!starts_line_break_pair(text, at))
                out += "&#xa;";
            break;
        default:
            break;  // other control bytes cannot be written in XML 1.0
        }
    }
    out.append(text.data() + plain, text.size() - plain);
}

void append_number(std::string& out, std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

std::string hex_id(std::uint32_t cell_id) {
    char text[12];
    std::snprintf(text, sizeof text, "c%x", static_cast<unsigned>(cell_id));
    return text;
}

// A merged range with its last row and column.
struct ACTIVE_MERGE {
    XLSX_CELL_REF first;
    std::int64_t last_row = 0;
    std::int64_t last_column = 0;
};

// What the table of one sheet is written from; a sheet without rows or columns gives none.
struct SHEET_LAYOUT {
    XLSX_CELL_MAP cells;
    XLSX_MERGE_MAP merges;
    std::vector<double> widths;                  // per column
    std::vector<std::optional<double>> heights;  // per row
    std::int32_t rows = 0;
    std::int32_t columns = 0;
};

SHEET_LAYOUT lay_out_sheet(const CXlsxWorksheetPart& sheet) {
    SHEET_LAYOUT layout;
    layout.cells = get_cell_map(sheet);
    std::int32_t last_row = 0;
    std::int32_t last_column = 0;
    for (const auto& [place, cell] : layout.cells) {
        last_row = std::max(last_row, place.row);
        last_column = std::max(last_column, place.column);
    }
    if (last_row <= 0 || last_column <= 0)
        return {};
    layout.rows = std::min(last_row, kMaxPageRows);
    layout.columns = std::min(last_column, kMaxPageColumns);
    layout.widths.assign(static_cast<std::size_t>(layout.columns), kDefaultColumnWidth);
    get_column_widths(sheet, layout.widths);
    layout.heights.resize(static_cast<std::size_t>(layout.rows));
    get_row_heights(sheet, layout.heights);
    layout.merges = get_merged_cells(sheet);
    return layout;
}

// How many rows of a sheet one task of the worker pool writes, and how many such stretches are
// written before they join the page: the page is not held twice.
constexpr std::int32_t kRowsPerTask = 256;
constexpr std::size_t kStretchesPerRound = 16;

// Writes the rows of a stretch of a sheet; what a cell shows does not depend on the stretch, so
// stretches are written side by side, each with a format cache of its own.
class CRowWriter {
public:
    CRowWriter(const CXlsxWorkbook& workbook, const CXlsxCssBuilder& css, const UNIT_CELL_MAP& unit_cells)
        : workbook_(workbook), css_(css), unit_cells_(unit_cells) {}

    // Rows `first` .. `last` (both included), from 1.
    std::string write_rows(const SHEET_LAYOUT& sheet, std::int32_t first, std::int32_t last);

private:
    void render_row(std::int32_t row, std::int32_t columns, XLSX_CELL_MAP::const_iterator& next,
                    const XLSX_CELL_MAP& cells, const XLSX_MERGE_MAP& merges, const std::vector<ACTIVE_MERGE>& active);
    void render_cell(const XLSX_CELL* cell, const XLSX_MERGE_RANGE* merge);
    void render_runs(std::int64_t string_index);

    const CXlsxWorkbook& workbook_;
    const CXlsxCssBuilder& css_;
    const UNIT_CELL_MAP& unit_cells_;
    CXlsxFormatCache formats_;
    std::string page_;
};

class CPageWriter {
public:
    explicit CPageWriter(const CXlsxWorkbook& workbook) : workbook_(workbook), css_(workbook, xlsx_system_colours()) {}

    std::string render_page(const std::function<UNIT_CELL_MAP()>& find_unit_cells) {
        // The cells that hold units are found while the first sheet is laid out. The sheets are
        // laid out one at a time: a layout holds a node per cell.
        const std::vector<CXlsxWorksheetPart*>& sheets = workbook_.sheets;
        SHEET_LAYOUT first;
        run_pool_tasks(2, [&](std::size_t task) {
            if (task == 0)
                unit_cells_ = find_unit_cells();
            else if (!sheets.empty())
                first = lay_out_sheet(*sheets.front());
        });
        css_.build_cell_format_rules();
        // A page takes about as many bytes as the sheets' and strings' XML; one block spares the
        // copies of growing.
        std::size_t part_bytes = workbook_.shared_strings.head.bytes.size();
        for (const CXlsxWorksheetPart* sheet : workbook_.sheets)
            part_bytes += sheet->head.bytes.size();
        page_.reserve(part_bytes + part_bytes / 4);
        page_ += "<!doctype html>\n<html><head><meta charset='utf-8'><link rel='stylesheet' href='xlsx.css'>\n<style>\n";
        page_ += css_.write_css_rules();
        page_ += "</style>\n<script src='xlsx.js'></script></head>\n<body>\n<div class='xlsx-wrapper'>\n";
        render_sheet_table(first);
        first = {};
        for (std::size_t k = 1; k < sheets.size(); ++k)
            render_sheet_table(lay_out_sheet(*sheets[k]));
        page_ += "</div>\n</body>";
        return std::move(page_);
    }

private:
    void render_sheet_table(const SHEET_LAYOUT& layout);
    void render_rows(const SHEET_LAYOUT& layout);

    const CXlsxWorkbook& workbook_;
    CXlsxCssBuilder css_;
    UNIT_CELL_MAP unit_cells_;
    std::string page_;
};

void CPageWriter::render_sheet_table(const SHEET_LAYOUT& layout) {
    if (layout.rows == 0)
        return;
    page_ += "<section class='xlsx'>\n<article>\n<table>\n<colgroup>\n";
    for (const double width : layout.widths) {
        // The width in pixels of a column of `width` characters of the default font.
        const double pixels = std::clamp((width * 256 + 18) / 256 * 7, 0.0, 1e6);
        page_ += "<col width='";
        append_number(page_, static_cast<std::int64_t>(pixels));
        page_ += "px'/>";
    }
    page_ += "\n</colgroup>\n";
    render_rows(layout);
    page_ += "</table>\n</article>\n</section>\n";
}

void CPageWriter::render_rows(const SHEET_LAYOUT& layout) {
    const std::int32_t rows = layout.rows;
    const std::size_t stretches = static_cast<std::size_t>((rows + kRowsPerTask - 1) / kRowsPerTask);
    for (std::size_t round = 0; round < stretches; round += kStretchesPerRound) {
        std::vector<std::string> written(std::min(kStretchesPerRound, stretches - round));
        run_pool_tasks(written.size(), [&](std::size_t k) {
            const auto first = static_cast<std::int32_t>((round + k) * kRowsPerTask + 1);
            written[k] = CRowWriter(workbook_, css_, unit_cells_).write_rows(layout, first,
                                                                             std::min(rows, first + kRowsPerTask - 1));
        });
        for (std::string& stretch : written) {
            page_ += stretch;
            stretch = {};
        }
    }
}

std::string CRowWriter::write_rows(const SHEET_LAYOUT& sheet, std::int32_t first, std::int32_t last) {
    // The merges that reach into the first row come in with it, as those that start in a row do.
    auto next = sheet.cells.lower_bound({first, std::numeric_limits<std::int32_t>::min()});
    auto pending = sheet.merges.begin();
    std::vector<ACTIVE_MERGE> active;
    for (std::int32_t row = first; row <= last; ++row) {
        std::erase_if(active, [&](const ACTIVE_MERGE& merge) { return merge.last_row < row; });
        for (; pending != sheet.merges.end() && pending->first.row <= row; ++pending) {
            const std::int64_t end_row = std::int64_t{pending->first.row} + pending->second.rows - 1;
            if (end_row >= row)
                active.push_back({pending->first, end_row, std::int64_t{pending->first.column} + pending->second.columns - 1});
        }
        while (next != sheet.cells.end() && next->first.row < row)
            ++next;
        if (next == sheet.cells.end() || next->first.row != row) {
            page_ += "<tr></tr>\n";
            continue;
        }
        if (const std::optional<double> height = sheet.heights[static_cast<std::size_t>(row - 1)]) {
            char tag[64];
            std::snprintf(tag, sizeof tag, "<tr style='height: %.2fpt;'>\n", std::clamp(*height, -1e9, 1e9));
            page_ += tag;
        } else {
            page_ += "<tr>\n";
        }
        render_row(row, sheet.columns, next, sheet.cells, sheet.merges, active);
        page_ += "</tr>\n";
    }
    return std::move(page_);
}

void CRowWriter::render_row(std::int32_t row, std::int32_t columns, XLSX_CELL_MAP::const_iterator& next,
                             const XLSX_CELL_MAP& cells, const XLSX_MERGE_MAP& merges,
                             const std::vector<ACTIVE_MERGE>& active) {
    for (std::int32_t column = 1; column <= columns; ++column) {
        while (next != cells.end() && next->first.row == row && next->first.column < column)
            ++next;
        const XLSX_CELL* cell = next != cells.end() && next->first.row == row && next->first.column == column ? next->second : nullptr;
        const bool covered = std::any_of(active.begin(), active.end(), [&](const ACTIVE_MERGE& merge) {
            return merge.first.column <= column && column <= merge.last_column &&
                   !(merge.first.row == row && merge.first.column == column);
        });
        if (covered)
            continue;
        const auto merge = merges.find({row, column});
        render_cell(cell, merge != merges.end() ? &merge->second : nullptr);
    }
}

void CRowWriter::render_cell(const XLSX_CELL* cell, const XLSX_MERGE_RANGE* merge) {
    page_ += "<td";
    if (merge != nullptr) {
        if (merge->rows > 1) {
            page_ += " rowspan=";
            append_number(page_, merge->rows);
        }
        if (merge->columns > 1) {
            page_ += " colspan=";
            append_number(page_, merge->columns);
        }
    }
    if (cell == nullptr) {
        page_ += "></td>\n";
        return;
    }
    // A style index that is not a plain number is no style, and never reaches the page as written.
    page_ += " class='cf";
    append_number(page_, cell->style_index().value_or(0));
    page_ += '\'';
    const XLSX_CELL_DISPLAY display = format_cell_value(workbook_, formats_, *cell);
    if (!display.css.empty()) {
        page_ += " style='";
        append_page_text(page_, display.css);
        page_ += '\'';
    }
    if (const auto unit_cell = unit_cells_.find(cell); unit_cell != unit_cells_.end()) {
        page_ += " id='";
        page_ += hex_id(unit_cell->second);
        page_ += '\'';
    }
    page_ += '>';
    const int string_index = get_cell_string_index(*cell);
    if (string_index >= 0 && !is_plain_shared_string(workbook_.shared_strings, string_index))
        render_runs(string_index);
    else
        append_page_text(page_, display.text);
    page_ += "</td>\n";
}

// One span per run, styled by its own properties only. The text is decoded and escaped again,
// so markup in a workbook stays text on the page.
void CRowWriter::render_runs(std::int64_t string_index) {
    std::vector<XLSX_TEXT_RUN> runs;
    get_shared_string_runs(workbook_.shared_strings, runs, string_index);
    for (const XLSX_TEXT_RUN& run : runs) {
        page_ += "<span";
        if (run.properties != nullptr) {
            CSS_DECLARATIONS declarations;
            for (const XML_NODE& property : run.properties->children) {
                if (!property.is_element())
                    continue;
                if (property.name != "rFont") {
                    apply_run_property_css(declarations, css_.colours(), property);
                } else if (const XML_ATTRIBUTE* font = first_xml_attribute(property, "val")) {
                    declarations["font-family"] = css_font_family(decode_xml_string(font->value, true));
                }
            }
            if (!declarations.empty())
                page_ += " style='" + join_declarations(declarations) + "'";
        }
        page_ += '>';
        std::string text;
        if (run.text != nullptr)
            get_run_text(text, *run.text, true);
        append_page_text(page_, text);
        page_ += "</span>";
    }
}

std::optional<std::uint32_t> parse_cell_element_id(std::string_view element_id) {
    if (element_id.size() < 2 || element_id.size() > 9 || element_id[0] != 'c')
        return std::nullopt;
    std::uint32_t id = 0;
    for (const char c : element_id.substr(1)) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return std::nullopt;
        id = id << 4 | static_cast<std::uint32_t>(digit);
    }
    return id;
}

}  // namespace

const char* CXlsxFormatProcessor::CPreviewStorage::read_file(std::vector<std::uint8_t>& data, std::string_view name,
                                                             std::uint32_t value) {
    if (name == "index.html") {
        const std::string page = processor_.get_preview_html(value);
        data.assign(page.begin(), page.end());
        return "text/html";
    }
    if (name != "xlsx.css" && name != "xlsx.js")
        return nullptr;
    const std::string_view type = read_preview_resource(data, std::string(kTemplateFolder) + std::string(name));
    // The archive's MIME types are literals of its table, so their text stays valid.
    return type.empty() ? nullptr : type.data();
}

std::string CXlsxFormatProcessor::get_preview_html(std::uint32_t /*value*/) {
    const CXlsxRenderer* cells = renderer();
    if (cells == nullptr)
        return {};
    return CPageWriter(package_->workbook).render_page([&] {
        std::vector<std::uint32_t> ids;
        ids.reserve(units.size());
        for (const XLSX_UNIT& unit : units)
            ids.push_back(unit.cell_id);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        UNIT_CELL_MAP unit_cells;
        for (const std::uint32_t id : ids)
            if (const XLSX_CELL* cell = cells->find_cell(id))
                unit_cells.emplace(cell, id);
        return unit_cells;
    });
}

std::optional<std::pair<std::size_t, std::size_t>> CXlsxFormatProcessor::unit_page_range(const XLSX_UNIT& unit) const {
    const XLSX_CELL* cell = find_cell(unit.cell_id);
    if (cell == nullptr)
        return std::nullopt;
    const std::string text = cell_source_text(*cell);
    if (text.empty())
        return std::nullopt;
    return std::pair{page_characters(text, unit.start), page_characters(text, std::size_t{unit.start} + unit.length)};
}

std::string CXlsxFormatProcessor::get_unit_element_id(int unit) const {
    if (!is_unit(unit))
        return {};
    const XLSX_UNIT& range = units[unit];
    const auto characters = unit_page_range(range);
    if (!characters)
        return {};
    const std::string id = hex_id(range.cell_id);
    std::string element_id = id;
    if (range.start > 0)
        element_id += ":" + std::to_string(characters->first);
    return element_id + "~" + id + ":" + std::to_string(characters->second);
}

int CXlsxFormatProcessor::find_unit_at(std::string_view element_id, std::size_t offset) const {
    const std::optional<std::uint32_t> cell_id = parse_cell_element_id(element_id);
    if (!cell_id)
        return -1;
    bool met = false;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i].cell_id != *cell_id) {
            if (met)
                return -1;
            continue;
        }
        met = true;
        const auto characters = unit_page_range(units[i]);
        if (!characters || offset < characters->first)
            return -1;
        if (offset < characters->second)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace qelt
