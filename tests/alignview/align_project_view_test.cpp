/*
 * Drives the window of an alignment project through real wx controls: the fixture builds a small
 * project in memory, shows its view in a frame, and the tests act through tree selection, commands
 * and menu answers. The selected node decides which page is active and what find, import, export
 * and the word tools work on, so tests select before they act. Answers to dialogs are queued in a
 * script before the command that opens them, because the command runs its dialogs before it
 * returns. Results are checked in the project's own data, in the view's tree and grids, and in
 * files written to a temporary folder.
 */
#include "alignview/align_project_view.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "align/align_marks.h"
#include "grid/grid_resources.h"
#include "project/file_imports.h"
#include "project/project_file.h"
#include "projectview/tree_menus.h"
#include "search/row_search.h"
#include "searchview/get_replace_info_dlg.h"
#include "searchview/search_and_replace_dlg.h"
#include "searchview/search_and_replace_view.h"
#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/gate.h"
#include "testing/glyph_check.h"
#include "testing/language_ids.h"
#include "testing/temp_dir.h"
#include "testing/ui.h"
#include "testing/window_steps.h"
#include "text/language_support.h"

namespace qelt {
namespace {

using TEXTS = std::vector<std::string>;

using testing::CHINESE;
using testing::ENGLISH;

// With the default flags of 0 a pair carries no mark, so pair("Apple, red", "苹果") is neither
// confirmed nor in error.
CSentenceRecord pair(std::string source, std::string target, std::uint32_t flags = 0) {
    CSentenceRecord record;
    record.source = std::move(source);
    record.target = std::move(target);
    record.flags = flags;
    return record;
}

// Rebuilt for each test. The project owns the folders and files, the view works on that project by
// reference, and the frame holds the view's windows, so the project has to outlive the view.
class AlignProjectViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid::create_grid_resources();
        project_ = new_project_file(PROJECT_ALIGNMENT, ENGLISH, CHINESE);
        project_->source_language_support = get_language_support(ENGLISH);
        project_->target_language_support = get_language_support(CHINESE);
        auto folder = std::make_unique<CFolder>(u"Folder");
        auto file = std::make_unique<CAlignFile>(u"pairs");
        // One confirmed pair, one without a mark and one marked as an error. Other tests rest on
        // these details: the sources are not in alphabetical order, one holds a comma, and the
        // exports leave out "Bad".
        file->pairs = {pair("Zebra.", "斑马。", ALIGN_CONFIRMED), pair("Apple, red", "苹果"), pair("Bad", "错", ALIGN_ERROR)};
        // Taken before the move below, which empties the unique_ptr but leaves the file at the
        // same address.
        file_ = file.get();
        folder->add_child(std::move(file));
        folder_ = folder.get();
        project_->root.add_child(std::move(folder));
        // A second folder without files, for the commands that have nothing to work on. It has to
        // stay the last child of the root for empty_folder_node() to find it.
        project_->root.add_child(std::make_unique<CFolder>(u"Empty"));
        // Cleared once the tree is complete, so a later check that the project is modified shows
        // the test's own change and not this set-up.
        project_->modified = false;

        frame_ = new wxFrame(nullptr, wxID_ANY, "alignment project", wxDefaultPosition, wxSize(1200, 700));
        view_ = std::make_unique<CAlignProjectView>(*project_);
        view_->create_window(frame_);
        // Stands in for the popup menu, which would wait for a user. It reads menu_answer_ at the
        // moment of the call, so a test sets the wanted command before it opens the tree menu.
        view_->choose_from_menu = [this](wxWindow&, wxMenu&, wxPoint) { return menu_answer_; };
        frame_->Show();
        testing::pump_events();
    }
    void TearDown() override {
        // The view goes first, while the frame its windows were made in still exists.
        view_.reset();
        // Destroy() only marks a top-level window for deletion; wx deletes it while handling
        // events, hence the pump after it.
        frame_->Destroy();
        testing::pump_events();
    }

