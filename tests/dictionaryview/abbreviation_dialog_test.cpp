// The abbreviation editor under the real toolkit: the five languages with their model lists,
// edits that the sentence splitter uses at once, the file written only after a change, the reset
// to the model's list, and every way of closing keeping the edits.
#include "dictionaryview/abbreviation_dialog.h"

#include <gtest/gtest.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "grid/wx_text.h"
#include "text/abbreviation_table.h"
#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/display_keys.h"
#include "testing/test_home.h"
#include "testing/ui.h"

namespace qelt {
namespace {

constexpr LANGUAGE_ID english = 2;

// Splits with the abbreviations in force at the moment, so the count shows whether an edit has
// reached the splitter.
std::size_t english_sentences(std::string_view text) {
    std::vector<std::size_t> starts;
    return get_language_support(english)->split_sentences(starts, text, false);
}

class AbbreviationDialogTest : public ::testing::Test {
protected:
    // The dialog is made in the body and not as a member's initial value, so home and boxes are
    // already in place when it is created.
    AbbreviationDialogTest() {
        dialog = new CAbbrTableEditorDialog(nullptr);
        dialog->Show();
        testing::pump_events();
    }
    // Destroy() deletes a wxWidgets dialog later, from the event loop, so events are pumped while
    // home still exists. The abbreviation sets are shared by the process and must be cleared, or
    // the next test would start with this one's edits.
    ~AbbreviationDialogTest() override {
        dialog->Destroy();
        testing::pump_events();
        for (const LANGUAGE_ID id : {2, 3, 6, 7, 8}) set_abbreviation_set(id, nullptr);
    }

    wxListBox& list() { return dynamic_cast<wxListBox&>(*dialog->FindWindow(ID_ABBREVIATION_LANGUAGES)); }
    wxTextCtrl& text() { return dynamic_cast<wxTextCtrl&>(*dialog->FindWindow(ID_ABBREVIATION_TEXT)); }
    // SetSelection() sends no event, so the one that a user's choice would send is made by hand,
    // with the index in it.
    void choose(int index) {
        list().SetSelection(index);
        wxCommandEvent event(wxEVT_LISTBOX, ID_ABBREVIATION_LANGUAGES);
        event.SetEventObject(&list());
        event.SetInt(index);
        list().GetEventHandler()->ProcessEvent(event);
    }
    void press(int id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        dialog->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
        testing::pump_events();
    }
    std::filesystem::path file() const { return home.path() / ".qelt" / "abbr.dic"; }

