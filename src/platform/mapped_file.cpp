#include "platform/mapped_file.h"

#include "platform/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qelt::platform {

CMappedFile::CMappedFile(CMappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      error_(std::move(other.error_)) {}

CMappedFile& CMappedFile::operator=(CMappedFile&& other) noexcept {
    if (this != &other) {
        close();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        error_ = std::move(other.error_);
    }
    return *this;
}

namespace {

std::string describe_open_failure(const std::filesystem::path& file, int error_number) {
    switch (error_number) {
    case ENOENT:
    case ENOTDIR:
        return describe_failure("找不到文件", file, 0);
    case EACCES:
    case EPERM:
        return describe_failure("没有读取文件的权限：", file, 0);
    default:
        return describe_failure("无法打开文件", file, error_number);
    }
}

std::string describe_kind_failure(const std::filesystem::path& file, const struct stat& info) {
    if (S_ISDIR(info.st_mode))
        return describe_failure("这是文件夹，不是文件：", file, 0);
    if (!S_ISREG(info.st_mode))
        return describe_failure("不是普通文件：", file, 0);
    return describe_failure("文件为空：", file, 0);
}

// Reads the whole file into fresh private pages; a file that shrinks meanwhile is an error, told
// by `shrank`.
void* copy_into_memory(int fd, std::size_t length, bool& shrank) {
    void* view = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (view == MAP_FAILED)
        return MAP_FAILED;
    // Large pages where the system allows them: a memory of hundreds of megabytes would otherwise
    // take a page fault per 4 KiB while it is read in.
    ::madvise(view, length, MADV_HUGEPAGE);
    auto* out = static_cast<char*>(view);
    std::size_t done = 0;
    while (done < length) {
        ssize_t got = ::pread(fd, out + done, length - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            shrank = got == 0;
            int error_number = got == 0 ? EIO : errno;
            ::munmap(view, length);
            errno = error_number;
            return MAP_FAILED;
        }
        done += static_cast<std::size_t>(got);
    }
    ::mprotect(view, length, PROT_READ);
    return view;
}

}  // namespace

std::string CMappedFile::open(const std::filesystem::path& file, FILE_HOLD hold) {
    close();
    // Not blocking: opening a named pipe for reading would otherwise wait for a writer, before
    // the check below could refuse it. The mapping keeps the file's pages reachable, so the
    // descriptor is closed right away.
    CFileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.is_open())
        return error_ = describe_open_failure(file, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return error_ = describe_failure("无法读取文件", file, errno);
    if (!S_ISREG(info.st_mode) || info.st_size == 0)
        return error_ = describe_kind_failure(file, info);
    auto length = static_cast<std::size_t>(info.st_size);
    bool shrank = false;
    void* view = hold == FILE_HOLD::copied ? copy_into_memory(fd.get(), length, shrank)
                                           : ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (view == MAP_FAILED)
        return error_ = shrank ? describe_failure("文件在读取时被修改：", file, 0)
                               : describe_failure("无法读取文件", file, errno);
    data_ = static_cast<const std::uint8_t*>(view);
    size_ = length;
    return {};
}

void CMappedFile::close() {
    if (data_ != nullptr)
        ::munmap(const_cast<std::uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
    error_.clear();
}

}  // namespace qelt::platform
