// The project windows of the running program, and the road of a translator through them from the
// program's start: the start page, a new project, a real Word document imported through the menu,
// shown in the tree, translated in the sentence editor, saved, exported and opened again.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/stc/stc.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/webview.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "alignview/align_project_view.h"
#include "app/character_conversion_options_dlg.h"
#include "app/command_ids.h"
#include "app/find_dialog.h"
#include "app/handover.h"
#include "app/main_frame.h"
#include "app/main_window_list.h"
#include "app/program_session.h"
#include "app/start_command.h"
#include "app/project_windows.h"
#include "app/startup_objects.h"
#include "app/window_requests.h"
#include "base/json_value.h"
#include "base/settings_store.h"
#include "dictionaryview/abbreviation_dialog.h"
#include "browser/start_page.h"
#include "editor/memory_match_view.h"
#include "editor/sentence_editor_page.h"
#include "editor/sentence_editor_view.h"
#include "editor/sentence_editors.h"
#include "editor/tabbed_aux_panel.h"
#include "editor/translation_work_panel.h"
#include "formats/text/txt_format_processor.h"
#include "grid/grid_resources.h"
#include "llm/llm_engine_manager.h"
#include "llm/local/llama_engine.h"
#include "online_service/http_server.h"
#include "project/data_file.h"
#include "project/lookup_test_support.h"
#include "project/tmx_import.h"
#include "projectview/translation_project_view.h"
#include "search/content_provider.h"
#include "search/memory_search.h"
#include "search/row_search.h"
#include "searchview/search_and_replace_dlg.h"
#include "searchview/search_and_replace_view.h"
#include "searchview/search_sentence_list.h"
#include "searchview/get_replace_info_dlg.h"
#include "searchview/qa_dialog.h"
#include "searchview/qa_panel.h"
#include "searchview/qa_sentence_list.h"
#include "serverview/account_dialogs.h"
#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/display_keys.h"
#include "testing/gate.h"
#include "testing/gguf_models.h"
#include "testing/libreoffice.h"
#include "testing/llm_command.h"
#include "testing/peer_process.h"
#include "testing/progress_window.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"
#include "testing/ui.h"
#include "testing/window_steps.h"
#include "text/abbreviation_table.h"
#include "textcore/utf8.h"
#include "user_settings.h"
#include "web_test_support.h"

namespace qelt::app {
namespace {

const std::filesystem::path kDocument = testing::test_data_dir() / "office/word/corpus/mammoth-tables.docx";
// An exact match of the document's unit "Bottom right" and a fuzzy one of "Bottom left".
const std::filesystem::path kMemory = testing::test_data_dir() / "project/tmx/road_memory.tmx";

class CRecordedWindowRequests final : public IWindowRequests {
public:
    void start_window(START_COMMAND command) override { commands.push_back(std::move(command)); }
    void show_start_page() override {}
    std::vector<START_COMMAND> commands;
};

// The tree's items below an item as "label" lines, nested items indented.
void tree_lines(const wxTreeCtrl& tree, const wxTreeItemId& item, const std::string& indent, std::vector<std::string>& lines) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk(); child = tree.GetNextChild(item, cookie)) {
        lines.push_back(indent + tree.GetItemText(child).utf8_string());
        tree_lines(tree, child, indent + "  ", lines);
    }
}

std::vector<std::string> tree_lines(const CProjectWindow& view) {
    std::vector<std::string> lines;
    tree_lines(*view.tree(), view.tree()->GetRootItem(), "", lines);
    return lines;
}

// A menu command as the menu sends it; what the command posts is left to the event loop.
void send_menu(CMainFrame& frame, int id) {
    wxCommandEvent event(wxEVT_MENU, window_id(id));
    event.SetEventObject(&frame);
    frame.ProcessWindowEvent(event);
}

void choose_window_menu(CMainFrame& frame, int id) {
    send_menu(frame, id);
    testing::pump_events();
}

std::size_t project_root_size(const CMainFrame& frame) { return frame.project()->root.children.size(); }

CTranslationProjectView& view_of(CMainFrame& frame) { return dynamic_cast<CTranslationProjectView&>(*frame.view()); }

std::string text_of(wxStyledTextCtrl& editor) { return editor.GetText().utf8_string(); }

class ProjectWindowTest : public ::testing::Test {
protected:
    ProjectWindowTest() : startup(STARTUP_FOLDERS{home.path() / "language"}) {
        install_project_windows();
        set_window_requests(&requests);
    }
    ~ProjectWindowTest() override {
        for (CMainFrame* frame : main_windows()) frame->Destroy();
        testing::pump_events();
        set_window_requests(nullptr);
    }

    CMainFrame* show(CMainFrame* frame) {
        frame->Show();
        testing::pump_events();
        frame->update_on_idle();
        return frame;
    }

    testing::TestHome home;
    CStartupObjects startup;
    CRecordedWindowRequests requests;
    testing::CDialogScript dialogs;
};

TEST_F(ProjectWindowTest, NewProjectAsksItsLanguages) {
    CMainFrame* frame = show(new CMainFrame(new_project_file(PROJECT_TRANSLATION, 2, 1)));
    dialogs.press(wxID_OK);
    choose_window_menu(*frame, ID_NEW_TRANSLATION_PROJECT);
    testing::pump_events();
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"新建翻译项目|"});
    ASSERT_EQ(requests.commands.size(), 1u);
    EXPECT_EQ(requests.commands[0].command, "CreateTranslationProject");
    EXPECT_EQ(requests.commands[0].argument, "src=2&tar=1");
}

TEST_F(ProjectWindowTest, ImportedDocumentSurvivesSavingAndReopening) {
    CMainFrame* frame = show(new CMainFrame(new_project_file(PROJECT_TRANSLATION, 2, 1)));
    frame->SetSize(1000, 700);
    CTranslationProjectView& view = view_of(*frame);
    EXPECT_EQ(tree_lines(view), (std::vector<std::string>{"项目文件", "项目词典", "项目记忆库"}));
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(window_id(ID_IMPORT_FILE)));

    dialogs.answer(wxID_OK, kDocument);
    dialogs.answer(wxID_OK);  // "导入选项" with nothing ticked
    choose_window_menu(*frame, ID_IMPORT_FILE);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"导入文件|", "导入选项|"}));
    ASSERT_EQ(project_root_size(*frame), 1u);
    const auto& imported = static_cast<const CDataFile&>(*frame->project()->root.children[0]);
    EXPECT_EQ(imported.name, u"mammoth-tables.docx");
    ASSERT_FALSE(imported.records.empty());
    ASSERT_NE(view.selected_item(), nullptr);
    EXPECT_EQ(view.selected_item()->file, &imported);
    EXPECT_EQ(view.get_selected_file(), &imported);
    const std::vector<std::string> lines = tree_lines(view);
    EXPECT_EQ(lines, (std::vector<std::string>{"项目文件", "  mammoth-tables.docx", "项目词典", "项目记忆库"}));
    frame->update_on_idle();
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(window_id(ID_EXPORT_FILE)));
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(window_id(ID_FILE_SAVE)));

    const std::filesystem::path shot = testing::save_screenshot(*frame, "project_window");
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(wxImage(shot.string(), wxBITMAP_TYPE_PNG).IsOk());

    const std::filesystem::path path = home.path() / "work.qpr";
    dialogs.answer(wxID_OK, path);
    choose_window_menu(*frame, ID_FILE_SAVE);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(frame->view()->is_modified(false));
    const std::vector<CTranslationRecord> records = imported.records;

    std::string error;
    std::unique_ptr<CProjectFile> reread = CProjectFile::load(path, error);
    ASSERT_TRUE(reread) << error;
    CMainFrame* reopened = show(new CMainFrame(std::move(reread), path));
    EXPECT_EQ(tree_lines(view_of(*reopened)), lines);
    ASSERT_EQ(project_root_size(*reopened), 1u);
    const auto& again = static_cast<const CDataFile&>(*reopened->project()->root.children[0]);
    EXPECT_EQ(again.records, records);
    ASSERT_TRUE(again.processor);
    EXPECT_EQ(again.processor->format_id, FILE_FORMAT_DOCX);
}

// The program's project windows with their real document pages: the sentence editor inside the
// work panel.
class ProjectWindowCommandsTest : public ProjectWindowTest {
protected:
    ProjectWindowCommandsTest() {
        grid::create_grid_resources();
        install_work_panel_factory(new_translation_work_panel);
        install_sentence_editor_view();
    }
    ~ProjectWindowCommandsTest() override {
        install_work_panel_factory({});
        install_sentence_editor_factory({});
    }

    // A window over an unmodified project of the kind with one text document "a.txt" of the
    // units' targets, the document selected in the tree.
    CMainFrame* window_with_document(PROJECT_KIND kind, const std::vector<std::string>& targets) {
        std::unique_ptr<CProjectFile> project = new_project_file(kind, 2, 1);
        std::vector<TEXT_TRIPLE> units;
        for (std::size_t i = 0; i < targets.size(); ++i) units.push_back({"", targets[i], "Unit " + std::to_string(i)});
        std::unique_ptr<CDataFile> file = new_text_data_file(nullptr, units);
        file->name = u"a.txt";
        project->root.add_child(std::move(file));
        project->clear_all_modified();
        CMainFrame* frame = show(new CMainFrame(std::move(project)));
        frame->SetSize(1200, 800);
        CTranslationProjectView& view = view_of(*frame);
        view.tree()->SelectItem(view.top_items().front().children.front().item);
        testing::pump_events();
        return frame;
    }

    static CDataFile& document(CMainFrame& frame) { return static_cast<CDataFile&>(*frame.project()->root.children[0]); }

    static CSentenceEditorView* sentence_editor(CMainFrame& frame) {
        auto* panel = dynamic_cast<CTranslationWorkPanel*>(view_of(frame).work_panel());
        return panel ? dynamic_cast<CSentenceEditorView*>(panel->editor()) : nullptr;
    }
};

// Whether a command shows enabled, read back from the toolkit after its update-UI pass has run
// over the menus (as when the user opens them) and the toolbar (as at idle time). A command that
// has both a menu item and a toolbar button must show the same state in both.
std::optional<bool> shown_enabled(CMainFrame& frame, int id) {
    wxMenuBar& bar = *frame.GetMenuBar();
    for (std::size_t i = 0; i < bar.GetMenuCount(); ++i) {
        wxMenuEvent opened(wxEVT_MENU_OPEN, 0, bar.GetMenu(i));
        opened.SetEventObject(&frame);
        frame.ProcessWindowEvent(opened);
    }
    frame.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    std::optional<bool> shown;
    if (const wxMenuItem* item = bar.FindItem(window_id(id))) shown = item->IsEnabled();
    if (frame.GetToolBar()->FindById(window_id(id))) {
        const bool tool = frame.GetToolBar()->GetToolEnabled(window_id(id));
        EXPECT_TRUE(!shown || *shown == tool) << id << ": the menu item and the toolbar button disagree";
        shown = tool;
    }
    return shown;
}

