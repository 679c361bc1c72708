/*
 * Runs the language and code dialogs with a scripted user. Each test queues its presses and
 * answers on a CDialogScript before the call that opens the dialog, then compares the returned
 * value with the list of titles and messages that came up. Choosing the same entry on both sides
 * must bring up a message, leave the dialog open and yield no result.
 */
#include "projectview/project_dialogs.h"

#include <gtest/gtest.h>
#include <wx/choice.h>

#include "testing/dialog_script.h"
#include "testing/ui.h"

namespace qelt {
namespace {

// Makes a step for CDialogScript::press that picks the source row in control 10001 and the target
// row in 10002. The rows are captured by value because the step runs after this function has
// returned.
std::function<void(wxDialog&)> choose_rows(int source, int target) {
    return [source, target](wxDialog& dialog) {
        dynamic_cast<wxChoice*>(dialog.FindWindow(10001))->SetSelection(source);
        dynamic_cast<wxChoice*>(dialog.FindWindow(10002))->SetSelection(target);
    };
}

TEST(ProjectDialogs, ProjectSettingsOpenWithEnglishToChineseAndRefuseOneLanguageTwice) {
    testing::CDialogScript dialogs;
    std::pair<std::string, std::string> opened;
    // The preselected languages are read while the dialog is open, since the query itself returns
    // only the argument string.
    dialogs.press(wxID_OK, [&](wxDialog& dialog) {
        opened = {dynamic_cast<wxChoice*>(dialog.FindWindow(10001))->GetStringSelection().utf8_string(),
                  dynamic_cast<wxChoice*>(dialog.FindWindow(10002))->GetStringSelection().utf8_string()};
    });
    EXPECT_EQ(query_new_project_settings(false), std::optional<std::string>("src=2&tar=1"));
    EXPECT_EQ(opened, (std::pair<std::string, std::string>{"英语", "简体中文"}));

    // Two steps for one call: the press with equal rows is refused with a message, and the queued
    // answer closes that message.
    dialogs.press(wxID_OK, choose_rows(2, 2));
    dialogs.answer(wxID_OK);
    // The flag picks the title: the list at the end has 新建翻译项目 for false and 新建对齐项目 for true.
    EXPECT_EQ(query_new_project_settings(true), std::nullopt);
    EXPECT_EQ(dialogs.stayed_open, 1);

    // 日语 (row 2) → 德语 (row 7): the ids, not the rows.
    dialogs.press(wxID_OK, choose_rows(2, 7));
    const std::optional<LANGUAGE_PAIR> pair = show_project_settings_dialog("词典方向");
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->source, 4);
    EXPECT_EQ(pair->target, 8);

    dialogs.answer(wxID_CANCEL);
    EXPECT_EQ(query_new_project_settings(false), std::nullopt);
    // Each entry is the title, a bar and the message; the dialogs themselves have nothing after
    // the bar.
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"新建翻译项目|", "新建对齐项目|", "新建对齐项目|原文和译文的语言相同。",
                                                        "词典方向|", "新建翻译项目|"}));
}

// A TMX file whose language codes the program cannot place asks which is which.
TEST(ProjectDialogs, LanguageCodesOfATmxFileAreChosenOnceEach) {
    const std::vector<std::u16string> codes = {u"EN-GB", u"X-KLINGON", u"ZH-TW"};
    testing::CDialogScript dialogs;
    std::vector<std::string> offered;
    dialogs.press(wxID_OK, [&](wxDialog& dialog) {
        const auto& source = dynamic_cast<wxChoice&>(*dialog.FindWindow(10001));
        for (unsigned i = 0; i < source.GetCount(); ++i) offered.push_back(source.GetString(i).utf8_string());
        offered.push_back(source.GetStringSelection().utf8_string());
        offered.push_back(dynamic_cast<wxChoice&>(*dialog.FindWindow(10002)).GetStringSelection().utf8_string());
    });
    // Both are read and written: 0 and 2 preselect EN-GB and ZH-TW, the last two strings in
    // offered, and a confirmed choice replaces them.
    int source = 0;
    int target = 2;
    EXPECT_TRUE(choose_tmx_language_codes(codes, source, target));
    EXPECT_EQ(offered, (std::vector<std::string>{"EN-GB", "X-KLINGON", "ZH-TW", "EN-GB", "ZH-TW"}));
    EXPECT_EQ(source, 0);
    EXPECT_EQ(target, 2);

    dialogs.press(wxID_OK, choose_rows(1, 1));
    dialogs.answer(wxID_OK);
    EXPECT_FALSE(choose_tmx_language_codes(codes, source, target));
    EXPECT_EQ(dialogs.stayed_open, 1);

    dialogs.press(wxID_OK, choose_rows(2, 1));
    EXPECT_TRUE(choose_tmx_language_codes(codes, source, target));
    EXPECT_EQ(source, 2);
    EXPECT_EQ(target, 1);
    EXPECT_EQ(dialogs.asked,
              (std::vector<std::string>{"选择编码|", "选择编码|", "选择编码|原文和译文的编码相同。", "选择编码|"}));
}

}  // namespace
}  // namespace qelt
