#pragma once
// The PowerPoint model: the presentation part, its slides in slide-list order with their notes,
// and the layouts, masters, themes and table styles they use, each read once and shared. Every
// record points into the XML trees that its part owns; nothing is decoded beyond slide order,
// links between parts, sizes, placeholder indexes and media relationships.
//
// Item variants: the alternative's index is the item's kind, in the order the comments list.

#include "office/drawingml.h"
#include "office/ooxml_package.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qelt {

class CPptxPresentation;
class CPptxSlideLayout;
class CPptxSlideMaster;

// "p:pic": the element and one record per "p:spPr".
struct PPT_PICTURE {
    const XML_NODE* node = nullptr;
    std::vector<DML_SHAPE_PROPERTIES> properties;
};

// "p:graphicFrame": 0 transform ("p:xfrm"), 1 graphic ("a:graphic").
using PPT_GRAPHIC_FRAME_ITEM = std::variant<const XML_NODE*, DML_GRAPHIC>;

struct PPT_GRAPHIC_FRAME {
    const XML_NODE* node = nullptr;
    std::vector<PPT_GRAPHIC_FRAME_ITEM> items;
};

// "mc:Fallback" of a shape tree: 0 picture ("p:pic"), 1 shape ("p:sp").
using PPT_FALLBACK_ITEM = std::variant<PPT_PICTURE, DML_SHAPE>;

struct PPT_FALLBACK {
    const XML_NODE* node = nullptr;
    std::vector<PPT_FALLBACK_ITEM> items;
};

// "mc:AlternateContent" of a shape tree or group: one record per "mc:Fallback".
struct PPT_ALTERNATE_CONTENT {
    const XML_NODE* node = nullptr;
    std::vector<PPT_FALLBACK> fallbacks;
};

struct PPT_GROUP_SHAPE;

// "p:grpSp": 0 group properties ("p:grpSpPr", its "a:xfrm" children), 1 shape ("p:sp",
// "p:cxnSp"), 2 picture, 3 group, 4 alternate content. Graphic frames in groups are not read.
using PPT_GROUP_ITEM =
    std::variant<XML_NODE_GROUP, DML_SHAPE, PPT_PICTURE, PPT_GROUP_SHAPE, PPT_ALTERNATE_CONTENT>;

struct PPT_GROUP_SHAPE {
    const XML_NODE* node = nullptr;
    std::vector<PPT_GROUP_ITEM> items;
};

// "p:spTree": 0 shape ("p:sp", "p:cxnSp"), 1 group, 2 picture, 3 graphic frame, 4 group
// properties, 5 alternate content.
using PPT_SHAPE_TREE_ITEM = std::variant<DML_SHAPE, PPT_GROUP_SHAPE, PPT_PICTURE, PPT_GRAPHIC_FRAME, XML_NODE_GROUP,
                                         PPT_ALTERNATE_CONTENT>;

struct PPT_SHAPE_TREE {
    const XML_NODE* node = nullptr;
    std::vector<PPT_SHAPE_TREE_ITEM> items;  // complete before the placeholder indexes point at its shapes
};

// "p:cSld": 0 shape tree, 1 background ("p:bg" with its "p:bgPr" and "p:bgRef"), and the shapes
// standing directly in a shape tree by placeholder type, placeholder idx and shape id (first
// stays).
using PPT_SLIDE_DATA_ITEM = std::variant<PPT_SHAPE_TREE, XML_NODE_GROUP>;

struct PPT_COMMON_SLIDE_DATA {
    const XML_NODE* node = nullptr;
    std::vector<PPT_SLIDE_DATA_ITEM> items;
    std::map<std::string, const DML_SHAPE*> placeholders_by_type;
    std::map<std::uint32_t, const DML_SHAPE*> placeholders_by_idx;
    std::map<std::uint32_t, const DML_SHAPE*> shapes_by_id;
};

enum class PPT_PART_KIND : std::int32_t { none = 0, master = 1, layout = 2, slide = 3, notes = 4 };

// What slides, notes slides, layouts and masters have in common.
class CPptxSlidePart {
public:
    CPptxSlidePart(CPptxPresentation* owner, PPT_PART_KIND kind) : presentation(owner), kind(kind) {}
    virtual ~CPptxSlidePart() = default;
    CPptxSlidePart(const CPptxSlidePart&) = delete;
    CPptxSlidePart& operator=(const CPptxSlidePart&) = delete;

    OOXML_PART_HEAD head;  // the name is filled for slides and notes slides only
    CPptxPresentation* presentation;
    PPT_COMMON_SLIDE_DATA common;
    MEDIA_TARGET_MAP media;  // hyperlinks keep their target as written
    PPT_PART_KIND kind;

protected:
    // Reads the part into the head; slides keep the white space of their texts.
    bool read(std::string_view part_name, bool keep_spaces);
    // Reads "p:cSld"; a nested error text, which for a number also marks the presentation.
    std::string read_common_data(const XML_NODE& element);
};

// A slide (kind 3) or a notes slide (kind 4).
class CPptxSlide final : public CPptxSlidePart {
public:
    CPptxSlide(CPptxPresentation* owner, PPT_PART_KIND kind, std::string id)
        : CPptxSlidePart(owner, kind), slide_id(std::move(id)) {}

