/*
 * Turns a parsed word-processing document into one HTML page by walking sections, blocks,
 * paragraphs and runs and appending to a single output string. write_page is the entry point: it
 * writes the body first and the head afterwards, because writing the body records in style_sheet_
 * which table classes are in use and which border rules single tables need. Tables, text boxes,
 * headers and footnotes lead back to the same paragraph and table writers, so these call one
 * another to whatever depth the document nests. The members run_ids_, footnote_ids_,
 * written_parts_ and table_counter_ carry state between the writers, so the order of the calls
 * decides ids and footnote numbers.
 */
#include "formats/word/docx_preview_writer.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "formats/word/docx_unit_text.h"
#include "formats/office_preview_storage.h"
#include "office/word/docx_sections.h"
#include "office/xml_text.h"
#include "preview/number_text.h"
#include "preview/shape_transform.h"

namespace qelt {

namespace {



// Line ends do not count as blanks, so widened_text stops at a line break beside the text.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Text nodes keep their bytes in name too, so the kind has to be tested along with the name; a
// text reading "w:gridCol" would match otherwise.
bool is_named(const XML_NODE& node, std::string_view name) { return node.is_element() && node.name == name; }

// A text node's bytes as the part writes them, with the blanks beside it in the source that the
// parser trimmed. The neighbours are the tag ends around the text, so the walk stays in the part.
std::string_view widened_text(const XML_NODE& text) {
    // Works on the bytes around the view, so text.name must still point into the part's buffer; a
    // copy of the text would have no neighbours to read. With one blank on both sides of "a" in
    // the source, the view of one byte grows to three.
    const char* begin = text.name.data();
    const char* end = begin + text.name.size();
    while (is_blank(begin[-1]))
        --begin;
    while (is_blank(*end))
        ++end;
    return {begin, static_cast<std::size_t>(end - begin)};
}

// The text of a "w:t" or "w:instrText": text nodes as written, CDATA sections escaped so that
// their content stays text in the page.
void write_element_text(std::string& out, const XML_NODE& element, bool widen) {
    // Text nodes are still in their XML-escaped form, which HTML reads the same way, so they go
    // out unchanged; escaping them again would show the entity itself on the page. CDATA content
    // is raw and needs the escaping.
    for (const XML_NODE& child : element.children) {
        if (child.kind == XML_NODE_KIND::text)
            out += widen ? widened_text(child) : child.name.view();
        else if (child.kind == XML_NODE_KIND::cdata)
            out += xml_escape(cdata_content(child.name));
    }
}

// Gives the type of the first "w:fldChar" in the run. Empty text stands both for a run without one
// and for one without a type, so a comparison with "separate" fails in either case.
std::string_view first_field_character(const DOCX_RUN& run) {
    for (const DOCX_RUN_ITEM& item : run.items) {
        const auto* node = std::get_if<0>(&item);
        if (node == nullptr || (*node)->name != "w:fldChar") continue;
        return attribute_value(**node, "w:fldCharType").value_or("");
    }
    return {};
}

// Takes null so that the result of a path search can be passed straight in. The element must hold
// exactly one child and that child must be text; anything else gives no value, which the callers
// here turn into 0.
std::optional<std::int32_t> element_integer(const XML_NODE* element) {
    if (element == nullptr || element->children.size() != 1) return std::nullopt;
    const XML_NODE& text = element->children.front();
    if (text.kind != XML_NODE_KIND::text) return std::nullopt;
    return parse_int32(text.name);
}

// Drops the fraction toward zero, on both sides of it: 12.9 pixels become 12 and -12.9 become -12.
std::string pixels_truncated(std::int64_t emu) {
    return decimal_text(static_cast<std::int64_t>(std::trunc(static_cast<double>(emu) * kPixelsPerEmu)));
}

// The number of the first "w:cols" "w:num" of a section when it lies between 2 and 9, else 1.
int column_count(const DOCX_SECTION_PROPERTIES& properties) {
    for (const DOCX_SECTION_ITEM& item : properties.items) {
        const auto* node = std::get_if<0>(&item);
        if (node == nullptr || (*node)->name != "w:cols") continue;
        const std::optional<std::string_view> number = attribute_value(**node, "w:num");
        const std::optional<std::int32_t> count = number ? parse_int32(*number) : std::nullopt;
        // A count out of range is not clamped: 12 gives 1, not 9. The first "w:cols" decides even
        // when its number is missing or unreadable, since the loop returns here.
        return count && *count >= 2 && *count <= 9 ? *count : 1;
    }
    return 1;
}

// Adds the style attribute to a section tag that the caller has opened and closes itself. Width
// and height are both required; without them the margins are left out too, and the section falls
// back on the rules of the style sheets.
void write_section_style(std::string& out, const DOCX_SECTION_PROPERTIES& properties) {
    const auto size = get_page_size(properties);
    if (!size[0] || !size[1]) return;
    out += " style='width: " + escape_attribute_quotes(convert_measure(*size[0], MEASURE_KIND::twips)) +
           "; min-height: " + escape_attribute_quotes(convert_measure(*size[1], MEASURE_KIND::twips)) + ";";
    const auto margins = get_page_margins(properties);
    // margins_equal is true only when the four values exist, so margins[0] can be read here
    // without a further test. It compares text, so "720" and "0720" take the other branch, which
    // gives the same padding in four declarations.
    if (margins_equal(margins[0], margins[1], margins[2], margins[3])) {
        out += " padding: " + escape_attribute_quotes(convert_measure(*margins[0], MEASURE_KIND::twips)) + ";";
    } else {
        // The names must stay in the index order of the margins array: left, right, top, bottom.
        static constexpr const char* names[] = {" padding-left: ", " padding-right: ", " padding-top: ",
                                                " padding-bottom: "};
        for (int i = 0; i < 4; ++i)
            if (margins[i]) out += names[i] + escape_attribute_quotes(convert_measure(*margins[i], MEASURE_KIND::twips)) + ";";
    }
    out += "'";
}

// Writes " width='…' height='…'" from the two lengths of a VML style when both convert.
void write_vml_size(std::string& out, const CSS_PROPERTIES& style) {
    const auto width = style.find("width");
    const auto height = style.find("height");
    if (width == style.end() || height == style.end()) return;
    const std::optional<std::string> width_pixels = points_to_pixels(width->second);
    const std::optional<std::string> height_pixels = points_to_pixels(height->second);
    if (!width_pixels || !height_pixels) return;  // a length without a number leaves the size out
    out += " width='" + escape_attribute_quotes(*width_pixels) + "' height='" + escape_attribute_quotes(*height_pixels) +
           "'";
}

// An element without a style attribute gives an empty map, so callers can search it without a
// special case.
CSS_PROPERTIES parsed_style(const XML_NODE& element) {
    CSS_PROPERTIES style;
    if (const auto text = attribute_value(element, "style")) parse_inline_style(*text, style);
    return style;
}

// Vertical merges of a table: (row, cell) from 1 → 1 starts a merge, -1 continues one, n > 1 a
// start spanning n rows.
std::map<std::pair<int, int>, int> vertical_merges(const DOCX_TABLE& table) {
    // Keys count rows and cells from 1, and count cells, not grid columns. write_table_row looks
    // marks up by the same count, so the two must number rows and cells alike.
    std::map<std::pair<int, int>, int> marks;
    int row_number = 0;
    for (const DOCX_TABLE_ITEM& item : table.items) {
        const auto* row = std::get_if<0>(&item);
        if (row == nullptr) continue;
        ++row_number;
        int cell_number = 0;
        for (const DOCX_TABLE_ROW_ITEM& row_item : row->items) {
            const auto* cell = std::get_if<0>(&row_item);
            if (cell == nullptr) continue;
            ++cell_number;
            for (const DOCX_TABLE_CELL_ITEM& cell_item : cell->items) {
                const auto* properties = std::get_if<2>(&cell_item);
                if (properties == nullptr) continue;
                for (const DOCX_CELL_PROPERTIES_ITEM& property : properties->items) {
                    const auto* node = std::get_if<1>(&property);
                    if (node == nullptr || (*node)->name != "w:vMerge") continue;
                    const std::optional<std::string_view> value = attribute_value(**node, "w:val");
                    // A "w:vMerge" without attributes means continue. A continuation is marked
                    // only when the cell with the same number in the row above has a mark, which
                    // relies on rows being read from top to bottom. One with nothing above it
                    // stays unmarked and is written as an ordinary cell.
                    if (value == "restart")
                        marks[{row_number, cell_number}] = 1;
                    else if ((*node)->attributes.empty() || value == "continue")
                        if (marks.contains({row_number - 1, cell_number})) marks[{row_number, cell_number}] = -1;
                }
            }
        }
    }
    // Second pass, possible once the marks of the whole table are known: a start counts the
    // unbroken run of -1 marks below it. Restart, continue, continue in cell 2 of rows 1 to 3
    // gives 1, -1, -1 and then 3, -1, -1. Only values change here, so the iteration over the map
    // stays valid.
    for (auto& [key, mark] : marks) {
        if (mark != 1) continue;
        int span = 1;
        // A new restart below has a positive mark and a missing cell has none, so either ends the
        // span.
        for (auto below = marks.find({key.first + span, key.second}); below != marks.end() && below->second == -1;
             below = marks.find({key.first + span, key.second}))
            ++span;
        mark = span;
    }
    return marks;
}

// The first properties item counts; null means the cell has none, and both callers test for it.
const DOCX_CELL_PROPERTIES* cell_properties(const DOCX_TABLE_CELL& cell) {
    for (const DOCX_TABLE_CELL_ITEM& item : cell.items)
        if (const auto* properties = std::get_if<2>(&item)) return properties;
    return nullptr;
}

// "restart", "continue", or empty, of a cell's "w:hMerge".
std::string_view horizontal_merge(const DOCX_TABLE_CELL& cell) {
    const DOCX_CELL_PROPERTIES* properties = cell_properties(cell);
    if (properties == nullptr) return {};
    for (const DOCX_CELL_PROPERTIES_ITEM& item : properties->items) {
        const auto* node = std::get_if<1>(&item);
        if (node != nullptr && (*node)->name == "w:hMerge") return attribute_value(**node, "w:val").value_or("");
    }
    return {};
}

}  // namespace

// One missing margin makes the result false, even when the four are missing together. A caller may
// therefore read the values after a true result.
bool margins_equal(std::optional<std::string_view> left, std::optional<std::string_view> right,
                   std::optional<std::string_view> top, std::optional<std::string_view> bottom) {
    return left && right && top && bottom && *left == *right && *left == *top && *left == *bottom;
}

CDocxHtmlWriter::CDocxHtmlWriter(const CDocxMainPart& main_part, const COoxmlPackage& package,
                                 const std::list<DOCX_SECTION>& sections)
    : main_part_(main_part), package_(package), sections_(sections) {}

// With null run_ids the spans get no ids. The table counter and the set of written header and
// footer parts start over, so table ids begin again at tbl-1 and a part carries its run ids at its
// first appearance in this page.
std::string CDocxHtmlWriter::write_page(const RUN_ID_MAP* run_ids) {
    table_counter_ = 0;
    run_ids_ = run_ids;
    written_parts_.clear();
    // The head goes in front of the body in place: a long document's page is never held twice.
    std::string page = write_sections();
    std::string head = "<!doctype html>\n<html><head><meta charset='utf-8'>";
    head += kPreviewSecurityPolicy;
    head += "<link rel='stylesheet' href='docx.css'>\n<style>\n";
    // Must come after write_sections: the used table classes and the borders of single tables
    // reach the style sheet while the body is written. Writing it earlier would lose those rules.
    head += style_sheet_.write();
    head += "</style>\n<script src='docx.js'></script></head>\n<body>\n";
    page.insert(0, head);
    page += "</body>";
    return page;
}

std::string CDocxHtmlWriter::write_sections() {
    std::string out = "<div class='docx-wrapper'>\n";
    // The page seldom outgrows the part's XML: room made for that once keeps a long document's
    // body from being copied at every doubling, and memory never written to is never touched.
    out.reserve(main_part_.head.bytes.size());
    for (const DOCX_SECTION& section : sections_)
        write_section(out, section);
    out += "</div>\n";
    return out;
}

// Footnote numbering is per section: the list is emptied here, filled by the references met while
// the header and blocks are written, and turned into the ordered list after the article. The list
// can therefore not be moved in front of the blocks.
void CDocxHtmlWriter::write_section(std::string& out, const DOCX_SECTION& section) {
    footnote_ids_.clear();
    out += "<section class='docx'";
    write_section_style(out, *section.properties);
    out += ">\n";
    write_header_footer(out, "header", {section.first_page_header, section.header, section.even_page_header});
    const int columns = column_count(*section.properties);
    if (columns == 1) {
        out += "<article>\n";
    } else {
        out += "<article style='column-count:";
        append_decimal(out, columns);
        out += ";'>";
    }
    for (const DOCX_BLOCK* block : section.blocks)
        write_block(out, *block);
    out += "</article>\n";
    // The list's own numbering has to agree with the superscripts. References to ids 7 and 3, in
    // that order, show 1 and 2, and the list holds note 7 and then note 3. An id referred to twice
    // is listed twice for the same reason.
    if (!footnote_ids_.empty()) {
        out += "<ol>\n";
        // Footnotes may refer to footnotes again; only the section's own list is walked.
        const std::vector<std::string_view> ids = footnote_ids_;
        for (const std::string_view id : ids) {
            out += "<li>\n";
            // An id without a footnote still leaves an empty list item, which keeps the later
            // items in step with their superscripts.
            if (const auto note = main_part_.footnotes.footnotes.find(id); note != main_part_.footnotes.footnotes.end())
                write_story(out, note->second.items);
            out += "</li>\n";
        }
        out += "</ol>\n";
    }
    write_header_footer(out, "footer", {section.first_page_footer, section.footer, section.even_page_footer});
    out += "</section>\n";
}

// Every header (footer) part the section shows on some page, each once: the page has one place for
// them, and units of first-page and even-page parts are shown too. A part that an earlier section
// showed already is written again without run ids, so that each id names one element.
void CDocxHtmlWriter::write_header_footer(std::string& out, std::string_view tag,
                                          std::initializer_list<const CDocxHeaderFooterPart*> parts) {
    // Parts are compared by address, and the order of the arguments is kept. A null pointer means
    // that the section has no part of that kind.
    std::vector<const CDocxHeaderFooterPart*> shown;
    for (const CDocxHeaderFooterPart* part : parts)
        if (part != nullptr && std::find(shown.begin(), shown.end(), part) == shown.end()) shown.push_back(part);
    if (shown.empty()) return;
    out.append("<").append(tag).append(">\n");
    // write_run reads the member run_ids_, so switching the ids off for a repeated part means
    // setting it to null for that part. The saved pointer has to be put back after the loop, or
    // the body that follows a header would lose its ids.
    const RUN_ID_MAP* run_ids = run_ids_;
    for (const CDocxHeaderFooterPart* part : shown) {
        // insert reports true in second the first time a part is met. Headers and footers share
        // the set, and it lasts for the whole page.
        run_ids_ = written_parts_.insert(part).second ? run_ids : nullptr;
        write_story(out, part->body.items);
    }
    run_ids_ = run_ids;
    out.append("</").append(tag).append(">\n");
}

void CDocxHtmlWriter::write_story(std::string& out, const std::vector<DOCX_BLOCK>& blocks) {
    for (const DOCX_BLOCK& block : blocks)
        write_block(out, block);
}

// Block kinds other than paragraph and table produce no output.
void CDocxHtmlWriter::write_block(std::string& out, const DOCX_BLOCK& block) {
    if (const auto* paragraph = std::get_if<0>(&block))
        write_paragraph(out, *paragraph);
    else if (const auto* table = std::get_if<1>(&block))
        write_table(out, *table);
}

// Goes through the items twice. The properties (alternative 5) belong into the opening tag, so
// they are looked for first, wherever they stand; the second pass writes the content in document
// order and skips them.
void CDocxHtmlWriter::write_paragraph(std::string& out, const DOCX_PARAGRAPH& paragraph) {
    out += "<p";
    for (const DOCX_PARAGRAPH_ITEM& item : paragraph.items)
        if (const auto* properties = std::get_if<5>(&item)) out += make_paragraph_attributes(style_sheet_, *properties);
    out += ">\n";
    for (const DOCX_PARAGRAPH_ITEM& item : paragraph.items) {
        switch (item.index()) {
        case 0: write_run(out, std::get<0>(item)); break;
        case 1: write_complex_field(out, std::get<1>(item)); break;
        case 2: write_simple_field(out, std::get<2>(item)); break;
        case 3: write_hyperlink(out, std::get<3>(item)); break;
        case 4: write_smart_tag(out, std::get<4>(item)); break;
        default: break;
        }
    }
    out += "</p>\n";
}

void CDocxHtmlWriter::write_run(std::string& out, const DOCX_RUN& run) {
    out += "<span";
    if (run_ids_ != nullptr) {
        // Runs are looked up by address, so the map must have been built from the very DOCX_RUN
        // objects being written; an equal copy is not found. A run missing from the map is written
        // without an id.
        if (const auto id = run_ids_->find(&run); id != run_ids_->end()) {
            out += " id='r";
            append_hex(out, id->second);
            out += "'";
        }
    }
    // Alternative 5 holds the run's properties, which must be written before the opening tag is
    // closed; the loop below passes over them.
    for (const DOCX_RUN_ITEM& item : run.items)
        if (const auto* properties = std::get_if<5>(&item)) out += make_run_attributes(*properties);
    out += ">";
    for (const DOCX_RUN_ITEM& item : run.items) {
        switch (item.index()) {
        case 0: write_run_item(out, *std::get<0>(item)); break;
        case 1: write_vml_picture(out, std::get<1>(item)); break;
        case 2: write_drawing(out, std::get<2>(item)); break;
        case 3: write_embedded_object(out, std::get<3>(item)); break;
        case 4: {
            // The branches are alternative forms of the same content, so one of them is written.
            // The first choice wins wherever it stands among the branches, and the fallback serves
            // only when there is no choice at all.
            const DOCX_ALTERNATE_CONTENT& content = std::get<4>(item);
            const DOCX_CHOICE* choice = nullptr;
            const DOCX_FALLBACK* fallback = nullptr;
            for (const DOCX_ALTERNATE_CONTENT_ITEM& branch : content.items) {
                // The null tests keep the first branch of either kind; later ones are ignored.
                if (choice == nullptr) choice = std::get_if<0>(&branch);
                if (fallback == nullptr) fallback = std::get_if<1>(&branch);
            }
            if (choice != nullptr) {
                for (const DOCX_DRAWING& drawing : choice->items)
                    write_drawing(out, drawing);
            } else if (fallback != nullptr) {
                for (const DOCX_PICTURE& picture : fallback->items)
                    write_vml_picture(out, picture);
            }
            break;
        }
        default: break;
        }
    }
    out += "</span>";
}

// Elements not named here add nothing. A run that holds just a "w:fldChar" therefore ends up as an
// empty span.
void CDocxHtmlWriter::write_run_item(std::string& out, const XML_NODE& node) {
    const std::string_view name = node.name;
    if (name == "w:t") {
        // Widened, because blanks at the edge of a run separate words: "one " followed by a run
        // "two" would otherwise join up.
        write_element_text(out, node, true);
    } else if (name == "w:tab") {
        // HTML collapses a tab to a single space, so it gets a span of its own that preserves
        // white space.
        out += "<span style='white-space: pre;'>\t</span>";
    } else if (name == "w:br") {
        out += "<br/>";
    } else if (name == "w:sym") {
        write_symbol(out, node);
    } else if (name == "w:footnoteReference") {
        write_footnote_reference(out, node);
    } else if (name == "w:instrText") {
        write_element_text(out, node, false);
    }
}

// Written as a decimal character reference: code point 0x2022 becomes the reference with number
// 8226. Zero stands for a symbol without a usable code and writes nothing.
void CDocxHtmlWriter::write_symbol(std::string& out, const XML_NODE& symbol) {
    const std::uint32_t code_point = symbol_code_point(symbol);
    if (code_point == 0) return;
    out += "&#";
    append_decimal(out, code_point);
    out += ";";
}

// The number shown is the size of the list after the append, so the first reference of a section
// shows 1. A reference without an id takes no number. The list holds views of the attribute text,
// which must outlive the writing of the section.
void CDocxHtmlWriter::write_footnote_reference(std::string& out, const XML_NODE& reference) {
    const std::optional<std::string_view> id = attribute_value(reference, "w:id");
    if (!id) return;
    footnote_ids_.push_back(*id);
    out += "<sup>";
    append_decimal(out, static_cast<std::int64_t>(footnote_ids_.size()));
    out += "</sup>";
}

// Items up to and including the run with the "separate" mark are the field's code and are skipped;
// what follows is its stored result. For begin, code, separate, "3", end, the page gets a span
// with 3 and an empty span for the end run. A field without a "separate" mark shows nothing.
void CDocxHtmlWriter::write_complex_field(std::string& out, const DOCX_COMPLEX_FIELD& field) {
    bool shown = false;
    for (const DOCX_FIELD_ITEM& item : field.items) {
        if (!shown) {
            const auto* run = std::get_if<0>(&item);
            shown = run != nullptr && first_field_character(*run) == "separate";
            continue;
        }
        if (const auto* run = std::get_if<0>(&item)) {
            write_run(out, *run);
            continue;
        }
        DOCX_HYPERLINK hyperlink{std::get<1>(item), {}};
        if (collect_paragraph_runs(hyperlink).empty()) write_hyperlink(out, hyperlink);
    }
}

// Writes the content alone, without an anchor element, so the text of a link appears but cannot be
// followed.
void CDocxHtmlWriter::write_hyperlink(std::string& out, const DOCX_HYPERLINK& hyperlink) {
    for (const DOCX_HYPERLINK_ITEM& item : hyperlink.items) {
        if (const auto* run = std::get_if<0>(&item))
            write_run(out, *run);
        else if (const auto* field = std::get_if<1>(&item))
            write_complex_field(out, *field);
        else
            write_simple_field(out, std::get<2>(item));
    }
}

void CDocxHtmlWriter::write_simple_field(std::string& out, const DOCX_SIMPLE_FIELD& field) {
    for (const DOCX_RUN& run : field.items)
        write_run(out, run);
}

// Smart tags can contain smart tags, so the function calls itself; the tags leave no trace in the
// page, only their runs do.
void CDocxHtmlWriter::write_smart_tag(std::string& out, const DOCX_SMART_TAG& tag) {
    for (const DOCX_SMART_TAG_ITEM& item : tag.items) {
        if (const auto* run = std::get_if<0>(&item))
            write_run(out, *run);
        else
            write_smart_tag(out, std::get<1>(item));
    }
}

// ---- Tables ------------------------------------------------------------------------------------

void CDocxHtmlWriter::write_table(std::string& out, const DOCX_TABLE& table) {
    out += "<table";
    CSS_PROPERTIES style;
    // Kept apart from the other declarations because borders also become a style-sheet rule for
    // the table's cells, which an inline style on the table element cannot reach.
    CSS_PROPERTIES borders;
    std::string_view style_id;
    const XML_NODE_GROUP* grid = nullptr;
    for (const DOCX_TABLE_ITEM& item : table.items) {
        if (const auto* group = std::get_if<2>(&item); group != nullptr && grid == nullptr) grid = group;
    }
    for (const DOCX_TABLE_ITEM& item : table.items) {
        const auto* properties = std::get_if<1>(&item);
        if (properties == nullptr) continue;
        for (const DOCX_TABLE_PROPERTIES_ITEM& property : properties->items) {
            if (property.index() == 1) {
                borders_to_css(borders, *std::get<1>(property).node);
            } else if (property.index() == 2) {
                if (const auto width = attribute_value(*std::get<2>(property).node, "w:w"))
                    style["margin-left"] = convert_measure(*width, MEASURE_KIND::twips);
            } else if (property.index() == 3) {
                // The remaining properties arrive as plain nodes and are told apart by name.
                const XML_NODE& node = *std::get<3>(property);
                const std::optional<std::string_view> value = attribute_value(node, "w:val");
                if (node.name == "w:tblW") {
                    const std::optional<std::string_view> type = attribute_value(node, "w:type");
                    const std::optional<std::string_view> width = attribute_value(node, "w:w");
                    // A missing type counts as twips. With "pct" the number is in fiftieths of a
                    // percent, so 5000 means 100 percent. With "auto" the width is left to the
                    // browser, whatever "w:w" says.
                    if (type != "auto" && width)
                        style["width"] = convert_measure(*width, type == "pct" ? MEASURE_KIND::fiftieths_of_percent
                                                                                : MEASURE_KIND::twips);
                } else if (node.name == "w:tblStyle") {
                    if (value) style_id = *value;
                } else if (node.name == "w:jc") {
                    if (value) style["text-align"] = justification_to_text_align(*value);
                }
            }
        }
        // The first properties group decides; later ones are not read.
        break;
    }
    // The prefix "t" matches the selectors of the table style rules. The class is also recorded as
    // used, since the style sheet writes rules only for recorded classes.
    if (!style_id.empty()) {
        out += " class='t" + escape_attribute_quotes(style_id) + "'";
        style_sheet_.used_table_classes.insert("t" + std::string(style_id));
    }
    if (!style.empty()) {
        std::string declarations;
        for (const CSS_PROPERTIES* map : {&style, &borders})
            for (const auto& [name, value] : *map)
                declarations += name + ": " + value + ";";
        // The declarations carry text from the document, and the attribute is delimited by single
        // quotes, so quotes are escaped once over the joined text.
        out += " style='" + escape_attribute_quotes(declarations) + "'";
    }
    if (!borders.empty()) {
        // Counted up before use, so the first table with borders is tbl-1; tables without borders
        // take no number. Nested tables are reached later, through the rows, and get higher
        // numbers than the table around them.
        const std::string id = "tbl-" + decimal_text(++table_counter_);
        out += " id='" + id + "'";
        // The selector also matches the cells of tables nested inside this one. A nested table's
        // rule has the same weight but is added later, because this one is added before the rows
        // are written, so it can override the outer borders.
        style_sheet_.table_rules.push_back({"table#" + id + " th, table#" + id + " td", borders});
    }
    out += ">\n";
    if (grid != nullptr) write_table_grid(out, *grid);
    // Covers this table's own rows; a nested table works out its merges in its own call.
    const auto merges = vertical_merges(table);
    int row_number = 0;
    for (const DOCX_TABLE_ITEM& item : table.items)
        if (const auto* row = std::get_if<0>(&item)) write_table_row(out, *row, ++row_number, merges);
    out += "</table>\n";
}

void CDocxHtmlWriter::write_table_grid(std::string& out, const XML_NODE_GROUP& grid) {
    out += "<colgroup>";
    for (const XML_NODE* column : grid.children) {
        if (column == nullptr || !is_named(*column, "w:gridCol")) continue;
        if (const auto width = attribute_value(*column, "w:w"))
            out += "<col style='width: " + escape_attribute_quotes(convert_measure(*width, MEASURE_KIND::twips)) + ";'/>";
    }
    out += "</colgroup>\n";
}

void CDocxHtmlWriter::write_table_row(std::string& out, const DOCX_TABLE_ROW& row, int row_number,
                                      const std::map<std::pair<int, int>, int>& merges) {
    out += "<tr";
    for (const DOCX_TABLE_ROW_ITEM& item : row.items) {
        if (const auto* properties = std::get_if<1>(&item)) {
            out += make_row_attributes(*properties);
            break;
        }
    }
    out += ">\n";
    // Gathered first so that an index counts cells alone, as vertical_merges does, and so that the
    // search for a column span can look ahead.
    std::vector<const DOCX_TABLE_CELL*> cells;
    for (const DOCX_TABLE_ROW_ITEM& item : row.items)
        if (const auto* cell = std::get_if<0>(&item)) cells.push_back(cell);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // The index starts at 0 and the keys at 1, so the third cell of row 2 is looked up as (2,
        // 3).
        const auto mark = merges.find({row_number, static_cast<int>(i) + 1});
        // The cell above already covers this place through its rowspan; writing the cell as well
        // would push the rest of the row to the right.
        if (mark != merges.end() && mark->second == -1) continue;
        const std::string_view merge = horizontal_merge(*cells[i]);
        if (merge == "continue") continue;
        int column_span = 1;
        // Restart, continue, continue, plain gives a span of 3. The index i is not advanced here:
        // the two continued cells are dropped by the test above when the outer loop reaches them,
        // and the plain cell is written next.
        if (merge == "restart")
            while (i + column_span < cells.size() && horizontal_merge(*cells[i + column_span]) == "continue")
                ++column_span;
        write_table_cell(out, *cells[i], mark != merges.end() ? mark->second : 0, column_span);
    }
    out += "</tr>\n";
}

