// The run writer of slide text: each run or field becomes one span whose two classes carry its
// paint and its font, and whose id is the run's number in the translation project.

#include "preview/text_runs.h"

#include "office/powerpoint/pptx_presentation.h"
#include "office/xml_document.h"
#include "office/xml_text.h"
#include "preview/css_text.h"
#include "preview/element_attributes.h"
#include "preview/list_styles.h"
#include "preview/number_text.h"
#include "preview/shape_transform.h"
#include "preview/shape_fills.h"
#include "preview/slide_colors.h"
#include "preview/svg_generator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <vector>

namespace qelt {

namespace {

// Turns one paragraph item into HTML, or a placeholder span when there is no item. render_run
// reads the link and lets CTextFill::resolve search for the paint, from the run outwards to the
// master; only then can paint_style turn fill, stroke and effects into CSS. The paint declarations
// and those of font_style are built as two plain strings, and class_pool exchanges each for a
// class name. The effects depend on the kind of fill: solid text uses text-shadow, while other
// fills use filter functions.
const XML_NODE* item_element(const DML_PARAGRAPH_ITEM& item) {
    if (const auto* run = std::get_if<0>(&item)) return run->node;
    if (const auto* field = std::get_if<1>(&item)) return *field;
    return std::get<2>(item);
}

std::string px(std::int64_t value) { return decimal_text(value) + "px"; }

std::string join(const std::vector<std::string>& texts, std::string_view separator) {
    std::string out;
    for (const std::string& text : texts) {
        // Effects that draw nothing arrive as empty strings; skipping them avoids stray
        // separators, which would make the whole CSS value invalid.
        if (text.empty()) continue;
        if (!out.empty()) out += separator;
        out += text;
    }
    return out;
}

// Four shadows, one per diagonal, draw the outline of solid text; a one-pixel line draws none.
std::string outline_effect(const CLineStyle& line) {
    if (line.width == "1px") return {};
    // The width gets a minus sign put in front, so it must be an unsigned length such as "2px",
    // which gives corners at -2px and 2px. The colour is written as it stands, whereas the glow
    // and shadow colours get a "#" here.
    const std::string& w = line.width;
    const std::string& c = line.color;
    return "-" + w + " -" + w + " " + c + ", -" + w + " " + w + " " + c + ", " + w + " " + w + " " + c + ", " + w + " -" +
           w + " " + c;
}

std::string glow_effect(const std::string& color, int radius, bool solid) {
    const std::string shadow = "0 0 " + px(radius) + " #" + color;
    // Seven identical shadows on top of each other make the blurred edge denser than one would.
    // Text that isn't solid gets three growing filters instead, each working on the result of the
    // one before; a radius of 10 gives 3px, 6px and 10px in whole-number division.
    if (solid) return join(std::vector<std::string>(7, shadow), ", ");
    return "drop-shadow(0 0 " + px(radius / 3) + " #" + color + ") drop-shadow(0 0 " + px(2 * radius / 3) + " #" +
           color + ") drop-shadow(0 0 " + px(radius) + " #" + color + ")";
}

// An outer shadow straight down, straight across or without a direction draws nothing.
std::string outer_shadow_effect(const XML_NODE& shadow, const std::string& color, bool solid) {
    // The direction comes in 60000ths of a degree and is cut to whole degrees. For example 2700000
    // is 45 degrees, and with a distance of 4 pixels both offsets are 2.83, cut to 2px. A missing
    // direction or distance counts as 0.
    const int degrees = attribute_int(&shadow, "dir").value_or(0) / 60000;
    const int distance = emu_to_whole_pixels(attribute_int(&shadow, "dist").value_or(0));
    const auto blur = attribute_int(&shadow, "blurRad");
    const std::string blur_text = blur ? px(emu_to_whole_pixels(*blur)) : std::string();
    const double angle = degrees * std::numbers::pi / 180;
    const int y = static_cast<int>(std::sin(angle) * distance);
    const int x = static_cast<int>(std::cos(angle) * distance);
    // The offsets are already cut to whole pixels, so short shadows vanish here too: a distance of
    // 1 at 45 degrees gives 0.7 on both axes, which becomes 0.
    if (x == 0 || y == 0) return {};
    const std::string offsets = px(x) + " " + px(y) + " " + blur_text + " #" + color;
    return solid ? offsets : "drop-shadow(" + offsets + ")";
}

// A font group of the theme: "a:" + group + "Font"/"a:latin".
std::string theme_typeface(const CPptxSlidePart& part, std::string_view group) {
    const CPptxSlideMaster* master = part_master(part);
    if (!master || !master->theme) return "inherit";
    for (const THEME_ITEM& item : master->theme->items) {
        const auto* scheme = std::get_if<1>(&item);
        // The first font scheme decides: if it lacks the group or the typeface, the answer is
        // "inherit" and no later item is tried.
        if (!scheme) continue;
        const std::string font = "a:" + std::string(group) + "Font";
        const auto typeface = attribute_text(find_xml_path(scheme->node, {font, "a:latin"}), "typeface");
        return typeface ? css_string(decode_xml_string(*typeface, true)) : "inherit";
    }
    return "inherit";
}

// The run's own properties, then the layout's and the master's level defaults: where spacing
// and capitals are inherited from.
std::array<const XML_NODE*, 3> character_sources(const XML_NODE* properties, const LEVEL_PROPERTIES& levels) {
    // Nearest source first; the loops in spacing_and_capitals rely on this order to let the run
    // override the layout, and the layout the master.
    return {properties, find_xml_path(levels.layout, {"a:defRPr"}), find_xml_path(levels.master, {"a:defRPr"})};
}

std::string spacing_and_capitals(const XML_NODE* properties, const LEVEL_PROPERTIES& levels) {
    const auto sources = character_sources(properties, levels);
    std::string style;
    for (const XML_NODE* source : sources) {
        const auto spacing = attribute_int(source, "spc");
        // The first source with a readable value ends the search, so a 0 on the run cancels
        // spacing set by the layout or master. Hundredths are cut to whole pixels: 150 gives 1px
        // and 50 gives 0px.
        if (!spacing) continue;
        style += "letter-spacing: " + px(*spacing / 100) + ";";
        break;
    }
    for (const XML_NODE* source : sources) {
        const auto capitals = attribute_text(source, "cap");
        // Any value ends the search, so a run with "none" stays as typed even if its layout asks
        // for capitals. Small capitals are shown as full capitals.
        if (!capitals) continue;
        if (capitals == "small" || capitals == "all") style += "text-transform: uppercase;";
        break;
    }
    return style;
}

// Web and mail links; the scheme in any letter case.
bool is_link_target(std::string_view target) {
    for (const std::string_view scheme : {"http:", "https:", "mailto:"}) {
        // A target shorter than the scheme must be skipped, because the comparison below reads as
        // many characters as the scheme has.
        if (target.size() < scheme.size()) continue;
        // The cast is needed because std::tolower is undefined for negative values, which bytes
        // above 127 can be where char is signed.
        const bool matches = std::equal(scheme.begin(), scheme.end(), target.begin(), [](char lower, char c) {
            return lower == std::tolower(static_cast<unsigned char>(c));
        });
        if (matches) return true;
    }
    return false;
}

// The run's text escaped for the page; "&nbsp;" when it has none.
std::string run_text(const XML_NODE* text) {
    std::string decoded;
    if (!text || !get_xml_text(decoded, *text, false)) return "&nbsp;";
    return xml_escape(decoded);
}

// The hyperlink of a run: the relationship id, the link colour and the tooltip attribute.
struct RUN_LINK {
    // No id means no link. An id that is present but empty still gives the run its link colour,
    // yet render_run writes no anchor for it. The id is a view, so the text behind it must outlive
    // this struct.
    std::optional<std::string_view> id;
    std::string color;
    std::string title;
};

RUN_LINK read_run_link(const CPptxSlidePart& part, const XML_NODE* properties) {
    RUN_LINK link;
    const XML_NODE* click = find_xml_path(properties, {"a:hlinkClick"});
    link.id = attribute_text(click, "r:id");
    if (!link.id) return link;
    if (const auto tooltip = attribute_text(click, "tooltip"))
        link.title = "title='" + xml_escape(decode_xml_string(*tooltip, true)) + "'";
    // The theme's link colour is the default, and a solid fill on the run itself replaces it if it
    // resolves. When neither gives a colour the string stays empty and paint_style writes none.
    // Having an id means that the click element was found below properties, so properties can be
    // dereferenced here.
    link.color = resolve_scheme_color(part, "hlink", {}).value_or("");
    if (const XML_NODE* fill = find_xml_child(*properties, "a:solidFill"))
        if (auto color = resolve_color(part, *fill, {})) link.color = std::move(*color);
    return link;
}

// Expects a paint that has been through resolve. Without a fill the result is empty and the text
// takes its colour from the page around it. The link colour replaces the fill colour of solid text
// only.
std::string paint_style(const CSvgGenerator::CTextFill& paint, const RUN_LINK& link) {
    std::string style;
    if (paint.is_solid()) {
        const auto& solid = static_cast<const CSvgGenerator::CSolidFill&>(*paint.fill);
        if (!link.id) style += "color: #" + solid.color + ";";
        else if (!link.color.empty()) style += "color: #" + link.color + ";";
        if (!paint.effects.empty() && paint.effects != ";") style += "text-shadow:" + paint.effects + ";";
        if (!paint.highlight.empty()) style += "background-color: #" + paint.highlight + ";";
    } else if (paint.is_painted()) {
        // The fill is drawn as a background cut to the letter shapes, and the transparent colour
        // lets it show through. The clip has to follow the fill's CSS, since a background
        // shorthand would reset it.
        style += paint.fill->to_css() + "-webkit-background-clip: text; background-clip: text; color: transparent;";
        if (!paint.stroke.empty()) style += "-webkit-text-stroke: " + paint.stroke + ";";
        if (!paint.effects.empty()) style += "filter: " + paint.effects + ";";
    }
    return style;
}

std::string font_style(const CSvgGenerator::TEXT_CONTEXT& text, const XML_NODE& run, const XML_NODE& paragraph,
                       std::int64_t level) {
    const XML_NODE* properties = find_xml_child(run, "a:rPr");
    std::string style = "font-size: " + get_font_size(text.part, run, text.body.node, level, text.kind) + ";" +
                        "font-family: " + run_font_family(text.part, run, text.kind, text.font_reference) + ";";
    if (attribute_text(properties, "b") == "1") style += "font-weight: bold;";
    if (attribute_text(properties, "i") == "1") style += "font-style: italic;";
    // "inherit" is the answer for a run with neither line, so the declaration is left out.
    if (const std::string decoration = run_text_decoration(run); decoration != "inherit")
        style += "text-decoration: " + decoration + ";";
    style += "text-align:" + std::string(get_text_align(text.part, run, paragraph, text.kind)) + ";" +
             "vertical-align:" + run_vertical_align(run) + ";";
    return style;
}

}  // namespace

// Missing attributes count as "none" and "noStrike". Any other value counts as a plain line, so a
// double underline becomes a single one.
std::string run_text_decoration(const XML_NODE& run) {
    const XML_NODE* properties = find_xml_child(run, "a:rPr");
    if (!properties) return "inherit";
    const bool underline = attribute_text(properties, "u").value_or("none") != "none";
    const bool strike = attribute_text(properties, "strike").value_or("noStrike") != "noStrike";
    if (underline && strike) return "underline line-through";
    if (underline) return "underline";
    if (strike) return "line-through";
    return "inherit";
}

// The run's own typeface comes first, then the group named by the font reference, then a group
// chosen by the kind: titles and subtitles use the major font, everything else the minor one. A
// reference to "none" looks for "a:noneFont"; where the theme has no such element the result is
// "inherit".
std::string run_font_family(const CPptxSlidePart& part, const XML_NODE& run, std::string_view kind,
                            const XML_NODE* font_reference) {
    if (const auto typeface = attribute_text(find_xml_path(&run, {"a:rPr", "a:latin"}), "typeface"))
        return css_string(decode_xml_string(*typeface, true));
    std::string_view group = attribute_text(font_reference, "idx").value_or("");
    if (group.empty()) group = kind == "title" || kind == "subTitle" || kind == "ctrTitle" ? "major" : "minor";
    return theme_typeface(part, group);
}

std::string run_vertical_align(const XML_NODE& run) {
    const auto baseline = attribute_int(find_xml_child(run, "a:rPr"), "baseline");
    if (!baseline) return "baseline";
    // The baseline is in thousandths of a percent: 30000 raises the text by 30% and -25000 lowers
    // it by 25%.
    return fixed_text(*baseline / 1000.0, 2) + "%";
}

std::optional<std::string_view> CSvgGenerator::TEXT_CONTEXT::idx() const {
    return properties ? properties->idx() : std::nullopt;
}

const XML_NODE* CSvgGenerator::TEXT_CONTEXT::list_style() const { return find_xml_path(body.node, {"a:lstStyle"}); }

bool CSvgGenerator::CTextFill::is_painted() const {
    if (!fill) return false;
    const std::string& name = fill->element_name();
    return name == "a:pattFill" || name == "a:blipFill" || name == "a:gradFill";
}

// On failure nothing is changed, so resolve can go on to the next source. The highlight is read
// only from the element that supplied the fill.
bool CSvgGenerator::CTextFill::try_fill_from(const CPptxSlidePart& part, const XML_NODE* element) {
    if (!element) return false;
    auto found = find_fill(part, *element, RelationshipSource::colour_part);
    if (!found) return false;
    set_fill(std::move(found));
    read_highlight(part, element);
    return true;
}

void CSvgGenerator::CTextFill::read_highlight(const CPptxSlidePart& part, const XML_NODE* element) {
    const XML_NODE* marker = find_xml_path(element, {"a:highlight"});
    if (!marker) return;
    // A colour that can't be resolved leaves the former highlight in place.
    if (auto color = resolve_color(part, *marker, {})) highlight = std::move(*color);
}

// The first source with a fill wins: the run, the list style of the body at this level, the
// style's font reference, then the layout and the master. A found "a:noFill" also ends the search,
// because the checks below only ask whether fill is set.
void CSvgGenerator::CTextFill::resolve(const TEXT_CONTEXT& text, const XML_NODE* run, std::int64_t level) {
    const XML_NODE* properties = find_xml_path(run, {"a:rPr"});
    if (!try_fill_from(text.part, properties))
        try_fill_from(text.part, find_xml_path(text.list_style(), {level_key(level), "a:defRPr"}));
    if (!fill) {
        const XML_NODE* reference = find_xml_path(text.shape, {"p:style", "a:fontRef"});
        // The font reference holds its colour directly and not inside a fill element, so the
        // colour is resolved here and wrapped in a solid fill by hand.
        if (const auto color = reference ? resolve_color(text.part, *reference, {}) : std::nullopt) {
            set_fill(std::make_unique<CSolidFill>(*color, std::nullopt));
            read_highlight(text.part, reference);
        }
    }
    if (!fill) try_fill_from(text.part, text.font_reference);
    if (!fill && text.shape) {
        // The shape holds no "a:pPr", so these are the level-1 properties whatever the paragraph's level.
        const LEVEL_PROPERTIES levels = find_level_properties(text.part, *text.shape, text.idx(), text.kind);
        if (!try_fill_from(text.part, find_xml_path(levels.layout, {"a:defRPr"})))
            try_fill_from(text.part, find_xml_path(levels.master, {"a:defRPr"}));
    }
    // Invisible text gets no effects, as a glow or shadow would reveal its shape. This has to come
    // last because add_effects asks whether the fill is solid.
    if (fill && fill->element_name() != "a:noFill") add_effects(text.part, run);
}

void CSvgGenerator::CTextFill::add_effects(const CPptxSlidePart& part, const XML_NODE* run) {
    const bool solid = is_solid();
    std::vector<std::string> entries;
    CLineStyle line;
    if (run && line.read(part, *run, LineSourceKind::run_properties)) {
        // Solid text imitates its outline with shadows; other text keeps the line as a real stroke
        // for paint_style to write.
        if (solid) entries.push_back(outline_effect(line));
        else stroke = line.width + " " + line.color;
    }
    const XML_NODE* effect_list = find_xml_path(run, {"a:rPr", "a:effectLst"});
    if (const XML_NODE* glow = find_xml_path(effect_list, {"a:glow"})) {
        if (const auto color = resolve_color(part, *glow, {}))
            entries.push_back(glow_effect(*color, emu_to_whole_pixels(attribute_int(glow, "rad").value_or(0)), solid));
    }
    if (const XML_NODE* shadow = find_xml_path(effect_list, {"a:outerShdw"})) {
        if (const auto color = resolve_color(part, *shadow, {}))
            entries.push_back(outer_shadow_effect(*shadow, *color, solid));
    }
    // Filter functions are separated by spaces and run in order, so a shadow is also cast by the
    // glow before it. Shadows in a text-shadow list are separated by commas and the first lies on
    // top, which keeps the outline above the glow.
    if (!solid) {
        effects = join(entries, " ");
        return;
    }
    effects = join(entries, ",");
    if (!effects.empty()) effects += ";";
}

std::string CSvgGenerator::render_run(const TEXT_CONTEXT& text, const DML_PARAGRAPH& paragraph,
                                      const DML_PARAGRAPH_ITEM* item) {
    const XML_NODE* element = item ? item_element(*item) : nullptr;
    // Breaks leave before any class is requested from class_pool, and they never carry an id.
    if (element && element->name == "a:br") return "<br>";
    const XML_NODE* text_element = find_xml_path(element, {"a:t"});
    std::string color_style;
    if (element && !text_element && find_xml_child(*element, "type")) color_style = "display: block;";
    const std::string content = run_text(text_element);

    const std::int64_t level = paragraph_level(*paragraph.node);
    const LEVEL_PROPERTIES levels = find_level_properties(text.part, *paragraph.node, text.idx(), text.kind);
    const XML_NODE* properties = find_xml_path(element, {"a:rPr"});
    const auto language = attribute_text(properties, "lang");
    const bool rtl = language && rtl_language_table().contains(*language);
    const RUN_LINK link = read_run_link(text.part, properties);

    CTextFill paint;
    paint.resolve(text, element, level);
    if (element) color_style += paint_style(paint, link);

    std::string font_class;
    // Without an item there is no run to read a font from, so the placeholder span has only its
    // colour class.
    if (element) font_class = class_pool.get_class_name(font_style(text, *element, *paragraph.node, level));

    color_style += rtl ? "direction:rtl;" : "direction:ltr;";
    // The run may have a highlight but inherit its fill, in which case resolve doesn't read that
    // highlight. Written after the paint, this value also wins over a highlight found along with
    // an inherited fill.
    if (const XML_NODE* marker = find_xml_path(properties, {"a:highlight"}))
        if (const auto color = resolve_color(text.part, *marker, {})) color_style += "background-color:#" + *color + ";";
    color_style += spacing_and_capitals(properties, levels);
    const std::string color_class = class_pool.get_class_name(color_style);

    std::string id;
    if (run_ids && item) {
        // The key is the item's address, so item must be the object in the paragraph and not a
        // copy. An item missing from the map gets a span without an id.
        if (const auto found = run_ids->find(item); found != run_ids->end()) {
            id = " id='r";
            append_hex(id, found->second);
            id += "'";
        }
    }
    const std::string open = "<span" + id + " class='text-block " + color_class + " " + font_class + "'>";
    if (link.id && !link.id->empty()) {
        const auto found = text.part.media.find({"hyperlink", std::string(*link.id)});
        // An unknown relationship gives an empty target, which fails the scheme test and leaves a
        // plain span. The target is decoded first so that the test sees its real characters, and
        // it is escaped again for the attribute.
        const std::string target = found == text.part.media.end() ? "" : decode_xml_string(found->second, true);
        // Only web and mail links reach the page: a script or file link would run beside the page's bridge.
        if (is_link_target(target)) {
            // Browsers give anchors a colour of their own, so solid text has to tell the anchor to
            // keep the colour of its span.
            const std::string inherit = paint.is_solid() ? "style='color: inherit;'" : "";
            return open + "<a href='" + xml_escape(target) + "' " + inherit + " " + link.title +
                   " target='_blank'>" + content + "</a></span>";
        }
    }
    return open + content + "</span>";
}

}  // namespace qelt
