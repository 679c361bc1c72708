#pragma once
// The body of the Word preview page: one section element per section of the document with its
// header, footer and footnotes, and the paragraphs, runs, fields, tables, drawings, pictures and
// text boxes of the Word model. Runs that the processor numbered carry their element id, through
// which the editor marks a unit and a double-click finds one. The writer reads the model and never
// changes it; the style sheet collects the classes the body uses.

#include <cstdint>
#include <list>
#include <map>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/word/docx_preview_style_sheet.h"
#include "office/word/docx_document.h"

namespace qelt {

// The element id of each numbered run.
using RUN_ID_MAP = std::unordered_map<const DOCX_RUN*, std::uint32_t>;

// True when all four margins (left, right, top, bottom) are present and written alike.
bool margins_equal(std::optional<std::string_view> left, std::optional<std::string_view> right,
                   std::optional<std::string_view> top, std::optional<std::string_view> bottom);

class CDocxHtmlWriter {
public:
    // Over the main part and its sections; images are written only for parts of `package`.
    CDocxHtmlWriter(const CDocxMainPart& main_part, const COoxmlPackage& package,
                    const std::list<DOCX_SECTION>& sections);

    CDocxStyleSheet& style_sheet() { return style_sheet_; }

    // The whole page with its style sheet and script: the body is written first, so that its
    // classes select the style rules.
    std::string write_page(const RUN_ID_MAP* run_ids);
    std::string write_sections();

    void write_story(std::string& out, const std::vector<DOCX_BLOCK>& blocks);
    void write_paragraph(std::string& out, const DOCX_PARAGRAPH& paragraph);
    void write_run(std::string& out, const DOCX_RUN& run);
    void write_complex_field(std::string& out, const DOCX_COMPLEX_FIELD& field);
    void write_hyperlink(std::string& out, const DOCX_HYPERLINK& hyperlink);
    void write_simple_field(std::string& out, const DOCX_SIMPLE_FIELD& field);
    void write_smart_tag(std::string& out, const DOCX_SMART_TAG& tag);

    void write_table(std::string& out, const DOCX_TABLE& table);

    void write_drawing(std::string& out, const DOCX_DRAWING& drawing);
    void write_picture(std::string& out, const XML_NODE& picture);
    void write_vml_picture(std::string& out, const DOCX_PICTURE& picture);
    void write_vml_shape(std::string& out, const VML_SHAPE& shape);
    void write_embedded_object(std::string& out, const DOCX_EMBEDDED_OBJECT& object);

    // The relationship of the main part with that id, or none.
    const RELATIONSHIP* find_relationship(std::string_view id) const;
    // The package part that an image relationship names, as the page's relative URL; none when
    // the relationship is missing, not an image, external or names no part of the package, so
    // that the page never loads anything but the document's own parts.
    std::optional<std::string> image_source(std::string_view relationship_id) const;

private:
    void write_section(std::string& out, const DOCX_SECTION& section);
    void write_header_footer(std::string& out, std::string_view tag,
                             std::initializer_list<const CDocxHeaderFooterPart*> parts);
    void write_block(std::string& out, const DOCX_BLOCK& block);
    void write_run_item(std::string& out, const XML_NODE& node);
    void write_symbol(std::string& out, const XML_NODE& symbol);
    void write_footnote_reference(std::string& out, const XML_NODE& reference);
    void write_inline_graphics(std::string& out, const DOCX_GRAPHIC& graphic);
    void write_anchored_graphics(std::string& out, const DOCX_GRAPHIC& graphic, std::int64_t x, std::int64_t y);
    void write_text_box(std::string& out, const DOCX_SHAPE_TEXT& shape_text);
    void write_vml_text_box(std::string& out, const DOCX_TEXT_BOX& text_box);
    bool write_vml_image(std::string& out, const XML_NODE& image_data, std::string_view id_attribute,
                         const CSS_PROPERTIES& style);
    void write_table_grid(std::string& out, const XML_NODE_GROUP& grid);
    void write_table_row(std::string& out, const DOCX_TABLE_ROW& row, int row_number,
                         const std::map<std::pair<int, int>, int>& merges);
    void write_table_cell(std::string& out, const DOCX_TABLE_CELL& cell, int row_span, int column_span);

    const CDocxMainPart& main_part_;
    const COoxmlPackage& package_;
    const std::list<DOCX_SECTION>& sections_;
    CDocxStyleSheet style_sheet_;
    const RUN_ID_MAP* run_ids_ = nullptr;
    std::vector<std::string_view> footnote_ids_;
    int table_counter_ = 0;
    std::set<const CDocxHeaderFooterPart*> written_parts_;
};

}  // namespace qelt
