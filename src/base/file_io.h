#pragma once
// Whole-file reading and crash-safe replacement of the program's own files.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qelt {

// The whole content of a regular file, or nothing when it cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

// Replaces file with bytes through a temporary file in the same folder, flushed to disk and
// renamed over it, so a crash or a full disk leaves the old file whole. Returns an error text
// (empty on success).
std::string write_file_atomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace qelt
