/*
 * Runs the software settings sheet modally and checks what it leaves behind: stored values, files
 * on disk, segmentation rules in use, and notices sent to the main windows. A test queues its
 * actions and dialog answers first, then shows the sheet, which blocks until it is closed. The
 * script hands out its steps in the order they were queued and records each dialog as title, bar
 * and message in `asked`. Several values are stored even on Cancel, and a page is built only when
 * first shown, so a test must show it before touching its controls.
 */
#include "settingsview/software_settings.h"

#include "base/settings_store.h"
#include "platform/folders.h"
#include "settingsview/general_options_page.h"
#include "settingsview/interface_page.h"
#include "settingsview/language_list_view.h"
#include "settingsview/segment_rules_page.h"
#include "settingsview/software_settings_sheet.h"
#include "settingsview/symbol_list.h"
#include "settingsview/symbols_page.h"
#include "testing/dialog_script.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"
#include "testing/ui.h"
#include "text/language_support.h"

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

namespace qelt {
namespace {

// Holds everything the sheet works on, so a test can open it several times and see what the
// earlier run stored. The symbols are loaded from a new temporary folder, which has no symbols
// file yet.
class SoftwareSettingsTest : public ::testing::Test {
protected:
    SoftwareSettingsTest() {
        owner = new wxFrame(nullptr, wxID_ANY, "owner");
        owner->Show();
        symbols.load(folder.path());
    }
    ~SoftwareSettingsTest() override {
        owner->Destroy();
        testing::pump_events();
        // The rules are set through free functions and not through a fixture member, so they
        // outlive the test. Without this, a rule added in one test would still split text in the
        // next.
        for (const std::uint16_t language : page_languages)
            set_segment_rules({}, language);
    }

    // Opens the sheet, lets `act` work on it inside its modal loop, then presses `button`.
    void run_sheet(const std::function<void(CSoftwareSettingsSheet&)>& act, int button = wxID_OK) {
        // Queued before the sheet is shown, since the next call returns only after the sheet has
        // closed. The action runs first and the button is pressed after it.
        dialogs.press(button, [act](wxDialog& dialog) { act(dynamic_cast<CSoftwareSettingsSheet&>(dialog)); });
        show_software_settings(owner, context());
    }

    SOFTWARE_SETTINGS_CONTEXT context() {
        // The sheet gets the fixture's own store and symbols, so its changes can be read there
        // afterwards. The running scale of 1.2 is what the interface page shows as 120% when no
        // usable scale is stored. Notices are only collected, in the order they are sent.
        return {.settings = settings,
                .symbols = symbols,
                .user_folder = folder.path(),
                .engines = engines,
                .running_font_scale = 1.2f,
                .notify_main_windows = [this](int notice) { notices.push_back(notice); }};
    }

    // Finds the page's index by pointer, because the book control selects by number. The events
    // are pumped so that the page is built and laid out before the caller uses it.
    static void show_page(CSoftwareSettingsSheet& sheet, CSettingsPage* page) {
        for (std::size_t i = 0; i < sheet.pages().size(); ++i)
            if (sheet.pages()[i] == page)
                sheet.GetBookCtrl()->SetSelection(i);
        testing::pump_events();
    }

    testing::TestHome home;
    testing::TempDir folder;
    CSettingsStore settings;
    CSymbolList symbols;
    testing::CDialogScript dialogs;
    std::vector<int> notices;
    mt::CMTEngineManager* engines = nullptr;
    wxFrame* owner;
};

TEST_F(SoftwareSettingsTest, CancelAtOnceSendsNothingAndWritesTheShownInterval) {
    run_sheet([](CSoftwareSettingsSheet&) {}, wxID_CANCEL);
    EXPECT_TRUE(notices.empty());
    // The interval shown in the field is stored although nothing was changed and the sheet was
    // cancelled.
    EXPECT_EQ(settings.get_value("autosave_timer"), "5");
    // The symbols page was never opened, so no symbols file may appear.
    EXPECT_FALSE(std::filesystem::exists(folder / symbols_file_name));
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"软件设置|"});
}

