/*
 * Runs one main window around one project: it owns the project and its view, builds the menus and
 * bars, and turns user actions into commands. Menu, tool bar and symbol bar clicks come together
 * in run_command, where a route decides between the focused control, the view, the symbol list and
 * the frame itself. Idle time flows the other way, from a snapshot of the current state to enabled
 * items, check marks, autosave and status text. view_ is null once the project was closed, while
 * project_ stays until the destructor, so code here tests view_ before it touches the project.
 * Opening a project does not change this window: the loaded file is posted as a start command.
 * Anything that changes what the view's lookups read stops them first and ends in apply_changes.
 */
#include "app/main_frame.h"

#include <wx/artprov.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <algorithm>
#include <mutex>

#include "app/account_startup.h"
#include "app/character_conversion_options_dlg.h"
#include "app/command_ids.h"
#include "app/edit_commands.h"
#include "app/find_dialog.h"
#include "app/frame_texts.h"
#include "app/main_window_list.h"
#include "app/released_projects.h"
#include "app/startup_objects.h"
#include "app/window_requests.h"
#include "assistant/ai_assistant_manager.h"
#include "base/settings_store.h"
#include "base/user_data_folder.h"
#include "grid/file_dialogs.h"
#include "grid/font_cache.h"
#include "dictionary/reference_dictionary_manager.h"
#include "dictionaryview/abbreviation_dialog.h"
#include "dictionaryview/regex_dictionary_dialog.h"
#include "projectview/project_dialogs.h"
#include "llm/llm_engine_manager.h"
#include "mt/mt_engine_manager.h"
#include "platform/file_association.h"
#include "platform/file_descriptor.h"
#include "project/data_file.h"
#include "projectview/layout_keeper.h"
#include "projectview/panel_layout.h"
#include "searchview/memory_search_dialog.h"
#include "serverview/account_dialogs.h"
#include "serverview/group_panel.h"
#include "serverview/group_records_window.h"
#include "serverview/server_request.h"
#include "server/project_group_client.h"
#include "searchview/qa_dialog.h"
#include "settingsview/ai_settings.h"
#include "settingsview/project_settings.h"
#include "settingsview/software_settings.h"
#include "settingsview/symbol_list.h"
#include "textcore/utf8.h"

