#include "app/character_conversion_options_dlg.h"

#include "project/data_file.h"
#include "testing/controls.h"
#include "testing/ui.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qelt::app {
namespace {

std::string utf8(const wxString& text) {
    return text.ToStdString(wxConvUTF8);
}

using testing::click_button;
using testing::click_check_box;
using testing::click_radio;
using testing::find_control;

enum class ENDING { ok, cancel, close };

struct USER_ACTIONS {
    bool full_to_half = false;
    bool letters = false;
    bool digits = false;
    bool symbols = false;
    ENDING ending = ENDING::ok;
};

void act(CCharacterConversionOptionsDlg& dialog, const USER_ACTIONS& actions) {
    if (actions.full_to_half)
        click_radio(dialog, ID_FULL_TO_HALF);
    if (actions.letters)
        click_check_box(dialog, ID_CONVERT_LETTERS);
    if (actions.digits)
        click_check_box(dialog, ID_CONVERT_DIGITS);
    if (actions.symbols)
        click_check_box(dialog, ID_CONVERT_SYMBOLS);
    switch (actions.ending) {
    case ENDING::ok: click_button(dialog, wxID_OK); break;
    case ENDING::cancel: click_button(dialog, wxID_CANCEL); break;
    case ENDING::close: dialog.Close(); break;
    }
}

CCharacterConversionOptionsDlg* modal_options_dialog() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<CCharacterConversionOptionsDlg*>(window);
        if (dialog && dialog->IsModal())
            return dialog;
    }
    return nullptr;
}

// Acts as the user once the dialog runs modally. A dialog the actions did not end is ended with
// -1, so a fault fails the test instead of leaving it waiting.
void act_when_shown(const USER_ACTIONS& actions) {
    wxTheApp->CallAfter([actions] {
        CCharacterConversionOptionsDlg* dialog = modal_options_dialog();
        if (!dialog) {
            ADD_FAILURE() << "the options dialog is not running";
            return;
        }
        act(*dialog, actions);
        if (dialog->IsModal())
            dialog->EndModal(-1);
    });
}

// Saves what the window shows once it has been painted (more than one colour); the display is
// shared with other tests, so painting can lag behind showing. False when it never was.
bool save_painted_screenshot(wxWindow& window, const char* name) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const std::filesystem::path shot = testing::save_screenshot(window, name);
        if (shot.empty())
            return false;
        if (wxImage(shot.string(), wxBITMAP_TYPE_PNG).CountColours(2) > 1)
            return true;
    }
    return false;
}

// Answers every message box in place of the user and keeps its text; other dialogs show.
class CMessageBoxAnswerer : public wxModalDialogHook {
public:
    CMessageBoxAnswerer() { Register(); }
    ~CMessageBoxAnswerer() override { Unregister(); }

    std::vector<std::string> messages;

protected:
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box)
            return wxID_NONE;
        messages.push_back(utf8(box->GetMessage()));
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

class CharacterConversionOptionsDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = new wxFrame(nullptr, wxID_ANY, "parent", wxPoint(100, 80), wxSize(900, 600));
        parent->Show();
        testing::pump_events();
    }
    void TearDown() override {
        parent->Destroy();
        testing::pump_events();
    }

    wxFrame* parent = nullptr;
};

TEST_F(CharacterConversionOptionsDlgTest, OpensHalfToFullWithNoClassCentredOnItsParent) {
    auto* dialog = new CCharacterConversionOptionsDlg(parent);
    dialog->Show();
    testing::pump_events();

    EXPECT_EQ(utf8(dialog->GetTitle()), "全角/半角转换");
    struct Choice {
        int id;
        bool checked;
    };
    const Choice choices[] = {{ID_HALF_TO_FULL, true}, {ID_FULL_TO_HALF, false}, {ID_CONVERT_LETTERS, false},
                              {ID_CONVERT_DIGITS, false}, {ID_CONVERT_SYMBOLS, false}};
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.id);
        wxWindow* window = dialog->FindWindow(choice.id);
        if (auto* radio = dynamic_cast<wxRadioButton*>(window))
            EXPECT_EQ(radio->GetValue(), choice.checked);
        else if (auto* box = dynamic_cast<wxCheckBox*>(window))
            EXPECT_EQ(box->GetValue(), choice.checked);
        else
            ADD_FAILURE() << "no radio button or check box";
    }
    struct Label {
        int id;
        const char* text;
    };
    const Label labels[] = {
        {ID_HALF_TO_FULL, "半角转换为全角"}, {ID_FULL_TO_HALF, "全角转换为半角"}, {ID_CONVERT_LETTERS, "字母"},
        {ID_CONVERT_DIGITS, "数字"},          {ID_CONVERT_SYMBOLS, "符号"},          {wxID_OK, "确定"},
        {wxID_CANCEL, "取消"},
    };
    for (const Label& label : labels) {
        SCOPED_TRACE(label.text);
        wxWindow* window = dialog->FindWindow(label.id);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(utf8(window->GetLabel()), label.text);
    }

    // The three classes sit in the group box "选项".
    for (int id : {ID_CONVERT_LETTERS, ID_CONVERT_DIGITS, ID_CONVERT_SYMBOLS}) {
        SCOPED_TRACE(id);
        auto* box = dynamic_cast<wxStaticBox*>(dialog->FindWindow(id)->GetParent());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(utf8(box->GetLabel()), "选项");
    }

    const wxPoint parent_centre = parent->GetScreenRect().GetPosition() + parent->GetSize() / 2;
    const wxPoint centre = dialog->GetScreenRect().GetPosition() + dialog->GetSize() / 2;
    EXPECT_LE(std::abs(centre.x - parent_centre.x), 20);
    EXPECT_LE(std::abs(centre.y - parent_centre.y), 20);

    EXPECT_TRUE(save_painted_screenshot(*dialog, "character_conversion_options"));
    dialog->Destroy();
}