TEST_F(SoftwareSettingsTest, EditorOptionNoticeOnlyOnARealChange) {
    struct Case {
        const char* name;
        std::vector<GENERAL_FLAG> toggles;
        std::vector<int> notices;
    };
    // What counts is the difference between opening and closing: a box switched twice sends
    // nothing, and two changed editor options share one notice. The symbol bar, popup, fill and
    // autosave options send none.
    const Case cases[] = {
        {"completion off", {FLAG_AUTO_COMPLETION}, {WM_EDITOR_SETTINGS_CHANGED}},
        {"completion off and on again", {FLAG_AUTO_COMPLETION, FLAG_AUTO_COMPLETION}, {}},
        {"symbol bar only", {FLAG_SHOW_FREQ_SYMBOL}, {}},
        {"popup, fill and autosave", {FLAG_DICT_POPUP, FLAG_AUTO_TRANSLATE, FLAG_AUTOSAVE}, {}},
        {"two editor options", {FLAG_TRANSLATION_SELECTION, FLAG_SORT_PHRASE_SEARCH}, {WM_EDITOR_SETTINGS_CHANGED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        run_sheet([&](CSoftwareSettingsSheet& sheet) {
            for (const GENERAL_FLAG flag : c.toggles) {
                wxCheckBox* box = sheet.general_page()->flag_box(flag);
                // Setting a box from code sends no event, so the sheet has to read the boxes
                // itself when it closes.
                box->SetValue(!box->GetValue());
            }
        });
        EXPECT_EQ(notices, c.notices);
        // The next case starts from the defaults again.
        for (const FLAG_OPTION& flag : general_flags)
            settings.remove_value(flag.key);
    }
}

// Both values are stored in spite of Cancel, and the typed 99 is brought down to the upper limit
// of 60.
TEST_F(SoftwareSettingsTest, CancelKeepsAnUncheckedPopupAndTheClampedInterval) {
    run_sheet(
        [](CSoftwareSettingsSheet& sheet) {
            sheet.general_page()->flag_box(FLAG_DICT_POPUP)->SetValue(false);
            sheet.general_page()->interval_field()->SetValue("99");
        },
        wxID_CANCEL);
    EXPECT_EQ(settings.get_value("dict_popup"), "0");
    EXPECT_EQ(settings.get_value("autosave_timer"), "60");
    EXPECT_FALSE(settings.is_dirty()) << "the sheet saves the store when it closes";
}

// Opens the sheet three times: untouched, with new symbols, and again with those symbols stored.
// Only the middle run may send a notice, so reading the list back must not look like a change.
TEST_F(SoftwareSettingsTest, SymbolsNoticeOnlyForNewSymbols) {
    run_sheet([](CSoftwareSettingsSheet& sheet) { show_page(sheet, sheet.symbols_page()); });
    EXPECT_TRUE(notices.empty()) << "opened and left alone";
    EXPECT_FALSE(std::filesystem::exists(folder / symbols_file_name));

    run_sheet([](CSoftwareSettingsSheet& sheet) {
        show_page(sheet, sheet.symbols_page());
        // The spaces around the second symbol are trimmed, the repeated first one is dropped and
        // the empty last line is ignored, so two symbols remain.
        sheet.symbols_page()->editor()->SetValue(wxString::FromUTF8("α\n  β \nα\n"));
    });
    EXPECT_EQ(notices, std::vector<int>{WM_SYMBOLS_CHANGED});
    EXPECT_EQ(symbols.get(), (std::vector<std::u16string>{u"α", u"β"}));
    // The file starts with a byte-order mark and has CR LF between the symbols, but nothing after
    // the last one. The editor shows the same list with plain line feeds.
    EXPECT_EQ(testing::read_file_bytes(folder / symbols_file_name), "\xEF\xBB\xBF" "α\r\nβ");

    notices.clear();
    std::string shown;
    run_sheet([&](CSoftwareSettingsSheet& sheet) {
        show_page(sheet, sheet.symbols_page());
        shown = sheet.symbols_page()->editor()->GetValue().utf8_string();
    });
    EXPECT_EQ(shown, "α\nβ");
    EXPECT_TRUE(notices.empty());
}

// The settings cannot be stored: the second line names the store's file and the system's reason.
TEST_F(SoftwareSettingsTest, AFailedSettingsSaveNamesTheFileAndTheReason) {
    const std::filesystem::path store_file = platform::config_folder() / "values.dat";
    // Whatever is at the path is removed first, since a folder cannot be created where a file
    // exists. Reading a folder as a file then fails with EISDIR, the reason expected in the
    // message.
    std::filesystem::remove_all(store_file);
    std::filesystem::create_directories(store_file);  // a folder where the file belongs
    run_sheet([this](CSoftwareSettingsSheet& sheet) {
        // Queued while the sheet is up, so it goes to the next dialog, which is the error message.
        dialogs.answer(wxID_OK);  // the save error, after the sheet
        // One box is switched so that the store has something to save.
        wxCheckBox* box = sheet.general_page()->flag_box(FLAG_AUTO_COMPLETION);
        box->SetValue(!box->GetValue());
    });
    // Cleared away before the checks, so that a failed assertion does not leave the folder behind.
    std::filesystem::remove_all(store_file);
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[1],
              "软件设置|保存文件出错。\n无法读取文件“" + store_file.string() + "”：" + std::strerror(EISDIR));
    EXPECT_TRUE(settings.is_dirty()) << "the changes wait for the next save";
}

// The general page is shown at the start, so the interface page after it must not exist until the
// key moves there, and the rules page must stay unbuilt throughout. The flags start with the
// opposite of what is expected.
TEST_F(SoftwareSettingsTest, PagesAreBuiltWhenFirstShownAndCtrlPageDownMovesOn) {
    bool next_built_at_start = true;
    bool next_built_after = false;
    bool rules_built = true;
    run_sheet([&](CSoftwareSettingsSheet& sheet) {
        next_built_at_start = sheet.interface_page()->is_built();
        // What the toolkit hands the dialog first for Ctrl+PageDown pressed anywhere in it.
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_PAGEDOWN;
        key.m_controlDown = true;
        // The event names a box on the page as its origin but is handed to the sheet, so the sheet
        // itself has to turn the page.
        key.SetEventObject(sheet.general_page()->flag_box(FLAG_AUTOSAVE));
        sheet.GetEventHandler()->ProcessEvent(key);
        testing::pump_events();
        next_built_after = sheet.interface_page()->is_built();
        rules_built = sheet.rules_page()->is_built();
    });
    EXPECT_FALSE(next_built_at_start);
    EXPECT_TRUE(next_built_after);
    EXPECT_FALSE(rules_built) << "a page never shown is never built";
}

// Makes a script step that fills in the rule dialog and confirms it. The patterns are kept as
// plain pointers and read only when the step runs, so they must be string literals or live as
// long.
std::function<int(wxDialog&)> fill_rule(const char* match, const char* following, bool split) {
    return [=](wxDialog& dialog) {
        dialog.CallAfter([&dialog, match, following, split] {
            auto& rule_dialog = dynamic_cast<CSegmentRuleDialog&>(dialog);
            rule_dialog.match_field()->SetValue(wxString::FromUTF8(match));
            rule_dialog.following_field()->SetValue(wxString::FromUTF8(following));
            rule_dialog.split_box()->SetValue(split);
            // The click goes through the OK button, so the dialog checks the patterns as it would
            // for a user. Ending the dialog directly would pass over those checks.
            wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
            rule_dialog.FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);
        });
        // Leaves the dialog open, so that the queued click is what closes it.
        return wxID_NONE;
    };
}