namespace qelt::app {

namespace {

// Guards the two hooks below, which set_symbol_provider and set_new_project_query replace. The
// mutex is not recursive, so code that runs under it must not install or query a hook again.
std::mutex hooks_lock;
std::function<std::vector<std::u16string>()> symbol_provider;
NEW_PROJECT_QUERY new_project_query;

// The length is passed along, so the view needs no ending zero. FromUTF8 gives an empty string for
// bytes that are not valid UTF-8.
wxString ui(std::string_view utf8) {
    return wxString::FromUTF8(utf8.data(), utf8.size());
}

wxString ui(std::u16string_view text) {
    return ui(wide_to_utf8(text));
}

// Blocks in the message box's own event loop, so other events of the program, idle ones included,
// can be handled before it returns. The result is the wxMessageBox answer, which callers compare
// with wxYES or wxCANCEL.
int show_message(wxWindow* owner, std::string_view text, std::string_view caption, long style) {
    return wxMessageBox(ui(text), ui(caption), style, owner);
}

void show_error(wxWindow* owner, std::string_view text, std::string_view caption) {
    show_message(owner, text, caption, wxOK | wxICON_ERROR);
}

// The provider runs while hooks_lock is held, so it must not call back into the functions here
// that take the lock. Without a provider the list is empty, which create_symbol_bar takes as "no
// bar".
std::vector<std::u16string> frequent_symbols() {
    std::lock_guard guard(hooks_lock);
    return symbol_provider ? symbol_provider() : std::vector<std::u16string>{};
}

// Null while there are no startup objects, so callers test the pointer before they read a setting.
CSettingsStore* settings() {
    CStartupObjects* objects = startup_objects();
    return objects ? &objects->settings() : nullptr;
}

// Asks for a file; true with the chosen path when the user confirmed.
bool ask_file(bool save, const std::vector<PROJECT_FILTER>& filters, const char* caption,
              std::filesystem::path& path) {
    // At least one filter is required, because front() is read below, and its pattern must have
    // two characters or more, since substr(2) throws on a shorter one. A pattern "*.txt" gives the
    // default extension "txt".
    grid::FILE_DIALOG_REQUEST request;
    for (const PROJECT_FILTER& filter : filters)
        request.filters.push_back({utf8_view_to_wide(filter.description), utf8_view_to_wide(filter.pattern)});
    // The default extension is that of the first pattern, without its dot.
    request.default_extension = utf8_view_to_wide(std::string_view(filters.front().pattern).substr(2));
    request.title = utf8_view_to_wide(caption);
    return save ? grid::show_save_file_dialog(request, path) : grid::show_open_file_dialog(request, path);
}

// Ties an export command to the project kind it writes and to the texts shown on the way.
// export_project finds the row by command.
struct EXPORT_ROW {
    int command;
    PROJECT_KIND kind;
    const char* confirmation;
    const char* caption;
    const char* cannot_create;
    const char* cannot_write;
};

constexpr EXPORT_ROW EXPORTS[] = {
    {ID_EXPORT_PROOFREADING, PROJECT_PROOFREADING, "确认导出审校项目?", "导出审校项目", "建立审校项目出错。", "保存审校项目出错。"},
    {ID_EXPORT_REVISION, PROJECT_REVISION, "确认导出修订项目?", "导出修订项目", "建立修订项目出错。", "保存修订项目出错。"},
    {ID_EXPORT_TRANSLATION, PROJECT_TRANSLATION, "确认导出翻译项目?", "导出翻译项目", "建立翻译项目出错。", "保存翻译项目出错。"},
};

// Checks the command itself against the project's kind, because the enabled state of the menu
// items is refreshed only in idle time. An id that is neither proofreading nor revision is
// answered as translation.
bool export_allowed(PROJECT_KIND kind, int command) {
    const EXPORT_STATES states = export_states(kind);
    if (command == ID_EXPORT_PROOFREADING) return states.proofreading;
    if (command == ID_EXPORT_REVISION) return states.revision;
    return states.translation;
}

constexpr const char* SAVE_ERROR = "保存项目文件出错。";
constexpr const char* OPEN_CAPTION = "打开文件";

// An entry of the tool bar; an id of 0 stands for a separator, whose other members are null or
// empty and must not be read.
struct TOOL {
    int id;
    const char* label;
    const char* help;  // status help, then the tooltip after the line break
    wxArtID art;
};

// The order here is the order on the bar. The help text feeds two places: create_tool_bar cuts it
// at the line break into status help and tooltip.
const TOOL TOOLS[] = {
    {ID_FILE_NEW, "新建", "建立新文件\n新建", wxART_NEW},
    {ID_FILE_OPEN, "打开", "打开现有的文件\n打开", wxART_FILE_OPEN},
    {ID_FILE_SAVE, "保存", "保存当前文件\n保存", wxART_FILE_SAVE},
    {0, nullptr, nullptr, {}},
    {ID_EDIT_FIND, "查找", "查找指定的项目\n查找", wxART_FIND},
    {0, nullptr, nullptr, {}},
    {ID_EDIT_CUT, "剪切", "将选择的内容剪切到剪贴板\n剪切", wxART_CUT},
    {ID_EDIT_COPY, "复制", "将选择的内容复制到剪贴板\n复制", wxART_COPY},
    {ID_EDIT_PASTE, "粘贴", "粘贴剪贴板的内容\n粘贴", wxART_PASTE},
    {0, nullptr, nullptr, {}},
    {ID_PROJECT_SETTINGS, "项目设置", "项目设置\n项目设置", wxART_EXECUTABLE_FILE},
    {0, nullptr, nullptr, {}},
    {ID_IMPORT_FILE, "导入", "导入文件\n导入", wxART_GO_FORWARD},
    {ID_EXPORT_FILE, "导出", "导出文件\n导出", wxART_GO_BACK},
    {0, nullptr, nullptr, {}},
    {ID_EDIT_SOURCE, "修改原文", "修改原文\n修改原文", wxART_EDIT},
    {0, nullptr, nullptr, {}},
    {ID_IMPORT_CLIPBOARD, "导入剪贴板", "导入剪贴板\n导入剪贴板", wxART_GO_DOWN},
    {ID_EXPORT_CLIPBOARD, "导出到剪贴板", "导出到剪贴板\n导出到剪贴板", wxART_GO_UP},
    {0, nullptr, nullptr, {}},
    {ID_GROUP_TOGGLE, "连接项目组", "连接项目组\n连接项目组", wxART_HARDDISK},
    {0, nullptr, nullptr, {}},
    {ID_WORD_PICKUP, "鼠标取词", "鼠标取词\n鼠标取词", wxART_TIP},
    {0, nullptr, nullptr, {}},
    {ID_HOME_PAGE, "主页", "访问软件主页\n主页", wxART_GO_HOME},
    {ID_APP_ABOUT, "关于", "关于OrvaneCAT的信息\n关于", wxART_INFORMATION},
};

// "建立新文件\n新建" gives "建立新文件". Without a line break find returns npos and the whole text is kept.
std::string before_line_break(const char* help) {
    const std::string_view text(help);
    return std::string(text.substr(0, text.find('\n')));
}

// "建立新文件\n新建" gives "新建". A text without a line break is returned whole, so it then serves as both
// status help and tooltip.
std::string after_line_break(const char* help) {
    const std::string_view text(help);
    const std::size_t at = text.find('\n');
    return std::string(at == std::string_view::npos ? text : text.substr(at + 1));
}

}  // namespace

// Bars that already exist keep their symbols until a WM_SYMBOLS_CHANGED notice makes
// update_symbol_bar ask the new provider.
void set_symbol_provider(std::function<std::vector<std::u16string>()> provider) {
    std::lock_guard guard(hooks_lock);
    symbol_provider = std::move(provider);
}

void set_new_project_query(NEW_PROJECT_QUERY query) {
    std::lock_guard guard(hooks_lock);
    new_project_query = std::move(query);
}

// The hook is copied under the lock and called after it is released, so a query that waits for the
// user blocks nobody else and may itself use the hooks. No value means no query is installed or
// the query gave none; on_file_new then does nothing.
std::optional<std::string> ask_new_project_languages(std::string_view command) {
    NEW_PROJECT_QUERY query;
    {
        std::lock_guard guard(hooks_lock);
        query = new_project_query;
    }
    if (!query) return std::nullopt;
    return query(command);
}

// The order of the steps matters: the menus must exist before the symbol bar's item is checked and
// before the recent list is filled, client_ before the view is made in it, and the path is set
// before the view is attached. The handlers are bound last, so none of them runs on a half-built
// frame. A null project gives a frame without a view.
CMainFrame::CMainFrame(std::unique_ptr<CProjectFile> project, std::filesystem::path path)
    : wxFrame(nullptr, wxID_ANY, ui(PROGRAM_TITLE), wxDefaultPosition, wxSize(1024, 720)),
      project_(std::move(project)) {
    SetName("QELT_MainFrame");
    // Starts from the present state, since on_connection_changed reports a loss only when the
    // account counted as connected before.
    if (const server::CQELTClientManager* client = server::account_client()) account_connected_ = client->is_connected();
    add_main_window(this);
    create_menus();
    create_tool_bar();
    create_status_bar();
    client_ = new wxPanel(this);
    client_->SetSizer(new wxBoxSizer(wxVERTICAL));
    create_view();
    // An empty path marks a project that was never saved: on_file_save then asks for a name.
    if (view_ && !path.empty()) view_->set_path(std::move(path));
    // The menu mark is set only when the bar was really made; with an empty symbol list there is
    // no bar and the item stays unchecked.
    if (const CSettingsStore* store = settings(); store && store->get_bool("show_freq_symbol", false)) {
        if (create_symbol_bar()) GetMenuBar()->Check(window_id(ID_SYMBOL_BAR), true);
    }
    if (view_) view_->attach();
    recent_.read(platform::CValueStore());
    rebuild_recent_menu();
    update_title();

    Bind(wxEVT_MENU, &CMainFrame::on_menu, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::on_close, this);
    Bind(wxEVT_IDLE, &CMainFrame::on_idle, this);
    Bind(wxEVT_SIZE, &CMainFrame::on_size, this);
}

// The frame leaves the window list first, so that lookups over it no longer find a window being
// torn down. The view goes next because it was built on *project_, and the project is let go last,
// after the requests that may use its group client have ended.
CMainFrame::~CMainFrame() {
    remove_main_window(this);
    view_.reset();
    // An attachment, or a request of a group dialog closed meanwhile, may still use the project's
    // group client; each ends within the client's time limits.
    if (group_request_) group_request_->latches()->wait_all();
    group_request_.reset();
    release_project(std::move(project_));
}

void CMainFrame::create_menus() {
    // Text after a tab is the item's accelerator, so "翻译项目\tCtrl+N" also reacts to Ctrl+N. Ids go
    // through window_id() here and back through command_of_window_id() in on_menu, so an item
    // added with a bare command id would not be recognised reliably.
    auto* file = new wxMenu;
    auto* file_new = new wxMenu;
    file_new->Append(window_id(ID_NEW_TRANSLATION_PROJECT), ui("翻译项目\tCtrl+N"), ui("建立新文件"));
    file_new->Append(window_id(ID_NEW_ALIGN_PROJECT), ui("对齐项目"));
    file->AppendSubMenu(file_new, ui("新建"));
    file->Append(window_id(ID_FILE_OPEN), ui("打开(&O)...\tCtrl+O"), ui("打开现有的文件"));
    file->Append(window_id(ID_FILE_CLOSE), ui("关闭(&C)"), ui("关闭已打开的文件"));
    file->Append(window_id(ID_FILE_SAVE), ui("保存(&S)\tCtrl+S"), ui("保存当前文件"));
    file->Append(window_id(ID_FILE_SAVE_AS), ui("另存为(&A)..."), ui("将当前文件另存为新文件"));
    file->AppendSeparator();
    file->Append(window_id(ID_ASSOCIATE_FILES), ui("关联项目文件"));
    // Left empty here and kept as a member, because rebuild_recent_menu fills it again whenever
    // the list changes. The file menu owns it.
    recent_menu_ = new wxMenu;
    file->AppendSubMenu(recent_menu_, ui("最近的文件"));
    file->Append(window_id(ID_DESKTOP_SHORTCUT), ui("创建桌面图标"));
    file->AppendSeparator();
    file->Append(window_id(ID_APP_EXIT), ui("退出(&X)"), ui("退出程序"));

    auto* edit = new wxMenu;
    edit->Append(window_id(ID_EDIT_UNDO), ui("撤销(&U)\tCtrl+Z"), ui("撤销上一操作"));
    edit->AppendSeparator();
    edit->Append(window_id(ID_EDIT_CUT), ui("剪切(&T)\tCtrl+X"), ui("将选择的内容剪切到剪贴板"));
    edit->Append(window_id(ID_EDIT_COPY), ui("复制(&C)\tCtrl+C"), ui("将选择的内容复制到剪贴板"));
    edit->Append(window_id(ID_EDIT_PASTE), ui("粘贴(&P)\tCtrl+V"), ui("粘贴剪贴板的内容"));
    edit->Append(window_id(ID_EDIT_CLEAR), ui("删除(&D)"), ui("删除选择的内容"));
    edit->AppendSeparator();
    edit->Append(window_id(ID_EDIT_FIND), ui("查找(&F)\tCtrl+F"), ui("查找指定的项目"));
    edit->Append(window_id(ID_FIND_NEXT), ui("查找下一个(&N)\tF3"));
    edit->Append(window_id(ID_FIND_REPLACE), ui("查找和替换\tCtrl+R"));

    auto* project = new wxMenu;
    project->Append(window_id(ID_IMPORT_FILE), ui("导入文件(&I)..."), ui("导入文件"));
    project->Append(window_id(ID_EXPORT_FILE), ui("导出文件(&E)..."), ui("导出文件"));
    project->AppendSeparator();
    project->Append(window_id(ID_IMPORT_DICTIONARY), ui("导入词典..."));
    project->Append(window_id(ID_EXPORT_DICTIONARY), ui("导出词典..."));
    project->Append(window_id(ID_IMPORT_MEMORY), ui("导入记忆库..."));
    project->Append(window_id(ID_EXPORT_MEMORY), ui("导出记忆库..."));
    project->AppendSeparator();
    project->Append(window_id(ID_EXPORT_PROOFREADING), ui("导出审校项目..."));
    project->Append(window_id(ID_EXPORT_REVISION), ui("导出修订项目..."));
    project->Append(window_id(ID_EXPORT_TRANSLATION), ui("导出翻译项目..."));
    project->AppendSeparator();
    project->Append(window_id(ID_PROJECT_SETTINGS), ui("项目设置..."), ui("项目设置"));

    auto* translate = new wxMenu;
    translate->Append(window_id(ID_PRETRANSLATE), ui("预翻译..."));
    translate->Append(window_id(ID_REFERENCE_TRANSLATION), ui("参照翻译"));
    translate->Append(window_id(ID_LLM_BATCH_TRANSLATE), ui("大语言模型批量翻译..."));
    translate->Append(window_id(ID_LLM_BATCH_REVIEW), ui("大语言模型批量审核..."));

    auto* tools = new wxMenu;
    tools->Append(window_id(ID_WORD_FREQUENCY), ui("词频统计"));
    tools->Append(window_id(ID_PHRASE_EXTRACTION), ui("短语提取"));
    tools->Append(window_id(ID_QUALITY_CHECK), ui("质量检查"));
    tools->Append(window_id(ID_WIDTH_CONVERSION), ui("全角/半角转换"));
    tools->Append(window_id(ID_MEMORY_SEARCH), ui("记忆库搜索..."));
    tools->AppendSeparator();
    tools->Append(window_id(ID_REGEX_DICTIONARY), ui("正则表达式词典"));
    tools->Append(window_id(ID_ABBREVIATION_TABLE), ui("缩略语表"));

    auto* group = new wxMenu;
    group->Append(window_id(ID_GROUP_CONNECT), ui("连接项目组"));
    group->Append(window_id(ID_GROUP_DISCONNECT), ui("断开连接"));
    group->AppendSeparator();
    group->Append(window_id(ID_GROUP_DICTIONARIES), ui("项目组词典..."));
    group->Append(window_id(ID_GROUP_MEMORIES), ui("项目组记忆库..."));
    group->Append(window_id(ID_GROUP_MEMBERS), ui("项目组成员..."));

    auto* options = new wxMenu;
    options->Append(window_id(ID_SOFTWARE_SETTINGS), ui("软件设置(&C)..."));
    options->Append(window_id(ID_AI_SETTINGS), ui("AI设置..."));
    options->AppendSeparator();
    options->Append(window_id(ID_ACCOUNT_SETTINGS), ui("账号设置..."));
    options->Append(window_id(ID_RELOGIN), ui("重新登录"));
    options->Append(window_id(ID_ACCOUNT_INFO), ui("账号信息(I)..."));

    auto* view = new wxMenu;
    auto* codes = new wxMenu;
    codes->AppendRadioItem(window_id(ID_STYLE_CODES_BASIC), ui("基本代码"), ui("显示基本的样式代码"));
    codes->AppendRadioItem(window_id(ID_STYLE_CODES_COMMON), ui("常用代码"), ui("显示常用的样式代码"));
    codes->AppendRadioItem(window_id(ID_STYLE_CODES_ALL), ui("所有代码"), ui("显示所有样式代码"));
    // wxWidgets selects the first item of a radio group by itself, so the common codes are chosen
    // explicitly. The view changes the choice later through on_style_code_mode.
    codes->Check(window_id(ID_STYLE_CODES_COMMON), true);
    view->AppendSubMenu(codes, ui("样式码"));
    view->AppendSeparator();
    view->AppendCheckItem(window_id(ID_SYMBOL_BAR), ui("常用符号"));
    view->AppendCheckItem(window_id(ID_VIEW_TOOLBAR), ui("工具栏(&T)"), ui("显示或隐藏工具栏"));
    view->AppendCheckItem(window_id(ID_VIEW_STATUS_BAR), ui("状态栏(&S)"), ui("显示或隐藏状态栏"));
    view->AppendSeparator();
    view->Append(window_id(ID_SAVE_LAYOUT), ui("保存布局"));
    view->Append(window_id(ID_RESET_LAYOUT), ui("重设布局"));

    auto* help = new wxMenu;
    help->Append(window_id(ID_APP_ABOUT), ui("关于OrvaneCAT(&A)..."), ui("关于OrvaneCAT的信息"));

    auto* bar = new wxMenuBar;
    bar->Append(file, ui("文件(&F)"));
    bar->Append(edit, ui("编辑(&E)"));
    bar->Append(project, ui("项目管理(&P)"));
    bar->Append(translate, ui("翻译(&T)"));
    bar->Append(tools, ui("工具(&O)"));
    bar->Append(group, ui("项目组(&G)"));
    bar->Append(options, ui("设置(&S)"));
    bar->Append(view, ui("视图(&V)"));
    bar->Append(help, ui("帮助(&H)"));
    SetMenuBar(bar);
    // Check items start unchecked while both bars start visible. From here on the toggle methods
    // take the marks from what is really shown.
    bar->Check(window_id(ID_VIEW_TOOLBAR), true);
    bar->Check(window_id(ID_VIEW_STATUS_BAR), true);

    // The accelerators that have no menu item of their own.
    const wxAcceleratorEntry entries[] = {
        {wxACCEL_CTRL, WXK_INSERT, window_id(ID_EDIT_COPY)},  {wxACCEL_SHIFT, WXK_DELETE, window_id(ID_EDIT_CUT)},
        {wxACCEL_SHIFT, WXK_INSERT, window_id(ID_EDIT_PASTE)}, {wxACCEL_ALT, WXK_BACK, window_id(ID_EDIT_UNDO)},
        {wxACCEL_CTRL, 'W', window_id(ID_ADD_TERM)},          {wxACCEL_CTRL, 'D', window_id(ID_ADD_DEFINED_TERM)},
    };
    // Accelerators arrive as menu events, so these keys take the same way through on_menu as a
    // click. For copy, cut, paste and undo they are second keys beside those in the menu texts.
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(entries)), entries));
}