void CDocxHtmlWriter::write_table_cell(std::string& out, const DOCX_TABLE_CELL& cell, int row_span, int column_span) {
    out += "<td";
    // 0 means that the cell is in no vertical merge and 1 that a merge starts here but nothing
    // continues it; neither needs the attribute.
    if (row_span > 1) {
        out += " rowspan=";
        append_decimal(out, row_span);
    }
    if (const DOCX_CELL_PROPERTIES* properties = cell_properties(cell)) out += make_cell_attributes(*properties);
    if (column_span > 1) {
        out += " colspan=";
        append_decimal(out, column_span);
    }
    out += ">\n";
    for (const DOCX_TABLE_CELL_ITEM& item : cell.items) {
        if (const auto* paragraph = std::get_if<0>(&item))
            write_paragraph(out, *paragraph);
        else if (const auto* table = std::get_if<1>(&item))
            write_table(out, *table);
    }
    out += "</td>\n";
}

// ---- Drawings, pictures and VML shapes ---------------------------------------------------------

const RELATIONSHIP* CDocxHtmlWriter::find_relationship(std::string_view id) const {
    // The result points into the relationship map, so it is valid only as long as that entry
    // exists.
    const auto relationship = main_part_.relationships.find(std::string(id));
    return relationship != main_part_.relationships.end() ? &relationship->second : nullptr;
}