TEST_F(SoftwareSettingsTest, RuleDialogRefusesBadPatternsAndKeepsTheFocus) {
    wxWindow* focus_after_refusal = nullptr;
    wxWindow* following_field = nullptr;
    CSegmentRuleDialog* rule_dialog = nullptr;
    run_sheet([&](CSoftwareSettingsSheet& sheet) {
        show_page(sheet, sheet.rules_page());
        // The steps are queued in the order the dialogs appear: the rule dialog, then one answer
        // for each of its three error messages. All must be in place before the add command, which
        // opens the rule dialog.
        dialogs.then([&](wxDialog& dialog) {
            rule_dialog = dynamic_cast<CSegmentRuleDialog*>(&dialog);
            dialog.CallAfter([&] {
                // Blanks count as no input, so this is refused with a different message from the
                // bad expressions that follow.
                rule_dialog->match_field()->SetValue("   ");
                wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
                rule_dialog->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);
                testing::pump_events();
                rule_dialog->match_field()->SetValue("(");
                rule_dialog->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);
                testing::pump_events();
                // The match is now valid, so the refusal must come from the following field, and
                // the focus has to end up there.
                rule_dialog->match_field()->SetValue("a");
                rule_dialog->following_field()->SetValue("[");
                rule_dialog->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);
                testing::pump_events();
                // Read while the dialog is still open, since closing it would move the focus
                // elsewhere.
                focus_after_refusal = wxWindow::FindFocus();
                following_field = rule_dialog->following_field();
                rule_dialog->EndModal(wxID_CANCEL);
            });
            return wxID_NONE;
        });
        dialogs.answer(wxID_OK);
        dialogs.answer(wxID_OK);
        dialogs.answer(wxID_OK);
        sheet.rules_page()->run_command(RULE_ADD);
        EXPECT_TRUE(sheet.rules_page()->rule_list()->rules().empty());
    });
    const std::vector<std::string> asked = {"软件设置|", "增加规则|", "增加规则|匹配规则未输入。",
                                            "增加规则|不正确的正则表达式。", "增加规则|不正确的正则表达式。"};
    EXPECT_EQ(dialogs.asked, asked);
    ASSERT_NE(following_field, nullptr);
    // Only the two addresses are compared. The dialog is gone by now, so neither pointer may be
    // followed.
    EXPECT_EQ(focus_after_refusal, following_field);
}

