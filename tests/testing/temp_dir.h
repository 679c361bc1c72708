#pragma once
// Test helpers shared by every suite.

#include <filesystem>
#include <string>
#include <string_view>

namespace qelt::testing {

// A fresh folder under the system temporary folder, removed with everything in it when the
// object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The folder of committed fixtures (tests/data).
std::filesystem::path test_data_dir();

// build/bin: the programs, test peers and the language files laid beside them.
std::filesystem::path bin_dir();

// The whole content of a file; empty when it cannot be read.
std::string read_file_bytes(const std::filesystem::path& file);
void write_file_bytes(const std::filesystem::path& file, std::string_view bytes);

}  // namespace qelt::testing