// Every command of the menus and the toolbar that has no window or work behind it yet shows
// disabled, and the commands that exist keep their rules. The clipboard, edit and recent-file
// commands follow state outside the window and are left out.
TEST_F(ProjectWindowCommandsTest, CommandsWithoutAWindowShowDisabled) {
    struct Case {
        int id;
        bool with_document;
        bool without_project;
    };
    const Case cases[] = {
        // Windows and work that do not exist yet.
        {ID_GROUP_DICTIONARIES, false, false},
        {ID_GROUP_MEMORIES, false, false},
        // Connecting to the project's group: offered while not attached. Its members with the
        // other group commands.
        {ID_GROUP_CONNECT, true, false},        {ID_GROUP_DISCONNECT, false, false},
        {ID_GROUP_TOGGLE, true, false},         {ID_GROUP_MEMBERS, true, false},
        // What exists, by its own rules: a language-model review is for proofreading projects only;
        // the shown document's current unit can have its source corrected.
        {ID_EDIT_SOURCE, true, false},
        {ID_FIND_REPLACE, true, false},
        {ID_LLM_BATCH_TRANSLATE, true, false},  {ID_LLM_BATCH_REVIEW, false, false},
        {ID_PRETRANSLATE, true, false},         {ID_REFERENCE_TRANSLATION, true, false},
        {ID_MEMORY_SEARCH, true, false},        {ID_WORD_FREQUENCY, true, false},
        {ID_PHRASE_EXTRACTION, true, false},
        {ID_IMPORT_FILE, true, false},          {ID_EXPORT_FILE, true, false},
        {ID_EXPORT_CLIPBOARD, true, false},     {ID_IMPORT_DICTIONARY, true, false},
        {ID_EXPORT_DICTIONARY, false, false},   {ID_IMPORT_MEMORY, true, false},
        {ID_EXPORT_MEMORY, false, false},       {ID_EXPORT_PROOFREADING, true, false},
        {ID_EXPORT_REVISION, false, false},     {ID_EXPORT_TRANSLATION, false, false},
        {ID_FILE_SAVE, false, false},           {ID_WIDTH_CONVERSION, true, false},
        {ID_EDIT_FIND, true, false},            {ID_FIND_NEXT, true, false},
        {ID_QUALITY_CHECK, true, false},        {ID_REGEX_DICTIONARY, true, false},
        {ID_ABBREVIATION_TABLE, true, false},
        {ID_SAVE_LAYOUT, true, false},          {ID_WORD_PICKUP, true, true},
        {ID_PROJECT_SETTINGS, true, false},     {ID_SOFTWARE_SETTINGS, true, true},
        // The account dialogs; "重新登录" only while the account server is not connected.
        {ID_ACCOUNT_SETTINGS, true, true},      {ID_ACCOUNT_INFO, true, true},
        {ID_RELOGIN, false, false},
        {ID_AI_SETTINGS, true, true},
        {ID_FILE_NEW, true, true},              {ID_NEW_TRANSLATION_PROJECT, true, true},
        {ID_NEW_ALIGN_PROJECT, true, true},     {ID_FILE_OPEN, true, true},
        {ID_FILE_CLOSE, true, true},            {ID_FILE_SAVE_AS, true, true},
        {ID_APP_EXIT, true, true},              {ID_ASSOCIATE_FILES, true, true},
        {ID_DESKTOP_SHORTCUT, true, true},      {ID_STYLE_CODES_BASIC, true, true},
        {ID_STYLE_CODES_ALL, true, true},       {ID_SYMBOL_BAR, true, true},
        {ID_VIEW_TOOLBAR, true, true},          {ID_VIEW_STATUS_BAR, true, true},
        {ID_RESET_LAYOUT, true, true},          {ID_HOME_PAGE, true, true},
        {ID_APP_ABOUT, true, true},
    };
    CMainFrame* with_document = window_with_document(PROJECT_TRANSLATION, {"译文"});
    ASSERT_NE(sentence_editor(*with_document), nullptr);
    CMainFrame* without_project = show(new CMainFrame(nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(shown_enabled(*with_document, c.id), c.with_document);
        EXPECT_EQ(shown_enabled(*without_project, c.id), c.without_project);
    }
}

// The options as the user sets them in the dialog before pressing "确定".
std::function<void(wxDialog&)> choose_width_options(bool to_full, std::initializer_list<int> classes) {
    return [to_full, classes = std::vector<int>(classes)](wxDialog& dialog) {
        dynamic_cast<wxRadioButton&>(*dialog.FindWindow(to_full ? ID_HALF_TO_FULL : ID_FULL_TO_HALF)).SetValue(true);
        for (int id : classes) dynamic_cast<wxCheckBox&>(*dialog.FindWindow(id)).SetValue(true);
    };
}

// The find window of a main window: Ctrl+F brings it up, "查找下一个" moves the editor to the next
// unit whose chosen text matches, F3 searches again without the window, and the window's answers
// come in boxes captioned "查找".
TEST_F(ProjectWindowCommandsTest, FindWindowSearchesTheShownDocument) {
    CMainFrame* frame = window_with_document(PROJECT_TRANSLATION, {"苹果派", "香蕉", "Apple tart", "123"});
    CDataFile& file = document(*frame);
    const char* sources[] = {"red apple", "banana", "green apple", "cherry"};
    for (std::size_t i = 0; i < std::size(sources); ++i) file.records[i].source = sources[i];
    file.records[1].note = "APPLE note";
    CSentenceEditorView* editor = sentence_editor(*frame);
    ASSERT_NE(editor, nullptr);
    editor->select_and_edit(0);
    testing::pump_events();

    // F3 before any search makes the window and shows it; nothing is searched.
    choose_window_menu(*frame, ID_FIND_NEXT);
    CFindDialogWithMessageFilter* dialog = frame->find_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(editor->current_record_index(), 0);
    // Keyboard alone: "查找下一个", the four boxes and the five choices of place and direction each
    // have an access key.
    std::vector<std::string> without_access_key;
    std::size_t buttons_and_boxes = 0;
    testing::collect_labels_without_access_key(*dialog, without_access_key, buttons_and_boxes);
    EXPECT_EQ(without_access_key, std::vector<std::string>{});
    EXPECT_EQ(buttons_and_boxes, 10u);
    EXPECT_EQ(testing::find_control<wxCheckBox>(*dialog, ID_FIND_WRAP)->GetValue(), true);
    EXPECT_EQ(testing::find_control<wxRadioButton>(*dialog, ID_FIND_SOURCE)->GetValue(), true);
    EXPECT_EQ(testing::find_control<wxRadioButton>(*dialog, ID_FIND_DOWN)->GetValue(), true);
    // F3 with an empty pattern only brings the window up again; the button says why.
    dialog->Hide();
    choose_window_menu(*frame, ID_FIND_NEXT);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_TRUE(dialogs.asked.empty());
    testing::click_button(*dialog, ID_FIND_NEXT_BUTTON);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"查找|未指定查找的内容。"});
    dialogs.asked.clear();

    auto* pattern = testing::find_control<wxTextCtrl>(*dialog, ID_FIND_PATTERN);
    ASSERT_NE(pattern, nullptr);
    pattern->SetValue("apple");
    testing::click_button(*dialog, ID_FIND_NEXT_BUTTON);
    EXPECT_EQ(editor->current_record_index(), 2);
    EXPECT_EQ(dialog->options(), FIND_IN_SOURCE | FIND_DOWN | FIND_WRAP_AROUND);
    choose_window_menu(*frame, ID_FIND_NEXT);  // wraps around to the first unit
    EXPECT_EQ(editor->current_record_index(), 0);
    testing::click_radio(*dialog, ID_FIND_UP);
    choose_window_menu(*frame, ID_FIND_NEXT);
    EXPECT_EQ(editor->current_record_index(), 2);
    testing::click_radio(*dialog, ID_FIND_DOWN);
    testing::click_radio(*dialog, ID_FIND_NOTE);
    choose_window_menu(*frame, ID_FIND_NEXT);
    EXPECT_EQ(editor->current_record_index(), 1);
    EXPECT_TRUE(dialogs.asked.empty());

    // Matching case, nothing is found: said with the information icon.
    long style = 0;
    dialogs.then([&](wxDialog& box) {
        style = dynamic_cast<wxMessageDialogBase&>(box).GetMessageDialogStyle();
        return wxID_OK;
    });
    testing::click_check_box(*dialog, ID_FIND_MATCH_CASE);
    testing::click_button(*dialog, ID_FIND_NEXT_BUTTON);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"查找|找不到指定的内容。"});
    EXPECT_TRUE(style & wxICON_INFORMATION);
    EXPECT_EQ(editor->current_record_index(), 1);
    dialogs.asked.clear();

    // A regular expression disables the two boxes, whose marks still count; without matching case
    // it is compiled to ignore case, never lower-cased ("\D" stays "not a digit").
    testing::click_check_box(*dialog, ID_FIND_MATCH_CASE);
    testing::click_check_box(*dialog, ID_FIND_WHOLE_WORD);
    testing::click_check_box(*dialog, ID_FIND_REGEX);
    EXPECT_FALSE(testing::find_control<wxCheckBox>(*dialog, ID_FIND_WHOLE_WORD)->IsEnabled());
    EXPECT_FALSE(testing::find_control<wxCheckBox>(*dialog, ID_FIND_MATCH_CASE)->IsEnabled());
    testing::click_radio(*dialog, ID_FIND_TARGET);
    editor->select_and_edit(3);
    testing::pump_events();
    pattern->SetValue("^\\D+$");
    testing::click_button(*dialog, ID_FIND_NEXT_BUTTON);
    EXPECT_EQ(editor->current_record_index(), 0);
    EXPECT_EQ(dialog->options(), FIND_IN_TARGET | FIND_DOWN | FIND_REGEX | FIND_WHOLE_WORD | FIND_WRAP_AROUND);
    pattern->SetValue("APPLE T");
    testing::click_button(*dialog, ID_FIND_NEXT_BUTTON);
    EXPECT_EQ(editor->current_record_index(), 2);
    EXPECT_TRUE(dialogs.asked.empty());

    // A bad expression: the button says so, F3 only shows the window.
    pattern->SetValue("(");
    testing::click_button(*dialog, ID_FIND_NEXT_BUTTON);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"查找|不正确的正则表达式。"});
    dialog->Hide();
    choose_window_menu(*frame, ID_FIND_NEXT);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialogs.asked.size(), 1u);

    // Esc hides the window (the toolkit hands keys to the window's hook first); Ctrl+F shows the
    // same one again.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(pattern);
    dialog->GetEventHandler()->ProcessEvent(escape);
    testing::pump_events();
    EXPECT_FALSE(dialog->IsShown());
    choose_window_menu(*frame, ID_EDIT_FIND);
    EXPECT_EQ(frame->find_dialog(), dialog);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(pattern->GetValue(), "(");

    const std::filesystem::path shot = testing::save_screenshot(*dialog, "find_dialog");
    EXPECT_FALSE(shot.empty());
}

// Commands that open a modal dialog hide the tool windows first.
TEST_F(ProjectWindowCommandsTest, ModalCommandsHideTheFindWindow) {
    CMainFrame* frame = window_with_document(PROJECT_TRANSLATION, {"译文"});
    choose_window_menu(*frame, ID_EDIT_FIND);
    ASSERT_NE(frame->find_dialog(), nullptr);
    ASSERT_TRUE(frame->find_dialog()->IsShown());
    choose_window_menu(*frame, ID_EDIT_SOURCE);
    EXPECT_FALSE(frame->find_dialog()->IsShown());
}