void CMainFrame::create_tool_bar() {
    tool_bar_ = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL | wxTB_NODIVIDER);
    for (const TOOL& tool : TOOLS) {
        // Separators must be caught before anything else is read from the entry, as their label
        // and help are null.
        if (tool.id == 0) {
            tool_bar_->AddSeparator();
            continue;
        }
        const wxBitmap image = wxArtProvider::GetBitmap(tool.art, wxART_TOOLBAR, FromDIP(wxSize(24, 24)));
        // These two tools show a lasting state and stay pressed; the others spring back. Their
        // pressed state is set in run_command and apply_command_states.
        const wxItemKind kind = tool.id == ID_WORD_PICKUP || tool.id == ID_GROUP_TOGGLE ? wxITEM_CHECK : wxITEM_NORMAL;
        tool_bar_->AddTool(window_id(tool.id), ui(tool.label), image, ui(after_line_break(tool.help)), kind);
        tool_bar_->SetToolLongHelp(window_id(tool.id), ui(before_line_break(tool.help)));
    }
    // Tools added to a wxToolBar do not take effect until Realize() is called, so it has to follow
    // the loop.
    tool_bar_->Realize();
}

void CMainFrame::create_status_bar() {
    CreateStatusBar(2, wxSTB_DEFAULT_STYLE);
    SetStatusText("Ready", 0);
    layout_status_parts();
}

