/*
 * Finds the alignment, direction, font size or level element that applies to a slide paragraph or
 * run when several places may set it. The usual path turns the paragraph's level into an element
 * name such as "a:lvl2pPr", looks that name up in one list style after another, and stops at the
 * first place that answers. The layout comes from colour_part_layout() and leads on to the master,
 * so without a layout only the text's own values and fixed defaults remain. The order of places
 * differs between the properties, so a change to one chain does not carry over to the others. The
 * nodes returned are borrowed from the parsed document.
 */
#include "preview/list_styles.h"

#include "office/powerpoint/pptx_presentation.h"
#include "office/xml_document.h"
#include "office/xml_text.h"
#include "preview/element_attributes.h"
#include "preview/number_text.h"
#include "preview/slide_colors.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace qelt {

namespace {

// Kinds compare byte for byte, so an empty kind matches none of the lists used here.
bool kind_is(std::string_view kind, std::initializer_list<std::string_view> kinds) {
    for (const std::string_view candidate : kinds)
        if (kind == candidate) return true;
    return false;
}

// Passes a missing shape on as a missing node, so a failed placeholder lookup can go straight into
// the next search.
const XML_NODE* shape_node(const DML_SHAPE* shape) { return shape ? shape->node : nullptr; }

// The placeholder's "p:txBody"/"a:lstStyle"/level element.
const XML_NODE* placeholder_level(const DML_SHAPE* placeholder, std::string_view key) {
    return find_xml_path(shape_node(placeholder), {"p:txBody", "a:lstStyle", key});
}

// A style that is absent, one without a node and one without this level all give null, which
// callers treat as "ask the next place".
const XML_NODE* text_style_level(const CPptxSlideMaster& master, std::string_view style, std::string_view key) {
    const auto found = master.text_styles.find(style);
    if (found == master.text_styles.end() || !found->second.node) return nullptr;
    return find_xml_child(*found->second.node, key);
}

const XML_NODE* default_style_level(const CPptxSlidePart& part, std::string_view key) {
    if (!part.presentation || !part.presentation->default_text_style.node) return nullptr;
    return find_xml_child(*part.presentation->default_text_style.node, key);
}

// The master's level element for the kind: its text styles for the placeholder kinds they serve,
// the presentation default for text boxes, else the master placeholder of that type.
const XML_NODE* master_level_for_kind(const CPptxSlidePart& part, const CPptxSlideMaster& master,
                                      std::string_view key, std::string_view kind) {
    if (kind_is(kind, {"title", "ctrTitle"})) return text_style_level(master, "titleStyle", key);
    if (kind_is(kind, {"body", "obj", "subTitle"})) return text_style_level(master, "bodyStyle", key);
    if (kind_is(kind, {"shape", "diagram"})) return text_style_level(master, "otherStyle", key);
    if (kind == "textBox") return default_style_level(part, key);
    // Kinds with no text style assigned above, such as "sldNum" or "dt", end up here.
    return placeholder_level(find_placeholder_by_type(&master, kind), key);
}

// The "a:pPr" of the first paragraph of the placeholder's sample text that stands at the level:
// layouts show one sample paragraph per level of their list.
const XML_NODE* sample_paragraph_properties(const XML_NODE* text_body, std::int64_t level) {
    if (!text_body) return nullptr;
    for (const XML_NODE& child : text_body->children) {
        if (!xml_name_equals(child.name, "a:p") || paragraph_level(child) != level) continue;
        // A paragraph without "a:pPr" counts as level 1 but has nothing to give, so the search
        // goes on to a later paragraph of the same level.
        if (const XML_NODE* properties = find_xml_child(child, "a:pPr")) return properties;
    }
    return nullptr;
}

// The layout placeholder's properties for the level: its list style's level element, else its
// first paragraph's "a:pPr", else the sample paragraph of that level.
const XML_NODE* layout_placeholder_properties(const DML_SHAPE& placeholder, std::int64_t level,
                                              std::string_view key) {
    if (const XML_NODE* element = placeholder_level(&placeholder, key)) return element;
    const XML_NODE* text_body = find_xml_child(*placeholder.node, "p:txBody");
    if (const XML_NODE* first = find_xml_path(text_body, {"a:p", "a:pPr"})) return first;
    // Reached only when the first paragraph gave no properties. If it has some, they win whatever
    // level that paragraph stands at.
    return sample_paragraph_properties(text_body, level);
}

std::optional<std::string_view> paragraph_attribute(const XML_NODE& paragraph, std::string_view name) {
    return attribute_text(find_xml_child(paragraph, "a:pPr"), name);
}

// The order of the elements is their priority. An element that lacks the attribute does not end
// the search, so a nearer element only hides a farther one for the attributes it really carries.
std::optional<std::string_view> first_attribute(std::initializer_list<const XML_NODE*> elements,
                                                std::string_view name) {
    for (const XML_NODE* element : elements)
        if (const auto value = attribute_text(element, name)) return value;
    return std::nullopt;
}

// Only "l" and "r" depend on the direction: "r" gives "h-right-rtl" for rtl and "h-right" for both
// ltr and inherit.
std::string alignment_class_of(std::string_view alignment, ParagraphDirection direction) {
    const bool rtl = direction == ParagraphDirection::rtl;
    if (alignment == "l") return rtl ? "h-left-rtl" : "h-left";
    if (alignment == "r") return rtl ? "h-right-rtl" : "h-right";
    if (alignment == "ctr") return "h-mid";
    // Only the schema's other values reach the class text: it is written into the page as is.
    for (const std::string_view known : {"just", "justLow", "dist", "thaiDist"})
        if (alignment == known) return "h-" + std::string(known);
    return "h-left";
}

std::string default_alignment_class(std::string_view kind) {
    if (kind_is(kind, {"title", "subTitle", "ctrTitle"})) return "h-mid";
    if (kind == "sldNum") return "h-right";
    return "h-left";
}

// The "algn" that the layout and master give a paragraph without one of its own.
std::optional<std::string_view> inherited_alignment(const CPptxSlidePart& part, const XML_NODE& paragraph,
                                                    std::optional<std::string_view> idx, std::string_view kind) {
    const CPptxSlideLayout* layout = colour_part_layout(part);
    if (!layout) return std::nullopt;
    const std::int64_t level = paragraph_level(paragraph);
    const std::string key = level_key(level);
    if (const DML_SHAPE* placeholder = idx ? find_placeholder_by_idx(layout, idx) : nullptr) {
        // The sample paragraphs are asked only if the placeholder has a level element. Without
        // one, or without "algn" in any of the three, the search goes on by kind.
        if (const XML_NODE* element = placeholder_level(placeholder, key)) {
            const XML_NODE* text_body = find_xml_child(*placeholder->node, "p:txBody");
            if (const auto value = first_attribute({element, find_xml_path(text_body, {"a:p", "a:pPr"}),
                                                    sample_paragraph_properties(text_body, level)},
                                                   "algn"))
                return value;
        }
    }
    const CPptxSlideMaster* master = layout->master;
    // Without a kind there is no placeholder type to look up, so the master's body style decides
    // alone.
    if (kind.empty()) return master ? attribute_text(text_style_level(*master, "bodyStyle", key), "algn") : std::nullopt;
    if (const auto value = attribute_text(placeholder_level(find_placeholder_by_type(layout, kind), key), "algn"))
        return value;
    if (!master) return std::nullopt;
    return attribute_text(master_level_for_kind(part, *master, key, kind), "algn");
}

// Where a font size was found, and whether an auto-fitted body takes the kerning off it.
struct SIZE_SOURCE {
    // Kept besides the size because adjusted_points() reads "kern" from the same element that
    // supplied "sz".
    const XML_NODE* element = nullptr;
    std::int32_t size = 0;  // hundredths of a point
    bool kern_reduces = false;
};

std::optional<SIZE_SOURCE> size_of(const XML_NODE* element, bool kern_reduces) {
    const auto size = attribute_int(element, "sz");
    if (!size) return std::nullopt;
    return SIZE_SOURCE{element, *size, kern_reduces};
}

// Searches the layout's placeholder, the master's placeholder, the master's text style and then
// the presentation default. The flag set at each place tells adjusted_points() whether kerning may
// be taken off a size found there.
std::optional<SIZE_SOURCE> inherited_size(const CPptxSlidePart& part, const CPptxSlideLayout& layout,
                                          std::string_view key, std::string_view kind) {
    auto placeholder_size = [&](const CPptxSlidePart* holder) {
        const XML_NODE* level = placeholder_level(find_placeholder_by_type(holder, kind), key);
        return size_of(find_xml_path(level, {"a:defRPr"}), true);
    };
    if (auto found = placeholder_size(&layout)) return found;
    if (const CPptxSlideMaster* master = layout.master) {
        if (auto found = placeholder_size(master)) return found;
        auto style_size = [&](std::string_view style, bool kern_reduces) {
            return size_of(find_xml_path(text_style_level(*master, style, key), {"a:defRPr"}), kern_reduces);
        };
        std::optional<SIZE_SOURCE> found;
        // Kinds not named here, such as "diagram", have no text style for sizes and go on to the
        // presentation default.
        if (kind_is(kind, {"title", "subTitle", "ctrTitle"})) found = style_size("titleStyle", true);
        else if (kind_is(kind, {"body", "obj", "dt", "sldNum"})) found = style_size("bodyStyle", true);
        else if (kind_is(kind, {"shape", "textBox"})) found = style_size("otherStyle", false);
        if (found) return found;
    }
    // Stands outside the master's block, so a layout without a master still gets the presentation
    // default.
    return size_of(find_xml_path(default_style_level(part, key), {"a:defRPr"}), false);
}

// The points of the found size after the auto-fit kerning, the run's baseline and the body's
// font scale.
double adjusted_points(const SIZE_SOURCE& source, const XML_NODE& item, const XML_NODE* text_body) {
    // Sizes are stored in hundredths, so 2400 is 24 points. The steps below build on each other:
    // the font scale multiplies what the kerning and the baseline have left.
    double points = source.size / 100.0;
    const XML_NODE* body_properties = find_xml_path(text_body, {"a:bodyPr"});
    if (source.kern_reduces && find_xml_path(body_properties, {"a:spAutoFit"})) {
        // Kerning comes off only when the size is larger, so this step cannot bring the size to
        // zero or below: 2400 with a kern of 1200 leaves 12 points, while 1000 with 1200 stays at
        // 10.
        if (const auto kern = attribute_int(source.element, "kern"); kern && points > *kern / 100.0)
            points -= *kern / 100.0;
    }
    if (const auto baseline = attribute_int(find_xml_child(item, "a:rPr"), "baseline")) points -= *baseline / 100000.0;
    // The scale is in thousandths of a percent: 24 points at "62500" become 15.
    const auto scale_text = attribute_text(find_xml_path(body_properties, {"a:normAutofit"}), "fontScale");
    if (const auto scale = scale_text ? parse_double(*scale_text) : std::nullopt) {
        // A scale that leaves no size an int can hold is one no slide shows: it is passed over.
        const double scaled = points * *scale / 100000.0;
        // The caller casts the result to an integer, which is undefined for NaN, infinity or a
        // value out of range, so such a scale must not get through.
        if (std::isfinite(scaled) && std::abs(scaled) < std::numeric_limits<std::int32_t>::max()) points = scaled;
    }
    return points;
}

}  // namespace