    // The index is not checked: 0 is the project files and 1 the dictionary, and a larger one
    // would step past the end.
    CTreeViewData& top(int index) { return *std::next(view_->top_items().begin(), index); }
    CTreeViewData& folder_node() { return top(0).children.front(); }
    CTreeViewData& empty_folder_node() { return top(0).children.back(); }
    // Needs a folder with at least one file, since front() of an empty container is undefined;
    // after the only file is deleted this must not be called.
    CTreeViewData& file_node() { return folder_node().children.front(); }
    // The events are pumped before returning, so the page for the new selection is already shown
    // when the caller looks at it.
    void select(CTreeViewData& node) {
        view_->tree()->SelectItem(node.item);
        testing::pump_events();
    }
    // "导入文件" with the two files chosen through the "…" buttons and the options as they stand.
    // Runs search and replace through the dialog: the targets (or, switched to it first, the
    // sources) holding `pattern` get `replacement`; the number of hits the dialog listed.
    std::size_t replace_through_dialog(const char* pattern, const char* replacement, bool in_source = false) {
        testing::CDialogScript script;
        std::size_t hits = 0;
        // Runs when the dialog opens. The steps are posted with CallAfter so that they run in the
        // dialog's own event loop, and wxID_NONE leaves the dialog open until they close it
        // themselves.
        script.then([&](wxDialog& shown) {
            auto& dialog = dynamic_cast<CSearchAndReplaceDlg&>(shown);
            dialog.CallAfter([&] {
                if (in_source) {
                    // Queued before the click, because switching to the sources asks a question
                    // that has to find its answer ready.
                    script.answer(wxID_YES);
                    testing::click_check_box(dialog, ID_SEARCH_REPLACE_SOURCE);
                }
                const int field = in_source ? ID_SEARCH_SOURCE_PATTERN : ID_SEARCH_TARGET_PATTERN;
                // ChangeValue sets the text without sending a text event, unlike SetValue.
                testing::find_control<wxTextCtrl>(dialog, field)->ChangeValue(wxString::FromUTF8(pattern));
                testing::click_button(dialog, ID_SEARCH_RUN);
                // Read between the search and the replacement, so it counts the hits listed and
                // not the texts changed.
                hits = dialog.result_view().results().hits().size();
                // Prepares the box that the replace button below opens: the replacement is typed
                // in, then OK is pressed.
                script.press(wxID_OK, [&](wxDialog& box) {
                    testing::find_control<wxTextCtrl>(box, ID_REPLACEMENT_TEXT)->ChangeValue(wxString::FromUTF8(replacement));
                });
                testing::click_button(dialog, ID_SEARCH_REPLACE);
                dialog.close_dialog();
            });
            return wxID_NONE;
        });
        view_->on_command(ALIGN_CMD_FIND_REPLACE);
        EXPECT_TRUE(script.all_answered());
        return hits;
    }
    void import_two_files(const std::filesystem::path& source, const std::filesystem::path& target) {
        testing::CDialogScript script;
        // The first two presses each open a file dialog, which takes the next queued path. The
        // source is therefore queued before the target; swapped, the two languages would change
        // sides.
        script.press_in_turn({1003, 1004, wxID_OK});
        script.answer(wxID_OK, source);
        script.answer(wxID_OK, target);
        view_->on_command(ALIGN_CMD_IMPORT_FILE);
        EXPECT_TRUE(script.all_answered());
    }

    std::unique_ptr<CProjectFile> project_;
    // folder_ and file_ only point into the tree owned by project_. Once a test deletes the file,
    // file_ must not be used any more.
    CFolder* folder_ = nullptr;
    CAlignFile* file_ = nullptr;
    wxFrame* frame_ = nullptr;
    std::unique_ptr<CAlignProjectView> view_;
    int menu_answer_ = 0;
};

TEST_F(AlignProjectViewTest, TheTreeHasTheFilesAndTheDictionaryAndOpensWhatIsSelected) {
    ASSERT_EQ(view_->top_items().size(), 2u);
    EXPECT_EQ(top(0).name, u"项目文件");
    EXPECT_EQ(top(1).name, u"项目词典");
    CAlignWorkView& work = *view_->work_view();
    // Nothing has been selected by the test yet, so this is the page the window starts with.
    EXPECT_EQ(work.active_panel(), &work.statistics_page());
    select(file_node());
    EXPECT_EQ(work.active_panel(), &work.align_view());
    EXPECT_EQ(work.align_view().align_file(), file_);
    EXPECT_EQ(work.align_view().text_model().row_count(), 3u);
    select(top(1));
    EXPECT_EQ(work.active_panel(), &work.dictionary_page());
    // Coming back from the dictionary shows that a folder really switches to the statistics, which
    // the starting state alone would not prove.
    select(folder_node());
    EXPECT_EQ(work.active_panel(), &work.statistics_page());
}

