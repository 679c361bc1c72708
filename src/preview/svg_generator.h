#pragma once
// What the slide preview knows of one shape while it writes the shape's outline: its line, its
// fill, its line ends, its size in whole pixels and the id its definitions are named after. The
// preset-shape generators see a shape only through this context.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "office/drawingml.h"
#include "office/powerpoint/pptx_presentation.h"
#include "preview/css_class_pool.h"
#include "preview/shape_transform.h"

namespace qelt {

// Where the line element sits relative to the node an outline is read from.
enum class LineSourceKind {
    line_element = 0,      // the node itself ("a:ln", a table cell border such as "a:lnL")
    run_properties = 1,    // the node's "a:rPr"/"a:ln" (a text run)
    shape_properties = 2,  // the node's "p:spPr"/"a:ln" (a shape)
};

// A shape's outline. All four texts empty: the shape has no line.
struct CLineStyle {
    std::string color;         // "#" and six hexadecimal digits, "none", or empty
    std::string width;         // whole pixels followed by "px", or empty when the line is not visible
    std::string border_style;  // CSS border style
    std::string dash_array;    // SVG stroke-dasharray value, possibly empty

    // Reads the outline of `node` on the slide `part`, falling back to the theme's line style
    // that the node's "p:style"/"a:lnRef" names. True when the line has a width.
    bool read(const CPptxSlidePart& part, const XML_NODE& node, LineSourceKind kind);
    // One CSS declaration: the prefix (a property name, or empty) and ": hidden;" for a line
    // without colour, else the width, style and colour that are known, and " solid" on request.
    std::string to_css_border(std::string_view prefix, bool solid_suffix) const;
};

class CSvgGenerator {
public:
    struct CShapeGeneratorContext;

    // A shape's fill, known by the name of the DrawingML element that gave it ("a:solidFill",
    // "a:noFill", "a:gradFill", "a:pattFill", "a:blipFill"). It writes itself as CSS declarations
    // for an HTML element and as SVG definitions that a shape's "fill" refers to by id.
    class CFillType {
    public:
        explicit CFillType(std::string_view element_name) : element_name_(element_name) {}
        virtual ~CFillType() = default;
        const std::string& element_name() const { return element_name_; }

        virtual std::string to_css() const = 0;
        virtual std::string to_svg_defs(const CShapeGeneratorContext& context) const;

    private:
        std::string element_name_;
    };

    class CSolidFill : public CFillType {
    public:
        CSolidFill(std::string_view color, std::optional<float> alpha)
            : CFillType("a:solidFill"), color(color), alpha(alpha) {}
        // "background: #…;" (alpha is not written in CSS); empty without a colour.
        std::string to_css() const override;

        std::string color;           // six hexadecimal digits, no "#"
        std::optional<float> alpha;  // 0 to 1
    };

    class CNoFill : public CFillType {
    public:
        CNoFill() : CFillType("a:noFill") {}
        std::string to_css() const override { return {}; }
    };

    struct CGradientStop {
        std::string position;        // "50.00%", or empty when the stop has none
        std::optional<float> alpha;  // 0 to 1
        std::string color;           // six hexadecimal digits
    };

    class CGradFill : public CFillType {
    public:
        CGradFill() : CFillType("a:gradFill") {}
        std::string to_css() const override;
        // A linear gradient "linGrd_" + the shape's id across the shape's box, also for a radial
        // fill; nothing for fewer than two stops.
        std::string to_svg_defs(const CShapeGeneratorContext& context) const override;

        std::vector<CGradientStop> stops;
        bool linear = true;  // false for the path "circle"
        int angle = 0;       // whole degrees of the DrawingML angle
    };

    class CPattFill : public CFillType {
    public:
        CPattFill() : CFillType("a:pattFill") {}
        std::string to_css() const override { return {}; }

        std::string background;  // six hexadecimal digits, or empty
        std::string foreground;
        std::string preset;  // the "prst" text
    };

    class CBlipFill : public CFillType {
    public:
        CBlipFill() : CFillType("a:blipFill") {}
        std::string to_css() const override;
        // A pattern "imgPtrn_" + the shape's id that stretches the picture over the shape's box.
        std::string to_svg_defs(const CShapeGeneratorContext& context) const override;

        std::string url;                          // the picture's part name in the package
        std::optional<int> alpha_amount;          // "a:alphaModFix" "amt", thousandths of a percent
        const XML_NODE* tile = nullptr;           // "a:tile"
        const XML_NODE* stretch = nullptr;        // "a:stretch"
        std::optional<std::int32_t> order;        // the parent element's "order"
    };

    // Whose relationships resolve a picture reference of a fill.
    enum class RelationshipSource { colour_part = 1, layout = 2, master = 3, theme = 4 };

