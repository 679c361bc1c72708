#include "projectview/translation_project_view.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/clipbrd.h>
#include <wx/radiobut.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/sizer.h>
#include <wx/stc/stc.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dictionaryview/get_spliter_dlg.h"
#include "formats/word/docx_format_processor.h"
#include "formats/text/txt_format_processor.h"
#include "grid/grid_resources.h"
#include "grid/wx_text.h"
#include "project/data_file.h"
#include "project/project_term_matcher.h"
#include "project/review_file.h"
#include "projectview/clear_translation_dialog.h"
#include "projectview/export_option_dialog.h"
#include "projectview/patch_text_dialog.h"
#include "widgets/select_file_dialog.h"
#include "projectview/tree_menus.h"
#include "testing/dialog_script.h"
#include "testing/gate.h"
#include "testing/llm_command.h"
#include "testing/progress_window.h"
#include "testing/recording_llm_engine.h"
#include "testing/temp_dir.h"
#include "testing/ui.h"
#include "view_frame.h"

namespace qelt {
namespace {

// A work panel that logs what the project window asks of it.
class CFakeWorkPanel final : public CWorkPanelControl {
public:
    // The log is held by reference and belongs to the fixture, so what the panel did can still be
    // read after the view has destroyed the panel. The fixture's log must outlive the panel for
    // the same reason.
    explicit CFakeWorkPanel(std::vector<std::string>& log) : log_(log) {}

    void create_window(wxWindow* parent) override {
        // The parent window owns the new panel, as wxWidgets children do; the class keeps only a
        // weak reference. It starts hidden so that a later "show" in the log matches a real change
        // of visibility.
        window_ = new wxPanel(parent, wxID_ANY);
        window_->Hide();
    }
    void open_data_file(CDataFile& file) override {
        // Each UTF-16 unit is narrowed to one char, which gives a readable log entry only for
        // ASCII names. The names compared in the log, such as "a.txt", are all ASCII.
        log_.push_back("open " + std::string(file.name.begin(), file.name.end()));
    }
    std::optional<std::size_t> current_row() const override { return row; }
    std::size_t shown_rows() const override { return rows; }
    void set_tag_level(int level) override { log_.push_back("level " + std::to_string(level)); }
    void stop_lookup() override { log_.push_back("stop_lookup"); }
    void apply_changes(unsigned flags) override { log_.push_back("apply_changes " + std::to_string(flags)); }
    void on_notice(int command) override { log_.push_back("notice " + std::to_string(command)); }
    void reload_rows() override { log_.push_back("reload_rows"); }
    void source_patched(std::size_t row) override { log_.push_back("source_patched " + std::to_string(row)); }
    bool accept_all_suggestions(CDataFile& file) override {
        log_.push_back("accept_all " + std::string(file.name.begin(), file.name.end()));
        return true;
    }

    void activate() override { log_.push_back("activate"); }
    void deactivate() override { log_.push_back("deactivate"); }
    bool end_edit() override {
        log_.push_back("end_edit");
        // The answer is set by the test: false plays an editor that refuses to close. The call is
        // logged before the answer is given, so a refused edit still leaves its "end_edit" in the
        // log.
        return accept_end_edit;
    }
    bool show(bool visible) override {
        log_.push_back(visible ? "show" : "hide");
        // The weak reference is null before create_window and again once the parent has destroyed
        // the panel; in both states the method answers false and touches nothing.
        return window_ && window_->Show(visible);
    }
    void set_focus() override {}
    bool destroy() override { return window_ && window_->Destroy(); }
    wxWindow* get_window() const override { return window_.get(); }

    const CProjectTermMatcher* term_matcher() const override { return matcher; }

    // Zero-based current unit, or empty when there is none. The view shows it one-based: row 5 of
    // 128 becomes "6/128".
    std::optional<std::size_t> row;
    std::size_t rows = 0;
    // Tests that set this to false and go on selecting items must set it back, because leaving the
    // document asks the panel to end its edit again.
    bool accept_end_edit = true;
    const CProjectTermMatcher* matcher = nullptr;

private:
    std::vector<std::string>& log_;
    // Becomes null by itself when wxWidgets destroys the window, so show, destroy and get_window
    // never see a stale pointer.
    wxWeakRef<wxWindow> window_;
};

// A plain-text document whose units are "source 1" … "source n".
std::unique_ptr<CDataFile> data_file(std::u16string name, int records, bool with_memory = false) {
    // The first two parts of each row stay empty, so a unit starts with a source and no
    // translation. A test that needs a translated unit sets the target afterwards.
    std::vector<TEXT_TRIPLE> rows;
    for (int i = 1; i <= records; ++i) rows.push_back({"", "", "source " + std::to_string(i)});
    std::unique_ptr<CDataFile> file = new_text_data_file(nullptr, rows);
    file->name = std::move(name);
    // The document's own memory gets one pair per unit, always with the translation "target".
    // Documents made this way share the pairs "source 1", "source 2" and so on, which matters
    // where their memories are merged into the project's.
    if (with_memory)
        for (const CTranslationRecord& record : file->records) file->memory.add_record(record.id, record.source, "target", "");
    return file;
}

// A menu as the tree showed it: "text" for an item that can be chosen, "(text)" for one that
// cannot, "-" for a separator.
std::vector<std::string> menu_lines(wxMenu& menu) {
    std::vector<std::string> lines;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        // Separators are tested first because they have no label to report. GetItemLabelText gives
        // the label without mnemonics and accelerators, so the expected lists hold plain text
        // only.
        if (item->IsSeparator()) lines.push_back("-");
        else if (item->IsEnabled()) lines.push_back(item->GetItemLabelText().utf8_string());
        else lines.push_back("(" + item->GetItemLabelText().utf8_string() + ")");
    }
    return lines;
}

class TranslationProjectViewTest : public ::testing::Test {
protected:
    TranslationProjectViewTest() {
        // Everything the view relies on is put in place before a test can open it. The clock and
        // the panel factory are global settings that point into this fixture, so the destructor
        // has to take them back.
        grid::create_grid_resources();
        register_format_processor_factory(FILE_FORMAT_DOCX, new_docx_format_processor);
        register_format_processor_factory(FILE_FORMAT_TEXT, new_txt_format_processor);
        // The view owns the panel it gets from here, while the fixture keeps a plain pointer for
        // steering it. That pointer is valid only as long as the view lives, and each newly opened
        // view replaces it.
        install_work_panel_factory([this](CProjectFile&) {
            auto made = std::make_unique<CFakeWorkPanel>(log);
            panel = made.get();
            return made;
        });
        project = new_project_file(PROJECT_TRANSLATION, 2, 1);
        set_tick_source(&ticks);
    }
    ~TranslationProjectViewTest() override {
        // The view goes before the members do: the log is declared after the view and would
        // otherwise be destroyed first, leaving the panel with a dead reference while it is torn
        // down. The frame follows, and pumping events lets its deferred deletion happen inside
        // this test.
        view.reset();
        if (frame) frame->Destroy();
        testing::pump_events();
        // The installed factory captured this fixture and the tick source is one of its members.
        // Leaving either in place would hand the next user a dangling pointer.
        install_work_panel_factory(nullptr);
        set_tick_source(nullptr);
    }

    // A project "项目文件" > folder "A" (a.txt, b.txt, c.txt) and d.txt.
    void add_documents(bool with_memory = false) {
        auto folder = std::make_unique<CFolder>(u"A");
        // The root ends up with two children: index 0 is the folder and index 1 is d.txt. Tests
        // reach the documents by these positions. Only the three documents in the folder can carry
        // a memory; d.txt has two units and none.
        for (const char16_t* name : {u"a.txt", u"b.txt", u"c.txt"}) folder->add_child(data_file(name, 3, with_memory));
        project->root.add_child(std::move(folder));
        project->root.add_child(data_file(u"d.txt", 2));
    }

    void open_view() {
        view = std::make_unique<CTranslationProjectView>(*project);
        frame = testing::show_in_frame(*view, wxSize(900, 600));
        // Replaces the popup menu, which would wait for a mouse. The menu is recorded before the
        // answer is looked up, so it can be checked even when nothing is chosen. With no answer
        // queued the result is 0, which stands for a dismissed menu; otherwise answers are used up
        // from the front, one per menu.
        view->choose_from_menu = [this](wxWindow&, wxMenu& menu, wxPoint) {
            menus.push_back(menu_lines(menu));
            if (menu_answers.empty()) return 0;
            const int chosen = menu_answers.front();
            menu_answers.erase(menu_answers.begin());
            return chosen;
        };
        // Opening may already have called the panel. Clearing here lets a test compare the log
        // with exactly what its own actions caused.
        log.clear();
    }

    // Walks from the top items down by name and returns the view's own data, so its address can be
    // compared with selected_item(). The path must exist. Look an item up again after a command
    // that deletes or moves items instead of keeping the reference.
    CTreeViewData& node(std::initializer_list<std::u16string_view> path) {
        std::list<CTreeViewData>* level = &view->top_items();
        CTreeViewData* found = nullptr;
        for (std::u16string_view name : path) {
            found = nullptr;
            // The search does not stop at the first hit, so among siblings of the same name the
            // last one is returned. The analysis test depends on it: its second run adds another
            // "result" to the same folder and expects the newer one.
            for (CTreeViewData& candidate : *level)
                if (candidate.name == name) found = &candidate;
            EXPECT_NE(found, nullptr);
            level = &found->children;
        }
        return *found;
    }

    void select(CTreeViewData& item) {
        view->tree()->SelectItem(item.item);
        // Selection effects that arrive as queued events have taken place once this returns, so
        // the caller can read the log or the page at once.
        testing::pump_events();
    }

    std::vector<std::u16string> names_in(const CFolder& folder) {
        std::vector<std::u16string> names;
        for (const auto& child : folder.children) names.push_back(child->name);
        return names;
    }

