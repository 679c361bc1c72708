/*
 * Checks how cells of a workbook turn into text and CSS. Most tests describe a workbook as XML
 * fragments, open it through OpenedWorkbook and compare what the formatter or the CSS builder
 * gives with literal strings; the last one reads a stored workbook and compares it with the text
 * LibreOffice shows. Cells are looked up by row and column, both counted from 1, while styles,
 * fonts, fills and borders are referred to by their position from 0. One format cache serves all
 * the cells of a test, so results must not depend on which formats came before.
 */
#include "formats/excel/xlsx_cell_display.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "formats/excel/xlsx_styles.h"
#include "formats/excel/xlsx_test_workbooks.h"
#include "office/csv.h"
#include "office/excel/xlsx_cells.h"
#include "platform/mapped_file.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::make_xlsx;
using testing::XLSX_PARTS;

// A workbook opened from bytes that the fixture keeps.
class OpenedWorkbook {
public:
    // The package is opened over the bytes of the member, not of a temporary, so they stay in
    // place as long as the package does.
    explicit OpenedWorkbook(const XLSX_PARTS& parts) : bytes_(make_xlsx(parts)) {
        open_xlsx_package(package_, reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size());
    }
    const CXlsxWorkbook& workbook() const { return package_.workbook; }
    // The map gives pointers to cells, so this object must be kept while they are in use. A sheet
    // number out of range throws.
    XLSX_CELL_MAP cells(std::size_t sheet = 0) const { return get_cell_map(*package_.workbook.sheets.at(sheet)); }

private:
    // Declared before the package so that it is destroyed after it.
    std::string bytes_;
    CXlsxPackage package_;
};

// A cell's s attribute is a position in cellXfs, given beside each entry, so a new entry belongs
// at the end or the cells below change their style. Formats 164 to 168 are defined here, while the
// other numbers refer to built-in ones. Entry 10 names no format at all.
const char kDisplayStyles[] =
    "<numFmts count=\"5\"><numFmt numFmtId=\"164\" formatCode=\"0.00;[Red]-0.00\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"@\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"0;0;0;&quot;text: &quot;@\"/>"
    "<numFmt numFmtId=\"167\" formatCode=\"yyyy-mm-dd hh:mm\"/>"
    "<numFmt numFmtId=\"168\" formatCode=\"yyyy年\"/></numFmts>"
    "<cellXfs>"
    "<xf numFmtId=\"0\"/>"                                    // 0
    "<xf numFmtId=\"10\"/>"                                   // 1
    "<xf numFmtId=\"10\"><alignment horizontal=\"left\"/></xf>"  // 2
    "<xf numFmtId=\"165\"/>"                                  // 3
    "<xf numFmtId=\"166\"/>"                                  // 4
    "<xf numFmtId=\"164\"/>"                                  // 5
    "<xf numFmtId=\"167\"/>"                                  // 6
    "<xf numFmtId=\"168\"/>"                                  // 7
    "<xf numFmtId=\"14\"/>"                                   // 8
    "<xf numFmtId=\"27\"/>"                                   // 9
    "<xf/>"                                                   // 10
    "<xf numFmtId=\"2\"><alignment horizontal=\"general\"/></xf>"  // 11
    "</cellXfs>";

