#pragma once
// An owned POSIX file descriptor, and the few whole-file operations the stand-ins share.

#include <filesystem>
#include <string>
#include <string_view>

namespace qelt::platform {

// Closes its descriptor when it goes away; move-only.
class CFileDescriptor {
public:
    CFileDescriptor() = default;
    explicit CFileDescriptor(int fd) : fd_(fd) {}
    ~CFileDescriptor() { reset(); }
    CFileDescriptor(CFileDescriptor&& other) noexcept : fd_(other.release()) {}
    CFileDescriptor& operator=(CFileDescriptor&& other) noexcept;
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// A failure text in the program's language: what went wrong, with which file, and the system's reason.
std::string describe_failure(std::string_view what, const std::filesystem::path& file, int error_number);

// Creates the folder and any missing parents, each new one readable by the user only.
std::string create_private_folder(const std::filesystem::path& folder);

// Reads everything from an open descriptor, from its current position.
std::string read_all(int fd, const std::filesystem::path& file, std::string& out);

// Replaces the file with the bytes, or leaves the old file as it was: the bytes go to a temporary
// file in the same folder (mode 0600), are flushed to disk and renamed over the file.
std::string write_file_atomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace qelt::platform
