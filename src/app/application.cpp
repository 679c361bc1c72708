/*
 * Routes the ways a window can be asked for (the command line, the start page, a window's request,
 * a later start of the program) towards make_window or the window-request functions. The object
 * registers itself as the receiver of window requests while it lives. Later starts arrive through
 * a callback and are queued to the toolkit's thread before a window is touched.
 */
#include "app/application.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "app/frame_texts.h"
#include "app/main_frame.h"
#include "app/main_window_list.h"
#include "textcore/utf8.h"

namespace qelt::app {

CApplication::CApplication() {
    set_window_requests(this);
}

CApplication::~CApplication() {
    set_window_requests(nullptr);
}

CMainFrame* CApplication::make_window(START_COMMAND command) {
    // Checked before the project is taken from the command, so at the limit nothing is opened and
    // the caller gets null.
    if (main_windows().size() >= MAX_MAIN_WINDOWS) {
        wxMessageBox(wxString::FromUTF8(WINDOW_LIMIT_MESSAGE), wxString::FromUTF8(WINDOW_LIMIT_CAPTION),
                     wxOK | wxICON_ERROR);
        return nullptr;
    }
    std::unique_ptr<CProjectFile> project = take_start_project(command);
    if (!project) return nullptr;
    std::filesystem::path path;
    if (command.command == OPEN_PROJECT_FILE) path = command.argument;
    auto* frame = new CMainFrame(std::move(project), path);
    frame->Show();
    return frame;
}

void CApplication::start_window(START_COMMAND command) {
    make_window(std::move(command));
}

void CApplication::show_start_page() {
    if (!start_page_) return;
    std::optional<START_COMMAND> choice = start_page_();
    if (!choice) return;
    // Both values are copied out first, because the move below may empty the command's argument.
    const bool opened = choice->command == OPEN_PROJECT_FILE;
    const std::filesystem::path path = choice->argument;
    CMainFrame* frame = make_window(std::move(*choice));
    if (frame && opened && frame->view()) frame->add_recent_file(path);
}

bool CApplication::start_first_window(std::string_view command_line) {
    const std::optional<std::string> path = command_line_path(command_line);
    if (!path) {
        show_start_page();
        // The start page reports no result, so the window list tells whether a window is open.
        return !main_windows().empty();
    }
    std::string error;
    std::unique_ptr<CProjectFile> project = CProjectFile::load(*path, error);
    if (!project) {
        wxMessageBox(wxString::FromUTF8(error), wxString::FromUTF8("打开文件"), wxOK | wxICON_ERROR,
                     wxGetActiveWindow());
        return false;
    }
    CMainFrame* frame = make_window({std::string(OPEN_PROJECT_FILE), *path, std::move(project)});
    if (!frame) return false;
    if (frame->view()) frame->add_recent_file(*path);
    return true;
}

std::string CApplication::serve_later_starts(CInstanceServer& server) {
    // The server is captured by reference, so it must outlive the queued calls; reply is shared
    // and lives as long as they need it.
    return server.start([this, &server](HANDOVER_REQUEST request, std::shared_ptr<CHandoverReply> reply) {
        // Handled on the toolkit's thread; the later start waits until then for its answer.
        wxTheApp->CallAfter([this, &server, request, reply] {
            on_later_start(server, request);
            reply->answer();
        });
    });
}

void CApplication::on_later_start(CInstanceServer& server, HANDOVER_REQUEST request) {
    const std::vector<CMainFrame*> windows = main_windows();
    // With no window left the request is dropped, yet the caller still answers the waiting start.
    if (windows.empty()) return;
    CMainFrame& frame = *windows.front();
    if (request == HANDOVER_REQUEST::raise) return frame.raise_window();
    const std::optional<std::u16string> path = server.handed_path();
    if (path) open_project_in_new_window(frame, wide_to_utf8(*path));
}

}  // namespace qelt::app
