/*
 * Feeds small WordprocessingML property elements to the converters that produce CSS for the
 * preview page and compares the exact text that comes out. The tests climb from plain converters
 * for measures, colours and alignment, through run and paragraph properties gathered in a
 * CSS_PROPERTIES collection, to finished class and style attributes for paragraphs, runs, rows and
 * cells. Paragraph and cell property records point into the parsed snippet, so the snippet has to
 * outlive them, and their read() has to succeed before they are converted. A CSS_PROPERTIES
 * collection is walked in order of property name, not in the order of the XML.
 */
#include "formats/word/docx_preview_css.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "formats/word/docx_preview_style_sheet.h"
#include "office/xml_document.h"

namespace qelt {
namespace {

// A parsed XML snippet that outlives the records read from it.
class CSnippet {
public:
    // GoogleTest's ASSERT macros cannot be used in a constructor, so a snippet that does not parse
    // fails the test with its text but lets it run on.
    explicit CSnippet(std::string xml) : bytes_(std::move(xml)) { EXPECT_TRUE(document_.parse(bytes_)) << bytes_; }
    const XML_NODE& root() const { return document_.root(); }

private:
    // Declared before document_, so the text is destroyed after the document that was parsed from
    // it.
    std::string bytes_;
    CXmlDocument document_;
};

// Ends each property with a semicolon and a blank, the last one too, which is why the expected
// strings have a trailing blank.
std::string css_text_of(const CSS_PROPERTIES& css) {
    std::string text;
    for (const auto& [name, value] : css)
        text += name + ": " + value + "; ";
    return text;
}

TEST(DocxPreviewCss, ValueConverters) {
    struct Case {
        const char* input;
        MEASURE_KIND kind;
        const char* expected;
    };
    // Twips are twentieths of a point, so 720 gives 36.00pt; likewise 21 half points give 10.50pt,
    // 4 eighths give 0.50pt and 5000 fiftieths of a percent give 100.00%. Text that is not a bare
    // number comes back as it was, which keeps values with their own unit intact. So does
    // 99999999999, which does not fit a 32-bit integer.
    const Case measures[] = {
        {"720", MEASURE_KIND::twips, "36.00pt"},
        {"11906", MEASURE_KIND::twips, "595.30pt"},
        {"-240", MEASURE_KIND::twips, "-12.00pt"},
        {"21", MEASURE_KIND::half_points, "10.50pt"},
        {"4", MEASURE_KIND::eighths_of_point, "0.50pt"},
        {"5000", MEASURE_KIND::fiftieths_of_percent, "100.00%"},
        {"12pt", MEASURE_KIND::twips, "12pt"},
        {"1in", MEASURE_KIND::twips, "1in"},
        {"", MEASURE_KIND::twips, ""},
        {"x5", MEASURE_KIND::twips, "x5"},
        {"99999999999", MEASURE_KIND::twips, "99999999999"},
    };
    for (const Case& c : measures) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(convert_measure(c.input, c.kind), c.expected);
    }

    struct TextCase {
        const char* input;
        const char* expected;
    };
    // The results fit reading two-digit pairs from the right: F0 alone is the blue part, 240, and
    // the surplus first digit of 1FF8000 is ignored. A pair that is not hexadecimal counts as 0,
    // so FFzz00 keeps its red.
    for (const TextCase& c : {TextCase{"FF8000", "rgb(255,128,0)"}, TextCase{"000000", "rgb(0,0,0)"},
                              TextCase{"F0", "rgb(0,0,240)"}, TextCase{"FFzz00", "rgb(255,0,0)"},
                              TextCase{"1FF8000", "rgb(255,128,0)"}}) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(hex_color_to_rgb(c.input), c.expected);
    }
    // Three or six hexadecimal digits get a leading #, and "auto" turns into the fallback given as
    // second argument. Other text passes unchanged, even five valid digits, since that is no CSS
    // colour length to complete.
    for (const TextCase& c : {TextCase{"1F3864", "#1F3864"}, TextCase{"abc", "#abc"}, TextCase{"auto", "black"},
                              TextCase{"yellow", "yellow"}, TextCase{"12345", "12345"}, TextCase{"GG0000", "GG0000"}}) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(normalize_color(c.input, "black"), c.expected);
    }
    for (const TextCase& c : {TextCase{"start", "left"}, TextCase{"end", "right"}, TextCase{"both", "justify"},
                              TextCase{"center", "center"}, TextCase{"left", "left"}}) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(justification_to_text_align(c.input), c.expected);
    }
    // A point counts as 1.2 pixels and the product is rounded to a whole number: 1.25pt is 1.5 and
    // gives 2. Text that does not end in pt is returned unchanged. Text that ends in pt without a
    // number before it has no result, so a caller can tell it apart and leave the size out.
    for (const TextCase& c : {TextCase{"100pt", "120"}, TextCase{"50pt", "60"}, TextCase{"1.25pt", "2"},
                              TextCase{"96px", "96px"}, TextCase{"t", "t"}}) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(points_to_pixels(c.input), std::optional<std::string>(c.expected));
    }
    EXPECT_EQ(points_to_pixels("pt"), std::nullopt);
    EXPECT_EQ(points_to_pixels("wide pt"), std::nullopt);
}

