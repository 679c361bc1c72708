#pragma once
// A whole file mapped read-only: its bytes as one pointer and a size, never copied.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace qelt::platform {

// Opened by construction (or open()), closed by close() or destruction. data() is null when the
// file could not be opened or mapped; an empty file cannot be mapped and counts as a failure, so
// every reader treats a zero-length file as unreadable. Never throws.
class CMappedFile {
public:
    CMappedFile() = default;
    explicit CMappedFile(const std::filesystem::path& file) { open(file); }
    ~CMappedFile() { close(); }
    CMappedFile(CMappedFile&& other) noexcept;
    CMappedFile& operator=(CMappedFile&& other) noexcept;
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    // Maps the file, closing what was mapped before; returns the error text, empty on success.
    std::string open(const std::filesystem::path& file);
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

}  // namespace qelt::platform
