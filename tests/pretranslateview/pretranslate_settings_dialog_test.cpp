/*
 * Checks the dialog that edits the pre-translation options: what it shows at first, which boxes
 * depend on others, and what it writes back. The dialog works on an options object owned by the
 * test, and the tests read that object after ShowModal returns. Boxes are operated through
 * click_box, which also sends the event that the dialog's dependent controls react to. Confirming
 * needs at least one of the four boxes in main_boxes to be ticked; otherwise a message appears and
 * the dialog stays open.
 */
#include "pretranslateview/pretranslate_settings_dialog.h"

#include "testing/dialog_script.h"
#include "testing/glyph_check.h"
#include "testing/ui.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>

#include <string>
#include <vector>

namespace qelt {
namespace {

// Pairs of internal name and displayed title. The list shows the title, while the options receive
// both.
const MT_ENGINE_CHOICES two_engines = {{"local", "本地引擎"}, {"beta", "Beta"}};

wxCheckBox& box(wxDialog& dialog, int id) { return dynamic_cast<wxCheckBox&>(*dialog.FindWindow(id)); }
wxChoice& engine_list(wxDialog& dialog) { return dynamic_cast<wxChoice&>(*dialog.FindWindow(ID_PRETRANSLATE_ENGINE)); }

// A click on a check box as the toolkit reports it: the state flips, then the box tells the dialog.
void click_box(wxDialog& dialog, int id) {
    wxCheckBox& target = box(dialog, id);
    // SetValue changes the box without sending an event in wxWidgets, so the event is built and
    // sent by hand. Without it the dialog would not enable or disable the controls that depend on
    // this box.
    target.SetValue(!target.GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, id);
    event.SetEventObject(&target);
    event.SetInt(target.GetValue() ? 1 : 0);
    target.GetEventHandler()->ProcessEvent(event);
}

// A key as the dialog first sees it, with the focus on the window.
void send_dialog_key(wxDialog& dialog, wxWindow& focus, int key) {
    focus.SetFocus();
    // Lets the focus change take effect before the key is sent.
    testing::pump_events();
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key;
    event.SetEventObject(&focus);
    // The event goes to the dialog's handler and not to the focused window, as a char hook reaches
    // the dialog before the control handles the key.
    dialog.GetEventHandler()->ProcessEvent(event);
}

// One of these must be ticked for the choice to be accepted. Similar replacement and the server
// boxes are left out because they do not count on their own.
constexpr int main_boxes[] = {ID_PRETRANSLATE_TERMS, ID_PRETRANSLATE_RULES, ID_PRETRANSLATE_EXACT, ID_PRETRANSLATE_MT};

TEST(PretranslateSettingsDialog, ShowsTheOptionsAndTheEnginesOfThePair) {
    PRETRANSLATE_OPTIONS options;
    CPretranslateSettingsDlg dialog(nullptr, options, two_engines);
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "预翻译");
    struct Case {
        int id;
        const char* label;
        bool ticked;
    };
    // The first four boxes start ticked and the others not. With engines available every box is
    // enabled, machine translation included, even though it starts unticked.
    const Case cases[] = {
        {ID_PRETRANSLATE_TERMS, "使用术语翻译(T)", true},       {ID_PRETRANSLATE_RULES, "使用规则词典翻译(R)", true},
        {ID_PRETRANSLATE_EXACT, "精确匹配翻译(E)", true},       {ID_PRETRANSLATE_SIMILAR, "相似句子替换翻译(S)", true},
        {ID_PRETRANSLATE_MT, "使用机器翻译(M)", false},         {ID_PRETRANSLATE_TERM_REPLACEMENT, "使用术语替换(P)", false},
        {ID_PRETRANSLATE_SIMULATED_BATCH, "模拟批量翻译(B)", false}, {ID_PRETRANSLATE_SERVER_TM, "使用服务器记忆库(G)", false},
        {ID_PRETRANSLATE_SERVER_TERMS, "使用服务器术语(V)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(box(dialog, c.id).GetLabelText().utf8_string(), c.label);
        EXPECT_EQ(box(dialog, c.id).GetValue(), c.ticked);
        EXPECT_TRUE(box(dialog, c.id).IsEnabled());
    }
    EXPECT_EQ(dynamic_cast<wxControl&>(*dialog.FindWindow(wxID_OK)).GetLabelText().utf8_string(), "确定(O)");
    EXPECT_EQ(dynamic_cast<wxControl&>(*dialog.FindWindow(wxID_CANCEL)).GetLabelText().utf8_string(), "取消(C)");
    ASSERT_EQ(engine_list(dialog).GetCount(), 2u);
    EXPECT_EQ(engine_list(dialog).GetString(0).utf8_string(), "本地引擎");
    // The first engine is preselected, so ticking machine translation is enough to have an engine.
    EXPECT_EQ(engine_list(dialog).GetSelection(), 0);
    EXPECT_TRUE(engine_list(dialog).IsEnabled());

    testing::CDialogScript script;
    // The callback changes the boxes before OK is pressed, so the options must pick up these
    // states and not those the dialog opened with.
    script.press(wxID_OK, [](wxDialog& shown) {
        testing::save_screenshot(shown, "pretranslate_settings");
        EXPECT_EQ(testing::labels_missing_glyphs(shown), std::vector<std::string>{});
        click_box(shown, ID_PRETRANSLATE_MT);
        click_box(shown, ID_PRETRANSLATE_TERM_REPLACEMENT);
        engine_list(shown).SetSelection(1);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(options.use_mt, 1);
    // 1007 is the seventh field, 1008 the sixth.
    EXPECT_EQ(options.term_replacement, 1);
    // Checked next to the replacement box, which was the one clicked: it shows that the two boxes
    // do not write into each other's option.
    EXPECT_EQ(options.simulated_batch, 0);
    EXPECT_EQ(options.engine_name, "beta");
    EXPECT_EQ(options.engine_title, "Beta");
}

TEST(PretranslateSettingsDialog, WithoutEnginesMachineTranslationCannotBeChosen) {
    PRETRANSLATE_OPTIONS options;
    CPretranslateSettingsDlg dialog(nullptr, options, {});
    // Term replacement is disabled along with machine translation when the engine list is empty,
    // while the simulated batch box stays usable.
    for (const int id : {ID_PRETRANSLATE_MT, ID_PRETRANSLATE_TERM_REPLACEMENT}) EXPECT_FALSE(box(dialog, id).IsEnabled());
    EXPECT_FALSE(engine_list(dialog).IsEnabled());
    EXPECT_TRUE(box(dialog, ID_PRETRANSLATE_SIMULATED_BATCH).IsEnabled());

    testing::CDialogScript script;
    script.press(wxID_OK, [](wxDialog& shown) { click_box(shown, ID_PRETRANSLATE_SIMULATED_BATCH); });
    // OK is still accepted here because the term, rule and exact boxes start ticked.
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(options.simulated_batch, 1);
    EXPECT_EQ(options.term_replacement, 0);
    EXPECT_EQ(options.use_mt, 0);
    EXPECT_TRUE(options.engine_name.empty());
    EXPECT_TRUE(options.engine_title.empty());
}

TEST(PretranslateSettingsDialog, AChoiceThatDoesNothingIsRefusedAndTheDialogStays) {
    PRETRANSLATE_OPTIONS options;
    CPretranslateSettingsDlg dialog(nullptr, options, two_engines);
    testing::CDialogScript script;
    // Only similar replacement and the group resources ticked: refused.
    script.press(wxID_OK, [](wxDialog& shown) {
        // Clicks only the boxes that are ticked, since a click toggles: machine translation starts
        // unticked and would otherwise be switched on. Unticking the exact match box also disables
        // similar replacement, which stays ticked.
        for (const int id : main_boxes)
            if (box(shown, id).GetValue()) click_box(shown, id);
        click_box(shown, ID_PRETRANSLATE_SERVER_TM);
    });
    script.answer(wxID_OK);  // the message
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    // The first entry is the dialog and the second is its message under the same title.
    EXPECT_EQ(script.asked, (std::vector<std::string>{"预翻译|", "预翻译|没有可用的预翻译选项。"}));
    EXPECT_EQ(script.stayed_open, 1);
    // What was written stays in the options.
    EXPECT_EQ(options.use_terms + options.use_rules + options.use_exact_match + options.use_mt, 0);
    EXPECT_EQ(options.use_server_tm, 1);

    // One of the four ticked again lets it close.
    script.press(wxID_OK, [](wxDialog& shown) { click_box(shown, ID_PRETRANSLATE_RULES); });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(options.use_rules, 1);
    // The count runs over both showings, so an unchanged 1 means that the second OK closed the
    // dialog.
    EXPECT_EQ(script.stayed_open, 1);
}

TEST(PretranslateSettingsDialog, ExactMatchSwitchesSimilarReplacementWhoseStateIsStillRead) {
    struct Case {
        const char* name;
        bool untick_similar_first;
        std::uint8_t similar;
    };
    // Both boxes start ticked. The second case unticks similar replacement while it is still
    // enabled, and then the exact box is clicked three times: off, on, off. Similar replacement
    // ends disabled in both cases, yet the options get its tick as it stands, 1 or 0.
    const Case cases[] = {{"ticked while disabled", false, 1}, {"unticked while disabled", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PRETRANSLATE_OPTIONS options;
        CPretranslateSettingsDlg dialog(nullptr, options, two_engines);
        if (c.untick_similar_first) click_box(dialog, ID_PRETRANSLATE_SIMILAR);
        click_box(dialog, ID_PRETRANSLATE_EXACT);
        EXPECT_FALSE(box(dialog, ID_PRETRANSLATE_SIMILAR).IsEnabled());
        click_box(dialog, ID_PRETRANSLATE_EXACT);
        EXPECT_TRUE(box(dialog, ID_PRETRANSLATE_SIMILAR).IsEnabled());
        click_box(dialog, ID_PRETRANSLATE_EXACT);
        testing::CDialogScript script;
        script.press(wxID_OK);
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(options.use_exact_match, 0);
        EXPECT_EQ(options.use_similar_match, c.similar);
    }
}

TEST(PretranslateSettingsDialog, CancelAndEscapeLeaveTheDefaultsAndEnterConfirms) {
    const PRETRANSLATE_OPTIONS defaults;
    // Compares the main choices and the engine name only; the server, simulated batch and term
    // replacement options are not looked at.
    auto same_as_defaults = [&](const PRETRANSLATE_OPTIONS& options) {
        return options.use_terms == defaults.use_terms && options.use_rules == defaults.use_rules &&
               options.use_exact_match == defaults.use_exact_match &&
               options.use_similar_match == defaults.use_similar_match && options.use_mt == defaults.use_mt &&
               options.engine_name.empty();
    };
    {
        PRETRANSLATE_OPTIONS options;
        CPretranslateSettingsDlg dialog(nullptr, options, two_engines);
        testing::CDialogScript script;
        script.press(wxID_CANCEL, [](wxDialog& shown) { click_box(shown, ID_PRETRANSLATE_MT); });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        EXPECT_TRUE(same_as_defaults(options));
    }
    // Machine translation ticked, then the key with the focus on that box: Escape cancels, and
    // Enter confirms instead of toggling the box.
    auto run_with_key = [](PRETRANSLATE_OPTIONS& options, int key) {
        CPretranslateSettingsDlg dialog(nullptr, options, two_engines);
        testing::CDialogScript script;
        script.then([key](wxDialog& shown) {
            // Deferred so that the key arrives once the modal loop runs; wxID_NONE keeps the
            // dialog open until then. The key is copied, as the callback outlives the call that
            // receives it.
            shown.CallAfter([&shown, key] {
                click_box(shown, ID_PRETRANSLATE_MT);
                send_dialog_key(shown, box(shown, ID_PRETRANSLATE_MT), key);
                if (shown.IsModal()) shown.EndModal(wxID_ABORT);  // the key did nothing
            });
            return wxID_NONE;
        });
        return dialog.ShowModal();
    };
    PRETRANSLATE_OPTIONS escaped;
    EXPECT_EQ(run_with_key(escaped, WXK_ESCAPE), wxID_CANCEL);
    EXPECT_TRUE(same_as_defaults(escaped));
    PRETRANSLATE_OPTIONS entered;
    EXPECT_EQ(run_with_key(entered, WXK_RETURN), wxID_OK);
    // The click set the box to 1. Had Enter toggled the focused box, this would be 0.
    EXPECT_EQ(entered.use_mt, 1);
    EXPECT_EQ(entered.engine_name, "local");
}

}  // namespace
}  // namespace qelt
