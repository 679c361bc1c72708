// The preview page of presentations that LibreOffice Impress and python-pptx's authors wrote:
// every slide has its section, the page parses as HTML, every drawing is a picture of its own,
// every picture is served, each unit's runs stand once in the page and map back to the unit, and
// the page shows every unit's text.

#include <gtest/gtest.h>

#include <string>

#include "formats/powerpoint/pptx_format_processor.h"
#include "formats/preview_page_checks.h"
#include "office/xml_text.h"
#include "preview/preview_resources.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

const char* const kPresentations[] = {
    "office/powerpoint/lo-features.pptx",
    "office/libreoffice.pptx",
    "office/corpus/pypptx-ph-populated-placeholders.pptx",
    "office/corpus/pypptx-prs-notes.pptx",
    "office/corpus/pypptx-shp-autoshape-adjustments.pptx",
    "office/corpus/pypptx-shp-freeform.pptx",
    "office/corpus/pypptx-shp-groupshape.pptx",
    "office/corpus/pypptx-shp-picture.pptx",
    "office/corpus/pypptx-shp-shapes.pptx",
    "office/corpus/pypptx-sld-background.pptx",
    "office/corpus/pypptx-sld-notes.pptx",
    "office/corpus/pypptx-sld-slides.pptx",
    "office/corpus/pypptx-tbl-cell.pptx",
    "office/corpus/pypptx-txt-font-props.pptx",
    "office/corpus/pypptx-txt-paragraph-spacing.pptx",
};

// HTML5 and SVG elements of the page that xmllint's HTML 4 parser does not know.
const std::set<std::string, std::less<>> kUnknownTags = {
    "section", "svg", "defs", "marker", "path", "rect", "ellipse", "polygon", "polyline", "line",
    "linearGradient", "radialGradient", "stop", "pattern", "image", "g"};

// The text of the page's body without tags and white space, references decoded.
std::string page_text(const std::string& page) {
    std::string text;
    for (std::size_t at = page.find("<body>"); at < page.size();) {
        if (page[at] != '<') {
            text += page[at++];
            continue;
        }
        at = page.find('>', at) + 1;
    }
    return testing::without_white_space(xml_unescape(text, true));
}

// Whether the page text holds the words of a unit in their order: fields such as slide numbers
// show their text on the page and stand for nothing in the unit.
bool shows_words_in_order(const std::string& page_text, const std::string& unit_text) {
    std::size_t at = 0;
    std::size_t start = 0;
    while (start < unit_text.size()) {
        std::size_t end = unit_text.find_first_of(" \t\r\n", start);
        if (end == std::string::npos) end = unit_text.size();
        if (end > start) {
            at = page_text.find(unit_text.substr(start, end - start), at);
            if (at == std::string::npos) return false;
            at += end - start;
        }
        start = end + 1;
    }
    return true;
}

std::size_t count(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(PptxPreviewRealPresentations, EverySlideRendersAndEveryUnitIsFound) {
    ASSERT_TRUE(load_preview_resource_archive());
    for (const char* name : kPresentations) {
        SCOPED_TRACE(name);
        CPptxFormatProcessor processor(nullptr);
        std::uint32_t options = 0;
        // Presentations without text open for the page all the same.
        const std::string error = processor.open_file(testing::test_data_dir() / name, options);
        ASSERT_TRUE(error.empty() || error == "没有可翻译的内容。") << error;
        std::vector<std::uint8_t> bytes;
        ASSERT_STREQ(processor.preview_storage->read_file(bytes, "index.html", 0), "text/html");
        const std::string page(bytes.begin(), bytes.end());
        EXPECT_EQ(count(page, "<section class='pptx' "), processor.presentation()->slides.size());

        testing::expect_unit_elements(processor, processor.units.size(), page);
        const std::string text = page_text(page);
        for (int unit = 0; unit < static_cast<int>(processor.units.size()); ++unit)
            EXPECT_TRUE(shows_words_in_order(text, processor.get_unit_text(unit))) << processor.get_unit_text(unit);

        const testing::TempDir folder;
        testing::expect_pictures_served(*processor.preview_storage, page);
        testing::expect_html_parses(folder.path(), page, kUnknownTags);
        testing::expect_drawings_paint(folder.path(), page);
    }
}

}  // namespace
}  // namespace qelt