    // Presses the right button on the item's label, or at the point when no item is given.
    bool right_click(wxPoint point) {
        // The event is handed straight to the tree's handler, so no real pointer is moved. The
        // position alone decides which item is hit, and the result tells whether the handler took
        // the event.
        wxMouseEvent press(wxEVT_RIGHT_DOWN);
        press.SetPosition(point);
        press.SetEventObject(view->tree());
        return view->tree()->GetEventHandler()->ProcessEvent(press);
    }
    wxPoint label_point(const CTreeViewData& item) {
        // An item scrolled out of view or inside a collapsed parent has no rectangle. It is made
        // visible first and the events are pumped, so that the position read next is the final
        // one. The centre of the label is used to stay clear of the expander and the edges.
        view->tree()->EnsureVisible(item.item);
        testing::pump_events();
        wxRect rect;
        EXPECT_TRUE(view->tree()->GetBoundingRect(item.item, rect, true));
        return rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
    }
    // The clipboard is asked without waiting: the answer counts from the next idle pass, and a
    // new question goes out only once the last answer has aged.
    int clipboard_import_enabled() {
        // The first query after the clock has moved sends the question and still returns the old
        // state; the pumped events bring the answer; the second query reads it.
        ticks.advance(CTranslationProjectView::CLIPBOARD_REASK_MS);
        view->is_command_enabled(CMD_IMPORT_CLIPBOARD);
        testing::pump_events();
        return view->is_command_enabled(CMD_IMPORT_CLIPBOARD);
    }
    bool alt_key(int key) {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = key;
        down.m_altDown = true;
        down.SetEventObject(view->tree());
        // The result tells whether the view used the key. Tests check it because a key can be used
        // without anything being moved.
        return view->tree()->GetEventHandler()->ProcessEvent(down);
    }

    // Starts above zero and moves only when a test advances it, so delays and ageing do not depend
    // on the speed of the machine.
    CManualTickSource ticks{1000};
    std::unique_ptr<CProjectFile> project;
    // A top-level window belongs to no smart pointer and is ended with Destroy. Tests that do this
    // themselves set the pointer to null, or the destructor would destroy the frame a second time.
    wxFrame* frame = nullptr;
    std::unique_ptr<CTranslationProjectView> view;
    CFakeWorkPanel* panel = nullptr;
    std::vector<std::string> log;
    std::vector<std::vector<std::string>> menus;
    std::vector<int> menu_answers;
};

TEST_F(TranslationProjectViewTest, TreeShowsTheTopItemsWithTheProjectFilesSelected) {
    add_documents();
    open_view();
    std::vector<std::string> top;
    for (const CTreeViewData& item : view->top_items()) top.push_back(view->tree()->GetItemText(item.item).utf8_string());
    EXPECT_EQ(top, (std::vector<std::string>{"项目文件", "项目词典", "项目记忆库"}));
    EXPECT_EQ(view->selected_item(), &view->top_items().front());
    EXPECT_TRUE(view->tree()->IsExpanded(view->top_items().front().item));
    // The tree holds no copy of a document: its item points to the very object the project owns,
    // here the second child of the folder. Commands rely on this link to change the right file.
    EXPECT_EQ(node({u"项目文件", u"A", u"b.txt"}).file, static_cast<CFolder&>(*project->root.children[0]).children[1].get());
    EXPECT_EQ(node({u"项目文件", u"A", u"b.txt"}).parent, &node({u"项目文件", u"A"}));
    EXPECT_EQ(view->get_selected_file(), nullptr);
    // The statistics page shows no record count.
    EXPECT_EQ(view->get_status_text(), u"");
    // The share of the width given to the tree when the window has just been opened.
    EXPECT_EQ(view->tree_percent(), 15);
}

TEST_F(TranslationProjectViewTest, DocumentsOpenInTheWorkPanelWithTheRecordCount) {
    add_documents();
    open_view();
    select(node({u"项目文件", u"A", u"a.txt"}));
    // The order is part of the contract: the document is opened before the panel is activated, and
    // the page becomes visible last, so the user never sees the rows of another document.
    EXPECT_EQ(log, (std::vector<std::string>{"open a.txt", "activate", "show"}));
    EXPECT_EQ(view->work_view()->active_panel(), panel);

    panel->rows = 128;
    // Without a current row only the total appears. With row 5 the text has both numbers, the row
    // counted from one.
    EXPECT_EQ(view->get_status_text(), u"记录数: 128");
    panel->row = 5;
    EXPECT_EQ(view->get_status_text(), u"记录数: 6/128");

    // Another document on the same page: edit ended, lookups stopped, re-opened, no page switch.
    log.clear();
    select(node({u"项目文件", u"A", u"b.txt"}));
    EXPECT_EQ(log, (std::vector<std::string>{"end_edit", "deactivate", "open b.txt", "activate"}));

    log.clear();
    select(node({u"项目记忆库"}));
    // The memory has a page of its own, so this time the work panel is hidden and nothing is
    // opened in it. The record count goes as well, because it belongs to the document page.
    EXPECT_EQ(log, (std::vector<std::string>{"end_edit", "deactivate", "hide"}));
    EXPECT_EQ(view->get_status_text(), u"");
}

// 词频统计 and 短语提取 run on the selected item: the project memory (empty here), the project files,
// a folder or a document, whose units have no translations to pair.
TEST_F(TranslationProjectViewTest, WordToolsRunOnTheSelectedItem) {
    add_documents();
    open_view();
    struct Case {
        std::initializer_list<std::u16string_view> selected;
        int command;
        // For phrase extraction the first entry is the question for the minimum frequency and the
        // second is the message that nothing was found. Both appear only if the question was
        // confirmed.
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {{u"项目记忆库"}, CMD_WORD_FREQUENCY, {"词频统计|没有可用的数据。"}},
        {{u"项目记忆库"}, CMD_PHRASE_EXTRACTION, {"短语提取|", "短语提取|没有合适的条件的短语。"}},
        {{u"项目文件", u"d.txt"}, CMD_WORD_FREQUENCY, {"词频统计|"}},
        {{u"项目文件", u"A"}, CMD_PHRASE_EXTRACTION, {"短语提取|", "短语提取|没有合适的条件的短语。"}},
        {{u"项目文件"}, CMD_PHRASE_EXTRACTION, {"短语提取|", "短语提取|没有合适的条件的短语。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked.back());
        select(node(c.selected));
        testing::CDialogScript dialogs;
        // The minimum frequency as it opens; the word-frequency window closed at once.
        dialogs.answer(c.command == CMD_PHRASE_EXTRACTION ? wxID_OK : wxID_CANCEL);
        view->on_command(c.command);
        EXPECT_EQ(dialogs.asked, c.asked);
    }
    // The tools read the units and the memory. None of these runs may leave words behind in the
    // project dictionary.
    EXPECT_TRUE(project->dictionary.snapshot()->entries.empty());
}

TEST_F(TranslationProjectViewTest, RefusedEditKeepsThePageButTheSelectionMoves) {
    add_documents();
    open_view();
    select(node({u"项目文件", u"d.txt"}));
    panel->accept_end_edit = false;
    // The view passes the panel's refusal on, so a caller can tell that the edit is still open.
    EXPECT_FALSE(view->end_edit());
    select(node({u"项目词典"}));
    // The tree has already moved on when the panel refuses. The page with the open edit stays in
    // front, so the text being typed is not lost, and the selection is not turned back.
    EXPECT_EQ(view->work_view()->active_panel(), panel);
    EXPECT_EQ(view->selected_item(), &node({u"项目词典"}));
}

TEST_F(TranslationProjectViewTest, CommandsAskTheAvailabilityTableFirst) {
    add_documents();
    struct Case {
        PROJECT_KIND kind;
        int command;
        std::u16string_view selected;
        int enabled;
        // Empty for a disabled command: on_command is called in every case, and a command the
        // table refuses has to return without opening a dialog. For an enabled one the list proves
        // that it really started.
        std::vector<std::string> asked;  // the dialogs the command opens when it runs
    };
    const Case cases[] = {
        {PROJECT_TRANSLATION, CMD_IMPORT_FILE, u"A", 1, {"导入文件|"}},
        {PROJECT_PROOFREADING, CMD_IMPORT_FILE, u"A", 0, {}},
        {PROJECT_REVISION, CMD_IMPORT_FILE, u"d.txt", 0, {}},
        {PROJECT_TRANSLATION, CMD_EXPORT_FILE, u"d.txt", 1, {"导出文件|"}},
        {PROJECT_TRANSLATION, CMD_EXPORT_FILE, u"A", 0, {}},
        {PROJECT_PROOFREADING, CMD_EXPORT_FILE, u"d.txt", 1, {"导出文件|"}},
        {PROJECT_TRANSLATION, CMD_REFERENCE_TRANSLATION, u"d.txt", 1, {"参照翻译|"}},
        {PROJECT_PROOFREADING, CMD_REFERENCE_TRANSLATION, u"d.txt", 0, {}},
        {PROJECT_TRANSLATION, CMD_PRETRANSLATE, u"d.txt", 1, {"预翻译|"}},
        {PROJECT_TRANSLATION, CMD_PRETRANSLATE, u"A", 0, {}},
        // An empty dictionary has nothing to export; importing is open whatever is selected.
        {PROJECT_TRANSLATION, CMD_EXPORT_DICTIONARY, u"d.txt", 0, {}},
        {PROJECT_PROOFREADING, CMD_IMPORT_DICTIONARY, u"A", 1, {"导入词典|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The kind is set before the view is made, so each case sees a window opened on a project
        // of that kind. The documents themselves are reused.
        project->kind = c.kind;
        open_view();
        select(c.selected == u"A" ? node({u"项目文件", u"A"}) : node({u"项目文件", u"d.txt"}));
        EXPECT_EQ(view->is_command_enabled(c.command), c.enabled);
        // No answer is queued, so each dialog is recorded and counts as cancelled. The command
        // therefore changes nothing, and the project can serve the next case.
        testing::CDialogScript dialogs;
        view->on_command(c.command);
        EXPECT_EQ(dialogs.asked, c.asked);
        // The view refers to its frame and project and goes first. The pointer is cleared after
        // Destroy, and the events are pumped so the old window is really gone before the next one
        // opens.
        view.reset();
        frame->Destroy();
        frame = nullptr;
        testing::pump_events();
    }
}

// The dictionary commands through the window's real dialogs: the file dialog, the separator
// question (run modally, so its own checks take part) and the result message.
TEST_F(TranslationProjectViewTest, DictionaryIsImportedFromTextAndExportedAgain) {
    open_view();
    testing::TempDir folder;
    testing::write_file_bytes(folder / "terms.txt", "apple\tpomme\npear\tpoire\n");
    EXPECT_EQ(view->is_command_enabled(CMD_EXPORT_DICTIONARY), 0);
    {
        testing::CDialogScript dialogs;
        // Answers are used in the order the dialogs appear: the file to open, the separator, then
        // the message with the number of new entries.
        dialogs.answer(wxID_OK, folder / "terms.txt");
        // Two lines share more than the tab ("\tpo"), so the proposal is corrected as a user would.
        dialogs.press(wxID_OK, [](wxDialog& dialog) {
            auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(ID_SEPARATOR_FIELD));
            ASSERT_NE(field, nullptr);
            field->SetValue("\t");
            testing::save_screenshot(dialog, "dictionary_separator");
        });
        dialogs.answer(wxID_OK);
        view->on_command(CMD_IMPORT_DICTIONARY);
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"导入词典|", "导入文本文件|", "导入词典文件|新增了2个词条到词典中。"}));
        // Counts dialogs that did not close when OK was pressed. Zero proves that a single tab was
        // accepted as a separator at the first attempt.
        EXPECT_EQ(dialogs.stayed_open, 0);
    }
    EXPECT_EQ(project->dictionary.snapshot()->entries.size(), 2u);
    EXPECT_EQ(view->is_command_enabled(CMD_EXPORT_DICTIONARY), 1);
    {
        testing::CDialogScript dialogs;
        dialogs.answer(wxID_OK, folder / "out.txt");
        view->on_command(CMD_EXPORT_DICTIONARY);
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"导出词典|"}));
    }
    // The export starts with the UTF-8 byte order mark and ends its lines with CR LF, though the
    // imported file had neither. The literal is split after the mark because "a" is a hexadecimal
    // digit and would be read as part of the escape before it.
    EXPECT_EQ(testing::read_file_bytes(folder / "out.txt"), "\xEF\xBB\xBF" "apple\tpomme\r\npear\tpoire\r\n");
}

