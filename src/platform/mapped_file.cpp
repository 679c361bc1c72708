#include "platform/mapped_file.h"

#include "platform/file_descriptor.h"

#include <algorithm>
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

// How much of a file is read at once while it is copied: small enough that a stop asked for
// is seen soon, large enough that the calls cost nothing next to the copy.
constexpr std::size_t copy_block = std::size_t{16} << 20;

enum class COPY_FAILURE { none, read, shrank, stopped };

// Reads the first `length` bytes of the file; on failure says why in `failure` (a read error
// leaves its number in errno).
void read_into(int fd, char* out, std::size_t length, const COPY_STEP& step, COPY_FAILURE& failure) {
    std::size_t done = 0;
    while (done < length && failure == COPY_FAILURE::none) {
        ssize_t got = ::pread(fd, out + done, std::min(length - done, copy_block), static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            failure = got == 0 ? COPY_FAILURE::shrank : COPY_FAILURE::read;
            break;
        }
        done += static_cast<std::size_t>(got);
        if (step && !step(done, length))
            failure = COPY_FAILURE::stopped;
    }
}

// Reads the whole file into fresh private pages; on failure says why in `failure` (a read error
// leaves its number in errno).
void* copy_into_memory(int fd, std::size_t length, const COPY_STEP& step, COPY_FAILURE& failure) {
    void* view = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (view == MAP_FAILED) {
        failure = COPY_FAILURE::read;
        return MAP_FAILED;
    }
    // Large pages where the system allows them: a memory of hundreds of megabytes would otherwise
    // take a page fault per 4 KiB while it is read in.
    ::madvise(view, length, MADV_HUGEPAGE);
    read_into(fd, static_cast<char*>(view), length, step, failure);
    if (failure != COPY_FAILURE::none) {
        const int error_number = failure == COPY_FAILURE::read ? errno : EIO;
        ::munmap(view, length);
        errno = error_number;
        return MAP_FAILED;
    }
    ::mprotect(view, length, PROT_READ);
    return view;
}

std::string describe_copy_failure(const std::filesystem::path& file, COPY_FAILURE failure) {
    switch (failure) {
    case COPY_FAILURE::shrank:
        return describe_failure("文件在读取时被修改：", file, 0);
    case COPY_FAILURE::stopped:
        return describe_failure("已中断读取文件：", file, 0);
    default:
        return describe_failure("无法读取文件", file, errno);
    }
}

// Opens a regular file that holds something and gives its size; an error text otherwise. Not
// blocking: opening a named pipe for reading would otherwise wait for a writer, before the check
// could refuse it.
std::string open_whole_file(const std::filesystem::path& file, CFileDescriptor& fd, std::size_t& length) {
    fd.reset(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.is_open())
        return describe_open_failure(file, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return describe_failure("无法读取文件", file, errno);
    if (!S_ISREG(info.st_mode) || info.st_size == 0)
        return describe_kind_failure(file, info);
    length = static_cast<std::size_t>(info.st_size);
    return {};
}

}  // namespace

std::string read_file_bytes(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    CFileDescriptor fd;
    std::size_t length = 0;
    if (std::string error = open_whole_file(file, fd, length); !error.empty())
        return error;
    bytes.resize(length);
    COPY_FAILURE failure = COPY_FAILURE::none;
    read_into(fd.get(), reinterpret_cast<char*>(bytes.data()), length, {}, failure);
    if (failure == COPY_FAILURE::none)
        return {};
    const int error_number = errno;
    bytes = std::vector<std::uint8_t>();
    errno = error_number;
    return describe_copy_failure(file, failure);
}

std::string CMappedFile::open(const std::filesystem::path& file, FILE_HOLD hold, const COPY_STEP& step) {
    close();
    // The mapping keeps the file's pages reachable, so the descriptor is closed right away.
    CFileDescriptor fd;
    std::size_t length = 0;
    if (std::string error = open_whole_file(file, fd, length); !error.empty())
        return error_ = std::move(error);
    COPY_FAILURE failure = COPY_FAILURE::none;
    void* view = hold == FILE_HOLD::copied ? copy_into_memory(fd.get(), length, step, failure)
                                           : ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (view == MAP_FAILED)
        return error_ = describe_copy_failure(file, failure);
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