TEST(DocxPreviewCss, RunProperties) {
    struct Case {
        const char* element;
        const char* expected;
    };
    // Bold and italic differ when switched off: bold writes an explicit normal, which can undo
    // bold coming from a style, while italic writes nothing. A font size also sets min-height. Of
    // the fonts, the ascii name and its theme variable are used; w:eastAsia and w:hAnsi leave no
    // trace.
    const Case cases[] = {
        {"<w:b/>", "font-weight: bold; "},
        {"<w:b w:val='0'/>", "font-weight: normal; "},
        {"<w:b w:val='false'/>", "font-weight: normal; "},
        {"<w:i/>", "font-style: italic; "},
        {"<w:i w:val='0'/>", ""},
        {"<w:u w:val='double'/>", "text-decoration: underline; "},
        {"<w:u w:val='none'/>", ""},
        {"<w:sz w:val='21'/>", "font-size: 10.50pt; min-height: 10.50pt; "},
        {"<w:color w:val='auto'/>", "color: black; "},
        {"<w:color w:val='1F3864'/>", "color: #1F3864; "},
        {"<w:color w:val='red'/>", "color: red; "},
        {"<w:rFonts w:eastAsia='SimSun'/>", ""},
        {"<w:rFonts w:ascii='Arial' w:asciiTheme='minorHAnsi'/>", "font-family: Arial, var(--docx-minorHAnsi-font); "},
        {"<w:rFonts w:ascii='Arial' w:hAnsi='Times'/>", "font-family: Arial; "},
        {"<w:vertAlign w:val='superscript'/>", "vertical-align: super; "},
        {"<w:vertAlign w:val='subscript'/>", "vertical-align: sub; "},
        {"<w:vertAlign w:val='baseline'/>", ""},
        {"<w:highlight w:val='yellow'/>", "background: yellow; "},
        {"<w:strike/>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const CSnippet snippet(c.element);
        CSS_PROPERTIES css;
        run_property_to_css(css, snippet.root());
        EXPECT_EQ(css_text_of(css), c.expected);
    }
}

TEST(DocxPreviewCss, ParagraphSpacingIndentationAndBorders) {
    struct Case {
        const char* properties;
        const char* expected;
    };
    // The meaning of w:line hangs on w:lineRule. With auto it counts 240ths of a line, so 360 is
    // 1.50; with atLeast 300 twips add 15.00pt to the normal height; with exact, or no rule, 240
    // twips fix it at 12.00pt. An unreadable line value is dropped without losing w:before beside
    // it. For indentation w:left wins over w:start. A border whose style is nil, none or absent
    // becomes none, and one without w:sz is 1px wide.
    const Case cases[] = {
        {"<w:spacing w:line='360' w:lineRule='auto'/>", "line-height: 1.50; "},
        {"<w:spacing w:line='300' w:lineRule='atLeast'/>", "line-height: calc(100% + 15.00pt); "},
        {"<w:spacing w:line='240' w:lineRule='exact'/>", "line-height: 12.00pt; min-height: 12.00pt; "},
        {"<w:spacing w:line='240'/>", "line-height: 12.00pt; min-height: 12.00pt; "},
        {"<w:spacing w:line='many' w:before='120'/>", "margin-top: 6.00pt; "},
        {"<w:spacing w:before='120' w:after='240' w:beforeLines='100'/>", "margin-bottom: 12.00pt; margin-top: 6.00pt; "},
        {"<w:ind w:left='720'/>", "margin-left: 36.00pt; "},
        {"<w:ind w:start='360' w:end='720' w:firstLine='200'/>", "margin-left: 18.00pt; margin-right: 36.00pt; "},
        {"<w:ind w:left='720' w:start='360'/>", "margin-left: 36.00pt; "},
        {"<w:jc w:val='both'/>", "text-align: justify; "},
        {"<w:framePr w:xAlign='center'/>", "text-align: center; "},
        {"<w:framePr w:xAlign='inside'/>", ""},
        {"<w:pBdr><w:top w:val='nil'/><w:left w:val='none'/><w:right/>"
         "<w:bottom w:val='single' w:sz='4' w:color='auto'/><w:between w:val='single'/></w:pBdr>",
         "border-bottom: 0.50pt solid black; border-left: none; border-right: none; border-top: none; "},
        {"<w:pBdr><w:top w:val='double'/><w:start w:val='single' w:color='FF8000'/></w:pBdr>",
         "border-left: 1px solid rgb(255,128,0); border-top: 1px solid ; "},
        {"<w:rPr><w:b/></w:rPr><w:numPr><w:ilvl w:val='0'/></w:numPr><w:keepNext/>", "font-weight: bold; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        const CSnippet snippet("<w:pPr>" + std::string(c.properties) + "</w:pPr>");
        DOCX_PARAGRAPH_PROPERTIES properties{&snippet.root(), {}};
        ASSERT_EQ(properties.read(), "");
        CSS_PROPERTIES css;
        paragraph_properties_to_css(css, properties);
        EXPECT_EQ(css_text_of(css), c.expected);
    }
}

TEST(DocxPreviewCss, BodyParagraphAttributes) {
    struct Case {
        const char* properties;
        const char* expected;
        const char* numbering_class;  // recorded as used, or empty
    };
    // Body paragraphs write less than paragraph_properties_to_css: the last case shows that
    // borders and run properties stay out. The numbering class joins w:numId and w:ilvl, so id 4
    // at level 1 gives docx-num-4-1, and without a level there is no class. For alignment a centre
    // tab beats w:jc, and w:jc beats w:framePr. The apostrophe of a style name is escaped because
    // the attributes stand in single quotes.
    const Case cases[] = {
        {"<w:pStyle w:val='Heading1'/><w:jc w:val='center'/>", " class='pHeading1' style='text-align: center;'", ""},
        {"<w:tabs><w:tab w:val='center' w:pos='4153'/></w:tabs><w:jc w:val='left'/>", " style='text-align: center;'",
         ""},
        {"<w:ind w:left='720'/>", " style='margin-left: 36.00pt;'", ""},
        {"<w:numPr><w:numId w:val='4'/></w:numPr>", "", ""},
        {"<w:numPr><w:ilvl w:val='1'/><w:numId w:val='4'/></w:numPr><w:pStyle w:val='List'/>",
         " class='docx-num-4-1 pList'", "docx-num-4-1"},
        {"<w:numPr><w:ilvl w:val='0'/><w:numId w:val='0'/></w:numPr>", " class='docx-num-0-0'", "docx-num-0-0"},
        {"<w:spacing w:before='120'/><w:framePr w:xAlign='right'/>", " style='margin-top: 6.00pt;text-align: right;'",
         ""},
        {"<w:jc w:val='both'/><w:framePr w:xAlign='right'/>", " style='text-align: justify;'", ""},
        {"<w:pStyle w:val=\"it's\"/>", " class='pit&apos;s'", ""},
        {"<w:keepNext/><w:pBdr><w:top w:val='single'/></w:pBdr><w:rPr><w:b/></w:rPr>", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        const CSnippet snippet("<w:pPr>" + std::string(c.properties) + "</w:pPr>");
        DOCX_PARAGRAPH_PROPERTIES properties{&snippet.root(), {}};
        ASSERT_EQ(properties.read(), "");
        // A new sheet for each case, because make_paragraph_attributes records the numbering
        // classes it uses there and an earlier case would otherwise satisfy a later one.
        CDocxStyleSheet sheet;
        EXPECT_EQ(make_paragraph_attributes(sheet, properties), c.expected);
        // For a case without a class this looks up the empty name and expects it to be absent.
        EXPECT_EQ(sheet.used_numbering_classes.contains(c.numbering_class), *c.numbering_class != 0);
    }
}

TEST(DocxPreviewCss, RunRowAndCellAttributes) {
    struct Case {
        const char* xml;
        const char* expected;
    };
    // When w:rStyle is repeated the last one counts, here B. Run styles are written without a
    // blank after the colon, unlike those of paragraphs, rows and cells.
    for (const Case& c : {Case{"<w:rPr><w:rStyle w:val='Strong'/></w:rPr>", " class='rStrong'"},
                          Case{"<w:rPr><w:b/><w:rStyle w:val='A'/><w:rStyle w:val='B'/><w:sz w:val='24'/></w:rPr>",
                               " class='rB' style='font-size:12.00pt;font-weight:bold;min-height:12.00pt;'"},
                          Case{"<w:rPr><w:rFonts w:ascii=\"a'b\"/></w:rPr>", " style='font-family:a&apos;b;'"},
                          Case{"<w:rPr><w:lang w:val='en-US'/></w:rPr>", ""}}) {
        SCOPED_TRACE(c.xml);
        const CSnippet snippet(c.xml);
        EXPECT_EQ(make_run_attributes(collect_child_elements(snippet.root())), c.expected);
    }
    for (const Case& c : {Case{"<w:trPr><w:trHeight w:val='400' w:hRule='exact'/></w:trPr>", " style='height: 20.00pt;'"},
                          Case{"<w:trPr><w:cantSplit/></w:trPr>", ""}}) {
        SCOPED_TRACE(c.xml);
        const CSnippet snippet(c.xml);
        EXPECT_EQ(make_row_attributes(collect_child_elements(snippet.root())), c.expected);
    }
    // Cell styles follow the order of the child elements, so shading and vertical alignment swap
    // places between two cases. A width of 2880 twips gives 144.00pt; the types pct and auto give
    // none, and a missing type is read as twips, so 100 gives 5.00pt. A fill of auto means white,
    // whereas auto as a text colour means black. A span that is not a number is ignored.
    const Case cells[] = {
        {"<w:tcPr><w:gridSpan w:val='2'/><w:tcW w:w='2880' w:type='dxa'/></w:tcPr>",
         " colspan=2 style='width: 144.00pt;'"},
        {"<w:tcPr><w:tcW w:w='2500' w:type='pct'/></w:tcPr>", ""},
        {"<w:tcPr><w:tcW w:w='0' w:type='auto'/><w:tcW w:w='100'/></w:tcPr>", " style='width: 5.00pt;'"},
        {"<w:tcPr><w:shd w:val='clear' w:fill='auto'/><w:vAlign w:val='center'/></w:tcPr>",
         " style='background-color: white;vertical-align: middle;'"},
        {"<w:tcPr><w:vAlign w:val='auto'/><w:shd w:fill='FFFF00'/></w:tcPr>",
         " style='vertical-align: baseline;background-color: #FFFF00;'"},
        {"<w:tcPr><w:tcBorders><w:top w:val='single' w:sz='8'/><w:end w:val='nil'/>"
         "<w:insideH w:val='single'/></w:tcBorders><w:vAlign w:val='bottom'/></w:tcPr>",
         " style='border-top: 1.00pt solid ;border-right: none;vertical-align: bottom;'"},
        {"<w:tcPr><w:gridSpan w:val='two'/><w:vMerge/></w:tcPr>", ""},
    };
    for (const Case& c : cells) {
        SCOPED_TRACE(c.xml);
        const CSnippet snippet(c.xml);
        DOCX_CELL_PROPERTIES properties{&snippet.root(), {}};
        ASSERT_EQ(properties.read(), "");
        EXPECT_EQ(make_cell_attributes(properties), c.expected);
    }
}

TEST(DocxPreviewCss, InlineStyles) {
    CSS_PROPERTIES css;
    // Entries are cut at semicolons and then at their first colon, so margin-left keeps the value
    // 0:1 and "junk" is dropped. Names are not trimmed: " height " keeps its blanks and, as a
    // blank sorts before letters, comes out first.
    parse_inline_style("position:absolute;width:100pt; height :50pt;junk;margin-left:0:1", css);
    EXPECT_EQ(css_text_of(css), " height : 50pt; margin-left: 0:1; position: absolute; width: 100pt; ");
    EXPECT_EQ(format_inline_style(css), " height :50pt;margin-left:0:1;position:absolute;width:100pt;");
}

}  // namespace
}  // namespace qelt
