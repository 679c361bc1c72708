// The separator question of the text import under the real toolkit: the proposal it shows, the
// Tab key typed into the separator, the refusal of an empty separator, and the answers it gives.
#include "dictionaryview/get_spliter_dlg.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/ui.h"

namespace qelt {
namespace {

// Finds a descendant of the dialog by id and casts it to the wanted class. A missing id and a
// control of another class both give null, so the expectation covers the two cases and prints the
// id.
template <typename Control>
Control& control(wxWindow& dialog, int id) {
    auto* found = dynamic_cast<Control*>(dialog.FindWindow(id));
    EXPECT_NE(found, nullptr) << id;
    return *found;
}

TEST(GetSpliterDlg, EveryChoiceAndButtonHasAnAccessKey) {
    CGetSpliterDlg dialog(nullptr, u"", false);
    EXPECT_EQ(testing::control_labels(dialog, {ID_POSITION_AUTOMATIC, ID_POSITION_SOURCE_FIRST,
                                               ID_POSITION_TRANSLATION_FIRST, ID_LAST_OCCURRENCE, wxID_OK, wxID_CANCEL}),
              (std::vector<std::string>{"自动识别(&U)", "原文在前(&S)", "译文在前(&T)", "反向匹配(&R)", "确定(&O)",
                                        "取消(&C)"}));
}

TEST(GetSpliterDlg, TabIsTypedIntoTheFieldAndShiftTabMovesOn) {
    CGetSpliterDlg dialog(nullptr, u"", false);
    // The dialog is shown without a modal loop, so the test pumps events itself before it moves
    // the focus and sends keys.
    dialog.Show();
    testing::pump_events();
    auto& field = control<wxTextCtrl>(dialog, ID_SEPARATOR_FIELD);
    field.SetFocus();
    testing::send_key(field, WXK_TAB);
    EXPECT_EQ(field.GetValue(), "\t");
    // The third argument holds Shift down. The value must still be the single tab typed before, so
    // Shift+Tab neither inserts nor removes a character, and the focus must have left the field.
    testing::send_key(field, WXK_TAB, true);
    EXPECT_EQ(field.GetValue(), "\t");
    EXPECT_NE(wxWindow::FindFocus(), &field);
    testing::save_screenshot(dialog, "get_spliter_dlg");
}

TEST(GetSpliterDlg, ProposalIsShownWithAutomaticPosition) {
    testing::CDialogScript script;
    // The step is set up before the question opens, because ask_text_separator does not return
    // until its dialog has ended. The callback looks at the running dialog, then Cancel is
    // pressed.
    script.press(wxID_CANCEL, [](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle().utf8_string(), "导入文本文件");
        EXPECT_EQ(control<wxTextCtrl>(dialog, ID_SEPARATOR_FIELD).GetValue().utf8_string(), "，");
        EXPECT_TRUE(control<wxCheckBox>(dialog, ID_LAST_OCCURRENCE).GetValue());
        EXPECT_TRUE(control<wxRadioButton>(dialog, ID_POSITION_AUTOMATIC).GetValue());
    });
    std::string separator = "，";
    bool last = true;
    // Deliberately not automatic: the dialog must show the automatic choice whatever position the
    // caller passes in, while cancelling must leave the caller's value alone.
    SOURCE_POSITION position = SOURCE_POSITION::source_first;
    EXPECT_FALSE(ask_text_separator(separator, last, position));
    EXPECT_EQ(separator, "，");
    EXPECT_TRUE(last);
    EXPECT_EQ(position, SOURCE_POSITION::source_first);
    EXPECT_EQ(script.stayed_open, 0);
}

TEST(GetSpliterDlg, EmptySeparatorIsRefusedAndTheDialogStaysOpen) {
    testing::CDialogScript script;
    // The field is emptied before OK is pressed, so the press meets an empty separator.
    script.press(wxID_OK, [](wxDialog& dialog) { control<wxTextCtrl>(dialog, ID_SEPARATOR_FIELD).Clear(); });
    std::string separator = "\t";
    bool last = false;
    SOURCE_POSITION position = SOURCE_POSITION::automatic;
    EXPECT_FALSE(ask_text_separator(separator, last, position));
    EXPECT_EQ(script.stayed_open, 1);
    // The script records the separator dialog itself first and the message box second, as caption
    // and text joined by a bar. The size is asserted before index 1 is read.
    ASSERT_EQ(script.asked.size(), 2u);
    EXPECT_EQ(script.asked[1], "导入文件|请输入分隔符");
    EXPECT_EQ(separator, "\t");
}

TEST(GetSpliterDlg, AnswersComeBackAfterOk) {
    struct Case {
        int radio;
        bool last;
        SOURCE_POSITION position;
    };
    const Case cases[] = {
        {ID_POSITION_AUTOMATIC, false, SOURCE_POSITION::automatic},
        {ID_POSITION_SOURCE_FIRST, true, SOURCE_POSITION::source_first},
        {ID_POSITION_TRANSLATION_FIRST, false, SOURCE_POSITION::translation_first},
    };
    for (const Case& c : cases) {
        testing::CDialogScript script;
        script.press(wxID_OK, [&c](wxDialog& dialog) {
            // ChangeValue replaces the text without sending a text event, unlike SetValue.
            control<wxTextCtrl>(dialog, ID_SEPARATOR_FIELD).ChangeValue(wxString::FromUTF8("=>"));
            control<wxRadioButton>(dialog, c.radio).SetValue(true);
            control<wxCheckBox>(dialog, ID_LAST_OCCURRENCE).SetValue(c.last);
        });
        std::string separator = "\t";
        // Starts as the opposite of the expected answer, so a call that forgot to write it back
        // would fail in every case.
        bool last = !c.last;
        SOURCE_POSITION position = SOURCE_POSITION::automatic;
        ASSERT_TRUE(ask_text_separator(separator, last, position)) << c.radio;
        EXPECT_EQ(separator, "=>");
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(script.stayed_open, 0);
    }
}

}  // namespace
}  // namespace qelt
