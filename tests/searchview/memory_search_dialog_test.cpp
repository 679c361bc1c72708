/*
 * Drives the memory search dialog as a user would and checks the hits it lists, its messages, its
 * layout and its keys. ShowModal blocks, so a test first queues what is to happen in the dialog
 * script. The script is handed the dialog as it opens and posts the typing and clicking into its
 * event loop. The checks then run inside that loop, or after ShowModal has returned.
 */
#include "searchview/memory_search_dialog.h"

#include "base/tick_source.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "project/tm_database.h"
#include "search/memory_records.h"
#include "testing/dialog_script.h"
#include "testing/glyph_check.h"
#include "testing/progress_window.h"
#include "testing/ui.h"
#include "testing/window_steps.h"
#include "textcore/utf8.h"
#include "widgets/progress_dialog.h"
#include "widgets/rich_text_inplace_editor.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <mutex>
#include <shared_mutex>
#include <string>
#include <tuple>
#include <vector>

namespace qelt {
namespace {

using testing::add_data_file;
using testing::add_records;
using testing::TRIPLE;

// The handler runs before this returns, so a caller can read the hits in its next statement.
void click(wxWindow& button) {
    wxCommandEvent event(wxEVT_BUTTON, button.GetId());
    event.SetEventObject(&button);
    button.GetEventHandler()->ProcessEvent(event);
}

// The cast is to a reference, so a control of another type throws instead of giving a null
// pointer.
wxTextCtrl& edit(wxDialog& dialog, int id) { return dynamic_cast<wxTextCtrl&>(*dialog.FindWindow(id)); }

std::vector<std::string> sources(const CTMSearchDlg& dialog) {
    std::vector<std::string> texts;
    for (const TM_SEARCH_MATCH_INFO& hit : dialog.hits()) texts.push_back(wide_to_utf8(hit.source));
    return texts;
}

// An English-to-Chinese project: two data files and the project memory, one pair in all three.
class MemorySearchDialogTest : public ::testing::Test {
protected:
    // The project member is initialised before this body runs. The shared pair carries a different
    // note in each place, so a test can tell which copy was listed.
    MemorySearchDialogTest() {
        add_data_file(project->root, {{"the cat sat", "猫坐着", "first"}, {"a dog barked", "狗叫了", ""}});
        add_data_file(project->root, {{"the cat sat", "猫坐着", "second"}, {"cat food", "猫粮", ""}});
        add_records(project->memory, {{"the cat sat", "猫坐着", "project"}, {"a black cat", "黑猫", ""}});
    }
    // Runs after the test body, so a manual clock that was local to a test does not stay installed
    // for the next one.
    ~MemorySearchDialogTest() override { set_tick_source(nullptr); }

