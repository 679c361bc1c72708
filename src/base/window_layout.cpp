/*
 * Turns the table of named numbers into a byte stream and back: a 16-bit count, then a sized name
 * and a 32-bit value per entry. Line ends are converted over the finished stream and restored
 * before parsing, so counts and sizes describe the unconverted bytes. Around this, load turns a
 * failure into an empty table, while save and reset return theirs as text.
 */
#include "base/window_layout.h"

#include <system_error>

#include "base/binary_io.h"
#include "base/file_io.h"
#include "platform/file_descriptor.h"
#include "base/user_data_folder.h"

namespace qelt {

namespace {

// The file keeps the text-mode line ends of the program's first platform: LF is stored as CR LF.
std::string to_stored_line_ends(std::string_view stream) {
    std::string stored;
    stored.reserve(stream.size());
    for (const char byte : stream) {
        // Applies to every byte equal to LF, also one inside a count or value, so the image can be
        // longer than the stream.
        if (byte == '\n')
            stored.push_back('\r');
        stored.push_back(byte);
    }
    return stored;
}

std::string from_stored_line_ends(std::string_view stored) {
    std::string stream;
    stream.reserve(stored.size());
    for (size_t k = 0; k < stored.size(); ++k) {
        // Drops only the CR right before an LF. A stream's own CR LF is stored as CR CR LF and
        // comes back as CR LF, so the round trip is exact.
        if (stored[k] == '\r' && k + 1 < stored.size() && stored[k + 1] == '\n')
            continue;
        stream.push_back(stored[k]);
    }
    return stream;
}

}  // namespace

std::string write_layout_image(const std::map<std::string, std::uint32_t, std::less<>>& values) {
    std::string stream;
    append_u16(stream, static_cast<std::uint16_t>(values.size()));
    for (const auto& [name, value] : values) {
        append_sized_bytes(stream, name);
        append_u32(stream, value);
    }
    return to_stored_line_ends(stream);
}

bool read_layout_image(std::map<std::string, std::uint32_t, std::less<>>& values, std::string_view image) {
    values.clear();
    const std::string stream = from_stored_line_ends(image);
    BINARY_READER reader(stream);
    std::uint16_t count = 0;
    // Content too short for a count, such as an empty file, is an empty table and not damage.
    if (!reader.read_u16(count))
        return true;
    for (std::uint16_t k = 0; k < count; ++k) {
        std::string_view name;
        std::uint32_t value = 0;
        if (!reader.read_sized_bytes(name) || !reader.read_u32(value)) {
            values.clear();
            return false;
        }
        // The map makes its own string from the view, as `stream` ends with this call. Of
        // duplicate names the first is kept.
        values.emplace(name, value);
    }
    return true;
}

void CWindowLayout::load(const std::filesystem::path& file) {
    values_.clear();
    // The result can be ignored because a damaged image leaves the table emptied.
    if (const std::optional<std::string> image = read_whole_file(file))
        read_layout_image(values_, *image);
}

std::string CWindowLayout::save(const std::filesystem::path& file) const {
    return platform::write_file_atomically(file, write_layout_image(values_));
}

std::string CWindowLayout::reset(const std::filesystem::path& file) {
    if (values_.empty())
        return {};
    values_.clear();
    std::error_code error;
    // A file that does not exist is no error here, so a table never saved resets cleanly.
    std::filesystem::remove(file, error);
    if (error)
        return "remove " + file.string() + ": " + error.message();
    return {};
}

std::optional<std::uint32_t> CWindowLayout::get_value(std::string_view name) const {
    const auto found = values_.find(name);
    if (found == values_.end())
        return std::nullopt;
    return found->second;
}

void CWindowLayout::set_value(std::string_view name, std::uint32_t value) {
    values_.insert_or_assign(std::string(name), value);
}

std::filesystem::path layout_file_path() { return kept_user_data_folder() / "layout.cfg"; }

}  // namespace qelt
