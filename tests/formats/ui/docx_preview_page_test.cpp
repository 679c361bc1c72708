// The Word preview page in the real web engine: "select" marks exactly a unit's text across runs,
// and a double-click on a character asks for the run and offset that lead back to its unit.
#include <gtest/gtest.h>

#include <string>

#include "browser/script_bridge.h"
#include "formats/word/docx_format_processor.h"
#include "formats/word/docx_test_documents.h"
#include "preview_page_window.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using browser::testing::run_script;
using browser::testing::wait_for;
using testing::paragraph_xml;
using testing::run_xml;

TEST(DocxPreviewPage, SelectsUnitsAndFindsTheUnitUnderADoubleClick) {
    testing::TempDir folder;
    const std::string body =
        paragraph_xml({run_xml("翻译工作台的预览页面。")}) +
        paragraph_xml({run_xml("第二段有"), run_xml("加粗的文字", "<w:b/>"), run_xml("和普通文字")}) +
        paragraph_xml({run_xml("第三段.第四句")});
    std::string error;
    testing::DOCX_PARTS parts;
    parts.body = body;
    parts.section_properties = "<w:pgSz w:w='8000' w:h='4000'/><w:pgMar w:top='720' w:right='720' w:bottom='720' "
                               "w:left='720'/>";
    const auto processor = testing::open_docx(folder, testing::make_docx(parts), error);
    ASSERT_EQ(error, "");
    processor->prepare_preview_model();
    ASSERT_EQ(testing::unit_texts(*processor),
              (std::vector<std::string>{"翻译工作台的预览页面。", "第二段有加粗的文字和普通文字", "第三段.", "第四句"}));
    testing::CStorageServer server("docxpage/", *processor->preview_storage);
    testing::PAGE_WINDOW window("docx");
    ASSERT_TRUE(window.open("client://qelt/docxpage/index.html"));
    wxWebView& browser = window.browser();
    EXPECT_EQ(run_script(browser, "document.querySelectorAll('section.docx').length"), "1");
    EXPECT_EQ(run_script(browser, "getComputedStyle(document.querySelector('span[id] + span[id]')).fontWeight"),
              "700");

    // One unit in a run, one across three runs, and two sentences sharing a run.
    for (int unit = 0; unit < static_cast<int>(processor->units.size()); ++unit) {
        const std::string text = processor->get_unit_text(unit);
        SCOPED_TRACE(text);
        EXPECT_EQ(window.select_unit(*processor, unit), text);
    }

    // A double-click on "粗" of the bold run asks for its second character.
    const std::string bold_run = run_script(browser, "document.querySelector('span[id] + span[id]').id");
    ASSERT_FALSE(bold_run.empty());
    EXPECT_EQ(window.double_click("document.getElementById('" + bold_run + "')", 1), "加粗的文字");
    ASSERT_TRUE(wait_for([&] { return !window.queries.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(window.queries.back(), "Message:SelectSentence " + bold_run + ":1");
    EXPECT_EQ(processor->find_unit_at(bold_run, 1), 1);

    // In the run holding two sentences, the character after the full stop belongs to the second.
    const std::string shared_run = run_script(browser, "document.querySelectorAll('p')[2].querySelector('span').id");
    EXPECT_EQ(processor->find_unit_at(shared_run, 3), 2);
    EXPECT_EQ(processor->find_unit_at(shared_run, 4), 3);

    wait_for([] { return false; }, std::chrono::milliseconds(300));
    const std::filesystem::path shot = browser::testing::save_screen_shot(*window.frame, "docx_preview");
    EXPECT_GT(browser::testing::colour_count(shot), 8u);
}

}  // namespace
}  // namespace qelt
