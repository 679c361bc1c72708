#pragma once
// The start page: the modal dialog a new main window shows when it was started without a
// command. It shows the built-in welcome page and ends with the start command the user chose.

#include "browser/simple_web_view.h"

#include <wx/dialog.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qelt {
class CProjectFile;
}

namespace qelt::browser {

// What the dialog's creator supplies.
struct START_PAGE_SERVICES {
    // The recent projects, most recent first; read once when the dialog opens.
    std::function<std::vector<std::string>()> read_recent_files;
    // Asks the new project's languages for the command; on OK writes "src=N&tar=M" into the
    // argument and returns true.
    std::function<bool(const std::string& start_command, std::string& start_argument)> query_new_project_settings;
    // Opens the project at the path, or one the user picks when there is none; false when no
    // project was opened (the callee has shown why).
    std::function<bool(const std::string* path)> open_project;
};

class CStartPage : public wxDialog {
public:
    CStartPage(wxWindow* owner, START_PAGE_SERVICES services);

    // After wxID_OK: "CreateTranslationProject", "CreateAlignProject" or "OpenProjectFile", and
    // for the create commands the languages as "src=N&tar=M".
    const std::string& start_command() const { return start_command_; }
    const std::string& start_argument() const { return start_argument_; }
    const std::vector<std::string>& recent_files() const { return recent_files_; }
    CSimpleWebView& view() const { return *view_; }

    // The page's queries: the recent projects are answered at once; a choice runs from the event
    // loop, since its dialogs must not run inside the web view's message callback.
    bool on_query(wxWebView& browser, const std::string& frame_url, const PAGE_MESSAGE& query,
                  const std::shared_ptr<CQueryCallback>& callback);

private:
    void create_project(const std::string& command);
    // Ends the dialog, shown modally or not, with the code.
    void finish(int code);
    void open_project(const std::string* path);

    START_PAGE_SERVICES services_;
    CSimpleWebView* view_ = nullptr;
    std::vector<std::string> recent_files_;
    std::string start_command_;
    std::string start_argument_;
};

// Where open_start_project keeps its result for the window that is made afterwards.
struct START_PROJECT_HOLDER {
    std::u16string path;
    std::unique_ptr<CProjectFile> project;
};

// The open dialog for project files (translation, proofreading and revision projects, autosaved
// and backup files); false when the user cancels.
bool choose_start_project_file(std::u16string& path);
// The message box of a project that did not open, captioned "打开文件".
void show_open_project_error(const std::string& message);

// The start page's open-project callback: opens the project at `path`, or at the path the user
// picks when there is none (false when cancelled), into the holder, which drops the project it
// held. When the project does not open, the reader's message is shown and the result is false.
bool open_start_project(const std::string* path, START_PROJECT_HOLDER& holder,
                        const std::function<bool(std::u16string& path)>& choose_project_file = choose_start_project_file,
                        const std::function<void(const std::string& message)>& show_error = show_open_project_error);

}  // namespace qelt::browser