    // The fill that a DrawingML fill element gives, resolved for the slide `part`; none for an
    // element that makes no fill. `placeholder` stands in for the scheme colour "phClr".
    static std::unique_ptr<CFillType> create_fill(const CPptxSlidePart& part, const XML_NODE& element,
                                                  const XML_NODE* parent, RelationshipSource source,
                                                  std::string_view placeholder);

    // The d text of an SVG path for a custom geometry ("a:custGeom") scaled to a box of that many
    // pixels; empty without a path or a drawable command.
    static std::string custom_geometry_to_path(const XML_NODE& geometry, int width, int height);

    struct CShapeGeneratorContext {
        const XML_NODE* shape = nullptr;  // "p:sp" or "p:cxnSp"; none: no adjust value is found
        CLineStyle line;
        std::shared_ptr<const CFillType> fill;  // none: the shape has no fill object
        const XML_NODE* head_end = nullptr;     // "a:ln"/"a:headEnd"
        const XML_NODE* tail_end = nullptr;     // "a:ln"/"a:tailEnd"
        std::string extra_attributes;           // written into the rectangle's element when not empty
        bool gradient_fill = false;             // the fill element is "a:gradFill"
        bool picture_fill = false;              // the fill element is "a:blipFill"
        bool flip_vertical = false;
        bool flip_horizontal = false;
        int width = 0;  // whole pixels
        int height = 0;
        std::string element_id;  // names the shape's "linGrd_", "imgPtrn_" and "markerTriangle_" definitions

        // Takes the fill and sets the two flags that name its kind.
        void set_fill(std::unique_ptr<CFillType> new_fill);
        // The shape's own fill, else its group's ("a:grpFill"), else the fill its style names.
        void load_fill(const CPptxSlidePart& colour_part, const XML_NODE& shape_element, const XML_NODE* parent);
    };

    // ---- Text: bodies, paragraphs, bullets and runs ----

    // The text body being written and the shape it belongs to.
    struct TEXT_CONTEXT {
        const CPptxSlidePart& part;  // whose colours, theme and relationships apply
        const DML_TEXT_BODY& body;
        const XML_NODE* shape = nullptr;           // "p:sp", or "a:tc" for a table cell
        const XML_NODE* font_reference = nullptr;  // the shape's "p:style"/"a:fontRef"
        const DML_NONVISUAL_PROPERTIES* properties = nullptr;  // the placeholder "idx"
        std::string_view kind;  // placeholder type, "shape", "textBox", …, or empty

        std::optional<std::string_view> idx() const;
        const XML_NODE* list_style() const;  // the body's own "a:lstStyle"
    };

    // The paint of a run: its fill and the outline, glow and shadow effects and highlight that
    // go with it.
    class CTextFill {
    public:
        // From the run's properties, else its list-style level, the shape's font reference and
        // the inherited level-1 properties.
        void resolve(const TEXT_CONTEXT& text, const XML_NODE* run, std::int64_t level);
        void set_fill(std::unique_ptr<CFillType> new_fill) { fill = std::move(new_fill); }
        // Takes the element's first fill, and its highlight with it; false when it has none.
        bool try_fill_from(const CPptxSlidePart& part, const XML_NODE* element);
        void read_highlight(const CPptxSlidePart& part, const XML_NODE* element);

        bool is_solid() const { return fill && fill->element_name() == "a:solidFill"; }
        bool is_painted() const;  // a gradient, pattern or picture fill clipped to the text

        std::unique_ptr<CFillType> fill;
        std::string stroke;     // a CSS text stroke: width, a space, "#" colour
        std::string effects;    // CSS shadows (solid fill) or filters (other fills)
        std::string highlight;  // six hexadecimal digits

    private:
        void add_effects(const CPptxSlidePart& part, const XML_NODE* run);
    };

    struct BulletResult {
        std::int32_t size_px = 0;     // 0 when the size is "inherit"
        std::int32_t padding_px = 0;  // the left padding, 0 without a left margin
        std::string html;             // empty when the paragraph has no bullet
    };

    // The paragraph blocks of a text body; empty for an absent body.
    std::string render_text_body(const CPptxSlidePart& part, const DML_TEXT_BODY* body, const XML_NODE* shape,
                                 std::string_view kind, const DML_NONVISUAL_PROPERTIES* properties);
    // The span of one run or field, "<br>" for a line break; without an item, the placeholder
    // span of an empty paragraph.
    std::string render_run(const TEXT_CONTEXT& text, const DML_PARAGRAPH& paragraph, const DML_PARAGRAPH_ITEM* item);
    // The character, number or picture bullet of a paragraph.
    BulletResult render_bullet(const TEXT_CONTEXT& text, const DML_PARAGRAPH& paragraph);

    // The page's classes, bullet glyphs and numbering counters.
    CCssClassPool class_pool;
    // Run numbers of the translation units, lent by the PowerPoint processor for one page: a
    // run's span carries its number as its id.
    using RUN_ID_MAP = std::unordered_map<const DML_PARAGRAPH_ITEM*, std::uint32_t>;
    const RUN_ID_MAP* run_ids = nullptr;