// Returns the path of an image within the package, or nothing when the relationship is missing, is
// of another type, has no target or names a part the archive does not hold. Comparing just the end
// of the type accepts different namespace prefixes in front of it.
std::optional<std::string> CDocxHtmlWriter::image_source(std::string_view relationship_id) const {
    const RELATIONSHIP* relationship = find_relationship(relationship_id);
    if (relationship == nullptr || !relationship->type.ends_with("/image") || relationship->target.empty())
        return std::nullopt;
    // Targets are attribute values as written; the package names its parts in plain characters.
    const std::string target = decode_xml_string(relationship->target, true);
    // A leading slash means the root of the package, while archive entries are named without it:
    // "/word/media/a.png" is looked up as "word/media/a.png". Other targets are relative to the
    // main part's folder.
    const std::string path = target.starts_with('/') ? target.substr(1) : resolve_part_path(main_part_.folder, target);
    if (find_zip_entry(package_.archive, path) == nullptr) return std::nullopt;
    // The lookup needs the decoded path and the page an escaped one, so the escaping comes last.
    return xml_escape(path);
}

void CDocxHtmlWriter::write_drawing(std::string& out, const DOCX_DRAWING& drawing) {
    for (const DOCX_DRAWING_FRAME& frame : drawing.items) {
        const bool anchored = frame.node->name == "wp:anchor";
        if (!anchored && frame.node->name != "wp:inline") continue;
        // The relative box is the reference for the absolutely positioned shapes inside it;
        // without it their offsets would count from some outer element.
        if (anchored) out += "<div style='position:relative;'>";
        // An anchor placed by alignment has no "wp:posOffset", and its offset then counts as 0.
        const std::int64_t x =
            element_integer(find_xml_path(frame.node, {"wp:positionH", "wp:posOffset"})).value_or(0);
        const std::int64_t y =
            element_integer(find_xml_path(frame.node, {"wp:positionV", "wp:posOffset"})).value_or(0);
        for (const DOCX_DRAWING_FRAME_ITEM& item : frame.items) {
            const auto* graphic = std::get_if<1>(&item);
            if (graphic == nullptr) continue;
            if (anchored)
                write_anchored_graphics(out, *graphic, x, y);
            else
                write_inline_graphics(out, *graphic);
        }
        if (anchored) out += "</div>";
    }
}

