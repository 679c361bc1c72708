/*
 * Reads a regular file byte for byte into a string and reports failure by an empty optional.
 */
#include "base/file_io.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace qelt {

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
    std::error_code error;
    // With an error_code a missing path gives false here instead of throwing.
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

}  // namespace qelt
