// Every drawn preset, as the preview page shows it (a solid fill and a 2px line), must come out
// of a real SVG renderer as visible pixels: text that is well-formed but draws nothing (a path
// the renderer gives up on, a figure outside its box) passes the other tests and fails here.
// With QELT_PRESET_SHAPE_PICTURES naming a folder, the documents and pictures are kept there
// (tools/preset_shape_overlap.py compares them with another program's drawing).

#include "preview/shapes/preset_shape_tables.h"
#include "preview/shapes/shape_fixture.h"
#include "testing/painted_pixels.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qelt {
namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 100;
// Room around the box for the parts that reach out of it (callout tails, line ends).
constexpr int kMargin = 100;

std::vector<std::string> drawn_names() {
    std::vector<std::string> names;
    for (const auto& entry : preset_shape_generators()) names.push_back(entry.first);
    for (const auto& entry : preset_shape_aliases()) names.push_back(entry.first);
    return names;
}

std::string shape_document(const std::string& name) {
    CShapeFixture fixture(std::nullopt);
    CShapeGeneratorContext& context = fixture.context();
    context.width = kWidth;
    context.height = kHeight;
    context.fill = std::make_shared<CSvgGenerator::CSolidFill>("4472c4", std::nullopt);
    context.line = {"#ff0000", "2px", "solid", ""};
    const std::string shape = generate_preset_shape(context, name);
    if (shape.empty()) return {};
    const std::string width = std::to_string(kWidth + 2 * kMargin);
    const std::string height = std::to_string(kHeight + 2 * kMargin);
    const std::string margin = std::to_string(kMargin);
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + width + "' height='" + height + "'>\n" +
           "<g transform='translate(" + margin + " " + margin + ")'>" + shape + "</g>\n</svg>\n";
}

TEST(PresetShapeRaster, EveryDrawnNamePaintsPixels) {
    const testing::TempDir temporary;
    const char* kept = std::getenv("QELT_PRESET_SHAPE_PICTURES");
    const std::filesystem::path folder = kept ? std::filesystem::path(kept) : temporary.path();
    std::filesystem::create_directories(folder);
    for (const std::string& name : drawn_names()) {
        SCOPED_TRACE(name);
        const std::string document = shape_document(name);
        if (document.empty()) {
            ADD_FAILURE() << "nothing drawn";
            continue;
        }
        const auto svg = folder / (name + ".svg");
        const auto png = folder / (name + ".png");
        testing::write_file_bytes(svg, document);
        const std::string command = "rsvg-convert -o '" + png.string() + "' '" + svg.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << document;
        EXPECT_GT(testing::painted_pixels(png), 0) << document;
    }
}

}  // namespace
}  // namespace qelt
