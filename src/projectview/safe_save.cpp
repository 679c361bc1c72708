#include "projectview/safe_save.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "platform/file_descriptor.h"
#include "project/project_file.h"

namespace qelt {

namespace {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A move that fails when the destination exists, so no step can overwrite a file it did not make.
bool move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// Makes the renames inside the folder durable; a failure here changes nothing already decided.
void sync_folder_of(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const platform::CFileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.is_open()) ::fsync(fd.get());
}

bool path_exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// Puts the freshly written file under P, the old P becoming the backup. Removing the old backup
// and moving P aside may fail (their outcome is ignored): the last move then finds P still there
// and refuses, leaving P as it was and the new content in the temporary file.
bool swap_in(const std::filesystem::path& fresh, const std::filesystem::path& path, bool had_previous) {
    if (had_previous) {
        const std::filesystem::path backup = with_suffix(path, ".BAK");
        std::error_code ignored;
        std::filesystem::remove(backup, ignored);
        move_without_replacing(path, backup);
    }
    const bool moved = move_without_replacing(fresh, path);
    sync_folder_of(path);
    return moved;
}

}  // namespace

std::filesystem::path with_suffix(const std::filesystem::path& path, std::string_view suffix) {
    std::filesystem::path result = path;
    result += suffix;
    return result;
}

std::string write_synced_file(const std::filesystem::path& file, std::string_view bytes) {
    platform::CFileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.is_open()) return platform::describe_failure("无法创建文件", file, errno);
    if (!write_all(fd.get(), bytes) || ::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
        const int error_number = errno;
        ::unlink(file.c_str());
        return platform::describe_failure("无法写入文件", file, error_number);
    }
    return {};
}

bool save_project_file(CProjectFile& project, const std::filesystem::path& path, bool autosave,
                       const PROJECT_BYTES_WRITER& writer) {
    if (path.empty()) return false;
    // Writing the image leaves the modified marks as they are: a save that fails keeps them.
    std::string bytes;
    if (!project_image(project, project.kind, bytes)) return false;
    const bool had_previous = path_exists(path);
    // Even the first save goes through the temporary name, so a crash never leaves half a P.
    const std::filesystem::path target = with_suffix(path, autosave ? ".SAV" : ".$$$");
    if (!writer(target, bytes).empty()) {
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
        return false;
    }
    project.clear_all_modified();
    if (autosave) return true;
    if (swap_in(target, path, had_previous)) return true;
    project.modified = true;
    return false;
}

}  // namespace qelt
