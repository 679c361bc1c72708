// The slide shape renderer: what a shape inherits from its layout and master placeholders, its
// outline and fill, and the two elements it becomes on the page, an SVG drawing of its geometry
// and an HTML block of its text.

#include <cmath>
#include <numbers>

#include "office/xml_text.h"
#include "preview/element_attributes.h"
#include "preview/number_text.h"
#include "preview/shape_fills.h"
#include "preview/shapes/preset_shape.h"
#include "preview/slide_colors.h"
#include "preview/slide_markup.h"
#include "preview/slide_placeholders.h"
#include "preview/svg_generator.h"

namespace qelt {

namespace {

using CFillType = CSvgGenerator::CFillType;
using RelationshipSource = CSvgGenerator::RelationshipSource;

// A group scale above this is applied to the drawing's pixel size instead of a CSS scale.
constexpr double kLargestCssScale = 10;

// What a shape inherits from. Either pointer may be null, and both null is a normal result: the
// shape then relies on its own values.
struct INHERITED_PLACEHOLDERS {
    const DML_SHAPE* layout = nullptr;
    const DML_SHAPE* master = nullptr;
};

const CPptxSlideLayout* layout_of(const CPptxSlidePart& part) {
    const auto* slide = dynamic_cast<const CPptxSlide*>(&part);
    return slide != nullptr ? slide->layout : nullptr;
}

const CPptxSlideMaster* master_of(const CPptxSlideLayout* layout) { return layout != nullptr ? layout->master : nullptr; }

// A shape without a type is not searched for, so untyped shapes do not inherit from one another
// through this lookup.
const DML_SHAPE* by_type(const CPptxSlidePart* part, const DML_NONVISUAL_PROPERTIES* properties) {
    if (properties == nullptr || !properties->type()) return nullptr;
    return find_placeholder_by_type(part, *properties->type());
}

const DML_SHAPE* by_idx(const CPptxSlidePart* part, const DML_NONVISUAL_PROPERTIES* properties) {
    return properties != nullptr ? find_placeholder_by_idx(part, properties->idx()) : nullptr;
}

// A master's own shapes find themselves: type, then id, then idx.
const DML_SHAPE* master_placeholder(const CPptxSlidePart* master, const DML_NONVISUAL_PROPERTIES* properties) {
    if (master == nullptr || properties == nullptr) return nullptr;
    // The order matters when the keys point to different shapes: a type match wins over a shape of
    // the same id, and idx is the last resort.
    if (const DML_SHAPE* found = by_type(master, properties)) return found;
    if (const DML_SHAPE* found = find_placeholder_by_id(master, properties->id())) return found;
    return by_idx(master, properties);
}

// Chooses the lookup by the kind of part that holds the shape. An empty record means that nothing
// is inherited and the shape may still be drawn; no record means that shapes of this kind of part
// are not drawn at all.
std::optional<INHERITED_PLACEHOLDERS> find_inherited(const CPptxSlidePart& part,
                                                     const DML_NONVISUAL_PROPERTIES* properties) {
    INHERITED_PLACEHOLDERS found;
    switch (part.kind) {
    case PPT_PART_KIND::slide: {
        const CPptxSlideLayout* layout = layout_of(part);
        // A slide without a layout still draws those shapes that carry their own placement.
        if (layout == nullptr) return found;
        // With an idx, the layout is searched by idx and the master by type if the shape has one.
        // Type "body" with idx "1" takes the layout's shape of idx 1 and the master's "body"
        // shape; idx "10" alone is used for both.
        if (properties != nullptr && properties->idx()) {
            found.layout = by_idx(layout, properties);
            const CPptxSlideMaster* master = master_of(layout);
            found.master = properties->type() ? by_type(master, properties) : by_idx(master, properties);
        } else {
            // Without an idx the type is the only key. A shape with neither, such as a plain drawn
            // shape, gets two null pointers.
            found.layout = by_type(layout, properties);
            found.master = by_type(master_of(layout), properties);
        }
        return found;
    }
    case PPT_PART_KIND::layout:
        // The cast rests on the part's kind. A layout's shape has only the master above it, so the
        // layout pointer stays null.
        found.master = master_placeholder(static_cast<const CPptxSlideLayout&>(part).master, properties);
        return found;
    case PPT_PART_KIND::master:
        found.master = master_placeholder(&part, properties);
        return found;
    default:
        return std::nullopt;
    }
}

// The shape's own placement, else its layout placeholder's, else its master placeholder's.
const XML_NODE* inherited_transform(const DML_SHAPE& shape, const INHERITED_PLACEHOLDERS& placeholders) {
    // The list may hold null pointers; find_placeholder_transform answers null for them and the
    // search goes on.
    for (const DML_SHAPE* source : {&shape, placeholders.layout, placeholders.master})
        if (const XML_NODE* transform = find_placeholder_transform(source)) return transform;
    return nullptr;
}

bool is_set(std::optional<std::string_view> text) { return text && !text->empty(); }

// Names the shape for the text writer; the first rule that applies wins: its own type, the text
// box flag, the layout placeholder's type, then "obj". A placeholder with only an idx, whose
// layout shape has type "body", becomes "body". Elements other than "p:sp" give an empty name.
std::string shape_kind(const DML_SHAPE& shape, const DML_NONVISUAL_PROPERTIES* properties,
                       const DML_SHAPE* layout_placeholder) {
    if (shape.node->name != "p:sp") return {};
    if (properties != nullptr && is_set(properties->type())) return std::string(*properties->type());
    if (node_attribute_equals(find_xml_path(shape.node, {"p:nvSpPr", "p:cNvSpPr"}), "txBox", "1")) return "textBox";
    if (layout_placeholder != nullptr) {
        const auto type = attribute_text(find_xml_path(layout_placeholder->node, {"p:nvSpPr", "p:nvPr", "p:ph"}), "type");
        if (is_set(type)) return std::string(*type);
    }
    return "obj";
}

// The shape's style names its fill by index: 0 and 1000 paint nothing, any other a solid fill of
// the reference's colour. The theme's fill lists are not consulted.
std::unique_ptr<CFillType> style_reference_fill(const CPptxSlidePart& part, const XML_NODE& shape) {
    const XML_NODE* reference = find_xml_path(&shape, {"p:style", "a:fillRef"});
    const std::optional<std::int32_t> idx = attribute_int(reference, "idx");
    if (!idx) return nullptr;
    // An explicit no-fill differs from a null result: null says that the reference decided
    // nothing, while this one is a fill that paints nothing.
    if (*idx == 0 || *idx == 1000) return std::make_unique<CSvgGenerator::CNoFill>();
    // The reference cannot be null here, since its idx was read. The empty placeholder means that
    // "phClr" has no colour to stand in for it.
    const std::optional<std::string> colour = resolve_color(part, *reference, "");
    if (!colour) return nullptr;
    return std::make_unique<CSvgGenerator::CSolidFill>(*colour, std::nullopt);
}

// The first of shape, layout and master that has an anchor decides, even with a value not known
// here, which counts as top. When the shape has none and the layout says "b", the result is
// "v-down" whatever the master says.
std::string vertical_anchor_class(const DML_SHAPE& shape, const INHERITED_PLACEHOLDERS& placeholders) {
    for (const DML_SHAPE* source : {&shape, placeholders.layout, placeholders.master}) {
        if (source == nullptr) continue;
        const auto anchor = attribute_text(find_xml_path(source->node, {"p:txBody", "a:bodyPr"}), "anchor");
        if (!anchor) continue;
        if (*anchor == "ctr") return "v-mid";
        if (*anchor == "b") return "v-down";
        return "v-up";
    }
    return "v-up";
}

// " _id='…' _idx='…' _type='…' _name='…'" of the values the shape has, as written.
std::string nonvisual_attributes(const DML_NONVISUAL_PROPERTIES* properties) {
    std::string out;
    if (properties == nullptr) return out;
    const std::pair<const char*, std::optional<std::string_view>> values[] = {
        {" _id='", properties->id()}, {" _idx='", properties->idx()}, {" _type='", properties->type()},
        {" _name='", properties->name()}};
    for (const auto& [prefix, value] : values) {
        if (!value) continue;
        out += prefix;
        // The values are still raw document text, so only the apostrophe that would end the
        // attribute is replaced.
        out += quote_safe(*value);
        out += '\'';
    }
    return out;
}

// Line ends of other types get no marker definition from this file.
bool is_arrow_end(const XML_NODE* end) {
    return node_attribute_equals(end, "type", "triangle") || node_attribute_equals(end, "type", "arrow");
}

std::string arrow_marker(const std::string& element_id, const std::string& colour) {
    return "<marker id='markerTriangle_" + element_id +
           "' viewBox='0 0 10 10' refX='5' refY='5' markerWidth='5' markerHeight='5' stroke='" + colour + "' fill='" +
           colour + "' orient='auto-start-reverse' markerUnits='strokeWidth'><path d='M 0 0 L 10 5 L 0 10 z' /></marker>";
}

// The fill attributes of a custom-geometry path; a pattern fill, or none, writes nothing.
std::string path_fill_attributes(const CSvgGenerator::CShapeGeneratorContext& context) {
    if (!context.fill) return {};
    const std::string& name = context.fill->element_name();
    // The element name stands for the dynamic type of the fill, and the cast below depends on
    // that.
    if (name == "a:solidFill") {
        const auto& solid = static_cast<const CSvgGenerator::CSolidFill&>(*context.fill);
        std::string out = " fill='#" + solid.color + "' fill-rule='evenodd'";
        if (solid.alpha) {
            out += " fill-opacity='";
            // Alpha is a fraction and is written as a percentage without decimals: 0.5 becomes
            // "50%".
            append_fixed(out, *solid.alpha * 100.0, 0);
            out += "%'";
        }
        return out;
    }
    // Gradients and pictures are referred to by id. The ids carry the shape's element id so that
    // shapes on the same page do not share a definition.
    if (name == "a:gradFill") return " fill='url(#linGrd_" + context.element_id + ")' fill-rule='evenodd'";
    if (name == "a:blipFill") return " fill='url(#imgPtrn_" + context.element_id + ")' fill-rule='evenodd'";
    if (name == "a:noFill") return " fill='none'";
    return {};
}


// What the drawing of a shape is made of besides its context.
struct SHAPE_DRAWING {
    // The element and transform are held by reference and must outlive the drawing. The transform
    // may belong to a layout or master shape, not to the element.
    const XML_NODE& element;
    const XML_NODE& transform;
    const DML_NONVISUAL_PROPERTIES* properties = nullptr;
    std::optional<std::string_view> preset;
    // Either this or the preset has to be set before write_drawing runs, since it dereferences
    // this pointer when there is no preset.
    const XML_NODE* custom_geometry = nullptr;
    int rotation = 0;
    bool has_line = false;
    std::string shadow_class;
};

// The drawing's CSS transform; sets the context's pixel size. Groups scale the drawing through
// CSS, or through its size when the scale is large.
std::string drawing_transform(const SHAPE_DRAWING& drawing, CSvgGenerator::CShapeGeneratorContext& context,
                              const GROUP_FRAME_STACK& frames) {
    const double sx = group_scale_x(frames);
    const double sy = group_scale_y(frames);
    const bool scaled = sx != 1.0 || sy != 1.0;
    // One axis above the limit moves both axes from CSS into the pixel size. Scales of 12 and 1
    // give no CSS scale and a width 12 times as large, while scales of 2 and 2 stay a CSS scale.
    const bool scale_size = scaled && (sx > kLargestCssScale || sy > kLargestCssScale);
    std::string text;
    if (scaled && !scale_size) {
        text = " scale(";
        append_fixed(text, sx, 2);
        text += ", ";
        append_fixed(text, sy, 2);
        text += ')';
    }
    const ShapeTransform placement = read_transform(drawing.transform);
    const double width = placement.ext_cx.value_or(0) * kPixelsPerEmu * (scale_size ? sx : 1.0);
    const double height = placement.ext_cy.value_or(0) * kPixelsPerEmu * (scale_size ? sy : 1.0);
    // The size is set before the early return below, because the geometry and the definitions need
    // it for shapes without rotation or flip as well.
    context.width = truncate_to_int(width);
    context.height = truncate_to_int(height);
    const std::string flip = context.flip_horizontal && context.flip_vertical ? " scale(-1,-1)"
                             : context.flip_horizontal                        ? " scale(-1,1)"
                             : context.flip_vertical                          ? " scale(1,-1)"
                                                                              : "";
    if (drawing.rotation == 0 && flip.empty()) return text;
    const auto translate = [&text](int x, int y) {
        text += " translate(";
        append_decimal(text, x);
        text += "px, ";
        append_decimal(text, y);
        text += "px)";
    };
    // CSS applies the functions from right to left: the last one moves the centre to the origin,
    // then come flip and rotation, and this one moves it back. Both use the same truncated half,
    // so a width of 101 gives 50 and -50, which cancel exactly.
    translate(context.width / 2, context.height / 2);
    if (drawing.rotation != 0) {
        text += " rotate(";
        append_decimal(text, drawing.rotation);
        text += "deg)";
    }
    text += flip;
    translate(-(context.width / 2), -(context.height / 2));
    return text;
}

std::string write_drawing(const SHAPE_DRAWING& drawing, CSvgGenerator::CShapeGeneratorContext& context,
                          const GROUP_FRAME_STACK& frames, const std::string& position,
                          const std::optional<std::string>& size) {
    // This must come first: it stores the pixel width and height in the context, and the fill
    // definitions and both kinds of geometry are produced after that.
    const std::string transform = drawing_transform(drawing, context, frames);
    std::string out = "<svg class='drawing " + drawing.shadow_class + "'" + nonvisual_attributes(drawing.properties) +
                      " style='" + position + size.value_or("");
    append_z_index(out, drawing.element);
    if (!transform.empty()) out += " transform:" + transform + ";";
    out += "'>\n";

    std::string definitions;
    // The two flags set by set_fill tell which fills need definitions; a solid fill is written
    // directly as an attribute.
    if (context.fill && (context.gradient_fill || context.picture_fill)) definitions = context.fill->to_svg_defs(context);
    if (drawing.has_line && (is_arrow_end(context.head_end) || is_arrow_end(context.tail_end)))
        definitions += arrow_marker(context.element_id, context.line.color);
    if (!definitions.empty()) out += "<defs>\n" + definitions + "\n</defs>\n";

    // A preset wins when the shape names both kinds of geometry.
    if (drawing.preset) {
        out += generate_preset_shape(context, *drawing.preset);
    } else {
        const std::string path =
            CSvgGenerator::custom_geometry_to_path(*drawing.custom_geometry, context.width, context.height);
        // A custom geometry that gives no path leaves the SVG element without a shape, though its
        // definitions are still written.
        if (!path.empty()) {
            out += "<path d='" + path + "'" + path_fill_attributes(context);
            if (drawing.has_line) out += generate_stroke_attributes(context.line);
            out += "/>\n";
        }
    }
    out += "</svg>\n";
    return out;
}

}  // namespace


// A shape drawn for its own part: its text is written as well as its drawing, and a shape that
// cannot be rendered gives an empty text.
std::string CSvgGenerator::render_shape(const CPptxSlidePart& part, const DML_SHAPE& shape, const XML_NODE* parent,
                                        const GROUP_FRAME_STACK& frames) {
    return render_shape_element(part, nullptr, shape, parent, frames).value_or("");
}

// The slide is passed along as the part whose colours and key are used, and its presence also
// limits the result to the drawing without text.
std::string CSvgGenerator::render_layout_shape(const CPptxSlideLayout& layout, const CPptxSlide& slide,
                                               const DML_SHAPE& shape, const XML_NODE* parent,
                                               const GROUP_FRAME_STACK& frames) {
    return render_shape_element(layout, &slide, shape, parent, frames).value_or("");
}

std::string CSvgGenerator::render_master_shape(const CPptxSlideMaster& master, const CPptxSlide& slide,
                                               const DML_SHAPE& shape, const XML_NODE* parent,
                                               const GROUP_FRAME_STACK& frames) {
    return render_shape_element(master, &slide, shape, parent, frames).value_or("");
}

// The keys are built on the first call, for all slides of the part's presentation: the first slide
// is "s0", the second "s1". They are kept by address, so one generator must stay with one
// presentation whose slides are not replaced. Parts other than slides have no key.
std::optional<std::string> CSvgGenerator::slide_key(const CPptxSlidePart& part) {
    if (slide_keys_.empty()) {
        const auto& slides = part.presentation->slides;
        for (std::size_t i = 0; i < slides.size(); ++i)
            slide_keys_.emplace(slides[i].get(), "s" + decimal_text(static_cast<std::int64_t>(i)));
    }
    const auto found = slide_keys_.find(&part);
    if (found == slide_keys_.end()) return std::nullopt;
    return found->second;
}

std::unique_ptr<CSvgGenerator::CFillType> CSvgGenerator::part_background(const CPptxSlidePart& colour_part,
                                                                          const CPptxSlidePart* part,
                                                                          RelationshipSource source,
                                                                          bool serves_reference) {
    // Only the first background record and its first child count. A null result lets
    // background_fill go on to the next part in the chain.
    if (part == nullptr) return nullptr;
    for (const PPT_SLIDE_DATA_ITEM& item : part->common.items) {
        const auto* background = std::get_if<XML_NODE_GROUP>(&item);
        if (background == nullptr) continue;
        if (background->children.empty()) return nullptr;
        const XML_NODE& first = *background->children.front();
        if (first.name == "p:bgPr") return find_fill(colour_part, first, source);
        // When references are not served, a "p:bgRef" gives null just as a missing background
        // does.
        if (first.name == "p:bgRef" && serves_reference) return create_background_ref_fill(colour_part, first);
        return nullptr;
    }
    return nullptr;
}

// Tries the slide, then its layout, then the master, and takes the first that gives a fill. A
// layout or master passed as the part starts at its own level. Colours are resolved for
// colour_part at every step, whichever part the background comes from.
std::unique_ptr<CSvgGenerator::CFillType> CSvgGenerator::background_fill(const CPptxSlidePart& colour_part,
                                                                          const CPptxSlidePart& part) {
    const CPptxSlideLayout* layout = part.kind == PPT_PART_KIND::slide    ? layout_of(part)
                                     : part.kind == PPT_PART_KIND::layout ? &static_cast<const CPptxSlideLayout&>(part)
                                                                          : nullptr;
    const CPptxSlidePart* master = part.kind == PPT_PART_KIND::master ? &part : master_of(layout);
    std::unique_ptr<CFillType> fill;
    if (part.kind == PPT_PART_KIND::slide) fill = part_background(colour_part, &part, RelationshipSource::colour_part, true);
    if (!fill) fill = part_background(colour_part, layout, RelationshipSource::layout, true);
    // For the master only direct background properties count, not a reference; without them the
    // result is null.
    if (!fill) fill = part_background(colour_part, master, RelationshipSource::master, false);
    return fill;
}

// Looks for the fill in three places: the shape's properties, the enclosing group's when the shape
// asks for the group fill, and the fill reference of the shape's style. When none gives a fill,
// the context's fill is null.
void CSvgGenerator::CShapeGeneratorContext::load_fill(const CPptxSlidePart& colour_part, const XML_NODE& shape_element,
                                                      const XML_NODE* parent) {
    const XML_NODE* properties = find_xml_child(shape_element, "p:spPr");
    std::unique_ptr<CFillType> found;
    if (properties != nullptr) found = find_fill(colour_part, *properties, RelationshipSource::colour_part);
    if (!found && properties != nullptr && find_xml_child(*properties, "a:grpFill") != nullptr) {
        // Only the direct parent is asked. When it is absent or gives no fill, the style reference
        // below is still tried.
        if (const XML_NODE* group = parent != nullptr ? find_xml_child(*parent, "p:grpSpPr") : nullptr)
            found = find_fill(colour_part, *group, RelationshipSource::colour_part);
    }
    if (!found) found = style_reference_fill(colour_part, shape_element);
    set_fill(std::move(found));
}

// Fills should be replaced through this method only: the flags are derived from the new fill, and
// write_drawing reads them to decide on definitions. A null fill clears both.
void CSvgGenerator::CShapeGeneratorContext::set_fill(std::unique_ptr<CFillType> new_fill) {
    fill = std::move(new_fill);
    gradient_fill = fill && fill->element_name() == "a:gradFill";
    picture_fill = fill && fill->element_name() == "a:blipFill";
}

// Registers a CSS class that holds the shadow filter and returns its name, or an empty text
// without an outer shadow. Each call takes a new number, so two shapes with equal shadows get a
// class each.
std::string CSvgGenerator::shadow_class(const CPptxSlidePart& colour_part, const XML_NODE* shape_properties) {
    const XML_NODE* shadow = find_xml_path(shape_properties, {"a:effectLst", "a:outerShdw"});
    if (shadow == nullptr) return {};
    const std::optional<std::string> colour = resolve_color(colour_part, *shadow, "");
    const double radians = angle_to_degrees(attribute_int(shadow, "dir").value_or(0)) * std::numbers::pi / 180;
    const double distance = attribute_int(shadow, "dist").value_or(0) * kPixelsPerEmu;
    const std::optional<std::int32_t> blur = attribute_int(shadow, "blurRad");
    std::string text = "filter: drop-shadow(";
    // The polar offset becomes x and y. With y pointing down on the page, 45 degrees and a
    // distance of 10 pixels give about 7.07 to the right and 7.07 down.
    append_shortest(text, distance * std::cos(radians));
    text += "px ";
    append_shortest(text, distance * std::sin(radians));
    text += "px";
    // Without a blur the length is left out, which CSS reads as 0. Unlike the offsets, it is cut
    // to whole pixels.
    if (blur) {
        text += ' ';
        append_decimal(text, static_cast<std::int32_t>(std::trunc(*blur * kPixelsPerEmu)));
        text += "px";
    }
    // Without a colour the filter uses the element's current text colour, as CSS defines it.
    if (colour) text += " #" + *colour;
    text += ");";
    const std::string name = "_svg_css_" + decimal_text(++effects_counter) + "_effects";
    class_pool.add_class(name, text);
    return name;
}

// Draws one shape in two steps, the SVG of its geometry and then the block of its text. When
// `other` is set, it is the slide that shows this layout or master shape, and only the drawing is
// made. No value means that the shape could not be rendered; an empty text means that it has
// nothing to show.
std::optional<std::string> CSvgGenerator::render_shape_element(const CPptxSlidePart& part, const CPptxSlidePart* other,
                                                               const DML_SHAPE& shape, const XML_NODE* parent,
                                                               const GROUP_FRAME_STACK& frames) {
    const XML_NODE& element = *shape.node;
    const DML_NONVISUAL_PROPERTIES* properties = find_nonvisual_properties(shape);
    const std::optional<INHERITED_PLACEHOLDERS> placeholders = find_inherited(part, properties);
    if (!placeholders) return std::nullopt;
    const std::string kind = shape_kind(shape, properties, placeholders->layout);
    const bool background = node_attribute_equals(&element, "useBgFill", "1");

    const XML_NODE* transform = inherited_transform(shape, *placeholders);
    if (transform == nullptr) return std::string();

    // Layout and master shapes take their colours through the slide that shows them, since its
    // colour map may differ.
    const CPptxSlidePart& colour_part = part.kind == PPT_PART_KIND::slide || other == nullptr ? part : *other;
    // Ids of the page's definitions are made from numbers only, so no document text can end them.
    const std::optional<std::uint32_t> id = properties != nullptr && properties->id() ? parse_uint32(*properties->id())
                                                                                     : std::nullopt;
    const std::optional<std::string> key = slide_key(colour_part);
    // A shape without a numeric id, or whose colour part is not a slide of the presentation, is
    // not rendered.
    if (!id || !key) return std::nullopt;

    CShapeGeneratorContext context;
    context.shape = &element;
    // Shape 4 of the first slide becomes "s0_4".
    context.element_id = *key + "_" + decimal_text(*id);
    const XML_NODE* shape_properties = find_xml_child(element, "p:spPr");
    // The values follow the order of the fields in SHAPE_DRAWING; a new field has to be added in
    // both places.
    SHAPE_DRAWING drawing{element, *transform, properties, {}, nullptr, 0, false, {}};
    // Geometry is read from the shape alone, not from its placeholders. A placeholder that
    // inherits its placement therefore often has no geometry, and its paint goes to the text
    // block.
    drawing.preset = attribute_text(find_xml_path(shape_properties, {"a:prstGeom"}), "prst");
    drawing.custom_geometry = find_xml_path(shape_properties, {"a:custGeom"});
    const bool has_geometry = drawing.preset || drawing.custom_geometry != nullptr;

    context.flip_vertical = node_attribute_equals(transform, "flipV", "1");
    context.flip_horizontal = node_attribute_equals(transform, "flipH", "1");
    drawing.rotation = angle_to_degrees(attribute_int(transform, "rot").value_or(0));
    int text_rotation = drawing.rotation;
    // The text's own turn replaces the shape's rotation rather than adding to it, and 90 degrees
    // are added: a text turn of 30 degrees gives 120, whatever the shape's rotation.
    if (const auto text_turn = attribute_int(find_xml_child(element, "p:txXfrm"), "rot"))
        text_rotation = angle_to_degrees(*text_turn) + 90;

    drawing.has_line = context.line.read(colour_part, element, LineSourceKind::shape_properties);
    if (background)
        context.set_fill(background_fill(colour_part, part));
    else
        context.load_fill(colour_part, element, parent);
    // A layout or master shape without a fill is skipped even when it has an outline; an explicit
    // no-fill is still a fill here and passes.
    if (other != nullptr && !context.fill) return std::string();

    const std::optional<std::string> position = format_position_style(*transform, frames);
    const std::optional<std::string> size = format_size_style(*transform, frames);
    std::string out;
    if (has_geometry && (drawing.has_line || (context.fill && context.fill->element_name() != "a:noFill"))) {
        // Without a position the whole shape is dropped, its text included.
        if (!position) return std::nullopt;
        const XML_NODE* line = find_xml_path(shape_properties, {"a:ln"});
        context.head_end = find_xml_path(line, {"a:headEnd"});
        context.tail_end = find_xml_path(line, {"a:tailEnd"});
        // Called only for a shape that is really drawn, since it adds a class to the pool.
        drawing.shadow_class = shadow_class(colour_part, shape_properties);
        out = write_drawing(drawing, context, frames, *position, size);
    }
    if (other != nullptr) return out;

    const DML_TEXT_BODY* body = find_text_body(shape);
    // A text box or diagram with geometry of its own is passed to the text writer as "shape";
    // without geometry it keeps its kind.
    const std::string passed_kind = has_geometry && (kind == "diagram" || kind == "textBox") ? "shape" : kind;
    const std::string text = body != nullptr && text_body_has_content(*body)
                                 ? render_text_body(colour_part, body, &element, passed_kind, properties)
                                 : std::string();
    if (text.empty()) return out;
    // A shape without geometry shows its outline and fill on the text block itself.
    std::string paint;
    if (!has_geometry) {
        if (drawing.has_line) paint += context.line.to_css_border("border", false);
        if (context.fill) paint += context.fill->to_css();
    }
    // The position can be missing only when no SVG was drawn; the block is then written without
    // it.
    out += "<div class='block " + vertical_anchor_class(shape, *placeholders) + " content'" +
           nonvisual_attributes(properties) + " style='" + position.value_or("") + size.value_or("") + paint;
    append_z_index(out, element);
    if (text_rotation != 0) {
        out += "transform: rotate(";
        append_decimal(out, text_rotation);
        out += "deg);";
    }
    out += "'>\n" + text + "</div>\n";
    return out;
}

}  // namespace qelt
