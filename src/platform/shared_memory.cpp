#include "platform/shared_memory.h"

#include "platform/file_descriptor.h"
#include "platform/file_lock.h"
#include "platform/folders.h"
#include "platform/named_mutex.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qelt::platform {
namespace {

// The segment starts with this header; the block follows at header_size, so it stays aligned.
struct SEGMENT_HEADER {
    char magic[8];
    std::uint32_t version;
    std::uint32_t header_size;
    std::uint64_t block_size;
    std::int64_t owner_pid;
    // The owner's start time (clock ticks after boot), so a reused process id is not taken for the owner.
    std::uint64_t owner_start;
};
constexpr char segment_magic[8] = {'Q', 'E', 'L', 'T', 'S', 'H', 'M', '\0'};
constexpr std::uint32_t segment_version = 1;
constexpr std::size_t header_size = 64;
static_assert(sizeof(SEGMENT_HEADER) <= header_size);

// Field 22 of /proc/<pid>/stat; 0 when it cannot be read. The command name (field 2) may hold
// spaces and parentheses, so counting starts after its last ')'.
std::uint64_t process_start_time(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int number = 3; number <= 22; ++number) {
        if (!(fields >> field))
            return 0;
    }
    return std::strtoull(field.c_str(), nullptr, 10);
}

bool is_running(std::int64_t pid, std::uint64_t start) {
    if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
        return false;
    // Where /proc hides other processes, the signal test alone decides.
    std::uint64_t now = process_start_time(static_cast<pid_t>(pid));
    return now == 0 || start == 0 || now == start;
}

void claim(SEGMENT_HEADER& header, std::size_t block_size) {
    std::memcpy(header.magic, segment_magic, sizeof segment_magic);
    header.version = segment_version;
    header.header_size = header_size;
    header.block_size = block_size;
    header.owner_pid = ::getpid();
    header.owner_start = process_start_time(::getpid());
}

bool is_our_format(const SEGMENT_HEADER& header, std::size_t block_size) {
    return std::memcmp(header.magic, segment_magic, sizeof segment_magic) == 0 && header.version == segment_version &&
           header.header_size == header_size && header.block_size == block_size;
}

std::string describe(std::string_view what, std::string_view segment) {
    return std::string(what) + "“" + std::string(segment) + "”";
}

// Opens the segment of total bytes, making it when create is set and there is none; made tells
// whether it is new (and so still zero-filled). An existing one must be the user's own and of the size.
std::string open_segment(const std::string& segment, std::size_t total, bool create, CFileDescriptor& fd, bool& made) {
    made = false;
    if (create) {
        fd.reset(::shm_open(segment.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (fd.is_open()) {
            made = true;
            if (::ftruncate(fd.get(), static_cast<off_t>(total)) == 0)
                return {};
            int error_number = errno;
            ::shm_unlink(segment.c_str());
            return describe_failure("无法创建共享内存", segment, error_number);
        }
        if (errno != EEXIST)
            return describe_failure("无法创建共享内存", segment, errno);
    }
    fd.reset(::shm_open(segment.c_str(), O_RDWR | O_CLOEXEC, 0));
    if (!fd.is_open())
        return describe_failure("无法打开共享内存", segment, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return describe_failure("无法打开共享内存", segment, errno);
    if (info.st_uid != ::geteuid())
        return describe("共享内存不属于当前用户：", segment);
    if (static_cast<std::size_t>(info.st_size) != total)
        return describe("共享内存的大小不对：", segment);
    return {};
}

}  // namespace

CSharedMemory::CSharedMemory(CSharedMemory&& other) noexcept { *this = std::move(other); }

CSharedMemory& CSharedMemory::operator=(CSharedMemory&& other) noexcept {
    if (this != &other) {
        close();
        mapping_ = std::exchange(other.mapping_, nullptr);
        mapping_size_ = std::exchange(other.mapping_size_, 0);
        block_ = std::exchange(other.block_, nullptr);
        size_ = std::exchange(other.size_, 0);
        owner_ = std::exchange(other.owner_, false);
        segment_ = std::move(other.segment_);
        guard_file_ = std::move(other.guard_file_);
    }
    return *this;
}

std::string CSharedMemory::create(std::string_view name, std::size_t size) { return map(name, size, true); }

std::string CSharedMemory::open(std::string_view name, std::size_t size) { return map(name, size, false); }

std::string CSharedMemory::map(std::string_view name, std::size_t size, bool create) {
    close();
    if (!is_valid_shared_name(name) || size == 0)
        return "共享内存的名称或大小无效：“" + std::string(name) + "”";
    std::filesystem::path folder = runtime_folder();
    if (std::string error = create_private_folder(folder); !error.empty())
        return error;
    std::string segment = "/" + shared_name_prefix() + std::string(name);
    std::filesystem::path guard_file = folder / (shared_name_prefix() + std::string(name) + ".shm.lock");
    CFileLock guard;
    if (std::string error = guard.acquire(guard_file); !error.empty())
        return error;

    const std::size_t total = header_size + size;
    CFileDescriptor fd;
    bool made = false;
    if (std::string error = open_segment(segment, total, create, fd, made); !error.empty())
        return error;

    void* mapping = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
    if (mapping == MAP_FAILED) {
        int error_number = errno;
        if (made)
            ::shm_unlink(segment.c_str());
        return describe_failure("无法映射共享内存", segment, error_number);
    }
    auto& header = *static_cast<SEGMENT_HEADER*>(mapping);
    auto* block = static_cast<std::uint8_t*>(mapping) + header_size;
    if (!made && !is_our_format(header, size)) {
        ::munmap(mapping, total);
        return describe("共享内存的格式不对：", segment);
    }
    if (!made && !is_running(header.owner_pid, header.owner_start)) {
        if (!create) {
            ::munmap(mapping, total);
            return describe("创建共享内存的程序已经退出：", segment);
        }
        // Left by a process that ended without closing: start over as its new owner.
        std::memset(block, 0, size);
        made = true;
    }
    if (made)
        claim(header, size);

    mapping_ = mapping;
    mapping_size_ = total;
    block_ = block;
    size_ = size;
    owner_ = made;
    segment_ = std::move(segment);
    guard_file_ = std::move(guard_file);
    return {};
}

pid_t CSharedMemory::owner_pid() const {
    if (mapping_ == nullptr)
        return 0;
    return static_cast<pid_t>(static_cast<const SEGMENT_HEADER*>(mapping_)->owner_pid);
}

void CSharedMemory::close() {
    if (mapping_ == nullptr)
        return;
    if (owner_) {
        // A forked child shares the mapping but not the ownership: only the recorded owner removes the name.
        CFileLock guard;
        guard.acquire(guard_file_);
        if (owner_pid() == ::getpid())
            ::shm_unlink(segment_.c_str());
    }
    ::munmap(mapping_, mapping_size_);
    mapping_ = nullptr;
    mapping_size_ = 0;
    block_ = nullptr;
    size_ = 0;
    owner_ = false;
    segment_.clear();
    guard_file_.clear();
}

}  // namespace qelt::platform