// A null holder gives null, so callers can pass on a layout's master without testing it first.
const DML_SHAPE* find_placeholder_by_type(const CPptxSlidePart* holder, std::string_view type) {
    if (!holder) return nullptr;
    const auto& table = holder->common.placeholders_by_type;
    const auto found = table.find(std::string(type));
    return found == table.end() ? nullptr : found->second;
}

const DML_SHAPE* find_placeholder_by_idx(const CPptxSlidePart* holder, std::optional<std::string_view> idx) {
    if (!holder || !idx) return nullptr;
    // The table is keyed by number, so the text has to be parsed first; text that is no number
    // finds nothing instead of matching some default idx.
    const auto number = parse_uint32(*idx);
    if (!number) return nullptr;
    const auto& table = holder->common.placeholders_by_idx;
    const auto found = table.find(*number);
    return found == table.end() ? nullptr : found->second;
}

const CPptxSlideMaster* part_master(const CPptxSlidePart& part) {
    const CPptxSlideLayout* layout = colour_part_layout(part);
    return layout ? layout->master : nullptr;
}

std::int64_t paragraph_level(const XML_NODE& paragraph) {
    // "lvl" counts from 0 and the element names from 1, so a "lvl" of "2" gives 3 and "a:lvl3pPr".
    // The value is widened before the addition so that the largest int cannot overflow.
    return static_cast<std::int64_t>(attribute_int(find_xml_child(paragraph, "a:pPr"), "lvl").value_or(0)) + 1;
}

