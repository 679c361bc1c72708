#pragma once
// The window-layout table: named numbers (splitter positions, selected tabs) that the windows
// keep between runs in "layout.cfg" in the user data folder. Not locked itself: its owner, the
// font cache, serialises every use.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qelt {

class CWindowLayout {
public:
    // Fills the table from file; a missing or damaged file leaves the table empty.
    void load(const std::filesystem::path& file);
    // Writes the table to file; returns the error text, empty on success.
    std::string save(const std::filesystem::path& file) const;
    // Empties the table and removes file; an empty table leaves the file alone. Returns the
    // error text of a file that could not be removed, empty otherwise.
    std::string reset(const std::filesystem::path& file);

    std::optional<std::uint32_t> get_value(std::string_view name) const;
    void set_value(std::string_view name, std::uint32_t value);

    const std::map<std::string, std::uint32_t, std::less<>>& values() const { return values_; }

private:
    std::map<std::string, std::uint32_t, std::less<>> values_;
};

// The path of "layout.cfg" in the kept user data folder.
std::filesystem::path layout_file_path();

// The layout file's content for a table: the record stream with every LF stored as CR LF.
std::string write_layout_image(const std::map<std::string, std::uint32_t, std::less<>>& values);
// Reads a file's content into values; false, with values emptied, for a damaged stream.
bool read_layout_image(std::map<std::string, std::uint32_t, std::less<>>& values, std::string_view image);

}  // namespace qelt
