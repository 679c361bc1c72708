// The text body writer of slide shapes, notes and table cells: one block per paragraph with its
// alignment class, line height and spacing, its bullet first and then its runs.

#include "preview/text_body.h"

#include "office/xml_document.h"
#include "office/xml_text.h"
#include "preview/element_attributes.h"
#include "preview/list_styles.h"
#include "preview/number_text.h"
#include "preview/svg_generator.h"

#include <vector>

namespace qelt {

namespace {

// Turns a text body into HTML, one div per paragraph. render_text_body gathers the surroundings of
// the text once in a TEXT_CONTEXT and hands it to the helpers here and to the bullet and run
// writers. For each paragraph written_items picks the items first, because the first run among
// them gives the size that a percentage line height needs. line_height and add_spacing then fill
// one property map, which format_css_properties turns into the style attribute ahead of the
// content.
std::string points(std::int32_t hundredths) { return decimal_text(hundredths / 100) + "pt"; }

// The items the run writer writes: runs, fields and line breaks, in document order.
std::vector<const DML_PARAGRAPH_ITEM*> written_items(const DML_PARAGRAPH& paragraph) {
    // Pointers into paragraph.items, not copies: render_run looks an item up in run_ids by its
    // address, so a copied item would lose its id.
    std::vector<const DML_PARAGRAPH_ITEM*> items;
    for (const DML_PARAGRAPH_ITEM& item : paragraph.items) {
        if (item.index() == 2 && std::get<2>(item)->name != "a:br") continue;
        items.push_back(&item);
    }
    return items;
}

// Points from "a:spcPts"; else a percentage of the first run's size in pixels, where the size
// is known in pixels.
std::optional<std::string> line_height(const CSvgGenerator::TEXT_CONTEXT& text, const DML_PARAGRAPH& paragraph,
                                       const DML_RUN* first_run, std::int64_t level) {
    const XML_NODE* spacing = find_xml_path(paragraph.node, {"a:pPr", "a:lnSpc"});
    if (!spacing) return std::nullopt;
    // A fixed spacing decides alone: when its value can't be read there is no line height, even if
    // a percentage is present. Points are cut to whole numbers, so 1250 gives 12pt.
    if (const XML_NODE* fixed = find_xml_child(*spacing, "a:spcPts")) {
        const auto value = attribute_int(fixed, "val");
        return value ? std::optional<std::string>(points(*value)) : std::nullopt;
    }
    const auto percent = attribute_int(find_xml_child(*spacing, "a:spcPct"), "val");
    if (!percent || !first_run) return std::nullopt;
    const std::string size = get_font_size(text.part, *first_run->node, text.body.node, level, text.kind);
    if (!size.ends_with("px")) return std::nullopt;
    const std::int64_t pixels = parse_int32(size).value_or(0);
    // 64 bits: a large size times a large percentage overflows 32. A product beyond 64 bits
    // belongs to no slide that can be shown: no line height then.
    std::int64_t product = 0;
    // A percentage of 100000 gives 1.15 times the font size. For 20px: 20 * 100000 * 276 /
    // 24000000 = 23px; with 90000 the result is 20.7, cut to 20px. Dividing last keeps the
    // fraction until the end.
    if (__builtin_mul_overflow(pixels, static_cast<std::int64_t>(*percent) * 276, &product)) return std::nullopt;
    return decimal_text(product / 24000000) + "px";
}

// The paragraph's own points win over the master's style for its level, separately for before and
// after. number counts from 1. Spacing that the paragraph gives in another form than "a:spcPts"
// isn't seen here, so the master's points apply to that side.
void add_spacing(PARAGRAPH_PROPERTIES& properties, const CSvgGenerator::TEXT_CONTEXT& text,
                 const DML_PARAGRAPH& paragraph, int number, std::string_view key) {
    const XML_NODE* before = find_xml_path(paragraph.node, {"a:pPr", "a:spcBef", "a:spcPts"});
    const XML_NODE* after = find_xml_path(paragraph.node, {"a:pPr", "a:spcAft", "a:spcPts"});
    // The first paragraph of a body never gets space before it.
    const bool first = number < 2;
    if (before && !first)
        if (const auto value = attribute_int(before, "val")) properties["margin-top"] = points(*value);
    if (after)
        if (const auto value = attribute_int(after, "val")) properties["margin-bottom"] = points(*value);
    // An "a:spcPts" element blocks the master's value just by being there, even when its own value
    // can't be read.
    if (before && after) return;
    const XML_NODE* style = find_master_text_style(text.part, key, text.kind);
    if (!style) return;
    if (!before && !first)
        if (const auto value = attribute_int(find_xml_path(style, {"a:spcBef", "a:spcPts"}), "val"))
            properties["margin-top"] = points(*value);
    if (!after)
        if (const auto value = attribute_int(find_xml_path(style, {"a:spcAft", "a:spcPts"}), "val"))
            properties["margin-bottom"] = points(*value);
}

}  // namespace

std::string format_css_properties(const PARAGRAPH_PROPERTIES& properties) {
    std::string out;
    for (const auto& [name, value] : properties)
        out += name + ":" + value + ";";
    return out;
}

std::string CSvgGenerator::render_text_body(const CPptxSlidePart& part, const DML_TEXT_BODY* body,
                                            const XML_NODE* shape, std::string_view kind,
                                            const DML_NONVISUAL_PROPERTIES* properties) {
    if (!body) return {};
    const TEXT_CONTEXT text{part, *body, shape, find_xml_path(shape, {"p:style", "a:fontRef"}), properties, kind};
    // Only an explicit "square" lets long words break; a missing attribute adds no style.
    const auto wrap = attribute_text(find_xml_path(body->node, {"a:bodyPr"}), "wrap");
    const std::string body_style = wrap == "square" ? "word-wrap: anywhere;" : "";
    std::string out;
    int number = 0;
    for (const DML_PARAGRAPH& paragraph : body->paragraphs) {
        ++number;
        const std::vector<const DML_PARAGRAPH_ITEM*> items = written_items(paragraph);
        // Stays null when the paragraph has only fields and breaks; a percentage line height is
        // then left out.
        const DML_RUN* first_run = nullptr;
        for (const DML_PARAGRAPH_ITEM* item : items)
            if ((first_run = std::get_if<0>(item))) break;
        const ParagraphDirection direction = get_paragraph_direction(part, *paragraph.node, properties, kind);
        const std::int64_t level = paragraph_level(*paragraph.node);

        PARAGRAPH_PROPERTIES paragraph_properties;
        if (auto height = line_height(text, paragraph, first_run, level))
            paragraph_properties["line-height"] = std::move(*height);
        add_spacing(paragraph_properties, text, paragraph, number, level_key(level));

        out += "<div class='" + get_alignment_class(part, *paragraph.node, body->node, text.idx(), kind, direction) + "'";
        if (!body_style.empty() || !paragraph_properties.empty()) {
            out += " style='" + body_style;
            if (!paragraph_properties.empty())
                out += (body_style.empty() ? "" : " ") + format_css_properties(paragraph_properties);
            out += "'";
        }
        out += ">\n" + render_bullet(text, paragraph).html;
        // A paragraph without items still gets a span with a non-breaking space, which keeps the
        // empty line from collapsing.
        if (items.empty()) out += render_run(text, paragraph, nullptr);
        for (const DML_PARAGRAPH_ITEM* item : items)
            out += render_run(text, paragraph, item);
        out += "\n</div>\n";
    }
    return out;
}

}  // namespace qelt
