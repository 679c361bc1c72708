#pragma once
// A block of memory that the processes of this user share by name ("__qelt_is_running__", 8192
// bytes), the mark and mailbox of the single running instance.
//
// The block lives in a POSIX shared-memory segment "/<shared name prefix><name>" (mode 0600), after
// a small header that records the size and the process that created it. A segment outlives a
// process that crashes, so the recorded owner tells a running instance from a leftover: create()
// takes over a segment whose owner has ended, clearing it, as if it had been made anew. The owner
// removes the name when it closes. A segment of another size, another format or another user is
// refused with a clear text and left alone. Creating, taking over and removing happen under a lock
// file, so two processes starting at once never both become the owner.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qelt::platform {

class CSharedMemory {
public:
    CSharedMemory() = default;
    ~CSharedMemory() { close(); }
    CSharedMemory(CSharedMemory&& other) noexcept;
    CSharedMemory& operator=(CSharedMemory&& other) noexcept;
    CSharedMemory(const CSharedMemory&) = delete;
    CSharedMemory& operator=(const CSharedMemory&) = delete;

    // Makes the named block this process's own (zero-filled), or maps the one a running process
    // owns; already_existed() tells which. Returns the error text, empty on success.
    std::string create(std::string_view name, std::size_t size);
    // Maps the block that a running process owns; fails when there is none, or its owner has ended.
    std::string open(std::string_view name, std::size_t size);
    // Unmaps; the owner also removes the name, so the next create() starts a new block.
    void close();

    bool is_open() const { return block_ != nullptr; }
    // True when create() found the block of another running process.
    bool already_existed() const { return is_open() && !owner_; }
    bool is_owner() const { return owner_; }
    // The process that owns the block.
    pid_t owner_pid() const;

    std::uint8_t* data() const { return block_; }
    std::size_t size() const { return size_; }

private:
    std::string map(std::string_view name, std::size_t size, bool create);

    void* mapping_ = nullptr;
    std::size_t mapping_size_ = 0;
    std::uint8_t* block_ = nullptr;
    std::size_t size_ = 0;
    bool owner_ = false;
    std::string segment_;
    std::filesystem::path guard_file_;
};

}  // namespace qelt::platform
