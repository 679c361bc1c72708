/*
 * Runs the alignment dialogs as real windows over a parent frame and checks what they hand back.
 * Since a modal dialog blocks its caller, a test first queues its steps in a CDialogScript, then
 * opens the dialog, and the steps run in order as dialogs and message boxes appear. A step that
 * needs several actions in one dialog posts them with CallAfter and returns wxID_NONE, which
 * leaves the dialog open until the posted code ends it. Afterwards the test compares the returned
 * options or texts and often script.asked, which lists the windows in order as title, bar and
 * message.
 */
#include "alignview/align_option_dialogs.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/splitter.h>
#include <wx/stc/stc.h>

#include <optional>
#include <string>
#include <vector>

#include "alignview/bilingual_editor_dlg.h"
#include "alignview/import_bilingual_dlg.h"
#include "grid/grid_resources.h"
#include "project/project_file.h"
#include "testing/dialog_script.h"
#include "testing/glyph_check.h"
#include "testing/language_ids.h"
#include "testing/temp_dir.h"
#include "testing/ui.h"
#include "text/language_support.h"

namespace qelt {
namespace {

using TEXTS = std::vector<std::string>;

using testing::CHINESE;
using testing::ENGLISH;

// The cast gives null for a control of another class as well as for an unknown id, so the
// expectation covers both and names the id.
template <typename T>
T& control(wxDialog& dialog, int id) {
    auto* found = dynamic_cast<T*>(dialog.FindWindow(id));
    EXPECT_NE(found, nullptr) << "control " << id;
    return *found;
}

// SetValue sends no checkbox event, so the dialog sees the new state when it reads the box, not
// through a click handler.
void tick(wxDialog& dialog, int id, bool on) {
    control<wxCheckBox>(dialog, id).SetValue(on);
}

// A dialog still open after a test's clicks ends with wxID_ABORT, so the test fails instead of waiting.
void end_if_open(wxDialog& dialog) {
    // EndModal may be called just on a dialog that is running modally; one that has already ended
    // must keep its own result.
    if (dialog.IsModal())
        dialog.EndModal(wxID_ABORT);
}

// Escape as the toolkit hands it to a dialog; a dialog that stays open is ended with wxID_ABORT,
// so a test fails instead of waiting.
void press_escape(wxDialog& dialog) {
    wxKeyEvent hook(wxEVT_CHAR_HOOK);
    hook.m_keyCode = WXK_ESCAPE;
    hook.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(hook);
    // Lets the events that the key set off run first; otherwise a dialog about to close could be
    // taken for one that ignored Escape.
    testing::pump_events();
    end_if_open(dialog);
}

// The leading :: is needed because inside qelt a plain testing means the helpers' namespace
// qelt::testing.
class AlignDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        project_ = new_project_file(PROJECT_ALIGNMENT, ENGLISH, CHINESE);
        project_->source_language_support = get_language_support(ENGLISH);
        project_->target_language_support = get_language_support(CHINESE);
        frame_ = new wxFrame(nullptr, wxID_ANY, "dialogs", wxDefaultPosition, wxSize(900, 600));
        // The frame is shown and its events are handled before a test starts, so dialogs centre on
        // a window that has its place on the screen.
        frame_->Show();
        testing::pump_events();
    }
    void TearDown() override {
        // A top-level window is deleted later from the event loop, not by Destroy itself; pumping
        // events here keeps the frame from living on into the next test.
        frame_->Destroy();
        testing::pump_events();
    }

    std::unique_ptr<CProjectFile> project_;
    // Freed through Destroy in TearDown, as wxWidgets requires for windows, hence a plain pointer.
    wxFrame* frame_ = nullptr;
};

