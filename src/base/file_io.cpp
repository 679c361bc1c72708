#include "base/file_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace qelt {

namespace {

std::string describe_errno(std::string_view operation, const std::filesystem::path& file) {
    return std::string(operation) + " " + file.string() + ": " + std::strerror(errno);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return bytes;
}

std::string write_file_atomically(const std::filesystem::path& file, std::string_view bytes) {
    std::string temporary = file.string() + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return describe_errno("create", temporary);
    const bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
    std::string error = written ? std::string() : describe_errno("write", temporary);
    if (::close(fd) != 0 && error.empty())
        error = describe_errno("close", temporary);
    if (error.empty() && ::rename(temporary.c_str(), file.c_str()) != 0)
        error = describe_errno("rename", file);
    if (!error.empty())
        ::unlink(temporary.c_str());
    return error;
}

}  // namespace qelt