// A folder where a page's file belongs: after the sheet, the second line names the file and the
// system's reason.
TEST_F(SoftwareSettingsTest, AFailedSaveOfAPagesFileShowsTheFileAndTheReason) {
    // Each row names a file, a change that makes the sheet save it, and the notices expected
    // although that save fails.
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::function<void(CSoftwareSettingsSheet&)> change;
        std::vector<int> notices;
    };
    const Case cases[] = {
        {"symbols", folder / symbols_file_name,
         [](CSoftwareSettingsSheet& sheet) {
             show_page(sheet, sheet.symbols_page());
             sheet.symbols_page()->editor()->SetValue("x");
         },
         {WM_SYMBOLS_CHANGED}},  // the windows still show the typed list
        {"segmentation rules", home.path() / ".qelt" / "segment.rule",
         [this](CSoftwareSettingsSheet& sheet) {
             show_page(sheet, sheet.rules_page());
             // Row 1 is chosen first, so the new rule belongs to English.
             sheet.rules_page()->languages()->select_row(1);
             dialogs.then(fill_rule(";", "", true));
             sheet.rules_page()->run_command(RULE_ADD);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Creates a folder at the file's own path, with another folder inside so that it is not
        // empty and cannot be replaced by a file.
        std::filesystem::create_directories(c.file / "x");
        dialogs.asked.clear();
        notices.clear();
        run_sheet([&](CSoftwareSettingsSheet& sheet) {
            c.change(sheet);
            // Queued after the change, because the rules case first needs its own step for the
            // rule dialog and the steps are used in order.
            dialogs.answer(wxID_OK);  // the save error, after the sheet
        });
        std::filesystem::remove_all(c.file);
        ASSERT_FALSE(dialogs.asked.empty());
        // The last entry is checked and not a fixed index, since the rules case opens one dialog
        // more than the symbols case.
        EXPECT_EQ(dialogs.asked.back(), "软件设置|保存文件出错。\n无法保存文件“" + c.file.string() + "”：" +
                                            std::strerror(EISDIR));
        EXPECT_EQ(notices, c.notices);
    }
}

TEST_F(SoftwareSettingsTest, ANewEnglishRuleSplitsAtOnceAndIsSavedOnClose) {
    CLanguageSupport& english = *get_language_support(2);
    std::vector<std::string_view> sentences;
    // The starting point: without rules the semicolon does not split, so the second sentence found
    // later can only come from the new rule.
    english.get_sentences(sentences, "one; two", true);
    ASSERT_EQ(sentences.size(), 1u);
    run_sheet([&](CSoftwareSettingsSheet& sheet) {
        show_page(sheet, sheet.rules_page());
        sheet.rules_page()->languages()->select_row(1);
        EXPECT_EQ(sheet.rules_page()->language(), 2);
        // The outer spaces are trimmed to ";\s", which still matches the semicolon and the space
        // in "one; two".
        dialogs.then(fill_rule("  ;\\s ", "", true));
        sheet.rules_page()->run_command(RULE_ADD);
        EXPECT_TRUE(sheet.rules_page()->changed());
        // Leaving the language is what hands its rules over: the splitter uses them while the
        // sheet is still open, before anything is confirmed.
        sheet.rules_page()->languages()->select_row(0);
        english.get_sentences(sentences, "one; two", true);
        EXPECT_EQ(sentences.size(), 2u) << "handed back when another language is chosen";
        // Going back reads the rules again, which shows that they were kept for this language in
        // their trimmed form.
        sheet.rules_page()->languages()->select_row(1);
        ASSERT_EQ(sheet.rules_page()->rule_list()->rules().size(), 1u);
        EXPECT_EQ(sheet.rules_page()->rule_list()->rules()[0].match, u";\\s");
        testing::save_screenshot(sheet, "software_settings_rules");
    });
    // The rules reach the disk only by way of closing the sheet, so the file is looked for here.
    EXPECT_TRUE(std::filesystem::is_regular_file(home.path() / ".qelt" / "segment.rule"));
}

// With an empty list only adding is possible: there is nothing to export, clear or delete. The
// rest walks a three-rule list through moving, deleting and clearing, and checks the selection
// after each step.
TEST_F(SoftwareSettingsTest, RuleCommandsFollowTheSelection) {
    run_sheet([&](CSoftwareSettingsSheet& sheet) {
        CSegmentRulesPage& page = *sheet.rules_page();
        show_page(sheet, &page);
        EXPECT_TRUE(page.is_command_enabled(RULE_ADD));
        EXPECT_FALSE(page.is_command_enabled(RULE_EXPORT));
        EXPECT_FALSE(page.is_command_enabled(RULE_CLEAR));
        EXPECT_FALSE(page.is_command_enabled(RULE_DELETE));
        // The rules are put into the list directly, in the order split, error bits, match and
        // following. The view has to be refreshed before a row can be selected. The third rule
        // carries an error bit for the screenshot.
        page.rule_list()->rules() = {{1, 0, u"a", u""}, {0, 0, u"b", u""}, {1, 1, u"(", u""}};
        page.rule_list()->refresh();
        page.rule_list()->model().set_current_row(0, false, true, true);
        EXPECT_FALSE(page.is_command_enabled(RULE_MOVE_UP));
        EXPECT_TRUE(page.is_command_enabled(RULE_MOVE_DOWN));
        // Rule "a" goes from row 0 to row 1 and the selection goes with it, so pressing the
        // command again would move the same rule.
        page.run_command(RULE_MOVE_DOWN);
        EXPECT_EQ(page.rule_list()->rules()[1].match, u"a");
        EXPECT_EQ(page.rule_list()->selected_rule(), 1);
        page.rule_list()->model().set_current_row(2, false, true, true);
        EXPECT_FALSE(page.is_command_enabled(RULE_MOVE_DOWN));
        testing::save_screenshot(sheet, "software_settings_rules_red");
        // Answering No must leave all three rules in place. The same command with Yes then removes
        // row 2, and the selection falls back to row 1.
        dialogs.answer(wxID_NO);
        page.run_command(RULE_DELETE);
        EXPECT_EQ(page.rule_list()->rules().size(), 3u);
        dialogs.answer(wxID_YES);
        page.run_command(RULE_DELETE);
        EXPECT_EQ(page.rule_list()->rules().size(), 2u);
        EXPECT_EQ(page.rule_list()->selected_rule(), 1) << "the new last row";
        dialogs.answer(wxID_YES);
        page.run_command(RULE_CLEAR);
        EXPECT_TRUE(page.rule_list()->rules().empty());
        EXPECT_EQ(page.rule_list()->selected_rule(), -1);
    });
    // Entry 0 is the sheet, 1 and 2 are the two delete questions and 3 is the clear question.
    EXPECT_EQ(dialogs.asked[1], "断句规则|确认删除所选的记录?");
    EXPECT_EQ(dialogs.asked[3], "断句规则|确认清除所有规则?");
}

TEST_F(SoftwareSettingsTest, ImportAndExportThroughTheFileDialogs) {
    // Of the three lines the second has a flag of two characters and is skipped. The third has a
    // bad pattern but is kept with its error bit, so two rules come in.
    testing::write_file_bytes(folder / "in.txt", "\xEF\xBB\xBF" "1\ta\r\n10\tb\r\n0\t(\r\n");
    testing::write_file_bytes(folder / "bom.txt", "\xEF\xBB\xBF");
    run_sheet([&](CSoftwareSettingsSheet& sheet) {
        CSegmentRulesPage& page = *sheet.rules_page();
        show_page(sheet, &page);
        // The first answer picks the file in the file dialog, and the second closes the error
        // message that follows.
        dialogs.answer(wxID_OK, folder / "bom.txt");
        dialogs.answer(wxID_OK);
        page.run_command(RULE_IMPORT);
        // A failed import must not mark the page as changed.
        EXPECT_FALSE(page.changed());
        dialogs.answer(wxID_OK, folder / "in.txt");
        page.run_command(RULE_IMPORT);
        ASSERT_EQ(page.rule_list()->rules().size(), 2u);
        EXPECT_EQ(page.rule_list()->rules()[1].error_flags, 1);
        dialogs.answer(wxID_OK, folder / "out.txt");
        page.run_command(RULE_EXPORT);
    });
    EXPECT_EQ(dialogs.asked[2], "导入规则|打开文件出错。");
    // The lines came in with CR LF and go out with a plain line feed, and each now has a tab for
    // its empty following text.
    EXPECT_EQ(testing::read_file_bytes(folder / "out.txt"), "\xEF\xBB\xBF" "1\ta\t\n0\t(\t\n");
    std::vector<SEGMENT_RULE> stored;
    // No language was chosen in this test, so the rules belong to language 1, the one the page
    // starts with.
    get_segment_rules(stored, 1);
    EXPECT_EQ(stored.size(), 2u) << "the imported rules were handed back when the sheet closed";
}

TEST_F(SoftwareSettingsTest, InterfacePageShowsTheStoredOrRunningScale) {
    struct Case {
        std::optional<std::string> stored;
        int position;
        std::string label;
    };
    // The slider position is the percentage minus 100, from 0 to 100, so a stored 250 stops at 100
    // and shows 200%. Leading digits are enough, as "150abc" gives 150. Text without any falls
    // back to the running scale, like an absent value.
    const Case cases[] = {
        {std::nullopt, 20, "120%"}, {"250", 100, "200%"}, {"150abc", 50, "150%"}, {"abc", 20, "120%"}, {"100", 0, "100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(absent)"));
        if (c.stored)
            settings.set_value("font_scale", *c.stored);
        else
            settings.remove_value("font_scale");
        int position = -1;
        std::string label;
        run_sheet([&](CSoftwareSettingsSheet& sheet) {
            show_page(sheet, sheet.interface_page());
            position = sheet.interface_page()->slider()->GetValue();
            label = sheet.interface_page()->scale_label()->GetLabel().utf8_string();
        });
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(label, c.label);
        // Even a value that was shown clamped or replaced stays in the store exactly as it was.
        EXPECT_EQ(settings.get_value("font_scale"), c.stored) << "an untouched slider stores nothing";
        EXPECT_EQ(dialogs.asked.back(), "软件设置|") << "and gives no restart notice";
    }
}

