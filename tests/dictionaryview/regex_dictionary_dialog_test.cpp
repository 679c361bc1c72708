// The regular-expression dictionary editor under the real toolkit: its two grids, cell edits
// through the in-place editor, broken patterns painted red, Ctrl+Delete, the buttons with their
// questions and file dialogs, closing, and one editor per process.
#include "dictionaryview/regex_dictionary_dialog.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>

#include <map>

#include "base/user_data_folder.h"
#include "dictionary/test_rules.h"
#include "grid/inplace_editors.h"
#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/display_keys.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"
#include "testing/ui.h"

namespace qelt {
namespace {

using testing::make_rule;

// The first code is the source language and the second the target: 2 is English and 1 is
// Simplified Chinese.
constexpr std::uint32_t english_chinese = regex_direction_key(2, 1);
constexpr int pattern_position = 1;
constexpr int category_position = 3;

// Pixels of clearly red colour that the rule grid paints in the column at the position.
int red_pixels(CRegexDictionaryView& rules, int position) {
    // Has the grid paint its rows into a bitmap as large as its body, then counts pixels inside
    // the cells of one column. Reading a bitmap instead of the screen keeps the count independent
    // of windows that cover the dialog.
    const wxSize size = rules.body().GetClientSize();
    wxBitmap bitmap(size);
    wxMemoryDC dc(bitmap);
    // A new bitmap has undefined contents, so it is cleared to white first; leftover pixels could
    // otherwise be counted as red.
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetFont(rules.body().GetFont());
    rules.paint_rows(dc, wxRect(size));
    // The bitmap has to be released from the device context before it is converted to an image.
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    grid::GRID_RECT cell;
    int count = 0;
    for (std::size_t row = 0; row < rules.model().row_count(); ++row) {
        // A row for which the model gives no rectangle in this column adds nothing to the count.
        if (!rules.model().get_cell_rect(cell, row, position)) continue;
        // Cells may reach beyond the body, so each rectangle is clipped to the bitmap before its
        // pixels are read. Pure red (255, 0, 0) passes the thresholds, while white (255, 255, 255)
        // fails on green and black fails on red.
        for (int y = std::max(cell.top, 0); y < std::min(cell.bottom, size.y); ++y)
            for (int x = std::max(cell.left, 0); x < std::min(cell.right, size.x); ++x)
                if (image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 90 && image.GetBlue(x, y) < 90) ++count;
    }
    return count;
}

class RegexDictionaryDialogTest : public ::testing::Test {
protected:
    // Fills the table before a dialog exists: two general rules, the second with a pattern that
    // does not compile, and one English to Chinese rule. The row numbers and sizes in the tests
    // below follow from this.
    RegexDictionaryDialogTest() {
        table.general_list().push_back(make_rule(u"\\d+", u"#", 0, "数"));
        table.general_list().push_back(make_rule(u"(", u""));  // loaded broken: marked
        table.insert_list(english_chinese).push_back(make_rule(u"Mr\\.", u"先生"));
    }

    // A shown dialog over the table, saving into the folder.
    CRegexDictionaryDialog& open(LANGUAGE_PAIR_QUERY ask_pair = {}) {
        // Created with new because the dialog is shown without a modal loop and is later removed
        // with Destroy. The rule file does not exist yet, so a test can tell from its presence
        // whether closing has saved.
        dialog = new CRegexDictionaryDialog(nullptr, table, std::move(ask_pair), folder / "regex.dic");
        dialog->Show();
        testing::pump_events();
        return *dialog;
    }

    // Sends a left press and release to the grid body, 10 pixels right of and 5 below the cell's
    // top left corner, then lets the grid handle them. The row counts from 0 and may be the
    // new-rule row.
    void click_cell(int row, int position) {
        CRegexDictionaryView& rules = dialog->rules();
        grid::GRID_RECT cell;
        ASSERT_TRUE(rules.model().get_cell_rect(cell, static_cast<std::size_t>(row), position));
        for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP})
            testing::send_mouse(rules.body(), type, cell.left + 10, cell.top + 5);
        testing::pump_events();
    }

    // Types the text into a cell through its in-place editor (opened with F2) and leaves with Tab.
    void type_into_cell(int row, int position, const char* text) {
        CRegexDictionaryView& rules = dialog->rules();
        // The click makes the cell current first, since F2 opens the editor on the current cell.
        click_cell(row, position);
        testing::send_key(rules.body(), WXK_F2);
        auto* editor = dynamic_cast<grid::CDefaultGridInplaceEditor*>(rules.editor_model().open_editor());
        ASSERT_NE(editor, nullptr);
        // SetValue replaces the whole text of the cell; the Tab that follows ends the edit and
        // hands the text to the rule editor.
        editor->SetValue(wxString::FromUTF8(text));
        testing::send_key(*editor, WXK_TAB);
        testing::pump_events();
    }