    // Types the expressions, then presses "搜索" inside the dialog's loop; the dialog stays open
    // until `then` has looked at it.
    void search(const char* source, const char* target, bool phrase, std::function<void(CTMSearchDlg&)> then) {
        // Must be called before ShowModal. The callbacks run after this function has returned, so
        // they hold copies of its arguments instead of references.
        script.then([=, this](wxDialog& shown) {
            // Posted, not run at once, because the dialog's modal loop has to be running before
            // the button is pressed and EndModal is called.
            shown.CallAfter([=, &shown] {
                auto& dialog = dynamic_cast<CTMSearchDlg&>(shown);
                edit(dialog, ID_TM_SEARCH_SOURCE).ChangeValue(wxString::FromUTF8(source));
                edit(dialog, ID_TM_SEARCH_TARGET).ChangeValue(wxString::FromUTF8(target));
                dynamic_cast<wxCheckBox&>(*dialog.FindWindow(ID_TM_SEARCH_PHRASE)).SetValue(phrase);
                click(*dialog.FindWindow(ID_TM_SEARCH_BUTTON));
                if (then) then(dialog);
                // Without this, ShowModal would not return and the test would hang.
                dialog.EndModal(wxID_CANCEL);
            });
            return wxID_NONE;
        });
    }

    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    testing::CDialogScript script;
};

TEST_F(MemorySearchDialogTest, ListsEachPairOnceWithTheMatchedWords) {
    CTMSearchDlg dialog(nullptr, *project);
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "记忆库搜索");
    search("cat", "猫", false, [](CTMSearchDlg& shown) {
        // The order is first data file, second data file, then project memory. The repeated pair
        // appears once, and its note "first" shows that the earliest copy is the one kept.
        EXPECT_EQ(sources(shown), (std::vector<std::string>{"the cat sat", "cat food", "a black cat"}));
        EXPECT_EQ(shown.list().row_count(), 3u);
        EXPECT_EQ(shown.hits()[0].note, "first");
        // A span is a start and a length: "cat" starts at 4 in "the cat sat" and is 3 long.
        EXPECT_EQ(shown.hits()[0].source_spans, (std::vector<MATCH_SPAN>{{4, 3}}));
        EXPECT_EQ(shown.hits()[0].target_spans, (std::vector<MATCH_SPAN>{{0, 1}}));
        testing::pump_events();
        testing::save_screenshot(shown, "memory_search");
        EXPECT_EQ(testing::labels_missing_glyphs(shown), std::vector<std::string>{});
        for (const TM_SEARCH_MATCH_INFO& hit : shown.hits())
            EXPECT_EQ(testing::missing_glyphs(shown.list().GetFont(), wxString::FromUTF8(wide_to_utf8(hit.target))),
                      std::u32string());
    });
    dialog.ShowModal();
    EXPECT_EQ(script.asked, std::vector<std::string>{"记忆库搜索|"});
}

// The hits open in the rich-text editor for copying, with the matched words bold; what is typed
// there never reaches the hit (nor the memory it came from).
TEST_F(MemorySearchDialogTest, AHitOpensInTheRichEditorAndTypingThereIsDropped) {
    CTMSearchDlg dialog(nullptr, *project);
    search("cat", "", false, [](CTMSearchDlg& shown) {
        testing::pump_events();
        CTMSearchSentenceList& list = shown.list();
        grid::GRID_RECT rect;
        ASSERT_TRUE(list.model().get_cell_rect(rect, 0, 1));
        testing::send_mouse(list.body(), wxEVT_LEFT_DOWN, rect.left + 10, rect.top + 5);
        testing::send_mouse(list.body(), wxEVT_LEFT_UP, rect.left + 10, rect.top + 5);
        testing::pump_events();
        testing::send_key(list.body(), WXK_F2);
        auto* editor = dynamic_cast<widgets::CRichTextInplaceEditor*>(list.editor_model().open_editor());
        // A failed ASSERT leaves this lambda alone. The caller then still ends the modal loop, so
        // the test fails without hanging.
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->styled_text().text, u"the cat sat");
        // Runs give a start and an end, unlike the spans of a hit. The bold one covers 4 to 7, and
        // the three together cover all 11 characters.
        EXPECT_EQ(editor->styled_text().runs,
                  (std::vector<grid::STYLED_RUN>{{0, 4, false, {}}, {4, 7, true, {}}, {7, 11, false, {}}}));
        editor->SetInsertionPointEnd();
        testing::send_char(*editor, u'x');
        testing::send_key(*editor, WXK_RETURN);
        testing::pump_events();
        EXPECT_EQ(sources(shown)[0], "the cat sat");
    });
    dialog.ShowModal();
}