// The dictionary item's menu marks every entry and clears the dictionary after a question; its
// page shows the entries anew.
TEST_F(TranslationProjectViewTest, DictionaryItemMarksAndClearsEveryEntry) {
    open_view();
    // The edit function returns whether it changed anything. Both words go in without the term
    // mark, so a mark found later can only come from the menu command.
    project->dictionary.edit([&](CDynamicDictionaryDatabase& edited) { return edited.add_word("apple", "苹果", false, 0, false); });
    project->dictionary.edit([&](CDynamicDictionaryDatabase& edited) { return edited.add_word("pear", "梨", false, 0, false); });
    select(node({u"项目词典"}));
    CProjectDictionaryView* page = view->dictionary_view();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(view->work_view()->active_panel(), page);
    EXPECT_EQ(page->row_count(), 2u);

    const wxPoint item = label_point(node({u"项目词典"}));
    // Three menus are opened in this test, and each takes one answer. The first two choose the
    // same item because the first question is answered with No.
    menu_answers = {DICTIONARY_ALL_TERMS, DICTIONARY_ALL_TERMS, DICTIONARY_CLEAR};
    {
        testing::CDialogScript dialogs;
        dialogs.answer(wxID_NO);
        dialogs.answer(wxID_YES);
        right_click(item);
        right_click(item);
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"项目词典|确认将所有记录设置为术语?",
                                                           "项目词典|确认将所有记录设置为术语?"}));
    }
    // Both questions have been asked by now, but only the second was confirmed. Every entry
    // carries the flag, so the command works on the whole dictionary and not on a selected row.
    for (const auto& entry : project->dictionary.snapshot()->entries) EXPECT_NE(entry.flags & DICTIONARY_TERM_FLAG, 0);
    EXPECT_TRUE(view->is_modified(false));
    EXPECT_EQ(menus[0], (std::vector<std::string>{"导入词典", "导出词典", "-", "设为术语", "设为词语", "-", "清除词典"}));
    {
        testing::CDialogScript dialogs;
        dialogs.answer(wxID_YES);
        right_click(item);
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"清除词典|清除项目词典中的所有记录?"}));
    }
    EXPECT_TRUE(project->dictionary.snapshot()->entries.empty());
    // The page was open all the time. Its row count proves that it was refreshed together with the
    // dictionary and does not go on showing removed entries.
    EXPECT_EQ(page->row_count(), 0u);
}

// The memory commands through the window's real dialogs: "导入记忆库..." is there whatever the tree
// shows (here 项目文件, as right after opening), export and clearing also from the tree menu of
// 项目记忆库 once the memory holds records.
// While the window is idle the memory page is readied for its first show: its windows are made,
// though it stays hidden and the shown page stays.
TEST_F(TranslationProjectViewTest, TheMemoryPageIsReadiedHiddenWhileIdle) {
    add_documents(true);
    project->memory.add_record(1, "delta river", "三角洲河流", "");
    open_view();
    CProjectTranslationMemoryView& page = *view->memory_view();
    EXPECT_FALSE(page.IsShown());
    EXPECT_EQ(view->work_view()->active_panel(), view->statistic_view());
    // A GTK widget can be realized, which gives it its native window, without being shown. The two
    // states are checked apart: the page is still hidden here, yet its header and body are ready.
    EXPECT_TRUE(gtk_widget_get_realized(page.header().m_wxwindow));
    EXPECT_TRUE(gtk_widget_get_realized(page.body().m_wxwindow));
    select(node({u"项目记忆库"}));
    EXPECT_TRUE(page.IsShown());
    // Showing the page brings the rows in line with the project memory. The records in the
    // documents' own memories are not counted here.
    EXPECT_EQ(page.row_count(), project->memory.records.size());
}

TEST_F(TranslationProjectViewTest, ProjectMemoryIsImportedExportedAndCleared) {
    add_documents();
    open_view();
    testing::TempDir folder;
    testing::write_file_bytes(folder / "memory.csv", "apple,苹果\npear,梨\n");
    EXPECT_EQ(view->is_command_enabled(CMD_IMPORT_MEMORY), 1);
    EXPECT_EQ(view->is_command_enabled(CMD_EXPORT_MEMORY), 0);
    {
        testing::CDialogScript dialogs;
        // Three dialogs follow one another: the file, the direction of the pairs, and the message
        // with the number of records added.
        dialogs.answer(wxID_OK, folder / "memory.csv");
        dialogs.answer(wxID_OK);  // the source column comes first, as proposed
        dialogs.answer(wxID_OK);
        view->on_command(CMD_IMPORT_MEMORY);
        EXPECT_EQ(dialogs.asked,
                  (std::vector<std::string>{"导入记忆库|", "选择方向|", "导入记忆库|新增了2个记录到项目记忆库中。"}));
    }
    EXPECT_EQ(project->memory.records.size(), 2u);
    // The memory's page shows the imported records.
    EXPECT_EQ(view->memory_view()->row_count(), 2u);
    EXPECT_TRUE(view->is_modified(false));
    EXPECT_EQ(view->is_command_enabled(CMD_EXPORT_MEMORY), 1);

    const wxPoint memory_item = label_point(node({u"项目记忆库"}));
    menu_answers = {MEMORY_EXPORT};
    {
        testing::CDialogScript dialogs;
        dialogs.answer(wxID_OK, folder / "out.txt");
        right_click(memory_item);
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"导出记忆库|"}));
    }
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], (std::vector<std::string>{"导入记忆库", "导出记忆库", "-", "清除记忆库"}));
    // The pairs came from a comma-separated file. Written to a .txt file they are separated by
    // tabs, with a byte order mark and CR LF line ends.
    EXPECT_EQ(testing::read_file_bytes(folder / "out.txt"), "\xEF\xBB\xBF" "apple\t苹果\r\npear\t梨\r\n");

    // Clearing asks first, and only Yes clears.
    project->clear_all_modified();
    menu_answers = {MEMORY_CLEAR, MEMORY_CLEAR};
    for (const int answer : {wxID_NO, wxID_YES}) {
        testing::CDialogScript dialogs;
        dialogs.answer(answer);
        right_click(memory_item);
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"项目记忆库|确认清除记忆库?"}));
        // The loop runs No before Yes, so the first pass must leave both records in place for the
        // second to remove.
        EXPECT_EQ(project->memory.records.size(), answer == wxID_YES ? 0u : 2u);
        EXPECT_EQ(view->memory_view()->row_count(), project->memory.records.size());
        EXPECT_EQ(view->is_modified(false), answer == wxID_YES);
    }
    EXPECT_EQ(view->is_command_enabled(CMD_EXPORT_MEMORY), 0);
}

// A memory import is a task: while it reads, the window goes on (its timers run, the page shows
// the memory as it was) and the progress window shows after its delay; interrupted, the import
// adds nothing, let through, the page shows the new records in the memory's order (its rows made
// on the task).
TEST_F(TranslationProjectViewTest, MemoryImportRunsAsATaskThatCanBeInterrupted) {
    add_documents();
    // One record is there from the start. It tells an untouched memory, with 1 record, from a
    // completed import of three, which makes 4.
    project->memory.add_pairs({{"plum", "李"}});
    open_view();
    const std::filesystem::path tmx = testing::test_data_dir() / "project/tmx/road_memory.tmx";
    struct Case {
        bool interrupt;
        std::vector<std::string> asked;
        std::size_t records;
    };
    // The interrupted case has to come first: it leaves the memory at one record, which the second
    // case takes as its starting point.
    const Case cases[] = {
        {true, {"导入记忆库|", "提示|确认中断当前操作？"}, 1},
        {false, {"导入记忆库|", "导入记忆库|新增了3个记录到项目记忆库中。"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interrupt ? "interrupted" : "let through");
        testing::CGate held;
        // Runs on the task and holds it at the gate, so the import cannot finish before the
        // progress window has been seen. The gate lives in this pass of the loop, and the hook is
        // replaced in the next one.
        view->memory_task_started = [&](CTaskProgress&) { held.wait(); };
        testing::CDialogScript dialogs;
        dialogs.answer(wxID_OK, tmx);
        // The second dialog differs: an interrupted import asks whether to stop, which needs Yes,
        // while a completed one only reports its result.
        dialogs.answer(c.interrupt ? wxID_YES : wxID_OK);
        testing::CWhen when;
        bool shown = false;
        std::size_t rows_while_held = 0;
        std::size_t records_while_held = 0;
        when.then(
            [&] {
                // The condition is tried again and again while the window handles its events.
                // Moving the clock by the full delay makes the progress window due without any
                // real waiting.
                ticks.advance(widgets::progress_show_delay_ms);
                return testing::shown_progress_dialog() != nullptr;
            },
            [&] {
                shown = true;
                // The values are only stored here and compared after the command has returned. The
                // gate must be opened on both paths; without it the task would never end and
                // on_command would not return.
                rows_while_held = view->memory_view()->row_count();
                records_while_held = project->memory.records.size();
                if (c.interrupt) testing::cancel_shown_progress();
                held.open();
            });
        view->on_command(CMD_IMPORT_MEMORY);
        EXPECT_TRUE(shown);
        EXPECT_EQ(rows_while_held, 1u);
        EXPECT_EQ(records_while_held, 1u);
        EXPECT_EQ(dialogs.asked, c.asked);
        EXPECT_EQ(project->memory.records.size(), c.records);
        EXPECT_EQ(view->memory_view()->row_count(), c.records);
        // Row n shows record n, so the order of the memory is kept even though the rows were built
        // on the task.
        for (std::size_t row = 0; row < view->memory_view()->row_count(); ++row)
            EXPECT_EQ(view->memory_view()->record_of_row(row), row);
    }
}

// The terms are searched with the work panel's own term bases, as the lookups mark them.
TEST_F(TranslationProjectViewTest, ProjectTermsOfADocumentAreExportedFromItsMenu) {
    project->dictionary.edit([](CDynamicDictionaryDatabase& dictionary) {
        return dictionary.add_word("source", "原文", true, 0, false);
    });
    CProjectTermMatcher matcher(*project->source_language_support);
    matcher.project_dictionary = &project->dictionary;
    add_documents();
    open_view();
    // The panel exists only once the view has been opened, so the matcher cannot be handed over
    // earlier. The export gets its term bases through the panel's term_matcher().
    panel->matcher = &matcher;
    select(node({u"项目文件", u"d.txt"}));
    log.clear();
    testing::TempDir folder;
    menu_answers = {FILE_EXPORT_TERMS};
    {
        testing::CDialogScript dialogs;
        dialogs.answer(wxID_OK, folder / "terms.csv");
        right_click(label_point(node({u"项目文件", u"d.txt"})));
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"导出项目术语|"}));
    }
    // The menu opens after the edit ended, and the export ends it once more.
    EXPECT_EQ(log, (std::vector<std::string>{"end_edit", "end_edit"}));
    // The term occurs in both units of the document, "source 1" and "source 2", but is written
    // once.
    EXPECT_EQ(testing::read_file_bytes(folder / "terms.csv"), "\xEF\xBB\xBF" "source,原文\n");
}