// "正则表达式词典" opens the rule editor over the project window; the command again while it is
// open brings the same editor up, and Escape closes it without writing a file when nothing changed.
TEST_F(ProjectWindowCommandsTest, TheRuleCommandOpensOneEditor) {
    CMainFrame* frame = window_with_document(PROJECT_TRANSLATION, {"译文"});
    bool shown_modal = false;
    dialogs.then([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            shown_modal = dialog.IsModal() && dialog.IsShown();
            send_menu(*frame, ID_REGEX_DICTIONARY);
            testing::pump_events();
            testing::send_char_hook(dialog, WXK_ESCAPE);
            if (dialog.IsModal()) dialog.EndModal(wxID_ABORT);
        });
        return wxID_NONE;
    });
    choose_window_menu(*frame, ID_REGEX_DICTIONARY);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"正则表达式词典|"});
    EXPECT_TRUE(shown_modal);
    EXPECT_TRUE(dialogs.all_answered());
    EXPECT_FALSE(std::filesystem::exists(home.path() / ".qelt" / "regex.dic"));
}

// "缩略语表" opens the abbreviation editor over the project window; a list edited there is what the
// English splitter uses once the editor is closed, and it is written to "abbr.dic".
TEST_F(ProjectWindowCommandsTest, TheAbbreviationCommandEditsTheListTheSplitterUses) {
    constexpr LANGUAGE_ID english = 2;
    const auto english_sentences = [](std::string_view text) {
        std::vector<std::size_t> starts;
        return get_language_support(english)->split_sentences(starts, text, false);
    };
    const std::string sample = "Call Zyx. Smith tomorrow. Then leave.";
    ASSERT_EQ(english_sentences(sample), 3u);
    CMainFrame* frame = window_with_document(PROJECT_TRANSLATION, {"译文"});
    wxWindow* parent = nullptr;
    dialogs.press(wxID_OK, [&](wxDialog& dialog) {
        parent = dialog.GetParent();
        auto& list = dynamic_cast<wxListBox&>(*dialog.FindWindow(ID_ABBREVIATION_LANGUAGES));
        EXPECT_EQ(list.GetString(list.GetSelection()).utf8_string(), "英语");
        dynamic_cast<wxTextCtrl&>(*dialog.FindWindow(ID_ABBREVIATION_TEXT)).AppendText("Zyx.\r\n");
    });
    choose_window_menu(*frame, ID_ABBREVIATION_TABLE);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"缩略语表|"});
    EXPECT_EQ(parent, frame);
    EXPECT_EQ(english_sentences(sample), 2u);
    CAbbreviationTable written;
    written.load_file(home.path() / ".qelt" / "abbr.dic");
    ASSERT_NE(written.get(english), nullptr);
    EXPECT_TRUE(written.get(english)->contains("Zyx"));
    set_abbreviation_set(english, nullptr);
}

// "质量检查" of the shown document: the window lists the units with problems, a double-click sends
// the editor to one, a command with a modal dialog hides the window and the next check shows it
// again.
TEST_F(ProjectWindowCommandsTest, QualityCheckListsTheProblemsAndMovesTheEditor) {
    CMainFrame* frame = window_with_document(PROJECT_TRANSLATION, {"第13章。", "好。", "", "好。"});
    CDataFile& file = document(*frame);
    const char* sources[] = {"Chapter 12.", "Fine.", "Not yet.", "Good."};
    for (std::size_t i = 0; i < std::size(sources); ++i) file.records[i].source = sources[i];
    CSentenceEditorView* editor = sentence_editor(*frame);
    ASSERT_NE(editor, nullptr);
    choose_window_menu(*frame, ID_QUALITY_CHECK);
    CQADialog* dialog = frame->qa_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    CQASentenceList& list = dialog->view().panel().sentence_list();
    ASSERT_GE(list.row_count(), 2u);
    EXPECT_EQ(list.collection_at(0)->record_index, 0u);  // the changed number

    list.model().set_current_row(1, false, true, true);
    const std::size_t record = list.collection_at(1)->record_index;
    grid::GRID_RECT cell;
    ASSERT_TRUE(list.model().get_cell_rect(cell, 1, 1));
    testing::send_mouse(list.body(), wxEVT_LEFT_DCLICK, cell.left + 4, cell.top + 3);
    testing::pump_events();
    EXPECT_EQ(editor->current_record_index(), static_cast<int>(record));

    choose_window_menu(*frame, ID_EDIT_SOURCE);
    EXPECT_FALSE(dialog->IsShown());
    choose_window_menu(*frame, ID_QUALITY_CHECK);
    EXPECT_EQ(frame->qa_dialog(), dialog);
    EXPECT_TRUE(dialog->IsShown());
}

// The quality-check window stays with the document it checked: a double-click shows that document
// again when another one is shown, a split and a merge in the editor move the numbers after them,
// and deleting the folder that holds the document takes the results along.
TEST_F(ProjectWindowCommandsTest, QualityCheckWindowStaysWithTheDocumentItChecked) {
    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    // Units 0, 2 and 3 have a changed number.
    std::unique_ptr<CDataFile> checked = new_text_data_file(
        nullptr, {{"", "第13章。", "Chapter 12."}, {"", "好的谢谢。", "Fine thanks."}, {"", "第4页。", "Page 3."},
                  {"", "第6步。", "Step 5."}});
    checked->name = u"b.txt";
    CDataFile& file = *checked;
    auto folder = std::make_unique<CFolder>(u"章节");
    CFolder& chapters = *folder;
    folder->add_child(std::move(checked));
    project->root.add_child(std::move(folder));
    std::unique_ptr<CDataFile> other = new_text_data_file(nullptr, {{"", "好。", "Good."}});
    other->name = u"a.txt";
    project->root.add_child(std::move(other));
    project->clear_all_modified();
    CMainFrame* frame = show(new CMainFrame(std::move(project)));
    frame->SetSize(1200, 800);
    CTranslationProjectView& view = view_of(*frame);
    CTreeViewData& root = view.top_items().front();
    CTreeViewData& folder_node = root.children.front();
    view.tree()->SelectItem(folder_node.children.front().item);
    testing::pump_events();

    choose_window_menu(*frame, ID_QUALITY_CHECK);
    CQADialog* dialog = frame->qa_dialog();
    ASSERT_NE(dialog, nullptr);
    CQASentenceList& list = dialog->view().panel().sentence_list();
    const auto listed = [&list] {
        std::vector<std::size_t> records;
        for (int row = 0; row < static_cast<int>(list.row_count()); ++row)
            records.push_back(list.collection_at(row)->record_index);
        return records;
    };
    ASSERT_EQ(listed(), (std::vector<std::size_t>{0, 2, 3}));

    // The other document is shown; a double-click on "Page 3." brings the checked one back there.
    view.tree()->SelectItem(root.children.back().item);
    testing::pump_events();
    ASSERT_EQ(view.get_selected_file(), root.children.back().file);
    list.model().set_current_row(1, false, true, true);
    grid::GRID_RECT cell;
    ASSERT_TRUE(list.model().get_cell_rect(cell, 1, 1));
    testing::send_mouse(list.body(), wxEVT_LEFT_DCLICK, cell.left + 4, cell.top + 3);
    testing::pump_events();
    EXPECT_EQ(view.get_selected_file(), &file);
    CSentenceEditorView* editor = sentence_editor(*frame);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->current_record_index(), 2);

    // Alt+Enter inside "Fine thanks." makes two units of it, and the numbers after it rise; Delete at
    // the end of the first half joins them again.
    editor->select_and_edit(1);
    editor->split_at_caret(5);
    ASSERT_EQ(file.records.size(), 5u);
    EXPECT_EQ(listed(), (std::vector<std::size_t>{0, 3, 4}));
    editor->select_and_edit(1);
    editor->merge_at_caret(static_cast<int>(file.records[1].source.size()));
    ASSERT_EQ(file.records.size(), 4u);
    EXPECT_EQ(listed(), (std::vector<std::size_t>{0, 2, 3}));

    // Deleting the folder: its document goes, and with it the window's results.
    view.tree()->SelectItem(folder_node.item);
    testing::pump_events();
    // The edits above stored their pairs in the document's memory: they move to the project's.
    dialogs.answer(wxID_YES);
    dialogs.answer(wxID_NO);
    view.delete_folder(chapters);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"项目文件|确认删除所选的文件夹?", "删除文件|同时删除关联的记忆库记录?"}));
    EXPECT_EQ(project_root_size(*frame), 1u);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->checked_file(), nullptr);
    EXPECT_EQ(list.row_count(), 0u);
    testing::pump_events();
}

// "质量检查" of an imported Word document translated with its source's codes, one unit that holds a
// placeholder code translated without its codes: the window lists that unit for the missing code.
TEST_F(ProjectWindowCommandsTest, QualityCheckListsAUnitThatLostAPlaceholderOfItsSource) {
    CMainFrame* frame = show(new CMainFrame(new_project_file(PROJECT_TRANSLATION, 2, 1)));
    frame->SetSize(1200, 800);
    dialogs.answer(wxID_OK, testing::test_data_dir() / "office/word/lo-features.docx");
    dialogs.answer(wxID_OK);  // "导入选项" with nothing ticked
    choose_window_menu(*frame, ID_IMPORT_FILE);
    ASSERT_EQ(project_root_size(*frame), 1u);
    auto& file = static_cast<CDataFile&>(*frame->project()->root.children[0]);
    ASSERT_EQ(view_of(*frame).get_selected_file(), &file);
    std::optional<std::size_t> stripped;
    for (std::size_t i = 0; i < file.records.size(); ++i) {
        std::vector<TAG_CODE> codes;
        file.processor->get_unit_tags(codes, static_cast<int>(i));
        file.records[i].target = file.records[i].source;
        file.records[i].target_tags = codes;
        const bool placeholder = std::any_of(codes.begin(), codes.end(), [](TAG_CODE code) { return (code >> 29) == 0b101; });
        if (placeholder && !stripped) {
            stripped = i;
            file.records[i].target_tags.clear();
        }
    }
    ASSERT_TRUE(stripped.has_value());

    choose_window_menu(*frame, ID_QUALITY_CHECK);
    CQADialog* dialog = frame->qa_dialog();
    ASSERT_NE(dialog, nullptr);
    const CQASentenceList& list = dialog->view().panel().sentence_list();
    std::vector<std::uint32_t> codes_of_stripped;
    for (int row = 0; row < static_cast<int>(list.row_count()); ++row) {
        const CQAProblemCollection* listed = list.collection_at(row);
        if (listed->record_index != *stripped) continue;
        for (const auto& problem : listed->problems) codes_of_stripped.push_back(problem->code);
    }
    EXPECT_NE(std::find(codes_of_stripped.begin(), codes_of_stripped.end(), QA_PLACEHOLDER), codes_of_stripped.end());
}