void CMainFrame::layout_status_parts() {
    if (!GetStatusBar()) return;
    // GetMetric gives -1 where the platform has no such value, hence the fallback of 16. The
    // second part's width of -1 lets it take the space the first part leaves, so the widths are
    // worked out again on each size event.
    const int arrow = wxSystemSettings::GetMetric(wxSYS_HSCROLL_ARROW_X, this);
    const int widths[] = {status_first_part_width(GetClientSize().x, arrow > 0 ? arrow : 16), -1};
    GetStatusBar()->SetStatusWidths(2, widths);
}

// Leaves view_ null when there is no project or when no view could be made for it, and the frame
// then runs without one. The callbacks set below capture this, which holds because the frame owns
// the view and drops it first in its destructor.
void CMainFrame::create_view() {
    view_ = project_ ? create_project_view(*project_) : nullptr;
    if (!view_) return;
    wxWindow* window = view_->create_window(client_);
    if (window) client_->GetSizer()->Add(window, 1, wxEXPAND);
    view_->on_style_code_mode = [this](int mode) {
        // The position in the array is the mode: mode 1 checks ID_STYLE_CODES_COMMON, and the
        // radio group unchecks the other two. Modes outside 0 to 2 are ignored.
        const int ids[] = {ID_STYLE_CODES_BASIC, ID_STYLE_CODES_COMMON, ID_STYLE_CODES_ALL};
        if (mode >= 0 && mode < 3) GetMenuBar()->Check(window_id(ids[mode]), true);
    };
    // The quality-check window's unit numbers follow splits and merges of its document.
    view_->on_records_changed = [this](CDataFile& file, std::uint64_t row, std::uint32_t kind) {
        // Row numbers mean something only within one document, so changes in a document other than
        // the checked one are passed over, as are changes while the window is hidden.
        if (!qa_dialog_ || !qa_dialog_->IsShown() || qa_dialog_->checked_file() != &file) return;
        if (kind == RECORDS_INSERTED) qa_dialog_->on_record_inserted(row);
        if (kind == RECORDS_REMOVED) qa_dialog_->on_record_removed(row);
    };
    // A deleted document takes the quality-check results of it along.
    view_->on_file_removing = [this](const CBaseFile& removed) {
        if (qa_dialog_) qa_dialog_->forget_results_within(removed);
    };
    client_->Layout();
}

// The view decides what the title shows, not the project, because project_ outlives the view after
// a close. Without a view the path given is empty.
void CMainFrame::update_title() {
    SetTitle(ui(window_title(view_ != nullptr, project_ ? project_->kind : PROJECT_TRANSLATION,
                             view_ ? view_->path() : std::filesystem::path())));
}

void CMainFrame::raise_window() {
    // A minimised window has to be restored first, as Raise() alone only changes the stacking
    // order.
    if (IsIconized()) Iconize(false);
    Show();
    Raise();
}

void CMainFrame::on_size(wxSizeEvent& event) {
    layout_status_parts();
    // Skipping lets the frame's own size handling run too, which places the tool bar, the status
    // bar and client_.
    event.Skip();
}

void CMainFrame::on_menu(wxCommandEvent& event) {
    const int command = command_of_window_id(event.GetId());
    // Ids without a route are passed on, so that other handlers and wxWidgets itself still get
    // them.
    if (!find_command_route(command)) {
        event.Skip();
        return;
    }
    run_command(command);
}

// The single way in for menu, accelerator and tool clicks, and for the symbol bar, which calls it
// without on_menu; that is why the route is looked up and checked again here. A command that needs
// a view is dropped silently when there is none.
void CMainFrame::run_command(int id) {
    const std::optional<COMMAND_ROUTE> route = find_command_route(id);
    if (!route) return;
    if ((route->flags & NEEDS_VIEW) && !view_) return;
    if (route->flags & HIDES_TOOL_WINDOWS) hide_tool_windows();
    switch (route->target) {
        // Edit commands go to whichever control has the focus, which can be none, so FindFocus()
        // may hand over null.
        case COMMAND_TARGET::edit: run_edit_command(FindFocus(), id); return;
        case COMMAND_TARGET::symbol: on_insert_symbol(id); return;
        case COMMAND_TARGET::view:
            // view_ is used without a test, so a route with the view target must carry NEEDS_VIEW.
            view_->on_command(id);
            // A click flips a check tool by itself, whatever the view made of the command, so the
            // tool is set again from the view's own answer. apply_command_states would not correct
            // it while the wanted state equals the one it remembered. view_ is tested again
            // because the command has run in between.
            if (route->flags & REFRESHES_CHECK) tool_bar_->ToggleTool(window_id(id), view_ && view_->is_command_enabled(id) != 0);
            return;
        case COMMAND_TARGET::frame: run_frame_command(id); return;
    }
}

void CMainFrame::run_frame_command(int id) {
    // The recent files take a whole range of ids, so they are picked out before the switch;
    // on_file_open_recent relies on this range check when it subtracts.
    if (id >= ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST) return on_file_open_recent(id);
    switch (id) {
        case ID_FILE_NEW:
        case ID_NEW_TRANSLATION_PROJECT:
        case ID_NEW_ALIGN_PROJECT: return on_file_new(id);
        case ID_FILE_OPEN: return on_file_open();
        case ID_FILE_CLOSE: return on_file_close();
        case ID_FILE_SAVE: return on_file_save();
        case ID_FILE_SAVE_AS: return on_file_save_as();
        // Close() goes through on_close, so leaving by the menu asks about unsaved changes like
        // closing the window does.
        case ID_APP_EXIT: Close(); return;
        case ID_EXPORT_PROOFREADING:
        case ID_EXPORT_REVISION:
        case ID_EXPORT_TRANSLATION: return export_project(id);
        case ID_SYMBOL_BAR: return toggle_symbol_bar();
        case ID_VIEW_TOOLBAR: return toggle_tool_bar();
        case ID_VIEW_STATUS_BAR: return toggle_status_bar();
        case ID_APP_ABOUT: return show_about_box(wxGetActiveWindow() ? wxGetActiveWindow() : this);
        case ID_HOME_PAGE: wxLaunchDefaultBrowser(ui(HOME_PAGE)); return;
        case ID_ASSOCIATE_FILES: return associate_project_files();
        case ID_DESKTOP_SHORTCUT: platform::create_desktop_shortcut(); return;
        case ID_WIDTH_CONVERSION: return on_width_conversion();
        case ID_EDIT_FIND: return on_edit_find();
        case ID_QUALITY_CHECK: return on_quality_check();
        case ID_FIND_NEXT: return on_find_next();
        case ID_SAVE_LAYOUT: return save_layout();
        case ID_RESET_LAYOUT: return reset_layout();
        case ID_SOFTWARE_SETTINGS: return open_software_settings();
        case ID_PROJECT_SETTINGS: return open_project_settings();
        case ID_REGEX_DICTIONARY: return open_regex_dictionary();
        case ID_ABBREVIATION_TABLE:
            if (view_) show_abbreviation_table_dialog(this);
            return;
        case ID_MEMORY_SEARCH:
            if (view_) show_memory_search(this, view_->project());
            return;
        case ID_GROUP_CONNECT:
        case ID_GROUP_DISCONNECT:
        case ID_GROUP_TOGGLE: return run_group_connection_command(id);
        case ID_GROUP_MEMBERS: return open_group_control_panel();
        case ID_GROUP_DICTIONARIES: return open_group_records(server::RECORD_KIND::term);
        case ID_GROUP_MEMORIES: return open_group_records(server::RECORD_KIND::memory);
        case ID_ACCOUNT_SETTINGS:
        case ID_RELOGIN:
        case ID_ACCOUNT_INFO: return run_account_command(id);
        case ID_AI_SETTINGS:
            show_ai_settings(this, {llm::get_llm_engine_manager(), [](int notice) { broadcast_to_main_windows(notice); },
                                   get_ai_assistant_manager()});
            return;
        default: return;  // the dialogs of the other parts of the program hook in here
    }
}