TEST_F(AlignDialogsTest, AlignOptionsStartClearedAndHandBackWhatIsTicked) {
    testing::CDialogScript script;
    // The function runs while the dialog is shown and before the button is pressed, so it sees the
    // starting state and its ticks count for the answer.
    script.press(wxID_OK, [](wxDialog& dialog) {
        EXPECT_FALSE(control<wxCheckBox>(dialog, 1001).GetValue());
        EXPECT_FALSE(control<wxCheckBox>(dialog, 1002).GetValue());
        tick(dialog, 1001, true);
        tick(dialog, 1002, true);
    });
    // Box 1001 was ticked in the first round and must be clear again. Ticking 1002 alone also
    // tells the two boxes apart: the second answer has allow_merge without use_dictionary.
    script.press(wxID_OK, [](wxDialog& dialog) {
        EXPECT_FALSE(control<wxCheckBox>(dialog, 1001).GetValue());
        tick(dialog, 1002, true);
    });
    // One dialog asked again, as the grid keeps it.
    CGetAlignOptionsDlg dialog(frame_);
    const std::optional<ALIGN_RUN_OPTIONS> first = dialog.ask();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->use_dictionary);
    EXPECT_TRUE(first->allow_merge);
    const std::optional<ALIGN_RUN_OPTIONS> second = dialog.ask();
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->use_dictionary);
    EXPECT_TRUE(second->allow_merge);
    script.answer(wxID_CANCEL);
    // Cancel gives an empty optional, not a set of cleared options.
    EXPECT_FALSE(dialog.ask());
    EXPECT_EQ(script.asked, (TEXTS{"对齐选项|", "对齐选项|", "对齐选项|"}));
}

// The grid keeps its options dialog: asked after the window moved, it shows over the window's new place.
TEST_F(AlignDialogsTest, AKeptAlignOptionsDialogShowsOverWhereItsWindowIsNow) {
    CGetAlignOptionsDlg dialog(frame_);
    // The two places lie 350 and 400 pixels apart, far more than the tolerance of 20, so a dialog
    // that stayed where it was first shown fails in the second round.
    for (const wxPoint at : {wxPoint(0, 0), wxPoint(350, 400)}) {
        SCOPED_TRACE(at.x);
        frame_->Move(at);
        testing::pump_events();
        testing::CDialogScript script;
        // A value far outside the tolerance, so the test also fails if the measuring step does not
        // run.
        wxPoint offset(-1000, -1000);
        script.press(wxID_CANCEL, [&](wxDialog& shown) {
            const wxPoint parent_centre = frame_->GetScreenRect().GetPosition() + frame_->GetSize() / 2;
            // The dialog's centre less the frame's centre, taken while the dialog is on the
            // screen: (0, 0) means exactly centred.
            offset = shown.GetScreenRect().GetPosition() + shown.GetSize() / 2 - parent_centre;
        });
        EXPECT_FALSE(dialog.ask());
        EXPECT_LE(std::abs(offset.x), 20);
        EXPECT_LE(std::abs(offset.y), 20);
    }
}

TEST_F(AlignDialogsTest, ExportOptionsGoInAndOutAndAMemoryHidesTheOrder) {
    testing::CDialogScript script;
    script.press(wxID_OK, [](wxDialog& dialog) {
        EXPECT_FALSE(control<wxCheckBox>(dialog, 1001).GetValue());
        EXPECT_TRUE(control<wxCheckBox>(dialog, 1002).GetValue());
        EXPECT_TRUE(control<wxCheckBox>(dialog, 1003).IsShown());
        // Boxes 1001 and 1003 start from the opposite of what is expected back, while 1002 is left
        // alone to show that its preset tick comes through.
        tick(dialog, 1001, true);
        tick(dialog, 1003, true);
    });
    const std::optional<ALIGN_EXPORT_OPTIONS> file = ask_export_options(frame_, file_export_options());
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->confirmed_only);
    EXPECT_TRUE(file->skip_errors);
    EXPECT_TRUE(file->keep_order);

    script.press(wxID_OK, [](wxDialog& dialog) {
        EXPECT_FALSE(control<wxCheckBox>(dialog, 1003).IsShown());
        // Ticked although hidden: the answer for a memory must not take an order from a box the
        // user cannot see. Clearing 1002 in the same step shows that the visible boxes are still
        // read.
        tick(dialog, 1003, true);
        tick(dialog, 1002, false);
    });
    const std::optional<ALIGN_EXPORT_OPTIONS> memory = ask_export_options(frame_, memory_export_options());
    ASSERT_TRUE(memory);
    EXPECT_FALSE(memory->keep_order);
    EXPECT_FALSE(memory->skip_errors);
    EXPECT_EQ(script.asked, (TEXTS{"导出选项|", "导出选项|"}));
}

