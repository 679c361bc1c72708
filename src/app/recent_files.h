#pragma once
// The recent project list: kept in the value store under "Software/QELT/Recent Document List"
// ("DocumentCount" the list's size, "Document1" the most recent path, "Document2" the next, ...),
// copied into every main window's file menu and read by the start page.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value_store.h"

namespace qelt::app {

inline constexpr std::string_view RECENT_FILES_KEY = "Software/QELT/Recent Document List";
inline constexpr std::string_view RECENT_COUNT_NAME = "DocumentCount";
inline constexpr std::size_t RECENT_DEFAULT_SIZE = 4;
inline constexpr std::size_t RECENT_MIN_SIZE = 2;
inline constexpr std::size_t RECENT_MAX_SIZE = 16;

// "Document<n>".
std::string recent_value_name(std::size_t number);

// One window's copy of the list, most recent first.
class CRecentFileList {
public:
    const std::vector<std::string>& paths() const { return paths_; }
    std::size_t max_size() const { return max_size_; }

    // Puts the path on top. The same file already listed (its canonical path equal; file names
    // differ by case on this system) moves up instead of being listed twice; a full list drops
    // its oldest entry.
    void add(std::string_view path);

    // Writes the whole list: the size, one value per entry, and removes the numbered values past
    // the entries up to 16. Returns an error text, empty on success.
    std::string write(const platform::CValueStore& store) const;

    // Replaces the list with the stored one; the stored size clamped to 2..16 becomes the list's
    // size, values that are not text are skipped. Nothing changes when no size is stored.
    void read(const platform::CValueStore& store);

private:
    std::vector<std::string> paths_;
    std::size_t max_size_ = RECENT_DEFAULT_SIZE;
};

// The stored list as the start page shows it, most recent first: empty without a stored size,
// at most 16 entries, entries that are not text or are empty skipped.
std::vector<std::string> read_recent_files(const platform::CValueStore& store = {});

}  // namespace qelt::app
