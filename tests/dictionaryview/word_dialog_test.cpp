// The word dialog under the real toolkit: the checks of its three fields, the buttons of each
// mode, the delete question, the keys, and the form over a dictionary record.
#include "dictionaryview/word_dialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include <set>

#include "project/dictionary_database.h"
#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/display_keys.h"
#include "testing/ui.h"

namespace qelt {
namespace {

// Finds the control by its window id. The cast makes a control of another kind under that id count
// as missing, and the expectation then prints the id.
wxTextCtrl& field(wxWindow& dialog, int id) {
    auto* found = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
    EXPECT_NE(found, nullptr) << id;
    return *found;
}

// Hands the button event straight to the handler, so the dialog has reacted by the time this
// returns and neither mouse nor focus is involved. When the mode has no button with the id, the
// dialog itself stands in as the source; that is how wxID_OK can be sent to a dialog that shows no
// OK button.
void click(wxWindow& dialog, int id) {
    wxWindow* button = dialog.FindWindow(id);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button != nullptr ? button : &dialog);
    (button != nullptr ? button : &dialog)->GetEventHandler()->ProcessEvent(event);
}

// ChangeValue sets a text without sending wxEVT_TEXT, so filling the form triggers no text-change
// handlers. The code is taken as typed text from the last parameter; info.part_of_speech is not
// used here.
void fill(wxWindow& dialog, const WORD_INFO& info, std::string_view part_of_speech) {
    field(dialog, ID_WORD_FIELD).ChangeValue(wxString::FromUTF8(info.word));
    field(dialog, ID_TRANSLATION_FIELD).ChangeValue(wxString::FromUTF8(info.translation));
    field(dialog, ID_PART_OF_SPEECH_FIELD).ChangeValue(wxString::FromUTF8(part_of_speech.data(), part_of_speech.size()));
}

// What one modal run did: how it ended, the boxes it asked, and the field that had the focus
// when the actions were done (0 when none of the three).
struct RUN {
    // The value ShowModal returned. wxID_CANCEL alone does not tell whether the dialog cancelled
    // itself or run_modal ended it; stayed_open tells the two apart.
    int ended = 0;
    std::vector<std::string> asked;
    bool stayed_open = false;
    int focused_field = 0;
};

// Runs the dialog modally, does the actions inside its loop and cancels it when it is still open
// afterwards; message boxes take the answers in order.
RUN run_modal(wxDialog& dialog, std::function<void(wxDialog&)> act, std::vector<int> answers = {}) {
    testing::CDialogScript script;
    RUN run;
    // The step is gone once the dialog runs: the call after it holds its own pointers.
    script.then([run = &run, act = &act](wxDialog& shown) {
        // The step runs before the modal loop does. CallAfter queues the actions, so they run
        // inside that loop, where the dialog can really end and message boxes can nest.
        shown.CallAfter([run, act, dialog = &shown] {
            (*act)(*dialog);
            // Lets pending focus events settle before the focus is read.
            testing::pump_events();
            if (const wxWindow* focus = wxWindow::FindFocus()) run->focused_field = focus->GetId();
            // EndModal may be called only while the dialog is modal, so an accepted dialog is left
            // alone here. One still open has to be ended, or ShowModal would never return.
            if (dialog->IsModal()) {
                run->stayed_open = true;
                dialog->EndModal(wxID_CANCEL);
            }
        });
        // wxID_NONE leaves the dialog running for the queued call instead of ending it.
        return wxID_NONE;
    });
    // Queued after the step for the dialog itself, because the script is used up in the order
    // things appear: first the dialog, then its message boxes.
    for (const int answer : answers) script.answer(answer);
    run.ended = dialog.ShowModal();
    run.asked = script.asked;
    // The first entry is the dialog itself, recorded as its title and an empty message. Without it
    // only the message boxes remain.
    run.asked.erase(run.asked.begin());
    return run;
}

TEST(WordDialog, FormChecksTheFieldsInOrder) {
    struct Case {
        const char* name;
        WORD_INFO typed;
        std::string_view part_of_speech;
        std::string message;  // empty: accepted
        int focused_field;
        // The code expected in values(), compared for accepted rows only.
        std::uint16_t code;
    };
    // Each rejected row has exactly one bad field, so the message and the focus can be tied to it.
    // Among the accepted rows, "ADJ" and "adj." both give 17, which shows that case and the final
    // dot do not matter, and a code of one space counts as none and gives 0.
    const Case cases[] = {
        {"spaces as word", {" \t ", "苹果"}, "", "词语未输入。", ID_WORD_FIELD, 0},
        {"no translation", {"apple", "  "}, "", "译文未输入。", ID_TRANSLATION_FIELD, 0},
        {"capitals without the dot", {"apple", "苹果"}, "ADJ", "", 0, 17},
        {"with the dot", {"apple", "苹果"}, "adj.", "", 0, 17},
        {"unknown code", {"apple", "苹果"}, "np.", "不正确的词性代码。", ID_PART_OF_SPEECH_FIELD, 0},
        {"unknown code without the dot", {"apple", "苹果"}, "np", "不正确的词性代码。", ID_PART_OF_SPEECH_FIELD, 0},
        {"no code", {" apple ", " 苹果\t"}, " ", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEditWordInfoDlg dialog(nullptr, WORD_DIALOG_FORM, "增加词语", {});
        // Capturing by reference works because run_modal returns only after the modal loop, and
        // with it the queued call, has ended.
        const RUN run = run_modal(dialog, [&](wxDialog& shown) {
            fill(shown, c.typed, c.part_of_speech);
            click(shown, wxID_OK);
        });
        if (c.message.empty()) {
            EXPECT_EQ(run.ended, wxID_OK);
            EXPECT_TRUE(run.asked.empty());
            // The accepted rows differ only in blanks around the same two texts, so one pair of
            // constants serves them: " apple " must come out as "apple" and " 苹果\t" as "苹果".
            EXPECT_EQ(dialog.values().word, "apple");
            EXPECT_EQ(dialog.values().translation, "苹果");
            EXPECT_EQ(dialog.values().part_of_speech, c.code);
            continue;
        }
        EXPECT_TRUE(run.stayed_open);
        // A box is recorded as title, bar and message. Comparing the whole list also proves that
        // one press of OK raised a single box.
        EXPECT_EQ(run.asked, std::vector<std::string>{"增加词语|" + c.message});
        EXPECT_EQ(run.focused_field, c.focused_field);
    }
}

// Every button of both button rows can be pressed from the keyboard.
TEST(WordDialog, EveryButtonHasAnAccessKey) {
    // The dialogs are only constructed, never shown; the labels can be read without a modal loop.
    // The letter after & in a label is its access key.
    CEditWordInfoDlg form(nullptr, WORD_DIALOG_FORM, "词语定义", WORD_INFO{"apple", "苹果", 0});
    EXPECT_EQ(testing::control_labels(form, {wxID_OK, wxID_CANCEL}), (std::vector<std::string>{"确定(&O)", "取消(&C)"}));
    CEditWordInfoDlg known(nullptr, WORD_DIALOG_KNOWN_WORD, "词语定义", WORD_INFO{"apple", "苹果", 0});
    EXPECT_EQ(testing::control_labels(known, {ID_WORD_DELETE, ID_WORD_CHANGE, ID_WORD_ADD}),
              (std::vector<std::string>{"删除(&D)", "修改(&M)", "增加(&A)"}));
}

// The keyboard alone, through the display: Tab goes round every field and every enabled button
// of the mode, and Space presses the button it reaches.
TEST(WordDialog, TabReachesEveryFieldAndButtonAndSpacePressesIt) {
    struct Case {
        const char* name;
        WORD_DIALOG_MODE mode;
        std::vector<int> reached;
        // These are passed to the tab walk as well, so a stop on one of them would land in the
        // reached set and fail the comparison.
        std::vector<int> disabled;  // never reached
        int pressed;
    };
    const Case cases[] = {
        {"form", WORD_DIALOG_FORM, {ID_WORD_FIELD, ID_TRANSLATION_FIELD, ID_PART_OF_SPEECH_FIELD, wxID_OK, wxID_CANCEL},
         {}, wxID_CANCEL},
        {"known word", WORD_DIALOG_KNOWN_WORD,
         {ID_TRANSLATION_FIELD, ID_PART_OF_SPEECH_FIELD, ID_WORD_DELETE, ID_WORD_CHANGE, ID_WORD_ADD}, {}, ID_WORD_CHANGE},
        {"new word", WORD_DIALOG_NEW_WORD, {ID_TRANSLATION_FIELD, ID_PART_OF_SPEECH_FIELD, ID_WORD_ADD},
         {ID_WORD_DELETE, ID_WORD_CHANGE}, ID_WORD_ADD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEditWordInfoDlg dialog(nullptr, c.mode, "词语定义", WORD_INFO{"apple", "苹果", 0});
        std::set<int> reached;
        testing::CDialogScript script;
        script.then([&](wxDialog& shown) {
            shown.CallAfter([&] {
                std::vector<wxWindow*> controls;
                for (const std::vector<int>* ids : {&c.reached, &c.disabled})
                    for (const int id : *ids) controls.push_back(shown.FindWindow(id));
                // Twice the number of controls, so the walk gets past a full round wherever the
                // focus starts. Each of the three modes lists five controls, which makes ten
                // presses.
                const int presses = 2 * static_cast<int>(controls.size());
                for (const wxWindow* control : testing::tab_through_display(shown, controls, presses))
                    if (control != nullptr) reached.insert(control->GetId());
                // The second walk is given the button to press as its target, because Space goes
                // to whatever control has the focus.
                testing::tab_through_display(shown, controls, presses, shown.FindWindow(c.pressed));
                wxUIActionSimulator().Char(WXK_SPACE);
                // The key travels through the display and arrives later as an event, so the end of
                // the dialog has to be waited for.
                testing::pump_until([&] { return !shown.IsModal(); }, std::chrono::seconds(5));
                // wxID_ABORT is no row's expected button. A Space that did not work therefore
                // fails the check on the ShowModal result instead of hanging the test.
                if (shown.IsModal()) shown.EndModal(wxID_ABORT);
            });
            return wxID_NONE;
        });
        EXPECT_EQ(dialog.ShowModal(), c.pressed);
        // Equality checks both directions: each listed control was reached, and no disabled one
        // was.
        EXPECT_EQ(reached, std::set<int>(c.reached.begin(), c.reached.end()));
    }
}

TEST(WordDialog, NewWordOffersOnlyAddAndEnterDoesNothing) {
    WORD_INFO info{"apple", "", 0};
    testing::CDialogScript script;
    script.then([](wxDialog& dialog) {
        dialog.CallAfter([&dialog] {
            EXPECT_EQ(dialog.GetTitle().utf8_string(), "词语定义");
            EXPECT_FALSE(dialog.FindWindow(ID_WORD_DELETE)->IsEnabled());
            EXPECT_FALSE(dialog.FindWindow(ID_WORD_CHANGE)->IsEnabled());
            EXPECT_TRUE(dialog.FindWindow(ID_WORD_ADD)->IsEnabled());
            EXPECT_FALSE(field(dialog, ID_WORD_FIELD).IsEditable());
            // With no default button, Enter has nothing to press; the wxID_OK event sent next must
            // leave the dialog open too.
            EXPECT_EQ(dialog.GetDefaultItem(), nullptr);
            click(dialog, wxID_OK);  // what Enter sends
            EXPECT_TRUE(dialog.IsModal());
            // The first press is refused because the translation is still empty. The second one,
            // after both fields are filled, ends the dialog.
            click(dialog, ID_WORD_ADD);
            EXPECT_TRUE(dialog.IsModal()) << "no translation yet";
            field(dialog, ID_TRANSLATION_FIELD).ChangeValue(wxString::FromUTF8("苹果"));
            field(dialog, ID_PART_OF_SPEECH_FIELD).ChangeValue("n.");
            click(dialog, ID_WORD_ADD);
        });
        return wxID_NONE;
    });
    // The result 1 stands for "add"; the known-word test below lists the other results.
    EXPECT_EQ(show_word_info_dialog(info, "词语定义", WORD_DIALOG_NEW_WORD), 1);
    // The dialog's own entry is kept here, so the list starts with the bare title, followed by the
    // one refusal.
    EXPECT_EQ(script.asked, (std::vector<std::string>{"词语定义|", "词语定义|译文未输入。"}));
    EXPECT_EQ(info.translation, "苹果");
    EXPECT_NE(info.part_of_speech, 0);
}

// In each row a new translation is typed first. It must reach the caller's WORD_INFO only for
// "change" (2) and "add" (1). Deleting (3) and closing (0) leave "苹果" in place.
TEST(WordDialog, KnownWordEndsWithItsButtonsAndKeepsValuesWhenClosed) {
    struct Case {
        const char* name;
        std::function<void(wxDialog&)> act;
        std::vector<int> answers;
        int result;
        std::string translation;
        std::vector<std::string> asked;
    };
    const auto type_and = [](int button) {
        // The id is captured by value because the returned function is called long after type_and
        // has returned.
        return [button](wxDialog& dialog) {
            field(dialog, ID_TRANSLATION_FIELD).ChangeValue(wxString::FromUTF8("梨"));
            click(dialog, button);
        };
    };
    const Case cases[] = {
        {"change", type_and(ID_WORD_CHANGE), {}, 2, "梨", {}},
        {"add", type_and(ID_WORD_ADD), {}, 1, "梨", {}},
        {"delete answered yes", type_and(ID_WORD_DELETE), {wxID_YES}, 3, "苹果", {"词语定义|确认删除所选词语?"}},
        {"delete answered no", type_and(ID_WORD_DELETE), {wxID_NO}, 0, "苹果", {"词语定义|确认删除所选词语?"}},
        {"delete cancelled", type_and(ID_WORD_DELETE), {wxID_CANCEL}, 0, "苹果", {"词语定义|确认删除所选词语?"}},
        {"escape", [](wxDialog& dialog) {
             field(dialog, ID_TRANSLATION_FIELD).ChangeValue(wxString::FromUTF8("梨"));
             // wxWidgets dialogs look for Escape in their wxEVT_CHAR_HOOK handler, so the key is
             // sent as that event.
             testing::send_char_hook(field(dialog, ID_TRANSLATION_FIELD), WXK_ESCAPE);
         }, {}, 0, "苹果", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WORD_INFO info{"apple", "苹果", 0};
        testing::CDialogScript script;
        bool stayed_open = false;
        // The queued call outlives this step, so it gets copies of the pointers and not references
        // to the step's own captures.
        script.then([act = &c.act, stayed_open = &stayed_open](wxDialog& dialog) {
            dialog.CallAfter([act, stayed_open, shown = &dialog] {
                (*act)(*shown);
                if (!shown->IsModal()) return;
                *stayed_open = true;
                shown->EndModal(wxID_CANCEL);
            });
            return wxID_NONE;
        });
        for (const int answer : c.answers) script.answer(answer);
        EXPECT_EQ(show_word_info_dialog(info, "词语定义", WORD_DIALOG_KNOWN_WORD), c.result);
        EXPECT_EQ(info.translation, c.translation);
        script.asked.erase(script.asked.begin());
        EXPECT_EQ(script.asked, c.asked);
        // Only a refused delete question leaves the dialog open, and the queued call then cancels
        // it, which gives result 0. Escape also gives 0 but closes the dialog by itself. Building
        // a std::string makes the comparison go by text and not by pointer.
        EXPECT_EQ(stayed_open, c.name == std::string("delete answered no") || c.name == std::string("delete cancelled"));
    }
}

TEST(WordDialog, CtrlLLowerCasesTheWordAndTheTranslation) {
    CEditWordInfoDlg dialog(nullptr, WORD_DIALOG_FORM, "增加词语", {"New York", "Big APPLE", 0});
    // Shown without a modal loop, so the test pumps the events itself and goes on using the dialog
    // afterwards.
    dialog.Show();
    testing::pump_events();
    for (const int id : {ID_WORD_FIELD, ID_TRANSLATION_FIELD}) testing::send_key(field(dialog, id), 'L', false, true);
    EXPECT_EQ(field(dialog, ID_WORD_FIELD).GetValue(), "new york");
    EXPECT_EQ(field(dialog, ID_TRANSLATION_FIELD).GetValue(), "big apple");
    // The shortcut must change the texts only and not end the dialog.
    EXPECT_TRUE(dialog.IsShown());
    testing::save_screenshot(dialog, "word_dialog_form");
}

TEST(WordDialog, ShowsThePartOfSpeechAbbreviationAndFocusesTheTranslationOfAFixedWord) {
    // The reverse of the form test: there "adj." was read as 17, here 17 is written as "adj.".
    CEditWordInfoDlg dialog(nullptr, WORD_DIALOG_KNOWN_WORD, "词语定义", {"apple", "苹果", 17});
    dialog.Show();
    testing::pump_events();
    EXPECT_EQ(field(dialog, ID_PART_OF_SPEECH_FIELD).GetValue(), "adj.");
    // The word cannot be edited in this mode, so the translation is the first field that takes
    // typing.
    EXPECT_EQ(wxWindow::FindFocus(), &field(dialog, ID_TRANSLATION_FIELD));
    testing::save_screenshot(dialog, "word_dialog_known_word");
}

TEST(WordDialog, RecordChangesOnlyWhenTheFormIsAccepted) {
    CDynamicDictionaryDatabase dictionary;
    ASSERT_TRUE(dictionary.add_word("apple", "苹果", false, 0, false));
    // A copy, so editing it leaves the dictionary's own entry untouched.
    DYNAMIC_DICTIONARY_RECORD record = dictionary.entries.front();

    // A translation that passed its check before the code failed is not kept after cancelling.
    CEditWordInfoDlg* shown = nullptr;
    testing::CDialogScript script;
    script.then([&shown](wxDialog& dialog) {
        shown = dynamic_cast<CEditWordInfoDlg*>(&dialog);
        dialog.CallAfter([&dialog] {
            EXPECT_EQ(field(dialog, ID_WORD_FIELD).GetValue(), "apple");
            // The translation is valid and the code is not. OK is therefore refused after the
            // translation has passed, and the cancel that follows must discard "梨" again.
            fill(dialog, {"apple", "梨", 0}, "np.");
            click(dialog, wxID_OK);
            click(dialog, wxID_CANCEL);
        });
        return wxID_NONE;
    });
    EXPECT_FALSE(edit_record(dictionary, record, "增加词语"));
    // Only the address is looked at, to show that edit_record opened this class of dialog.
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(record.translation_text(), "苹果");

    script.press(wxID_OK, [](wxDialog& dialog) { fill(dialog, {"green apple", "青苹果", 0}, "n."); });
    ASSERT_TRUE(edit_record(dictionary, record, "增加词语"));
    std::string word;
    // The record holds word ids and not text, so its words are spelled out through the dictionary.
    dictionary.source_text(word, record);
    EXPECT_EQ(word, "green apple");
    EXPECT_EQ(record.translation_text(), "青苹果");
    EXPECT_NE(record.part_of_speech, 0);
    EXPECT_EQ(dictionary.entries.size(), 1U) << "the caller inserts the record";

}

}  // namespace
}  // namespace qelt