TEST_F(AlignDialogsTest, SegmentOptionsWithoutACurrentRowOfferOnlyTheWholeFile) {
    testing::CDialogScript script;
    script.press(wxID_OK, [](wxDialog& dialog) {
        EXPECT_FALSE(control<wxRadioButton>(dialog, 1001).IsEnabled());
        EXPECT_TRUE(control<wxRadioButton>(dialog, 1002).GetValue());
        EXPECT_TRUE(control<wxCheckBox>(dialog, 1003).GetValue());
    });
    // The first value tells whether there is a current row. SEGMENT_UNCHOSEN leaves the scope to
    // the dialog, which takes the whole file without such a row and the region with one.
    std::optional<SEGMENT_OPTIONS> options = ask_segment_options(frame_, {false, SEGMENT_UNCHOSEN, true});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->scope, SEGMENT_ALL);
    EXPECT_TRUE(options->align_after_split);

    script.press(wxID_OK, [](wxDialog& dialog) {
        EXPECT_TRUE(control<wxRadioButton>(dialog, 1001).GetValue());
        tick(dialog, 1003, false);
    });
    options = ask_segment_options(frame_, {true, SEGMENT_UNCHOSEN, true});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->scope, SEGMENT_REGION);
    EXPECT_FALSE(options->align_after_split);
}

TEST_F(AlignDialogsTest, GlyphCheckFindsCharactersNoFontDraws) {
    const wxFont font = frame_->GetFont();
    // Tests the checker itself, since the other tests rely on its empty answer. The next check
    // puts one character that cannot be drawn between two that can, and just that one must be
    // reported.
    EXPECT_EQ(testing::missing_glyphs(font, wxString::FromUTF8("导入文件 Import")), std::u32string());
    // A private-use character of the last plane: no font here draws it.
    EXPECT_EQ(testing::missing_glyphs(font, wxString::FromUTF8("对\U0010FFFD齐")), std::u32string(U"\U0010FFFD"));
}

TEST_F(AlignDialogsTest, EveryButtonHasAnAccessKeyEveryLabelItsGlyphsAndEscapeCancels) {
    // The dialogs are made on the heap because Destroy deletes them at the end of the round.
    for (const auto& make : std::vector<std::function<wxDialog*()>>{
             [&] { return new CGetAlignOptionsDlg(frame_); },
             [&] { return new CGetExportAlignFileOptionDlg(frame_, file_export_options()); },
             [&] { return new CGetSegmentOptionDlg(frame_, {true, SEGMENT_UNCHOSEN, true}); }}) {
        wxDialog* dialog = make();
        EXPECT_EQ(testing::labels_missing_glyphs(*dialog), TEXTS{});
        for (wxWindow* child : dialog->GetChildren()) {
            // An ampersand in the label marks the letter that works as the access key.
            if (auto* button = dynamic_cast<wxButton*>(child)) {
                EXPECT_NE(button->GetLabel().Find('&'), wxNOT_FOUND) << button->GetLabel().utf8_string();
            }
        }
        testing::CDialogScript script;
        // Posted, so that Escape arrives once the dialog's modal loop is running. ShowModal then
        // returns wxID_CANCEL if the dialog took the key, and wxID_ABORT if press_escape had to
        // end it.
        script.then([](wxDialog& shown) {
            shown.CallAfter([&shown] { press_escape(shown); });
            return wxID_NONE;
        });
        EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
        dialog->Destroy();
    }
}