// The level is not checked against a range. One that no list style defines just makes a name that
// no lookup finds.
std::string level_key(std::int64_t level) { return "a:lvl" + decimal_text(level) + "pPr"; }

const XML_NODE* find_master_text_style(const CPptxSlidePart& part, std::string_view key, std::string_view kind) {
    const CPptxSlideMaster* master = part_master(part);
    return master ? master_level_for_kind(part, *master, key, kind) : nullptr;
}

// The idx is tried first, as it names one particular placeholder; the type is asked only if that
// gave no properties. An empty kind skips the lookup by type and leaves the master's element null.
LEVEL_PROPERTIES find_level_properties(const CPptxSlidePart& part, const XML_NODE& paragraph,
                                       std::optional<std::string_view> idx, std::string_view kind) {
    LEVEL_PROPERTIES found;
    const CPptxSlideLayout* layout = colour_part_layout(part);
    if (!layout) return found;
    const std::int64_t level = paragraph_level(paragraph);
    const std::string key = level_key(level);
    if (const DML_SHAPE* placeholder = idx ? find_placeholder_by_idx(layout, idx) : nullptr)
        found.layout = layout_placeholder_properties(*placeholder, level, key);
    if (kind.empty()) return found;
    if (!found.layout) found.layout = placeholder_level(find_placeholder_by_type(layout, kind), key);
    if (layout->master) found.master = master_level_for_kind(part, *layout->master, key, kind);
    return found;
}

