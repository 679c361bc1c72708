/*
 * Writes the frequent search lists into a byte image behind a magic prefix, reads them back, and
 * holds the one store that the process shares. Loading and saving touch only the two frequent
 * lists, source before target, so the history lists do not reach the file. Reader and writer have
 * to use the same field order.
 */
#include "search/search_history.h"

#include <algorithm>

#include "base/binary_io.h"
#include "base/file_io.h"
#include "platform/file_descriptor.h"

namespace qelt {
namespace {

bool read_entry(BINARY_READER& reader, SEARCH_PARAMETER& entry) {
    // Each string's length is checked against the bytes left before anything is allocated.
    return reader.read_u16(entry.flags) && reader.read_wide_string(entry.source_pattern) &&
           reader.read_wide_string(entry.target_pattern) && reader.read_wide_string(entry.note) &&
           reader.read_wide_string(entry.replacement);
}

}  // namespace

SEARCH_HISTORY& search_history() {
    static SEARCH_HISTORY history;
    return history;
}

bool read_parameter_list(BINARY_READER& reader, SEARCH_PARAMETER_LIST& list) {
    list.clear();
    std::uint16_t count = 0;
    if (!reader.read_u16(count)) return false;
    for (std::uint16_t i = 0; i < count; ++i) {
        SEARCH_PARAMETER entry;
        if (!read_entry(reader, entry)) return false;
        list.push_back(std::move(entry));
    }
    return true;
}

void write_parameter_list(std::string& image, const SEARCH_PARAMETER_LIST& list) {
    // The cap also keeps the count within its 16 bits: uncapped, 65536 entries would be written as
    // a count of 0.
    const std::size_t count = std::min(list.size(), SEARCH_SAVED_LIST_LIMIT);
    append_u16(image, static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const SEARCH_PARAMETER& entry = list[i];
        append_u16(image, entry.flags);
        append_wide_string(image, entry.source_pattern);
        append_wide_string(image, entry.target_pattern);
        append_wide_string(image, entry.note);
        append_wide_string(image, entry.replacement);
    }
}

void search_history_load(SEARCH_HISTORY& history, const std::filesystem::path& folder) {
    const std::optional<std::string> file = read_whole_file(folder / SEARCH_HISTORY_FILE_NAME);
    if (!file || !file->starts_with(SEARCH_HISTORY_MAGIC)) return;
    BINARY_READER reader(std::string_view(*file).substr(SEARCH_HISTORY_MAGIC.size()));
    // The target list starts where the source list ends, so it is read only after a complete
    // source list; after a failure the reader's position is not the start of a list.
    if (read_parameter_list(reader, history.lists[SEARCH_SOURCE_FREQUENT]))
        read_parameter_list(reader, history.lists[SEARCH_TARGET_FREQUENT]);
}

std::string search_history_save(SEARCH_HISTORY& history, const std::filesystem::path& folder) {
    if (!history.changed[SEARCH_SOURCE_FREQUENT] && !history.changed[SEARCH_TARGET_FREQUENT]) return {};
    std::string image(SEARCH_HISTORY_MAGIC);
    {
        // The lock covers only the building of the image, so a dialog copying its lists does not
        // wait for the disk.
        const std::lock_guard guard(history.lock);
        write_parameter_list(image, history.lists[SEARCH_SOURCE_FREQUENT]);
        write_parameter_list(image, history.lists[SEARCH_TARGET_FREQUENT]);
    }
    return platform::write_file_atomically(folder / SEARCH_HISTORY_FILE_NAME, image);
}

}  // namespace qelt