TEST_F(AlignDialogsTest, BilingualEditorCutsTrailingWhiteSpaceAndRefusesAnEmptyTarget) {
    std::string source = "  Source text.";
    std::string target = "译文。";
    testing::CDialogScript script;
    script.then([&](wxDialog& dialog) {
        auto& editor = static_cast<CBilanguageEditorDlg&>(dialog);
        EXPECT_EQ(editor.source_editor().GetText().utf8_string(), "  Source text.");
        EXPECT_EQ(editor.target_editor().GetText().utf8_string(), "译文。");
        // Both clicks on OK happen in this one posted function. The first meets a target of white
        // space alone, opens the message box that the queued wxID_OK answers, and must leave the
        // editor open; the second finds a text and ends it.
        dialog.CallAfter([&editor] {
            editor.source_editor().AppendText(" \r\n\t");
            editor.target_editor().SetText(" \n \r\n");
            wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
            editor.FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);
            EXPECT_TRUE(editor.IsModal());
            editor.target_editor().SetText(wxString::FromUTF8("新译文。\n"));
            editor.FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);
            end_if_open(editor);
        });
        return wxID_NONE;
    });
    script.answer(wxID_OK);
    EXPECT_TRUE(edit_bilingual_texts(frame_, source, target));
    EXPECT_EQ(script.asked, (TEXTS{"双语编辑|", "导入文件|译文没有内容。"}));
    // The trailing space, line break and tab are gone, but the two leading spaces stay: the cut is
    // at the end only.
    EXPECT_EQ(source, "  Source text.");
    EXPECT_EQ(target, "新译文。");
}

TEST_F(AlignDialogsTest, BilingualEditorHandsTheTextsBackOnCancelAndKeepsEnterAsALineBreak) {
    std::string source;
    std::string target;
    testing::CDialogScript script;
    script.then([&](wxDialog& dialog) {
        auto& editor = static_cast<CBilanguageEditorDlg&>(dialog);
        dialog.CallAfter([&editor] {
            editor.source_editor().SetFocus();
            // Return goes to the focused text editor and must become a line break there instead of
            // pressing the default button, which would end the dialog before the second sentence.
            testing::type_text(editor.source_editor(), u"One.");
            testing::send_key(editor.source_editor(), WXK_RETURN);
            testing::type_text(editor.source_editor(), u"Two.");
            EXPECT_TRUE(editor.IsModal());
            press_escape(editor);
        });
        return wxID_NONE;
    });
    // False says that the dialog was cancelled, yet the typed text still comes back through the
    // references, so a caller has to look at the result before using the texts.
    EXPECT_FALSE(edit_bilingual_texts(frame_, source, target));
    EXPECT_EQ(source, "One.\nTwo.");
    EXPECT_EQ(target, "");
}

TEST_F(AlignDialogsTest, BilingualEditorKeepsTheButtonInTheCornerAndTheSplitProportional) {
    std::string source = "Source.";
    std::string target = "译文。";
    CBilanguageEditorDlg dialog(frame_, source, target);
    dialog.Show();
    testing::pump_events();
    wxWindow* ok = dialog.FindWindow(wxID_OK);
    const wxSize client = dialog.GetClientSize();
    // The gap between the lower right corner of the button and that of the client area; it has to
    // stay the same when the window grows.
    const wxPoint corner = client - ok->GetPosition() - ok->GetSize();
    dialog.SetSize(dialog.GetSize() + wxSize(200, 160));
    testing::pump_events();
    const wxSize larger = dialog.GetClientSize();
    EXPECT_EQ(larger - ok->GetPosition() - ok->GetSize(), corner);
    // The editors lie one above the other, so the sash position is a share of the height. A sash
    // that kept its pixels would fall behind: 200 of 400 is a half, but 200 of 560 only 0.36.
    const double share = static_cast<double>(dialog.splitter().GetSashPosition()) / dialog.splitter().GetSize().y;
    EXPECT_NEAR(share, 0.5, 0.05);
    EXPECT_EQ(testing::labels_missing_glyphs(dialog), TEXTS{});
    // The text is drawn in the editor's own style font, not in the font of the labels, so it needs
    // a check of its own.
    EXPECT_EQ(testing::missing_glyphs(dialog.target_editor().StyleGetFont(wxSTC_STYLE_DEFAULT), wxString::FromUTF8("译文。")),
              std::u32string());
    testing::save_screenshot(dialog, "align_bilingual_editor");
    dialog.Hide();
}