ParagraphDirection get_paragraph_direction(const CPptxSlidePart& part, const XML_NODE& paragraph,
                                           const DML_NONVISUAL_PROPERTIES* properties, std::string_view kind) {
    const auto idx = properties ? properties->idx() : std::nullopt;
    const LEVEL_PROPERTIES inherited = find_level_properties(part, paragraph, idx, kind);
    // For plain shapes the master's text style has no say in the direction; only the paragraph and
    // the layout do.
    const XML_NODE* master = kind == "shape" ? nullptr : inherited.master;
    // The nearest "rtl" wins even when it is "0", so a paragraph can switch off a right-to-left
    // setting it would inherit.
    const auto rtl = first_attribute({find_xml_child(paragraph, "a:pPr"), inherited.layout, master}, "rtl");
    if (rtl == "1") return ParagraphDirection::rtl;
    if (rtl == "0") return ParagraphDirection::ltr;
    // Returned when no place has the attribute or when its value is neither "1" nor "0".
    return ParagraphDirection::inherit;
}

// Asks the paragraph, then the list style of its own text body, then the layout and master, and
// last falls back on a default for the kind. The direction matters only for an alignment that was
// found; the default classes ignore it.
std::string get_alignment_class(const CPptxSlidePart& part, const XML_NODE& paragraph, const XML_NODE* text_body,
                                std::optional<std::string_view> idx, std::string_view kind,
                                ParagraphDirection direction) {
    auto alignment = paragraph_attribute(paragraph, "algn");
    if (!alignment) {
        const XML_NODE* own = find_xml_path(text_body, {"a:lstStyle", level_key(paragraph_level(paragraph))});
        alignment = attribute_text(own, "algn");
    }
    if (!alignment) alignment = inherited_alignment(part, paragraph, idx, kind);
    return alignment ? alignment_class_of(*alignment, direction) : default_alignment_class(kind);
}