// "项目词典" shows the project dictionary's entries with their count in the status bar; its tree
// menu marks and clears them, and find searches them while the page is shown.
TEST_F(AlignProjectViewTest, TheDictionaryPageShowsFindsAndChangesTheEntries) {
    project_->dictionary.edit([&](CDynamicDictionaryDatabase& edited) { return edited.add_word("apple", "苹果", false, 0, false); });
    project_->dictionary.edit([&](CDynamicDictionaryDatabase& edited) { return edited.add_word("pear", "梨", false, 0, false); });
    CAlignWorkView& work = *view_->work_view();
    CProjectDictionaryView& page = work.dictionary_page();
    EXPECT_EQ(view_->dictionary_view(), &page);
    select(top(1));
    EXPECT_EQ(work.active_panel(), &page);
    EXPECT_EQ(page.row_count(), 2u);
    EXPECT_EQ(view_->get_status_text(), u"记录数: 2");

    // An empty string means no message, CONTENT_NOT_FOUND that the text is missing. "梨" belongs to
    // the second entry, so the current row becomes 1 counted from zero, and the status bar shows
    // it as 2/2.
    EXPECT_EQ(view_->find(FIND_DOWN | FIND_IN_TARGET, u"梨", std::nullopt), "");
    EXPECT_EQ(page.model().current_row(), 1);
    EXPECT_EQ(view_->get_status_text(), u"记录数: 2/2");
    EXPECT_EQ(view_->find(FIND_DOWN | FIND_IN_TARGET, u"桃", std::nullopt), CONTENT_NOT_FOUND);
    // The edit is ended before the menu changes the entries; if that is refused, the test stops
    // here.
    ASSERT_TRUE(view_->end_edit());

    menu_answer_ = DICTIONARY_ALL_TERMS;
    {
        testing::CDialogScript script;
        script.answer(wxID_YES);
        view_->on_tree_context_menu(wxPoint(5, 5), top(1));
        // The script notes one text for each dialog, the title and the message joined by "|". A
        // dialog without a message leaves the part after the bar empty.
        EXPECT_EQ(script.asked, (TEXTS{"项目词典|确认将所有记录设置为术语?"}));
    }
    for (const DYNAMIC_DICTIONARY_RECORD& entry : project_->dictionary.snapshot()->entries)
        EXPECT_NE(entry.flags & DICTIONARY_TERM_FLAG, 0);
    EXPECT_TRUE(project_->modified);
    menu_answer_ = DICTIONARY_CLEAR;
    {
        testing::CDialogScript script;
        script.answer(wxID_YES);
        view_->on_tree_context_menu(wxPoint(5, 5), top(1));
        EXPECT_EQ(script.asked, (TEXTS{"清除词典|清除项目词典中的所有记录?"}));
    }
    EXPECT_TRUE(project_->dictionary.snapshot()->entries.empty());
    EXPECT_EQ(page.row_count(), 0u);
    EXPECT_EQ(view_->get_status_text(), u"记录数: 0");

    // Other pages leave the status bar alone and find nothing in the dictionary.
    select(folder_node());
    EXPECT_EQ(view_->get_status_text(), u"");
    EXPECT_EQ(view_->find(FIND_DOWN | FIND_IN_TARGET, u"梨", std::nullopt), "");
}

