/*
 * Drives the file and folder name dialogs through a script that answers each dialog in turn, then
 * checks the name handed back, the captions and messages shown and whether a dialog stayed open.
 * The script has to be filled before a dialog is shown, because the show call returns only once
 * the dialog is done.
 */
#include "widgets/name_dialog.h"

#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/ui.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qelt::widgets {
namespace {

// The step keeps the pointer, not a copy, so the text must live until the dialog has run; the
// cases pass string literals.
std::function<void(wxDialog&)> type_name(const char* text) {
    return [text](wxDialog& dialog) { dynamic_cast<wxTextCtrl*>(dialog.FindWindow(ID_NAME_EDIT))->SetValue(wxString::FromUTF8(text)); };
}

// White space goes from both ends only: the space inside "a b" stays.
TEST(NameDialog, NamesAreTrimmedAndBlankOnesRefused) {
    struct Case {
        std::u16string_view entered;
        std::optional<std::u16string> accepted;
    };
    const Case cases[] = {
        {u"  report.docx\t", u"report.docx"}, {u"第一章", u"第一章"}, {u"a b", u"a b"},
        {u"", std::nullopt},                  {u" \t\r\n ", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(accepted_name(c.entered), c.accepted);
}

TEST(NameDialog, NamesOfOnlyWhiteSpaceAreRefusedAndOthersTrimmed) {
    struct Case {
        bool folder;
        const char* typed;
        bool accepted;
        std::u16string name;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {false, " \t ", false, u"old", {"修改名称|", "修改名称|文件名称未输入。"}},
        {true, "\n", false, u"old", {"新建文件夹|", "新建文件夹|文件夹名称未输入。"}},
        {false, "  报告.docx ", true, u"报告.docx", {"修改名称|"}},
        {true, "\t新 文件夹\r\n", true, u"新 文件夹", {"新建文件夹|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        testing::CDialogScript dialogs;
        dialogs.press(wxID_OK, type_name(c.typed));
        // Queued for accepted names too, though no message box opens there and only the name
        // dialog is recorded.
        dialogs.answer(wxID_OK);  // the refusal's message box
        // No case types this value, so finding it afterwards shows that a refusal left the
        // caller's string alone.
        std::u16string name = u"old";
        const bool ok = c.folder ? show_folder_name_dialog(name, "新建文件夹") : show_file_name_dialog(name, "修改名称");
        EXPECT_EQ(ok, c.accepted);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(dialogs.asked, c.asked);
        EXPECT_EQ(dialogs.stayed_open, c.accepted ? 0 : 1);
    }
}

TEST(NameDialog, FileNameDialogShowsTheNameAndHasItsDefaultCaption) {
    testing::CDialogScript dialogs;
    std::string shown;
    std::vector<std::string> without_access_key;
    std::size_t buttons = 0;
    dialogs.press(wxID_OK, [&](wxDialog& dialog) {
        shown = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(ID_NAME_EDIT))->GetValue().utf8_string();
        testing::collect_labels_without_access_key(dialog, without_access_key, buttons);
    });
    std::u16string name = u"未翻译句子";
    EXPECT_TRUE(show_file_name_dialog(name));
    EXPECT_EQ(shown, "未翻译句子");
    // Counting two buttons shows that the empty list below comes from labels that were really
    // looked at.
    EXPECT_EQ(buttons, 2u);
    EXPECT_EQ(without_access_key, std::vector<std::string>{});
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"文件名称|"});

    // Cancel has to return false and leave the name as the accepted dialog set it.
    dialogs.answer(wxID_CANCEL);
    EXPECT_FALSE(show_file_name_dialog(name, "修改名称"));
    EXPECT_EQ(name, u"未翻译句子");
}

}  // namespace
}  // namespace qelt::widgets