    // ---- Pictures, groups, graphic frames and notes: each gives the HTML of its element, empty
    // when the element yields nothing.

    // A picture of a slide, of a group on a slide, or of a layout; only slide pictures inherit a
    // placement from their placeholders.
    std::string render_picture(const CPptxSlidePart& part, const PPT_PICTURE& picture, const GROUP_FRAME_STACK& frames);
    // A group and its shapes, pictures and groups, placed inside it through a frame pushed for them.
    std::string render_group(const CPptxSlidePart& part, const PPT_GROUP_SHAPE& group, GROUP_FRAME_STACK& frames);
    // The tables and embedded objects of a frame at the top of a slide; charts, pictures and Word
    // shapes in frames are not drawn.
    std::string render_graphic_frame(const CPptxSlidePart& part, const PPT_GRAPHIC_FRAME& frame);
    std::string render_graphic_data(const CPptxSlidePart& part, const DML_GRAPHIC& graphic, const XML_NODE* transform,
                                    std::optional<std::int32_t> order);
    // The group that draws an embedded object, when the page lent one for it.
    std::string render_object_drawing(const CPptxSlidePart& part, const XML_NODE* object);
    // The text of one notes shape as a notes block.
    std::string render_notes(const CPptxSlidePart& notes, const DML_SHAPE& shape);

    // ---- Tables of graphic frames.

    struct TableCellResult {
        std::string class_name;  // the cell's background class, or empty
        std::string style;
        std::string content;
        std::optional<std::string_view> grid_span;  // "gridSpan" and "rowSpan" as written
        std::optional<std::string_view> row_span;
    };

    // The table placed by its frame's transform (none: no place and size) at the frame's order.
    std::string render_table(const CPptxSlidePart& part, const DML_TABLE& table, const XML_NODE* transform,
                             std::optional<std::int32_t> order);
    // One cell of the row at a column of the grid (its widths in EMU); `part_element` is the table
    // style's part that applies to the cell, `row_fill` the colour the row gives its cells.
    TableCellResult render_table_cell(const CPptxSlidePart& part, const DML_TABLE_ROW& row, const DML_TABLE_CELL& cell,
                                      const std::vector<std::int32_t>& grid, std::size_t column, const XML_NODE* style,
                                      const XML_NODE* part_element, const std::string& row_fill);
    // The CSS borders of a table style's "a:tcBdr".
    static std::string table_border_css(const CPptxSlidePart& part, const XML_NODE& borders);

    // The groups that draw embedded objects, by their "p:oleObj" element; lent by the page.
    const std::map<const XML_NODE*, PPT_GROUP_SHAPE>* object_drawings = nullptr;

    // ---- Shapes: a drawing of the geometry and a block of the text.

    // A shape of the slide's own tree.
    std::string render_shape(const CPptxSlidePart& part, const DML_SHAPE& shape, const XML_NODE* parent,
                             const GROUP_FRAME_STACK& frames);
    // A shape of the layout's or the master's tree, shown on the slide: a drawing only.
    std::string render_layout_shape(const CPptxSlideLayout& layout, const CPptxSlide& slide, const DML_SHAPE& shape,
                                    const XML_NODE* parent, const GROUP_FRAME_STACK& frames);
    std::string render_master_shape(const CPptxSlideMaster& master, const CPptxSlide& slide, const DML_SHAPE& shape,
                                    const XML_NODE* parent, const GROUP_FRAME_STACK& frames);
    // `other` is the slide on which a layout or master shape is shown. None when the shape cannot
    // be placed: no id, no offset, or a part of another kind.
    std::optional<std::string> render_shape_element(const CPptxSlidePart& part, const CPptxSlidePart* other,
                                                    const DML_SHAPE& shape, const XML_NODE* parent,
                                                    const GROUP_FRAME_STACK& frames);
    // The background of the part (a slide, layout or master) or of the parts it inherits from,
    // for shapes that use the background fill.
    static std::unique_ptr<CFillType> background_fill(const CPptxSlidePart& colour_part, const CPptxSlidePart& part);
    // The fill of the part's first background: its "p:bgPr", or its "p:bgRef" when the caller
    // serves references; none for an absent part or a background without either.
    static std::unique_ptr<CFillType> part_background(const CPptxSlidePart& colour_part, const CPptxSlidePart* part,
                                                      RelationshipSource source, bool serves_reference);

    int effects_counter = 0;  // shadow classes made on this page

private:
    // "s" and the slide's position in the presentation: the prefix of the ids of its shapes.
    std::optional<std::string> slide_key(const CPptxSlidePart& part);
    // The class of the shape's outer shadow, entered into the pool; empty without a shadow.
    std::string shadow_class(const CPptxSlidePart& colour_part, const XML_NODE* shape_properties);

    std::unordered_map<const CPptxSlidePart*, std::string> slide_keys_;
};

}  // namespace qelt