void CDocxHtmlWriter::write_inline_graphics(std::string& out, const DOCX_GRAPHIC& graphic) {
    // The texts stand in a list of their own, in the order of the shapes, so the iterator moves on
    // only at a shape. For picture, shape, picture, shape, the first text goes to the second item
    // and the second text to the fourth. Shapes left over when the texts run out are skipped.
    auto shape_text = graphic.shape_texts.begin();
    for (const DML_GRAPHIC_ITEM& item : graphic.graphic.items) {
        if (item.index() == 2) {
            write_picture(out, *std::get<2>(item));
        } else if (item.index() == 3 && shape_text != graphic.shape_texts.end()) {
            write_text_box(out, *shape_text++);
        }
    }
}

void CDocxHtmlWriter::write_anchored_graphics(std::string& out, const DOCX_GRAPHIC& graphic, std::int64_t x,
                                              std::int64_t y) {
    auto shape_text = graphic.shape_texts.begin();
    for (const DML_GRAPHIC_ITEM& item : graphic.graphic.items) {
        if (item.index() == 2) {
            write_picture(out, *std::get<2>(item));
            continue;
        }
        // The same pairing of shapes and texts as in write_inline_graphics: the iterator must
        // advance exactly once for a shape that is written.
        if (item.index() != 3 || shape_text == graphic.shape_texts.end()) continue;
        out += "<div style='position:absolute;";
        // Without a transform the box is still absolute but gets no offset or size, so its content
        // determines how large it is.
        if (const XML_NODE* transform = find_xml_path(std::get<3>(item), {"wps:spPr", "a:xfrm"})) {
            const ShapeTransform placement = read_transform(*transform);
            // Added up in EMU, before the conversion, so that the fraction is cut off once: 0.6
            // and 0.6 pixels give 1, whereas cutting them singly would give 0. The sum is 64 bits
            // wide, so two large offsets do not overflow.
            const std::int64_t left = x + placement.off_x.value_or(0);
            const std::int64_t top = y + placement.off_y.value_or(0);
            if (left != 0) out += "left:" + pixels_truncated(left) + "px;";
            if (top != 0) out += "top:" + pixels_truncated(top) + "px;";
            // A size of zero is left out like a missing one, since a box of no width would squeeze
            // its text.
            if (placement.ext_cx.value_or(0) != 0) out += "width:" + pixels_truncated(*placement.ext_cx) + "px;";
            if (placement.ext_cy.value_or(0) != 0) out += "height:" + pixels_truncated(*placement.ext_cy) + "px;";
        }
        out += "'>";
        write_text_box(out, *shape_text++);
        out += "</div>";
    }
}