// "查找和替换" over a translated Word document: both patterns, the second hit unticked, "替换译文"
// with "新词语", "更多..." twice, Esc. The document holds the replacements with the bold run
// around the new word, its memory holds the new pairs, and LibreOffice reads them in the export.
TEST_F(ProjectWindowCommandsTest, SearchAndReplaceChangesAWordDocumentDownToItsExport) {
    CMainFrame* frame = show(new CMainFrame(new_project_file(PROJECT_TRANSLATION, 2, 1)));
    frame->SetSize(1200, 800);
    dialogs.answer(wxID_OK, kDocument);
    dialogs.answer(wxID_OK);  // "导入选项" with nothing ticked
    choose_window_menu(*frame, ID_IMPORT_FILE);
    ASSERT_EQ(project_root_size(*frame), 1u);
    auto& file = static_cast<CDataFile&>(*frame->project()->root.children[0]);
    ASSERT_GE(file.records.size(), 3u);
    ASSERT_EQ(view_of(*frame).get_selected_file(), &file);
    for (std::size_t row = 0; row < file.records.size(); ++row)
        file.records[row].target = "第" + std::to_string(row) + "句 旧词";
    // "第0句 " is 8 bytes: the bold run is "旧词".
    file.records[0].target_tags = {TAG_BOLD | TAG_VALID_BIT | 8, TAG_BOLD | TAG_VALID_BIT | TAG_CLOSING_BIT | 14};
    const std::string source = file.records[0].source;
    ASSERT_FALSE(source.empty());

    const auto review = [&](CSearchAndReplaceDlg& dialog) {
        CSearchAndReplaceView& view = dialog.result_view();
        // Both patterns: the first unit's source and the old word.
        testing::find_control<wxTextCtrl>(dialog, ID_SEARCH_SOURCE_PATTERN)->ChangeValue(wxString::FromUTF8(source));
        testing::find_control<wxTextCtrl>(dialog, ID_SEARCH_TARGET_PATTERN)->ChangeValue(wxString::FromUTF8("旧词"));
        testing::find_control<wxCheckBox>(dialog, ID_SEARCH_WHOLE_WORD)->SetValue(false);
        testing::click_button(dialog, ID_SEARCH_RUN);
        ASSERT_FALSE(view.results().hits().empty());
        EXPECT_EQ(view.results().hits()[0].record_index, 0u);
        // The target pattern alone finds every unit; the second is unticked.
        testing::find_control<wxTextCtrl>(dialog, ID_SEARCH_SOURCE_PATTERN)->ChangeValue("");
        testing::click_button(dialog, ID_SEARCH_RUN);
        ASSERT_EQ(view.results().hits().size(), file.records.size());
        CSearchSentenceList& grid = view.hit_grid();
        const wxRect box = grid.check_box_rect(1);
        ASSERT_FALSE(box.IsEmpty());
        testing::send_mouse(grid.body(), wxEVT_LEFT_DOWN, box.x + box.width / 2, box.y + box.height / 2);
        testing::send_mouse(grid.body(), wxEVT_LEFT_UP, box.x + box.width / 2, box.y + box.height / 2);
        testing::pump_events();
        ASSERT_EQ(view.results().hits()[1].flags, 0u);

        dialogs.press(wxID_OK, [](wxDialog& box) {
            testing::find_control<wxTextCtrl>(box, ID_REPLACEMENT_TEXT)->ChangeValue(wxString::FromUTF8("新词语"));
        });
        testing::click_button(dialog, ID_SEARCH_REPLACE);
        const int height = dialog.GetClientSize().y;
        testing::click_button(dialog, ID_SEARCH_MORE);
        EXPECT_TRUE(testing::pump_until([&] { return dialog.GetClientSize().y > height; }));
        testing::click_button(dialog, ID_SEARCH_MORE);
        EXPECT_TRUE(testing::pump_until([&] { return dialog.GetClientSize().y == height; }));
        testing::press_escape(dialog);
    };
    dialogs.then([&](wxDialog& shown) {
        auto& dialog = dynamic_cast<CSearchAndReplaceDlg&>(shown);
        dialog.CallAfter([&] {
            review(dialog);
            if (dialog.IsModal()) dialog.close_dialog();  // a failed step above
        });
        return wxID_NONE;
    });
    choose_window_menu(*frame, ID_FIND_REPLACE);
    EXPECT_TRUE(dialogs.all_answered());

    for (std::size_t row = 0; row < file.records.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(file.records[row].target, "第" + std::to_string(row) + (row == 1 ? "句 旧词" : "句 新词语"));
    }
    EXPECT_EQ(file.records[0].target_tags,
              (std::vector<TAG_CODE>{TAG_BOLD | TAG_VALID_BIT | 8, TAG_BOLD | TAG_VALID_BIT | TAG_CLOSING_BIT | 17}));
    CSearchAndReplaceTranslationMemoryProvider memory(file.memory);
    std::vector<std::string> stored;
    for (std::uint64_t i = 0; i < memory.size(); ++i) stored.push_back(memory.get_target_text(i));
    EXPECT_NE(std::find(stored.begin(), stored.end(), "第0句 新词语"), stored.end());
    EXPECT_EQ(std::find(stored.begin(), stored.end(), "第1句 旧词"), stored.end());  // unchanged: not handed over
    frame->update_on_idle();
    EXPECT_TRUE(frame->view()->is_modified(false));

    testing::TempDir work;
    const std::filesystem::path exported = work / "translated.docx";
    dialogs.press(wxID_OK, [](wxDialog& dialog) { dynamic_cast<wxRadioButton&>(*dialog.FindWindow(1003)).SetValue(true); });
    dialogs.answer(wxID_OK, exported);
    choose_window_menu(*frame, ID_EXPORT_FILE);
    ASSERT_TRUE(std::filesystem::exists(exported));
    const std::string text = testing::text_seen_by_libreoffice(work, exported);
    EXPECT_NE(text.find("第0句 新词语"), std::string::npos);
    EXPECT_NE(text.find("第1句 旧词"), std::string::npos);
    EXPECT_NE(text.find("第2句 新词语"), std::string::npos);
}

// The command converts the shown document's translations, tags kept on their characters. What
// was typed in the open editor is stored first and converted with the rest, editing goes on in
// the same row and cell, and the editor holds the converted text, so leaving the row cannot put
// the old text back.
TEST_F(ProjectWindowCommandsTest, WidthConversionConvertsTheShownDocumentAndEditingGoesOn) {
    CMainFrame* frame = window_with_document(PROJECT_TRANSLATION, {"第１页 (Ａ)", "ＡＢ１２", "", "１"});
    CDataFile& file = document(*frame);
    file.records[1].target_tags = {TAG_BOLD | TAG_VALID_BIT | 0, TAG_BOLD | TAG_VALID_BIT | TAG_CLOSING_BIT | 6};
    file.records[3].flags |= RECORD_LOCKED;
    CSentenceEditorView* editor = sentence_editor(*frame);
    ASSERT_NE(editor, nullptr);
    editor->select_and_edit(2);
    testing::pump_events();
    testing::type_text(editor->target_editor(), u"ｘ９！");
    ASSERT_EQ(file.records[2].target, "");  // not stored yet
    frame->update_on_idle();
    ASSERT_EQ(shown_enabled(*frame, ID_WIDTH_CONVERSION), true);

    dialogs.press(wxID_OK, choose_width_options(false, {ID_CONVERT_LETTERS, ID_CONVERT_DIGITS}));
    choose_window_menu(*frame, ID_WIDTH_CONVERSION);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"全角/半角转换|"});
    EXPECT_EQ(dialogs.stayed_open, 0);

    const std::string converted[] = {"第1页 (A)", "AB12", "x9！", "1"};
    for (std::size_t row = 0; row < std::size(converted); ++row) EXPECT_EQ(file.records[row].target, converted[row]) << row;
    EXPECT_EQ(file.records[1].target_tags,
              (std::vector<TAG_CODE>{TAG_BOLD | TAG_VALID_BIT | 0, TAG_BOLD | TAG_VALID_BIT | TAG_CLOSING_BIT | 2}));
    EXPECT_EQ(editor->current_record_index(), 2);
    EXPECT_TRUE(editor->target_editor().IsShown());
    EXPECT_EQ(editor->text_model().current_column(), editor->target_editor().column);
    EXPECT_EQ(text_of(editor->target_editor()), "x9！");
    frame->update_on_idle();
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(window_id(ID_FILE_SAVE)));

    testing::send_key(editor->target_editor(), WXK_DOWN);
    EXPECT_EQ(editor->current_record_index(), 3);
    EXPECT_EQ(file.records[2].target, "x9！");

    // Symbols back to full width from the note cell, which stays the current cell.
    editor->select_and_edit(1);
    editor->begin_edit(1, editor->note_editor().column, true, true);
    testing::pump_events();
    dialogs.press(wxID_OK, choose_width_options(true, {ID_CONVERT_SYMBOLS}));
    choose_window_menu(*frame, ID_WIDTH_CONVERSION);
    EXPECT_EQ(file.records[0].target, "第1页\u3000（A）");
    EXPECT_EQ(file.records[2].target, "x9！");
    EXPECT_EQ(editor->current_record_index(), 1);
    EXPECT_EQ(editor->text_model().current_column(), editor->note_editor().column);
}

TEST_F(ProjectWindowCommandsTest, WidthConversionChangesNothingWhenCancelledOrNothingIsChosen) {
    CMainFrame* frame = window_with_document(PROJECT_TRANSLATION, {"ＡＢ１２"});
    dialogs.press(wxID_CANCEL, choose_width_options(false, {ID_CONVERT_LETTERS}));
    choose_window_menu(*frame, ID_WIDTH_CONVERSION);
    dialogs.press(wxID_OK, choose_width_options(false, {}));
    choose_window_menu(*frame, ID_WIDTH_CONVERSION);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"全角/半角转换|", "全角/半角转换|"}));
    EXPECT_EQ(document(*frame).records[0].target, "ＡＢ１２");
    EXPECT_FALSE(frame->view()->is_modified(false));
}

// Review projects show the item enabled, but only translation projects convert; a folder
// selected instead of a document converts nothing either.
TEST_F(ProjectWindowCommandsTest, WidthConversionNeedsADocumentOfATranslationProject) {
    CMainFrame* review = window_with_document(PROJECT_PROOFREADING, {"ＡＢ"});
    review->update_on_idle();
    EXPECT_EQ(shown_enabled(*review, ID_WIDTH_CONVERSION), true);
    choose_window_menu(*review, ID_WIDTH_CONVERSION);

    CMainFrame* translation = window_with_document(PROJECT_TRANSLATION, {"ＡＢ"});
    CTranslationProjectView& view = view_of(*translation);
    view.tree()->SelectItem(view.top_items().front().item);
    testing::pump_events();
    choose_window_menu(*translation, ID_WIDTH_CONVERSION);
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(ProjectWindowCommandsTest, MemorySearchOpensForTheWindowsProjectOnly) {
    CMainFrame* without_project = show(new CMainFrame(nullptr));
    without_project->run_command(ID_MEMORY_SEARCH);
    EXPECT_TRUE(dialogs.asked.empty());

    CMainFrame* translation = window_with_document(PROJECT_TRANSLATION, {"译文"});
    choose_window_menu(*translation, ID_MEMORY_SEARCH);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"记忆库搜索|"});
}

// The sources of the memory search's hits for the words.
std::vector<std::string> memory_search_sources(CProjectFile& project, std::u16string_view words) {
    CTMSearch search(project);
    EXPECT_EQ(search.run_search(words, u"", false), "");
    std::vector<std::string> sources;
    for (const TM_SEARCH_MATCH_INFO& hit : search.hits()) sources.push_back(wide_to_utf8(hit.source));
    return sources;
}

