#pragma once
// Shapes for the preset-shape tests: a parsed "p:sp" whose "a:prstGeom" holds the adjust list a
// case gives, and a context around it.

#include "office/xml_document.h"
#include "preview/shapes/preset_shape.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

// The preset geometry names that nothing draws: they have neither a generator nor an alias.
extern const char* const kUndrawnPresetNames[17];

// Every adjust-guide name that some preset shape reads.
extern const char* const kAdjustGuideNames[11];

// Every preset geometry name: the drawn ones of both tables, then the undrawn ones.
std::vector<std::string> all_preset_names();

class CShapeFixture {
public:
    // `adjust_list` is the text put inside "a:prstGeom" ("<a:avLst>…</a:avLst>"); none leaves
    // the shape without an "a:prstGeom" child at all.
    explicit CShapeFixture(std::optional<std::string_view> adjust_list);
    CShapeFixture(const CShapeFixture&) = delete;
    CShapeFixture& operator=(const CShapeFixture&) = delete;

    // The bare context of the golden tables: fill "a:pattFill" (no fill attribute), no line, so
    // that the text is the geometry and the literal pieces alone.
    CShapeGeneratorContext& context() { return context_; }
    // An "a:headEnd" of type "arrow", for the shapes with line ends.
    const XML_NODE& end_element() const { return *end_; }

private:
    std::string xml_;
    CXmlDocument document_;
    CShapeGeneratorContext context_;
    const XML_NODE* end_ = nullptr;
};

// The text of the named preset at the size with the bare context and the adjust list.
std::string draw_bare_shape(std::string_view name, int width, int height,
                            std::optional<std::string_view> adjust_list = std::nullopt);

// One row of a golden table; `adjust_list` is null when the shape has none.
struct GOLDEN_SHAPE {
    const char* name;
    int width;
    int height;
    const char* adjust_list;
    const char* expected;
};

std::string draw_golden_shape(const GOLDEN_SHAPE& row);

// Draws every row and expects its text, each failure traced to its name, size and adjust list.
void expect_golden_shapes(std::span<const GOLDEN_SHAPE> rows);

// Two adjust lists that draw the same figure, such as a value past its limit and the limit
// itself; null is no adjust list.
struct SAME_SHAPE {
    const char* name;
    int width;
    int height;
    const char* adjust_list;
    const char* same_as;
};

// Expects each row's two lists to draw the same, non-empty text.
void expect_same_shapes(std::span<const SAME_SHAPE> rows);

}  // namespace qelt
