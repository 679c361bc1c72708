#pragma once
// The per-user store of typed values under named keys ("Software/QELT" holding "Settings",
// "Software/QELT/Recent Document List" holding "DocumentCount", ...): binary, 32-bit and text values.
//
// The store is one file, by default <config folder>/values.dat (see platform/folders.h). Keys and
// the file come into being on the first write. Every write reads the file, changes one value and
// replaces the file through a temporary file and a rename, all under a lock file, so two processes
// writing at once never lose or interleave values; readers need no lock.
//
// A damaged store file (bad magic, bad checksum, a length past the end) is refused: reads fail
// with a clear text. The next write moves it aside as "values.dat.damaged" (or ".damaged-N"; none
// is overwritten) and starts a fresh store, so the damaged bytes stay for repair and saving works
// again. A file of a version this program does not know is written by a newer program: reads fail
// and writes refuse, leaving it untouched.
//
// Names are compared exactly (case matters). "\" and "/" both separate the parts of a key path.
// Every operation returns an error text, empty on success; an out value is changed only on success.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::platform {

enum class VALUE_KIND : std::uint32_t { binary = 1, dword = 2, string = 3 };

class CValueStore {
public:
    // The current user's store, found in the config folder at each call, so an override set later applies.
    CValueStore() = default;
    // A store in the given file.
    explicit CValueStore(std::filesystem::path file) : file_(std::move(file)) {}

    // The store file the next operation uses.
    std::filesystem::path file() const;

    std::string read_binary(std::string_view key, std::string_view name, std::vector<std::uint8_t>& out) const;
    std::string read_dword(std::string_view key, std::string_view name, std::uint32_t& out) const;
    // Text values are UTF-8.
    std::string read_string(std::string_view key, std::string_view name, std::string& out) const;

    std::string write_binary(std::string_view key, std::string_view name, std::span<const std::uint8_t> bytes) const;
    std::string write_dword(std::string_view key, std::string_view name, std::uint32_t value) const;
    std::string write_string(std::string_view key, std::string_view name, std::string_view value) const;

    // Removes the value (and its key once the key holds no value). Removing what is not there succeeds.
    std::string remove_value(std::string_view key, std::string_view name) const;

private:
    std::string read_value(std::string_view key, std::string_view name, VALUE_KIND kind, std::string& out) const;
    std::string write_value(std::string_view key, std::string_view name, VALUE_KIND kind, std::string_view bytes) const;

    std::filesystem::path file_;
};

}  // namespace qelt::platform