// A memory import holds the window thread neither while its task reads the file nor while the
// memory search's index of the filled memory is built after it: with the task held at a gate,
// and then the index build at its own, the sentence editor takes what is typed and a unit is
// stored on leaving it; both then end, a search started meanwhile finds the imported records, and
// the search has the index. The progress window keeps the frame from input while the task runs, as
// under every task, so the keys go to the editor's handlers directly: what they show is that the
// window thread runs them meanwhile.
TEST_F(ProjectWindowCommandsTest, TypingGoesOnWhileAMemoryImportAndTheIndexAfterItAreHeld) {
    CMainFrame* frame = window_with_document(PROJECT_TRANSLATION, {"", ""});
    CProjectFile& project = *frame->project();
    // Enough records for the memory search's index.
    std::vector<std::string> fillers;
    for (std::size_t i = 0; i < TM_INDEX_MIN_RECORDS + 1000; ++i) fillers.push_back("filler " + std::to_string(i));
    std::vector<CDynamicTMDatabase::TEXT_PAIR> pairs;
    for (const std::string& filler : fillers) pairs.emplace_back(filler, "填充");
    project.memory.add_pairs(std::move(pairs));
    const std::size_t before = project.memory.records.size();
    CSentenceEditorView* editor = sentence_editor(*frame);
    ASSERT_NE(editor, nullptr);
    editor->select_and_edit(0);
    testing::pump_events();

    std::atomic<bool> task_reached{false};
    testing::CGate task_held;
    view_of(*frame).memory_task_started = [&](CTaskProgress&) {
        task_reached = true;
        task_held.wait();
    };
    testing::CGate index_copied;
    testing::CGate index_held;
    project.memory_index_copied = [&](std::stop_token) {
        index_copied.open();
        index_held.wait();
    };
    std::string typed_while_reading;
    std::size_t records_while_reading = 0;
    testing::CWhen when;
    when.then([&] { return task_reached.load(); },
              [&] {
                  testing::type_text(editor->target_editor(), u"abc");
                  typed_while_reading = text_of(editor->target_editor());
                  records_while_reading = project.memory.records.size();
                  task_held.open();
              });
    dialogs.answer(wxID_OK, kMemory);
    dialogs.answer(wxID_OK);
    choose_window_menu(*frame, ID_IMPORT_MEMORY);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"导入记忆库|", "导入记忆库|新增了3个记录到项目记忆库中。"}));
    EXPECT_EQ(typed_while_reading, "abc");
    EXPECT_EQ(records_while_reading, before);
    EXPECT_EQ(project.memory.records.size(), before + 3);

    index_copied.wait();
    testing::type_text(editor->target_editor(), u"d");
    testing::send_key(editor->target_editor(), WXK_DOWN);
    EXPECT_EQ(editor->current_record_index(), 1);
    EXPECT_EQ(document(*frame).records[0].target, "abcd");
    // The held index build leaves the memories' lock to the window thread's writers. Moving to the
    // next unit starts its memory look-up, which reads under the lock for a moment: the lock is
    // free once that is done, never while the build would hold it.
    ASSERT_TRUE(testing::pump_until([&] { return project.memories_mutex.try_lock(); }));
    project.memories_mutex.unlock();
    // A search, on a task of its own as the search window runs it, waits for the index.
    std::vector<std::string> found_after_the_build;
    std::thread search([&] { found_after_the_build = memory_search_sources(project, u"Bottom"); });

    index_held.open();
    search.join();
    const std::vector<std::string> imported{"Bottom left corner", "Bottom right"};
    EXPECT_EQ(found_after_the_build, imported);
    project.wait_for_memory_search_index();
    const std::shared_ptr<const CTMWordIndex> index = project.memory.current_word_index();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->record_count(), before + 3);
    EXPECT_EQ(memory_search_sources(project, u"Bottom"), imported);
}

// The pairs of the TMX file written into a ".qpm" memory file and opened as the project's
// referenced memory.
void refer_to_memory_from_tmx(CProjectFile& project, const std::filesystem::path& tmx, const std::filesystem::path& file) {
    std::vector<TEXT_PAIR> pairs;
    std::string error;
    const auto never_asked = [](const std::vector<std::u16string>&, int&, int&) {
        ADD_FAILURE() << "the TMX file's languages were not recognised";
        return false;
    };
    ASSERT_TRUE(import_tmx_file(project, tmx, never_asked, pairs, error)) << error;
    CDynamicTMDatabase memory;
    memory.add_pairs(std::vector<CDynamicTMDatabase::TEXT_PAIR>(pairs.begin(), pairs.end()));
    project.memories.push_back({utf8_view_to_wide(file.string()), u"", testing::open_as_memory_file(memory, file)});
}

// "预翻译..." from the menu over a Word document made by python-docx, the options confirmed as
// they open: the project dictionary's term, the referenced memory's exact pairs and its table-cell
// pair with other numbers fill their units, and the editor shows the filled rows at once.
TEST_F(ProjectWindowCommandsTest, PretranslationFromTheMenuFillsAWordDocument) {
    testing::TempDir work;
    CMainFrame* frame = show(new CMainFrame(new_project_file(PROJECT_TRANSLATION, 2, 1)));
    frame->SetSize(1200, 800);
    CProjectFile& project = *frame->project();
    refer_to_memory_from_tmx(project, testing::test_data_dir() / "project/tmx/sections_memory.tmx",
                             work / "sections.qpm");
    std::vector<DICTIONARY_IMPORT_ITEM> terms = {{DICTIONARY_TERM_FLAG, 0, "First bullet", "第一项", ""}};
    project.dictionary.edit([&](CDynamicDictionaryDatabase& edited) { return edited.add_records(terms); });
    dialogs.answer(wxID_OK, testing::test_data_dir() / "office/word/pydocx-sections.docx");
    dialogs.answer(wxID_OK);  // "导入选项" with nothing ticked
    choose_window_menu(*frame, ID_IMPORT_FILE);
    ASSERT_EQ(project_root_size(*frame), 1u);
    auto& file = static_cast<CDataFile&>(*project.root.children[0]);
    CTranslationProjectView& view = view_of(*frame);
    view.tree()->SelectItem(view.top_items().front().children.front().item);
    testing::pump_events();
    CSentenceEditorView* editor = sentence_editor(*frame);
    ASSERT_NE(editor, nullptr);

    dialogs.answer(wxID_OK);  // the options as they open
    choose_window_menu(*frame, ID_PRETRANSLATE);
    EXPECT_EQ(dialogs.asked.back(), "预翻译|");
    const std::map<std::string, std::string> expected = {
        {"First bullet", "TERM|第一项"},
        {"Second bullet", "TM|第二项"},
        {"Cell 1.1", "TM|单元格 1.1"},
        {"Cell 2.3", "TM*|单元格 2.3"},
        {"First step", "|"},  // no engine, no pair
    };
    for (const auto& [source, origin] : expected) {
        SCOPED_TRACE(source);
        const auto record = std::find_if(file.records.begin(), file.records.end(),
                                         [&](const CTranslationRecord& unit) { return unit.source == source; });
        ASSERT_NE(record, file.records.end());
        EXPECT_EQ(record->note + "|" + record->target, origin);
        const int row = static_cast<int>(record - file.records.begin());
        editor->select_and_edit(row);
        testing::pump_events();
        EXPECT_EQ(editor->current_record_index(), row);
        EXPECT_EQ(editor->target_editor().get_untagged_text(), record->target);
    }
    frame->update_on_idle();
    EXPECT_TRUE(frame->view()->is_modified(false));
}

// The process's language models for the window road: one engine of the chat-completions form at
// our provider peer on 127.0.0.1, paced at its quickest, and the commands of the user's lists.
class CPeerLanguageModels {
public:
    CPeerLanguageModels(const std::filesystem::path& folder, std::vector<std::string> switches)
        : peer_("qelt_llm_provider", std::move(switches)) {
        llm::LLM_MANAGER_OPTIONS options;
        options.user_folder = folder;
        options.program_folder = folder;
        llm::load_llm_engines(
            [](std::string& definition) {
                definition = R"([{"name": "兼容接口", "code": "OpenAICompatible", "type": "api",
                                  "params": [{"endpoint": ""}, {"api_key": ""}, {"model": ""}, {"QPM": 100}]}])";
                return std::string();
            },
            std::move(options));
        const std::string endpoint = "http://127.0.0.1:" + std::to_string(peer_.port()) + "/v1/chat/completions";
        manager().find_engine("OpenAICompatible")
            ->set_parameters({{"endpoint", endpoint},
                              {"api_key", std::string("key")},
                              {"model", std::string("m")},
                              {"QPM", std::int32_t{100}}});
    }
    // The peer goes first: a worker still waiting for a silent answer then ends at once.
    ~CPeerLanguageModels() {
        peer_.stop();
        llm::shutdown_llm_engines();
    }

    llm::CLLMEngineManager& manager() { return *llm::get_llm_engine_manager(); }
    std::size_t received() const { return peer_.lines_after("recv").size(); }
    // The messages of each request the peer received, as "role:content" joined by "|".
    std::vector<std::string> asked() const {
        std::vector<std::string> asked;
        for (const std::string& line : peer_.lines_after("recv")) {
            const std::string request = peers::unescape_bytes(line);
            CJsonValue body;
            EXPECT_TRUE(body.parse(request.substr(request.find("\r\n\r\n") + 4)));
            std::string messages;
            for (const CJsonValue& message : body.object().at("messages").array())
                messages += (messages.empty() ? "" : "|") + message.object().at("role").string() + ":" +
                            message.object().at("content").string();
            asked.push_back(messages);
        }
        return asked;
    }

private:
    testing::CPeerProcess peer_;
};

// The local model's engine, whose generations can be held at a gate before they start.
class CHeldLlamaEngine final : public llm::CLLMEngine {
public:
    CHeldLlamaEngine(std::shared_ptr<llm::CLLMEngine> model, testing::CGate& gate, std::atomic<int>& started,
                     std::atomic<int>& ended)
        : model_(std::move(model)), gate_(gate), started_(started), ended_(ended) {}

    std::unique_ptr<llm::CLLMContext> create_context(std::shared_ptr<llm::CLLMInputSource> input, llm::LLM_TEXT_CALLBACK on_text,
                                                     llm::LLM_STATE_CALLBACK on_state, std::string system_prompt,
                                                     std::vector<llm::LLM_MESSAGE> messages, bool interactive) override {
        return model_->create_context(std::move(input), std::move(on_text), std::move(on_state), std::move(system_prompt),
                                      std::move(messages), interactive);
    }
    std::string get_name() override { return model_->get_name(); }
    bool generate(std::string& output, const std::string& system_prompt, const std::vector<llm::LLM_MESSAGE>& messages) override {
        ++started_;
        gate_.wait();
        const bool generated = model_->generate(output, system_prompt, messages);
        ++ended_;
        return generated;
    }

private:
    std::shared_ptr<llm::CLLMEngine> model_;
    testing::CGate& gate_;
    std::atomic<int>& started_;
    std::atomic<int>& ended_;
};

// The real local models, each engine handed out behind the gate.
class CHeldLocalEngines final : public llm::ILLMLocalEngines {
public:
    bool read_gguf_metadata(const std::filesystem::path& file, std::map<std::string, std::string>& values) override {
        return models_.read_gguf_metadata(file, values);
    }
    std::shared_ptr<llm::CLLMEngine> get_llama_engine(const std::filesystem::path& file, std::string& error) override {
        std::shared_ptr<llm::CLLMEngine> model = models_.get_llama_engine(file, error);
        return model ? std::make_shared<CHeldLlamaEngine>(std::move(model), gate, started, ended) : nullptr;
    }
    void clear_llama_engines() override { models_.clear_llama_engines(); }

    testing::CGate gate;
    std::atomic<int> started{0};
    std::atomic<int> ended{0};

private:
    llm::CLlamaLocalEngines models_;
};