void CDocxHtmlWriter::write_picture(std::string& out, const XML_NODE& picture) {
    const XML_NODE* blip = find_xml_path(&picture, {"pic:blipFill", "a:blip"});
    const std::optional<std::string_view> embed = blip != nullptr ? attribute_value(*blip, "r:embed") : std::nullopt;
    // The early returns come before the first output, so a picture without an embedded image
    // leaves no half-written tag.
    if (!embed) return;
    const std::optional<std::string> source = image_source(*embed);
    if (!source) return;
    out += "<img src='" + *source + "'";
    if (const XML_NODE* extent = find_xml_path(&picture, {"pic:spPr", "a:xfrm", "a:ext"})) {
        const auto cx = attribute_value(*extent, "cx");
        const auto cy = attribute_value(*extent, "cy");
        const std::optional<std::int32_t> width = cx ? parse_int32(*cx) : std::nullopt;
        const std::optional<std::int32_t> height = cy ? parse_int32(*cy) : std::nullopt;
        // Both lengths or neither: with one missing or unreadable, the browser uses the image's
        // natural size.
        if (width && height) {
            out += " width='" + fixed_text(*width * kPixelsPerEmu, 0) + "' height='" +
                   fixed_text(*height * kPixelsPerEmu, 0) + "'";
        }
    }
    out += "/>";
}

