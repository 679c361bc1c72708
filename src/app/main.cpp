// Entry of the one executable: the application, or a helper process chosen by "type".

#include "app/account_startup.h"
#include "app/application.h"
#include "app/handover.h"
#include "app/process_role.h"
#include "app/project_windows.h"
#include "app/start_command.h"
#include "app/start_page_runner.h"
#include "app/startup_objects.h"
#include "browser/browser_list.h"
#include "browser/client_scheme_host.h"
#include "base/user_data_folder.h"
#include "editor/sentence_editor_view.h"
#include "editor/translation_work_panel.h"
#include "grid/font_cache.h"
#include "grid/grid_resources.h"
#include "preview/preview_resources.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

class CQeltApp : public wxApp {
public:
    CQeltApp(qelt::app::CInstanceServer& instance, qelt::app::CStartupObjects& startup, std::string command_line)
        : instance_(instance), startup_(startup), command_line_(std::move(command_line)) {}

    bool OnInit() override {
        wxInitAllImageHandlers();
        // The fonts, cursors and images every window shares exist before the first window.
        qelt::grid::create_font_cache(startup_.settings());
        qelt::grid::create_grid_resources();
        qelt::load_preview_resource_archive();
        // Project windows make their document pages through the editor's factories.
        qelt::install_work_panel_factory(qelt::new_translation_work_panel);
        qelt::install_sentence_editor_view();
        qelt::app::install_project_windows();
        application_ = std::make_unique<qelt::app::CApplication>();
        application_->set_start_page(qelt::app::web_start_page());
        // Until the sign-in dialog exists, the user is "asked" by one more try of the stored account.
        if (!account_.sign_in(startup_.settings(), qelt::server::ask_with_stored_account(startup_.settings()))) {
            end_without_window();
            return true;
        }
        qelt::app::load_shared_data(startup_.settings());
        if (instance_.is_owner_of_mark()) application_->serve_later_starts(instance_);
        if (!application_->start_first_window(command_line_)) end_without_window();
        return true;
    }

    int OnExit() override {
        instance_.stop();
        application_.reset();
        account_.stop();
        // Web views close with their windows; the registering view goes last.
        qelt::browser::CBrowserList::get_instance().wait_until_empty();
        qelt::browser::stop_client_scheme();
        qelt::grid::destroy_grid_resources();
        qelt::grid::destroy_font_cache();
        return wxApp::OnExit();
    }

private:
    // The program ends normally (exit code 0) when no window came of the start-up.
    void end_without_window() {
        CallAfter([this] { ExitMainLoop(); });
    }

    qelt::app::CInstanceServer& instance_;
    qelt::app::CStartupObjects& startup_;
    std::string command_line_;
    std::unique_ptr<qelt::app::CApplication> application_;
    qelt::app::CAccountStartup account_;
};

bool has_display() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv, argv + argc);
    // The web view runs no helper processes of ours; any process started with a role just ends.
    if (!qelt::app::is_application_role(qelt::app::process_role(args)))
        return 0;
    // A project named relative to where the user started the program, read before the current
    // folder changes below.
    std::vector<std::string> arguments;
    for (std::string_view arg : std::span(args).subspan(1))
        arguments.push_back(arg.empty() || arg.starts_with('-') ? std::string(arg) : std::filesystem::absolute(arg).string());
    const std::string command_line = qelt::app::join_command_line({arguments.begin(), arguments.end()});
    // The program folder becomes the current folder and leads PATH before anything else runs.
    qelt::init_program_folders();

    // A later start hands its project to the running program and ends.
    qelt::app::CInstanceServer instance;
    if (!instance.claim()) {
        qelt::app::hand_over_command_line(command_line);
        return 0;
    }
    // Every process-wide object exists before anything else runs, and is torn down in reverse
    // (changed settings written back) when main returns.
    qelt::app::CStartupObjects startup_objects;

    if (!has_display()) {
        std::fputs("无法启动：没有可用的图形显示（未设置 DISPLAY）。\n", stderr);
        return 1;
    }
    wxApp::SetInstance(new CQeltApp(instance, startup_objects, command_line));
    return wxEntry(argc, argv);
}