// Numbers, booleans and dates are set to the right and text is not. An alignment named by the
// style, such as the left of entry 2, suppresses that default, whereas "general" in entry 11
// leaves it in force.
TEST(XlsxCellDisplayTest, CellsShowTheirValuesThroughTheirStyles) {
    struct Case {
        std::string_view cell;  // written into row k + 1, column A
        std::string_view text;
        std::string_view css;
    };
    // Format "@" makes 5 a text, so it loses its right alignment. Under entry 5, -2 takes the
    // second section and with it the colour. The styles "x1", "-1" and "99" name no entry and the
    // value shows unformatted. Values that do not fit their type, such as the boolean "yes", the
    // date "15/03/2024" or the number "inf", show as written. A serial of -1 has no date and stays
    // a plain number.
    const Case cases[] = {
        {"<c r=\"A{}\"><v>3.14159</v></c>", "3.14159", "text-align: right;"},
        {"<c r=\"A{}\"><v>1234567</v></c>", "1.23457e+06", "text-align: right;"},
        {"<c r=\"A{}\" s=\"0\"><v>0.5</v></c>", "0.5", "text-align: right;"},
        {"<c r=\"A{}\" s=\"1\"><v>0.125</v></c>", "12.50%", "text-align: right;"},
        {"<c r=\"A{}\" s=\"2\"><v>0.125</v></c>", "12.50%", ""},
        {"<c r=\"A{}\" s=\"3\"><v>5</v></c>", "5", ""},
        {"<c r=\"A{}\" s=\"5\"><v>-2</v></c>", "-2.00", "color: Red;text-align: right;"},
        {"<c r=\"A{}\" s=\"5\"><v>2</v></c>", "2.00", "text-align: right;"},
        {"<c r=\"A{}\" t=\"b\"><v>1</v></c>", "TRUE", "text-align: right;"},
        {"<c r=\"A{}\" t=\"b\" s=\"2\"><v>0</v></c>", "FALSE", ""},
        {"<c r=\"A{}\" t=\"s\" s=\"4\"><v>0</v></c>", "text: abc", ""},
        {"<c r=\"A{}\" t=\"s\"><v>0</v></c>", "abc", ""},
        {"<c r=\"A{}\" t=\"str\" s=\"4\"><f>A1</f><v>x&lt;y</v></c>", "text: x<y", ""},
        {"<c r=\"A{}\" t=\"inlineStr\" s=\"1\"><is><t>inline</t></is></c>", "inline", ""},
        {"<c r=\"A{}\" t=\"e\"><v>#DIV/0!</v></c>", "#DIV/0!", ""},
        {"<c r=\"A{}\" t=\"d\" s=\"6\"><v>2024-03-15T10:30:00</v></c>", "2024-03-15 10:30", "text-align: right;"},
        {"<c r=\"A{}\" t=\"d\"><v>2024-03-15</v></c>", "2024-03-15", "text-align: right;"},
        {"<c r=\"A{}\" t=\"d\" s=\"6\"><v>15/03/2024</v></c>", "15/03/2024", ""},
        {"<c r=\"A{}\"><v>abc</v></c>", "abc", ""},
        {"<c r=\"A{}\" s=\"x1\"><v>0.5</v></c>", "0.5", "text-align: right;"},
        {"<c r=\"A{}\" s=\"-1\"><v>0.5</v></c>", "0.5", "text-align: right;"},
        {"<c r=\"A{}\" s=\"99\"><v>0.5</v></c>", "0.5", "text-align: right;"},
        {"<c r=\"A{}\" s=\"7\"><v>2024</v></c>", "2024", "text-align: right;"},
        {"<c r=\"A{}\" s=\"8\"><v>45292</v></c>", "1/1/24", "text-align: right;"},
        {"<c r=\"A{}\" s=\"9\"><v>45292</v></c>", "45292", "text-align: right;"},
        {"<c r=\"A{}\" s=\"10\"><v>1.5</v></c>", "1.5", "text-align: right;"},
        {"<c r=\"A{}\" s=\"11\"><v>1.5</v></c>", "1.50", "text-align: right;"},
        {"<c r=\"A{}\" s=\"6\"><v>-1</v></c>", "-1", "text-align: right;"},
        {"<c r=\"A{}\"><v></v></c>", "", ""},
        {"<c r=\"A{}\" t=\"b\"><v>yes</v></c>", "yes", ""},
        {"<c r=\"A{}\"><v>inf</v></c>", "inf", ""},
    };
    std::vector<std::string> rows;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        std::string cell(cases[k].cell);
        // The placeholder becomes the row number, so the first case is cell A1 and the second A2;
        // a wrong reference would break the lookup by row below.
        cell.replace(cell.find("{}"), 2, std::to_string(k + 1));
        rows.push_back(cell);
    }
    // The single shared string "abc" has index 0, which is what the cells of type "s" hold.
    const OpenedWorkbook book({{testing::sheet_data(rows)}, testing::plain_item("abc"), true, kDisplayStyles});
    const XLSX_CELL_MAP cells = book.cells();
    // A cell lost in reading stops the test here, before the lookup by row would throw.
    ASSERT_EQ(cells.size(), std::size(cases));
    CXlsxFormatCache cache;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].cell);
        const XLSX_CELL& cell = *cells.at({static_cast<std::int32_t>(k + 1), 1});
        EXPECT_EQ(format_cell_value(book.workbook(), cache, cell),
                  (XLSX_CELL_DISPLAY{std::string(cases[k].text), std::string(cases[k].css)}));
    }
}

