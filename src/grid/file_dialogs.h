#pragma once
// The three file dialogs every command that asks the user for a file goes through: open one
// existing file, save a file, open several files. Each opens where the user was: in the folder of
// the path the caller passes, with its name filled in where that helps. A name without a folder,
// or no path at all, means the folder the user last chose a file in through one of these dialogs
// (at first the working folder).

#include <wx/string.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::grid {

// One entry of a dialog's file-type list, e.g. "翻译项目(*.qpr)" with "*.qpr".
struct FILE_FILTER {
    std::u16string description;
    std::u16string pattern;  // patterns separated by ';'
};

struct FILE_DIALOG_REQUEST {
    std::vector<FILE_FILTER> filters;
    // Without the dot; given to a saved name that has no extension of its own.
    std::u16string default_extension;
    std::u16string title;  // empty: the dialog's usual caption
    std::filesystem::path initial_folder;  // empty: none
};

// A request whose caption is UTF-8, as the program's captions are written.
FILE_DIALOG_REQUEST file_request(std::vector<FILE_FILTER> filters, std::u16string extension, std::string_view title);

enum class FILE_DIALOG_KIND { open, save, open_several };

// The arguments of the toolkit's file dialog.
struct FILE_DIALOG_SETUP {
    wxString title;
    wxString folder;
    wxString name;
    wxString wildcard;
    long style = 0;
};

// The file-type list in the toolkit's form. The desktop's dialog matches patterns by case, so
// each pattern is widened by its lower- and upper-case forms ("*.qpr" → "*.qpr;*.QPR").
wxString make_wildcard(const std::vector<FILE_FILTER>& filters);
std::u16string case_insensitive_pattern(std::u16string_view pattern);

// Where a dialog opens and what name it proposes, from the caller's path (single-file dialogs).
FILE_DIALOG_SETUP make_file_dialog_setup(FILE_DIALOG_KIND kind, const FILE_DIALOG_REQUEST& request,
                                         const std::filesystem::path& path);

// The default extension added to a chosen name that has none.
std::filesystem::path with_default_extension(const std::filesystem::path& chosen, std::u16string_view extension);

// Each shows its dialog modal to the active window. On confirmation the outputs are set (the
// filter index is 1-based); on cancel they are left alone.
bool show_open_file_dialog(const FILE_DIALOG_REQUEST& request, std::filesystem::path& path,
                           int* filter_index = nullptr);
bool show_save_file_dialog(const FILE_DIALOG_REQUEST& request, std::filesystem::path& path,
                           int* filter_index = nullptr);
// The number of files chosen, -1 on cancel. Names are cleared first and get the names without
// folder; folder gets their folder.
int show_open_files_dialog(const FILE_DIALOG_REQUEST& request, std::filesystem::path& folder,
                           std::vector<std::filesystem::path>& names, int* filter_index = nullptr);

}  // namespace qelt::grid
