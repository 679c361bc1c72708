#include "grid/file_dialogs.h"

#include "grid/wx_text.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/weakref.h>

#include <array>
#include <memory>
#include <system_error>

namespace qelt::grid {
namespace {

std::u16string ascii_case(std::u16string_view text, bool upper) {
    std::u16string result(text);
    for (char16_t& c : result) {
        if (upper && c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        else if (!upper && c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return result;
}

void add_pattern(std::vector<std::u16string>& patterns, std::u16string pattern) {
    if (pattern.empty())
        return;
    for (const std::u16string& known : patterns)
        if (known == pattern)
            return;
    patterns.push_back(std::move(pattern));
}

wxString path_to_wx(const std::filesystem::path& path) {
    return utf8_to_wx(path.native());
}

std::filesystem::path wx_to_path(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::filesystem::path(std::string(utf8.data(), utf8.length()));
}

bool path_exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// The folder a name without one is taken from, and where a dialog opens when nothing else names a
// folder: the folder the user last chose a file in, through any of these dialogs; at first the
// working folder. File dialogs on other desktops move the process's current folder there; moving
// the working folder of a running process would also move every relative path its other threads
// use, so the folder is kept here instead. Only the window thread shows dialogs.
std::filesystem::path& current_dialog_folder() {
    static std::filesystem::path folder;
    return folder;
}

std::filesystem::path dialog_folder() {
    if (!current_dialog_folder().empty())
        return current_dialog_folder();
    std::error_code error;
    std::filesystem::path working = std::filesystem::current_path(error);
    return error ? std::filesystem::path() : working;
}

void remember_dialog_folder(const std::filesystem::path& folder) {
    if (folder.is_absolute())
        current_dialog_folder() = folder;
}

// The folder and name a single-file dialog starts with, from the caller's path.
void apply_initial_path(FILE_DIALOG_KIND kind, const FILE_DIALOG_REQUEST& request,
                        const std::filesystem::path& path, FILE_DIALOG_SETUP& setup) {
    if (path.empty())
        return;
    const std::filesystem::path absolute = dialog_folder() / path;
    if (!absolute.is_absolute())
        return;
    const std::filesystem::path name = absolute.filename();
    const std::filesystem::path folder = absolute.parent_path();
    if (!name.empty() && path_exists(absolute)) {
        setup.folder = path_to_wx(folder);
        setup.name = path_to_wx(name);
        return;
    }
    // A save proposes the new name; an open of a file that is gone shows its folder only.
    if (kind == FILE_DIALOG_KIND::save && !name.empty())
        setup.name = path_to_wx(name);
    if (request.initial_folder.empty() && path_exists(folder))
        setup.folder = path_to_wx(folder);
}

wxString default_title(FILE_DIALOG_KIND kind) {
    return wxString::FromUTF8(kind == FILE_DIALOG_KIND::save ? "另存为" : "打开");
}

long dialog_style(FILE_DIALOG_KIND kind) {
    switch (kind) {
    case FILE_DIALOG_KIND::open:
        return wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    case FILE_DIALOG_KIND::save:
        return wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    case FILE_DIALOG_KIND::open_several:
        return wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE;
    }
    return 0;
}

wxString all_files_wildcard() {
    return wxString::Format(_("All files (%s)|%s"), wxFileSelectorDefaultWildcardStr, wxFileSelectorDefaultWildcardStr);
}

// The desktop's file chooser takes tens of milliseconds to build, the first of a process far
// longer (its folders, volumes and icons are looked up then); built inside a command's handler, it
// held the window that long before it even appeared. So one chooser of each kind is built ahead
// and shown again for every request of that kind, set up afresh each time.
//
// It also reports a path set on it while it runs modally (a modal-dialog hook answering for the
// user): the desktop's chooser keeps such a path to itself until it has been shown.
class CFileDialog final : public wxFileDialog {
public:
    // Built without an owner, so that closing a main window never takes it along; each showing is
    // modal to the window active then, which the desktop centres it over.
    explicit CFileDialog(long style)
        : wxFileDialog(nullptr, wxEmptyString, wxEmptyString, wxEmptyString, all_files_wildcard(),
                       style | wxDIALOG_NO_PARENT) {
        ToggleWindowStyle(wxDIALOG_NO_PARENT);
    }

    // What the last showing left behind (the selection, a typed name, a path answered) goes.
    void set_up(const FILE_DIALOG_SETUP& setup) {
        set_path_.clear();
        gtk_file_chooser_unselect_all(GTK_FILE_CHOOSER(GetHandle()));
        SetMessage(setup.title);
        // An empty list is the one the chooser is built with.
        SetWildcard(setup.wildcard.empty() ? all_files_wildcard() : setup.wildcard);
        SetFilterIndex(0);
        SetDirectory(setup.folder.empty() ? wxGetCwd() : setup.folder);
        if (HasFlag(wxFD_SAVE))
            SetFilename(setup.name);
        else if (setup.name.empty())
            wxFileDialogBase::SetFilename(wxString());
        else
            wxFileDialog::SetPath(wxFileName(GetDirectory(), setup.name).GetFullPath());
    }

    void SetPath(const wxString& path) override {
        set_path_ = path;
        wxFileDialog::SetPath(path);
    }
    // A path set that way is the answer: the chooser may still report what an earlier showing
    // left in it.
    wxString GetPath() const override { return set_path_.empty() ? wxFileDialog::GetPath() : set_path_; }
    void GetPaths(wxArrayString& paths) const override {
        if (set_path_.empty()) {
            wxFileDialog::GetPaths(paths);
            return;
        }
        paths.clear();
        paths.Add(set_path_);
    }

private:
    wxString set_path_;
};

constexpr std::size_t dialog_kind_count = 3;

std::array<wxWeakRef<CFileDialog>, dialog_kind_count>& built_dialogs() {
    static std::array<wxWeakRef<CFileDialog>, dialog_kind_count> dialogs;
    return dialogs;
}

wxWeakRef<CFileDialog>& built_dialog(FILE_DIALOG_KIND kind) {
    return built_dialogs()[static_cast<std::size_t>(kind)];
}

CFileDialog& build_dialog(FILE_DIALOG_KIND kind) {
    wxWeakRef<CFileDialog>& dialog = built_dialog(kind);
    if (!dialog)
        dialog = new CFileDialog(dialog_style(kind));
    return *dialog;
}

// The chooser of the kind set up for the request. A request while that chooser is open (from a
// handler run inside its loop) gets one of its own, destroyed after it.
class CShownDialog {
public:
    CShownDialog(FILE_DIALOG_KIND kind, const FILE_DIALOG_SETUP& setup) {
        const wxWeakRef<CFileDialog>& built = built_dialog(kind);
        if (built && built->IsModal())
            own_ = std::make_unique<CFileDialog>(setup.style);
        dialog_ = own_ ? own_.get() : &build_dialog(kind);
        dialog_->set_up(setup);
    }
    CFileDialog* operator->() const { return dialog_; }

private:
    std::unique_ptr<CFileDialog> own_;
    CFileDialog* dialog_ = nullptr;
};

bool show_single_file_dialog(FILE_DIALOG_KIND kind, const FILE_DIALOG_REQUEST& request,
                             std::filesystem::path& path, int* filter_index) {
    const CShownDialog dialog(kind, make_file_dialog_setup(kind, request, path));
    if (dialog->ShowModal() != wxID_OK)
        return false;
    std::filesystem::path chosen = wx_to_path(dialog->GetPath());
    if (kind == FILE_DIALOG_KIND::save)
        chosen = with_default_extension(chosen, request.default_extension);
    remember_dialog_folder(chosen.parent_path());
    path = std::move(chosen);
    if (filter_index)
        *filter_index = dialog->GetFilterIndex() + 1;
    return true;
}

}  // namespace

std::u16string case_insensitive_pattern(std::u16string_view pattern) {
    std::vector<std::u16string> patterns;
    std::size_t start = 0;
    while (start <= pattern.size()) {
        std::size_t end = pattern.find(u';', start);
        if (end == std::u16string_view::npos)
            end = pattern.size();
        const std::u16string_view one = pattern.substr(start, end - start);
        add_pattern(patterns, std::u16string(one));
        add_pattern(patterns, ascii_case(one, false));
        add_pattern(patterns, ascii_case(one, true));
        start = end + 1;
    }
    std::u16string joined;
    for (const std::u16string& one : patterns) {
        if (!joined.empty())
            joined += u';';
        joined += one;
    }
    return joined;
}

wxString make_wildcard(const std::vector<FILE_FILTER>& filters) {
    wxString wildcard;
    for (const FILE_FILTER& filter : filters) {
        if (!wildcard.empty())
            wildcard += '|';
        wildcard += to_wx(filter.description) + '|' + to_wx(case_insensitive_pattern(filter.pattern));
    }
    return wildcard;
}

FILE_DIALOG_REQUEST file_request(std::vector<FILE_FILTER> filters, std::u16string extension, std::string_view title) {
    FILE_DIALOG_REQUEST request;
    request.filters = std::move(filters);
    request.default_extension = std::move(extension);
    request.title = from_wx(utf8_to_wx(title));
    return request;
}

FILE_DIALOG_SETUP make_file_dialog_setup(FILE_DIALOG_KIND kind, const FILE_DIALOG_REQUEST& request,
                                         const std::filesystem::path& path) {
    FILE_DIALOG_SETUP setup;
    setup.title = request.title.empty() ? default_title(kind) : to_wx(request.title);
    setup.folder = path_to_wx(request.initial_folder);
    setup.wildcard = make_wildcard(request.filters);
    // The desktop's chooser would otherwise open on its own choice of folder.
    if (request.initial_folder.empty() && (kind == FILE_DIALOG_KIND::open_several || path.empty()))
        setup.folder = path_to_wx(dialog_folder());
    setup.style = dialog_style(kind);
    if (kind != FILE_DIALOG_KIND::open_several)
        apply_initial_path(kind, request, path, setup);
    return setup;
}

std::filesystem::path with_default_extension(const std::filesystem::path& chosen, std::u16string_view extension) {
    if (extension.empty() || chosen.empty() || chosen.has_extension())
        return chosen;
    std::filesystem::path result = chosen;
    result += "." + wx_to_path(to_wx(extension)).native();
    return result;
}

bool show_open_file_dialog(const FILE_DIALOG_REQUEST& request, std::filesystem::path& path, int* filter_index) {
    return show_single_file_dialog(FILE_DIALOG_KIND::open, request, path, filter_index);
}

bool show_save_file_dialog(const FILE_DIALOG_REQUEST& request, std::filesystem::path& path, int* filter_index) {
    return show_single_file_dialog(FILE_DIALOG_KIND::save, request, path, filter_index);
}

int show_open_files_dialog(const FILE_DIALOG_REQUEST& request, std::filesystem::path& folder,
                           std::vector<std::filesystem::path>& names, int* filter_index) {
    const CShownDialog dialog(FILE_DIALOG_KIND::open_several, make_file_dialog_setup(FILE_DIALOG_KIND::open_several, request, {}));
    if (dialog->ShowModal() != wxID_OK)
        return -1;
    wxArrayString paths;
    dialog->GetPaths(paths);
    names.clear();
    for (const wxString& one : paths)
        names.push_back(wx_to_path(one).filename());
    folder = paths.empty() ? wx_to_path(dialog->GetDirectory()) : wx_to_path(paths[0]).parent_path();
    remember_dialog_folder(folder);
    if (filter_index)
        *filter_index = dialog->GetFilterIndex() + 1;
    return static_cast<int>(names.size());
}

void build_file_dialogs() {
    for (std::size_t kind = 0; kind < dialog_kind_count; ++kind)
        build_dialog(static_cast<FILE_DIALOG_KIND>(kind));
}

namespace {

// One chooser per idle pass, so the window answers between them; done when all are built.
void build_next_file_dialog(wxIdleEvent& event) {
    event.Skip();
    for (std::size_t kind = 0; kind < dialog_kind_count; ++kind) {
        if (built_dialogs()[kind]) continue;
        build_dialog(static_cast<FILE_DIALOG_KIND>(kind));
        event.RequestMore();
        return;
    }
    wxTheApp->Unbind(wxEVT_IDLE, &build_next_file_dialog);
}

}  // namespace

void build_file_dialogs_when_idle() {
    wxTheApp->Unbind(wxEVT_IDLE, &build_next_file_dialog);
    wxTheApp->Bind(wxEVT_IDLE, &build_next_file_dialog);
}

void destroy_file_dialogs() {
    if (wxTheApp) wxTheApp->Unbind(wxEVT_IDLE, &build_next_file_dialog);
    for (wxWeakRef<CFileDialog>& dialog : built_dialogs()) {
        if (dialog) dialog->Destroy();
        dialog = nullptr;
    }
}

}  // namespace qelt::grid