TEST_F(AlignDialogsTest, ImportNamesTheMissingTargetAndReadsTwoFiles) {
    testing::TempDir dir;
    const auto source = dir / "source.txt";
    const auto target = dir / "target.txt";
    testing::write_file_bytes(source, "One.\nTwo.\n");
    testing::write_file_bytes(target, "一。\n二。\n");
    BILINGUAL_IMPORT_ANSWERS answers;
    testing::CDialogScript script;
    // The id, not the window: the dialog and its controls are gone when the checks below run.
    std::optional<int> focused_id;
    script.then([&](wxDialog& dialog) {
        // Runs inside run_import_dialog, which returns after the dialog has ended, so the locals
        // captured by reference are still alive. The nested file dialogs and the message box take
        // their answers from the queue below, in the order in which these clicks open them.
        dialog.CallAfter([&] {
            // Choose the source only, then confirm.
            wxCommandEvent browse(wxEVT_BUTTON, CImportBilanguageFileDlg::BROWSE_SOURCE);
            dialog.FindWindow(CImportBilanguageFileDlg::BROWSE_SOURCE)->GetEventHandler()->ProcessEvent(browse);
            tick(dialog, CImportBilanguageFileDlg::ALIGN_ON_IMPORT, false);
            tick(dialog, CImportBilanguageFileDlg::SPLIT_PARAGRAPHS, true);
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            dialog.FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
            // Gives the focus time to move before it is read; FindFocus may also find no window,
            // and then focused_id stays empty and the check below fails.
            testing::pump_events();
            if (const wxWindow* focused = wxWindow::FindFocus()) focused_id = focused->GetId();
            EXPECT_TRUE(dialog.IsModal());
            wxCommandEvent browse_target(wxEVT_BUTTON, CImportBilanguageFileDlg::BROWSE_TARGET);
            dialog.FindWindow(CImportBilanguageFileDlg::BROWSE_TARGET)->GetEventHandler()->ProcessEvent(browse_target);
            // The same OK event once more: with both files chosen it now ends the dialog.
            dialog.FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
            end_if_open(dialog);
        });
        return wxID_NONE;
    });
    script.answer(wxID_OK, source);
    script.answer(wxID_OK);
    script.answer(wxID_OK, target);
    ASSERT_TRUE(run_import_dialog(frame_, *project_, answers));
    EXPECT_EQ(script.asked, (TEXTS{"导入文件|", "导入原文|", "导入文件|未选择译文文件。", "导入译文|"}));
    // After the message the focus stands on the button that fills the gap, so the user can go on
    // from the keyboard.
    EXPECT_EQ(focused_id, CImportBilanguageFileDlg::BROWSE_TARGET);
    EXPECT_EQ(answers.source_text, "One.\nTwo.\n");
    EXPECT_EQ(answers.target_text, "一。\n二。\n");
    EXPECT_FALSE(answers.options.align_on_import);
    EXPECT_TRUE(answers.options.split_paragraph_sentences);
}

TEST_F(AlignDialogsTest, ImportOfATmxFileEndsTheDialogWithItsPairs) {
    BILINGUAL_IMPORT_ANSWERS answers;
    answers.options.use_dictionary = true;
    testing::CDialogScript script;
    script.then([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            // Set against the true already in the answers: if this road read the option boxes,
            // use_dictionary would come back false.
            tick(dialog, CImportBilanguageFileDlg::USE_DICTIONARY, false);
            wxCommandEvent click(wxEVT_BUTTON, CImportBilanguageFileDlg::IMPORT_BILINGUAL);
            dialog.FindWindow(CImportBilanguageFileDlg::IMPORT_BILINGUAL)->GetEventHandler()->ProcessEvent(click);
            end_if_open(dialog);
        });
        return wxID_NONE;
    });
    script.answer(wxID_OK, testing::test_data_dir() / "project/tmx/po2tmx_project_codes.tmx");
    ASSERT_TRUE(run_import_dialog(frame_, *project_, answers));
    // The name comes without its folder.
    EXPECT_EQ(answers.imported_file_name, u"po2tmx_project_codes.tmx");
    ASSERT_FALSE(answers.imported_pairs.empty());
    EXPECT_EQ(answers.imported_pairs.front(), (TEXT_PAIR{"Open file", "打开文件"}));
    // The option boxes are not read on this road.
    EXPECT_TRUE(answers.options.use_dictionary);
}