TEST_F(CharacterConversionOptionsDlgTest, OkTakesTheChoicesCancelAndCloseKeepThem) {
    struct Case {
        const char* name;
        USER_ACTIONS actions;
        int result;
        WIDTH_CLASS_MASK mask;
        bool to_full;
    };
    const Case cases[] = {
        {"nothing chosen", {}, wxID_OK, 0, true},
        {"letters", {.letters = true}, wxID_OK, WIDTH_MASK_LETTERS, true},
        {"digits", {.digits = true}, wxID_OK, WIDTH_MASK_DIGITS, true},
        {"symbols", {.symbols = true}, wxID_OK, WIDTH_MASK_SYMBOLS, true},
        {"every class to half width",
         {.full_to_half = true, .letters = true, .digits = true, .symbols = true},
         wxID_OK,
         WIDTH_MASK_LETTERS | WIDTH_MASK_DIGITS | WIDTH_MASK_SYMBOLS,
         false},
        {"cancel", {.full_to_half = true, .digits = true, .ending = ENDING::cancel}, wxID_CANCEL, 0, true},
        {"close", {.full_to_half = true, .letters = true, .ending = ENDING::close}, wxID_CANCEL, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCharacterConversionOptionsDlg dialog(parent);
        act_when_shown(c.actions);
        EXPECT_EQ(dialog.ShowModal(), c.result);
        EXPECT_EQ(dialog.class_mask(), c.mask);
        EXPECT_EQ(dialog.converts_to_fullwidth(), c.to_full);
    }
}

TEST_F(CharacterConversionOptionsDlgTest, CommandConvertsTheDocumentOnlyWhenAClassIsChosen) {
    struct Case {
        const char* name;
        USER_ACTIONS actions;
        bool changed;
        std::string target;
    };
    const Case cases[] = {
        {"digits to half width", {.full_to_half = true, .digits = true}, true, "01 ＡＢ"},
        {"no class", {.full_to_half = true}, false, "０１ ＡＢ"},
        {"nothing to convert", {.full_to_half = true, .symbols = true}, false, "０１ ＡＢ"},
        {"cancel", {.full_to_half = true, .digits = true, .ending = ENDING::cancel}, false, "０１ ＡＢ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDataFile file(u"doc.docx");
        CTranslationRecord locked;
        locked.flags = RECORD_LOCKED;
        locked.target = "０１ ＡＢ";
        file.records.push_back(locked);
        file.records.emplace_back();

        CMessageBoxAnswerer answerer;
        act_when_shown(c.actions);
        EXPECT_EQ(convert_character_width(file, parent), c.changed);
        EXPECT_EQ(file.modified, c.changed);
        EXPECT_EQ(file.records[0].target, c.target);
        EXPECT_EQ(file.records[1].target, "");
        EXPECT_TRUE(answerer.messages.empty());
    }
}

TEST_F(CharacterConversionOptionsDlgTest, CommandTellsHowManyTranslationsWereLeftUnconverted) {
    // 100,000 spaces become 300,000 bytes of ideographic spaces, past what a tag offset can hold.
    const std::string too_long_for_tags(100000, ' ');
    CDataFile file(u"doc.docx");
    file.records.resize(3);
    file.records[0].target = file.records[2].target = too_long_for_tags;
    file.records[0].target_tags = file.records[2].target_tags = {TAG_BOLD | 100000};
    file.records[1].target = "a b";

    CMessageBoxAnswerer answerer;
    act_when_shown({.symbols = true});
    EXPECT_TRUE(convert_character_width(file, parent));

    EXPECT_EQ(file.records[1].target, "a\u3000b");
    EXPECT_EQ(file.records[0].target, too_long_for_tags);
    EXPECT_EQ(answerer.messages, std::vector<std::string>{width_conversion_skipped_message(2)});
}

}  // namespace
}  // namespace qelt::app