// A folder's project terms: the documents the translator ticks are searched, the others not.
TEST_F(TranslationProjectViewTest, ProjectTermsOfTheTickedDocumentsOfAFolder) {
    add_documents();
    auto& folder = static_cast<CFolder&>(*project->root.children[0]);
    const char* const terms[][2] = {{"apple", "苹果"}, {"banana", "香蕉"}, {"cherry", "樱桃"}};
    // Each document gets its own fruit in the first unit and a matching dictionary entry. The
    // exported lines therefore tell exactly which documents were searched.
    for (std::size_t i = 0; i < 3; ++i) {
        static_cast<CDataFile&>(*folder.children[i]).records[0].source = std::string(terms[i][0]) + " pie";
        project->dictionary.edit([&](CDynamicDictionaryDatabase& dictionary) {
            return dictionary.add_word(terms[i][0], terms[i][1], true, 0, false);
        });
    }
    CProjectTermMatcher matcher(*project->source_language_support);
    matcher.project_dictionary = &project->dictionary;
    open_view();
    panel->matcher = &matcher;
    select(node({u"项目文件", u"A"}));
    testing::TempDir out;
    // Opens the folder's menu and walks through both dialogs. The script is local to each call, so
    // the answer for the save dialog, left over when nothing is ticked, cannot slip into a later
    // run.
    const auto export_from_menu = [&](std::function<void(wxDialog&)> tick, std::vector<std::string> asked) {
        testing::CDialogScript dialogs;
        dialogs.press(wxID_OK, std::move(tick));
        dialogs.answer(wxID_OK, out / "terms.csv");
        menu_answers = {FOLDER_EXPORT_TERMS};
        right_click(label_point(node({u"项目文件", u"A"})));
        EXPECT_EQ(dialogs.asked, asked);
    };
    export_from_menu(
        [](wxDialog& dialog) {
            wxListCtrl& list = dynamic_cast<widgets::CSelectFileDialog&>(dialog).list();
            // Rows 0 and 2 are a.txt and c.txt. The export then holds apple and cherry, and banana
            // is missing although the dictionary knows it.
            list.CheckItem(0, true);
            list.CheckItem(2, true);
        },
        {"选择文件|", "导出项目术语|"});
    EXPECT_EQ(testing::read_file_bytes(out / "terms.csv"), "\xEF\xBB\xBF" "apple,苹果\ncherry,樱桃\n");

    // Nothing ticked: no file is asked for.
    std::filesystem::remove(out / "terms.csv");
    export_from_menu([](wxDialog&) {}, {"选择文件|"});
    EXPECT_FALSE(std::filesystem::exists(out / "terms.csv"));
}

// The analyses from the tree's menus: the report's export becomes a document of the analysed
// folder, selected, and the project is modified.
TEST_F(TranslationProjectViewTest, AnalysisReportsBecomeDocumentsOfTheAnalysedFolder) {
    add_documents();
    // Matches the first unit of every document, so the memory analysis has something to find.
    project->memory.add_record(1, "source 1", "译文一", "");
    open_view();
    // Serves the file selection as well as the analysis dialog, since both have their list under
    // the same window id.
    const auto tick_all = [](wxDialog& dialog) {
        wxListCtrl& list = dynamic_cast<wxListCtrl&>(*dialog.FindWindow(10001));
        for (long row = 0; row < list.GetItemCount(); ++row) list.CheckItem(row, true);
    };
    struct Case {
        const char* name;
        std::vector<std::u16string_view> item;
        int command;
        bool selects_files;
        std::u16string folder;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"memory matches of a folder", {u"项目文件", u"A"}, FOLDER_MATCH_ANALYSIS, true, u"A",
         {"选择文件|", "记忆库匹配分析|", "文件名称|"}},
        {"similarity of a folder", {u"项目文件", u"A"}, FOLDER_SIMILARITY_ANALYSIS, true, u"A",
         {"选择文件|", "相似度分析|", "文件名称|"}},
        {"memory matches of a document", {u"项目文件", u"d.txt"}, FILE_MATCH_ANALYSIS, false, u"项目文件",
         {"记忆库匹配分析|", "文件名称|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case has already modified the project, so the mark is reset to let each
        // case prove its own change.
        project->modified = false;
        testing::CDialogScript dialogs;
        // Only a folder asks which of its documents to analyse. For a single document this step is
        // left out, or the answers would be one dialog out of step.
        if (c.selects_files) dialogs.press(wxID_OK, tick_all);
        dialogs.press(10002, tick_all);
        // Confirms the proposed name for the new document, which is "result" in each of these
        // cases.
        dialogs.press(wxID_OK);
        // node() takes a braced list, which a stored vector cannot be turned into. The path kept
        // in the case is therefore mapped to one of two literal paths.
        CTreeViewData& item = c.item.size() == 2 && c.item[1] == u"A" ? node({u"项目文件", u"A"})
                                                                       : node({u"项目文件", u"d.txt"});
        menu_answers = {c.command};
        right_click(label_point(item));
        EXPECT_EQ(dialogs.asked, c.asked);
        CTreeViewData& added = c.folder == u"A" ? node({u"项目文件", u"A", u"result"}) : node({u"项目文件", u"result"});
        // The report lands beside or inside what was analysed: in the folder for a folder, in the
        // project files for the document d.txt, whose parent is the root.
        EXPECT_EQ(view->selected_item(), &added);
        EXPECT_TRUE(project->modified);
    }
}

TEST_F(TranslationProjectViewTest, RefusedEditStopsTheCommandsThatEndItFirst) {
    add_documents();
    open_view();
    select(node({u"项目文件", u"d.txt"}));
    panel->accept_end_edit = false;
    testing::CDialogScript dialogs;
    view->on_command(CMD_EXPORT_FILE);
    // The edit is ended before the first dialog. A refusal stops the command there, so the user is
    // not asked for a file whose contents would lack the open edit.
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(TranslationProjectViewTest, PretranslationFillsTheSelectedDocumentAndShowsItsRowsAgain) {
    add_documents();
    project->memory.add_record(1, "source 2", "译文二", "");
    open_view();
    select(node({u"项目文件", u"d.txt"}));
    log.clear();
    testing::CDialogScript dialogs;
    dialogs.answer(wxID_OK);
    view->on_command(CMD_PRETRANSLATE);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"预翻译|"});
    const auto& file = static_cast<const CDataFile&>(*project->root.children[1]);
    // The memory knows only "source 2". The first unit therefore stays empty, and the second takes
    // the translation together with the note "TM", which tells where it came from.
    EXPECT_EQ(file.records[0].target, "");
    EXPECT_EQ(file.records[1].target, "译文二");
    EXPECT_EQ(file.records[1].note, "TM");
    EXPECT_TRUE(file.modified);
    // The lookups are stopped before the records are written and the rows are read again
    // afterwards. The closing apply_changes is what starts the lookups once more.
    EXPECT_EQ(log, (std::vector<std::string>{"end_edit", "stop_lookup", "reload_rows", "apply_changes 0"}));

    // Cancelled, nothing is shown again; the lookups start again all the same.
    log.clear();
    // No answer is left in the script, so the dialog counts as cancelled. Stopping and restarting
    // still come as a pair; only the reload between them is missing.
    view->on_command(CMD_PRETRANSLATE);
    EXPECT_EQ(log, (std::vector<std::string>{"end_edit", "stop_lookup", "apply_changes 0"}));
}

TEST_F(TranslationProjectViewTest, ReferenceTranslationFillsTheSelectedDocumentFromTheProject) {
    add_documents();
    auto& folder = static_cast<CFolder&>(*project->root.children[0]);
    // The second unit of a.txt has the same source as the second unit of d.txt, "source 2". It is
    // the one translation in the project, so the first unit of d.txt finds nothing to take over.
    static_cast<CDataFile&>(*folder.children[0]).records[1].target = "译文二";
    open_view();
    select(node({u"项目文件", u"d.txt"}));
    log.clear();
    testing::CDialogScript dialogs;
    dialogs.press(wxID_OK);  // the whole project, as the tree starts
    view->on_command(CMD_REFERENCE_TRANSLATION);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"参照翻译|"});
    const auto& file = static_cast<const CDataFile&>(*project->root.children[1]);
    EXPECT_EQ(file.records[0].target, "");
    EXPECT_EQ(file.records[1].target, "译文二");
    EXPECT_TRUE(file.modified);
    EXPECT_EQ(log, (std::vector<std::string>{"end_edit", "stop_lookup", "reload_rows", "apply_changes 0"}));
}