// Only translation projects convert, though the item shows enabled in review projects too.
void CMainFrame::on_width_conversion() {
    if (!view_ || project_->kind != PROJECT_TRANSLATION) return;
    // The view picks the document and runs the change on it, so the conversion here never holds a
    // document of its own choosing.
    view_->change_selected_document([this](CDataFile& file) { return convert_character_width(file, this); });
}

bool CMainFrame::ensure_find_dialog() {
    if (!view_) return false;
    if (find_dialog_) return true;
    // Made once and kept, so that F3 can repeat the last search after the window was hidden. It
    // can outlive the view, which is why its callback goes through find_in_view, where view_ is
    // tested at the time of the search.
    find_dialog_ = new CFindDialogWithMessageFilter(
        this, FIND_INITIAL_OPTIONS,
        [this](std::uint32_t options, std::u16string_view pattern, const std::optional<TEXT_REGEX>& expression) {
            return find_in_view(options, pattern, expression);
        });
    return true;
}

void CMainFrame::show_find_dialog() {
    if (!find_dialog_->IsShown()) find_dialog_->Show();
    find_dialog_->Raise();
    find_dialog_->SetFocus();
}

void CMainFrame::on_edit_find() {
    if (ensure_find_dialog()) show_find_dialog();
}

// F3 searches again without the window; before any search, and when the window has nothing to
// search with, it brings the window up instead.
void CMainFrame::on_find_next() {
    if (!view_) return;
    if (!find_dialog_) return on_edit_find();
    if (!find_dialog_->find(false)) show_find_dialog();
}

std::string CMainFrame::find_in_view(std::uint32_t options, std::u16string_view pattern,
                                     const std::optional<TEXT_REGEX>& expression) {
    if (!view_) return {};
    return view_->find(options, pattern, expression);
}

// Only a document of a translation, proofreading or revision project is checked.
void CMainFrame::on_quality_check() {
    if (!view_ || project_->kind == PROJECT_ALIGNMENT) return;
    CBaseFile* selected = view_->get_selected_file();
    // The kind is tested before the cast below, which is not checked at run time. An edit that
    // cannot be ended stops the check, as the document would not yet hold what the user sees.
    if (!selected || selected->kind != NODE_DATA_FILE || !view_->end_edit()) return;
    auto& file = static_cast<CDataFile&>(*selected);
    if (!qa_dialog_) {
        qa_dialog_ = new CQADialog(this, *project_);
        // The window is reused for other documents, so the handler asks for the checked document
        // at the moment of the click instead of capturing the one of the first run. It also does
        // nothing once the view is gone.
        qa_dialog_->on_goto_record = [this](std::size_t record) {
            const CDataFile* checked = qa_dialog_->checked_file();
            if (view_ && checked) view_->select_record(*checked, static_cast<int>(record));
        };
    }
    // The same dictionaries as the view's term lookups, so that a term shown there is checked; the
    // run reads the project dictionary as published now, an edit meanwhile publishes another.
    const DICTIONARY_SNAPSHOT dictionary = project_->dictionary.snapshot();
    // The local snapshot keeps the dictionary alive for the whole run, since the list is built
    // from its plain pointer.
    qa_dialog_->run_check(file, term_lookup_dictionaries(*project_, dictionary.get()));
}

// Both windows are only hidden, not destroyed, so the last search pattern stays available to F3.
void CMainFrame::hide_tool_windows() {
    if (find_dialog_) find_dialog_->Hide();
    if (qa_dialog_) qa_dialog_->Hide();
}

void CMainFrame::associate_project_files() {
    if (platform::register_file_association())
        show_message(this, "已成功关联项目文件。", "关联项目文件", wxOK | wxICON_INFORMATION);
    else
        show_error(this, "无法关联项目文件，请使用管理员权限运行。", "关联项目文件");
}

// The table is made anew from the project window's live bars and tabs. A panel that does not
// exist yet keeps what the table holds for it, so its stored layout is not lost.
void CMainFrame::save_layout() {
    // The layout table lives in the font cache, so without one there is nothing to read or
    // replace.
    grid::CFontCache* cache = grid::font_cache();
    if (!view_ || !cache) return;
    if (show_message(this, "确认保存当前窗口布局?", "保存布局", wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION) !=
        wxYES)
        return;
    const wxWindow* root = view_->window();
    // For each key the live value wins over the stored one: with a panel at 300 now and 250 in the
    // table, 300 is saved. 250 is kept only while no live value can be read, and a key with
    // neither gives no value.
    const LAYOUT_VALUES values = layout_to_save(project_->kind, [&](std::string_view key) -> std::optional<int> {
        if (root) {
            if (const std::optional<int> live = read_live_layout(*root, key)) return live;
        }
        if (const std::optional<std::uint32_t> stored = cache->get_layout_value(key)) return static_cast<int>(*stored);
        return std::nullopt;
    });
    if (!cache->replace_layout(values).empty()) show_error(this, "保存文件出错。", "保存布局");
}

// Every main window, this one included, hears of the changes through the notices.
void CMainFrame::open_software_settings() {
    CSettingsStore* settings = program_settings();
    if (!settings) return;
    // Without a font cache the dialog is told a running scale of 1.0.
    const grid::CFontCache* fonts = grid::font_cache();
    show_software_settings(this, {.settings = *settings,
                                  .symbols = program_symbols(),
                                  .user_folder = kept_user_data_folder(),
                                  .engines = mt::mt_engine_manager(),
                                  .dictionaries = &reference_dictionary_manager(),
                                  .running_font_scale = fonts ? fonts->scale() : 1.0f,
                                  .notify_main_windows = [](int notice) { broadcast_to_main_windows(notice); }});
}

// Checks view, project kind and group client once for both directions; connect_group and
// disconnect_group use them without testing again and must be reached through here.
void CMainFrame::run_group_connection_command(int id) {
    if (!view_ || project_->kind != PROJECT_TRANSLATION || !project_->group_client) return;
    // The toggle is settled by the connection as it is now, not by the look of the tool, which is
    // brought up to date only in idle time.
    if (id == ID_GROUP_TOGGLE) id = project_->group_client->is_attached() ? ID_GROUP_DISCONNECT : ID_GROUP_CONNECT;
    if (id == ID_GROUP_CONNECT) return connect_group();
    disconnect_group();
}

