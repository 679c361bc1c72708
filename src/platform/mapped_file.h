#pragma once
// A whole file mapped read-only: its bytes as one pointer and a size, never copied; and a whole
// file read into a buffer of the caller's.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::platform {

// How the bytes are held. A mapping shares the system's file cache and costs nothing up front, but
// when another program cuts the file short while it is mapped, the next read of a lost page kills
// the process (SIGBUS); our own writers replace files by rename, which keeps a mapping whole.
// Files kept open while the user works (referenced memories, dictionaries, projects) are copied
// into private memory instead, so nothing done to the file afterwards can reach their bytes.
enum class FILE_HOLD { mapped, copied };

// Told how many bytes of a file being copied are in, out of its size, after every block; false
// stops the copy, and the open fails. A task reading a big file shows its progress and stops
// when asked through it.
using COPY_STEP = std::function<bool(std::uint64_t copied, std::uint64_t size)>;

// Opened by construction (or open()), closed by close() or destruction. data() is null when the
// file could not be opened or mapped; an empty file cannot be mapped and counts as a failure, so
// every reader treats a zero-length file as unreadable. Only regular files are opened: a named
// pipe or a device is refused without waiting for a writer. Never throws.
class CMappedFile {
public:
    CMappedFile() = default;
    explicit CMappedFile(const std::filesystem::path& file, FILE_HOLD hold = FILE_HOLD::mapped,
                         const COPY_STEP& step = {}) {
        open(file, hold, step);
    }
    ~CMappedFile() { close(); }
    CMappedFile(CMappedFile&& other) noexcept;
    CMappedFile& operator=(CMappedFile&& other) noexcept;
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    // Maps (or copies) the file, closing what was open before; returns the error text, empty on
    // success. Missing, unreadable, empty files, folders and other non-regular files each have
    // their own text. `step` is told the progress of a copy (a mapping takes no time).
    std::string open(const std::filesystem::path& file, FILE_HOLD hold = FILE_HOLD::mapped, const COPY_STEP& step = {});
    // Unmaps; pointers into data() are invalid afterwards. Safe on an object that never opened.
    void close();

    bool is_open() const { return data_ != nullptr; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    std::string_view text() const { return {reinterpret_cast<const char*>(data_), size_}; }
    // Why the last open() failed; empty while the file is mapped.
    const std::string& error() const { return error_; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::string error_;
};

// Reads the whole file into `bytes`, refusing what CMappedFile refuses with the same texts (empty
// on success; `bytes` empty on failure). For a file kept in a buffer of its own: reading it
// through a copied CMappedFile would hold it twice on the way.
std::string read_file_bytes(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes);

}  // namespace qelt::platform
