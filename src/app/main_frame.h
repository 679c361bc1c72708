#pragma once
// A main window: one open project shown by its project view, with the menu bar, the main toolbar,
// the optional frequent-symbol toolbar and a two-part status bar. It routes every command to
// itself, the project view or the focused text control (command_table.h), keeps its command
// states, status text and autosave timer up to date at idle time, and runs the project's file
// commands. Windows are only made by the application (application.h); a window asks for another
// through window_requests.h.

#include <wx/frame.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/autosave.h"
#include "app/command_table.h"
#include "app/recent_files.h"
#include "projectview/view.h"
#include "server/group_text_checks.h"

class wxMenu;
class wxPanel;
class wxToolBar;

namespace qelt::server {
class CProjectGroupClient;
}

namespace qelt::serverview {
class CServerRequest;
}

namespace qelt {
class CQADialog;
}

namespace qelt::app {

class CFindDialogWithMessageFilter;

// The program's name as the user sees it in titles and messages.
inline constexpr const char* kProgramName = "OrvaneCAT";

// The frequent symbols of the symbol toolbar; none until a provider is installed.
void set_symbol_provider(std::function<std::vector<std::u16string>()> provider);

// Asks the languages of a new project ("src=<id>&tar=<id>"); none when cancelled. Until a
// provider is installed, new projects cannot be made from a window.
using NEW_PROJECT_QUERY = std::function<std::optional<std::string>(std::string_view command)>;
void set_new_project_query(NEW_PROJECT_QUERY query);
// The languages of a new project through the installed question; none when there is none or the
// user cancelled.
std::optional<std::string> ask_new_project_languages(std::string_view command);

class CMainFrame : public wxFrame {
public:
    // The window of a project (read from `path`, or new when the path is empty).
    explicit CMainFrame(std::unique_ptr<CProjectFile> project, std::filesystem::path path = {});
    ~CMainFrame() override;

    CView* view() const { return view_.get(); }
    CProjectFile* project() const { return project_.get(); }
    wxToolBar* symbol_bar() const { return symbol_bar_; }
    const std::vector<std::u16string>& symbols() const { return symbols_; }
    const CRecentFileList& recent_files() const { return recent_; }
    bool account_connected() const { return account_connected_; }

    // Runs a command as the menu, a toolbar button or an accelerator would.
    void run_command(int id);
    // A notice to every main window (3026-3035) with its value.
    void on_notice(int notice, int value);
    // The idle pass: command states, status text, autosave.
    void update_on_idle();

    void update_title();
    // Puts the path on top of the recent list, stores it and tells the other windows.
    void add_recent_file(const std::filesystem::path& path);
    // Asks to save a modified project and closes the view; false when the user cancelled or the
    // save failed. With close_window the window closes afterwards.
    bool close_project(bool close_window);
    // Brings the window to the front.
    void raise_window();

    // The find window, null before the first find command.
    CFindDialogWithMessageFilter* find_dialog() const { return find_dialog_; }
    // The quality-check window, null before the first check.
    CQADialog* qa_dialog() const { return qa_dialog_; }

    // The symbol toolbar when "show_freq_symbol" asks for it and there are symbols.
    bool create_symbol_bar();
    void update_symbol_bar();

private:
    void create_menus();
    void create_tool_bar();
    void create_status_bar();
    void create_view();
    void layout_status_parts();
    void rebuild_recent_menu();

    void on_menu(wxCommandEvent& event);
    void on_close(wxCloseEvent& event);
    void on_idle(wxIdleEvent& event);
    void on_size(wxSizeEvent& event);

    void run_frame_command(int id);
    void on_file_new(int id);
    void on_file_open();
    void on_file_open_recent(int id);
    void on_file_save();
    void on_file_save_as();
    void on_file_close();
    void export_project(int id);
    void on_insert_symbol(int id);
    void on_connection_changed(int connected);
    void on_width_conversion();
    void on_edit_find();
    void on_find_next();
    // Makes the find window on first use; false without a project view.
    bool ensure_find_dialog();
    void show_find_dialog();
    // The find window's search: the project view's find.
    std::string find_in_view(std::uint32_t options, std::u16string_view pattern,
                             const std::optional<TEXT_REGEX>& expression);
    // "质量检查" of the shown document.
    void on_quality_check();
    // Hides the modeless tool windows before a command that opens a modal dialog.
    void hide_tool_windows();
    void associate_project_files();
    void save_layout();
    void reset_layout();
    void open_software_settings();
    // The account settings, "重新登录" and the account information.
    void run_account_command(int id);
    // "连接项目组", "断开连接" and the toolbar button that does either, for translation projects.
    void run_group_connection_command(int id);
    void connect_group();
    void disconnect_group();
    server::CProjectGroupClient* group_window_client();
    void open_group_control_panel();
    void open_group_records(server::RECORD_KIND kind);
    void open_project_settings();
    void open_regex_dictionary();
    void toggle_symbol_bar();
    void toggle_tool_bar();
    void toggle_status_bar();
    // Saves under the path; the view keeps its old path when the save fails.
    bool save_under(const std::filesystem::path& path);
    bool ask_project_file_name(std::filesystem::path& path, const char* caption);
    void apply_command_states(const std::vector<COMMAND_STATE>& states);
    void run_autosave();

    std::u16string status_text_;
    CAutosaveTimer autosave_;
    CRecentFileList recent_;
    wxToolBar* symbol_bar_ = nullptr;
    CFindDialogWithMessageFilter* find_dialog_ = nullptr;  // a child window, destroyed with this one
    CQADialog* qa_dialog_ = nullptr;                        // likewise
    std::vector<std::u16string> symbols_;
    bool account_connected_ = true;
    bool in_idle_ = false;
    std::unique_ptr<CProjectFile> project_;
    // Attaching the project to its group; the frame waits for it only when it goes, before the
    // project does.
    std::unique_ptr<serverview::CServerRequest> group_request_;
    std::unique_ptr<CView> view_;
    wxPanel* client_ = nullptr;
    wxMenu* recent_menu_ = nullptr;
    wxToolBar* tool_bar_ = nullptr;
    std::map<int, std::pair<bool, CHECK_MARK>> shown_states_;
    std::vector<COMMAND_STATE> states_;
};

// Opens the project file in a window of its own: raises the window that shows it already, or
// reads it (the reader's message in a box owned by `frame` on failure), puts it on top of the
// frame's recent list and asks for the new window.
void open_project_in_new_window(CMainFrame& frame, const std::filesystem::path& path);

// The about box, modal over the owner.
void show_about_box(wxWindow* owner);

}  // namespace qelt::app
