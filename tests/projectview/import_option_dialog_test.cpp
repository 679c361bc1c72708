/*
 * Checks the import option dialog in two ways. One test builds it directly, ticks boxes and reads
 * the option word. The other calls ask_import_options while a modal hook ticks the boxes and
 * answers in the user's place, so the hook must exist before the call.
 */
#include "projectview/import_option_dialog.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/modalhook.h>

#include <functional>

#include "testing/ui.h"

namespace qelt {
namespace {

// Answers the next modal dialog: ticks boxes by id, then ends it with the given button.
class CDialogAnswer final : public wxModalDialogHook {
public:
    CDialogAnswer(std::vector<int> ticks, int button) : ticks_(std::move(ticks)), button_(button) { Register(); }
    ~CDialogAnswer() override { Unregister(); }
    int shown = 0;

protected:
    int Enter(wxDialog* dialog) override {
        ++shown;
        // An id with no checkbox in this dialog is skipped.
        for (const int id : ticks_)
            if (auto* box = dynamic_cast<wxCheckBox*>(dialog->FindWindow(id))) box->SetValue(true);
        // Any value but wxID_NONE makes ShowModal return it at once, so the dialog never waits for
        // a user.
        return button_;
    }
    void Exit(wxDialog*) override {}

private:
    std::vector<int> ticks_;
    int button_;
};

TEST(ImportOptionDialog, BoxesOfEachKindAndTheirWord) {
    struct Case {
        IMPORT_KIND kind;
        std::vector<int> ticks;
        std::uint32_t word;
    };
    const Case cases[] = {
        {IMPORT_KIND::word, {}, 0},
        {IMPORT_KIND::text, {1003}, 0x4},
        {IMPORT_KIND::excel, {1001, 1002}, 0xC},
    };
    for (const Case& c : cases) {
        CImportOptionDlg dialog(nullptr, c.kind);
        EXPECT_EQ(dialog.GetTitle().utf8_string(), "导入选项");
        EXPECT_EQ(dialog.option_word(), 0u);
        for (const int id : c.ticks) dynamic_cast<wxCheckBox*>(dialog.FindWindow(id))->SetValue(true);
        EXPECT_EQ(dialog.option_word(), c.word);
    }
}

TEST(ImportOptionDialog, OkAddsTheBitsAndCancelLeavesTheWord) {
    std::uint32_t word = 0;
    {
        CDialogAnswer answer({1003}, wxID_OK);
        EXPECT_TRUE(ask_import_options(nullptr, IMPORT_KIND::text, word));
        EXPECT_EQ(answer.shown, 1);
    }
    EXPECT_EQ(word, 0x4u);
    {
        // The word still holds 0x4 from the accepted dialog, so a cancel that cleared or changed
        // it would show below.
        CDialogAnswer answer({1001, 1002}, wxID_CANCEL);
        EXPECT_FALSE(ask_import_options(nullptr, IMPORT_KIND::text, word));
    }
    EXPECT_EQ(word, 0x4u);
}

}  // namespace
}  // namespace qelt