TEST_F(AlignProjectViewTest, CommandsFollowTheSelectedItem) {
    // The node is fetched by a function when its case runs. The lambdas spell out the reference as
    // return type, since without it they would return a copy and not the node in the tree.
    struct Case {
        const char* name;
        std::function<CTreeViewData&()> node;
        int command;
        int enabled;
    };
    // Export depends on a file being somewhere below the node: "Empty" gives 0, "Folder" with its
    // one file gives 1, and so does the root above it.
    const Case cases[] = {
        {"export of an empty folder", [&]() -> CTreeViewData& { return empty_folder_node(); }, ALIGN_CMD_EXPORT_FILE, 0},
        {"export of a folder with a file", [&]() -> CTreeViewData& { return folder_node(); }, ALIGN_CMD_EXPORT_FILE, 1},
        {"export of the project files", [&]() -> CTreeViewData& { return top(0); }, ALIGN_CMD_EXPORT_FILE, 1},
        {"import next to a file", [&]() -> CTreeViewData& { return file_node(); }, ALIGN_CMD_IMPORT_FILE, 1},
        {"no import into the dictionary", [&]() -> CTreeViewData& { return top(1); }, ALIGN_CMD_IMPORT_FILE, 0},
        {"phrase extraction of a file", [&]() -> CTreeViewData& { return file_node(); }, ALIGN_CMD_PHRASE_EXTRACTION, 1},
        {"no phrase extraction of the dictionary", [&]() -> CTreeViewData& { return top(1); }, ALIGN_CMD_PHRASE_EXTRACTION, 0},
        {"word frequency of a file", [&]() -> CTreeViewData& { return file_node(); }, ALIGN_CMD_WORD_FREQUENCY, 1},
        {"no word frequency of the dictionary", [&]() -> CTreeViewData& { return top(1); }, ALIGN_CMD_WORD_FREQUENCY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.node());
        EXPECT_EQ(view_->is_command_enabled(c.command), c.enabled);
    }
}