// A new connection accepts whatever synchronisation stamp the server reports.
void CMainFrame::connect_group() {
    // One request runs at a time; a second click while one is busy is ignored rather than queued.
    if (group_request_ && group_request_->busy()) return;
    IProjectGroupClient& client = *project_->group_client;
    client.disconnect(false);
    // clear_attach_stamp belongs to the concrete client and not to the interface, hence the cast;
    // another kind of client is simply left as it is.
    if (auto* group_client = dynamic_cast<server::CProjectGroupClient*>(&client)) group_client->clear_attach_stamp();
    std::string server_name, group_name;
    {
        // Both names are copied in one locked step, so that they belong together, and the lock is
        // gone before an error box can open and wait for the user.
        const std::lock_guard guard(project_->binding_mutex);
        server_name = project_->server_name;
        group_name = project_->group_name;
    }
    if (server_name.empty()) return show_error(this, "协同翻译服务器未设置。", "连接项目组");
    if (group_name.empty()) return show_error(this, "项目组名称未设置。", "连接项目组");
    if (!group_request_) group_request_ = std::make_unique<serverview::CServerRequest>(*this);
    // The work refers to the client by reference, which stays valid because the destructor waits
    // for the request before it releases the project. The project may have been closed meanwhile,
    // so view_ is tested again when the result arrives.
    group_request_->start([&client] { return client.ensure_attached(); }, [this](const std::string& error) {
        if (!error.empty()) return show_error(this, error, "连接项目组");
        if (view_) view_->apply_changes(CHANGED_TERM_BASES | CHANGED_MEMORIES);
    });
}

// The group windows' requests go through the frame's own latches, so that closing the frame waits
// for them.
server::CProjectGroupClient* CMainFrame::group_window_client() {
    if (!view_ || project_->kind != PROJECT_TRANSLATION || !project_->group_client) return nullptr;
    if (!group_request_) group_request_ = std::make_unique<serverview::CServerRequest>(*this);
    return dynamic_cast<server::CProjectGroupClient*>(project_->group_client.get());
}

void CMainFrame::open_group_control_panel() {
    if (server::CProjectGroupClient* client = group_window_client())
        serverview::show_group_control_panel(*this, *group_request_, *client);
}

void CMainFrame::open_group_records(server::RECORD_KIND kind) {
    if (server::CProjectGroupClient* client = group_window_client())
        serverview::show_group_records(*this, *group_request_, *client, kind);
}

void CMainFrame::disconnect_group() {
    // A running request may be using the client, so the disconnect is ignored until it is done.
    if (group_request_ && group_request_->busy()) return;
    project_->group_client->disconnect(true);
    view_->apply_changes(CHANGED_TERM_BASES | CHANGED_MEMORIES);
}

// The checks are ordered by need: the account information needs the settings alone, while logging
// in again and changing the password also need the account client.
void CMainFrame::run_account_command(int id) {
    CSettingsStore* settings = program_settings();
    server::CQELTClientManager* client = server::account_client();
    if (!settings) return;
    if (id == ID_ACCOUNT_INFO) return serverview::show_account_info(this, *settings);
    if (!client) return;
    if (id == ID_RELOGIN) return serverview::relogin(*client, *settings);
    serverview::show_account_settings(this, *settings, [client](std::string_view old_password, std::string_view new_password) {
        return client->change_user_password(old_password, new_password);
    });
}

// The view's lookups stop first, so that a reference the sheet removes is not freed under one.
void CMainFrame::open_project_settings() {
    if (!view_) return;
    // From here to apply_changes the view's lookups stand still, so no early return may be put
    // between the two.
    view_->stop_background_work();
    const unsigned changes =
        show_project_settings(this, {*project_, utf8_view_to_wide(view_->path().string()), [](std::vector<std::string>& names) {
                                         server::CQELTClientManager* client = server::account_client();
                                         if (!client) return std::string("未连接OrvaneCAT服务器。");
                                         return client->get_cooperative_server_list(names);
                                     }});
    view_->apply_changes(changes);
}

// The rules change under the view's term lookups, which therefore stop first and start again
// with the rules as they are after the dialog.
void CMainFrame::open_regex_dictionary() {
    if (!view_) return;
    view_->stop_background_work();
    show_regex_dictionary_dialog([](std::string_view caption) -> std::optional<std::pair<std::uint16_t, std::uint16_t>> {
        const auto pair = show_project_settings_dialog(caption);
        if (!pair) return std::nullopt;
        return std::pair{pair->source, pair->target};
    });
    // Runs whatever was done in the dialog, since it reports no result, and so always follows the
    // stop above.
    view_->apply_changes(CHANGED_TERM_BASES);
}

// Open windows keep their layout; windows made afterwards start with the default one.
void CMainFrame::reset_layout() {
    if (show_message(this, "确认恢复默认窗口布局?", "重设布局", wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION) !=
        wxYES)
        return;
    if (grid::CFontCache* cache = grid::font_cache()) cache->reset_layout();
}

// Notices that stand for a view command are passed to the view and end here even when there is no
// view. value is used for the connection notice alone.
void CMainFrame::on_notice(int notice, int value) {
    if (const std::optional<int> command = notice_view_command(notice)) {
        if (view_) view_->on_command(*command);
        return;
    }
    switch (notice) {
        case WM_SAVE_RECENT_FILES:
            // Another window has changed the list, so it is read from the store again before the
            // menu is rebuilt.
            recent_.read(platform::CValueStore());
            rebuild_recent_menu();
            return;
        case WM_SYMBOLS_CHANGED: return update_symbol_bar();
        case WM_SERVER_CONNECTION_CHANGED: return on_connection_changed(value);
        default: return;
    }
}

// Reports a loss once, on the step from connected to not connected: of the values 1, 0, 0 only the
// second brings a message.
void CMainFrame::on_connection_changed(int connected) {
    if (connected != 0) {
        account_connected_ = true;
        return;
    }
    if (!account_connected_) return;
    // Cleared before the message box opens, because its event loop can deliver another loss
    // notice, which would otherwise open a second box.
    account_connected_ = false;
    show_error(this, "OrvaneCAT的连接已断开，请重新连接。", "OrvaneCAT");
}

// Destroying the item at position 0 moves the next one there, so the loop ends with an empty menu.
// An empty list then gets one disabled placeholder, which borrows the first recent-file id but
// cannot be clicked.
void CMainFrame::rebuild_recent_menu() {
    while (recent_menu_->GetMenuItemCount() > 0) recent_menu_->Destroy(recent_menu_->FindItemByPosition(0));
    const std::vector<std::string>& paths = recent_.paths();
    if (paths.empty()) {
        recent_menu_->Append(window_id(ID_FILE_MRU_FIRST), "(empty)")->Enable(false);
        return;
    }
    // Stops at the last id of the range, however long the list is. Entry 0 is labelled "&1 " and
    // its path, which makes 1 its access key. The ids are counted up from the first window id, so
    // window_id() must map the range without gaps.
    for (std::size_t i = 0; i < paths.size() && ID_FILE_MRU_FIRST + static_cast<int>(i) <= ID_FILE_MRU_LAST; ++i)
        recent_menu_->Append(window_id(ID_FILE_MRU_FIRST) + static_cast<int>(i), wxString::Format("&%zu ", i + 1) + ui(paths[i]));
}

// The list must be in the store before the broadcast, because the windows that hear the notice
// read it from there in on_notice.
void CMainFrame::add_recent_file(const std::filesystem::path& path) {
    recent_.add(path.string());
    rebuild_recent_menu();
    recent_.write(platform::CValueStore());
    broadcast_to_main_windows(WM_SAVE_RECENT_FILES, 0, this);
}

