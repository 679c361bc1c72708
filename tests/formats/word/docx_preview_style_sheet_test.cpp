/*
 * Checks the style sheet that the preview writes for a Word document against exact expected text.
 * Hand-written XML is packed into a document and opened, the theme, style and numbering parts of
 * its main part are added to a CDocxStyleSheet, the classes used by the page are set, and write()
 * returns the CSS. Most tests go through written_style_sheet(), while the golden test and the one
 * on number order fill the sheet themselves. Because the whole output is compared, an extra rule,
 * a changed order or a different line break fails a test as much as a wrong value does.
 */
#include "formats/word/docx_preview_style_sheet.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "formats/word/docx_test_documents.h"
#include "office/word/docx_main_part.h"

namespace qelt {
namespace {

// The parts of a hand-written package, opened as the preview reads them.
class CStyledPackage {
public:
    // bytes_ is filled in the initializer list because the body hands its address to
    // open_docx_package(). The check for exactly one main part covers what main_part() relies on
    // when it takes the front element.
    explicit CStyledPackage(const testing::DOCX_PARTS& parts) : bytes_(testing::make_docx(parts)) {
        open_docx_package(package_, reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size());
        EXPECT_EQ(package_.main_parts.size(), 1u);
    }
    const CDocxMainPart& main_part() const { return *package_.main_parts.front(); }

private:
    // The order of these two members matters: the bytes are built before the package is opened
    // from them and destroyed after it.
    std::string bytes_;
    CDocxPackage package_;
};

using CLASSES = std::set<std::string, std::less<>>;

// The style element of a one-paragraph document with those theme, styles and numbering parts, when
// the page's body uses the classes given.
std::string written_style_sheet(std::string theme, std::string styles, std::string numbering,
                                const CLASSES& paragraph_classes, const CLASSES& numbering_classes) {
    testing::DOCX_PARTS parts;
    parts.body = testing::paragraph_xml({testing::run_xml("x")});
    parts.theme = std::move(theme);
    parts.styles = std::move(styles);
    parts.numbering = std::move(numbering);
    // The package is a named local because the sheet is filled from references into it, and it
    // lives until write() has returned.
    const CStyledPackage package(parts);
    CDocxStyleSheet sheet;
    add_theme_rules(sheet, package.main_part().theme);
    add_document_style_rules(sheet, package.main_part().styles);
    add_numbering_rules(sheet, package.main_part().numbering);
    // The sets decide which of the added rules are written: a style or level whose class is
    // missing from them leaves no rule. They must be filled before write().
    sheet.used_paragraph_classes = paragraph_classes;
    sheet.used_numbering_classes = numbering_classes;
    return sheet.write();
}

// The empty typefaces are there on purpose. Each font group gives one variable, for its first
// typeface that is not empty in the order latin, ea, cs: the major group gives Calibri Light,
// while the minor group skips its empty latin and gives DengXian, not Arial. The system colour dk1
// takes its value from lastClr.
constexpr char kTheme[] =
    "<a:themeElements><a:clrScheme name='Office'><a:dk1><a:sysClr val='windowText' lastClr='000000'/></a:dk1>"
    "<a:accent1><a:srgbClr val='4472C4'/></a:accent1></a:clrScheme>"
    "<a:fontScheme name='Office'><a:majorFont><a:latin typeface='Calibri Light'/><a:ea typeface='SimHei'/>"
    "<a:cs typeface=''/></a:majorFont><a:minorFont><a:latin typeface=''/><a:ea typeface='DengXian'/>"
    "<a:cs typeface='Arial'/></a:minorFont></a:fontScheme><a:fmtScheme name='Office'/></a:themeElements>";

// The units differ by attribute. w:sz counts half points, so 21 becomes 10.50pt; w:after counts
// twentieths of a point, so 160 becomes 8.00pt; an automatic w:line counts 240ths of a line, so
// 259 becomes 1.08.
constexpr char kDefaults[] =
    "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val='21'/><w:lang w:val='en-US'/></w:rPr></w:rPrDefault>"
    "<w:pPrDefault><w:pPr><w:spacing w:after='160' w:line='259' w:lineRule='auto'/></w:pPr></w:pPrDefault>"
    "</w:docDefaults>";

// Both arguments go into the XML as they are, so the id must not hold a single quote and the
// children must be well-formed.
std::string paragraph_style(std::string_view id, std::string_view children) {
    return "<w:style w:type='paragraph' w:styleId='" + std::string(id) + "'>" + std::string(children) + "</w:style>";
}

// B is based on A and A on C, which comes first in the part. B therefore gets its red colour from
// C through A and its bold from A, while its own right alignment replaces the inherited centring.
// The unused style, the one without an id, the character style and the latent styles must leave no
// trace in the output.
TEST(DocxPreviewStyleSheet, ThemeDefaultsAndStylesAsGoldenText) {
    testing::DOCX_PARTS parts;
    parts.body = testing::paragraph_xml({testing::run_xml("x")});
    parts.theme = kTheme;
    parts.styles = std::string(kDefaults) +
                   "<w:latentStyles><w:lsdException w:name='Normal'/></w:latentStyles>" +
                   paragraph_style("C", "<w:pPr><w:jc w:val='center'/></w:pPr><w:rPr><w:color w:val='FF0000'/></w:rPr>") +
                   paragraph_style("A", "<w:basedOn w:val='C'/><w:rPr><w:b/></w:rPr>") +
                   paragraph_style("B", "<w:basedOn w:val='A'/><w:pPr><w:jc w:val='right'/></w:pPr>") +
                   paragraph_style("Unused", "<w:rPr><w:i/></w:rPr>") +
                   "<w:style w:type='paragraph'><w:rPr><w:i/></w:rPr></w:style>"
                   "<w:style w:type='character' w:styleId='Strong'><w:rPr><w:b/></w:rPr></w:style>"
                   "<w:style w:type='table' w:styleId='Grid'><w:tblPr><w:tblBorders><w:top w:val='single' w:sz='4'"
                   " w:color='auto'/></w:tblBorders><w:tblCellMar><w:left w:w='108' w:type='dxa'/></w:tblCellMar>"
                   "</w:tblPr><w:rPr><w:sz w:val='20'/></w:rPr></w:style>";
    const CStyledPackage package(parts);
    CDocxStyleSheet sheet;
    add_theme_rules(sheet, package.main_part().theme);
    add_document_style_rules(sheet, package.main_part().styles);
    // A class is the style id behind a letter for its kind, "p" for paragraph styles and "t" for
    // table styles.
    sheet.used_paragraph_classes = {"pA", "pB", "pC"};
    sheet.used_table_classes = {"tGrid"};
    // Rules for p come before those for the span elements inside, which carry the run properties.
    // The paragraph rules come out as A, B, C although the part holds C, A, B, and the
    // declarations of a rule are sorted by name. One declaration stays on the rule's line, several
    // get a line each. In the table rule, a border size of 4 eighths of a point gives 0.50pt, a
    // cell margin of 108 twentieths gives 5.40pt and the colour "auto" gives black.
    EXPECT_EQ(sheet.write(),
              ".docx{\n--docx-accent1-color: #4472C4;\n--docx-dk1-color: #000000;\n"
              "--docx-majorHAnsi-font: Calibri Light;\n--docx-minor-ea-font: DengXian;\n}\n"
              ".docx span{\nfont-size: 10.50pt;\nmin-height: 10.50pt;\n}\n"
              ".docx p{\nline-height: 1.08;\nmargin-bottom: 8.00pt;\n}\n"
              "p.pA{text-align: center;}\n"
              "p.pB{text-align: right;}\n"
              "p.pC{text-align: center;}\n"
              "p.pA span{\ncolor: #FF0000;\nfont-weight: bold;\n}\n"
              "p.pB span{\ncolor: #FF0000;\nfont-weight: bold;\n}\n"
              "p.pC span{color: #FF0000;}\n"
              "table.tGrid td{\nborder-top: 0.50pt solid black;\nfont-size: 10.00pt;\nmargin-left: 5.40pt;\n"
              "min-height: 10.00pt;\n}\n");
}

TEST(DocxPreviewStyleSheet, InheritanceEdgeCases) {
    struct Case {
        const char* name;
        std::string styles;
        // Classes as the page's body would use them, each the letter "p" and the style id, blanks
        // and braces included.
        CLASSES used;
        const char* expected;
    };
    // In the cycle, A takes the indent of 720 twentieths, 36.00pt, from B, and B takes the left
    // alignment from A. For the repeated id Q, the second style's indent of 20 gives 1.00pt and
    // the first one's right alignment is dropped, yet its link to P stays and brings the left
    // alignment. In the last case, braces and semicolons become CSS hex escapes, such as "\7d "
    // for "}"; the blank ends the escape and is not part of the name.
    const Case cases[] = {
        {"a cycle ends and each side takes what it lacks",
         paragraph_style("A", "<w:basedOn w:val='B'/><w:pPr><w:jc w:val='left'/></w:pPr>") +
             paragraph_style("B", "<w:basedOn w:val='A'/><w:pPr><w:ind w:left='720'/></w:pPr>"),
         {"pA", "pB"},
         "p.pA{\nmargin-left: 36.00pt;\ntext-align: left;\n}\np.pB{\nmargin-left: 36.00pt;\ntext-align: left;\n}\n"},
        {"the later of two styles with one id counts, the first w:basedOn stays",
         paragraph_style("P", "<w:pPr><w:jc w:val='left'/></w:pPr>") +
             paragraph_style("Q", "<w:basedOn w:val='P'/><w:pPr><w:jc w:val='right'/></w:pPr>") +
             paragraph_style("Q", "<w:basedOn w:val='Nothing'/><w:pPr><w:ind w:left='20'/></w:pPr>"),
         {"pQ"},
         "p.pQ{\nmargin-left: 1.00pt;\ntext-align: left;\n}\n"},
        {"a parent that no style defines adds nothing",
         paragraph_style("K", "<w:basedOn w:val='Missing'/><w:pPr><w:jc w:val='left'/></w:pPr>"), {"pK"},
         "p.pK{text-align: left;}\n"},
        {"an id with a blank writes its paragraph rule but never its run rule",
         paragraph_style("My Style", "<w:pPr><w:jc w:val='left'/></w:pPr><w:rPr><w:b/></w:rPr>"), {"pMy Style"},
         "p.pMy Style{text-align: left;}\n"},
        {"a used class without CSS writes nothing", paragraph_style("E", ""), {"pE"}, ""},
        {"document text cannot add rules or declarations",
         paragraph_style("x}body{color:red", "<w:rPr><w:rFonts w:ascii='A;background:url(http://h/)'/></w:rPr>"),
         {"px}body{color:red"},
         "p.px\\7d body\\7b color:red span{font-family: A\\3b background:url(http://h/);}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written_style_sheet("", c.styles, "", c.used, {}), c.expected);
    }
}

TEST(DocxPreviewStyleSheet, ThemeEdgeCases) {
    struct Case {
        const char* theme;
        const char* expected;
    };
    // A theme without any scheme writes nothing, but one with only a format scheme still writes an
    // empty .docx rule. In the last case the empty latin typeface is passed over, so the variable
    // is named after ea, and Arial behind it is not used.
    const Case cases[] = {
        {"<a:themeElements/>", ""},
        {"<a:themeElements><a:fmtScheme name='x'/></a:themeElements>", ".docx{}\n"},
        {"<a:themeElements><a:fontScheme name='x'><a:majorFont><a:latin typeface=''/><a:ea typeface='MS Mincho'/>"
         "<a:cs typeface='Arial'/></a:majorFont></a:fontScheme></a:themeElements>",
         ".docx{--docx-major-ea-font: MS Mincho;}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme);
        EXPECT_EQ(written_style_sheet(c.theme, "", "", {}, {}), c.expected);
    }
}

// The level number counts from 0, while the level text counts from 1: "%1" stands for the level
// with w:ilvl 0.
std::string level(int number, std::string_view children) {
    return "<w:lvl w:ilvl='" + std::to_string(number) + "'>" + std::string(children) + "</w:lvl>";
}

// The w:num element links the number id to the one abstract numbering. The class names join that
// id and the level, so the default "4" gives docx-num-4-0 for the first level.
std::string numbering_of(std::string_view levels, std::string_view num_id = "4") {
    return "<w:abstractNum w:abstractNumId='1'>" + std::string(levels) + "</w:abstractNum><w:num w:numId='" +
           std::string(num_id) + "'><w:abstractNumId w:val='1'/></w:num>";
}

TEST(DocxPreviewStyleSheet, NumberingRulesAndCounterReset) {
    struct Case {
        const char* name;
        std::string numbering;
        CLASSES used;
        const char* expected;
    };
    // A level that shows its own counter raises it before the text appears, so its reset value is
    // one below the start: start 5 resets to 4, and a missing or unreadable start counts as 1 and
    // resets to 0. A level that does not raise its counter, such as a bullet or an unused level 0,
    // is reset to the start itself. counter-set without a number puts the next level at 0, so its
    // list begins again after each item.
    const Case cases[] = {
        {"upper roman level text",
         numbering_of(level(0, "<w:start w:val='1'/><w:numFmt w:val='upperRoman'/><w:lvlText w:val='%1.'/>")),
         {"docx-num-4-0"},
         "p.docx-num-4-0{\ndisplay: list-item;\nlist-style-position: inside;\nlist-style-type: none;\n}\n"
         "p.docx-num-4-0:before{\ncontent: counter(docx-num-4-0, upper-roman) '.';\n"
         "counter-increment: docx-num-4-0;\ncounter-set: docx-num-4-1;\n}\n"
         ".docx-wrapper{counter-reset: docx-num-4-0 0}\n"},
        {"start 5 resets to 4",
         numbering_of(level(0, "<w:start w:val='5'/><w:numFmt w:val='decimal'/><w:lvlText w:val='%1.'/>")),
         {"docx-num-4-0"},
         "p.docx-num-4-0{\ndisplay: list-item;\nlist-style-position: inside;\nlist-style-type: none;\n}\n"
         "p.docx-num-4-0:before{\ncontent: counter(docx-num-4-0, decimal) '.';\n"
         "counter-increment: docx-num-4-0;\ncounter-set: docx-num-4-1;\n}\n"
         ".docx-wrapper{counter-reset: docx-num-4-0 4}\n"},
        {"level 1 shows both counters; level 0 unused is reset to its start",
         numbering_of(level(0, "<w:numFmt w:val='decimal'/><w:lvlText w:val='%1.'/>") +
                      level(1, "<w:numFmt w:val='lowerLetter'/><w:lvlText w:val='%1.%2)'/><w:suff w:val='space'/>"
                               "<w:pPr><w:ind w:left='720'/></w:pPr>")),
         {"docx-num-4-1"},
         "p.docx-num-4-1{\ndisplay: list-item;\nlist-style-position: inside;\nlist-style-type: none;\n"
         "margin-left: 36.00pt;\n}\n"
         "p.docx-num-4-1:before{\ncontent: counter(docx-num-4-0, lower-alpha) '.' counter(docx-num-4-1, lower-alpha)"
         " ')' ' ';\ncounter-increment: docx-num-4-1;\ncounter-set: docx-num-4-2;\n}\n"
         ".docx-wrapper{counter-reset: docx-num-4-0 1 docx-num-4-1 0}\n"},
        {"bullet", numbering_of(level(0, "<w:numFmt w:val='bullet'/><w:lvlText w:val='\xEF\x82\xB7'/>"
                                         "<w:suff w:val='tab'/>")),
         {"docx-num-4-0"},
         "p.docx-num-4-0{\ndisplay: list-item;\nlist-style-position: inside;\nlist-style-type: none;\n}\n"
         "p.docx-num-4-0:before{content: '\xEF\x82\xB7' '\t';}\n.docx-wrapper{counter-reset: docx-num-4-0 1}\n"},
        {"empty level text shows a square; no level text keeps the format",
         numbering_of(level(0, "<w:numFmt w:val='decimal'/><w:lvlText w:val=''/>") +
                      level(1, "<w:numFmt w:val='lowerLetter'/>")),
         {"docx-num-4-0", "docx-num-4-1"},
         "p.docx-num-4-0{\ndisplay: list-item;\nlist-style-position: inside;\nlist-style-type: square;\n}\n"
         "p.docx-num-4-1{\ndisplay: list-item;\nlist-style-position: inside;\nlist-style-type: lower-alpha;\n}\n"},
        {"no format: counters without a list type; '%' at the end and before a letter stay literal",
         numbering_of(level(0, "<w:lvlText w:val='(%1)%'/>") + level(1, "<w:lvlText w:val='%1%a'/>")),
         {"docx-num-4-0", "docx-num-4-1"},
         "p.docx-num-4-0{\ndisplay: list-item;\nlist-style-position: inside;\nlist-style-type: none;\n}\n"
         "p.docx-num-4-0:before{\ncontent: '(' counter(docx-num-4-0) ')%';\ncounter-increment: docx-num-4-0;\n"
         "counter-set: docx-num-4-1;\n}\n"
         "p.docx-num-4-1{\ndisplay: list-item;\nlist-style-position: inside;\nlist-style-type: none;\n}\n"
         "p.docx-num-4-1:before{content: counter(docx-num-4-0) '%a';}\n"
         ".docx-wrapper{counter-reset: docx-num-4-0 0 docx-num-4-1 1}\n"},
        {"quotes, backslashes and references of a level text stay inside the string",
         numbering_of(level(0, "<w:lvlText w:val=\"a'&lt;b\\%1\"/>")), {"docx-num-4-0"},
         "p.docx-num-4-0{\ndisplay: list-item;\nlist-style-position: inside;\nlist-style-type: none;\n}\n"
         "p.docx-num-4-0:before{\ncontent: 'a\\27 \\3c b\\5c ' counter(docx-num-4-0);\n"
         "counter-increment: docx-num-4-0;\ncounter-set: docx-num-4-1;\n}\n"
         ".docx-wrapper{counter-reset: docx-num-4-0 0}\n"},
        {"numId 0 matches no rule", numbering_of(level(0, "<w:lvlText w:val='%1.'/>")), {"docx-num-0-0"}, ""},
        {"unused numbering writes nothing", numbering_of(level(0, "<w:lvlText w:val='%1.'/>")), {}, ""},
        {"levels without a number are left out",
         numbering_of("<w:lvl><w:lvlText w:val='%1'/></w:lvl>" + level(0, "<w:start w:val='x'/><w:lvlText w:val='%1'/>")),
         {"docx-num-4-0"},
         "p.docx-num-4-0{\ndisplay: list-item;\nlist-style-position: inside;\nlist-style-type: none;\n}\n"
         "p.docx-num-4-0:before{\ncontent: counter(docx-num-4-0);\ncounter-increment: docx-num-4-0;\n"
         "counter-set: docx-num-4-1;\n}\n.docx-wrapper{counter-reset: docx-num-4-0 0}\n"},
    };
    // Only the numbering part has content here, so the expected text holds nothing but numbering
    // rules. A case with no matching class expects an empty string, which also rules out a lone
    // counter-reset line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written_style_sheet("", "", c.numbering, {}, c.used), c.expected);
    }
}

TEST(DocxPreviewStyleSheet, NumbersInIdOrderAndFormats) {
    testing::DOCX_PARTS parts;
    parts.body = testing::paragraph_xml({testing::run_xml("x")});
    // Ids 2 and 10 share one abstract numbering but must get counters of their own. Id 3 points to
    // an abstract numbering that is not defined and id 5 to none, so neither may add a counter.
    parts.numbering = "<w:abstractNum w:abstractNumId='1'>" + level(0, "<w:lvlText w:val='%1'/>") +
                      "</w:abstractNum><w:num w:numId='2'><w:abstractNumId w:val='1'/></w:num>"
                      "<w:num w:numId='10'><w:abstractNumId w:val='1'/></w:num>"
                      "<w:num w:numId='3'><w:abstractNumId w:val='9'/></w:num><w:num w:numId='5'/>";
    const CStyledPackage package(parts);
    CDocxStyleSheet sheet;
    add_numbering_rules(sheet, package.main_part().numbering);
    // The test stops here on a wrong size, because the next lines index both elements.
    ASSERT_EQ(sheet.counters.size(), 2u);
    // Ids are ordered as text, not as numbers, so "10" comes before "2".
    EXPECT_EQ(sheet.counters[0].name, "docx-num-10-0");
    EXPECT_EQ(sheet.counters[1].name, "docx-num-2-0");

    // The first pair is spelled out because it gives the list its element type; the braces after
    // it could not be deduced alone.
    for (const auto& [format, type] : {std::pair{"bullet", "disc"}, {"lowerLetter", "lower-alpha"},
                                       {"upperLetter", "upper-alpha"}, {"lowerRoman", "lower-roman"},
                                       {"upperRoman", "upper-roman"}, {"decimal", "decimal"}, {"disc", "disc"}}) {
        EXPECT_EQ(number_format_to_list_style(format), type);
        // A name that is already a CSS list type must come back unchanged, so converting a value
        // twice does no harm.
        EXPECT_EQ(number_format_to_list_style(type), type);
    }
}

}  // namespace
}  // namespace qelt