// The run writes the records the lookups read: the lookups stand still from before the first
// question to the model until the run has ended, then look the current unit up again.
TEST_F(TranslationProjectViewTest, LLMBatchTranslationRunsWithTheLookupsStopped) {
    add_documents();
    testing::TempDir folder;
    testing::CInstalledRecordingLLM llm(folder.path());
    llm.manager().set_commands({testing::llm_command("翻译", "译:{{SourceSentence}}", 0x100)}, 0);
    open_view();
    select(node({u"项目文件", u"d.txt"}));
    log.clear();
    // The engine withholds its answers until it is released, which gives the test a moment in the
    // middle of the run at which to look at the log.
    llm.engine().hold();
    testing::CDialogScript dialogs;
    dialogs.answer(wxID_OK);
    testing::CWhen when;
    std::vector<std::string> log_while_asked;
    when.then([&] { return !llm.engine().asked().empty(); },
              [&] {
                  // The log is copied while the first question is waiting. The final log alone
                  // would show that the lookups were stopped, but not that this happened before
                  // the model was asked.
                  log_while_asked = log;
                  llm.engine().release();
              });
    view->on_command(CMD_LLM_BATCH_TRANSLATE);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"大语言模型批量翻译|"});
    EXPECT_EQ(log_while_asked, (std::vector<std::string>{"end_edit", "stop_lookup"}));
    const auto& file = static_cast<const CDataFile&>(*project->root.children[1]);
    // The answer is the filled-in prompt with "!" added, so the result proves that each unit was
    // sent with its own source text.
    EXPECT_EQ(file.records[0].target, "译:source 1!");
    EXPECT_EQ(file.records[1].target, "译:source 2!");
    EXPECT_EQ(log, (std::vector<std::string>{"end_edit", "stop_lookup", "reload_rows", "apply_changes 0"}));
}

TEST_F(TranslationProjectViewTest, ChangeOfTheSelectedDocumentEndsTheEditFirstAndReloadsItsRows) {
    add_documents();
    open_view();
    struct Case {
        const char* name;
        std::initializer_list<std::u16string_view> selected;
        bool accept_end_edit;
        bool changes;
        bool result;
        std::vector<std::string> log;
    };
    // When the edit is refused or the selection is no document, the change function must not be
    // called at all: "change" is then missing from the log and the result is false, even though
    // the function would have returned true.
    const Case cases[] = {
        {"records changed", {u"项目文件", u"A", u"b.txt"}, true, true, true, {"end_edit", "change b.txt", "reload_rows"}},
        {"nothing changed", {u"项目文件", u"A", u"b.txt"}, true, false, false, {"end_edit", "change b.txt"}},
        {"the edit refused", {u"项目文件", u"d.txt"}, false, true, false, {"end_edit"}},
        {"a folder", {u"项目文件", u"A"}, true, true, false, {}},
        {"the project files", {u"项目文件"}, true, true, false, {}},
        {"the project memory", {u"项目记忆库"}, true, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(node(c.selected));
        // Set after the selection, because selecting ends the edit of the document before and that
        // one must still be accepted. The log is cleared here too, since the selection has written
        // to it.
        panel->accept_end_edit = c.accept_end_edit;
        log.clear();
        const bool result = view->change_selected_document([&](CDataFile& file) {
            log.push_back("change " + std::string(file.name.begin(), file.name.end()));
            return c.changes;
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(log, c.log);
        // A refusal left in force would keep the page from changing when the next case selects its
        // item.
        panel->accept_end_edit = true;
    }
}

// "清除指定译文" from the document's menu: the translations chosen by their notes go, and the
// shown rows follow.
TEST_F(TranslationProjectViewTest, ClearingTranslationsFromTheDocumentMenu) {
    add_documents();
    open_view();
    CDataFile& d = static_cast<CDataFile&>(*project->root.children[1]);
    d.records[0].target = "机器译文";
    // The two notes differ only in upper and lower case. Clearing for "MT" has to remove the first
    // translation and keep the second, so the comparison is exact.
    d.records[0].note = "MT";
    d.records[1].target = "人工译文";
    d.records[1].note = "mt";
    select(node({u"项目文件", u"d.txt"}));
    log.clear();
    for (const bool confirmed : {false, true}) {
        SCOPED_TRACE(confirmed);
        testing::CDialogScript dialogs;
        dialogs.then([&](wxDialog& dialog) {
            // The work is queued and runs once the dialog is in its modal loop. Pressing OK there
            // leads to the confirming question, which the next answer in the script meets.
            dialog.CallAfter([&dialog] {
                static_cast<wxTextCtrl*>(dialog.FindWindow(ID_CLEAR_NOTE))->SetValue("MT");
                wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                dialog.GetEventHandler()->ProcessEvent(ok);
                // If the question is not confirmed, the dialog stays open and nobody else would
                // close it. After a confirmed one it has already ended, hence the check for a
                // modal dialog.
                if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
            });
            return wxID_NONE;
        });
        dialogs.answer(confirmed ? wxID_YES : wxID_CANCEL);
        menu_answers = {FILE_CLEAR_TRANSLATION};
        right_click(label_point(node({u"项目文件", u"d.txt"})));
        EXPECT_EQ(d.records[0].target, confirmed ? "" : "机器译文");
        EXPECT_EQ(d.records[1].target, "人工译文");
        EXPECT_EQ(d.modified, confirmed);
    }
    // Each pass ends the edit twice, once for the right click and once for the command, which
    // makes four. Only the confirmed pass reloads the rows.
    EXPECT_EQ(log, (std::vector<std::string>{"end_edit", "end_edit", "end_edit", "end_edit", "reload_rows"}));
}

// The review file of a proofreading project's document goes out through the save dialog and
// comes back through the open dialog; the rows follow when the document is shown.
TEST_F(TranslationProjectViewTest, ReviewFileIsExportedAndImportedFromTheDocumentMenu) {
    project->kind = PROJECT_PROOFREADING;
    add_documents();
    CDataFile& d = static_cast<CDataFile&>(*project->root.children[1]);
    // The store for review remarks has to exist for this command to do anything. It is filled with
    // one remark, and the first unit is locked, so the file has both kinds of data to carry.
    d.revisions = std::make_unique<REVISION_MAP>();
    (*d.revisions)[1] = {"意见", "建议", {}};
    d.records[0].flags |= RECORD_LOCKED;
    open_view();
    select(node({u"项目文件", u"d.txt"}));
    testing::TempDir folder;
    const auto path = folder / "review.csv";
    log.clear();
    {
        testing::CDialogScript dialogs;
        dialogs.answer(wxID_OK, path);
        menu_answers = {FILE_EXPORT_REVIEW};
        right_click(label_point(node({u"项目文件", u"d.txt"})));
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"导出审核文件|"}));
    }
    EXPECT_EQ(testing::read_file_bytes(path), review_file_bytes(d));

    // Everything the review file carries is wiped from the document. What is found after the
    // import can then only have come from the file.
    d.revisions->clear();
    d.records[0].flags = 0;
    d.modified = false;
    {
        testing::CDialogScript dialogs;
        dialogs.answer(wxID_OK, path);
        menu_answers = {FILE_IMPORT_REVIEW};
        right_click(label_point(node({u"项目文件", u"d.txt"})));
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"导入审核文件|"}));
    }
    EXPECT_EQ(d.revisions->at(1), (REVISION_ENTRY{"意见", "建议", {}}));
    EXPECT_EQ(d.records[0].flags, RECORD_LOCKED);
    EXPECT_TRUE(d.modified);
    // Each right click ends the edit, and so does each command before it reads or writes.
    EXPECT_EQ(log, (std::vector<std::string>{"end_edit", "end_edit", "end_edit", "end_edit", "reload_rows"}));

    // A file the reader refuses is named in an error box; nothing changes.
    testing::write_file_bytes(path, "\n");
    log.clear();
    {
        testing::CDialogScript dialogs;
        dialogs.answer(wxID_OK, path);
        dialogs.answer(wxID_OK);
        menu_answers = {FILE_IMPORT_REVIEW};
        right_click(label_point(node({u"项目文件", u"d.txt"})));
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"导入审核文件|", "导入审核文件|没有可导入的内容。"}));
    }
    // Both entries come before the file is read. With no reload after them, the log shows that the
    // rows were left alone.
    EXPECT_EQ(log, (std::vector<std::string>{"end_edit", "end_edit"}));

    // A document without a review store offers the items but they do nothing.
    CDataFile& a = static_cast<CDataFile&>(*static_cast<CFolder&>(*project->root.children[0]).children[0]);
    // Only d.txt was given a store in this test, so a.txt serves as the document without one.
    ASSERT_FALSE(a.revisions);
    for (const int item : {FILE_EXPORT_REVIEW, FILE_IMPORT_REVIEW}) {
        testing::CDialogScript dialogs;
        menu_answers = {item};
        right_click(label_point(node({u"项目文件", u"A", u"a.txt"})));
        EXPECT_TRUE(dialogs.asked.empty());
    }
}

// "接受所有建议译文" asks first; only Yes ends the open edit (again after the right click's) and
// hands the document to the work panel.
TEST_F(TranslationProjectViewTest, AcceptingAllSuggestionsAsksFirst) {
    project->kind = PROJECT_REVISION;
    add_documents();
    CDataFile& d = static_cast<CDataFile&>(*project->root.children[1]);
    d.revisions = std::make_unique<REVISION_MAP>();
    open_view();
    select(node({u"项目文件", u"d.txt"}));
    for (const int answer : {wxID_NO, wxID_CANCEL, wxID_YES}) {
        SCOPED_TRACE(answer);
        // Cleared in every pass, so each answer is compared with its own calls only. The single
        // "end_edit" after No or Cancel belongs to the right click.
        log.clear();
        testing::CDialogScript dialogs;
        dialogs.answer(answer);
        menu_answers = {FILE_ACCEPT_SUGGESTIONS};
        right_click(label_point(node({u"项目文件", u"d.txt"})));
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"修订项目|确认接受所有建议译文?"}));
        const std::vector<std::string> expected =
            answer == wxID_YES ? std::vector<std::string>{"end_edit", "end_edit", "accept_all d.txt"}
                               : std::vector<std::string>{"end_edit"};
        EXPECT_EQ(log, expected);
    }
}

// "修改原文" on the current unit: the corrected source, its mark, and the editor told.
TEST_F(TranslationProjectViewTest, CorrectingTheSourceOfTheCurrentUnit) {
    add_documents();
    open_view();
    CDataFile& d = static_cast<CDataFile&>(*project->root.children[1]);
    select(node({u"项目文件", u"d.txt"}));
    EXPECT_EQ(view->is_command_enabled(CMD_EDIT_SOURCE), 0);  // no current unit
    // Points at the second unit, "source 2", and gives the command something to work on. The same
    // index returns in the log as "source_patched 1".
    panel->row = 1;
    EXPECT_NE(view->is_command_enabled(CMD_EDIT_SOURCE), 0);
    log.clear();
    {
        testing::CDialogScript dialogs;
        dialogs.then([](wxDialog& dialog) {
            // The text has to be typed into an editor that is already on screen, so the step is
            // queued to run inside the dialog's modal loop.
            dialog.CallAfter([&dialog] {
                auto& patch = static_cast<CGetPatchTextDialog&>(dialog);
                patch.editor()->SetText("corrected 2");
                wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                dialog.GetEventHandler()->ProcessEvent(ok);
            });
            return wxID_NONE;
        });
        view->on_command(CMD_EDIT_SOURCE);
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"修改原文|"}));
    }
    EXPECT_EQ(d.records[1].source, "corrected 2");
    EXPECT_NE(d.records[1].flags & RECORD_SOURCE_PATCHED, 0u);
    EXPECT_TRUE(d.modified);
    EXPECT_EQ(log, (std::vector<std::string>{"end_edit", "source_patched 1"}));

    // A locked or blank unit cannot be corrected.
    d.records[1].source = " ";
    // A source of one blank counts as empty, so the command is off again although there is still a
    // current unit.
    EXPECT_EQ(view->is_command_enabled(CMD_EDIT_SOURCE), 0);
}