// The process's language models for the window road: one local engine on a GGUF model file, whose
// model list takes the fixture generator's models ("llama", "qelt-tiny"). Its generations go on at
// once unless held.
class CLocalLanguageModels {
public:
    CLocalLanguageModels(const std::filesystem::path& folder, const std::filesystem::path& model, bool held) {
        if (!held) engines.gate.open();
        llm::LLM_MANAGER_OPTIONS options;
        options.local_engines = &engines;
        options.user_folder = folder;
        options.program_folder = folder;
        llm::load_llm_engines(
            [](std::string& definition) {
                definition = R"([{"name": "本地模型", "code": "Local", "type": "local",
                                  "model_list": [{"arch": "llama", "name": "qelt-tiny", "type": 0}],
                                  "params": [{"path": ""}]}])";
                return std::string();
            },
            std::move(options));
        manager().find_engine("Local")->set_parameters({{"path", model.string()}});
    }
    // A held generation goes on, so that the worker ends; the next test loads its models afresh.
    ~CLocalLanguageModels() {
        engines.gate.open();
        llm::shutdown_llm_engines();
        engines.clear_llama_engines();
    }

    llm::CLLMEngineManager& manager() { return *llm::get_llm_engine_manager(); }

    CHeldLocalEngines engines;
};

// Asks for a translation with the unit's terms; the peer's answer "m|user:<prompt>" is cut down to
// the source after the label, in brackets.
const llm::LLM_COMMAND kTranslateCommand =
    testing::llm_command("译成中文", "译成{{TargetLanguage:1}}：{{SourceSentence}}{{?TermList}}\n术语：\n{{TermList}}{{/TermList}}",
                llm::LLM_CMD_GENERATE_TRANSLATION, "：([^\\n]*)", "【$1】");

// Batch translation and revision of a real Word document from the menu against our provider peer.
class LLMBatchRoadTest : public ProjectWindowCommandsTest {
protected:
    // A translation project with kDocument imported through the menu and selected, and a term.
    CMainFrame* window_with_word_document() {
        CMainFrame* frame = show(new CMainFrame(new_project_file(PROJECT_TRANSLATION, 2, 1)));
        frame->SetSize(1200, 800);
        std::vector<DICTIONARY_IMPORT_ITEM> terms = {{DICTIONARY_TERM_FLAG, 0, "bottom", "底部 (位置)", ""}};
        frame->project()->dictionary.edit([&](CDynamicDictionaryDatabase& edited) { return edited.add_records(terms); });
        dialogs.answer(wxID_OK, kDocument);
        dialogs.answer(wxID_OK);  // "导入选项" with nothing ticked
        choose_window_menu(*frame, ID_IMPORT_FILE);
        EXPECT_EQ(project_root_size(*frame), 1u);
        select_document(*frame);
        dialogs.asked.clear();
        return frame;
    }
    static void select_document(CMainFrame& frame) {
        CTranslationProjectView& view = view_of(frame);
        view.tree()->SelectItem(view.top_items().front().children.front().item);
        testing::pump_events();
    }
    // The windows go before the models they registered with.
    ~LLMBatchRoadTest() override {
        for (CMainFrame* frame : main_windows()) frame->Destroy();
        testing::pump_events();
        models_.reset();
        local_models_.reset();
    }
    CPeerLanguageModels& start_models(std::vector<std::string> switches) {
        return models_.emplace(home.path(), std::move(switches));
    }
    CLocalLanguageModels& start_local_models(const std::filesystem::path& model, bool held = false) {
        return local_models_.emplace(home.path(), model, held);
    }
    static std::vector<std::string> targets(const CDataFile& file) {
        std::vector<std::string> targets;
        for (const CTranslationRecord& record : file.records) targets.push_back(record.target);
        return targets;
    }

    testing::TempDir work;
    std::optional<CPeerLanguageModels> models_;
    std::optional<CLocalLanguageModels> local_models_;
};

// "大模型批量翻译..." over an imported Word document: each unit is asked for with its terms, the
// answers cut by the command's pattern fill the units as "LLM" translations the editor shows; the
// document's proofreading copy then gets review texts and revised translations from "大模型批量审核...".
TEST_F(LLMBatchRoadTest, BatchTranslationFillsAWordDocumentAndBatchRevisionReviewsItsProofreadingCopy) {
    CPeerLanguageModels& models = start_models({});
    models.manager().set_commands({kTranslateCommand}, 0);
    models.manager().set_commands({testing::llm_command("审校", "审校：{{SourceSentence}} => {{TargetSentence}}",
                                               llm::LLM_CMD_GENERATE_TRANSLATION, "=> (.*)$", "$1（已审）")},
                                  1);
    CMainFrame* frame = window_with_word_document();
    CDataFile& file = document(*frame);
    dialogs.answer(wxID_OK);  // engine and command as they open
    choose_window_menu(*frame, ID_LLM_BATCH_TRANSLATE);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"大语言模型批量翻译|"});
    // The expanded prompts as the peer received them, byte for byte; the term's note is left out.
    EXPECT_EQ(models.asked(), (std::vector<std::string>{
                                  "user:译成简体中文：Above",
                                  "user:译成简体中文：Top left",
                                  "user:译成简体中文：Top right",
                                  "user:译成简体中文：Bottom left\n术语：\nbottom(底部)",
                                  "user:译成简体中文：Bottom right\n术语：\nbottom(底部)",
                                  "user:译成简体中文：Below",
                              }));
    const std::vector<std::string> translated = {"【Above】",       "【Top left】",     "【Top right】",
                                                 "【Bottom left】", "【Bottom right】", "【Below】"};
    EXPECT_EQ(targets(file), translated);
    for (const CTranslationRecord& record : file.records) EXPECT_EQ(record.note, "LLM") << record.source;
    CSentenceEditorView* editor = sentence_editor(*frame);
    ASSERT_NE(editor, nullptr);
    editor->select_and_edit(4);
    testing::pump_events();
    EXPECT_EQ(editor->target_editor().get_untagged_text(), "【Bottom right】");
    // The run is no step of the editor's undo: the unit comes in as a new segment.
    EXPECT_FALSE(editor->target_editor().CanUndo());
    editor->target_editor().Undo();
    EXPECT_EQ(editor->target_editor().get_untagged_text(), "【Bottom right】");
    EXPECT_EQ(file.records[4].target, "【Bottom right】");
    EXPECT_FALSE(testing::save_screenshot(*frame, "llm_batch_translated").empty());
    frame->update_on_idle();
    EXPECT_TRUE(frame->view()->is_modified(false));

    const std::filesystem::path review_path = work.path() / "review.qpp";
    dialogs.answer(wxID_YES);
    dialogs.answer(wxID_OK, review_path);
    frame->run_command(ID_EXPORT_PROOFREADING);
    std::string error;
    std::unique_ptr<CProjectFile> review = CProjectFile::load(review_path, error);
    ASSERT_TRUE(review) << error;
    CMainFrame* reviewing = show(new CMainFrame(std::move(review), review_path));
    reviewing->SetSize(1200, 800);
    select_document(*reviewing);
    dialogs.asked.clear();
    dialogs.answer(wxID_OK);
    choose_window_menu(*reviewing, ID_LLM_BATCH_REVIEW);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"大语言模型批量审核|"});
    CDataFile& copy = document(*reviewing);
    ASSERT_TRUE(copy.revisions);
    ASSERT_EQ(copy.revisions->size(), file.records.size());
    for (std::uint32_t i = 0; i < copy.records.size(); ++i) {
        SCOPED_TRACE(copy.records[i].source);
        const std::string asked = "user:审校：" + copy.records[i].source + " => " + translated[i];
        EXPECT_EQ(models.asked().at(translated.size() + i), asked);
        EXPECT_EQ((*copy.revisions)[i], (REVISION_ENTRY{"m|" + asked, translated[i] + "（已审）", {}}));
        EXPECT_EQ(copy.records[i].target, translated[i]);
    }
    EXPECT_TRUE(copy.modified);
}

// The peer answers two requests, then refuses: the run ends there, the error is shown once in a
// box of the run, and the two units answered keep their translations.
TEST_F(LLMBatchRoadTest, AnErrorInTheMiddleOfTheRunIsShownOnceAndTheUnitsBeforeItStay) {
    CPeerLanguageModels& models = start_models({"--fail-after", "2"});
    models.manager().set_commands({kTranslateCommand}, 0);
    CMainFrame* frame = window_with_word_document();
    dialogs.answer(wxID_OK);
    dialogs.answer(wxID_OK);
    choose_window_menu(*frame, ID_LLM_BATCH_TRANSLATE);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"大语言模型批量翻译|",
                                                       "大模型批量翻译|大语言模型返回错误：请求过于频繁，请稍后再试。"}));
    EXPECT_EQ(models.received(), 3u);
    EXPECT_EQ(targets(document(*frame)), (std::vector<std::string>{"【Above】", "【Top left】", "", "", "", ""}));
}

// The peer takes the first request and never answers: "取消" under the progress window, confirmed,
// ends the run at once and the document stays as it was, without an error box.
TEST_F(LLMBatchRoadTest, CancelWhileTheModelIsSilentKeepsTheDocumentAsItWas) {
    CPeerLanguageModels& models = start_models({"--case", "/v1/chat/completions=silent"});
    models.manager().set_commands({kTranslateCommand}, 0);
    CMainFrame* frame = window_with_word_document();
    CDataFile& file = document(*frame);
    const std::vector<CTranslationRecord> before = file.records;
    const bool modified_before = file.modified;
    testing::CWhen when;
    when.then([&] { return models.received() == 1 && testing::shown_progress_dialog() != nullptr; },
              [&] {
                  dialogs.answer(wxID_YES);
                  testing::cancel_shown_progress();
              });
    dialogs.answer(wxID_OK);
    choose_window_menu(*frame, ID_LLM_BATCH_TRANSLATE);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"大语言模型批量翻译|", "提示|确认中断当前操作？"}));
    EXPECT_EQ(testing::shown_progress_dialog(), nullptr);
    EXPECT_EQ(file.records, before);
    EXPECT_EQ(file.modified, modified_before);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// "大模型批量翻译..." on the local engine over an imported Word document: every unit gets the tiny
// model's answer cut by the command's pattern as an "LLM" translation, which the editor shows, the
// saved project keeps and the exported document holds.
TEST_F(LLMBatchRoadTest, BatchTranslationOnTheLocalModelIsShownSavedAndExported) {
    const std::filesystem::path model = work / "tiny.gguf";
    ASSERT_TRUE(testing::write_gguf_model(model, "scripted", testing::chinese_answer_pieces));
    llm::CllamaEngine direct;
    ASSERT_EQ(direct.load(model), "");
    std::string answer;
    ASSERT_TRUE(direct.generate(answer, "", {{"user", "译成简体中文：Above"}})) << answer;
    ASSERT_EQ(answer, "m：译文");
    start_local_models(model).manager().set_commands({kTranslateCommand}, 0);
    CMainFrame* frame = window_with_word_document();
    CDataFile& file = document(*frame);

    dialogs.answer(wxID_OK);  // the local engine and the command as they open
    choose_menu(*frame, ID_LLM_BATCH_TRANSLATE);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"大语言模型批量翻译|"});
    EXPECT_EQ(targets(file), std::vector<std::string>(6, "【译文】"));
    for (const CTranslationRecord& record : file.records) EXPECT_EQ(record.note, "LLM") << record.source;
    CSentenceEditorView* editor = sentence_editor(*frame);
    ASSERT_NE(editor, nullptr);
    editor->select_and_edit(3);
    testing::pump_events();
    EXPECT_EQ(editor->target_editor().get_untagged_text(), "【译文】");
    EXPECT_FALSE(testing::save_screenshot(*frame, "llm_local_batch_translated").empty());

    const std::filesystem::path path = work / "local.qpr";
    dialogs.answer(wxID_OK, path);
    choose_menu(*frame, ID_FILE_SAVE);
    EXPECT_FALSE(frame->view()->is_modified(false));
    std::string error;
    const std::unique_ptr<CProjectFile> reread = CProjectFile::load(path, error);
    ASSERT_TRUE(reread) << error;
    ASSERT_EQ(reread->root.children.size(), 1u);
    EXPECT_EQ(static_cast<const CDataFile&>(*reread->root.children[0]).records, file.records);

    const std::filesystem::path exported = work / "translated.docx";
    dialogs.press(wxID_OK, [](wxDialog& dialog) { dynamic_cast<wxRadioButton&>(*dialog.FindWindow(1003)).SetValue(true); });
    dialogs.answer(wxID_OK, exported);
    choose_menu(*frame, ID_EXPORT_FILE);
    ASSERT_TRUE(std::filesystem::exists(exported));
    EXPECT_EQ(occurrences(testing::text_seen_by_libreoffice(work, exported), "【译文】"), file.records.size());
    EXPECT_TRUE(dialogs.all_answered());
}

