#pragma once
// The project settings sheet (command "项目设置"): languages, match rate and options, reference
// projects, term bases and memories, and the group binding, all changed in the open project as the
// user makes them.

#include <functional>
#include <string>
#include <vector>

class wxWindow;

namespace qelt {

class CProjectFile;
class CProjectSettingsSheet;

struct PROJECT_SETTINGS_CONTEXT {
    CProjectFile& project;
    // The project's own file (empty for a project never saved): never added as its own reference.
    std::u16string project_path;
    // The group server names from the account server: an error text, empty on success.
    std::function<std::string(std::vector<std::string>& names)> server_names;
};

// Runs the sheet and returns what the project view must reload (PROJECT_TERMS_CHANGED,
// PROJECT_MEMORIES_CHANGED); `prepare` (tests) runs before the sheet is shown.
unsigned show_project_settings(wxWindow* owner, const PROJECT_SETTINGS_CONTEXT& context,
                               const std::function<void(CProjectSettingsSheet&)>& prepare = {});

}  // namespace qelt
