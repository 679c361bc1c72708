/*
 * Runs the clear-translation and patch-text dialogs through their modal loops and checks results,
 * messages and focus. A test queues its steps in a CDialogScript before ShowModal: the first, made
 * by inside(), acts on the open dialog, and the answers after it go to the message boxes that the
 * dialog raises, in order. script.asked then lists what was shown as title|message, beginning with
 * the dialog itself, whose message is empty. Some tests send events straight to the controls; the
 * keyboard tests go through wxUIActionSimulator and need the dialog to be active.
 */
#include "projectview/clear_translation_dialog.h"
#include "projectview/patch_text_dialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "testing/dialog_script.h"
#include "testing/ui.h"

namespace qelt {
namespace {

// Acts inside the dialog's modal loop, then lets the script go on.
testing::CDialogScript::STEP inside(std::function<void(wxDialog&)> act) {
    // The action is queued with CallAfter so that it runs from the event loop once this step has
    // returned; wxID_NONE leaves the dialog without a result, so it stays open. act is copied into
    // the queued call, which therefore does not depend on the step object still being there.
    return [act = std::move(act)](wxDialog& dialog) {
        dialog.CallAfter([&dialog, act] { act(dialog); });
        return wxID_NONE;
    };
}

void click(wxDialog& dialog, int id) {
    // Sends the button event straight to the handler, so its effects, message boxes included, are
    // over when click returns. If no child has the id, the dialog itself gets the event.
    wxWindow* button = dialog.FindWindow(id);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button ? button : &dialog);
    (button ? button : &dialog)->GetEventHandler()->ProcessEvent(event);
}

void choose(wxDialog& dialog, int radio) {
    auto* button = static_cast<wxRadioButton*>(dialog.FindWindow(radio));
    // SetValue sends no wxEVT_RADIOBUTTON, so the tests that use this rely on the dialog reading
    // the choice from the buttons' state.
    button->SetValue(true);
}

class TranslationEditDialogsTest : public ::testing::Test {
protected:
    TranslationEditDialogsTest() {
        frame = new wxFrame(nullptr, wxID_ANY, "owner", wxDefaultPosition, wxSize(600, 400));
        frame->Show();
        testing::pump_events();
    }
    ~TranslationEditDialogsTest() override {
        // Destroy only schedules the deletion; pumping events lets it happen before the next test
        // makes its own frame.
        frame->Destroy();
        testing::pump_events();
    }
    wxFrame* frame;
};

TEST_F(TranslationEditDialogsTest, ClearDialogAsksForATextAndConfirmsTheChoice) {
    testing::CDialogScript script;
    CClearTranslationDlg dialog(frame);
    EXPECT_TRUE(static_cast<wxRadioButton*>(dialog.FindWindow(ID_CLEAR_STARTS_WITH))->GetValue());
    script.then(inside([](wxDialog& shown) {
        click(shown, wxID_OK);  // no text yet: the error, the dialog stays
        // The spaces and the tab must be gone from both the question and note_text().
        static_cast<wxTextCtrl*>(shown.FindWindow(ID_CLEAR_NOTE))->SetValue("  MT \t");
        click(shown, wxID_OK);  // answered No: the dialog stays
        click(shown, wxID_OK);  // answered Yes
    }));
    script.answer(wxID_OK);
    script.answer(wxID_NO);
    script.answer(wxID_YES);
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(script.asked, (std::vector<std::string>{"清除指定译文|", "清除指定译文|备注内容未输入。",
                                                      "清除指定译文|确认清除备注以MT开头的译文?",
                                                      "清除指定译文|确认清除备注以MT开头的译文?"}));
    EXPECT_EQ(dialog.mode(), CLEAR_MODE::starts_with);
    EXPECT_EQ(dialog.note_text(), "MT");
}

TEST_F(TranslationEditDialogsTest, ClearDialogNoReturnsAndCancelClearsNothing) {
    testing::CDialogScript script;
    CClearTranslationDlg dialog(frame);
    script.then(inside([](wxDialog& shown) {
        choose(shown, ID_CLEAR_ALL);
        click(shown, wxID_OK);
        EXPECT_TRUE(shown.IsModal());
        click(shown, wxID_CANCEL);
    }));
    script.answer(wxID_NO);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(script.asked, (std::vector<std::string>{"清除指定译文|", "清除指定译文|确认清除所有译文?"}));
}

TEST_F(TranslationEditDialogsTest, ClearDialogModesWithoutText) {
    struct Case {
        int radio;
        CLEAR_MODE mode;
        const char* question;
    };
    const Case cases[] = {{ID_CLEAR_EMPTY_NOTE, CLEAR_MODE::empty_note, "确认清除备注为空的译文?"},
                          {ID_CLEAR_ALL, CLEAR_MODE::all, "确认清除所有译文?"},
                          {ID_CLEAR_CONTAINS, CLEAR_MODE::contains, "确认清除备注包含机翻的译文?"},
                          {ID_CLEAR_ENDS_WITH, CLEAR_MODE::ends_with, "确认清除备注以机翻结尾的译文?"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        testing::CDialogScript script;
        CClearTranslationDlg dialog(frame);
        script.then(inside([&c](wxDialog& shown) {
            // Typed for the modes that ignore it as well: their questions must not mention 机翻.
            static_cast<wxTextCtrl*>(shown.FindWindow(ID_CLEAR_NOTE))->SetValue(wxString::FromUTF8("机翻"));
            choose(shown, c.radio);
            click(shown, wxID_OK);
        }));
        script.answer(wxID_YES);
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        ASSERT_EQ(script.asked.size(), 2u);
        EXPECT_EQ(script.asked[1], std::string("清除指定译文|") + c.question);
        EXPECT_EQ(dialog.mode(), c.mode);
    }
}

// The keyboard alone, through the display: the note typed where the dialog opens, Tab to the
// choices, the arrows among them, then Enter, or Tab past "取消" (first in the desktop's order) to
// "确定" and Space.
TEST_F(TranslationEditDialogsTest, ClearDialogWorkedWithTheKeyboard) {
    using namespace std::chrono_literals;
    struct Case {
        std::vector<int> keys;
        CLEAR_MODE mode;
        const char* question;
    };
    // The arrows start from starts_with, the preset choice: one Right gives ends_with, two give
    // contains.
    const Case cases[] = {
        {{WXK_TAB, WXK_RIGHT, WXK_RETURN}, CLEAR_MODE::ends_with, "清除指定译文|确认清除备注以MT结尾的译文?"},
        {{WXK_TAB, WXK_RIGHT, WXK_RIGHT, WXK_TAB, WXK_TAB, WXK_SPACE}, CLEAR_MODE::contains,
         "清除指定译文|确认清除备注包含MT的译文?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        testing::CDialogScript script;
        CClearTranslationDlg dialog(frame);
        bool active = false;
        script.then(inside([&](wxDialog& shown) {
            wxUIActionSimulator keys;
            // Without a window manager the keyboard goes to the window under the pointer.
            keys.MouseMove(shown.GetScreenRect().GetTopLeft() + wxPoint(4, 4));
            // Keys sent before the dialog is active could go elsewhere. The result is kept and
            // checked after ShowModal, so that a failed activation can be told from wrong key
            // handling.
            active = testing::pump_until([&] { return shown.IsActive(); }, 5s);
            keys.Text("MT");
            for (const int key : c.keys) keys.Char(key);
            // The simulated keys arrive as events, so they have to be handled before IsModal is
            // asked. If the dialog is still open then, wxID_ABORT fails the wxID_OK check instead
            // of leaving the test hanging.
            testing::pump_events();
            // A dialog that the keys did not end must not hold the test.
            if (shown.IsModal()) shown.EndModal(wxID_ABORT);
        }));
        script.answer(wxID_YES);
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_TRUE(active);
        EXPECT_EQ(script.asked, (std::vector<std::string>{"清除指定译文|", c.question}));
        EXPECT_EQ(dialog.mode(), c.mode);
        EXPECT_EQ(dialog.note_text(), "MT");
    }
}

TEST_F(TranslationEditDialogsTest, ClearDialogScreenshot) {
    testing::CDialogScript script;
    CClearTranslationDlg dialog(frame);
    std::filesystem::path shot;
    script.then(inside([&shot](wxDialog& shown) {
        testing::pump_events();
        shot = testing::save_screenshot(shown, "clear_translation_dialog");
        click(shown, wxID_CANCEL);
    }));
    dialog.ShowModal();
    EXPECT_FALSE(shot.empty());
}

// Holds a dialog on the fixed text "The source.", which the expected results build on. With
// patched set the restore button is enabled, otherwise it is disabled.
struct PATCH_CASE {
    wxFrame* owner;
    CGetPatchTextDialog dialog;
    PATCH_CASE(wxFrame* frame, bool patched) : owner(frame), dialog(frame, "The source.", *wxNORMAL_FONT, patched) {}
    wxStyledTextCtrl& editor() const { return *dialog.editor(); }
};

TEST_F(TranslationEditDialogsTest, PatchEditorTakesNeitherTabNorEnter) {
    testing::CDialogScript script;
    PATCH_CASE patch(frame, false);
    EXPECT_FALSE(patch.dialog.FindWindow(ID_RESTORE_SOURCE)->IsEnabled());
    std::string after_keys;
    bool focus_left_editor = false;
    std::filesystem::path shot;
    script.then(inside([&](wxDialog& shown) {
        testing::pump_events();
        wxStyledTextCtrl& editor = patch.editor();
        EXPECT_TRUE(editor.HasFocus());
        shot = testing::save_screenshot(shown, "patch_source_dialog");
        editor.DocumentEnd();
        // Tab is sent both as a character and as a key, since a text control could insert it
        // either way; the text must stay as it was, and the focus must leave the editor.
        testing::send_char(editor, '\t');
        testing::send_key(editor, WXK_TAB);
        after_keys = editor.GetText().utf8_string();
        focus_left_editor = !editor.HasFocus();
        editor.SetFocus();
        editor.AppendText(" More");
        testing::send_key(editor, WXK_RETURN);  // confirms
    }));
    EXPECT_EQ(patch.dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(after_keys, "The source.");
    EXPECT_TRUE(focus_left_editor);
    EXPECT_TRUE(patch.dialog.accepted());
    EXPECT_EQ(patch.dialog.mode(), PATCH_MODE::patch);
    EXPECT_EQ(patch.dialog.text(), "The source. More");
    EXPECT_FALSE(shot.empty());
}

// The same through the display's keyboard: Tab and Enter in the editor insert nothing, Tab leaves
// the editor, and Enter back in it confirms with the typed correction.
TEST_F(TranslationEditDialogsTest, PatchDialogWorkedWithTheKeyboard) {
    using namespace std::chrono_literals;
    testing::CDialogScript script;
    PATCH_CASE patch(frame, false);
    bool active = false;
    bool focus_left_editor = false;
    script.then(inside([&](wxDialog& shown) {
        wxUIActionSimulator keys;
        keys.MouseMove(shown.GetScreenRect().GetTopLeft() + wxPoint(4, 4));
        // Waits for the editor's focus too, as the simulated keys go to whatever has it. End then
        // puts the caret behind "The source.", so that the typed text makes it "The source. More".
        active = testing::pump_until([&] { return shown.IsActive() && patch.editor().HasFocus(); }, 5s);
        keys.Char(WXK_END);
        keys.Text(" More");
        keys.Char(WXK_TAB);
        testing::pump_events();
        focus_left_editor = !patch.editor().HasFocus();
        patch.editor().SetFocus();
        // Lets the focus change take effect before Enter is sent; otherwise the key could reach
        // the control that Tab went to.
        testing::pump_events();
        keys.Char(WXK_RETURN);
        testing::pump_events();
        if (shown.IsModal()) shown.EndModal(wxID_ABORT);
    }));
    EXPECT_EQ(patch.dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(active);
    EXPECT_TRUE(focus_left_editor);
    EXPECT_TRUE(patch.dialog.accepted());
    EXPECT_EQ(patch.dialog.text(), "The source. More");
}

TEST_F(TranslationEditDialogsTest, PatchDialogRefusesAnEmptySourceAndAcceptsNoUnchangedOne) {
    testing::CDialogScript script;
    PATCH_CASE patch(frame, false);
    script.then(inside([&](wxDialog& shown) {
        // White space alone counts as empty: the error is answered with OK and the dialog stays.
        patch.editor().SetText(" \r\n ");
        click(shown, wxID_OK);
        EXPECT_TRUE(shown.IsModal());
        // Differs from the source by trailing spaces alone, which do not count as a change.
        // ShowModal still returns wxID_OK, so a caller has to ask accepted() to learn whether
        // there is a correction.
        patch.editor().SetText("The source.  ");
        click(shown, wxID_OK);
    }));
    script.answer(wxID_OK);
    EXPECT_EQ(patch.dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(script.asked, (std::vector<std::string>{"修改原文|", "更改原文|原文为空。"}));
    EXPECT_FALSE(patch.dialog.accepted());
}

TEST_F(TranslationEditDialogsTest, RestoreAsksFirst) {
    testing::CDialogScript script;
    PATCH_CASE patch(frame, true);
    EXPECT_TRUE(patch.dialog.FindWindow(ID_RESTORE_SOURCE)->IsEnabled());
    script.then(inside([](wxDialog& shown) {
        click(shown, ID_RESTORE_SOURCE);  // No: stays
        click(shown, ID_RESTORE_SOURCE);
    }));
    script.answer(wxID_NO);
    script.answer(wxID_YES);
    EXPECT_EQ(patch.dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(script.asked, (std::vector<std::string>{"修改原文|", "修改原文|确认恢复原文?", "修改原文|确认恢复原文?"}));
    // Here accepted() is true though the text was not edited: mode() tells a caller that the
    // source is to be restored and not patched.
    EXPECT_TRUE(patch.dialog.accepted());
    EXPECT_EQ(patch.dialog.mode(), PATCH_MODE::restore);
}

// Escape closes either dialog as Cancel, also from the patch dialog's editor.
TEST_F(TranslationEditDialogsTest, EscapeClosesBothDialogs) {
    // wxEVT_CHAR_HOOK travels from the control up through its parents to the dialog, so sending it
    // to the child takes the way a real key press would.
    const auto press_escape = [](wxWindow& target) {
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(&target);
        target.GetEventHandler()->ProcessEvent(escape);
    };
    {
        testing::CDialogScript script;
        CClearTranslationDlg dialog(frame);
        script.then(inside([&](wxDialog& shown) { press_escape(*shown.FindWindow(ID_CLEAR_NOTE)); }));
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    }
    {
        testing::CDialogScript script;
        PATCH_CASE patch(frame, true);
        script.then(inside([&](wxDialog&) { press_escape(patch.editor()); }));
        EXPECT_EQ(patch.dialog.ShowModal(), wxID_CANCEL);
        EXPECT_FALSE(patch.dialog.accepted());
    }
}

TEST_F(TranslationEditDialogsTest, EditorFontFollowsTheFont) {
    wxStyledTextCtrl editor(frame, wxID_ANY);
    wxFont font(wxFontInfo(15).FaceName("Noto Sans CJK SC").Bold());
    set_editor_font(editor, font);
    // Compared with the font's own answer and not with the requested name, because a face that is
    // not installed may be replaced by another.
    EXPECT_EQ(editor.StyleGetFaceName(wxSTC_STYLE_DEFAULT), font.GetFaceName());
    // Style 0 is the one plain text is drawn in. Setting wxSTC_STYLE_DEFAULT alone would not
    // change it; the defaults have to be copied to it with StyleClearAll or set there too.
    EXPECT_EQ(editor.StyleGetSize(0), 15);
    EXPECT_TRUE(editor.StyleGetBold(0));
}

}  // namespace
}  // namespace qelt