TEST_F(TranslationProjectViewTest, NoticesAndStyleCodesReachThePanel) {
    open_view();
    int mode_shown = -1;
    // The frame learns the mode through this hook. The start value -1 cannot be mistaken for a
    // mode, so a hook that was never called would be noticed.
    view->on_style_code_mode = [&](int mode) { mode_shown = mode; };
    view->on_command(CMD_NOTICE_MT_ENGINES);
    view->on_command(CMD_STYLE_CODES_COMMON);  // already the mode: nothing
    view->on_command(CMD_STYLE_CODES_ALL);
    // The first line holds the number of the notice command, passed on unchanged. Of the two style
    // commands only the second leaves a trace, since choosing the current mode again does not
    // reach the panel.
    EXPECT_EQ(log, (std::vector<std::string>{"notice 32788", "level 2"}));
    EXPECT_EQ(mode_shown, 2);
    EXPECT_EQ(view->code_mode(), 2);
}

TEST_F(TranslationProjectViewTest, RightClickOnEmptySpaceShowsNoMenuAndKeepsTheSelection) {
    add_documents();
    open_view();
    select(node({u"项目文件", u"d.txt"}));
    const wxSize size = view->tree()->GetClientSize();
    // A point just above the lower edge lies below the last item in a window of this height, so
    // the click hits no item.
    right_click(wxPoint(size.x / 2, size.y - 5));
    EXPECT_TRUE(menus.empty());
    EXPECT_EQ(view->selected_item(), &node({u"项目文件", u"d.txt"}));

    right_click(label_point(node({u"项目文件", u"A"})));
    // A right click on an item selects it before the menu opens, which is why the menu commands
    // can work on the selected item.
    EXPECT_EQ(view->selected_item(), &node({u"项目文件", u"A"}));
    ASSERT_EQ(menus.size(), 1u);
}

TEST_F(TranslationProjectViewTest, MenusOfTheTopItemsFoldersAndDocuments) {
    add_documents();
    // A folder without documents shows which entries depend on contents: the export of terms and
    // both analyses are disabled there, while the same entries are enabled for a filled folder.
    project->root.add_child(std::make_unique<CFolder>(u"empty"));
    struct Case {
        PROJECT_KIND kind;
        // Names from the top item down to the one clicked. It is a vector because the cases differ
        // in length, so the loop below walks the tree by itself instead of calling node().
        std::vector<std::u16string_view> item;
        std::vector<std::string> menu;
    };
    const Case cases[] = {
        {PROJECT_TRANSLATION,
         {u"项目文件"},
         {"导入文件", "导入双语文件", "-", "新建文件夹", "-", "(导出记忆库)", "导出项目术语", "-", "记忆库匹配分析",
          "相似度分析"}},
        {PROJECT_TRANSLATION,
         {u"项目文件", u"empty"},
         {"导入文件", "导入双语文件", "-", "新建文件夹", "-", "删除文件夹", "修改名称", "-", "(导出记忆库)",
          "(导出项目术语)", "-", "(记忆库匹配分析)", "(相似度分析)"}},
        {PROJECT_PROOFREADING,
         {u"项目文件", u"A"},
         {"(导入文件)", "(导入双语文件)", "-", "(新建文件夹)", "-", "(删除文件夹)", "(修改名称)", "-", "(导出记忆库)",
          "导出项目术语", "-", "记忆库匹配分析", "相似度分析"}},
        {PROJECT_TRANSLATION,
         {u"项目文件", u"d.txt"},
         {"导出文件", "导出双语文件", "-", "(导出记忆库)", "导出未翻译句子", "导出项目术语", "-", "修改名称", "-",
          "清除指定译文", "-", "记忆库匹配分析", "-", "删除文件"}},
        {PROJECT_REVISION,
         {u"项目文件", u"d.txt"},
         {"导出文件", "导出双语文件", "-", "(导出记忆库)", "导出未翻译句子", "导出项目术语", "-", "(修改名称)", "-",
          "(清除指定译文)", "接受所有建议译文", "-", "记忆库匹配分析", "-", "(删除文件)"}},
        {PROJECT_PROOFREADING,
         {u"项目文件", u"d.txt"},
         {"导出文件", "导出双语文件", "-", "(导出记忆库)", "导出未翻译句子", "导出项目术语", "-", "导出审核文件",
          "导入审核文件", "-", "(修改名称)", "-", "(清除指定译文)", "-", "记忆库匹配分析", "-", "(删除文件)"}},
        // An empty memory can take records but has none to export or clear.
        {PROJECT_TRANSLATION, {u"项目记忆库"}, {"导入记忆库", "(导出记忆库)", "-", "(清除记忆库)"}},
        {PROJECT_TRANSLATION,
         {u"项目词典"},
         {"导入词典", "(导出词典)", "-", "(设为术语)", "(设为词语)", "-", "(清除词典)"}},
    };
    for (const Case& c : cases) {
        project->kind = c.kind;
        open_view();
        CTreeViewData* item = nullptr;
        std::list<CTreeViewData>* level = &view->top_items();
        for (std::u16string_view name : c.item) {
            for (CTreeViewData& candidate : *level)
                if (candidate.name == name) item = &candidate;
            level = &item->children;
        }
        SCOPED_TRACE(view->tree()->GetItemText(item->item).utf8_string());
        menus.clear();
        // No menu answer is queued, so each menu is only recorded and then dismissed. The project
        // stays as it was for the next case.
        right_click(label_point(*item));
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(menus[0], c.menu);
        view.reset();
        frame->Destroy();
        frame = nullptr;
    }
}

TEST_F(TranslationProjectViewTest, AlignmentProjectsGetNoneOfTheseMenus) {
    add_documents();
    // The same items open menus in a translation project. Here the clicks arrive but the kind of
    // the project suppresses the menus, and the import command is off as well.
    project->kind = PROJECT_ALIGNMENT;
    open_view();
    right_click(label_point(node({u"项目文件"})));
    right_click(label_point(node({u"项目文件", u"A"})));
    EXPECT_TRUE(menus.empty());
    EXPECT_EQ(view->is_command_enabled(CMD_IMPORT_FILE), 0);
}

TEST_F(TranslationProjectViewTest, AltArrowsReorderWithinTheFolder) {
    add_documents();
    open_view();
    const CFolder& folder = static_cast<const CFolder&>(*project->root.children[0]);
    select(node({u"项目文件", u"A", u"a.txt"}));
    EXPECT_TRUE(alt_key(WXK_UP));  // the first child stays first; the key is still used
    EXPECT_EQ(names_in(folder), (std::vector<std::u16string>{u"a.txt", u"b.txt", u"c.txt"}));
    // A key press that cannot move anything must not mark the project as changed.
    EXPECT_FALSE(project->modified);

    EXPECT_TRUE(alt_key(WXK_DOWN));
    // One step down swaps a.txt with b.txt. The selection goes along with the moved document, so
    // pressing the key again would move the same one further.
    EXPECT_EQ(names_in(folder), (std::vector<std::u16string>{u"b.txt", u"a.txt", u"c.txt"}));
    EXPECT_TRUE(project->modified);
    EXPECT_EQ(view->tree()->GetItemText(view->tree()->GetSelection()).utf8_string(), "a.txt");
    EXPECT_EQ(view->selected_item()->file, folder.children[1].get());
    std::vector<std::string> shown;
    // wxWidgets keeps its place among the children in this value; the same cookie has to be passed
    // from the first call to the following ones. The walk reads the control itself, whose order
    // could differ from that of the project.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = view->tree()->GetFirstChild(node({u"项目文件", u"A"}).item, cookie); child.IsOk();
         child = view->tree()->GetNextChild(node({u"项目文件", u"A"}).item, cookie))
        shown.push_back(view->tree()->GetItemText(child).utf8_string());
    EXPECT_EQ(shown, (std::vector<std::string>{"b.txt", "a.txt", "c.txt"}));

    select(node({u"项目文件", u"A", u"c.txt"}));
    EXPECT_TRUE(alt_key(WXK_DOWN));  // the last child stays last
    EXPECT_EQ(names_in(folder), (std::vector<std::u16string>{u"b.txt", u"a.txt", u"c.txt"}));
}

TEST_F(TranslationProjectViewTest, AltArrowsDoNothingInReviewProjects) {
    add_documents();
    project->kind = PROJECT_PROOFREADING;
    open_view();
    select(node({u"项目文件", u"A", u"a.txt"}));
    // The key is still reported as used, although the order of the documents is fixed in this kind
    // of project.
    EXPECT_TRUE(alt_key(WXK_DOWN));
    EXPECT_EQ(names_in(static_cast<const CFolder&>(*project->root.children[0])),
              (std::vector<std::u16string>{u"a.txt", u"b.txt", u"c.txt"}));
}

TEST_F(TranslationProjectViewTest, DeletingAFolderAsksAboutTheMemoryRecordsOfItsDocuments) {
    struct Case {
        std::vector<int> answers;
        bool deleted;
        bool pairs_kept;
        std::vector<std::string> asked;
    };
    const std::string first = "项目文件|确认删除所选的文件夹?";
    const std::string records = "删除文件|同时删除关联的记忆库记录?";
    const std::string permanent = "删除文件|记忆库记录将被永久删除，确认继续?";
    // The answers are the decisions in turn, and any Cancel, as well as No to the last question,
    // leaves the folder in place. No to the second question is different: the folder goes, but its
    // pairs are kept.
    const Case cases[] = {
        {{wxID_CANCEL}, false, false, {first}},
        {{wxID_YES, wxID_CANCEL}, false, false, {first, records}},
        {{wxID_YES, wxID_NO}, true, true, {first, records}},
        {{wxID_YES, wxID_YES, wxID_NO}, false, false, {first, records, permanent}},
        {{wxID_YES, wxID_YES, wxID_YES}, true, false, {first, records, permanent}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked.size());
        // Each case needs an untouched folder, and the previous one may have deleted it. The
        // project can be replaced because the view that referred to it was reset at the end of the
        // last pass.
        project = new_project_file(PROJECT_TRANSLATION, 2, 1);
        add_documents(true);
        open_view();
        // No answer is queued yet, so this first click only opens and dismisses the menu. The
        // deletion follows with the second click, on a folder that is already selected.
        right_click(label_point(node({u"项目文件", u"A"})));
        menu_answers = {FOLDER_DELETE};
        testing::CDialogScript dialogs;
        for (int answer : c.answers) dialogs.answer(answer);
        right_click(label_point(node({u"项目文件", u"A"})));
        EXPECT_EQ(dialogs.asked, c.asked);
        EXPECT_EQ(project->root.children.size(), c.deleted ? 1u : 2u);
        // The three documents hold nine pairs between them, but only three different ones: "source
        // 1" to "source 3", each with "target". When the pairs are kept, they move into the
        // project memory, which then has 3 records.
        EXPECT_EQ(project->memory.records.size(), c.pairs_kept ? 3u : 0u);
        EXPECT_EQ(project->modified, c.deleted);
        // The folder was the first child: the sibling after it is selected.
        if (c.deleted) {
            EXPECT_EQ(view->selected_item(), &node({u"项目文件", u"d.txt"}));
        }
        view.reset();
        frame->Destroy();
        frame = nullptr;
    }
}