bool CMainFrame::ask_project_file_name(std::filesystem::path& path, const char* caption) {
    const PROJECT_KIND kind = project_ ? project_->kind : PROJECT_TRANSLATION;
    return ask_file(true, {save_project_filter(kind)}, caption, path);
}

// The view saves to the path it holds, so the new path is set before saving. If that fails the old
// one is put back, and later saves still go to the previous file.
bool CMainFrame::save_under(const std::filesystem::path& path) {
    const std::filesystem::path previous = view_->path();
    view_->set_path(path);
    if (view_->save_project(false)) return true;
    view_->set_path(previous);
    return false;
}

void CMainFrame::on_file_new(int id) {
    // The plain "new" tool falls to the translation project, as does any id but the align one.
    const std::string_view command = id == ID_NEW_ALIGN_PROJECT ? CREATE_ALIGN_PROJECT : CREATE_TRANSLATION_PROJECT;
    const std::optional<std::string> argument = ask_new_project_languages(command);
    if (!argument) return;
    // The last member is null as there is no loaded project to hand over; this window stays as it
    // is.
    post_start_command({std::string(command), *argument, nullptr});
}

void CMainFrame::on_file_open() {
    std::filesystem::path path;
    if (!ask_file(false, open_project_filters(), OPEN_CAPTION, path)) return;
    open_project_in_new_window(*this, path);
}

void CMainFrame::on_file_open_recent(int id) {
    // An edit that cannot be ended keeps the user in this window, before anything is loaded.
    if (view_ && !view_->end_edit()) return;
    const std::size_t index = static_cast<std::size_t>(id - ID_FILE_MRU_FIRST);
    if (index >= recent_.paths().size()) return;
    // Copied out of the list, because add_recent_file below changes the list it came from.
    const std::filesystem::path path = recent_.paths()[index];
    if (CMainFrame* showing = find_main_window_by_path(path)) {
        if (showing != this) showing->raise_window();
        return;
    }
    std::string error;
    // Loaded before the command is posted, so a file that cannot be read is reported over this
    // window and is not added to the recent files.
    std::unique_ptr<CProjectFile> project = CProjectFile::load(path, error);
    if (!project) return show_error(this, error, OPEN_CAPTION);
    post_start_command({std::string(OPEN_PROJECT_FILE), path.string(), std::move(project)});
    add_recent_file(path);
}

void CMainFrame::on_file_save() {
    if (!view_ || !view_->end_edit()) return;
    std::filesystem::path path = view_->path();
    // Remembered before the dialog fills the path. Only a first save changes the title and the
    // recent list, as a later one goes to the file already shown there.
    const bool naming = path.empty();
    if (naming && !ask_project_file_name(path, "保存文件")) return;
    if (!save_under(path)) return show_error(this, SAVE_ERROR, "保存文件");
    if (!naming) return;
    update_title();
    add_recent_file(path);
}

void CMainFrame::on_file_save_as() {
    if (!view_ || !view_->end_edit()) return;
    std::filesystem::path path;
    if (!ask_project_file_name(path, "另存文件")) return;
    // Both paths are canonicalized, so that two spellings of one file compare equal. Saving under
    // the project's own file is allowed; a file shown in another window is refused, since two
    // windows would then write to it.
    const bool same = canonicalize_path(path) == canonicalize_path(view_->path());
    if (!same && find_main_window_by_path(path)) return show_error(this, "无法另存为已打开的文件。", "另存文件");
    if (!save_under(path)) return show_error(this, SAVE_ERROR, "另存文件");
    update_title();
    add_recent_file(path);
}

void CMainFrame::export_project(int id) {
    // run_frame_command passes only the three export ids, each of which has a row, so the search
    // always finds one. A new export command needs a row here before it is routed to this method.
    const auto row = std::ranges::find(EXPORTS, id, &EXPORT_ROW::command);
    if (!view_ || !export_allowed(project_->kind, id) || !view_->end_edit()) return;
    if (show_message(this, row->confirmation, row->caption, wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION) !=
        wxYES)
        return;
    std::filesystem::path path;
    if (!ask_file(true, {save_project_filter(row->kind)}, row->caption, path)) return;
    // Unlike saving under another name, this also refuses the file of this very window, as the
    // export would replace the open project.
    if (find_main_window_by_path(path)) return show_error(this, "无法导出为已打开的文件。", row->caption);
    std::string bytes;
    // The whole image is built in memory first, so a failure here happens before the disk is
    // touched.
    if (!project_image(*project_, row->kind, bytes)) return show_error(this, row->cannot_write, row->caption);
    // Through a temporary file and a rename: a failed export leaves the old file whole.
    if (!platform::write_file_atomically(path, bytes).empty()) show_error(this, row->cannot_create, row->caption);
}

// True means the window has no view any more or had none. False means the project stays open: the
// edit could not be ended, the user cancelled the question or the file name, or saving failed.
// Answering no drops the changes.
bool CMainFrame::close_project(bool close_window) {
    if (!view_) return true;
    if (!view_->end_edit()) return false;
    if (view_->is_modified(false)) {
        const int answer = show_message(this, "项目文件已修改，保存文件?", "关闭文件",
                                        wxYES_NO | wxCANCEL | wxICON_WARNING);
        if (answer == wxCANCEL) return false;
        if (answer == wxYES) {
            std::filesystem::path path = view_->path();
            if (path.empty() && !ask_project_file_name(path, "保存文件")) return false;
            if (!save_under(path)) {
                show_error(this, SAVE_ERROR, "保存文件");
                return false;
            }
            add_recent_file(path);
        }
    }
    if (wxWindow* window = view_->window()) window->Destroy();
    // project_ is kept until the destructor, where running group requests are waited for first.
    // Code that runs after this point must therefore test view_, not project_.
    view_.reset();
    // Closing is put off until the current command handler has returned. on_close then calls
    // close_project again, which returns true at once because view_ is already null, so the user
    // is not asked twice.
    if (close_window)
        CallAfter([this] { Close(); });
    else
        update_title();
    return true;
}

void CMainFrame::on_file_close() {
    if (!close_project(true)) return;
    // This frame is still in the list, as its Close() is only queued and the destructor takes it
    // out. A size of 1 therefore means this is the last window, and the start page is asked for in
    // its place.
    if (main_windows().size() == 1) post_start_page_request();
}

void CMainFrame::on_close(wxCloseEvent& event) {
    // When the system does not allow a veto the window is destroyed even though the user cancelled
    // or saving failed.
    if (!close_project(false) && event.CanVeto()) {
        event.Veto();
        return;
    }
    Destroy();
}

// True when the bar exists afterwards. An empty symbol list makes none, so a later call tries
// again with the symbols of that time.
bool CMainFrame::create_symbol_bar() {
    if (symbol_bar_) return true;
    symbols_ = frequent_symbols();
    if (symbols_.empty()) return false;
    symbol_bar_ = new wxToolBar(client_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTB_FLAT | wxTB_HORIZONTAL | wxTB_TEXT | wxTB_NOICONS | wxTB_NODIVIDER);
    for (std::size_t i = 0; i < symbols_.size(); ++i)
        symbol_bar_->AddTool(window_id(ID_SYMBOL_FIRST + static_cast<int>(i)), " " + ui(symbols_[i]), wxNullBitmap);
    symbol_bar_->Realize();
    // A tool event is a menu event to wxWidgets and would travel up to the frame. The handler does
    // not skip it, so a symbol is not typed a second time through on_menu.
    symbol_bar_->Bind(wxEVT_TOOL, [this](wxCommandEvent& event) { run_command(command_of_window_id(event.GetId())); });
    // Position 0 puts the bar above the view's window, which may already be in the sizer.
    client_->GetSizer()->Insert(0, symbol_bar_, 0, wxEXPAND);
    client_->Layout();
    return true;
}