void CDocxHtmlWriter::write_text_box(std::string& out, const DOCX_SHAPE_TEXT& shape_text) {
    for (const DOCX_TEXT_BOX& text_box : shape_text.items)
        write_vml_text_box(out, text_box);
}

// Serves text boxes of both kinds, VML ones directly and those of drawings through write_text_box.
// Paragraphs inside may hold further drawings, so this can be entered again before it returns.
void CDocxHtmlWriter::write_vml_text_box(std::string& out, const DOCX_TEXT_BOX& text_box) {
    for (const DOCX_TEXT_BOX_ITEM& item : text_box.items) {
        if (const auto* paragraph = std::get_if<0>(&item))
            write_paragraph(out, *paragraph);
        else
            write_table(out, std::get<1>(item));
    }
}

// The name of the attribute with the relationship id differs between callers, so it is passed in.
// The result tells whether an image was written; on false, out is unchanged.
bool CDocxHtmlWriter::write_vml_image(std::string& out, const XML_NODE& image_data, std::string_view id_attribute,
                                      const CSS_PROPERTIES& style) {
    const std::optional<std::string_view> id = attribute_value(image_data, id_attribute);
    const std::optional<std::string> source = id ? image_source(*id) : std::nullopt;
    if (!source) return false;
    out += "<img src='" + *source + "'";
    write_vml_size(out, style);
    out += " align='middle'/>";
    return true;
}

