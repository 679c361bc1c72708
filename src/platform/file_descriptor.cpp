#include "platform/file_descriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qelt::platform {

CFileDescriptor& CFileDescriptor::operator=(CFileDescriptor&& other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

int CFileDescriptor::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void CFileDescriptor::reset(int fd) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

std::string describe_failure(std::string_view what, const std::filesystem::path& file, int error_number) {
    std::string text(what);
    text += "“";
    text += file.string();
    text += "”";
    if (error_number != 0) {
        text += "：";
        text += std::strerror(error_number);
    }
    return text;
}

std::string create_private_folder(const std::filesystem::path& folder) {
    if (folder.empty())
        return "找不到用户文件夹。";
    std::filesystem::path partial;
    for (const std::filesystem::path& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST)
            continue;
        return describe_failure("无法创建文件夹", partial, errno);
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return describe_failure("无法创建文件夹", folder, errno);
    if (!S_ISDIR(info.st_mode))
        return describe_failure("不是文件夹：", folder, 0);
    return {};
}

std::string read_all(int fd, const std::filesystem::path& file, std::string& out) {
    out.clear();
    char buffer[16384];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            return {};
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return describe_failure("无法读取文件", file, errno);
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
}

namespace {

bool write_fully(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// Makes the rename itself survive a crash; a folder that cannot be synced loses nothing written.
void sync_folder(const std::filesystem::path& folder) {
    CFileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.is_open())
        ::fsync(fd.get());
}

// Temporary files of a save are named "<file name><marker><6 random letters>".
constexpr std::string_view temporary_marker = ".qelt-save-";
constexpr std::size_t temporary_suffix_length = 6;
constexpr int max_link_depth = 40;

// Whether saving may follow the link: only one the user or the system made. Anyone who may write
// in a shared folder can leave a link there under the name of the file being saved, pointing at a
// file of the user's; following it would replace that file. The system does not stop this (the
// protection of links in sticky folders covers opening through them, not reading them).
bool is_trusted_link(const struct stat& link) { return link.st_uid == ::geteuid() || link.st_uid == 0; }

// The file that saving `file` must replace, in `resolved`: a symbolic link is followed to the file
// it names (which may not exist yet), so the link stays and its target gets the bytes. A link
// another user made is refused with a message that names it.
std::string resolve_links(std::filesystem::path file, std::filesystem::path& resolved) {
    for (int depth = 0; depth < max_link_depth; ++depth) {
        struct stat link {};
        if (::lstat(file.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            break;
        if (!is_trusted_link(link))
            return describe_failure("拒绝通过其他用户创建的符号链接保存", file, 0);
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(file, error);
        if (error)
            break;
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    resolved = std::move(file);
    return {};
}

std::string random_suffix() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uint8_t bytes[temporary_suffix_length] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        const auto seed = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u ^ static_cast<std::uint64_t>(::time(nullptr));
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<std::uint8_t>(seed >> (8 * i));
    }
    std::string suffix;
    for (const std::uint8_t byte : bytes)
        suffix += letters[byte % (sizeof letters - 1)];
    return suffix;
}

// A save holds an exclusive lock on its temporary file until the rename, so a temporary file
// that can be locked was left behind by a save that never finished (a crash, a kill).
void remove_abandoned_temporaries(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    const std::string prefix = file.filename().string() + std::string(temporary_marker);
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.size() != prefix.size() + temporary_suffix_length || !name.starts_with(prefix))
            continue;
        CFileDescriptor fd(::open(entry->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.is_open() && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlink(entry->path().c_str());
    }
}

// A group the user does not belong to cannot be given; the file then keeps the user's.
void keep_group(int fd, gid_t group) {
    if (::fchown(fd, static_cast<uid_t>(-1), group) != 0)
        return;
}

// Creates and locks a new temporary file beside `file`. A new file gets the umask's mode; one
// that replaces a file gets that file's mode and, where allowed, its group.
std::string create_temporary(const std::filesystem::path& file, mode_t new_file_mode, std::string& temporary,
                             CFileDescriptor& fd) {
    struct stat old {};
    const bool replaces = ::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = file.string() + std::string(temporary_marker) + random_suffix();
        fd.reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, new_file_mode));
        if (!fd.is_open()) {
            if (errno == EEXIST)
                continue;
            return describe_failure("无法创建临时文件", temporary, errno);
        }
        struct stat created {};
        if (::flock(fd.get(), LOCK_EX) != 0 || ::fstat(fd.get(), &created) != 0) {
            int error_number = errno;
            ::unlink(temporary.c_str());
            return describe_failure("无法创建临时文件", temporary, error_number);
        }
        // Another save took the file for abandoned between its creation and the lock.
        if (created.st_nlink == 0)
            continue;
        if (replaces) {
            if (old.st_gid != created.st_gid)
                keep_group(fd.get(), old.st_gid);
            if (::fchmod(fd.get(), old.st_mode & 07777) != 0) {
                int error_number = errno;
                ::unlink(temporary.c_str());
                return describe_failure("无法设置文件权限", temporary, error_number);
            }
        }
        return {};
    }
    return describe_failure("无法创建临时文件", file, EEXIST);
}

}  // namespace

std::string write_file_atomically(const std::filesystem::path& requested, std::string_view bytes,
                                  mode_t new_file_mode, bool* created) {
    std::filesystem::path file;
    std::string error = resolve_links(requested, file);
    if (!error.empty()) {
        if (created)
            *created = false;
        return error;
    }
    remove_abandoned_temporaries(file);
    std::string temporary;
    CFileDescriptor fd;
    error = create_temporary(file, new_file_mode, temporary, fd);
    if (created)
        *created = error.empty();
    if (!error.empty())
        return error;
    if (!write_fully(fd.get(), bytes) || ::fsync(fd.get()) != 0) {
        int error_number = errno;
        ::unlink(temporary.c_str());
        return describe_failure("无法写入文件", temporary, error_number);
    }
    // The lock stays on until the rename, so no other save takes the file for abandoned.
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        int error_number = errno;
        ::unlink(temporary.c_str());
        return describe_failure("无法保存文件", file, error_number);
    }
    fd.reset();
    const std::filesystem::path folder = file.parent_path();
    sync_folder(folder.empty() ? std::filesystem::path(".") : folder);
    return {};
}

}  // namespace qelt::platform
