/*
 * Moves the list between memory and numbered store values. Both ways of reading share
 * read_numbered_paths and differ in how they bound the stored count. The store calls return an
 * error text, so an empty result means success throughout.
 */
#include "app/recent_files.h"

#include <algorithm>
#include <filesystem>

#include "project/project_file.h"

namespace qelt::app {

namespace {

bool same_file(std::string_view a, std::string_view b) {
    return canonicalize_path(std::filesystem::path(a)) == canonicalize_path(std::filesystem::path(b));
}

// The numbered text values 1..count that are present and not empty.
std::vector<std::string> read_numbered_paths(const platform::CValueStore& store, std::size_t count) {
    std::vector<std::string> paths;
    for (std::size_t number = 1; number <= count; ++number) {
        std::string path;
        // A skipped number leaves no gap: with values 1 and 3 present, the second path returned is
        // number 3, and a later write stores it as number 2.
        if (!store.read_string(RECENT_FILES_KEY, recent_value_name(number), path).empty() || path.empty()) continue;
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace

std::string recent_value_name(std::size_t number) {
    return "Document" + std::to_string(number);
}

void CRecentFileList::add(std::string_view path) {
    // Erasing first keeps a re-added file from costing another its place: a full list of 4 drops
    // to 3, and nothing is cut. A new path cuts the list to 3 before the insert. max_size_ is at
    // least 2, so the subtraction cannot wrap.
    std::erase_if(paths_, [&](const std::string& listed) { return same_file(listed, path); });
    if (paths_.size() >= max_size_) paths_.resize(max_size_ - 1);
    paths_.insert(paths_.begin(), std::string(path));
}

std::string CRecentFileList::write(const platform::CValueStore& store) const {
    std::string error = store.write_dword(RECENT_FILES_KEY, RECENT_COUNT_NAME, static_cast<std::uint32_t>(max_size_));
    for (std::size_t i = 0; error.empty() && i < paths_.size(); ++i)
        error = store.write_string(RECENT_FILES_KEY, recent_value_name(i + 1), paths_[i]);
    // With three entries this removes numbers 4 to 16. The first error ends either loop, leaving
    // the values written so far in place.
    for (std::size_t number = paths_.size() + 1; error.empty() && number <= RECENT_MAX_SIZE; ++number)
        error = store.remove_value(RECENT_FILES_KEY, recent_value_name(number));
    return error;
}

void CRecentFileList::read(const platform::CValueStore& store) {
    std::uint32_t count = 0;
    if (!store.read_dword(RECENT_FILES_KEY, RECENT_COUNT_NAME, count).empty()) return;
    max_size_ = std::clamp<std::size_t>(count, RECENT_MIN_SIZE, RECENT_MAX_SIZE);
    paths_ = read_numbered_paths(store, max_size_);
}

std::vector<std::string> read_recent_files(const platform::CValueStore& store) {
    std::uint32_t count = 0;
    if (!store.read_dword(RECENT_FILES_KEY, RECENT_COUNT_NAME, count).empty()) return {};
    // Has no lower bound, unlike read: a stored 1 reads one entry here, while read raises it to 2.
    return read_numbered_paths(store, std::min<std::size_t>(count, RECENT_MAX_SIZE));
}

}  // namespace qelt::app
