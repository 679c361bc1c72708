#include "platform/mapped_file.h"

#include "platform/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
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

std::string CMappedFile::open(const std::filesystem::path& file) {
    close();
    // The mapping keeps the file's pages reachable, so the descriptor is closed right away.
    CFileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.is_open())
        return error_ = describe_failure("无法打开文件", file, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return error_ = describe_failure("无法读取文件", file, errno);
    if (!S_ISREG(info.st_mode))
        return error_ = describe_failure("不是普通文件：", file, 0);
    if (info.st_size == 0)
        return error_ = describe_failure("文件为空：", file, 0);
    auto length = static_cast<std::size_t>(info.st_size);
    void* view = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (view == MAP_FAILED)
        return error_ = describe_failure("无法映射文件", file, errno);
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