TEST(XlsxCellDisplayTest, IsoDatesAndTimesReadAsSerials) {
    struct Case {
        std::string_view text;
        std::optional<double> serial;
    };
    // Serials count days from 1899-12-30: 2 to the first of January 1900, then 31 and 28 more make
    // 61 for the first of March. The time is a fraction of a day, so 18:00 adds 0.75. Seconds may
    // be left out and a closing Z shifts nothing. Month 13, a month of one digit, a blank instead
    // of the T, hour 25 and an empty text are all refused.
    const Case cases[] = {
        {"1899-12-30", 0},        {"1900-03-01", 61},         {"2024-01-01", 45292},
        {"2024-01-01T18:00", 45292.75}, {"2024-01-01T06:00:00Z", 45292.25}, {"2024-01-01T00:00:01.5", 45292 + 1.5 / 86400},
        {"2024-13-01", std::nullopt}, {"2024-1-01", std::nullopt}, {"2024-01-01 10:00", std::nullopt},
        {"2024-01-01T25:00", std::nullopt}, {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const std::optional<double> serial = parse_iso_date_time(c.text);
        // Asserted so that the comparison below reads both values only when both exist.
        ASSERT_EQ(serial.has_value(), c.serial.has_value());
        if (serial) {
            // The tolerance is under a tenth of a millisecond, since 1e-9 of a day is about 86
            // microseconds.
            EXPECT_NEAR(*serial, *c.serial, 1e-9);
        }
    }
}

// The position of an entry in cellXfs is the number in its class, so entry 4 becomes cf4. Sound
// values stand among malformed ones: a font number beyond the list, a size with trailing text, a
// colour with a letter that is no hex digit, and names with quotes, braces and tags that would end
// a CSS string or a style element if copied as they are.
const char kCssStyles[] =
    "<fonts count=\"6\">"
    "<font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><b/><u/><sz val=\"14\"/><color rgb=\"FFFF0000\"/><name val=\"Arial\"/></font>"
    "<font><u/><strike/><color indexed=\"64\"/></font>"
    "<font><color theme=\"4\" tint=\"-0.5\"/><name val=\"x&apos;;}&lt;/style&gt;&lt;script&gt;\"/></font>"
    "<font><color theme=\"4\"/><b val=\"0\"/><i val=\"1\"/></font>"
    "<font><sz val=\"12;color:red\"/><color rgb=\"12345G\"/><vertAlign val=\"superscript\"/></font>"
    "</fonts>"
    "<fills count=\"5\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor indexed=\"10\"/><bgColor indexed=\"64\"/></patternFill></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor indexed=\"64\"/></patternFill></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF00FF00' onclick='x\"/></patternFill></fill>"
    "</fills>"
    "<borders count=\"2\"><border/>"
    "<border><left style=\"thin\"><color rgb=\"FF00FF00\"/></left><right style=\"dashed\"/>"
    "<top style=\"evil;x\"/><bottom style=\"dashDotDot\"><color rgb=\"0000FF\"/></bottom>"
    "<diagonal style=\"thick\"/></border></borders>"
    "<cellXfs count=\"13\">"
    "<xf fontId=\"0\"/>"                                             // 0
    "<xf fontId=\"1\" fillId=\"2\"/>"                                // 1
    "<xf fontId=\"2\" borderId=\"1\" applyBorder=\"0\"/>"            // 2
    "<xf fontId=\"99\" borderId=\"1\" applyBorder=\"1\"/>"           // 3
    "<xf><alignment horizontal=\"center\" vertical=\"center\"/></xf>"  // 4
    "<xf><alignment horizontal=\"left;}\" vertical=\"top\"/></xf>"   // 5
    "<xf fontId=\"3\"/>"                                             // 6
    "<xf fontId=\"4\" fillId=\"3\"/>"                                // 7
    "<xf fontId=\"5\" fillId=\"4\"/>"                                // 8
    "<xf fillId=\"1\"/>"                                             // 9
    "<xf><alignment vertical=\"bottom\"/></xf>"                      // 10
    "<xf><alignment horizontal=\"right\"/></xf>"                     // 11
    "<xf><alignment horizontal=\"general\" vertical=\"general\"/></xf>"  // 12
    "</cellXfs>";

// The list has gaps, so a colour is found by its element's name and not by its place: accent1
// stands third here but answers to index 4. System colours carry their value in lastClr.
const char kThemeColours[] =
    "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
    "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>"
    "<a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1>"
    "<a:accent2><a:srgbClr val=\"ED7D31;x\"/></a:accent2>";

// Entries 9 and 12 give no rule, as a gray125 fill and "general" alignments have nothing to
// express. The border of entry 2 is switched off by applyBorder, while the same border shows in
// entry 3. Its bottom line has a style without a CSS counterpart and keeps only the colour.
// Underline and strike share one CSS property, and in entry 2 the strike is what remains.
TEST(XlsxCellDisplayTest, CellFormatsBecomeCssRules) {
    const OpenedWorkbook book({{testing::sheet_data({})}, "", true, kCssStyles, kThemeColours});
    // The first of these two colours turns up as the background of cf7, whose fill asks for
    // indexed colour 64. The same index in the font of cf2 gives black instead. The second colour
    // appears in no expected rule.
    CXlsxCssBuilder builder(book.workbook(), {0x123456, 0xABCDEF});
    // The rules have to be built before they are written out. For cf6 the tint of -0.5 halves the
    // lightness of theme colour 4472C4 and keeps its hue, which gives 1f3864.
    builder.build_cell_format_rules();
    // Selectors in byte order (cf10 before cf2); values the workbook could abuse are refused or
    // escaped: the bad alignment, border style and colours give nothing, the font name is a CSS string.
    EXPECT_EQ(builder.write_css_rules(),
              ".xlsx td.cf0{\nfont-family:\"Calibri\";font-size:11pt;}\n"
              ".xlsx td.cf1{\nbackground-color:#FF0000;color:#FF0000;font-family:\"Arial\";font-size:14pt;"
              "font-weight:bold;text-decoration:underline;}\n"
              ".xlsx td.cf10{\nvertical-align:bottom;}\n"
              ".xlsx td.cf11{\ntext-align:right;}\n"
              ".xlsx td.cf2{\ncolor:#000000;text-decoration:line-through;}\n"
              ".xlsx td.cf3{\nborder-bottom:#0000FF;border-left:thin solid #00FF00;border-right:dashed;}\n"
              ".xlsx td.cf4{\ntext-align:center;vertical-align:middle;}\n"
              ".xlsx td.cf5{\nvertical-align:top;}\n"
              ".xlsx td.cf6{\ncolor:#1f3864;font-family:\"x\\27 \\3b \\7d \\3c \\2f style\\3e \\3c script\\3e \";}\n"
              ".xlsx td.cf7{\nbackground-color:#123456;color:#4472C4;font-style:italic;}\n"
              ".xlsx td.cf8{\nvertical-align:super;}\n");
    // Index 0 is the light colour lt1 although dk1 comes first in the theme. Index 5 finds
    // accent2, whose value is malformed, and 12 lies beyond the colours of a theme; both give
    // nothing.
    EXPECT_EQ(get_theme_colour(book.workbook(), 4), "4472C4");
    EXPECT_EQ(get_theme_colour(book.workbook(), 0), "FFFFFF");
    EXPECT_EQ(get_theme_colour(book.workbook(), 5), std::nullopt);
    EXPECT_EQ(get_theme_colour(book.workbook(), 12), std::nullopt);
}

// LibreOffice Calc wrote the cells of number-formats.xlsx as it shows them (number-formats.csv);
// every cell shows the same here, apart from the listed cases where this program decides
// otherwise.
TEST(XlsxCellDisplayTest, CellsShowAsLibreOfficeShowsThem) {
    // Keyed by (code, LibreOffice's text).
    const std::map<std::pair<std::string_view, std::string_view>, std::string_view> differences = {
        {{"0", "3"}, "2"},                          // 2.5: an exact tie goes to the even digit here
        {{"000.0", "005.3"}, "005.2"},              // 5.25: the same
        {{"0%", "13%"}, "12%"},                     // 0.125: the same
        {{"0", "0"}, "-0"},                         // -0.2: a negative value keeps its sign
        {{"#.##", "1"}, "1."},                      // the point stays without decimals
        {{"# ?\?/?\?", "3 14/99"}, "3  1/7 "},        // the last convergent within 99, not the closest fraction
        {{"m/d/yy h:mm", "1/1/2024 18:00"}, "1/1/24 18:00"},  // built-in 22 read as its code, not a locale's
        {{"hh:mm:ss.00", "12:00:00.63"}, "12:00:00.62"},      // fractions of a second are cut
        {{"General", "1234567"}, "1.23457e+06"},    // unformatted numbers show six significant digits
    };
    const std::filesystem::path folder = testing::test_data_dir() / "office/excel";
    std::ifstream csv(folder / "number-formats.csv", std::ios::binary);
    std::stringstream text;
    // The file is taken whole and in binary, so that no character of a line is altered before the
    // comparison.
    text << csv.rdbuf();
    const std::string csv_text = text.str();
    // Lines are cut here, not by the CSV reader, which trims them: trailing spaces are part of
    // what a format shows.
    std::vector<std::string_view> lines;
    // The last line may lack its line feed: the end is then the size of the text, and the next
    // start lies beyond it and ends the loop. A closing line feed adds no empty line. The lines
    // are views into csv_text, which must stay unchanged.
    for (std::size_t start = 0, end = 0; start < csv_text.size(); start = end + 1) {
        end = csv_text.find('\n', start);
        if (end == std::string::npos)
            end = csv_text.size();
        lines.push_back(std::string_view(csv_text).substr(start, end - start));
    }

    // The package is opened over the mapped bytes, so the mapping is declared first and outlives
    // it.
    const platform::CMappedFile file(folder / "number-formats.xlsx");
    ASSERT_TRUE(file.is_open());
    CXlsxPackage package;
    open_xlsx_package(package, file.data(), file.size());
    ASSERT_FALSE(package.workbook.sheets.empty());
    const XLSX_CELL_MAP cells = get_cell_map(*package.workbook.sheets[0]);
    // The sheet has two cells to a row and the CSV one line to a row, so half the cells must equal
    // the lines.
    ASSERT_EQ(lines.size(), cells.size() / 2);
    // Guards against a shortened file, with which the loop would pass after checking next to
    // nothing.
    ASSERT_GT(lines.size(), 70u);
    CXlsxFormatCache cache;
    std::size_t differing = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::vector<std::string> fields;
        ASSERT_EQ(split_csv_record(fields, lines[k]), 2u);
        SCOPED_TRACE(fields[0] + " shown by LibreOffice as '" + fields[1] + "'");
        // Line k, counted from 0, belongs to row k + 1, and the value shown is the one in column
        // B.
        const XLSX_CELL* cell = cells.at({static_cast<std::int32_t>(k + 1), 2});
        const std::string ours = format_cell_value(package.workbook, cache, *cell).text;
        // Code and text must both match, so the same code with another value is still held to what
        // LibreOffice shows. "0%" is excused only where LibreOffice gives "13%".
        const auto difference = differences.find({fields[0], fields[1]});
        if (difference == differences.end()) {
            EXPECT_EQ(ours, fields[1]);
            continue;
        }
        ++differing;
        EXPECT_EQ(ours, difference->second);
    }
    // A listed difference that no line meets leaves the count short, so an entry that no longer
    // applies has to be taken out of the list.
    EXPECT_EQ(differing, differences.size());
}

}  // namespace
}  // namespace qelt
