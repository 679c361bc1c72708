/*
 * Builds freedesktop.org desktop entries and a MIME type description as text and stores them under
 * the user's data and desktop folders. Folders come from the XDG environment variables first, then
 * from user-dirs.dirs or defaults below the profile folder; an empty path means "not found"
 * throughout and sends the caller to its next choice. Values pass through the escaping helpers
 * while an entry is assembled, and the finished text goes to one function that creates the folder,
 * writes the file and sets its mode. Nothing is cached between calls, so each one reads the
 * environment again.
 */
#include "platform/file_association.h"

#include "platform/file_descriptor.h"
#include "platform/folders.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace qelt::platform {
namespace {

// Unset, empty and relative values all give an empty path, so callers need a single test before
// using their default.
std::filesystem::path environment_folder(const char* name) {
    const char* value = std::getenv(name);
    // Desktops ignore a relative XDG folder, so we do too.
    if (!value || !*value || value[0] != '/')
        return {};
    return value;
}

// The desktop named in user-dirs.dirs: XDG_DESKTOP_DIR="$HOME/Desktop".
std::filesystem::path desktop_from_user_dirs(const std::filesystem::path& home) {
    std::filesystem::path config = environment_folder("XDG_CONFIG_HOME");
    if (config.empty())
        config = home / ".config";
    // If the file can't be opened, the first getline fails and the result is empty.
    std::ifstream file(config / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DESKTOP_DIR=\"";
    while (std::getline(file, line)) {
        // The key ends with the opening quote, so a line holding just the 17 bytes of the key also
        // ends in a quote. Asking for one more byte rejects it and keeps the length below from
        // wrapping around.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // Joined as strings because the rest starts with '/', and the path operator would let it
        // replace the home folder: "$HOME/Desktop" under /home/u gives /home/u/Desktop.
        if (value.rfind("$HOME", 0) == 0)
            return home.string() + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return {};
}

// Escapes a value of a desktop entry's key: backslashes, and the line breaks that would end it.
std::string escape_entry_value(std::string_view value) {
    std::string escaped;
    for (const char c : value) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else if (c == '\t')
            escaped += "\\t";
        else
            escaped += c;
    }
    return escaped;
}

// Writes a file the desktop reads (mode 0644, or 0755 for launchers, which desktops only start
// when they may be executed).
bool write_desktop_file(const std::filesystem::path& file, std::string_view content, bool executable) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    // The atomic write returns an error message, so an empty string means success.
    if (error || !write_file_atomically(file, content).empty())
        return false;
    using std::filesystem::perms;
    // Set explicitly after the write, since replacing a file keeps the old file's mode. If this
    // step fails the result is false although the new content is already in place.
    const perms mode = perms::owner_read | perms::owner_write | perms::group_read | perms::others_read |
                       (executable ? perms::owner_exec | perms::group_exec | perms::others_exec : perms::none);
    std::filesystem::permissions(file, mode, error);
    return !error;
}

std::filesystem::path running_program() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program;
}

std::string mime_type_document() {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                       "  <mime-type type=\"") +
           std::string(project_mime_type) + "\">\n    <comment>" + std::string(project_type_description) +
           "</comment>\n    <glob pattern=\"*.qpr\"/>\n  </mime-type>\n</mime-info>\n";
}

}  // namespace

std::filesystem::path data_home_folder() {
    const std::filesystem::path folder = environment_folder("XDG_DATA_HOME");
    return folder.empty() ? profile_folder() / ".local" / "share" : folder;
}

std::filesystem::path desktop_folder() {
    std::filesystem::path folder = environment_folder("XDG_DESKTOP_DIR");
    if (!folder.empty())
        return folder;
    const std::filesystem::path home = profile_folder();
    folder = desktop_from_user_dirs(home);
    return folder.empty() ? home / "Desktop" : folder;
}

// Two layers of escaping, in this order: the quoting of the Exec line first, then that of entry
// values. For example, a$b becomes "a\$b" and then "a\\$b", and a single backslash ends up as
// four.
std::string quote_exec_argument(std::string_view argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        // A lone '%' would start a field code such as %f, so a literal one is doubled.
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The Exec value is itself a string value whose backslashes are escaped once more.
    return escape_entry_value(quoted);
}

bool register_file_association(const std::filesystem::path& program) {
    if (program.empty())
        return false;
    const std::filesystem::path data = data_home_folder();
    // The %f is added after quoting, so its '%' stays single and the desktop puts the opened
    // file's path there.
    const std::string entry = "[Desktop Entry]\nType=Application\nName=" + std::string(desktop_launcher_name) +
                              "\nComment=" + std::string(project_type_description) +
                              "\nExec=" + quote_exec_argument(program.string()) + " %f\nMimeType=" +
                              std::string(project_mime_type) + ";\nNoDisplay=true\nTerminal=false\n";
    // Every file counts: a type without its entry, or the reverse, opens nothing.
    const bool type_written =
        write_desktop_file(data / "mime" / "packages" / "qelt2-projectfile.xml", mime_type_document(), false);
    // Runs even when the type could not be written, because both results are stored before they
    // are combined.
    const bool entry_written = write_desktop_file(data / "applications" / project_desktop_entry, entry, false);
    return type_written && entry_written;
}

bool register_file_association() {
    return register_file_association(running_program());
}

bool create_shortcut(std::string_view arguments, const std::filesystem::path& target, std::string_view name,
                     const std::filesystem::path& folder, const std::filesystem::path& working_folder,
                     std::string_view description, const std::filesystem::path& icon) {
    if (folder.empty() || target.empty() || name.empty())
        return false;
    std::string launcher = "[Desktop Entry]\nType=Application\nName=" + escape_entry_value(name) +
                           "\nExec=" + quote_exec_argument(target.string());
    // Arguments get the entry escaping but no quoting, so blanks still separate them and field
    // codes keep their meaning; an argument containing blanks must arrive already quoted.
    if (!arguments.empty())
        launcher += " " + escape_entry_value(arguments);
    launcher += "\n";
    if (!working_folder.empty())
        launcher += "Path=" + escape_entry_value(working_folder.string()) + "\n";
    if (!description.empty())
        launcher += "Comment=" + escape_entry_value(description) + "\n";
    if (!icon.empty())
        launcher += "Icon=" + escape_entry_value(icon.string()) + "\n";
    launcher += "Terminal=false\n";
    return write_desktop_file(folder / (std::string(name) + ".desktop"), launcher, true);
}

void create_desktop_shortcut() {
    const std::filesystem::path program = running_program();
    if (program.empty())
        return;
    create_shortcut({}, program, desktop_launcher_name, desktop_folder(), program.parent_path(), {}, {});
}

}  // namespace qelt::platform
