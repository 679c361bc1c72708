/*
 * Checks how a unit's text and its style codes become one display string and come back unchanged.
 * build_display_text writes the codes of the chosen level into the text as names in braces and
 * reports where each stands as a span; styled_display_text turns the spans into tag-styled
 * characters, and get_text_and_tags separates text and codes again. The style, not the braces,
 * decides what is a code. Hand-made files come first, then the units of the Word documents that
 * can be imported.
 */
#include "editor/tag_display.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/tagged_test_processor.h"

namespace qelt {
namespace {

constexpr TAG_CODE display_at(TAG_CODE kind, std::uint32_t offset) { return tag_with_offset(kind, offset); }
constexpr TAG_CODE display_closing(TAG_CODE kind) { return kind | TAG_CLOSING_BIT; }

TEST(TagDisplay, EachLevelShowsItsKinds) {
    // Bold, font-size and field codes, a closing code at the very end, a code without the valid
    // bit and one past the end of the text.
    const std::string source = "Bold small field.";
    // Offsets count characters of the source, which has 17: 4 lies behind "Bold", 10 behind
    // "small", and 17 is the end itself and still valid, while 40 is not.
    const std::vector<TAG_CODE> codes = {display_at(TAG_BOLD, 0),
                                         display_at(display_closing(TAG_BOLD), 4),
                                         display_at(tag_with_number(TAG_FONT_SIZE, 3), 5),
                                         display_at(TAG_FONT_SIZE, 10),
                                         0x00000007u,
                                         display_at(tag_with_number(TAG_FIELD, 1), 11),
                                         display_at(tag_with_number(TAG_STYLE, 2), 17),
                                         display_at(TAG_ITALIC, 40)};
    struct Case {
        int level;
        const char* display;
    };
    // The levels build on each other: the first shows only the field, the second adds bold, the
    // third adds font size and style. Without a number the font size is still written "{fs:0}",
    // while bold is just "{b}".
    const Case cases[] = {
        {TAG_LEVEL_ELEMENTS, "Bold small {fld:1}field."},
        {TAG_LEVEL_FORMATTING, "{b}Bold{/b} small {fld:1}field."},
        {TAG_LEVEL_ALL, "{b}Bold{/b} {fs:3}small{fs:0} {fld:1}field.{s:2}"},
    };
    auto file = testing::make_tagged_file({{source, codes, 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        std::string display;
        std::vector<TAG_SPAN> spans;
        ASSERT_TRUE(build_display_text(*file, 0, c.level, display, spans));
        EXPECT_EQ(display, c.display);
        for (const TAG_SPAN& span : spans)
            EXPECT_EQ(display.substr(span.position, span.length), "{" + tag_code_to_text(span.code) + "}");

        // Read back, the display gives the source and exactly the codes of its level.
        const TARGET_CONTENT content = get_text_and_tags(styled_display_text(display, spans));
        EXPECT_EQ(content.text, source);
        // The expected codes keep the order of the input. The offset test is inclusive, which
        // keeps the style code at 17 and drops the italic one at 40.
        std::vector<TAG_CODE> expected;
        for (const TAG_CODE code : codes)
            if ((code & TAG_VALID_BIT) != 0 && tag_level(code) <= c.level && tag_offset(code) <= source.size())
                expected.push_back(code);
        EXPECT_EQ(content.tags, expected);
    }
    std::string display;
    std::vector<TAG_SPAN> spans;
    EXPECT_FALSE(build_display_text(*file, 1, TAG_LEVEL_ALL, display, spans));
}

TEST(TagDisplay, StylesAndPatchedOrUntaggedUnits) {
    EXPECT_EQ(tag_style(TAG_OBJECT), STYLE_ELEMENT_TAG);
    EXPECT_EQ(tag_style(display_closing(TAG_FOOTNOTE)), STYLE_ELEMENT_TAG);
    EXPECT_EQ(tag_style(tag_with_number(TAG_MARK, 1)), STYLE_ELEMENT_TAG);
    EXPECT_EQ(tag_level(tag_with_number(TAG_MARK, 1)), TAG_LEVEL_ELEMENTS);
    EXPECT_EQ(tag_style(TAG_LINK), STYLE_FORMATTING_TAG);
    EXPECT_EQ(tag_level(display_closing(TAG_COLOR)), TAG_LEVEL_FORMATTING);
    EXPECT_EQ(tag_level(display_closing(TAG_FONT)), TAG_LEVEL_ALL);

    auto file = testing::make_tagged_file({{"Plain.", {display_at(TAG_BOLD, 0)}, 0}, {"No codes.", {}, 0}});
    // The processor still holds "Plain." with a bold code. For a patched record the record's own
    // text is shown instead, without any tag.
    file->records[0].flags = RECORD_SOURCE_PATCHED;
    file->records[0].source = "Patched.";
    std::string display;
    std::vector<TAG_SPAN> spans;
    ASSERT_TRUE(build_display_text(*file, 0, TAG_LEVEL_ALL, display, spans));
    EXPECT_EQ(display, "Patched.");
    EXPECT_TRUE(spans.empty());
    ASSERT_TRUE(build_display_text(*file, 1, TAG_LEVEL_ALL, display, spans));
    EXPECT_EQ(display, "No codes.");
}

TEST(TagDisplay, OnlyTagStyledNamesBecomeCodes) {
    std::vector<TAG_SPAN> spans = {{0, 3, display_at(TAG_BOLD, 0)}};
    // The characters are "{b}" at 0 to 2, "Bold " at 3 to 7, a second "{b}" at 8 to 10 and "{x}"
    // at 11 to 13. The span covers only the first name, so the second one stays text.
    STYLED_TEXT cells = styled_display_text("{b}Bold {b}{x}", spans);
    // "{x}" in tag style names no code and is dropped.
    for (std::size_t i = 11; i < 14; ++i)
        cells[i].style = STYLE_FORMATTING_TAG;
    const TARGET_CONTENT content = get_text_and_tags(cells);
    EXPECT_EQ(content.text, "Bold {b}");
    EXPECT_EQ(content.tags, (std::vector<TAG_CODE>{display_at(TAG_BOLD, 0)}));

    // One cell with character zero empties the whole result, including the intact text behind it.
    cells.insert(cells.begin() + 2, STYLED_CELL{0, 0});
    EXPECT_EQ(get_text_and_tags(cells), (TARGET_CONTENT{"", {}}));
}

TEST(TagDisplay, EveryUnitOfTheWordFixturesRoundTrips) {
    std::size_t units = 0, tagged = 0;
    for (const std::filesystem::path& path : testing::word_fixtures()) {
        SCOPED_TRACE(path.filename().string());
        const std::unique_ptr<CDataFile> imported = testing::import_word_fixture(path);
        if (!imported)
            continue;  // the damaged-document fixtures are refused on import
        const CDataFile& file = *imported;
        for (int unit = 0; unit < static_cast<int>(file.records.size()); ++unit) {
            SCOPED_TRACE(unit);
            std::vector<TAG_CODE> codes;
            file.processor->get_unit_tags(codes, unit);
            const std::string& source = file.records[static_cast<std::size_t>(unit)].source;
            ++units;
            tagged += codes.empty() ? 0 : 1;
            for (const int level : {TAG_LEVEL_ELEMENTS, TAG_LEVEL_FORMATTING, TAG_LEVEL_ALL}) {
                std::string display;
                std::vector<TAG_SPAN> spans;
                ASSERT_TRUE(build_display_text(file, unit, level, display, spans));
                const TARGET_CONTENT content = get_text_and_tags(styled_display_text(display, spans));
                // A unit without codes displays the processor's text and a unit with codes the
                // record's source, so the expected text depends on which case applies.
                EXPECT_EQ(content.text, codes.empty() ? file.processor->get_unit_text(unit) : source);
                std::vector<TAG_CODE> expected;
                for (const TAG_CODE code : codes)
                    if ((code & TAG_VALID_BIT) != 0 && tag_level(code) <= level)
                        expected.push_back(code);
                EXPECT_EQ(content.tags, expected);
            }
        }
    }
    // The lower bounds keep the test from passing on nothing, as it would if no fixture were found
    // or each were refused.
    EXPECT_GT(units, 50u);
    EXPECT_GT(tagged, 5u);
}

}  // namespace
}  // namespace qelt
