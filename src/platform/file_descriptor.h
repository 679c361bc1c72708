#pragma once
// An owned POSIX file descriptor, and the few whole-file operations the stand-ins share.

#include <filesystem>
#include <sys/types.h>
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
// file in the same folder, are flushed to disk and renamed over the file. The new file keeps the
// old one's mode (a new file follows the umask); a symbolic link is written through, to the file
// it names, when the user or the system made it: a link of another user is refused (it may have
// been left in a shared folder to make the save overwrite a file of the user's). A temporary file that an earlier save of the same file left behind is removed first.
// `new_file_mode` is the mode a new file asks for, before the umask (0600 for private files).
// When given, `created` tells a failure to create the temporary file from a later one.
std::string write_file_atomically(const std::filesystem::path& file, std::string_view bytes,
                                  mode_t new_file_mode = 0666, bool* created = nullptr);

}  // namespace qelt::platform