    std::string slide_id;  // the "p:sldId" id of a slide; the relationship Id of a notes slide
    CPptxSlideLayout* layout = nullptr;
    std::unique_ptr<CPptxSlide> notes;        // slides only
    CPptxSlideMaster* notes_master = nullptr;  // notes slides only
    const XML_NODE* color_map_override = nullptr;

    bool load(std::string_view part_name);
    // Empty on success, else "slide not found." or "Multiple slide data.\n" or a nested error.
    std::string read_root();
};

class CPptxSlideLayout final : public CPptxSlidePart {
public:
    explicit CPptxSlideLayout(CPptxPresentation* owner) : CPptxSlidePart(owner, PPT_PART_KIND::layout) {}

    CPptxSlideMaster* master = nullptr;
    COoxmlPart* theme_override = nullptr;
    const XML_NODE* color_map_override = nullptr;

    bool load(std::string_view part_name);
};

// One of "p:titleStyle", "p:bodyStyle", "p:otherStyle": its children by full name (first stays).
struct PPT_TEXT_STYLE {
    const XML_NODE* node = nullptr;
    std::map<std::string, const XML_NODE*, std::less<>> levels;
};

// A slide master or notes master.
class CPptxSlideMaster final : public CPptxSlidePart {
public:
    explicit CPptxSlideMaster(CPptxPresentation* owner) : CPptxSlidePart(owner, PPT_PART_KIND::master) {}

    std::map<std::string, PPT_TEXT_STYLE, std::less<>> text_styles;  // "titleStyle", "bodyStyle", "otherStyle"
    COoxmlPart* theme = nullptr;
    const XML_NODE* color_map = nullptr;

    bool load(std::string_view part_name);
};

class CPptxTableStyles {
public:
    OOXML_PART_HEAD head;
    std::map<std::string, const XML_NODE*, std::less<>> styles;  // "styleId" → "a:tblStyle", first stays

    // False when styles are loaded already, or the part is missing, malformed or no "a:tblStyleLst".
    bool load(const CZipArchive& archive, std::string_view part_name);
};

struct PPT_SIZE {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
};

template <typename Part>
using PPT_PART_CACHE = std::map<std::string, std::unique_ptr<Part>, std::less<>>;

// Declared in the reverse of the order in which they are released: nothing holds a link into a
// part released before it.
class CPptxPresentation {
public:
    OOXML_PART_HEAD head;
    const COoxmlPackage* package = nullptr;
    RELATIONSHIP_MAP relationships;
    PPT_PART_CACHE<COoxmlPart> themes;
    PPT_PART_CACHE<COoxmlPart> theme_overrides;
    PPT_PART_CACHE<CPptxSlideMaster> masters;
    PPT_PART_CACHE<CPptxSlideLayout> layouts;
    std::vector<std::unique_ptr<CPptxSlide>> slides;  // in the order of "p:sldIdLst"
    PPT_SIZE slide_size;
    PPT_SIZE notes_size;
    XML_NODE_GROUP default_text_style;
    CPptxTableStyles table_styles;
    // Set when a number the model indexes by (a size, a placeholder idx, a shape id) could not be
    // read: such a presentation is not opened, whatever else loaded.
    bool bad_number = false;

    // True when at least one slide was loaded; refuses a second load.
    bool load(const COoxmlPackage& owner, std::string_view part_name);

    // The part of that exact name from its cache, read on first request; none when it cannot be
    // read (a later request tries again).
    CPptxSlideLayout* get_layout(std::string_view part_name);
    CPptxSlideMaster* get_master(std::string_view part_name);
    COoxmlPart* get_theme(std::string_view part_name);
    COoxmlPart* get_theme_override(std::string_view part_name);

    const CZipArchive& archive() const { return package->archive; }

private:
    void read_root_children(std::vector<std::pair<std::string_view, std::string_view>>& slide_list);
    bool load_slides(const std::vector<std::pair<std::string_view, std::string_view>>& slide_list,
                     std::string_view folder);
};

// A PowerPoint package: the opened package and its presentation, released before the package.
class CPptxPackage {
public:
    COoxmlPackage package;
    CPptxPresentation presentation;

    // Loads the presentation of every "officeDocument" root relationship, in Id order; false when
    // there is no root relationship or a load fails.
    bool load_presentation();
};

// Opens a PowerPoint package over bytes that the caller keeps alive and unchanged, and loads its
// presentation; the caller judges the result by the slides found.
void open_pptx_package(CPptxPackage& package, const std::uint8_t* data, std::size_t size);

std::string read_common_slide_data(PPT_COMMON_SLIDE_DATA& data);
// Fills the three indexes from the shapes standing directly in the tree; an error text when an
// idx or id is not a number.
std::string index_placeholders(PPT_COMMON_SLIDE_DATA& data, const PPT_SHAPE_TREE& tree);
std::string read_shape_tree(PPT_SHAPE_TREE& tree);
std::string read_group_shape(PPT_GROUP_SHAPE& group);
std::string read_picture(PPT_PICTURE& picture);
std::string read_graphic_frame(PPT_GRAPHIC_FRAME& frame);
std::string read_group_properties(XML_NODE_GROUP& properties);
std::string read_background(XML_NODE_GROUP& background);
std::string read_shape_alternate_content(PPT_ALTERNATE_CONTENT& content);
std::string read_shape_fallback(PPT_FALLBACK& fallback);

// The error text of a number that the model indexes by and cannot read.
inline constexpr std::string_view kPptxNumberError = "Incorrect number.";

}  // namespace qelt
