#include "grid/file_dialogs.h"

#include "grid/wx_text.h"

#include <wx/filedlg.h>
#include <wx/toplevel.h>
#include <wx/window.h>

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

// Modal to the active window, which the desktop centres it over.
// The toolkit's file dialog, which also reports a path set on it while it runs modally (a
// modal-dialog hook answering for the user): the desktop's chooser keeps such a path to itself
// until it has been shown.
class CFileDialog final : public wxFileDialog {
public:
    using wxFileDialog::wxFileDialog;
    void SetPath(const wxString& path) override {
        set_path_ = path;
        wxFileDialog::SetPath(path);
    }
    wxString GetPath() const override {
        const wxString chosen = wxFileDialog::GetPath();
        return chosen.empty() ? set_path_ : chosen;
    }
    void GetPaths(wxArrayString& paths) const override {
        wxFileDialog::GetPaths(paths);
        if (paths.empty() && !set_path_.empty()) paths.Add(set_path_);
    }

private:
    wxString set_path_;
};

std::unique_ptr<wxFileDialog> make_dialog(const FILE_DIALOG_SETUP& setup) {
    wxWindow* owner = wxGetActiveWindow();
    if (owner)
        owner = wxGetTopLevelParent(owner);
    auto dialog = std::make_unique<CFileDialog>(owner, setup.title, setup.folder, setup.name, setup.wildcard,
                                                 setup.style);
    dialog->SetFilterIndex(0);
    return dialog;
}

bool show_single_file_dialog(FILE_DIALOG_KIND kind, const FILE_DIALOG_REQUEST& request,
                             std::filesystem::path& path, int* filter_index) {
    const auto dialog = make_dialog(make_file_dialog_setup(kind, request, path));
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
    const auto dialog = make_dialog(make_file_dialog_setup(FILE_DIALOG_KIND::open_several, request, {}));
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

}  // namespace qelt::grid
