/*
 * Shows the start page in a dialog and turns the page's queries into a start command. The
 * constructor reads the recent files, installs on_query as the hook and loads the page; on_query
 * answers the list at once and posts the other choices to the event loop. There create_project or
 * open_project calls the matching service and, on success, stores the command and calls finish.
 * The free functions at the end open a project file into a holder.
 */
#include "browser/start_page.h"

#include "browser/start_page_request.h"
#include "grid/file_dialogs.h"
#include "grid/wx_text.h"
#include "project/project_file.h"
#include "textcore/utf8.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace qelt::browser {

CStartPage::CStartPage(wxWindow* owner, START_PAGE_SERVICES services)
    : wxDialog(owner, wxID_ANY, wxEmptyString), services_(std::move(services)) {
    if (services_.read_recent_files) recent_files_ = services_.read_recent_files();
    view_ = new CSimpleWebView(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view_, 1, wxEXPAND);
    SetSizer(sizer);
    SetClientSize(ConvertDialogToPixels(wxSize(535, 280)));
    Layout();
    // Must be set before navigate, because the view passes the hook on when it makes its client.
    view_->query_hook = [this](wxWebView& browser, const std::string& frame_url, const PAGE_MESSAGE& query,
                               const std::shared_ptr<CQueryCallback>& callback) {
        return on_query(browser, frame_url, query, callback);
    };
    view_->navigate(std::string(start_page_url));
    // The close button ends the dialog without a command.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { finish(wxID_CANCEL); });
    CentreOnParent();
    Raise();
}

bool CStartPage::on_query(wxWebView&, const std::string& frame_url, const PAGE_MESSAGE& query,
                          const std::shared_ptr<CQueryCallback>& callback) {
    // The subscript for a recent file below has no check of its own; it relies on recent_index
    // being less than the count passed here.
    const START_PAGE_REQUEST request = read_start_page_request(frame_url, query.request, recent_files_.size());
    switch (request.action) {
    case START_PAGE_RECENT_FILES:
        callback->success(recent_files_json(recent_files_));
        return true;
    case START_PAGE_CREATE_PROJECT:
        // The command is captured by copy, since the request is gone by the time the event loop
        // runs this.
        CallAfter([this, command = request.command] { create_project(command); });
        break;
    case START_PAGE_OPEN_PROJECT:
        CallAfter([this] { open_project(nullptr); });
        break;
    case START_PAGE_OPEN_RECENT:
        CallAfter([this, path = recent_files_[request.recent_index]] { open_project(&path); });
        break;
    case START_PAGE_NOT_HANDLED:
        break;
    }
    // Choices are acted upon without an answer; the page ignores the failure it gets.
    return false;
}

void CStartPage::create_project(const std::string& command) {
    if (!services_.query_new_project_settings) return;
    // The service edits a copy, so cancelling leaves the stored argument unchanged and the dialog
    // open for another choice.
    std::string argument = start_argument_;
    if (!services_.query_new_project_settings(command, argument)) return;
    start_argument_ = std::move(argument);
    start_command_ = command;
    finish(wxID_OK);
}

void CStartPage::open_project(const std::string* path) {
    if (!services_.open_project || !services_.open_project(path)) return;
    start_command_ = "OpenProjectFile";
    finish(wxID_OK);
}

void CStartPage::finish(int code) {
    // EndDialog only hides a dialog that is not modal and does not store the code then, so it is
    // set first.
    SetReturnCode(code);
    EndDialog(code);
}

bool open_start_project(const std::string* path, START_PROJECT_HOLDER& holder,
                        const std::function<bool(std::u16string& path)>& choose_project_file,
                        const std::function<void(const std::string& message)>& show_error) {
    // A given path replaces the holder's; otherwise the chooser writes it. A cancelled choice
    // returns before the load, so the project already held stays.
    if (path != nullptr) {
        holder.path = utf8_to_wide_replacing(*path);
    } else if (!choose_project_file || !choose_project_file(holder.path)) {
        return false;
    }
    std::string error;
    // The assignment drops the earlier project even when loading fails, which leaves the holder
    // with the new path and no project.
    holder.project = CProjectFile::load(std::filesystem::path(wide_to_utf8(holder.path)), error);
    if (holder.project) return true;
    if (show_error) show_error(error);
    return false;
}

bool choose_start_project_file(std::u16string& path) {
    grid::FILE_DIALOG_REQUEST request;
    request.title = u"打开文件";
    request.default_extension = u"QPR";
    request.filters = {
        {u"翻译项目(*.qpr)", u"*.QPR"},    {u"审校项目(*.qpp)", u"*.QPP"}, {u"修订项目(*.qpa)", u"*.QPA"},
        {u"自动存盘文件(*.sav)", u"*.sav"}, {u"备份文件(*.bak)", u"*.bak"},
    };
    // The dialog starts from the caller's path, which is overwritten only after the user confirms.
    std::filesystem::path chosen(wide_to_utf8(path));
    if (!grid::show_open_file_dialog(request, chosen)) return false;
    path = utf8_to_wide_replacing(chosen.string());
    return true;
}

void show_open_project_error(const std::string& message) {
    wxMessageBox(grid::utf8_to_wx(message), "打开文件", wxOK | wxICON_ERROR, wxGetActiveWindow());
}

}  // namespace qelt::browser