TEST_F(TranslationProjectViewTest, FolderWithoutRecordsIsDeletedAfterOneQuestion) {
    add_documents();
    open_view();
    menu_answers = {FOLDER_DELETE};
    testing::CDialogScript dialogs;
    dialogs.answer(wxID_YES);
    // The documents were made without a memory, so there are no linked records to decide about and
    // the two further questions are left out.
    right_click(label_point(node({u"项目文件", u"A"})));
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"项目文件|确认删除所选的文件夹?"}));
    EXPECT_EQ(names_in(project->root), (std::vector<std::u16string>{u"d.txt"}));
    EXPECT_EQ(view->tree()->GetChildrenCount(view->top_items().front().item, false), 1u);
}

TEST_F(TranslationProjectViewTest, DeletingDocumentsMovesTheSelection) {
    add_documents();
    open_view();
    const CFolder& folder = static_cast<const CFolder&>(*project->root.children[0]);
    struct Case {
        std::u16string_view name;
        std::string selected_after;
    };
    // The sibling before; the one after when it was first; the folder when it was the only one.
    const Case cases[] = {{u"b.txt", "a.txt"}, {u"a.txt", "c.txt"}, {u"c.txt", "A"}};
    // The cases build on one another: from a, b, c the first deletion leaves a and c, the second
    // leaves c, and the third empties the folder. Their order cannot be changed without new
    // expectations.
    for (const Case& c : cases) {
        menu_answers = {FILE_DELETE};
        testing::CDialogScript dialogs;
        dialogs.answer(wxID_YES);
        right_click(label_point(node({u"项目文件", u"A", c.name})));
        EXPECT_EQ(view->tree()->GetItemText(view->tree()->GetSelection()).utf8_string(), c.selected_after);
        // The control and the view's own record of the selection are compared separately, because
        // both have to be moved when an item is deleted.
        EXPECT_EQ(view->tree()->GetItemText(view->selected_item()->item).utf8_string(), c.selected_after);
    }
    EXPECT_TRUE(folder.children.empty());
    EXPECT_TRUE(node({u"项目文件", u"A"}).children.empty());
    EXPECT_TRUE(project->modified);
}

TEST_F(TranslationProjectViewTest, NewAndRenamedFoldersAndDocuments) {
    add_documents();
    open_view();
    testing::CDialogScript dialogs;
    // The blanks and the tab around the name are there on purpose: the folder must come out as
    // plain "B".
    dialogs.press(wxID_OK, [](wxDialog& dialog) { dynamic_cast<wxTextCtrl*>(dialog.FindWindow(1001))->SetValue("  B \t"); });
    menu_answers = {FOLDER_NEW};
    right_click(label_point(node({u"项目文件"})));
    EXPECT_EQ(names_in(project->root), (std::vector<std::u16string>{u"A", u"d.txt", u"B"}));
    EXPECT_EQ(view->selected_item(), &node({u"项目文件", u"B"}));
    // The new folder has to know its parent, since later commands find their way up the tree
    // through it.
    EXPECT_EQ(project->root.children[2]->parent, &project->root);

    dialogs.press(wxID_OK, [](wxDialog& dialog) { dynamic_cast<wxTextCtrl*>(dialog.FindWindow(1001))->SetValue("e.txt"); });
    menu_answers = {FILE_RENAME};
    right_click(label_point(node({u"项目文件", u"d.txt"})));
    EXPECT_EQ(project->root.children[1]->name, u"e.txt");
    // A renamed document is marked as modified itself, not only the project around it.
    EXPECT_TRUE(project->root.children[1]->modified);
    EXPECT_EQ(view->tree()->GetItemText(node({u"项目文件", u"e.txt"}).item).utf8_string(), "e.txt");
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"新建文件夹|", "修改名称|"}));
    EXPECT_EQ(dialogs.stayed_open, 0);
}

TEST_F(TranslationProjectViewTest, ImportedDocumentsGoIntoTheSelectedFilesFolder) {
    add_documents();
    open_view();
    testing::TempDir folder;
    const std::filesystem::path text = folder / "new.txt";
    std::FILE* file = std::fopen(text.c_str(), "wb");
    std::fputs("First sentence. Second sentence.\n", file);
    std::fclose(file);

    // A document is selected, not a folder. The import therefore goes into the folder that holds
    // it, and the new document becomes the last child there.
    select(node({u"项目文件", u"A", u"b.txt"}));
    testing::CDialogScript dialogs;
    dialogs.answer(wxID_OK, text);
    dialogs.answer(wxID_OK);  // the option dialog
    view->on_command(CMD_IMPORT_FILE);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"导入文件|", "导入选项|"}));
    const CFolder& target = static_cast<const CFolder&>(*project->root.children[0]);
    EXPECT_EQ(names_in(target), (std::vector<std::u16string>{u"a.txt", u"b.txt", u"c.txt", u"new.txt"}));
    EXPECT_EQ(view->selected_item(), &node({u"项目文件", u"A", u"new.txt"}));
    // The imported document is opened right away in the panel. The log still contains the earlier
    // opening of b.txt, so the entry for the new file is searched for and not compared by
    // position.
    EXPECT_EQ(log.back(), "activate");
    EXPECT_NE(std::find(log.begin(), log.end(), "open new.txt"), log.end());
    EXPECT_TRUE(project->modified);
}

}  // namespace
}  // namespace qelt

namespace qelt {
namespace {

// Records b, a, b, c, a of which the second "b" is translated.
std::unique_ptr<CDataFile> document_with_untranslated() {
    std::vector<TEXT_TRIPLE> rows;
    for (const char* source : {"b", "a", "b", "c", "a", "d"}) rows.push_back({"", "", source});
    std::unique_ptr<CDataFile> file = new_text_data_file(nullptr, rows);
    file->name = u"list.txt";
    // The sixth row, "d", is the one with a translation. The five before it stay untranslated and
    // contain "a" and "b" twice each, which lets the tests check how repeats are treated.
    file->records[5].target = "丁";
    return file;
}

TEST_F(TranslationProjectViewTest, UntranslatedSentencesBecomeANewDocumentBesideTheFile) {
    project->root.add_child(document_with_untranslated());
    open_view();
    menu_answers = {FILE_EXPORT_UNTRANSLATED};
    testing::CDialogScript dialogs;
    dialogs.press(wxID_OK);  // the proposed name
    right_click(label_point(node({u"项目文件", u"list.txt"})));
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"导出未翻译句子|"});
    ASSERT_EQ(project->root.children.size(), 2u);
    const auto& list = static_cast<const CDataFile&>(*project->root.children[1]);
    EXPECT_EQ(list.name, u"未翻译句子");
    std::vector<std::string> sources;
    for (const CTranslationRecord& record : list.records) sources.push_back(record.source);
    // Repeated sentences are listed once, and the result is sorted: in the order of the document
    // it would be b, a, c. The translated "d" is left out.
    EXPECT_EQ(sources, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(view->selected_item(), &node({u"项目文件", u"未翻译句子"}));
    EXPECT_TRUE(project->modified);

    // Nothing left untranslated: a message, no document.
    for (CDataFile* file : {static_cast<CDataFile*>(project->root.children[0].get())})
        for (CTranslationRecord& record : file->records) record.target = "译文";
    menu_answers = {FILE_EXPORT_UNTRANSLATED};
    dialogs.answer(wxID_OK);
    right_click(label_point(node({u"项目文件", u"list.txt"})));
    EXPECT_EQ(dialogs.asked.back(), "导出未翻译句子|没有未翻译的句子。");
    EXPECT_EQ(project->root.children.size(), 2u);
}

TEST_F(TranslationProjectViewTest, BilingualFileFromTheFileMenu) {
    project->root.add_child(document_with_untranslated());
    auto& file = static_cast<CDataFile&>(*project->root.children[0]);
    // The note contains a comma, which forces the field into quotation marks in the written file.
    file.records[0].note = "注, 释";
    // This mark stands for a unit whose translation is the source itself. Its target is empty, yet
    // it is exported as "c,c".
    file.records[3].flags |= RECORD_TARGET_IS_SOURCE;
    open_view();
    testing::TempDir folder;
    const std::filesystem::path path = folder / "pairs.csv";
    {
        std::FILE* old = std::fopen(path.c_str(), "wb");
        std::fputs("an older file", old);
        std::fclose(old);
    }
    menu_answers = {FILE_EXPORT_BILINGUAL};
    testing::CDialogScript dialogs;
    dialogs.answer(wxID_OK, path);
    right_click(label_point(node({u"项目文件", u"list.txt"})));
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"导出双语文件|"});
    std::string written;
    {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        char buffer[512];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) written.append(buffer, n);
        std::fclose(in);
    }
    // A note adds a third column, so only the first line has one; its empty translation keeps its
    // place between the two commas. Untranslated units still get a line. The literal is split
    // after the byte order mark because "b" would be read as part of the hexadecimal escape.
    EXPECT_EQ(written, "\xEF\xBB\xBF" "b,,\"注, 释\"\na,\nb,\nc,c\na,\nd,丁\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "pairs.csv.tmp"));
}