TEST_F(SoftwareSettingsTest, MovedSliderIsStoredWithTheRestartNoticeEvenOnCancel) {
    std::string label;
    run_sheet(
        [&](CSoftwareSettingsSheet& sheet) {
            dialogs.answer(wxID_OK);  // the restart notice, after the sheet
            show_page(sheet, sheet.interface_page());
            sheet.interface_page()->slider()->SetValue(35);
            // Moving the slider from code sends no event, so its handler is called by hand. The
            // position 35 then stands for 135%.
            sheet.interface_page()->on_slider();
            label = sheet.interface_page()->scale_label()->GetLabel().utf8_string();
        },
        wxID_CANCEL);
    EXPECT_EQ(label, "135%");
    // Stored although the sheet was cancelled, which is why the restart notice has to appear here
    // too.
    EXPECT_EQ(settings.get_value("font_scale"), "135");
    EXPECT_EQ(dialogs.asked.back(), "软件设置|界面字体设置需要重启软件才能生效。");
}

TEST_F(SoftwareSettingsTest, ChosenFontIsStoredAtOnceAndGivesTheNotice) {
    std::vector<std::u16string> labels;
    run_sheet([&](CSoftwareSettingsSheet& sheet) {
        dialogs.answer(wxID_OK);  // the restart notice, after the sheet
        show_page(sheet, sheet.interface_page());
        CFontListView& fonts = *sheet.interface_page()->fonts();
        labels = fonts.model().find_column(3)->labels;
        // A failed assertion inside a lambda leaves only the lambda, so the same check is repeated
        // after the sheet before the labels are used.
        ASSERT_GE(labels.size(), 2u);
        // Picks label 1 in row 1, the first real font after the default entry, as if chosen in the
        // grid.
        fonts.model().find_column(3)->set_cell_int(fonts.model().data_source(), 1, 1);
        testing::save_screenshot(sheet, "software_settings_interface");
    });
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels[0], u"默认字体");
    // The default entry stays on top, and only the font names after it are sorted.
    EXPECT_TRUE(std::is_sorted(labels.begin() + 1, labels.end()));
    EXPECT_EQ(settings.get_default_font_name(2), labels[1]) << "row 1 is English";
    EXPECT_FALSE(settings.get_value("font_scale")) << "the scale was not moved";
    EXPECT_EQ(dialogs.asked.back(), "软件设置|界面字体设置需要重启软件才能生效。");
}

// Covers the general and symbols pages. The interface and rules pages are captured by the tests
// above, once they have content to show.
TEST_F(SoftwareSettingsTest, ScreenshotsOfEveryPage) {
    run_sheet([&](CSoftwareSettingsSheet& sheet) {
        testing::save_screenshot(sheet, "software_settings_general");
        show_page(sheet, sheet.symbols_page());
        testing::save_screenshot(sheet, "software_settings_symbols");
    });
}

}  // namespace
}  // namespace qelt
