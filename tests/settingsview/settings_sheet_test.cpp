/*
 * Opens the project, software and AI settings sheets as modal dialogs and works them by keyboard,
 * to check which keys close a sheet and which stay with the control that has the focus. Showing a
 * sheet blocks until it ends, so each test first scripts its actions, then shows the sheet, and
 * compares the values it collected only after that. The last test goes through the pages of all
 * three sheets and looks for buttons and boxes without an access key.
 */
#include "settingsview/settings_sheet.h"

#include "grid/grid_editor_model.h"
#include "llm/llm_engine_manager.h"
#include "project/project_file.h"
#include "settingsview/ai_settings.h"
#include "settingsview/parameter_list_view.h"
#include "settingsview/project_settings.h"
#include "settingsview/project_settings_sheet.h"
#include "settingsview/software_settings.h"
#include "settingsview/software_settings_sheet.h"
#include "settingsview/symbol_list.h"
#include "settingsview/symbols_page.h"
#include "base/settings_store.h"
#include "dictionary/reference_dictionary_manager.h"
#include "testing/controls.h"
#include "testing/temp_dir.h"
#include "testing/dialog_script.h"
#include "testing/display_keys.h"
#include "testing/test_home.h"
#include "testing/ui.h"

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/radiobut.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qelt {
namespace {

// Sends the key without modifiers. `done` describes the effect the key should have, such as a
// changed cell or a closed sheet. The callers ignore the result and check the state themselves.
bool press_key(wxDialog& sheet, wxWindow& focus, int key, const std::function<bool()>& done) {
    return testing::press_through_display(sheet, focus, key, wxMOD_NONE, done);
}

// How the sheet ended: its return code, or wxID_NONE while it is still open.
int sheet_end(wxDialog& sheet) { return sheet.IsModal() ? wxID_NONE : sheet.GetReturnCode(); }

// Runs `act` inside the sheet's loop; a sheet that `act` leaves open ends with wxID_ABORT so a test
// fails instead of waiting.
void act_in_sheet(testing::CDialogScript& dialogs, std::function<void(wxDialog&)> act) {
    dialogs.then([act = std::move(act)](wxDialog& dialog) {
        // The action is queued and runs from the sheet's own event loop after this step has
        // returned, so the keys it presses reach a sheet that is already running. The queued call
        // holds its own copy of `act`, because this step is over by then.
        dialog.CallAfter([&dialog, act] {
            act(dialog);
            // An action may have closed the sheet already, and a dialog must not be ended twice.
            if (dialog.IsModal())
                dialog.EndModal(wxID_ABORT);
        });
        // Tells the script to leave the dialog open, as the queued action decides how it ends.
        return wxID_NONE;
    });
}

// Gives each test a home folder, a translation project from language 1 to 2, a dialog script and a
// shown frame that owns the sheets. The home is declared first, so it exists before the project is
// made and goes after it.
class SettingsSheetKeysTest : public ::testing::Test {
protected:
    SettingsSheetKeysTest() : project(new_project_file(PROJECT_TRANSLATION, 1, 2)) {
        owner = new wxFrame(nullptr, wxID_ANY, "owner");
        owner->Show();
    }
    ~SettingsSheetKeysTest() override {
        // Destroying a top-level window only queues its deletion. Pumping the events lets it
        // happen while the fixture's members still exist.
        owner->Destroy();
        testing::pump_events();
    }

    // A language-model manager in the test's home with one engine of two parameters; null when its
    // list is refused.
    std::unique_ptr<llm::CLLMEngineManager> one_model_engine() const {
        llm::LLM_MANAGER_OPTIONS options;
        options.user_folder = home.path() / "user";
        options.program_folder = home.path() / "program";
        std::filesystem::create_directories(options.user_folder);
        auto manager = std::make_unique<llm::CLLMEngineManager>(options);
        // The order of the parameters matters: the grid test counts on "model" in row 0 and on
        // "QPM" with the value 5 in row 1.
        if (!manager->parse_engine_list(
                R"([{"name": "OpenAI", "type": "api", "url": "https://service/v1", "params": [{"model": "m"}, {"QPM": 5}]}])"))
            return nullptr;
        return manager;
    }

    testing::TestHome home;
    std::unique_ptr<CProjectFile> project;
    testing::CDialogScript dialogs;
    wxFrame* owner;
};

// Enter anywhere outside an open grid cell confirms the sheet, Escape cancels it; a rate typed into
// the field is applied either way.
TEST_F(SettingsSheetKeysTest, EnterConfirmsAndEscapeCancelsFromTheControlsOfAPage) {
    // The values index `focus_of` below, so both must keep the same order.
    enum class FOCUS { rate, option, cancel_button };
    struct Case {
        const char* name;
        FOCUS focus;
        int key;
        int end;
    };
    const Case cases[] = {
        {"Enter in the rate field", FOCUS::rate, WXK_RETURN, wxID_OK},
        {"Enter on an option box", FOCUS::option, WXK_RETURN, wxID_OK},
        {"Escape in the rate field", FOCUS::rate, WXK_ESCAPE, wxID_CANCEL},
        {"Escape on an option box", FOCUS::option, WXK_ESCAPE, wxID_CANCEL},
        {"Enter on the focused 取消", FOCUS::cancel_button, WXK_RETURN, wxID_CANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set back for every case, since the 0.7 left by the case before would hide a rate that
        // was not applied.
        project->min_match_rate = 0.5;
        int end = wxID_NONE;
        act_in_sheet(dialogs, [&](wxDialog& dialog) {
            CProjectGeneralPage& page = *dynamic_cast<CProjectSettingsSheet&>(dialog).general_page();
            // The field holds a percentage and the project a fraction, so 70 must arrive as 0.7,
            // also when the sheet is cancelled.
            page.rate_field()->SetValue("70");
            wxWindow* const focus_of[] = {page.rate_field(), page.option_box(0), dialog.FindWindow(wxID_CANCEL)};
            wxWindow& focus = *focus_of[static_cast<int>(c.focus)];
            // The condition waits for the sheet to close, whichever way it closes. The return code
            // read next tells confirming from cancelling.
            press_key(dialog, focus, c.key, [&dialog] { return !dialog.IsModal(); });
            end = sheet_end(dialog);
        });
        show_project_settings(owner, {*project, u""});
        EXPECT_EQ(end, c.end);
        EXPECT_DOUBLE_EQ(project->min_match_rate, 0.7);
        EXPECT_EQ(project->options, PROJECT_DEFAULT_OPTIONS) << "the key ticked no box";
    }
}

// In an open cell, Enter commits the cell and Escape drops what was typed; the sheet stays open
// until Escape comes with nothing typed to drop.
TEST_F(SettingsSheetKeysTest, KeysInAnOpenGridCellStayWithTheCell) {
    const std::unique_ptr<llm::CLLMEngineManager> models = one_model_engine();
    ASSERT_TRUE(models);
    // Each value starts as something the checks below reject, so an action that stops halfway
    // cannot pass unnoticed.
    int after_enter = wxID_ABORT, after_escape_in_cell = wxID_ABORT, after_escape = wxID_NONE;
    std::u16string committed, after_dropped_edit;
    wxString cell_after_escape;
    bool cell_open_after_escape = false;
    act_in_sheet(dialogs, [&](wxDialog& dialog) {
        CLanguageModelPage& page = *dynamic_cast<CAISettingsSheet&>(dialog).model_page();
        page.engines()->Check(0, true);
        // The only engine is selected before the grid is used, because the rows below are its
        // parameters.
        page.select_engine(0);
        CParameterListView& grid = *page.parameters();
        grid::CGridEditorModel& cells = grid.editor_model();
        // Reads the grid's data and not the open editor, so typed text shows up here only once it
        // is committed. The value column is found by the number 2 here, while the cell calls below
        // address it as 1.
        const auto value_of = [&grid](std::size_t row) {
            return grid.model().find_column(2)->get_cell_text(grid.model().data_source(), row, true).value_or(u"");
        };
        const auto open_cell = [&](std::size_t row, const wxString& typed) -> wxTextCtrl& {
            grid::GRID_RECT cell;
            cells.get_cell_rect(cell, row, 1);
            // Clicks two pixels inside the cell. If the click opened no editor, editing is started
            // directly, so the test does not depend on how many clicks a cell needs.
            cells.on_click_cell({cell.left + 2, cell.top + 2}, {});
            if (cells.open_editor() == nullptr)
                cells.begin_edit(static_cast<int>(row), 1, true, true);
            auto& editor = *dynamic_cast<wxTextCtrl*>(cells.open_editor());
            editor.SetValue(typed);
            return editor;
        };
        wxTextCtrl& model_cell = open_cell(0, "typed");
        press_key(dialog, model_cell, WXK_RETURN, [&] { return value_of(0) == u"typed"; });
        committed = value_of(0);
        // Lets anything the key has queued run first, so a sheet that is about to close is not
        // taken for an open one.
        testing::pump_events();
        after_enter = sheet_end(dialog);

        wxTextCtrl& qpm_cell = open_cell(1, "9");
        // Row 1 held 5 before the 9 was typed, so the text going back to 5 shows that Escape
        // dropped the edit. A sheet that closes by mistake also ends the wait, and the check on
        // its return code then fails.
        press_key(dialog, qpm_cell, WXK_ESCAPE, [&] { return qpm_cell.GetValue() == "5" || !dialog.IsModal(); });
        testing::pump_events();
        after_dropped_edit = value_of(1);
        cell_after_escape = qpm_cell.GetValue();
        // The editor stays open with the old value in it, so the next Escape has nothing to drop
        // and goes on to close the sheet.
        cell_open_after_escape = cells.open_editor() != nullptr;
        after_escape_in_cell = sheet_end(dialog);

        press_key(dialog, qpm_cell, WXK_ESCAPE, [&dialog] { return !dialog.IsModal(); });
        after_escape = sheet_end(dialog);
    });
    show_ai_settings(owner, {models.get(), [](int) {}});
    EXPECT_EQ(committed, u"typed");
    EXPECT_EQ(after_enter, wxID_NONE) << "Enter in the cell left the sheet open";
    EXPECT_EQ(after_dropped_edit, u"5");
    EXPECT_EQ(cell_after_escape, "5") << "the typed 9 is dropped";
    EXPECT_TRUE(cell_open_after_escape);
    EXPECT_EQ(after_escape_in_cell, wxID_NONE) << "Escape in the cell left the sheet open";
    EXPECT_EQ(after_escape, wxID_CANCEL);
}

// The list of frequent symbols has several lines: Enter there starts a new one.
TEST_F(SettingsSheetKeysTest, EnterInTheSymbolListStartsALine) {
    testing::TempDir folder;
    CSettingsStore settings;
    CSymbolList symbols;
    symbols.load(folder.path());
    int after_enter = wxID_ABORT, after_escape = wxID_NONE;
    wxString typed;
    act_in_sheet(dialogs, [&](wxDialog& dialog) {
        auto& sheet = dynamic_cast<CSoftwareSettingsSheet&>(dialog);
        // The page is looked up by pointer and selected before its editor is used, so the editor
        // is on screen when the key arrives.
        for (std::size_t i = 0; i < sheet.pages().size(); ++i)
            if (sheet.pages()[i] == sheet.symbols_page())
                sheet.GetBookCtrl()->SetSelection(i);
        testing::pump_events();
        wxTextCtrl& editor = *sheet.symbols_page()->editor();
        editor.SetValue("a");
        // With the cursor behind the "a", Enter must give "a" and a line feed. At the start of the
        // text the line break would come first.
        editor.SetInsertionPointEnd();
        press_key(dialog, editor, WXK_RETURN, [&editor] { return editor.GetValue().Contains("\n"); });
        typed = editor.GetValue();
        testing::pump_events();
        after_enter = sheet_end(dialog);
        // Escape has no such use in this field, so it still cancels the sheet.
        press_key(dialog, editor, WXK_ESCAPE, [&dialog] { return !dialog.IsModal(); });
        after_escape = sheet_end(dialog);
    });
    show_software_settings(owner, {.settings = settings,
                                   .symbols = symbols,
                                   .user_folder = folder.path(),
                                   .notify_main_windows = [](int) {}});
    EXPECT_EQ(typed, "a\n");
    EXPECT_EQ(after_enter, wxID_NONE);
    EXPECT_EQ(after_escape, wxID_CANCEL);
}

// Every button and box of every page of the three sheets is reached by its access key.
TEST_F(SettingsSheetKeysTest, EveryButtonAndBoxOfEveryPageHasAnAccessKey) {
    testing::TempDir folder;
    CSettingsStore settings;
    CSymbolList symbols;
    symbols.load(folder.path());
    CReferenceDictionaryManager dictionaries;
    const std::unique_ptr<llm::CLLMEngineManager> models = one_model_engine();
    ASSERT_TRUE(models);
    // The sheets are held as calls because each one must be opened after its action is scripted.
    const std::pair<const char*, std::function<void()>> sheets[] = {
        {"project", [&] { show_project_settings(owner, {*project, u""}); }},
        {"software", [&] {
             show_software_settings(owner, {.settings = settings,
                                            .symbols = symbols,
                                            .user_folder = folder.path(),
                                            .dictionaries = &dictionaries,
                                            .notify_main_windows = [](int) {}});
         }},
        {"AI", [&] { show_ai_settings(owner, {models.get(), [](int) {}}); }},
    };
    for (const auto& [name, show] : sheets) {
        SCOPED_TRACE(name);
        std::size_t pages = 0;
        std::size_t seen = 0;
        std::vector<std::string> without;
        act_in_sheet(dialogs, [&](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CSettingsSheet&>(dialog);
            pages = sheet.pages().size();
            // Each page is shown once before the labels are gathered, so that its controls exist
            // when the whole dialog is searched.
            for (std::size_t page = 0; page < pages; ++page) {
                sheet.GetBookCtrl()->SetSelection(page);
                testing::pump_events();
            }
            testing::collect_labels_without_access_key(dialog, without, seen);
            // The sheet is closed here, so the fallback that ends it with wxID_ABORT does not
            // apply.
            dialog.EndModal(wxID_CANCEL);
        });
        show();
        // These two counts keep the test from passing on nothing: a sheet without pages or labels
        // would leave `without` empty as well.
        EXPECT_GT(pages, 1u);
        EXPECT_GE(seen, 2u) << "at least 确定 and 取消";
        EXPECT_EQ(without, std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace qelt
