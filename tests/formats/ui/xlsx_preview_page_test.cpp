// The workbook preview page in the real web engine: the page and its template files served from
// the processor's preview storage through the client scheme, "select" marking exactly a unit's
// text, and a double-click on a character asking for that character's unit.
#include <gtest/gtest.h>

#include <string>

#include "browser/script_bridge.h"
#include "formats/excel/xlsx_format_processor.h"
#include "formats/excel/xlsx_test_workbooks.h"
#include "preview_page_window.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using browser::testing::run_script;
using browser::testing::wait_for;
using testing::plain_item;
using testing::rich_item;
using testing::sheet_data;
using testing::string_cell;

TEST(XlsxPreviewPage, SelectsUnitsAndFindsTheUnitUnderADoubleClick) {
    testing::TempDir folder;
    testing::XLSX_PARTS parts;
    parts.sheets = {"<cols><col min=\"1\" max=\"1\" width=\"40\" customWidth=\"1\"/></cols>" +
                    sheet_data({string_cell("A1", 0) + "<c r=\"B1\" s=\"1\"><v>0.256</v></c>",
                                string_cell("A2", 1) + "<c r=\"B2\" s=\"2\"><v>45292</v></c>",
                                string_cell("A3", 2)})};
    parts.strings = plain_item("第一句。Second sentence.") +
                    rich_item({{"", "Plain start, "}, {"<b/><color rgb=\"FFC00000\"/>", "bold red"}, {"", " end."}}) +
                    plain_item("Up line.\r\nDown line.");
    parts.styles = "<fonts count=\"2\"><font><sz val=\"12\"/><name val=\"Noto Sans CJK SC\"/></font>"
                   "<font><b/><color rgb=\"FF1F4E79\"/></font></fonts>"
                   "<fills count=\"2\"><fill><patternFill/></fill><fill><patternFill patternType=\"solid\">"
                   "<fgColor rgb=\"FFDDEBF7\"/></patternFill></fill></fills>"
                   "<borders count=\"2\"><border/><border><bottom style=\"medium\"><color rgb=\"FF000000\"/></bottom>"
                   "</border></borders>"
                   "<cellXfs count=\"3\"><xf fontId=\"0\"/><xf numFmtId=\"10\" fontId=\"1\" fillId=\"1\" borderId=\"1\" "
                   "applyBorder=\"1\"/><xf numFmtId=\"15\"/></cellXfs>";
    std::string error;
    const auto processor = testing::open_xlsx(folder, testing::make_xlsx(parts), error);
    ASSERT_EQ(error, "");
    ASSERT_GE(processor->units.size(), 4u);
    testing::CStorageServer server("xlsxpage/", *processor->preview_storage);
    testing::PAGE_WINDOW window("xlsx");
    ASSERT_TRUE(window.open("client://qelt/xlsxpage/index.html"));
    wxWebView& browser = window.browser();
    EXPECT_EQ(run_script(browser, "document.querySelectorAll('section.xlsx').length"), "1");
    EXPECT_EQ(run_script(browser, "getComputedStyle(document.querySelector('td')).whiteSpace"), "pre-wrap");

    // "select" marks exactly the unit's text, in plain, rich and two-line cells.
    for (int unit = 0; unit < static_cast<int>(processor->units.size()); ++unit) {
        const std::string text = processor->get_unit_text(unit);
        SCOPED_TRACE(text);
        EXPECT_EQ(window.select_unit(*processor, unit), text);
    }

    const auto unit_of = [&](std::string_view start) {
        for (int unit = 0; unit < static_cast<int>(processor->units.size()); ++unit)
            if (processor->get_unit_text(unit).starts_with(start))
                return unit;
        return -1;
    };
    const auto element_of = [&](int unit) {
        const std::string id = processor->get_unit_element_id(unit);
        return id.substr(0, id.find_first_of(":~"));
    };

    // A double-click on the first character of "Down" asks for that character of cell A3.
    const int down = unit_of("Down");
    const std::string a3_id = element_of(down);
    // "Up line.\n" is nine characters.
    EXPECT_EQ(window.double_click("document.getElementById('" + a3_id + "')", 9).substr(9, 4), "Down");
    ASSERT_TRUE(wait_for([&] { return !window.queries.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(window.queries.back(), "Message:SelectSentence " + a3_id + ":9");
    EXPECT_EQ(processor->find_unit_at(a3_id, 9), down);

    // In a rich cell the offset counts the spans before the one clicked.
    const std::string a2_id = element_of(unit_of("Plain"));
    window.queries.clear();
    EXPECT_EQ(window.double_click("document.getElementById('" + a2_id + "').children[1]", 5), "bold red");
    ASSERT_TRUE(wait_for([&] { return !window.queries.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(window.queries.back(), "Message:SelectSentence " + a2_id + ":18");  // "Plain start, " + "bold "

    wait_for([] { return false; }, std::chrono::milliseconds(300));
    const std::filesystem::path shot = browser::testing::save_screen_shot(*window.frame, "xlsx_preview");
    EXPECT_GT(browser::testing::colour_count(shot), 8u);
}

}  // namespace
}  // namespace qelt