// A model file the local engine cannot use ends the run at its first unit with the engine's
// Chinese reason, and the document stays as it was; a file that was never there leaves no engine
// to offer.
TEST_F(LLMBatchRoadTest, ALocalModelThatCannotBeUsedEndsTheRunWithItsReason) {
    const std::filesystem::path whole = work / "whole.gguf";
    ASSERT_TRUE(testing::write_gguf_model(whole, "scripted", testing::chinese_answer_pieces));
    const std::string bytes = testing::read_file_bytes(whole);
    const std::string options = "大语言模型批量翻译|";
    const std::string failed = "大模型批量翻译|大语言模型返回错误：";
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> write;  // before the engine is pointed at it
        bool removed_after;                                        // then taken away before the run
        std::vector<std::string> asked;
    };
    const std::vector<Case> cases = {
        {"never there", [](const auto&) {}, false, {"大模型批量翻译|没有可用的大语言模型。"}},
        {"removed after it was chosen", [&](const auto& file) { testing::write_file_bytes(file, bytes); }, true,
         {options, failed + "无法加载模型文件。"}},
        {"not a model", [](const auto& file) { testing::write_file_bytes(file, "GGUF but nothing more"); }, false,
         {options, failed + "无法加载模型文件。"}},
        {"cut short", [&](const auto& file) { testing::write_file_bytes(file, bytes.substr(0, bytes.size() / 2)); }, false,
         {options, failed + "无法加载模型文件。"}},
        {"not in the engine's model list", [](const auto& file) { EXPECT_TRUE(testing::write_gguf_model(file, "nameless")); },
         false, {options, failed + "未支持的模型文件。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path model = work / (std::string(c.name) + ".gguf");
        c.write(model);
        start_local_models(model).manager().set_commands({kTranslateCommand}, 0);
        if (c.removed_after) std::filesystem::remove(model);
        CMainFrame* frame = window_with_word_document();
        CDataFile& file = document(*frame);
        const std::vector<CTranslationRecord> before = file.records;
        for (std::size_t i = 0; i < c.asked.size(); ++i) dialogs.answer(wxID_OK);
        choose_menu(*frame, ID_LLM_BATCH_TRANSLATE);
        EXPECT_EQ(dialogs.asked, c.asked);
        ASSERT_TRUE(dialogs.all_answered());
        EXPECT_EQ(file.records, before);
        frame->Destroy();
        testing::pump_events();
        local_models_.reset();
    }
}

// "取消" while the local model works on the first unit ends the run at once; the answer that comes
// after is dropped and the document stays as it was.
TEST_F(LLMBatchRoadTest, CancelWhileTheLocalModelGeneratesKeepsTheDocumentAsItWas) {
    const std::filesystem::path model = work / "tiny.gguf";
    ASSERT_TRUE(testing::write_gguf_model(model, "scripted", testing::chinese_answer_pieces));
    CLocalLanguageModels& models = start_local_models(model, true);
    models.manager().set_commands({kTranslateCommand}, 0);
    CMainFrame* frame = window_with_word_document();
    CDataFile& file = document(*frame);
    const std::vector<CTranslationRecord> before = file.records;
    const bool modified_before = file.modified;
    testing::CWhen when;
    when.then([&] { return models.engines.started == 1 && testing::shown_progress_dialog() != nullptr; },
              [&] {
                  dialogs.answer(wxID_YES);
                  testing::cancel_shown_progress();
              });
    dialogs.answer(wxID_OK);
    choose_menu(*frame, ID_LLM_BATCH_TRANSLATE);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"大语言模型批量翻译|", "提示|确认中断当前操作？"}));
    EXPECT_EQ(testing::shown_progress_dialog(), nullptr);
    EXPECT_EQ(models.engines.ended, 0);

    models.engines.gate.open();
    ASSERT_TRUE(testing::pump_until([&] { return models.engines.ended == 1; }));
    testing::pump_events();
    EXPECT_EQ(models.engines.started, 1);
    EXPECT_EQ(file.records, before);
    EXPECT_EQ(file.modified, modified_before);
}

// The match shown in the row of the "记忆库" tab; null when there is none.
const CReferenceSentenceRecord* shown_match(CTranslationMemoryView& matches, std::size_t row) {
    return static_cast<const CReferenceSentenceRecord*>(matches.model().data_source().get_record(row));
}

// A dialog step that lets the start page run and acts on it from inside its modal loop once the
// page shows its recent projects. No recent project shows as the emptied heading: a page that has
// not loaded yet holds no links either, and a click there would be lost.
testing::CDialogScript::STEP on_start_page(std::size_t recent, std::function<void(browser::CStartPage&)> act) {
    return [recent, act = std::move(act)](wxDialog& dialog) {
        auto& page = dynamic_cast<browser::CStartPage&>(dialog);
        page.CallAfter([&page, recent, act] {
            wxWebView& browser = *page.view().browser();
            const std::string shown_recent =
                "(function () { var heading = document.getElementById('recent-heading');"
                " var count = document.querySelectorAll('#recent-list a').length;"
                " return String(heading !== null && count === " + std::to_string(recent) +
                " && (count > 0 || heading.textContent === '')); })()";
            const bool shown =
                browser::testing::wait_for([&] { return browser::testing::run_script(browser, shown_recent) == "true"; });
            EXPECT_TRUE(shown) << "the start page did not show its recent projects";
            act(page);
        });
        return wxID_NONE;
    };
}

// Clicks a link of the page the way the user's click runs its handler, without waiting for it:
// what it starts (a dialog, the end of the page) runs from the event loop.
void click(browser::CStartPage& page, const std::string& selector) {
    page.view().browser()->RunScriptAsync("document.querySelector('" + selector + "').click()");
}

// Saves what the screen shows of the start page once the web engine has drawn it.
void save_start_page_screenshot(browser::CStartPage& page, const char* name) {
    page.Raise();
    EXPECT_TRUE(browser::testing::wait_for_paint(*page.view().browser()));
    const std::filesystem::path shot = browser::testing::save_screen_shot(page, name);
    ASSERT_FALSE(shot.empty());
    // The page's heading band, links and text, not a blank window.
    EXPECT_GT(browser::testing::colour_count(shot), 100u);
}

// How a run of the toolkit's main loop ended.
enum class LOOP_END { done, by_itself, limit };

// Runs the toolkit's main loop as main does (the toolkit then ends it when the last top-level
// window goes) until `done` holds on two checks in a row, and ends it then; or until it ends by
// itself, or a minute has passed.
LOOP_END run_main_loop(const std::function<bool()>& done) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    LOOP_END end = LOOP_END::by_itself;
    int held = 0;
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        held = done() ? held + 1 : 0;
        if (held < 2 && std::chrono::steady_clock::now() < deadline) return;
        end = held >= 2 ? LOOP_END::done : LOOP_END::limit;
        check.Stop();
        wxTheApp->ExitMainLoop();
    });
    check.Start(50);
    wxTheApp->OnRun();
    check.Stop();
    return end;
}

// The program as main starts it, in this process: an empty home whose settings point at our
// account server on 127.0.0.1, the process-wide objects, the single-instance mark and the session
// that signs in, shows the start page and makes the windows.
class TranslatorRoadTest : public ::testing::Test {
protected:
    TranslatorRoadTest() { instance.claim(); }
    explicit TranslatorRoadTest(bool stored_account) : user_settings(server.port(1), stored_account) { instance.claim(); }
    ~TranslatorRoadTest() override {
        for (CMainFrame* frame : main_windows()) frame->Destroy();
        testing::pump_events();
        session.stop();
        install_work_panel_factory({});
        install_sentence_editor_factory({});
    }

    // The program started on a saved empty translation project: its only window, null when it
    // did not come.
    CMainFrame* start_with_project(const std::filesystem::path& path) {
        EXPECT_EQ(write_project_file(*new_project_file(PROJECT_TRANSLATION, 2, 1), path), "");
        if (!session.start(join_command_line({path.string()})) || main_windows().size() != 1) return nullptr;
        return main_windows().front();
    }

    // The program started with no project: the start page does what `act` does, and the languages
    // dialog titled `caption` that follows is confirmed on English to Simplified Chinese as it opens
    // (saved as `screenshot` when named). The new project's only window, null when it did not come.
    CMainFrame* start_new_project(std::function<void(browser::CStartPage&)> act, const char* caption,
                                  const char* screenshot) {
        dialogs.then(on_start_page(0, std::move(act)));
        dialogs.press(wxID_OK, [screenshot](wxDialog& dialog) {
            EXPECT_EQ(dynamic_cast<wxChoice&>(*dialog.FindWindow(10001)).GetStringSelection().utf8_string(), "英语");
            EXPECT_EQ(dynamic_cast<wxChoice&>(*dialog.FindWindow(10002)).GetStringSelection().utf8_string(), "简体中文");
            if (screenshot != nullptr) {
                EXPECT_FALSE(testing::save_screenshot(dialog, screenshot).empty());
            }
        });
        if (!session.start("") || dialogs.asked.size() != 2 || main_windows().size() != 1) return nullptr;
        EXPECT_EQ(dialogs.asked[1], std::string(caption) + "|");
        CMainFrame* frame = main_windows().front();
        EXPECT_EQ(frame->project()->source_language, 2);
        EXPECT_EQ(frame->project()->target_language, 1);
        return frame;
    }

    testing::TestHome home;
    testing::CPeerProcess server{"qelt_account_server", {"--local", "--account", "ann:secret"}, 2};
    CUserSettings user_settings{server.port(1)};
    CStartupObjects startup;
    CInstanceServer instance;
    CProgramSession session{startup, instance};
    testing::CDialogScript dialogs;
};