// The level counts from 1, as paragraph_level() returns it; passing the raw "lvl" would read the
// list style one level too high. Sizes found on the run or in the shape's own list style never
// lose the kerning.
std::string get_font_size(const CPptxSlidePart& part, const XML_NODE& item, const XML_NODE* text_body,
                          std::int64_t level, std::string_view kind) {
    const std::string key = level_key(level);
    auto found = size_of(find_xml_child(item, "a:rPr"), false);
    if (!found) found = size_of(find_xml_path(&item, {"a:fld", "a:rPr"}), false);
    // An item without "a:t" is not a plain run, so the end-of-paragraph properties may give its
    // size. A run with text must not take its size from there.
    if (!found && !find_xml_child(item, "a:t")) found = size_of(find_xml_child(item, "a:endParaRPr"), false);
    if (!found) found = size_of(find_xml_path(text_body, {"a:lstStyle", key, "a:defRPr"}), false);
    if (!found) {
        const CPptxSlideLayout* layout = colour_part_layout(part);
        // This default is returned as it stands, without the baseline or the font scale.
        if (!layout) return "18pt";
        found = inherited_size(part, *layout, key, kind);
    }
    if (!found) return "18pt";
    // The cast drops the fraction: a size of 1050 is 10.5 points and is written as "10px".
    std::string text = decimal_text(static_cast<std::int64_t>(adjusted_points(*found, item, text_body)));
    return text + "px";
}

// Looks only at the item's and the paragraph's properties before turning to the placeholders. The
// shape's own list style and the idx play no part here, unlike in get_alignment_class().
std::string_view get_text_align(const CPptxSlidePart& part, const XML_NODE& item, const XML_NODE& paragraph,
                                std::string_view kind) {
    auto alignment = first_attribute({find_xml_child(item, "a:pPr"), find_xml_child(paragraph, "a:pPr")}, "algn");
    const CPptxSlideLayout* layout = colour_part_layout(part);
    const CPptxSlideMaster* master = layout ? layout->master : nullptr;
    // Title kinds look at the paragraph's own level in the layout, then in the master's
    // placeholder and title style. A subtitle may also use the body style, after the title style.
    if (!alignment && kind_is(kind, {"title", "ctrTitle", "subTitle"}) && layout) {
        const std::string key = level_key(paragraph_level(paragraph));
        alignment = attribute_text(placeholder_level(find_placeholder_by_type(layout, kind), key), "algn");
        if (!alignment && master)
            alignment = first_attribute({placeholder_level(find_placeholder_by_type(master, kind), key),
                                         text_style_level(*master, "titleStyle", key),
                                         kind == "subTitle" ? text_style_level(*master, "bodyStyle", key) : nullptr},
                                        "algn");
    } else if (!alignment && master) {
        // Other kinds skip the layout and read the master's first level, whatever level the
        // paragraph stands at.
        const XML_NODE* first_level = kind == "body" ? text_style_level(*master, "bodyStyle", "a:lvl1pPr")
                                                     : placeholder_level(find_placeholder_by_type(master, kind), "a:lvl1pPr");
        alignment = attribute_text(first_level, "algn");
    }
    if (alignment == "l") return "left";
    if (alignment == "r") return "right";
    if (alignment == "ctr") return "center";
    if (alignment == "just" || alignment == "dist") return "justify";
    // Covers both no alignment and values without a case above, such as "justLow", so the
    // surrounding element's CSS decides.
    return "inherit";
}

const std::set<std::string_view>& rtl_language_table() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. The full tag must match: "ar-SA" is found, while "ar" alone is not.
    static const std::set<std::string_view> table{"he-IL", "ar-AE", "ar-SA", "dv-MV", "fa-IR", "ur-PK"};
    return table;
}

}  // namespace qelt
