// Entry of the one executable: the application, or a helper process chosen by "type".

#include "app/main_frame.h"
#include "app/process_role.h"
#include "app/startup_objects.h"

#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

class CQeltApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new qelt::app::CMainFrame();
        frame->Show();
        return true;
    }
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
    // Every process-wide object exists before anything else runs, and is torn down in reverse
    // (changed settings written back) when main returns.
    qelt::app::CStartupObjects startup_objects;

    if (!has_display()) {
        std::fputs("无法启动：没有可用的图形显示（未设置 DISPLAY）。\n", stderr);
        return 1;
    }
    wxApp::SetInstance(new CQeltApp());
    return wxEntry(argc, argv);
}