// Fits the existing bar to the new list instead of making another. From five symbols to three, the
// last two tools are deleted; from three to five, two are added. The labels are then set for all
// of them, because the symbols that stayed may have changed as well.
void CMainFrame::update_symbol_bar() {
    if (!symbol_bar_) return;
    std::vector<std::u16string> fresh = frequent_symbols();
    if (fresh == symbols_) return;
    while (symbol_bar_->GetToolsCount() > fresh.size())
        symbol_bar_->DeleteToolByPos(symbol_bar_->GetToolsCount() - 1);
    for (std::size_t i = symbol_bar_->GetToolsCount(); i < fresh.size(); ++i)
        symbol_bar_->AddTool(window_id(ID_SYMBOL_FIRST + static_cast<int>(i)), " " + ui(fresh[i]), wxNullBitmap);
    symbols_ = std::move(fresh);
    // Tools are found by counting up from the first symbol's window id, while they were added
    // through window_id() of each command; the two agree only as long as window_id() keeps the
    // range consecutive.
    for (std::size_t i = 0; i < symbols_.size(); ++i)
        symbol_bar_->FindById(window_id(ID_SYMBOL_FIRST) + static_cast<int>(i))->SetLabel(" " + ui(symbols_[i]));
    symbol_bar_->Realize();
    client_->Layout();
}

void CMainFrame::on_insert_symbol(int id) {
    // The position in symbols_ is the distance from the first symbol id, so the third tool types
    // symbols_[2]. The list must change together with the tools, as update_symbol_bar does.
    const std::size_t index = static_cast<std::size_t>(id - ID_SYMBOL_FIRST);
    if (index >= symbols_.size()) return;
    type_into(FindFocus(), symbols_[index]);
}

// The bar is made on first use and afterwards only shown or hidden; update_symbol_bar keeps it
// current while it is hidden too.
void CMainFrame::toggle_symbol_bar() {
    if (symbol_bar_)
        symbol_bar_->Show(!symbol_bar_->IsShown());
    else if (!create_symbol_bar())
        return;
    GetMenuBar()->Check(window_id(ID_SYMBOL_BAR), symbol_bar_->IsShown());
    client_->Layout();
}

void CMainFrame::toggle_tool_bar() {
    tool_bar_->Show(!tool_bar_->IsShown());
    GetMenuBar()->Check(window_id(ID_VIEW_TOOLBAR), tool_bar_->IsShown());
    // Hiding a bar does not move its neighbours by itself; the size event makes the frame lay
    // itself out again.
    SendSizeEvent();
}

void CMainFrame::toggle_status_bar() {
    GetStatusBar()->Show(!GetStatusBar()->IsShown());
    GetMenuBar()->Check(window_id(ID_VIEW_STATUS_BAR), GetStatusBar()->IsShown());
    SendSizeEvent();
}

void CMainFrame::on_idle(wxIdleEvent& event) {
    update_on_idle();
    // Skipping keeps wxWidgets' own idle work going.
    event.Skip();
}

// Idle events come often, so the results are compared with what was last shown, and the widgets
// are touched only where something differs.
void CMainFrame::update_on_idle() {
    // A message box of the autosave runs a loop of its own, which goes idle again.
    if (in_idle_) return;
    in_idle_ = true;
    FRAME_SNAPSHOT snapshot;
    snapshot.has_view = view_ != nullptr;
    snapshot.kind = project_ ? project_->kind : PROJECT_TRANSLATION;
    snapshot.modified = view_ && view_->is_modified(false);
    snapshot.account_connected = account_connected_;
    snapshot.group_attached = project_ && project_->group_client && project_->group_client->is_attached();
    snapshot.group_busy = group_request_ && group_request_->busy();
    snapshot.edit = edit_state_of(FindFocus());
    VIEW_ENABLED view_enabled;
    // Without a view the function stays empty, and compute_command_states has to work from the
    // snapshot alone.
    if (view_) view_enabled = [view = view_.get()](int id) { return view->is_command_enabled(id); };
    compute_command_states(snapshot, view_enabled, states_);
    apply_command_states(states_);
    run_autosave();

    // view_ is tested afresh, because a message box in run_autosave handles events of its own and
    // the project may have been closed in them.
    const std::u16string text = view_ ? view_->get_status_text() : std::u16string();
    if (text != status_text_) {
        if (GetStatusBar()) SetStatusText(ui(text), 1);
        status_text_ = text;
    }
    in_idle_ = false;
}

void CMainFrame::apply_command_states(const std::vector<COMMAND_STATE>& states) {
    wxMenuBar* bar = GetMenuBar();
    for (const COMMAND_STATE& state : states) {
        const std::pair<bool, CHECK_MARK> wanted{state.enabled, state.check};
        // shown_states_ remembers what was last applied for each command. A first entry is always
        // applied, as the widgets' starting state is unknown to it; after that an unchanged pair
        // is skipped. Code that changes a widget directly is not noticed here.
        const auto [shown, first_time] = shown_states_.try_emplace(state.id, wanted);
        if (!first_time && shown->second == wanted) continue;
        shown->second = wanted;
        const int id = window_id(state.id);
        // A command may have a menu item, a tool, both or neither, so each is looked up before it
        // is changed.
        if (bar->FindItem(id)) bar->Enable(id, state.enabled);
        if (tool_bar_->FindById(id)) tool_bar_->EnableTool(id, state.enabled);
        // Such commands have no mark to set here, and the tool keeps the one it has.
        if (state.check == CHECK_MARK::unchanged) continue;
        if (tool_bar_->FindById(id)) tool_bar_->ToggleTool(id, state.check == CHECK_MARK::on);
    }
}

void CMainFrame::run_autosave() {
    const CSettingsStore* store = settings();
    if (!view_ || !store) return;
    // Autosave is off and its period is five minutes unless the settings say otherwise. They are
    // read on each idle pass, so a change takes effect without a restart.
    AUTOSAVE_CHECK check;
    check.enabled = store->get_bool("autosave", false);
    check.period_minutes = store->get_int("autosave_timer", 5);
    check.has_path = !view_->path().empty();
    // Handed over as a function, so the view is asked only if autosave_ calls it.
    check.modified = [view = view_.get()] { return view->is_modified(true); };
    switch (autosave_.on_idle(check, tick_source().now())) {
        case AUTOSAVE_ACTION::none: return;
        case AUTOSAVE_ACTION::warn_unnamed:
            show_message(this, AUTOSAVE_NOTICE, AUTOSAVE_CAPTION, wxOK | wxICON_WARNING);
            return;
        case AUTOSAVE_ACTION::save: {
            wxBusyCursor wait;
            // The outcome goes back to autosave_, which sees a failed save as well as a good one;
            // no message is shown here for a failure.
            autosave_.on_saved(view_->save_project(true));
            return;
        }
    }
}

// A file that some window already shows is brought forward instead of being loaded twice. The
// frame given is used for the error box and the recent list, and the loaded project is moved into
// the posted command, which owns it from then on.
void open_project_in_new_window(CMainFrame& frame, const std::filesystem::path& path) {
    if (CMainFrame* showing = find_main_window_by_path(path)) {
        showing->raise_window();
        return;
    }
    std::string error;
    std::unique_ptr<CProjectFile> project = CProjectFile::load(path, error);
    if (!project) return show_error(&frame, error, OPEN_CAPTION);
    frame.add_recent_file(path);
    post_start_command({std::string(OPEN_PROJECT_FILE), path.string(), std::move(project)});
}

}  // namespace qelt::app