// A bilingual workbook becomes a document of its rows, sources and translations in the project's
// order, in the folder it was imported into; a broken one shows the reader's message and adds nothing.
TEST_F(TranslationProjectViewTest, BilingualWorkbookImportedIntoAFolder) {
    add_documents();
    open_view();
    const std::filesystem::path workbook = testing::test_data_dir() / "office/excel/bilingual-openpyxl.xlsx";
    testing::CDialogScript dialogs;
    dialogs.answer(wxID_OK, workbook);
    // No language detector runs in the tests, so the user is asked which column is the source.
    dialogs.press(wxID_OK, [](wxDialog& dialog) { dynamic_cast<wxSingleChoiceDialog&>(dialog).SetSelection(1); });
    menu_answers = {FOLDER_IMPORT_BILINGUAL};
    right_click(label_point(node({u"项目文件", u"A"})));
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"导入双语文件|", "选择方向|"}));
    const auto& folder = static_cast<const CFolder&>(*project->root.children[0]);
    ASSERT_EQ(folder.children.size(), 4u);
    const auto& imported = static_cast<const CDataFile&>(*folder.children[3]);
    // The document keeps the whole path of the workbook as its name, not just the file name.
    EXPECT_EQ(imported.name, workbook.u16string());
    std::vector<std::string> rows;
    for (const CTranslationRecord& record : imported.records)
        rows.push_back(record.source + "|" + record.target + "|" + record.note);
    // Each line is source, translation and note. Cells with numbers arrive as text, and a row
    // without a note leaves the last part empty.
    EXPECT_EQ(rows, (std::vector<std::string>{"你好，世界。|Hello world.|first note", "2|1.5|",
                                              "前面有空格。|Leading spaces.|", "最后一行。|Last row.|last note"}));
    EXPECT_EQ(view->selected_item(), &node({u"项目文件", u"A", workbook.u16string()}));
    EXPECT_TRUE(project->modified);

    testing::TempDir files;
    const std::filesystem::path broken = files / "broken.xlsx";
    std::FILE* out = std::fopen(broken.c_str(), "wb");
    // Starts with the letters of a zip archive, which a workbook is, but has no valid contents
    // after them. The failure is thus left to the reader.
    std::fputs("PK not a workbook", out);
    std::fclose(out);
    dialogs.answer(wxID_OK, broken);
    dialogs.answer(wxID_OK);  // the message
    menu_answers = {FOLDER_IMPORT_BILINGUAL};
    right_click(label_point(node({u"项目文件", u"A"})));
    // One script covers both imports, so the list grows: the first two entries belong to the good
    // workbook, the last two to the broken one, which never gets as far as the question about the
    // direction.
    EXPECT_EQ(dialogs.asked,
              (std::vector<std::string>{"导入双语文件|", "选择方向|", "导入双语文件|", "导入文件|无法打开文件。"}));
    EXPECT_EQ(folder.children.size(), 4u);
    EXPECT_TRUE(dialogs.all_answered());
}

TEST_F(TranslationProjectViewTest, ClipboardImportAndExportOfText) {
    add_documents();
    open_view();
    select(node({u"项目文件"}));
    {
        // The locker closes the clipboard at the end of this block. It has to be closed again
        // before the view can open it for its own query. The data object belongs to the clipboard
        // once it has been set.
        wxClipboardLocker locker;
        ASSERT_TRUE(!!locker);
        wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8("剪贴板的第一句。第二句。")));
    }
    EXPECT_EQ(clipboard_import_enabled(), 1);
    testing::CDialogScript dialogs;
    dialogs.answer(wxID_OK);  // the text import options
    view->on_command(CMD_IMPORT_CLIPBOARD);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"导入选项|"});
    ASSERT_EQ(project->root.children.size(), 3u);
    auto& imported = static_cast<CDataFile&>(*project->root.children[2]);
    EXPECT_EQ(imported.name, u"Clipboard");
    EXPECT_EQ(view->selected_item(), &node({u"项目文件", u"Clipboard"}));

    // Every unit gets the same short translation, which makes the exported text easy to recognise.
    for (CTranslationRecord& record : imported.records) record.target = "T";
    EXPECT_EQ(view->is_command_enabled(CMD_EXPORT_CLIPBOARD), 1);
    view->on_command(CMD_EXPORT_CLIPBOARD);
    testing::pump_events();
    wxClipboardLocker locker;
    wxTextDataObject text;
    ASSERT_TRUE(wxTheClipboard->GetData(text));
    std::u16string expected;
    // The expected text comes from the document's own processor, so the test does not repeat its
    // rules for joining sentences. The check for "T" below makes sure that the comparison is not
    // between two empty texts.
    ASSERT_EQ(imported.processor->copy_translation_to_clipboard(imported.records, EXPORT_OPTIONS{1, 1, {}, {}}, expected), "");
    EXPECT_EQ(text.GetText().utf8_string(), grid::to_wx(expected).utf8_string());
    EXPECT_NE(text.GetText().Find("T"), wxNOT_FOUND);
}

// Each answer comes as an event and so brings another idle pass: asking at every pass kept the
// program answering itself without end.
TEST_F(TranslationProjectViewTest, TheClipboardIsAskedAgainOnlyOnceTheAnswerHasAged) {
    add_documents();
    open_view();
    select(node({u"项目文件"}));
    int answers = 0;
    wxWindow* work_view = wxWindow::FindWindowByName("QELT_WorkView", frame);
    ASSERT_NE(work_view, nullptr);
    work_view->Bind(wxEVT_CLIPBOARD_CHANGED, [&answers](wxClipboardEvent& event) {
        ++answers;
        // Passes the event on to the view's own handler. Without it the test would swallow the
        // answer, and the view would never learn what the clipboard holds.
        event.Skip();
    });
    const auto idle_passes = [this](int count) {
        for (int i = 0; i < count; ++i) {
            view->is_command_enabled(CMD_IMPORT_CLIPBOARD);
            testing::pump_events();
        }
    };
    ticks.advance(CTranslationProjectView::CLIPBOARD_REASK_MS);
    // Five passes within the same moment send one question. The next advance stops one millisecond
    // short of the limit and brings none; the last millisecond completes the interval, and exactly
    // one more answer arrives.
    idle_passes(5);
    EXPECT_EQ(answers, 1);
    ticks.advance(CTranslationProjectView::CLIPBOARD_REASK_MS - 1);
    idle_passes(3);
    EXPECT_EQ(answers, 1);
    ticks.advance(1);
    idle_passes(3);
    EXPECT_EQ(answers, 2);
}

TEST_F(TranslationProjectViewTest, ClipboardImportFollowsTheClipboard) {
    add_documents();
    open_view();
    select(node({u"项目文件", u"A"}));
    {
        wxClipboardLocker locker;
        wxTheClipboard->Clear();
    }
    EXPECT_EQ(clipboard_import_enabled(), 0);
    testing::CDialogScript dialogs;
    view->on_command(CMD_IMPORT_CLIPBOARD);
    // The command asks the same availability check as the menu, so calling it directly on an empty
    // clipboard opens no option dialog.
    EXPECT_TRUE(dialogs.asked.empty());
}

}  // namespace
}  // namespace qelt

namespace qelt {
namespace {

// The id must belong to a check box of the dialog. The result is used without a test, so another
// kind of control under this id would end in a null pointer.
bool box_ticked(wxDialog& dialog, int id) { return dynamic_cast<wxCheckBox*>(dialog.FindWindow(id))->GetValue(); }
bool control_enabled(wxDialog& dialog, int id) { return dialog.FindWindow(id)->IsEnabled(); }

TEST_F(TranslationProjectViewTest, ExportDialogKeepsTheLastConfirmedChoice) {
    project->root.add_child(document_with_untranslated());
    open_view();
    select(node({u"项目文件", u"list.txt"}));
    testing::TempDir folder;
    // The last choice is kept outside the view and outlives a single test. It is set to known
    // values first, so the result does not depend on which tests ran before.
    last_export_options() = EXPORT_OPTIONS{1, 1, {}, {}};

    // Cleared and confirmed: the next export opens with it cleared.
    testing::CDialogScript dialogs;
    std::vector<bool> opened;
    // The step runs before OK is pressed: it notes how the two boxes were when the dialog opened,
    // then changes one of them. What was noted shows the earlier choice, not the new one.
    dialogs.press(wxID_OK, [&](wxDialog& dialog) {
        opened = {box_ticked(dialog, 1001), box_ticked(dialog, 1002)};
        dynamic_cast<wxCheckBox*>(dialog.FindWindow(1002))->SetValue(false);
    });
    dialogs.answer(wxID_OK, folder / "first.txt");
    view->on_command(CMD_EXPORT_FILE);
    EXPECT_EQ(opened, (std::vector<bool>{true, true}));
    EXPECT_TRUE(std::filesystem::exists(folder / "first.txt"));

    // Cancelled in the Save dialog: the export dialog stays open; cancelled there, nothing changes.
    dialogs.press(wxID_OK, [&](wxDialog& dialog) {
        opened = {box_ticked(dialog, 1001), box_ticked(dialog, 1002)};
        dynamic_cast<wxCheckBox*>(dialog.FindWindow(1001))->SetValue(false);
    });
    dialogs.answer(wxID_CANCEL);
    view->on_command(CMD_EXPORT_FILE);
    // The second box is clear because the first export was confirmed that way, and the first box
    // is still ticked.
    EXPECT_EQ(opened, (std::vector<bool>{true, false}));
    EXPECT_EQ(dialogs.stayed_open, 1);
    // The box was unticked before the Save dialog was cancelled, yet the stored value remains 1. A
    // choice is kept only after the whole export has been confirmed.
    EXPECT_EQ(last_export_options().keep_source_when_empty, 1);
    EXPECT_EQ(last_export_options().omit_identical, 0);
}

TEST_F(TranslationProjectViewTest, ExportDialogOffersWhatTheDocumentKindCanDo) {
    struct Case {
        FILE_FORMAT_ID format;
        std::vector<bool> enabled;  // 1001, 1002, 1003, 1004, 1005
    };
    const Case cases[] = {
        {FILE_FORMAT_TEXT, {true, true, true, true, true}},
        {FILE_FORMAT_DOCX, {false, true, true, true, false}},
        {FILE_FORMAT_PPTX, {false, false, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The dialog is built without being shown, which is enough to read its controls. The
        // options leave the first box clear and the second ticked, so a box that lost its state on
        // being disabled would be noticed.
        CGetExportOptionDlg dialog(nullptr, EXPORT_OPTIONS{0, 1, {}, {}}, u"report_", {u"Word文件(*.docx)", u"docx"},
                                   export_choices(c.format));
        std::vector<bool> enabled;
        for (int id = 1001; id <= 1005; ++id) enabled.push_back(control_enabled(dialog, id));
        EXPECT_EQ(enabled, c.enabled);
        // A disabled box keeps the state it was given.
        EXPECT_FALSE(box_ticked(dialog, 1001));
        EXPECT_TRUE(box_ticked(dialog, 1002));
        EXPECT_TRUE(dynamic_cast<wxRadioButton*>(dialog.FindWindow(1003))->GetValue());
    }
}

}  // namespace
}  // namespace qelt