// The translator's whole road from the program's start: the start page's "新建翻译项目" asks the
// languages, the new project's window refers to a memory made from a TMX file and imports a real
// Word document through the menu, the document opens in the sentence editor from the tree, three
// translations are typed with the keyboard moving down a row each, the memory's fuzzy match of the
// next unit is shown and put in with Ctrl+1, its exact match of the unit after fills it by itself,
// Ctrl+S saves, the translated document is exported and LibreOffice reads the translations in it,
// and the project closed and opened again from the start page's recent list holds them.
TEST_F(TranslatorRoadTest, FromTheStartPageToAnExportedDocumentAndBack) {
    testing::TempDir work;
    CMainFrame* frame = start_new_project(
        [](browser::CStartPage& page) {
            save_start_page_screenshot(page, "road_1_start_page");
            click(page, "#create-translation");
        },
        "新建翻译项目", "road_2_languages");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->project()->kind, PROJECT_TRANSLATION);
    refer_to_memory_from_tmx(*frame->project(), kMemory, work / "road.qpm");
    frame->SetSize(1200, 800);
    testing::pump_events();
    CTranslationProjectView& view = view_of(*frame);
    EXPECT_EQ(tree_lines(view), (std::vector<std::string>{"项目文件", "项目词典", "项目记忆库"}));
    EXPECT_FALSE(testing::save_screenshot(*frame, "road_3_new_project").empty());

    dialogs.answer(wxID_OK, kDocument);
    dialogs.answer(wxID_OK);  // "导入选项" with nothing ticked
    choose_window_menu(*frame, ID_IMPORT_FILE);
    ASSERT_EQ(project_root_size(*frame), 1u);
    auto& imported = static_cast<CDataFile&>(*frame->project()->root.children[0]);
    ASSERT_GE(imported.records.size(), 3u);
    EXPECT_FALSE(testing::save_screenshot(*frame, "road_4_imported").empty());

    // Opened from the tree: the project folder first, then the document.
    view.tree()->SelectItem(view.top_items().front().item);
    testing::pump_events();
    view.tree()->SelectItem(view.top_items().front().children.front().item);
    testing::pump_events();
    auto* panel = dynamic_cast<CTranslationWorkPanel*>(view.work_panel());
    ASSERT_NE(panel, nullptr);
    auto* editor = dynamic_cast<CSentenceEditorView*>(panel->editor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->IsShownOnScreen());
    ASSERT_EQ(panel->shown_rows(), imported.records.size());
    ASSERT_EQ(panel->current_row(), 0u);
    EXPECT_FALSE(testing::save_screenshot(*frame, "road_5_opened").empty());

    const std::u16string typed[] = {u"第一句译文", u"第二句译文", u"第三句译文"};
    for (const std::u16string& text : typed) {
        testing::type_text(editor->target_editor(), text);
        testing::send_key(editor->target_editor(), WXK_DOWN);
    }
    const std::string translations[] = {"第一句译文", "第二句译文", "第三句译文", "左下角", "右下"};
    for (std::size_t row = 0; row < 3; ++row) EXPECT_EQ(imported.records[row].target, translations[row]) << row;
    EXPECT_EQ(panel->current_row(), 3u);
    EXPECT_TRUE(frame->view()->is_modified(false));

    // "Bottom left": the memory's "Bottom left corner" is the best match; Ctrl+1 puts it in.
    CTranslationMemoryView& matches = panel->lower_area()->aux_panel().right_panel().memory_view();
    ASSERT_TRUE(testing::pump_until([&] {
        const CReferenceSentenceRecord* best = shown_match(matches, 0);
        return best && best->source == "Bottom left corner";
    }));
    EXPECT_EQ(shown_match(matches, 0)->target, translations[3]);
    EXPECT_LT(shown_match(matches, 0)->similarity, 1.0);
    EXPECT_EQ(text_of(editor->target_editor()), "");
    EXPECT_FALSE(testing::save_screenshot(*frame, "road_6_memory_matches").empty());
    testing::send_key(editor->target_editor(), '1', false, true);
    EXPECT_EQ(text_of(editor->target_editor()), translations[3]);

    // "Bottom right": the exact match fills the empty translation by itself.
    testing::send_key(editor->target_editor(), WXK_DOWN);
    EXPECT_EQ(imported.records[3].target, translations[3]);
    ASSERT_EQ(panel->current_row(), 4u);
    ASSERT_TRUE(testing::pump_until([&] { return text_of(editor->target_editor()) == translations[4]; }));
    EXPECT_FALSE(testing::save_screenshot(*frame, "road_7_translated").empty());

    const std::filesystem::path path = work / "road.qpr";
    dialogs.answer(wxID_OK, path);
    ASSERT_TRUE(testing::press_through_display(*frame, editor->target_editor(), 's', wxMOD_CONTROL, [&] {
        return std::filesystem::exists(path) && !frame->view()->is_modified(false);
    }));

    const std::filesystem::path exported = work / "translated.docx";
    dialogs.press(wxID_OK, [](wxDialog& dialog) { dynamic_cast<wxRadioButton&>(*dialog.FindWindow(1003)).SetValue(true); });
    dialogs.answer(wxID_OK, exported);  // the Save dialog opened by OK
    choose_window_menu(*frame, ID_EXPORT_FILE);
    ASSERT_TRUE(std::filesystem::exists(exported));
    const std::string text = testing::text_seen_by_libreoffice(work, exported);
    for (const std::string& translation : translations) EXPECT_NE(text.find(translation), std::string::npos) << translation;

    // Closing the project brings the start page back, which lists the saved project first.
    dialogs.then(on_start_page(1, [](browser::CStartPage& page) {
        save_start_page_screenshot(page, "road_8_start_page_recent");
        click(page, "#recent-list li:nth-child(1) a");
    }));
    choose_window_menu(*frame, ID_FILE_CLOSE);
    ASSERT_TRUE(testing::pump_until([&] { return find_main_window_by_path(path) != nullptr; }));
    CMainFrame* reopened = find_main_window_by_path(path);
    reopened->SetSize(1200, 800);
    ASSERT_EQ(project_root_size(*reopened), 1u);
    const auto& again = static_cast<const CDataFile&>(*reopened->project()->root.children[0]);
    for (std::size_t row = 0; row < 5; ++row) EXPECT_EQ(again.records[row].target, translations[row]) << row;
    CTranslationProjectView& reopened_view = view_of(*reopened);
    reopened_view.tree()->SelectItem(reopened_view.top_items().front().children.front().item);
    testing::pump_events();
    auto* reopened_panel = dynamic_cast<CTranslationWorkPanel*>(reopened_view.work_panel());
    ASSERT_NE(reopened_panel, nullptr);
    EXPECT_EQ(reopened_panel->shown_rows(), again.records.size());
    EXPECT_FALSE(testing::save_screenshot(*reopened, "road_9_reopened").empty());
    EXPECT_TRUE(dialogs.all_answered());
}

// The start page's "新建双语对齐项目" asks the languages as "新建对齐项目" and opens the alignment
// project's own window, its files and its dictionary in the tree.
TEST_F(TranslatorRoadTest, FromTheStartPageToANewAlignmentProject) {
    CMainFrame* frame =
        start_new_project([](browser::CStartPage& page) { click(page, "#create-align"); }, "新建对齐项目", nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->project()->kind, PROJECT_ALIGNMENT);
    const auto* view = dynamic_cast<const CAlignProjectView*>(frame->view());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(tree_lines(*view), (std::vector<std::string>{"项目文件", "项目词典"}));
}

// Closing the last project with 关闭 in the running program brings the start page back; the
// project chosen there opens in a new window and the program goes on running: between the page
// and the new window no top-level window may be left for the toolkit to end the program on.
TEST_F(TranslatorRoadTest, TheRecentProjectChosenAfterClosingTheLastOneOpensInARunningProgram) {
    testing::TempDir work;
    const std::filesystem::path path = work / "kept.qpr";
    CMainFrame* first = start_with_project(path);
    ASSERT_NE(first, nullptr);
    bool first_gone = false;
    first->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() == first) first_gone = true;
    });
    dialogs.then(on_start_page(1, [](browser::CStartPage& page) {
        save_start_page_screenshot(page, "reopen_1_start_page");
        click(page, "#recent-list li:nth-child(1) a");
    }));
    wxTheApp->CallAfter([first] { send_menu(*first, ID_FILE_CLOSE); });
    EXPECT_EQ(run_main_loop([&] { return first_gone && find_main_window_by_path(path) != nullptr; }), LOOP_END::done);
    EXPECT_TRUE(dialogs.all_answered());
    ASSERT_EQ(main_windows().size(), 1u);
    CMainFrame* reopened = main_windows().front();
    EXPECT_EQ(reopened->view()->path(), path);
    EXPECT_TRUE(reopened->IsShown());
    EXPECT_FALSE(testing::save_screenshot(*reopened, "reopen_2_window").empty());
}

// Closing that start page instead, with no window left, ends the program.
TEST_F(TranslatorRoadTest, ClosingTheStartPageAfterTheLastProjectEndsTheProgram) {
    testing::TempDir work;
    const std::filesystem::path path = work / "kept.qpr";
    CMainFrame* first = start_with_project(path);
    ASSERT_NE(first, nullptr);
    dialogs.then(on_start_page(1, [](browser::CStartPage& page) { page.Close(); }));
    wxTheApp->CallAfter([first] { send_menu(*first, ID_FILE_CLOSE); });
    EXPECT_EQ(run_main_loop([] { return false; }), LOOP_END::by_itself);
    EXPECT_TRUE(dialogs.all_answered());
    EXPECT_TRUE(main_windows().empty());
}

// The first start, with no account stored: the program asks through "登录OrvaneCAT".
class FirstStartTest : public TranslatorRoadTest {
protected:
    FirstStartTest() : TranslatorRoadTest(false) {}

    std::size_t sign_ins() const {
        const std::vector<std::string> received = server.lines_after("recv");
        return static_cast<std::size_t>(std::count(received.begin(), received.end(), "login ann"));
    }
};

// Signed in through the dialog, the program goes on to the start page and keeps the account.
TEST_F(FirstStartTest, SigningInThroughTheDialogLeadsToTheStartPage) {
    dialogs.then([](wxDialog& dialog) {
        dialog.CallAfter([&dialog] {
            dynamic_cast<wxTextCtrl&>(*dialog.FindWindow(serverview::ID_ACCOUNT_NAME)).SetValue("ann");
            dynamic_cast<wxTextCtrl&>(*dialog.FindWindow(serverview::ID_ACCOUNT_PASSWORD)).SetValue("secret");
            testing::click_button(dialog, wxID_OK);
            EXPECT_TRUE(testing::pump_until([&dialog] { return !dialog.IsModal(); }));
        });
        return wxID_NONE;
    });
    bool page_shown = false;
    dialogs.then(on_start_page(0, [&page_shown](browser::CStartPage& page) {
        page_shown = true;
        page.Close();
    }));
    // The start page closed without a project: no window to go on with.
    EXPECT_FALSE(session.start(""));
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"登录OrvaneCAT|", "|"}));
    EXPECT_TRUE(page_shown);
    EXPECT_TRUE(dialogs.all_answered());
    EXPECT_EQ(sign_ins(), 1u);
    EXPECT_EQ(startup.settings().get_value("account"), "ann");
    EXPECT_EQ(startup.settings().get_value("password"), "secret");
}

// Cancelled, the start ends there: no start page, no window, nothing signed in or stored.
TEST_F(FirstStartTest, CancellingTheDialogEndsTheStart) {
    dialogs.press(wxID_CANCEL);
    EXPECT_FALSE(session.start(""));
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"登录OrvaneCAT|"});
    EXPECT_TRUE(dialogs.all_answered());
    EXPECT_TRUE(main_windows().empty());
    EXPECT_EQ(sign_ins(), 0u);
    EXPECT_FALSE(startup.settings().get_value("account"));
}

}  // namespace
}  // namespace qelt::app