void CDocxHtmlWriter::write_vml_picture(std::string& out, const DOCX_PICTURE& picture) {
    for (const DOCX_PICTURE_ITEM& item : picture.items) {
        if (item.index() == 1) {
            write_vml_shape(out, std::get<1>(item));
        } else if (item.index() == 3) {
            const XML_NODE& image = *std::get<3>(item);
            const XML_NODE* image_data = find_xml_child(image, "v:imagedata");
            // The first image that can be written ends the picture. One that cannot be found does
            // not, so a later item still has its chance.
            if (image_data != nullptr && write_vml_image(out, *image_data, "r:pict", parsed_style(image))) return;
        }
    }
}

void CDocxHtmlWriter::write_vml_shape(std::string& out, const VML_SHAPE& shape) {
    // A shape without items would leave an empty box, so it is dropped along with its fill colour.
    if (shape.items.empty()) return;
    const CSS_PROPERTIES style = parsed_style(*shape.node);
    out += "<div style='position:relative;'><div";
    std::string declarations;
    const auto width = style.find("width");
    const auto height = style.find("height");
    if (width != style.end() && height != style.end())
        declarations += "width:" + width->second + ";height:" + height->second + ";";
    const auto position = style.find("position");
    const auto margin_left = style.find("margin-left");
    const auto margin_top = style.find("margin-top");
    // Margins are taken as the shape's position only when it is absolute and both are given;
    // otherwise the box stays in the normal flow of the page.
    if (position != style.end() && position->second == "absolute" && margin_left != style.end() &&
        margin_top != style.end())
        declarations += "margin-left:" + convert_measure(margin_left->second, MEASURE_KIND::twips) +
                        ";margin-top:" + convert_measure(margin_top->second, MEASURE_KIND::twips) + ";";
    if (const auto fill = attribute_value(*shape.node, "fillcolor"))
        declarations += "background-color:" + normalize_color(*fill, "black") + ";";
    if (!declarations.empty()) out += " style='" + escape_attribute_quotes(declarations) + "'";
    out += ">";
    // Shows one content per shape: the first text box or "v:imagedata" ends the loop, even if the
    // image behind it could not be written. Other nodes before it are passed over.
    for (const VML_SHAPE_ITEM& item : shape.items) {
        if (const auto* text_box = std::get_if<0>(&item)) {
            write_vml_text_box(out, *text_box);
            break;
        }
        const XML_NODE& node = *std::get<1>(item);
        if (node.name != "v:imagedata") continue;
        write_vml_image(out, node, "r:id", style);
        break;
    }
    out += "</div></div>";
}

// An embedded object appears as the picture that its shape carries. There is no stop after the
// first one, so an object with two such shapes gives two images, and one without "v:imagedata"
// gives none.
void CDocxHtmlWriter::write_embedded_object(std::string& out, const DOCX_EMBEDDED_OBJECT& object) {
    for (const DOCX_EMBEDDED_OBJECT_ITEM& item : object.items) {
        const auto* shape = std::get_if<1>(&item);
        if (shape == nullptr) continue;
        if (const XML_NODE* image_data = find_xml_child(*shape->node, "v:imagedata"))
            write_vml_image(out, *image_data, "r:id", parsed_style(*shape->node));
    }
}

}  // namespace qelt