    ~RegexDictionaryDialogTest() override {
        // Destroy may put off the deletion until pending events are handled. Pumping here lets the
        // dialog go while the table and folder it was given are still alive, as members are
        // destroyed after this body.
        if (dialog != nullptr) dialog->Destroy();
        testing::pump_events();
    }

    testing::TempDir folder;
    CRegexRuleTable table;
    CRegexDictionaryDialog* dialog = nullptr;  // the toolkit deletes it
    testing::CDialogScript boxes;
};

TEST_F(RegexDictionaryDialogTest, EveryButtonHasAnAccessKey) {
    EXPECT_EQ(testing::control_labels(open(), {ID_ADD_DIRECTION, ID_IMPORT_RULES, ID_EXPORT_RULES, ID_CLEAR_RULES}),
              (std::vector<std::string>{"添加词典(&A)", "导入词典(&I)", "导出词典(&E)", "清除词典(&L)"}));
}

// The keyboard alone, through the display: Tab goes round both grids and the four buttons, and
// Space presses the button it reaches ("清除词典" asks first).
TEST_F(RegexDictionaryDialogTest, TabReachesBothGridsAndEveryButtonAndSpacePressesIt) {
    CRegexDictionaryDialog& shown = open();
    std::vector<wxWindow*> controls = {&shown.directions(), &shown.rules()};
    for (const int id : {ID_ADD_DIRECTION, ID_IMPORT_RULES, ID_EXPORT_RULES, ID_CLEAR_RULES})
        controls.push_back(shown.FindWindow(id));
    // Two grids and four buttons make 6 controls, hence 12 presses.
    const int presses = 2 * static_cast<int>(controls.size());
    const std::vector<wxWindow*> reached = testing::tab_through_display(shown, controls, presses);
    for (wxWindow* control : controls)
        EXPECT_NE(std::find(reached.begin(), reached.end(), control), reached.end()) << control->GetName();

    // The answer is queued before Space is pressed, because the question box would otherwise wait
    // for one.
    boxes.answer(wxID_NO);
    // The extra argument names the control to reach, so that the clear button has the focus when
    // Space is pressed.
    testing::tab_through_display(shown, controls, presses, shown.FindWindow(ID_CLEAR_RULES));
    wxUIActionSimulator().Char(WXK_SPACE);
    // The simulated key travels through the display and arrives some time later, so the test waits
    // up to five seconds for the question instead of expecting it at once.
    EXPECT_TRUE(testing::pump_until([&] { return !boxes.asked.empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(boxes.asked, std::vector<std::string>{"正则表达式词典|确认清除所有记录?"});
}

// Tab moves from cell to cell of the rules and leaves them only past the last cell of the new-rule
// row (Shift+Tab: before the first cell of the first row), for the control beside the grid.
TEST_F(RegexDictionaryDialogTest, TabLeavesTheRulesOnlyPastTheirLastCell) {
    // The general list has rules in rows 0 and 1 and the new-rule row at 2. With positions 1 to 4
    // to walk through, (0, 1) is the first cell and (2, 4) the last.
    constexpr int last_position = 4;
    struct Case {
        const char* name;
        int row;
        int position;
        bool shift;
        const char* focused;
    };
    const Case cases[] = {
        {"to the next cell", 0, pattern_position, false, "rules"},
        {"to the next row", 0, last_position, false, "rules"},
        {"past the last cell", 2, last_position, false, "add direction"},
        {"back to the cell before", 2, pattern_position, true, "rules"},
        {"back before the first cell", 0, pattern_position, true, "directions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own dialog, so the cell and focus left by the case before have no
        // influence.
        CRegexDictionaryDialog& shown = open();
        const std::map<std::string, wxWindow*> controls = {
            {"rules", &shown.rules()}, {"directions", &shown.directions()}, {"add direction", shown.FindWindow(ID_ADD_DIRECTION)}};
        click_cell(c.row, c.position);
        // The key goes to the window that has the focus after the click, whichever part of the
        // grid that is.
        wxWindow* focus = wxWindow::FindFocus();
        ASSERT_NE(focus, nullptr);
        testing::send_key(*focus, WXK_TAB, c.shift);
        testing::pump_events();
        std::string focused = "none";
        // The focus may be on a child inside a grid, so the loop climbs through the parents until
        // it meets one of the three named controls. If none is met, the result stays "none" and
        // the comparison fails.
        for (wxWindow* window = wxWindow::FindFocus(); window != nullptr && focused == "none"; window = window->GetParent())
            for (const auto& [name, control] : controls)
                if (control == window) focused = name;
        EXPECT_EQ(focused, c.focused);
        dialog->Destroy();
        // Cleared so that the fixture's destructor does not destroy the same dialog again.
        dialog = nullptr;
        testing::pump_events();
    }
}

TEST_F(RegexDictionaryDialogTest, ShowsTheGeneralRulesWithBrokenPatternsInRed) {
    CRegexDictionaryDialog& shown = open();
    EXPECT_EQ(shown.GetTitle().utf8_string(), "正则表达式词典");
    // One row is the general list and the other is English to Chinese.
    EXPECT_EQ(shown.directions().model().row_count(), 2U);
    EXPECT_EQ(shown.directions().model().current_row(), 0);
    EXPECT_EQ(shown.rules().model().row_count(), 3U) << "two rules and the new-rule row";
    EXPECT_EQ(shown.rules().model().current_row(), 0);
    // The new-rule row is made current, so that the broken rule in row 1 and the rule above it are
    // painted as ordinary rows when the red pixels are counted.
    shown.rules().model().set_current_row(2, false, true, true);
    testing::pump_events();
    EXPECT_GT(red_pixels(shown.rules(), pattern_position), 0);
    testing::save_screenshot(shown, "regex_dictionary_red_pattern");

    // Choosing the other direction by keyboard shows its rules.
    shown.directions().model().set_current_row(1, false, true, true);
    testing::pump_events();
    EXPECT_EQ(shown.editor().shown_key(), english_chinese);
    // The single English to Chinese rule and the new-rule row. Its pattern compiles, so no red may
    // be left over from the general list.
    EXPECT_EQ(shown.rules().model().row_count(), 2U);
    EXPECT_EQ(red_pixels(shown.rules(), pattern_position), 0);
}

TEST_F(RegexDictionaryDialogTest, TypedCellsBecomeRulesAndBrokenOnesTurnRed) {
    CRegexDictionaryDialog& shown = open();
    shown.directions().model().set_current_row(1, false, true, true);
    // Row 1 is the new-rule row here, because the direction has one rule. Text in any of its text
    // cells creates a rule, even when the pattern is still empty.
    type_into_cell(1, category_position, "称谓");
    ASSERT_EQ(table.find_list(english_chinese)->size(), 2U);
    EXPECT_EQ(shown.rules().model().row_count(), 3U) << "a new empty row follows";
    EXPECT_EQ(red_pixels(shown.rules(), pattern_position), 0) << "an empty pattern is not red";

    // An opening bracket without its partner does not compile. The rule is kept all the same and
    // is only marked, which the red pixels show.
    type_into_cell(1, pattern_position, "(");
    shown.rules().model().set_current_row(2, false, true, true);
    testing::pump_events();
    EXPECT_GT(red_pixels(shown.rules(), pattern_position), 0);
    type_into_cell(1, pattern_position, "(Mrs)\\.");
    // Moves off the edited row before the count, as after the broken pattern, so both counts are
    // taken under the same conditions.
    shown.rules().model().set_current_row(2, false, true, true);
    testing::pump_events();
    EXPECT_EQ(red_pixels(shown.rules(), pattern_position), 0);
    // Index 1 is the rule typed above. A non-null compiled pattern shows that the correction
    // reached the shared table as well as the display.
    EXPECT_NE(table.find_list(english_chinese)->at(1).compiled, nullptr);
}

TEST_F(RegexDictionaryDialogTest, CtrlDeleteAsksAndPlainDeleteEdits) {
    CRegexDictionaryDialog& shown = open();
    grid::CGridContentViewCtrl& body = shown.rules().body();
    shown.rules().model().set_current_row(0, false, true, true);
    boxes.answer(wxID_NO);
    // The last two arguments are Shift and Ctrl, so this is Ctrl+Delete. Answered with No, it must
    // leave both rules.
    testing::send_key(body, WXK_DELETE, false, true);
    EXPECT_EQ(table.general_list().size(), 2U);
    boxes.answer(wxID_YES);
    testing::send_key(body, WXK_DELETE, false, true);
    EXPECT_EQ(table.general_list().size(), 1U);
    EXPECT_EQ(shown.rules().model().current_row(), 0) << "the next rule became current";
    EXPECT_EQ(table.general_list()[0].pattern, u"(");

    // One rule is left, so row 1 is now the new-rule row. The question is still asked there, but a
    // Yes removes no rule.
    shown.rules().model().set_current_row(1, false, true, true);
    boxes.answer(wxID_YES);
    testing::send_key(body, WXK_DELETE, false, true);
    EXPECT_EQ(table.general_list().size(), 1U) << "the new-rule row only empties";
    EXPECT_EQ(boxes.asked, std::vector<std::string>(3, "正则表达式词典|确认删除所选记录?"));

    // Clicks the cell so that plain Delete has a current cell to edit.
    click_cell(0, pattern_position);
    testing::send_key(body, WXK_DELETE);
    EXPECT_EQ(boxes.asked.size(), 3U) << "plain Delete asks nothing";
    EXPECT_NE(shown.rules().editor_model().open_editor(), nullptr) << "it edits the cell";
}

TEST_F(RegexDictionaryDialogTest, AddingADirectionSelectsItOrTheOneThatExists) {
    // Stands for the language pair dialog: empty means cancelled. The callback captures it by
    // reference, so each assignment below decides the next press.
    std::optional<std::pair<std::uint16_t, std::uint16_t>> answer;
    std::vector<std::string> captions;
    CRegexDictionaryDialog& shown = open([&](std::string_view caption) {
        captions.emplace_back(caption);
        return answer;
    });
    const auto press_add = [&] {
        // The button event is handed straight to the button's handler, so the command has run by
        // the time ProcessEvent returns.
        wxCommandEvent click(wxEVT_BUTTON, ID_ADD_DIRECTION);
        shown.FindWindow(ID_ADD_DIRECTION)->GetEventHandler()->ProcessEvent(click);
        testing::pump_events();
    };
    press_add();
    EXPECT_EQ(shown.directions().model().row_count(), 2U) << "cancelled";
    // This pair already has a list, so no row is added and the existing direction is selected
    // instead.
    answer = std::pair<std::uint16_t, std::uint16_t>{2, 1};
    press_add();
    EXPECT_EQ(shown.directions().model().row_count(), 2U);
    EXPECT_EQ(shown.editor().shown_key(), english_chinese);
    // A pair without a list gets a new row at index 2, which becomes current. Its list is empty,
    // so the rules show the new-rule row alone.
    answer = std::pair<std::uint16_t, std::uint16_t>{3, 1};
    press_add();
    EXPECT_EQ(shown.directions().model().row_count(), 3U);
    EXPECT_EQ(shown.directions().model().current_row(), 2);
    EXPECT_EQ(shown.editor().shown_key(), regex_direction_key(3, 1));
    EXPECT_EQ(shown.rules().model().row_count(), 1U);
    EXPECT_EQ(captions, std::vector<std::string>(3, "词典方向"));
}

TEST_F(RegexDictionaryDialogTest, ImportAndExportGoThroughTheFileDialogs) {
    // Both files hold the same two rules: one starts with a byte-order mark and ends its lines
    // with CR LF, the other has no mark and plain LF. The fields are pattern, target and category,
    // separated by tabs.
    testing::write_file_bytes(folder / "crlf.txt", "\xEF\xBB\xBF" "a+\t1\t类\r\nb\t2\r\n");
    testing::write_file_bytes(folder / "lf.txt", "a+\t1\t类\nb\t2\n");
    CRegexDictionaryDialog& shown = open();
    const auto press = [&](int id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        shown.FindWindow(id)->GetEventHandler()->ProcessEvent(click);
        testing::pump_events();
    };
    // Imports go into the direction shown, so English to Chinese is chosen first. Its one rule and
    // the two imported ones make 3.
    shown.directions().model().set_current_row(1, false, true, true);
    boxes.answer(wxID_OK, folder / "crlf.txt");
    press(ID_IMPORT_RULES);
    ASSERT_EQ(table.find_list(english_chinese)->size(), 3U);
    boxes.answer(wxID_OK, folder / "lf.txt");
    press(ID_IMPORT_RULES);
    EXPECT_EQ(table.find_list(english_chinese)->size(), 3U) << "the same rules add nothing";
    // The category is the last field of its line in the CR LF file, so a carriage return left on
    // it would show up here.
    EXPECT_EQ(table.find_list(english_chinese)->at(1).category, "类");

    boxes.answer(wxID_OK, folder / "out.txt");
    press(ID_EXPORT_RULES);
    // Export writes the mark, then four fields for each rule with the note last, and ends lines
    // with a plain LF. Empty fields keep their tabs, so each line has three.
    EXPECT_EQ(testing::read_file_bytes(folder / "out.txt"), "\xEF\xBB\xBF" "Mr\\.\t先生\t\t\na+\t1\t类\t\nb\t2\t\t\n");

    // A direction without rules exports the byte-order mark alone.
    boxes.answer(wxID_YES);
    press(ID_CLEAR_RULES);
    // Clearing empties the list but keeps the direction itself, so find_list still finds it.
    EXPECT_TRUE(table.find_list(english_chinese)->empty());
    boxes.answer(wxID_OK, folder / "empty.txt");
    press(ID_EXPORT_RULES);
    EXPECT_EQ(testing::read_file_bytes(folder / "empty.txt"), "\xEF\xBB\xBF");
    // File dialogs are recorded with their caption and no text after the bar; the question before
    // clearing has both.
    EXPECT_EQ(boxes.asked, (std::vector<std::string>{"导入词典|", "导入词典|", "导出词典|", "正则表达式词典|确认清除所有记录?",
                                                    "导出词典|"}));
    // The imports and the clearing count as changes, so closing writes the rule file.
    shown.Close();
    EXPECT_TRUE(std::filesystem::exists(folder / "regex.dic"));
}

TEST_F(RegexDictionaryDialogTest, EscapeClosesWithoutWritingWhenNothingChanged) {
    CRegexDictionaryDialog* shown = nullptr;
    // The callback runs when the modal dialog comes up. It only queues the key and returns
    // wxID_NONE, so the dialog stays open until its own handling of Escape ends it.
    boxes.then([&](wxDialog& running) {
        shown = dynamic_cast<CRegexDictionaryDialog*>(&running);
        running.CallAfter([&running] { testing::send_char_hook(running, WXK_ESCAPE); });
        return wxID_NONE;
    });
    // A modal dialog can live on the stack, because ShowModal returns before it goes out of scope.
    // This is why these tests leave the fixture's pointer null.
    CRegexDictionaryDialog modal(nullptr, table, {}, folder / "regex.dic");
    EXPECT_EQ(modal.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(shown, &modal);
    EXPECT_FALSE(std::filesystem::exists(folder / "regex.dic"));
}

TEST_F(RegexDictionaryDialogTest, AFailedSaveIsToldAndTheDialogStillCloses) {
    // A plain file stands where the path below needs a folder, so the rule file cannot be created
    // there.
    testing::write_file_bytes(folder / "file", "");
    boxes.then([](wxDialog& running) {
        running.CallAfter([&running] {
            auto& dialog = dynamic_cast<CRegexDictionaryDialog&>(running);
            // Without a change the dialog would close without trying to save, and the failure
            // would never come up.
            dialog.editor().set_cell_text(0, RULE_COLUMN::note, u"改");
            running.Close();
        });
        return wxID_NONE;
    });
    CRegexDictionaryDialog modal(nullptr, table, {}, folder / "file" / "regex.dic");
    EXPECT_EQ(modal.ShowModal(), wxID_CANCEL);
    // The first entry is the editor dialog itself and the second is the error message. ShowModal
    // still returns, so a failed save does not hold the dialog open.
    EXPECT_EQ(boxes.asked, (std::vector<std::string>{"正则表达式词典|", "正则表达式词典|保存正则表达式词典出错。"}));
    EXPECT_EQ(table.general_list()[0].note, "改") << "the change stays in effect";
}

TEST(RegexDictionaryCommand, ASecondCommandRaisesTheOpenEditor) {
    // Set up before the command, which uses the rule file in the user's data folder instead of a
    // path given by the test.
    testing::TestHome home;
    testing::CDialogScript boxes;
    boxes.then([](wxDialog& running) {
        running.CallAfter([&running] {
            // Runs while the first editor is still open. The call must return without opening
            // another dialog, so that Close is reached and one single entry is recorded.
            show_regex_dictionary_dialog({});
            running.Close();
        });
        return wxID_NONE;
    });
    show_regex_dictionary_dialog({});
    EXPECT_EQ(boxes.asked, std::vector<std::string>{"正则表达式词典|"});
    // Nothing was edited, so neither call leaves a rule file behind.
    EXPECT_FALSE(std::filesystem::exists(get_user_data_folder() / "regex.dic"));
}

}  // namespace
}  // namespace qelt
