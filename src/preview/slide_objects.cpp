// Pictures, groups, graphic frames and notes of the slide preview.

#include "office/xml_text.h"
#include "preview/element_attributes.h"
#include "preview/slide_markup.h"
#include "preview/slide_placeholders.h"
#include "preview/svg_generator.h"
#include "text/zip_archive.h"

namespace qelt {

namespace {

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
    if (slide == nullptr || part.kind != PPT_PART_KIND::slide || slide->layout == nullptr) return nullptr;
    const XML_NODE* placeholder = find_xml_path(&element, {"p:nvPicPr", "p:nvPr", "p:ph"});
    if (placeholder == nullptr) return nullptr;
    const DML_SHAPE* layout_shape = find_placeholder_by_idx(slide->layout, attribute_text(placeholder, "idx"));
    if (layout_shape == nullptr) return nullptr;
    if (const XML_NODE* transform = find_placeholder_transform(layout_shape)) return transform;
    const XML_NODE* layout_id = find_xml_path(layout_shape->node, {"p:nvSpPr", "p:cNvPr"});
    if (layout_id == nullptr) return nullptr;
    return find_placeholder_transform(find_placeholder_by_id(slide->layout->master, attribute_text(layout_id, "id")));
}

const std::string* find_media(const CPptxSlidePart& part, std::string_view kind, std::optional<std::string_view> id) {
    if (!id) return nullptr;
    const auto found = part.media.find({std::string(kind), std::string(*id)});
    return found == part.media.end() ? nullptr : &found->second;
}

// Video and audio pictures show an empty block of their size: the page plays no media.
bool is_media_picture(const CPptxSlidePart& part, const XML_NODE& element) {
    const XML_NODE* properties = find_xml_path(&element, {"p:nvPicPr", "p:nvPr"});
    return find_media(part, "video", attribute_text(find_xml_path(properties, {"a:videoFile"}), "r:link")) != nullptr ||
           find_media(part, "sound", attribute_text(find_xml_path(properties, {"a:audioFile"}), "r:link")) != nullptr;
}

}  // namespace

std::string CSvgGenerator::render_picture(const CPptxSlidePart& part, const PPT_PICTURE& picture,
                                          const GROUP_FRAME_STACK& frames) {
    const XML_NODE& element = *picture.node;
    const XML_NODE* blip = find_xml_path(&element, {"p:blipFill", "a:blip"});
    if (blip == nullptr) return {};
    const std::string* image = find_media(part, "image", attribute_text(blip, "r:embed"));
    // Only parts of the package are served to the page.
    if (image == nullptr || find_zip_entry(part.presentation->archive(), *image) == nullptr) return {};
    const XML_NODE* transform = picture_transform(picture);
    if (transform == nullptr) transform = inherited_picture_transform(part, element);
    if (transform == nullptr) return {};
    const std::optional<std::string> position = format_position_style(*transform, frames);
    const std::optional<std::string> size = format_size_style(*transform, frames);
    if (!position || !size) return {};
    std::string out = "<div class='block content' style='" + *position + *size;
    append_z_index(out, element);
    append_rotation(out, *transform);
    out += "'>\n";
    if (!is_media_picture(part, element)) out += "<img src='" + xml_escape(*image) + "' style='width: 100%; height: 100%'/>\n";
    out += "</div>\n";
    return out;
}

}  // namespace qelt
