// Pictures, groups, graphic frames and notes of the slide preview.

#include "office/xml_text.h"
#include "preview/element_attributes.h"
#include "preview/number_text.h"
#include "preview/slide_markup.h"
#include "preview/slide_placeholders.h"
#include "preview/svg_generator.h"
#include "base/zip_archive.h"

namespace qelt {

namespace {

// The transform is alternative 0 of a property item. The search runs through the picture's
// property records in order and stops at the first one found, so a record without a transform does
// not end it.
const XML_NODE* picture_transform(const PPT_PICTURE& picture) {
    for (const DML_SHAPE_PROPERTIES& properties : picture.properties)
        for (const DML_SHAPE_PROPERTY& item : properties.items)
            if (item.index() == 0) return std::get<0>(item);
    return nullptr;
}

// A slide picture without a placement of its own takes its layout placeholder's, else the
// master shape that placeholder names by id.
const XML_NODE* inherited_picture_transform(const CPptxSlidePart& part, const XML_NODE& element) {
    const auto* slide = dynamic_cast<const CPptxSlide*>(&part);
    // The kind is tested besides the cast, so a part of this class with another kind inherits
    // nothing here.
    if (slide == nullptr || part.kind != PPT_PART_KIND::slide || slide->layout == nullptr) return nullptr;
    const XML_NODE* placeholder = find_xml_path(&element, {"p:nvPicPr", "p:nvPr", "p:ph"});
    if (placeholder == nullptr) return nullptr;
    const DML_SHAPE* layout_shape = find_placeholder_by_idx(slide->layout, attribute_text(placeholder, "idx"));
    if (layout_shape == nullptr) return nullptr;
    // The layout placeholder's own placement wins; the master is asked only when the layout shape
    // has none.
    if (const XML_NODE* transform = find_placeholder_transform(layout_shape)) return transform;
    const XML_NODE* layout_id = find_xml_path(layout_shape->node, {"p:nvSpPr", "p:cNvPr"});
    if (layout_id == nullptr) return nullptr;
    // The id searched in the master is the layout shape's, not the picture's. A layout shape with
    // id "4" leads to the master shape numbered 4, whatever id the slide picture carries.
    return find_placeholder_transform(find_placeholder_by_id(slide->layout->master, attribute_text(layout_id, "id")));
}

// The media map is keyed by the pair of kind and relationship id, so the same id under another
// kind is not found. The result points into the part's map and stays valid only while that entry
// exists.
const std::string* find_media(const CPptxSlidePart& part, std::string_view kind, std::optional<std::string_view> id) {
    if (!id) return nullptr;
    const auto found = part.media.find({std::string(kind), std::string(*id)});
    return found == part.media.end() ? nullptr : &found->second;
}

// Video and audio pictures show an empty block of their size: the page plays no media.
bool is_media_picture(const CPptxSlidePart& part, const XML_NODE& element) {
    const XML_NODE* properties = find_xml_path(&element, {"p:nvPicPr", "p:nvPr"});
    // A link counts only when the part's media map holds it under the matching kind, which is
    // "sound" for an audio file. A picture whose link is not in the map is still drawn as an
    // image.
    return find_media(part, "video", attribute_text(find_xml_path(properties, {"a:videoFile"}), "r:link")) != nullptr ||
           find_media(part, "sound", attribute_text(find_xml_path(properties, {"a:audioFile"}), "r:link")) != nullptr;
}

// "z-index: …;", the rotation, then the group's place and size in whole pixels, against the
// groups around it.
std::string group_style(const XML_NODE& element, const XML_NODE* transform_element, const ShapeTransform& transform,
                        const GROUP_FRAME_STACK& frames) {
    // Each declaration is written only when its value exists, so a group without order, rotation
    // and placement gives an empty text and render_group leaves the style attribute out.
    std::string style;
    if (const auto order = stacking_order(element)) {
        style += "z-index: ";
        append_decimal(style, *order);
        style += ';';
    }
    if (const int degrees = angle_to_degrees(attribute_int(transform_element, "rot").value_or(0)); degrees != 0) {
        style += "transform: rotate(";
        append_decimal(style, degrees);
        style += "deg); transform-origin: center;";
    }
    // Fractions of a pixel are cut off, not rounded: 10.9 is written as "10px".
    const auto append_pixels = [&style](const char* name, double emu) {
        style += name;
        append_decimal(style, truncate_to_int(emu * kPixelsPerEmu));
        style += "px;";
    };
    // Offsets are mapped through the surrounding groups' frames, since they depend on where those
    // groups lie, while width and height need only the combined scale of the frames.
    if (transform.off_y) append_pixels("top: ", map_group_y(*transform.off_y, frames));
    if (transform.off_x) append_pixels("left: ", map_group_x(*transform.off_x, frames));
    if (transform.ext_cx) append_pixels("width: ", *transform.ext_cx * group_scale_x(frames));
    if (transform.ext_cy) append_pixels("height: ", *transform.ext_cy * group_scale_y(frames));
    return style;
}

// The first picture of an alternate-content block's kept branch, or none.
const PPT_PICTURE* first_fallback_picture(const PPT_ALTERNATE_CONTENT& content) {
    // Items of other kinds are passed over, and a branch without a picture leads on to the next
    // one. At most one picture stands for the whole block.
    for (const PPT_FALLBACK& fallback : content.fallbacks)
        for (const PPT_FALLBACK_ITEM& item : fallback.items)
            if (const auto* picture = std::get_if<PPT_PICTURE>(&item)) return picture;
    return nullptr;
}

// Only the first fallback's first object counts. When that fallback is empty, later ones are not
// tried, unlike in first_fallback_picture.
const XML_NODE* first_fallback_object(const DML_ALTERNATE_CONTENT& content) {
    if (content.fallbacks.empty() || content.fallbacks.front().objects.empty()) return nullptr;
    return content.fallbacks.front().objects.front();
}

}  // namespace

// Writes the group as a block and its members inside it in document order, calling itself for
// nested groups. The frame stack holds the groups around the current one, outermost first, and is
// the same on return as on entry.
std::string CSvgGenerator::render_group(const CPptxSlidePart& part, const PPT_GROUP_SHAPE& group,
                                        GROUP_FRAME_STACK& frames) {
    const XML_NODE* transform_element = nullptr;
    for (const PPT_GROUP_ITEM& item : group.items) {
        if (const auto* properties = std::get_if<XML_NODE_GROUP>(&item)) {
            // The first child of the first property record is taken as the transform. The loop
            // stops at that record even when it is empty, so a later record cannot supply one.
            if (!properties->children.empty()) transform_element = properties->children.front();
            break;
        }
    }
    const ShapeTransform transform = transform_element != nullptr ? read_transform(*transform_element) : ShapeTransform{};
    // The style has to be built before this group's frame is pushed: the group itself is placed
    // against its outer groups, and only its members against the group too.
    const std::string style = group_style(*group.node, transform_element, transform, frames);
    std::string out = "<div class='block group'";
    if (!style.empty()) out += " style='" + style + "'";
    out += ">\n";
    // Pushed even without a transform, so that the pop after the loop has its match. Without the
    // pop, the siblings that follow would be placed as if they lay inside this group.
    frames.push_back(make_group_frame(transform));
    for (const PPT_GROUP_ITEM& item : group.items) {
        if (const auto* shape = std::get_if<DML_SHAPE>(&item)) {
            // The group's node goes along as the parent, from which a shape with "a:grpFill" takes
            // its fill. A shape that gives no result is left out and the rest of the group is
            // still written.
            if (auto html = render_shape_element(part, nullptr, *shape, group.node, frames)) out += *html;
        } else if (const auto* picture = std::get_if<PPT_PICTURE>(&item)) {
            out += render_picture(part, *picture, frames);
        } else if (const auto* nested = std::get_if<PPT_GROUP_SHAPE>(&item)) {
            out += render_group(part, *nested, frames);
        } else if (const auto* content = std::get_if<PPT_ALTERNATE_CONTENT>(&item)) {
            if (const PPT_PICTURE* fallback = first_fallback_picture(*content))
                out += render_picture(part, *fallback, frames);
        }
    }
    frames.pop_back();
    out += "</div>\n";
    return out;
}

// Placement and stacking order belong to the frame element, not to the graphic in it, so they are
// read once here and handed down to the tables.
std::string CSvgGenerator::render_graphic_frame(const CPptxSlidePart& part, const PPT_GRAPHIC_FRAME& frame) {
    const XML_NODE* transform = find_xml_child(*frame.node, "p:xfrm");
    const std::optional<std::int32_t> order = stacking_order(*frame.node);
    std::string out;
    for (const PPT_GRAPHIC_FRAME_ITEM& item : frame.items)
        if (const auto* graphic = std::get_if<DML_GRAPHIC>(&item)) out += render_graphic_data(part, *graphic, transform, order);
    return out;
}

std::string CSvgGenerator::render_graphic_data(const CPptxSlidePart& part, const DML_GRAPHIC& graphic,
                                               const XML_NODE* transform, std::optional<std::int32_t> order) {
    std::string out;
    for (const DML_GRAPHIC_ITEM& entry : graphic.items) {
        if (const auto* table = std::get_if<DML_TABLE>(&entry)) {
            out += render_table(part, *table, transform, order);
        } else if (entry.index() == 4) {
            // Alternative 4 is the object's node, whose address is the key of the drawing lookup.
            // The frame's transform and order are not passed on; the drawing is placed by its own
            // group's transform.
            out += render_object_drawing(part, std::get<4>(entry));
        } else if (const auto* content = std::get_if<DML_ALTERNATE_CONTENT>(&entry)) {
            if (const XML_NODE* object = first_fallback_object(*content)) out += render_object_drawing(part, object);
        }
    }
    return out;
}

// The drawing is found by the address of the object's node, so the map must have been filled from
// the same document tree. Without a map or an entry the object shows nothing.
std::string CSvgGenerator::render_object_drawing(const CPptxSlidePart& part, const XML_NODE* object) {
    if (object_drawings == nullptr) return {};
    const auto found = object_drawings->find(object);
    if (found == object_drawings->end()) return {};
    // The drawing's group starts with an empty stack: no outer group moves or scales it.
    GROUP_FRAME_STACK frames;
    return render_group(part, found->second, frames);
}

std::string CSvgGenerator::render_notes(const CPptxSlidePart& notes, const DML_SHAPE& shape) {
    const DML_NONVISUAL_PROPERTIES* properties = find_nonvisual_properties(shape);
    const DML_TEXT_BODY* body = find_text_body(shape);
    // A shape with no text content gives no element at all, rather than an empty notes block.
    if (properties == nullptr || body == nullptr || !text_body_has_content(*body)) return {};
    return "<div class='notes'>" + render_text_body(notes, body, shape.node, "", properties) + "</div>\n";
}

// Needs an image in the package, a placement and a size; when one of them is missing, the picture
// gives an empty text and leaves no block on the page.
std::string CSvgGenerator::render_picture(const CPptxSlidePart& part, const PPT_PICTURE& picture,
                                          const GROUP_FRAME_STACK& frames) {
    const XML_NODE& element = *picture.node;
    const XML_NODE* blip = find_xml_path(&element, {"p:blipFill", "a:blip"});
    if (blip == nullptr) return {};
    const std::string* image = find_media(part, "image", attribute_text(blip, "r:embed"));
    // Only parts of the package are served to the page.
    if (image == nullptr || find_zip_entry(part.presentation->archive(), *image) == nullptr) return {};
    const XML_NODE* transform = picture_transform(picture);
    // Inheritance is tried only when the picture has no transform of its own. The transform found
    // then also supplies the rotation below.
    if (transform == nullptr) transform = inherited_picture_transform(part, element);
    if (transform == nullptr) return {};
    const std::optional<std::string> position = format_position_style(*transform, frames);
    const std::optional<std::string> size = format_size_style(*transform, frames);
    if (!position || !size) return {};
    // The style attribute stays open here: order and rotation are appended inside it, and the
    // quote that closes it follows them.
    std::string out = "<div class='block content' style='" + *position + *size;
    append_z_index(out, element);
    append_rotation(out, *transform);
    out += "'>\n";
    // The image fills its block, so its size and rotation come from the block alone. The part name
    // is escaped because it is placed in an attribute.
    if (!is_media_picture(part, element)) out += "<img src='" + xml_escape(*image) + "' style='width: 100%; height: 100%'/>\n";
    out += "</div>\n";
    return out;
}

}  // namespace qelt
