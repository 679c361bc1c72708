#pragma once
// Whole-file reading of the program's own files (they are replaced through
// platform::write_file_atomically).

#include <filesystem>
#include <optional>
#include <string>

namespace qelt {

// The whole content of a regular file, or nothing when it cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace qelt
