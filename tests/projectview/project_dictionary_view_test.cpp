// The "项目词典" page under the real toolkit: edits with their refusals, the row menu's words and
// marks, deleting and clearing after a question, and terms in bold.
#include "projectview/project_dictionary_view.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "project/project_file.h"
#include "projectview/dictionary_view_rows.h"
#include "projectview/page_grid_steps.h"
#include "testing/dialog_script.h"
#include "testing/ui.h"

namespace qelt {
namespace {

// Gives each test its own project with four words and a page showing them in a real frame. The
// words are added in alphabetical order, so row n starts on entry n.
class ProjectDictionaryViewTest : public ::testing::Test {
protected:
    ProjectDictionaryViewTest() {
        project->dictionary.edit([](CDynamicDictionaryDatabase& dictionary) {
            dictionary.add_word("bank", "银行", true, 0, false);
            dictionary.add_word("bridge", "桥", false, 0, false);
            dictionary.add_word("river", "河流", false, 0, false);
            return dictionary.add_word("tower", "塔", true, 0, false);
        });
        // With the marks cleared, a later project->modified can only come from what the test did.
        project->clear_all_modified();
        frame->SetClientSize(700, 300);
        frame->Show();
        view = new CProjectDictionaryView(frame, *project);
        view->SetSize(frame->GetClientSize());
        // Counts the page's reports of a change, so a test can tell that an edit was announced as
        // well as stored.
        view->dictionary_changed = [this] { ++changes; };
        menu = std::make_unique<testing::CRowMenuScript>(*view);
        testing::pump_events();
    }
    ~ProjectDictionaryViewTest() override {
        // The view is a child of the frame and is deleted with it. A top-level window is deleted
        // only once events are processed, so they are pumped here, while the project still exists.
        frame->Destroy();
        testing::pump_events();
    }

    // Goes from row to entry to stored text, so a wrong row mapping shows up as the wrong word.
    std::string shown(std::size_t row, std::uint32_t column) {
        return dictionary_cell_text(*project->dictionary.snapshot(), view->entry_of_row(row), column);
    }
    std::vector<std::string> shown_sources() {
        std::vector<std::string> sources;
        for (std::size_t row = 0; row < view->row_count(); ++row) sources.push_back(shown(row, DICTIONARY_COLUMN_SOURCE));
        return sources;
    }

    // Declared first and therefore destroyed last, after the other members.
    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "项目词典");
    CProjectDictionaryView* view = nullptr;
    std::unique_ptr<testing::CRowMenuScript> menu;
    int changes = 0;
};

// bank and tower are the entries added as terms. The bold type itself is seen in the screenshot;
// the expectations cover the rows, their order and the current row.
TEST_F(ProjectDictionaryViewTest, ShowsEveryEntryWithTermsInBold) {
    ASSERT_EQ(view->row_count(), 4u);
    EXPECT_EQ(shown_sources(), (std::vector<std::string>{"bank", "bridge", "river", "tower"}));
    EXPECT_EQ(view->model().current_row(), 0);
    testing::save_screenshot(*frame, "project_dictionary_view");
}

// The typed abbreviation is stored as a number: "adj" becomes 17 and an empty cell becomes 0. The
// match is case-sensitive, so "ADJ" is refused.
TEST_F(ProjectDictionaryViewTest, PartOfSpeechIsTypedAsItsAbbreviation) {
    testing::CDialogScript dialogs;
    EXPECT_TRUE(testing::type_into_cell(*view, 1, DICTIONARY_COLUMN_PART_OF_SPEECH, "adj"));
    EXPECT_EQ(project->dictionary.snapshot()->entries[view->entry_of_row(1)].part_of_speech, 17);
    EXPECT_TRUE(project->modified);
    EXPECT_EQ(changes, 1);
    // Has to be queued before the typing, because the refusal message comes up inside
    // type_into_cell.
    dialogs.answer(wxID_OK);
    EXPECT_FALSE(testing::type_into_cell(*view, 2, DICTIONARY_COLUMN_PART_OF_SPEECH, "ADJ"));
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"项目词典|不正确的词性代码。"}));
    // Leaving the page drops the refused text.
    view->deactivate();
    EXPECT_TRUE(view->end_edit());
    EXPECT_EQ(project->dictionary.snapshot()->entries[view->entry_of_row(2)].part_of_speech, 0);
    EXPECT_TRUE(testing::type_into_cell(*view, 1, DICTIONARY_COLUMN_PART_OF_SPEECH, ""));
    EXPECT_EQ(project->dictionary.snapshot()->entries[view->entry_of_row(1)].part_of_speech, 0);
}

// Entries are kept in order of their source, rows are not. Renaming bank to "zebra bank" moves its
// entry from 0 to 3, behind bridge, river and tower, while row 0 must go on showing it.
TEST_F(ProjectDictionaryViewTest, ANewSourceKeepsEveryRowOnItsEntry) {
    EXPECT_TRUE(testing::type_into_cell(*view, 0, DICTIONARY_COLUMN_SOURCE, "zebra bank"));
    EXPECT_EQ(shown_sources(), (std::vector<std::string>{"zebra bank", "bridge", "river", "tower"}));
    EXPECT_EQ(shown(0, DICTIONARY_COLUMN_TRANSLATION), "银行");
    EXPECT_EQ(view->entry_of_row(0), 3u);
}

