#include "platform/file_descriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

}  // namespace

std::string write_file_atomically(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::path folder = file.parent_path();
    std::string temporary = (file.string() + ".XXXXXX");
    CFileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.is_open())
        return describe_failure("无法创建临时文件", temporary, errno);
    if (!write_fully(fd.get(), bytes) || ::fsync(fd.get()) != 0) {
        int error_number = errno;
        ::unlink(temporary.c_str());
        return describe_failure("无法写入文件", temporary, error_number);
    }
    fd.reset();
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        int error_number = errno;
        ::unlink(temporary.c_str());
        return describe_failure("无法保存文件", file, error_number);
    }
    sync_folder(folder.empty() ? std::filesystem::path(".") : folder);
    return {};
}

}  // namespace qelt::platform
