#pragma once
// What the slide preview knows of one shape while it writes the shape's outline: its line, its
// fill, its line ends, its size in whole pixels and the id its definitions are named after. The
// preset-shape generators see a shape only through this context.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qelt {

struct XML_NODE;

// A shape's outline. All four texts empty: the shape has no line.
struct CLineStyle {
    std::string color;         // "#" and six hexadecimal digits, "none", or empty
    std::string width;         // whole pixels followed by "px", or empty when the line is not visible
    std::string border_style;  // CSS border style
    std::string dash_array;    // SVG stroke-dasharray value, possibly empty
};

class CSvgGenerator {
public:
    // A shape's fill, known by the name of the DrawingML element that gave it ("a:solidFill",
    // "a:noFill", "a:gradFill", "a:pattFill", "a:blipFill").
    class CFillType {
    public:
        explicit CFillType(std::string_view element_name) : element_name_(element_name) {}
        virtual ~CFillType() = default;
        const std::string& element_name() const { return element_name_; }

    private:
        std::string element_name_;
    };

    class CSolidFill : public CFillType {
    public:
        CSolidFill(std::string_view color, std::optional<float> alpha)
            : CFillType("a:solidFill"), color(color), alpha(alpha) {}
        std::string color;           // six hexadecimal digits, no "#"
        std::optional<float> alpha;  // 0 to 1
    };

    class CNoFill : public CFillType {
    public:
        CNoFill() : CFillType("a:noFill") {}
    };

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
