// Entry of the one executable: the application, or a helper process chosen by "type".

#include "app/handover.h"
#include "app/process_role.h"
#include "app/program_session.h"
#include "app/start_command.h"
#include "app/startup_objects.h"
#include "app/toolkit_environment.h"
#include "base/user_data_folder.h"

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
        : session_(startup, instance), command_line_(std::move(command_line)) {}

    bool OnInit() override {
        wxInitAllImageHandlers();
        if (!session_.start(command_line_)) end_without_window();
        return true;
    }

    int OnExit() override {
        session_.stop();
        return wxApp::OnExit();
    }

private:
    // The program ends normally (exit code 0) when no window came of the start-up.
    void end_without_window() {
        CallAfter([this] { ExitMainLoop(); });
    }

    qelt::app::CProgramSession session_;
    std::string command_line_;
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
    qelt::app::prepare_toolkit_environment();
    wxApp::SetInstance(new CQeltApp(instance, startup_objects, command_line));
    return wxEntry(argc, argv);
}