    testing::TestHome home;
    testing::CDialogScript boxes;
    CAbbrTableEditorDialog* dialog = nullptr;
};

TEST_F(AbbreviationDialogTest, EveryButtonHasAnAccessKey) {
    EXPECT_EQ(testing::control_labels(*dialog, {wxID_OK, ID_ABBREVIATION_RESET}),
              (std::vector<std::string>{"确定(&O)", "重设(&R)"}));
}

// The keyboard alone, through the display: Tab goes round the languages, the list and both
// buttons without typing into the list, the arrows choose a language, and Space presses "确定".
TEST_F(AbbreviationDialogTest, TabReachesEveryControlAndTheArrowsChooseALanguage) {
    std::vector<wxWindow*> controls = {&list(), &text()};
    for (const int id : {static_cast<int>(wxID_OK), ID_ABBREVIATION_RESET}) controls.push_back(dialog->FindWindow(id));
    // A text control can take Tab as input, so the text is kept to prove that none was typed.
    const wxString model_text = text().GetValue();
    const std::vector<wxWindow*> reached = testing::tab_through_display(*dialog, controls, 8);
    for (wxWindow* control : controls)
        EXPECT_NE(std::find(reached.begin(), reached.end(), control), reached.end()) << control->GetName();
    EXPECT_EQ(text().GetValue(), model_text) << "Tab typed nothing";

    testing::tab_through_display(*dialog, controls, 8, &list());
    ASSERT_TRUE(testing::press_through_display(*dialog, list(), WXK_DOWN, wxMOD_NONE, [&] { return dialog->shown_index() == 1; }));
    testing::tab_through_display(*dialog, controls, 8, dialog->FindWindow(wxID_OK));
    wxUIActionSimulator().Char(WXK_SPACE);
    EXPECT_TRUE(testing::pump_until([&] { return !dialog->IsShown(); }, std::chrono::seconds(5)));
}

TEST_F(AbbreviationDialogTest, ListsTheFiveLanguagesAndShowsTheModelList) {
    EXPECT_EQ(dialog->languages(), (std::vector<LANGUAGE_ID>{2, 3, 6, 7, 8}));
    ASSERT_EQ(list().GetCount(), 5U);
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(grid::from_wx(list().GetString(i)), get_language_name(dialog->languages()[i]));
    EXPECT_EQ(list().GetSelection(), 0);
    ABBREVIATION_SET model;
    ASSERT_TRUE(get_language_abbreviations(model, english));
    ASSERT_FALSE(model.empty());
    EXPECT_EQ(text().GetValue(), grid::to_wx(format_abbreviation_text(model)));
    // Either kind of line end is accepted, since what the control hands back depends on the
    // platform.
    EXPECT_TRUE(text().GetValue().Contains("Mr.\n") || text().GetValue().Contains("Mr.\r\n"));
    testing::save_screenshot(*dialog, "abbreviation_dialog");
}

TEST_F(AbbreviationDialogTest, AnEditTakesEffectAtOnceAndIsWrittenWhenLeavingTheLanguage) {
    // Without "Zyx." in the list its stop ends a sentence, which makes three; once it is known,
    // "Call Zyx. Smith tomorrow." is one sentence and two remain.
    const std::string sample = "Call Zyx. Smith tomorrow. Then leave.";
    EXPECT_EQ(english_sentences(sample), 3U);
    text().AppendText("Zyx.\r\n");
    // Leaving the language stores its text. The set holds "Zyx" without the stop typed in the
    // control.
    choose(1);
    EXPECT_EQ(english_sentences(sample), 2U);
    ASSERT_NE(get_abbreviation_set(english), nullptr);
    EXPECT_TRUE(get_abbreviation_set(english)->contains("Zyx"));
    CAbbreviationTable written;
    written.load_file(file());
    ASSERT_NE(written.get(english), nullptr);
    EXPECT_TRUE(written.get(english)->contains("Zyx"));
    EXPECT_EQ(written.get(3), nullptr) << "the language only looked at keeps no list";
}

// Goes through the other languages and back to the first. A text that still equals the model's
// list isn't stored as a set of its own, so the shared set stays null and no file appears.
TEST_F(AbbreviationDialogTest, LookingAndClosingWritesNothing) {
    for (const int index : {1, 2, 3, 4, 0}) choose(index);
    press(wxID_OK);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(get_abbreviation_set(english), nullptr);
}

TEST_F(AbbreviationDialogTest, ResetGoesBackToTheModelListOnYesOnly) {
    const wxString model_text = text().GetValue();
    // ChangeValue() sends no text event, so the edit has to be found by reading the control. Going
    // to another language and back shows that it was stored and shown again.
    text().ChangeValue("Zyx.\r\n");
    choose(1);
    choose(0);
    EXPECT_EQ(text().GetValue(), "Zyx.\r\n");
    // The answer has to be ready before the press, because the question comes up inside it.
    boxes.answer(wxID_CANCEL);
    press(ID_ABBREVIATION_RESET);
    EXPECT_EQ(text().GetValue(), "Zyx.\r\n");
    boxes.answer(wxID_YES);
    press(ID_ABBREVIATION_RESET);
    EXPECT_EQ(text().GetValue(), model_text);
    EXPECT_EQ(get_abbreviation_set(english), nullptr);
    CAbbreviationTable written;
    written.load_file(file());
    EXPECT_EQ(written.get(english), nullptr);
    EXPECT_EQ(boxes.asked, std::vector<std::string>(2, "缩略语表|确认重设缩略语表?"));
}

TEST_F(AbbreviationDialogTest, EscapeAndTheCloseBoxKeepTheEdits) {
    // Of the three lines just "Zyx." counts: an entry needs a word and a final stop, so "NoStop"
    // and the lone stop are dropped.
    text().ChangeValue("Zyx.\r\nNoStop\r\n.\r\n");
    testing::send_char_hook(text(), WXK_ESCAPE);
    EXPECT_FALSE(dialog->IsShown());
    ASSERT_NE(get_abbreviation_set(english), nullptr);
    EXPECT_EQ(*get_abbreviation_set(english), ABBREVIATION_SET{"Zyx"});

    // Escape hid the dialog without destroying it, so it can be shown again. Index 2 in the list
    // is language 6, whose set is checked after the close.
    dialog->Show();
    choose(2);
    text().ChangeValue("Sra.\r\n");
    dialog->Close();
    ASSERT_NE(get_abbreviation_set(6), nullptr);
    EXPECT_EQ(*get_abbreviation_set(6), ABBREVIATION_SET{"Sra"});
}

}  // namespace
}  // namespace qelt