TEST_F(ProjectDictionaryViewTest, AddingAWordCancelledChangesNothingConfirmedMakesItTheLastRow) {
    int asked = 0;
    bool confirm = false;
    // Takes the place of the dialog for a new word. It fills in the entry even when it returns
    // false, so the cancelled run shows that a filled entry is thrown away.
    view->edit_new_word = [&](CDynamicDictionaryDatabase& words, DYNAMIC_DICTIONARY_RECORD& entry) {
        ++asked;
        EXPECT_EQ(entry.part_of_speech, 0);
        entry.source_ids = words.encode_text("ash");
        entry.translation_value = "灰";
        entry.update_views();
        return confirm;
    };
    // One answer for each of the two times the menu is opened.
    menu->answers = {CProjectDictionaryView::ID_ADD_WORD, CProjectDictionaryView::ID_ADD_WORD};
    view->show_row_menu(wxDefaultPosition);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(view->row_count(), 4u);
    EXPECT_EQ(project->dictionary.snapshot()->entries.size(), 4u);
    EXPECT_FALSE(project->modified);
    confirm = true;
    view->show_row_menu(wxDefaultPosition);
    ASSERT_EQ(view->row_count(), 5u);
    // "ash" sorts before "bank", yet it takes row 4: a new word goes to the end of the rows,
    // wherever its entry lands.
    EXPECT_EQ(shown(4, DICTIONARY_COLUMN_SOURCE), "ash");
    EXPECT_EQ(view->model().current_row(), 4);
    // The older rows must still reach their own entries after the insertion.
    EXPECT_EQ(shown(0, DICTIONARY_COLUMN_SOURCE), "bank");
    EXPECT_TRUE(project->modified);
}

TEST_F(ProjectDictionaryViewTest, MarkedTermsSortFirstAndDeletingEveryRowLeavesNoCurrentRow) {
    testing::select_rows(*view, {2});
    menu->answers = {CProjectDictionaryView::ID_MARK_TERMS};
    // The keyboard opens the menu as the right button does.
    testing::send_key(view->body(), WXK_F10, true);
    ASSERT_EQ(menu->menus.size(), 1u);
    // The menu for a selected row; adding is off in this test, which sets no edit_new_word.
    EXPECT_EQ(menu->menus[0], (std::vector<std::string>{"增加词语 (off)", "-", "设为术语", "设为词语", "-", "删除词语", "-",
                                                  "清除词典"}));
    ASSERT_TRUE(view->sort_by(DICTIONARY_COLUMN_TRANSLATION));
    // Terms come first, river now among them, and each group follows the translation: 塔 (U+5854),
    // 河 (U+6CB3), 银 (U+94F6). Without the grouping 桥 (U+6865) would stand second.
    EXPECT_EQ(shown_sources(), (std::vector<std::string>{"tower", "river", "bank", "bridge"}));

    testing::select_rows(*view, {0, 1, 2, 3});
    // The rows are not selected again between the rounds, so answering No must leave both the
    // words and the selection as they were.
    for (const int answer : {wxID_NO, wxID_YES}) {
        testing::CDialogScript dialogs;
        dialogs.answer(answer);
        view->delete_selected_words();
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"项目词典|确认删除所选的记录?"}));
    }
    EXPECT_EQ(view->row_count(), 0u);
    EXPECT_TRUE(project->dictionary.snapshot()->entries.empty());
    EXPECT_EQ(view->model().current_row(), -1);
    menu->answers = {CProjectDictionaryView::ID_CLEAR_DICTIONARY};
    view->show_row_menu(wxDefaultPosition);
    // With no rows left, the items for marking and deleting are gone and clearing is off.
    EXPECT_EQ(menu->menus.back(), (std::vector<std::string>{"增加词语 (off)", "-", "清除词典 (off)"}));
}

TEST_F(ProjectDictionaryViewTest, ClearAsksFirst) {
    for (const int answer : {wxID_CANCEL, wxID_YES}) {
        testing::CDialogScript dialogs;
        dialogs.answer(answer);
        view->clear_dictionary();
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"项目词典|清除项目词典中的所有记录?"}));
        EXPECT_EQ(view->row_count(), answer == wxID_YES ? 0u : 4u);
    }
    EXPECT_TRUE(project->dictionary.snapshot()->entries.empty());
    EXPECT_EQ(view->model().current_row(), -1);
}

TEST_F(ProjectDictionaryViewTest, FindOpensTheFoundRowOrSaysNothingWasFound) {
    // search_content returns the message for the user, and an empty string when it found
    // something.
    EXPECT_EQ(view->search_content(FIND_DOWN | FIND_WRAP_AROUND | FIND_IN_SOURCE, u"nowhere", std::nullopt),
              "找不到指定的内容。");
    EXPECT_EQ(view->search_content(FIND_DOWN | FIND_WRAP_AROUND | FIND_IN_TARGET, u"河", std::nullopt), "");
    // A part of the text is enough: 河 finds 河流 in row 2, and the cell is then open for editing.
    EXPECT_EQ(view->model().current_row(), 2);
    ASSERT_NE(view->editor_model().open_editor(), nullptr);
}

}  // namespace
}  // namespace qelt
