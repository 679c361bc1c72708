/*
 * Exercises get_simple_text, which shows a modal dialog with a text field and reports whether the
 * text was changed, left the same or cancelled. The string passed in is both the initial text and
 * the output, and the user's part is scripted beforehand because the call blocks until the dialog
 * closes. Together the tests settle when that string may be written: after an accepted OK, trimmed
 * and perhaps rewritten by the validator, but not after Cancel, Escape or a refusal that ends in
 * cancelling.
 */
#include "widgets/simple_text_dialog.h"

#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/ui.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace qelt::widgets {
namespace {

// Replaces the whole content of the field. A failed ASSERT_NE leaves only this helper, so the
// calling test carries on after it.
void type_into(wxDialog& dialog, const char* text) {
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(ID_SIMPLE_TEXT_EDIT));
    ASSERT_NE(edit, nullptr);
    edit->SetValue(wxString::FromUTF8(text));
}

TEST(SimpleTextDialog, ConfirmedTextIsTrimmedAndComparedWithTheTextHandedIn) {
    struct Case {
        const char* name;
        std::u16string initial;
        const char* typed;
        SIMPLE_TEXT_RESULT expected;
        std::u16string final_text;
    };
    // Trimming comes before the comparison: " \t翻译  " becomes "翻译" and counts as unchanged, while
    // three blanks become "", which differs from "翻译" and counts as a change. An empty result is
    // therefore a valid answer and not a cancel.
    const Case cases[] = {
        {"unchanged", u"翻译", "翻译", SIMPLE_TEXT_UNCHANGED, u"翻译"},
        {"blanks around the same text", u"翻译", " \t翻译  ", SIMPLE_TEXT_UNCHANGED, u"翻译"},
        {"another text", u"翻译", "审校", SIMPLE_TEXT_CHANGED, u"审校"},
        {"only blanks", u"翻译", "   ", SIMPLE_TEXT_CHANGED, u""},
        {"empty to empty", u"", "", SIMPLE_TEXT_UNCHANGED, u""},
        {"new from empty", u"", " 润色 ", SIMPLE_TEXT_CHANGED, u"润色"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::CDialogScript script;
        script.press(wxID_OK, [&](wxDialog& dialog) { type_into(dialog, c.typed); });
        std::u16string text = c.initial;
        EXPECT_EQ(get_simple_text(text, u"新建记录", u"名称:"), c.expected);
        EXPECT_EQ(text, c.final_text);
        // Zero means that OK closed the dialog at the first press.
        EXPECT_EQ(script.stayed_open, 0);
    }
}

TEST(SimpleTextDialog, ShowsTheInitialTextCaptionLabelAndButtonsWithAccessKeys) {
    testing::CDialogScript script;
    wxString shown;
    wxString label_found;
    std::vector<std::string> without_access_key;
    std::size_t buttons = 0;
    script.then([&](wxDialog& dialog) {
        shown = dynamic_cast<wxTextCtrl&>(*dialog.FindWindow(ID_SIMPLE_TEXT_EDIT)).GetValue();
        // The label is looked up by its text among the dialog's direct children; `label_found`
        // stays empty if none of them carries it.
        for (wxWindow* child : dialog.GetChildren())
            if (child->GetLabel() == wxString::FromUTF8("昵称:")) label_found = child->GetLabel();
        // Enter confirms: "确定" is the default button.
        auto* ok = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK));
        EXPECT_EQ(dialog.GetDefaultItem(), ok);
        testing::collect_labels_without_access_key(dialog, without_access_key, buttons);
        return wxID_CANCEL;
    });
    std::u16string text = u"小王";
    EXPECT_EQ(get_simple_text(text, u"修改昵称", u"昵称:"), SIMPLE_TEXT_CANCELLED);
    EXPECT_EQ(shown.utf8_string(), "小王");
    EXPECT_FALSE(label_found.empty());
    EXPECT_EQ(buttons, 2u);
    EXPECT_EQ(without_access_key, std::vector<std::string>{});
    EXPECT_EQ(script.asked, std::vector<std::string>{"修改昵称|"});
    EXPECT_EQ(text, u"小王");
}

TEST(SimpleTextDialog, RefusalKeepsTheDialogOpenAndCancelAfterItReturnsCancelled) {
    testing::CDialogScript script;
    std::vector<std::u16string> checked;
    // The validator answers with a message: a non-empty one refuses the text and is shown to the
    // user, an empty one accepts it. It gets the text by reference and may change it.
    const SIMPLE_TEXT_VALIDATOR refuse_all = [&](std::u16string& text) {
        checked.push_back(text);
        return std::u16string(u"已存在同名的记录。");
    };
    // The blanks show that the validator sees the trimmed text. Since that equals the initial
    // "翻译", they also show that it is asked even when nothing has changed.
    script.press(wxID_OK, [](wxDialog& dialog) { type_into(dialog, " 翻译 "); });
    // Queued second because the refusal's box opens only after OK has been pressed in the first
    // dialog.
    script.answer(wxID_OK);  // the refusal's box
    std::u16string text = u"翻译";
    EXPECT_EQ(get_simple_text(text, u"新建记录", u"名称:", refuse_all), SIMPLE_TEXT_CANCELLED);
    EXPECT_EQ(text, u"翻译");
    EXPECT_EQ(checked, std::vector<std::u16string>{u"翻译"});
    EXPECT_EQ(script.stayed_open, 1);
    // The refusal's box carries the caption of the dialog it belongs to, with the validator's
    // message after the bar.
    EXPECT_EQ(script.asked, (std::vector<std::string>{"新建记录|", "新建记录|已存在同名的记录。"}));
}

TEST(SimpleTextDialog, ValidatorMayRewriteTheText) {
    testing::CDialogScript script;
    script.press(wxID_OK, [](wxDialog& dialog) { type_into(dialog, "abc"); });
    std::u16string text;
    const SIMPLE_TEXT_VALIDATOR upper = [](std::u16string& candidate) {
        // Moves ASCII letters to upper case in place and leaves the rest alone: 'b' is 98, and 98
        // - 97 + 65 gives 66, 'B'.
        for (char16_t& c : candidate) c = c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c;
        return std::u16string();
    };
    EXPECT_EQ(get_simple_text(text, u"新建记录", u"名称:", upper), SIMPLE_TEXT_CHANGED);
    EXPECT_EQ(text, u"ABC");
}

TEST(SimpleTextDialog, CancelAndEscapeLeaveTheTextAlone) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "cancel");
        testing::CDialogScript script;
        script.then([escape](wxDialog& dialog) {
            // `escape` is copied, because this step runs after the outer lambda has returned; the
            // dialog is still open then, so a reference to it will do.
            dialog.CallAfter([&dialog, escape] {
                // The field is changed first, so a cancel that stored its content would show up as
                // "别的" where "原名" is expected.
                type_into(dialog, "别的");
                if (escape) {
                    wxKeyEvent key(wxEVT_CHAR_HOOK);
                    key.m_keyCode = WXK_ESCAPE;
                    key.SetEventObject(&dialog);
                    dialog.GetEventHandler()->ProcessEvent(key);
                } else {
                    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
                    click.SetEventObject(dialog.FindWindow(wxID_CANCEL));
                    dialog.FindWindow(wxID_CANCEL)->GetEventHandler()->ProcessEvent(click);
                }
            });
            return wxID_NONE;
        });
        std::u16string text = u"原名";
        EXPECT_EQ(get_simple_text(text, u"修改名称", u"名称:"), SIMPLE_TEXT_CANCELLED);
        EXPECT_EQ(text, u"原名");
    }
}

}  // namespace
}  // namespace qelt::widgets
