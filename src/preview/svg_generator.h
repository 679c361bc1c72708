#pragma once
// What the slide preview knows of one shape while it writes the shape's outline: its line, its
// fill, its line ends, its size in whole pixels and the id its definitions are named after. The
// preset-shape generators see a shape only through this context.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

struct XML_NODE;
class CPptxSlidePart;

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
    };
};

}  // namespace qelt