// 词频统计 and 短语提取 run on the selected file, folder or the project files; three pairs hold no
// phrase as frequent as the extraction's ten.
TEST_F(AlignProjectViewTest, WordToolsRunOnTheSelectedItem) {
    struct Case {
        std::function<CTreeViewData&()> node;
        int command;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {[&]() -> CTreeViewData& { return file_node(); }, ALIGN_CMD_WORD_FREQUENCY, {"词频统计|"}},
        {[&]() -> CTreeViewData& { return file_node(); }, ALIGN_CMD_PHRASE_EXTRACTION,
         {"短语提取|", "短语提取|没有合适的条件的短语。"}},
        {[&]() -> CTreeViewData& { return top(0); }, ALIGN_CMD_PHRASE_EXTRACTION,
         {"短语提取|", "短语提取|没有合适的条件的短语。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        select(c.node());
        testing::CDialogScript script;
        // The word-frequency window closed at once; the minimum frequency as it opens.
        script.answer(c.command == ALIGN_CMD_PHRASE_EXTRACTION ? wxID_OK : wxID_CANCEL);
        view_->on_command(c.command);
        // The whole list is compared, so an extra or a missing dialog fails the test as much as a
        // wrong message does.
        EXPECT_EQ(script.asked, c.asked);
    }
}

TEST_F(AlignProjectViewTest, FindSearchesTheShownFileOnlyAndReportsWhatItMissed) {
    select(folder_node());
    // On a folder find gives the same empty string as for a hit, so that string alone proves
    // nothing. The search in the file is therefore checked by its current row too: "apple" matches
    // "Apple, red" in row 1 despite the capital.
    EXPECT_EQ(view_->find(FIND_DOWN | FIND_IN_SOURCE, u"apple", std::nullopt), "");
    select(file_node());
    EXPECT_EQ(view_->find(FIND_DOWN | FIND_IN_SOURCE, u"apple", std::nullopt), "");
    EXPECT_EQ(view_->work_view()->align_view().text_model().current_row(), 1);
    EXPECT_EQ(view_->find(FIND_DOWN | FIND_IN_SOURCE, u"pear", std::nullopt), CONTENT_NOT_FOUND);
}

// The target, or the source, of the second pair is replaced through the dialog; the grid shows the
// file's rows again, with no current row, and the file is modified.
TEST_F(AlignProjectViewTest, SearchAndReplaceChangesTheShownFile) {
    struct Case {
        const char* name;
        bool in_source;
        const char* pattern;
        const char* replacement;
        TEXTS sources;
        TEXTS targets;
    };
    // Only the matching part of a text is replaced: "Apple" in "Apple, red" becomes "Green apple,
    // red", with the rest kept. The other side of the pair and the other rows must stay as they
    // were.
    const Case cases[] = {
        {"target", false, "苹果", "青苹果", {"Zebra.", "Apple, red", "Bad"}, {"斑马。", "青苹果", "错"}},
        {"source", true, "Apple", "Green apple", {"Zebra.", "Green apple, red", "Bad"}, {"斑马。", "苹果", "错"}},
    };
    select(file_node());
    CSentenceAlignView& grid = view_->work_view()->align_view();
    const std::vector<CSentenceRecord> before = file_->pairs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases start from the same pairs. They are put back behind the grid's back, so the
        // grid has to reload its rows before it is used.
        file_->pairs = before;
        file_->modified = false;
        grid.reload_rows();
        // A row other than the hit in row 1 is made current, so the -1 checked at the end shows
        // that the replacement cleared it.
        grid.select_row(2);
        EXPECT_EQ(view_->is_command_enabled(ALIGN_CMD_FIND_REPLACE), 1);
        EXPECT_EQ(replace_through_dialog(c.pattern, c.replacement, c.in_source), 1u);
        TEXTS sources;
        TEXTS targets;
        for (const CSentenceRecord& record : file_->pairs) {
            sources.push_back(record.source);
            targets.push_back(record.target);
        }
        EXPECT_EQ(sources, c.sources);
        EXPECT_EQ(targets, c.targets);
        EXPECT_TRUE(file_->modified);
        EXPECT_EQ(grid.text_model().current_row(), -1);
        EXPECT_EQ(grid.text_model().row_count(), 3u);
    }
}

// Search and replace over the dictionary: the page shows the entries anew, without a current row.
TEST_F(AlignProjectViewTest, SearchAndReplaceInTheDictionaryShowsTheEntriesAnew) {
    project_->dictionary.edit([&](CDynamicDictionaryDatabase& edited) { return edited.add_word("apple", "苹果", false, 0, false); });
    project_->dictionary.edit([&](CDynamicDictionaryDatabase& edited) { return edited.add_word("pear", "梨", false, 0, false); });
    select(top(1));
    CProjectDictionaryView& page = view_->work_view()->dictionary_page();
    ASSERT_EQ(page.row_count(), 2u);
    // Gives the page a current row, so that -1 afterwards is a change and not the state it began
    // in.
    page.model().set_current_row(1, false, true, false);
    replace_through_dialog("苹果", "青苹果");
    // The size is asserted before the first entry is read. "苹果" occurs in that entry alone, so the
    // count stays at 2.
    ASSERT_EQ(project_->dictionary.snapshot()->entries.size(), 2u);
    EXPECT_EQ(project_->dictionary.snapshot()->entries[0].translation_value, "青苹果");
    EXPECT_TRUE(project_->modified);
    EXPECT_EQ(page.row_count(), 2u);
    EXPECT_EQ(page.model().current_row(), -1);
    EXPECT_EQ(view_->get_status_text(), u"记录数: 2");
}

// The progress window takes the input away while an alignment runs, but a call posted to the window
// is still handled in its loop and may show another file. The second file is aligned, held at a
// gate while the first is shown through such a call: its result is dropped, the second file keeps
// its pairs and the grid the first file's. Not switched, the same alignment lands.
TEST_F(AlignProjectViewTest, AnAlignmentIsDroppedWhenAnotherFileWasShownWhileItRan) {
    auto added = std::make_unique<CAlignFile>(u"second");
    // Sources and targets are shifted against each other by the blank sides: two sentences on each
    // side spread over three pairs. Aligned, they come out as two pairs, so the row count tells a
    // landed result from a dropped one.
    added->pairs = {pair("One.", ""), pair("Two.", "一。"), pair("", "二。")};
    CAlignFile& second = *added;
    folder_->add_child(std::move(added));
    // A window made anew lists both files.
    view_.reset();
    view_ = std::make_unique<CAlignProjectView>(*project_);
    view_->create_window(frame_);
    // The frame's size has not changed, so the layout of the new window has to be asked for.
    frame_->SendSizeEvent();
    testing::pump_events();
    CTreeViewData& second_node = folder_node().children.back();
    ASSERT_EQ(second_node.file, &second);
    const std::vector<CSentenceRecord> first_before = file_->pairs;
    const std::vector<CSentenceRecord> second_before = second.pairs;
    CSentenceAlignView& grid = view_->work_view()->align_view();
    grid.choose_from_menu = [](wxWindow&, wxMenu&, wxPoint) { return int{ROW_ALIGN_ALL}; };
    for (const bool switched : {true, false}) {
        SCOPED_TRACE(switched ? "another file shown meanwhile" : "the same file shown throughout");
        // Restored before the file is selected, so the grid loads the unaligned pairs. The first
        // pass ends with the other file shown, which makes the selection in the second pass a real
        // change.
        second.pairs = second_before;
        second.modified = false;
        select(second_node);
        ASSERT_EQ(grid.align_file(), &second);
        testing::CGate arrived;
        testing::CGate release;
        // Reports that the alignment has started, then blocks it until release opens. This blocks
        // the calling thread, so the steps below depend on the window's loop running on another
        // one.
        grid.task_started = [&arrived, &release](CTaskProgress&) {
            arrived.open();
            release.wait();
        };
        testing::CWhen when;
        // Waits until the alignment is held, then posts the selection of the first file as a call
        // to the frame. Without the wait the switch could come before the alignment had begun.
        when.then([&arrived] { return arrived.is_open(); },
                  [&] {
                      if (switched)
                          frame_->CallAfter([this] { view_->tree()->SelectItem(file_node().item); });
                  });
        // Opens the gate only once the grid really shows the first file, so the result cannot
        // arrive too early. Without a switch there is nothing to wait for.
        when.then([&] { return !switched || grid.align_file() == file_; }, [&release] { release.open(); });
        testing::CDialogScript script;
        script.answer(wxID_OK);
        // The position is given in screen coordinates. The call returns when the menu, the options
        // dialog and the alignment are over, so the checks can follow directly.
        grid.on_context_menu(grid.ClientToScreen(wxPoint(50, 50)));
        // The hook refers to the two gates, which end with this pass of the loop, so it must not
        // stay in the grid.
        grid.task_started = nullptr;
        EXPECT_EQ(script.asked, (TEXTS{"对齐选项|"}));
        EXPECT_EQ(file_->pairs, first_before);
        EXPECT_FALSE(file_->modified);
        if (switched) {
            EXPECT_EQ(second.pairs, second_before);
            EXPECT_FALSE(second.modified);
            EXPECT_EQ(grid.align_file(), file_);
            EXPECT_EQ(grid.text_model().row_count(), first_before.size());
            continue;
        }
        EXPECT_EQ(second.pairs.size(), 2u);
        EXPECT_TRUE(second.modified);
        EXPECT_EQ(grid.text_model().row_count(), 2u);
    }
}

TEST_F(AlignProjectViewTest, DeletingTheOnlyFileOfAFolderSelectsTheFolder) {
    select(file_node());
    menu_answer_ = ALIGN_FILE_DELETE;
    testing::CDialogScript script;
    script.answer(wxID_YES);
    // The node passed in is removed by the call; the checks after it go through folder_node() and
    // never through file_node().
    view_->on_tree_context_menu(wxPoint(10, 10), file_node());
    EXPECT_EQ(script.asked, (TEXTS{"项目文件|确认删除所选的文件?"}));
    // The project's data and the tree's nodes are separate, so both are checked for the removal.
    EXPECT_TRUE(folder_->children.empty());
    EXPECT_TRUE(folder_node().children.empty());
    EXPECT_EQ(view_->selected_item(), &folder_node());
    // The grid must let go of the file, or it would keep pointing at one that is no longer in the
    // project.
    EXPECT_EQ(view_->work_view()->align_view().align_file(), nullptr);
    EXPECT_TRUE(project_->modified);
}

TEST_F(AlignProjectViewTest, ExportsTheFileAsTextAndCsvWithExactBytes) {
    select(file_node());
    testing::TempDir dir;
    struct Case {
        const char* name;
        std::string file;
        std::string expected;
    };
    // The UTF-8 byte order mark, in a string of its own: a hex escape takes in the hex digits that
    // follow, so written directly before "Apple" it would swallow the A.
    const std::string bom = "\xEF\xBB\xBF";
    // The rows come out sorted by source, Apple before Zebra, without the pair marked as an error,
    // and with \r\n line ends. In the CSV only "Apple, red" is quoted, because it holds the
    // separator.
    const Case cases[] = {
        {"text", "pairs.txt", bom + "Apple, red\t苹果\r\n" "Zebra.\t斑马。\r\n"},
        {"csv", "pairs.csv", bom + "\"Apple, red\",苹果\r\n" "Zebra.,斑马。\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::CDialogScript script;
        // Answers are used in the order the dialogs open: here the file name and then the options,
        // while the export to a memory asks for the options first.
        script.answer(wxID_OK, dir / c.file);
        script.answer(wxID_OK);
        view_->on_command(ALIGN_CMD_EXPORT_FILE);
        EXPECT_EQ(script.asked, (TEXTS{"导出对齐文件|", "导出选项|"}));
        EXPECT_EQ(testing::read_file_bytes(dir / c.file), c.expected);
    }
}

TEST_F(AlignProjectViewTest, ExportsAFolderAsAMemoryThatReadsBack) {
    select(folder_node());
    testing::TempDir dir;
    testing::CDialogScript script;
    script.answer(wxID_OK);
    script.answer(wxID_OK, dir / "pairs.qpm");
    view_->on_command(ALIGN_CMD_EXPORT_FILE);
    EXPECT_EQ(script.asked, (TEXTS{"导出选项|", "导出记忆库|"}));
    std::vector<MEMORY_TRIPLE> records;
    // Reading the memory back returns an empty string when it succeeds and fills the records. Two
    // are expected, as in the text export.
    EXPECT_EQ(import_tm_file(*project_, dir / "pairs.qpm", records), "");
    ASSERT_EQ(records.size(), 2u);

    // Nothing to export: the message, and no file dialog.
    select(empty_folder_node());
    testing::CDialogScript nothing;
    nothing.answer(wxID_OK);
    nothing.answer(wxID_OK);
    // The tree menu is used here because the plain export command is disabled for an empty folder.
    // The message has the same title as the file dialog, so the text after the bar is what tells
    // them apart.
    menu_answer_ = ALIGN_FOLDER_EXPORT_MEMORY;
    view_->on_tree_context_menu(wxPoint(10, 10), empty_folder_node());
    EXPECT_EQ(nothing.asked, (TEXTS{"导出选项|", "导出记忆库|没有可导出的内容。"}));
}

TEST_F(AlignProjectViewTest, ImportsTwoFilesAlignedAsANewSelectedFile) {
    testing::TempDir dir;
    testing::write_file_bytes(dir / "en.txt", "Open the file.\nSave all files and exit.\nQuit.\n");
    testing::write_file_bytes(dir / "zh.txt", "打开文件。\n保存所有文件并退出。\n退出。\n");
    select(file_node());
    import_two_files(dir / "en.txt", dir / "zh.txt");
    // With a file selected, the import goes into that file's folder, next to it.
    ASSERT_EQ(folder_->children.size(), 2u);
    // The cast is unchecked and relies on the last child being the file just imported.
    auto& added = static_cast<CAlignFile&>(*folder_->children.back());
    EXPECT_EQ(added.name, u"Untitled");
    ASSERT_EQ(added.pairs.size(), 3u);
    EXPECT_EQ(added.pairs[1].source, "Save all files and exit.");
    EXPECT_EQ(added.pairs[1].target, "保存所有文件并退出。");
    EXPECT_EQ(view_->selected_item(), &folder_node().children.back());
    EXPECT_EQ(view_->work_view()->align_view().align_file(), &added);
    EXPECT_TRUE(project_->modified);
    EXPECT_EQ(testing::labels_missing_glyphs(*frame_), TEXTS{});
    testing::save_screenshot(*frame_, "align_project_window");
}

// The catalogue's English and Chinese lines as two files, imported with "导入时对齐": the share of
// the catalogue's own pairs that come out as pairs.
TEST_F(AlignProjectViewTest, ImportsTheMessageCatalogueAlignedIntoItsOwnPairs) {
    const std::filesystem::path folder = testing::test_data_dir() / "catalogue";
    // Splits at line feeds and drops whatever follows the last one: "a\nb\nc" gives "a" and "b",
    // so the files have to end with a line feed.
    const auto lines = [](const std::filesystem::path& path) {
        std::vector<std::string> result;
        std::string text = testing::read_file_bytes(path);
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            result.push_back(text.substr(start, end - start));
        return result;
    };
    const std::vector<std::string> english = lines(folder / "en.txt");
    const std::vector<std::string> chinese = lines(folder / "zh.txt");
    ASSERT_GT(english.size(), chinese.size());
    // Every 29th Chinese line was left out of the catalogue's pairs.
    std::map<std::string, std::string> catalogue;
    for (std::size_t i = 0, k = 0; i < english.size(); ++i) {
        if ((i + 1) % 29 != 0)
            catalogue[english[i]] = chinese.at(k++);
    }
    // With the project files selected, the import lands directly under the root, as its third
    // child after the two folders.
    select(top(0));
    import_two_files(folder / "en.txt", folder / "zh.txt");
    ASSERT_EQ(project_->root.children.size(), 3u);
    const auto& aligned = static_cast<const CAlignFile&>(*project_->root.children.back());
    std::size_t paired = 0;
    for (const CSentenceRecord& record : aligned.pairs) {
        const auto found = catalogue.find(record.source);
        // Adds 1 only if the source is in the catalogue and its target is exactly the catalogue's.
        paired += found != catalogue.end() && found->second == record.target;
    }
    // Converted before dividing, since whole numbers would give 0 for any share below one.
    const double share = static_cast<double>(paired) / static_cast<double>(catalogue.size());
    RecordProperty("aligned_share_percent", static_cast<int>(share * 100));
    std::printf("catalogue pairs found after alignment: %zu of %zu (%.1f %%)\n", paired, catalogue.size(), share * 100);
    // The bound itself does not pass: 81 of 100 is enough, 80 of 100 is not.
    EXPECT_GT(share, 0.8);
}

// Marks and edits made in the grid survive saving and opening the project again.
TEST_F(AlignProjectViewTest, SavedAndReopenedTheFileKeepsItsPairsAndMarks) {
    select(file_node());
    CSentenceAlignView& grid = view_->work_view()->align_view();
    // The mark from the menu goes to the selected row. This pair began with no flags, so
    // afterwards exactly ALIGN_LINKED is expected.
    grid.select_row(1);
    grid.choose_from_menu = [](wxWindow&, wxMenu&, wxPoint) { return int{ROW_MARK_LINKED}; };
    grid.on_context_menu(grid.ClientToScreen(wxPoint(40, 40)));
    ASSERT_EQ(file_->pairs[1].flags, std::uint32_t{ALIGN_LINKED});
    // Set directly in the data, so the comparison at the end has a note to carry through the file
    // as well as a mark.
    file_->pairs[2].note = "备注";
    testing::TempDir dir;
    ASSERT_EQ(write_project_file(*project_, dir / "align.qap"), "");
    std::string error;
    // A failed load gives a null pointer and puts the reason in error, which the assertion prints.
    const std::unique_ptr<CProjectFile> reopened = CProjectFile::load(dir / "align.qap", error);
    ASSERT_TRUE(reopened) << error;
    // The counts are asserted before front() and the unchecked casts, which rely on the saved tree
    // having the same shape.
    ASSERT_EQ(reopened->root.children.size(), 2u);
    const auto& folder = static_cast<const CFolder&>(*reopened->root.children.front());
    ASSERT_EQ(folder.children.size(), 1u);
    const auto& file = static_cast<const CAlignFile&>(*folder.children.front());
    EXPECT_EQ(file.name, u"pairs");
    EXPECT_EQ(file.pairs, file_->pairs);
}

// Needs no frame, as no window is created. The view has to be installed before create_project_view
// is called, and the project is declared first so that it is destroyed after the view made from
// it.
TEST(AlignProjectViewFactory, AlignmentProjectsGetTheirOwnWindow) {
    install_align_project_view();
    auto project = new_project_file(PROJECT_ALIGNMENT, ENGLISH, CHINESE);
    const std::unique_ptr<CView> view = create_project_view(*project);
    EXPECT_NE(dynamic_cast<CAlignProjectView*>(view.get()), nullptr);
}

}  // namespace
}  // namespace qelt
