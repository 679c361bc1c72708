#pragma once
// Ties the program into the desktop: the project file type (".qpr") opens in the program when
// double-clicked, and a launcher for the program can be put on the user's desktop. Both only
// write files in the user's own folders; the desktop reads them.

#include <filesystem>
#include <string>
#include <string_view>

namespace qelt::platform {

// The MIME type of project files and the desktop entry that opens them.
inline constexpr std::string_view project_mime_type = "application/x-qelt2-projectfile";
inline constexpr std::string_view project_desktop_entry = "QELT2.ProjectFile.desktop";
inline constexpr std::string_view project_type_description = "Orvane翻译软件项目文件";
inline constexpr std::string_view desktop_launcher_name = "OrvaneCAT";

// $XDG_DATA_HOME, by default ~/.local/share.
std::filesystem::path data_home_folder();
// $XDG_DESKTOP_DIR, else the desktop of $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Desktop.
std::filesystem::path desktop_folder();

// One argument of a desktop entry's Exec line: quoted, with the characters the quoting and the
// entry's own escaping reserve escaped, so that a path with blanks stays one argument.
std::string quote_exec_argument(std::string_view argument);

// Registers the project file type for program: a shared-mime-info type for "*.qpr" and a desktop
// entry whose command opens the file in the program. True when every file was written.
bool register_file_association(const std::filesystem::path& program);
// The same for the running program.
bool register_file_association();

// Writes a launcher "<name>.desktop" into folder that starts target with arguments in
// working_folder (none when empty); replaces one of that name. True when it was written.
bool create_shortcut(std::string_view arguments, const std::filesystem::path& target, std::string_view name,
                     const std::filesystem::path& folder, const std::filesystem::path& working_folder,
                     std::string_view description, const std::filesystem::path& icon);
// Puts the launcher of the running program on the user's desktop; a failure leaves no trace.
void create_desktop_shortcut();

}  // namespace qelt::platform
