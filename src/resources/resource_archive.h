#pragma once
// The zip archive of the program's built-in pages, linked into the program by the build.

#include <cstdint>
#include <span>

namespace qelt::resources {

// The archive's bytes; they live as long as the process.
std::span<const std::uint8_t> builtin_archive();

}  // namespace qelt::resources