TEST_F(AlignDialogsTest, ClipboardImportSplitsTheLanguagesForReview) {
    {
        // The locker holds the clipboard until the end of this block; it must be released before
        // the import dialog opens the clipboard itself.
        wxClipboardLocker locker;
        ASSERT_TRUE(!!locker);
        // The clipboard takes ownership of the data object, so it is not deleted here.
        wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8("Hello world.\n你好，世界。\nGood night.\n晚安。")));
    }
    BILINGUAL_IMPORT_ANSWERS answers;
    testing::CDialogScript script;
    script.press(CImportBilanguageFileDlg::FROM_CLIPBOARD);
    script.then([](wxDialog& dialog) {
        auto& editor = static_cast<CBilanguageEditorDlg&>(dialog);
        EXPECT_EQ(editor.source_editor().GetText().utf8_string(), "Hello world.\nGood night.");
        EXPECT_EQ(editor.target_editor().GetText().utf8_string(), "你好，世界。\n晚安。");
        return wxID_OK;
    });
    EXPECT_TRUE(run_import_dialog(frame_, *project_, answers));
    EXPECT_EQ(answers.source_text, "Hello world.\nGood night.");
    EXPECT_EQ(answers.target_text, "你好，世界。\n晚安。");
    // Confirming the review also ends the import dialog: the pressed button did not leave it open.
    EXPECT_EQ(script.stayed_open, 0);
}

TEST_F(AlignDialogsTest, AnEmptyClipboardHasNothingToPaste) {
    {
        wxClipboardLocker locker;
        ASSERT_TRUE(!!locker);
        // An empty text instead of a cleared clipboard, so the dialog finds a text there but
        // nothing in it.
        wxTheClipboard->SetData(new wxTextDataObject(wxString()));
    }
    BILINGUAL_IMPORT_ANSWERS answers;
    testing::CDialogScript script;
    script.press(CImportBilanguageFileDlg::FROM_CLIPBOARD);
    script.answer(wxID_OK);
    EXPECT_FALSE(run_import_dialog(frame_, *project_, answers));
    EXPECT_EQ(script.asked, (TEXTS{"导入文件|", "导入文件|没有可粘贴的内容。"}));
    // The message closes alone, and the import dialog is still there behind it, so the user could
    // choose files instead.
    EXPECT_EQ(script.stayed_open, 1);
}

TEST_F(AlignDialogsTest, ImportDialogOnScreen) {
    BILINGUAL_IMPORT_ANSWERS answers;
    CImportBilanguageFileDlg dialog(frame_, *project_, answers);
    // Shown without a modal loop, so the test can look at it and take the picture directly,
    // without a script.
    dialog.Show();
    testing::pump_events();
    // Fresh answers give the preset state: aligning on import is on, the dictionary is off.
    EXPECT_TRUE(control<wxCheckBox>(dialog, CImportBilanguageFileDlg::ALIGN_ON_IMPORT).GetValue());
    EXPECT_FALSE(control<wxCheckBox>(dialog, CImportBilanguageFileDlg::USE_DICTIONARY).GetValue());
    EXPECT_EQ(testing::labels_missing_glyphs(dialog), TEXTS{});
    EXPECT_FALSE(testing::save_screenshot(dialog, "align_import_dialog").empty());
    dialog.Hide();
}

}  // namespace
}  // namespace qelt
