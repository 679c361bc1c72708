/*
 * Drives the band report dialog with a fixed set of analysis records and checks the table it shows
 * and the document it can create. The fixture's project and records are shared by the tests, while
 * the dialogs are built by the tests themselves. A dialog script must be given its steps before
 * ShowModal, since that call blocks until the scripted presses and answers have closed the report.
 * The outcome is then read in two places: the modal result, and take_created_file, which gives a
 * document only after a completed export.
 */
#include "pretranslateview/band_report_dialog.h"

#include "project/data_file.h"
#include "project/project_file.h"
#include "testing/dialog_script.h"
#include "testing/glyph_check.h"
#include "testing/ui.h"
#include "widgets/name_dialog.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace qelt {
namespace {

MATCH_ANALYSIS_RECORD record(std::string text, double similarity, std::uint64_t characters) {
    MATCH_ANALYSIS_RECORD made;
    made.text = std::move(text);
    made.similarity = similarity;
    made.characters = characters;
    return made;
}

// Reads a column as the list displays it, so the expectations cover the formatted text, such as
// "33%", and not the numbers behind it.
std::vector<std::string> column(wxListCtrl& list, int c) {
    std::vector<std::string> values;
    for (long row = 0; row < list.GetItemCount(); ++row) values.push_back(list.GetItemText(row, c).utf8_string());
    return values;
}

// Only adds ticks; rows ticked earlier stay ticked. The dialog must contain the list, because the
// result of FindWindow is dereferenced unchecked.
void tick_rows(wxDialog& dialog, const std::vector<long>& rows) {
    auto& list = dynamic_cast<wxListCtrl&>(*dialog.FindWindow(ID_BAND_LIST));
    for (const long row : rows) list.CheckItem(row, true);
}

// One sentence in each of the first three bands, one character each, and the units of a second
// copy of the first sentence and of a sentence below every band.
class BandReportDialogTest : public ::testing::Test {
protected:
    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    // The second "A" and the blank sentence carry 0 characters, so sentence counts and character
    // counts differ: five sentences, but only three characters. This lets the tests tell the two
    // columns apart.
    const std::vector<MATCH_ANALYSIS_RECORD> records = {record("A", 1.0, 1), record("B", 0.96, 1),
                                                        record("C", 0.9, 1), record("A", 1.0, 0),
                                                        record(" ", 0.1, 0)};
};

TEST_F(BandReportDialogTest, RowsColumnsAndWidthsOfTheReport) {
    CSentenceCompareResultDialog dialog(nullptr, "记忆库匹配分析", *project, records);
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "记忆库匹配分析");
    wxListCtrl& list = dialog.list();
    ASSERT_EQ(list.GetItemCount(), 7);
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"100%", "95% ~ 99%", "85% ~ 94%", "75% ~ 84%", "50% ~ 74%",
                                                          "不匹配", "总计"}));
    // Both copies of "A" count here, and the blank sentence at 0.1 falls in the unmatched row: 2 +
    // 1 + 1 + 0 + 0 + 1 = 5.
    EXPECT_EQ(column(list, 1), (std::vector<std::string>{"2", "1", "1", "0", "0", "1", "5"}));
    EXPECT_EQ(column(list, 2), (std::vector<std::string>{"1", "1", "1", "0", "0", "0", "3"}));
    // The shares come from characters, not sentences: 1 of 3 gives 33% in each of the first three
    // rows, where sentences would give 2 of 5, or 40%, in the first. The rounded shares add up to
    // 99, yet the total row reads 100%.
    EXPECT_EQ(column(list, 3), (std::vector<std::string>{"33%", "33%", "33%", "0%", "0%", "0%", "100%"}));
    for (long row = 0; row < 7; ++row) EXPECT_FALSE(list.IsItemChecked(row));
    std::vector<std::string> titles;
    for (int c = 0; c < list.GetColumnCount(); ++c) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        list.GetColumn(c, item);
        titles.push_back(item.GetText().utf8_string());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"匹配类型", "句子数", "字符数", "百分比"}));
    const int width = list.GetClientSize().x;
    const int scroll_bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &list);
    // The space for a vertical scroll bar is set aside before dividing by four, and the first
    // column takes what the integer division leaves over. With a width of 417 and a bar of 16, the
    // number columns get 401 / 4 = 100 and the first gets 417 - 300 - 16 = 101.
    const int number = (width - scroll_bar) / 4;
    EXPECT_GT(number, 0);
    EXPECT_EQ(list.GetColumnWidth(0), width - 3 * number - scroll_bar);
    for (int c = 1; c < 4; ++c) EXPECT_EQ(list.GetColumnWidth(c), number);

    testing::CDialogScript script;
    script.press(wxID_OK, [](wxDialog& shown) {
        tick_rows(shown, {0});
        testing::save_screenshot(shown, "band_report");
        EXPECT_EQ(testing::labels_missing_glyphs(shown), std::vector<std::string>{});
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    // A row was ticked, but OK only closes the report; without the export button no document is
    // made.
    EXPECT_EQ(dialog.take_created_file(), nullptr);
}

TEST_F(BandReportDialogTest, ExportOfTheTickedBandsOrOfEverything) {
    struct Case {
        const char* name;
        std::vector<long> ticked;
        std::vector<std::string> units;  // "note|source"
    };
    // Units come in the order of the report, not of ticking: rows 2 and 0 still give "A" before
    // "C". The second "A" record adds no second unit. Each note holds the sentence's own
    // similarity, so "B" is noted as 96% although its row reads "95% ~ 99%". Row 6 is the total
    // and brings in every band, but the blank sentence yields no unit.
    const Case cases[] = {
        {"bands 2 and 0", {2, 0}, {"100%|A", "90%|C"}},
        {"total ignores the other ticks", {6, 2}, {"100%|A", "96%|B", "90%|C"}},
    };
    testing::CDialogScript script;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSentenceCompareResultDialog dialog(nullptr, "相似度分析", *project, records);
        std::string proposed;
        // Two dialogs follow each other: the export button opens the name dialog, whose OK then
        // ends the report too. The steps are queued in that order.
        script.press(ID_BAND_EXPORT, [&](wxDialog& shown) { tick_rows(shown, c.ticked); });
        script.press(wxID_OK, [&](wxDialog& name) {
            proposed = dynamic_cast<wxTextCtrl&>(*name.FindWindow(widgets::ID_NAME_EDIT)).GetValue().utf8_string();
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(proposed, "result");
        std::unique_ptr<CDataFile> file = dialog.take_created_file();
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->name, u"result");
        std::vector<std::string> units;
        for (const CTranslationRecord& unit : file->records) units.push_back(unit.note + "|" + unit.source);
        EXPECT_EQ(units, c.units);
    }
    // The script serves both cases, so this covers both: neither export press left the report
    // open.
    EXPECT_EQ(script.stayed_open, 0);
}

TEST_F(BandReportDialogTest, NothingToExportOrACancelledNameKeepsTheReport) {
    struct Case {
        const char* name;
        std::vector<long> ticked;
        std::vector<std::string> asked;
    };
    // The bands of rows 3 and 4 hold no sentences, so the report refuses before asking for a name.
    // Row 5 does hold one, so the name is asked first, and the failure comes only when its blank
    // text gives no unit to write.
    const Case cases[] = {
        {"nothing ticked", {}, {"记忆库匹配分析|", "导出文件|没有可导出的内容。"}},
        {"only empty bands", {3, 4}, {"记忆库匹配分析|", "导出文件|没有可导出的内容。"}},
        {"name cancelled", {0}, {"记忆库匹配分析|", "文件名称|"}},
        {"only blank sentences", {5}, {"记忆库匹配分析|", "文件名称|", "导出文件|无法创建新文件。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new script for each case starts stayed_open and asked afresh, so the checks below see
        // one case only.
        testing::CDialogScript steps;
        CSentenceCompareResultDialog dialog(nullptr, "记忆库匹配分析", *project, records);
        steps.press(ID_BAND_EXPORT, [&](wxDialog& shown) { tick_rows(shown, c.ticked); });
        if (c.asked.size() == 3) steps.answer(wxID_OK);  // the name, then the message
        // The last answer goes to whatever dialog comes last: cancel for the name dialog, OK for a
        // message. In the three-entry case the name has already been accepted by the step above.
        steps.answer(c.asked.back() == "文件名称|" ? wxID_CANCEL : wxID_OK);
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        EXPECT_EQ(steps.stayed_open, 1);
        EXPECT_EQ(steps.asked, c.asked);
        EXPECT_EQ(dialog.take_created_file(), nullptr);
    }
}

TEST_F(BandReportDialogTest, EscapeClosesWithoutADocument) {
    CSentenceCompareResultDialog dialog(nullptr, "记忆库匹配分析", *project, records);
    testing::CDialogScript script;
    script.then([](wxDialog& shown) {
        // The callback runs while the dialog is being shown, so the key is deferred to the modal
        // loop and wxID_NONE leaves the dialog open until then. Capturing the dialog by reference
        // works because it outlives ShowModal.
        shown.CallAfter([&shown] {
            // With the total row ticked there is something to export, so the missing document
            // below shows that Escape does not export.
            tick_rows(shown, {6});
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            escape.SetEventObject(&shown);
            shown.GetEventHandler()->ProcessEvent(escape);
            if (shown.IsModal()) shown.EndModal(wxID_ABORT);  // Escape did nothing
        });
        return wxID_NONE;
    });
    // wxID_ABORT is ended with only by the fallback above, so any other result means that Escape
    // closed the dialog.
    EXPECT_NE(dialog.ShowModal(), wxID_ABORT);
    EXPECT_EQ(dialog.take_created_file(), nullptr);
    EXPECT_EQ(script.asked, std::vector<std::string>{"记忆库匹配分析|"});
}

}  // namespace
}  // namespace qelt