TEST_F(MemorySearchDialogTest, ExpressionsThatCannotBeSearchedSayWhy) {
    std::string words;
    // Makes 33 words in 132 characters, which the dialog refuses as too long.
    for (int i = 0; i < 33; ++i) words += "cat ";
    struct Case {
        std::string source;
        bool phrase;
        std::string message;
    };
    const Case cases[] = {
        {" \t ", false, "搜索条件未输入。"},
        {words, false, "搜索表达式太长。"},
        {"*", true, "搜索表达式中没有可搜索的内容。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CTMSearchDlg dialog(nullptr, *project);
        // The script keeps its log across the cases, so each case compares just the entries added
        // since this point.
        const std::size_t before = script.asked.size();
        script.then([&](wxDialog& shown) {
            shown.CallAfter([&] {
                edit(shown, ID_TM_SEARCH_SOURCE).ChangeValue(wxString::FromUTF8(c.source));
                dynamic_cast<wxCheckBox&>(*shown.FindWindow(ID_TM_SEARCH_PHRASE)).SetValue(c.phrase);
                click(*shown.FindWindow(ID_TM_SEARCH_BUTTON));
                shown.EndModal(wxID_CANCEL);
            });
            return wxID_NONE;
        });
        // Queued second, so it answers the message box that the click opens while the dialog is
        // still up. It has to be in place before ShowModal.
        script.answer(wxID_OK);
        dialog.ShowModal();
        EXPECT_EQ(std::vector<std::string>(script.asked.begin() + static_cast<std::ptrdiff_t>(before), script.asked.end()),
                  (std::vector<std::string>{"记忆库搜索|", "记忆库搜索|" + c.message}));
    }
}

TEST_F(MemorySearchDialogTest, AThousandHitsAtMost) {
    std::vector<TRIPLE> many;
    // Each source text is different, so dropping repeated pairs cannot be what brings the count
    // down to 1000.
    for (int i = 0; i < 1500; ++i) many.emplace_back("cat number " + std::to_string(i), "猫", "");
    add_data_file(project->root, many);
    CTMSearchDlg dialog(nullptr, *project);
    search("cat", "", false, [](CTMSearchDlg& shown) { EXPECT_EQ(shown.list().row_count(), 1000u); });
    dialog.ShowModal();
}

TEST_F(MemorySearchDialogTest, ResizingKeepsTheEditsSharesAndTheLabelGap) {
    CTMSearchDlg dialog(nullptr, *project);
    dialog.Show();
    testing::pump_events();
    const wxSize first = dialog.GetSize();
    EXPECT_EQ(dialog.GetMinSize(), first);
    wxWindow& source = *dialog.FindWindow(ID_TM_SEARCH_SOURCE);
    wxWindow& target = *dialog.FindWindow(ID_TM_SEARCH_TARGET);
    wxWindow& label = *dialog.FindWindow(ID_TM_SEARCH_TARGET_LABEL);
    // Measured before the resize. The edits grow with the window while the label must keep this
    // distance to its edit.
    const int gap = target.GetPosition().x - label.GetPosition().x;
    dialog.SetSize(first + wxSize(300, 200));
    dialog.Layout();
    testing::pump_events();
    EXPECT_EQ(source.GetSize().x, target.GetSize().x);
    EXPECT_GT(source.GetSize().x, 0);
    EXPECT_EQ(target.GetPosition().x - label.GetPosition().x, gap);
    const grid::CHeaderSection* number = dialog.list().model().header.find_section(1);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->min_width, 50);
    EXPECT_EQ(number->max_width, 80);
    dialog.Hide();
}

TEST_F(MemorySearchDialogTest, EnterSearchesFromAnEditAndEscapeCloses) {
    CTMSearchDlg dialog(nullptr, *project);
    std::size_t rows = 0;
    script.then([&](wxDialog& shown) {
        shown.CallAfter([&] {
            wxTextCtrl& source = edit(shown, ID_TM_SEARCH_SOURCE);
            source.ChangeValue("dog");
            source.SetFocus();
            // Both keys go to the dialog's own handler with the edit named as the source. The row
            // count is read between them, while the dialog is still open.
            for (const int key : {WXK_RETURN, WXK_ESCAPE}) {
                wxKeyEvent event(wxEVT_CHAR_HOOK);
                event.m_keyCode = key;
                event.SetEventObject(&source);
                shown.GetEventHandler()->ProcessEvent(event);
                if (key == WXK_RETURN) rows = dynamic_cast<CTMSearchDlg&>(shown).list().row_count();
            }
            if (shown.IsModal()) shown.EndModal(wxID_ABORT);  // Escape did nothing
        });
        return wxID_NONE;
    });
    // The cancel result tells a close by Escape from the fallback, which ends the dialog with a
    // different code.
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(rows, 1u);
}

// The search waits for the memories' lock, which the test holds: the progress window shows after
// 300 ms of the test's clock, and "取消" ends the search after the first memory it reads.
TEST_F(MemorySearchDialogTest, AHeldSearchShowsProgressAndCancelKeepsTheHitsFound) {
    CManualTickSource clock{1000};
    set_tick_source(&clock);
    // Has to be held before the search is started. The callback passed below releases it once the
    // progress window is up.
    std::unique_lock memories(project->memories_mutex);
    CTMSearchDlg dialog(nullptr, *project);
    testing::CWhen when;
    bool progress_shown = false;
    search("cat", "", false, [&](CTMSearchDlg& shown) {
        EXPECT_TRUE(progress_shown);
        // "cat food" and "a black cat" would match too. Their absence shows that the search
        // stopped after the first data file and kept what it had found.
        EXPECT_EQ(sources(shown), std::vector<std::string>{"the cat sat"});
    });
    // Set up before ShowModal, which blocks until the search has been interrupted and the dialog
    // closed.
    testing::interrupt_when_progress_shows(when, clock, script, [&] { memories.unlock(); }, progress_shown);
    dialog.ShowModal();
    EXPECT_EQ(script.asked, (std::vector<std::string>{"记忆库搜索|", "提示|确认中断当前操作？"}));
}

}  // namespace
}  // namespace qelt
