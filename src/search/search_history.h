#pragma once
// The search parameters that "查找和替换" remembers for every window of the process: the history
// of each replace mode (newest first, for this run only) and the frequent records of each mode,
// which are kept in "search.dat" in the per-user folder between runs.

#include <array>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "search/search_parameter.h"

namespace qelt {

class BINARY_READER;

// Lists of SEARCH_HISTORY; the mode is the state of "替换原文" (replacements on the source).
inline constexpr std::size_t SEARCH_SOURCE_HISTORY = 0;
inline constexpr std::size_t SEARCH_TARGET_HISTORY = 1;
inline constexpr std::size_t SEARCH_SOURCE_FREQUENT = 2;
inline constexpr std::size_t SEARCH_TARGET_FREQUENT = 3;
inline constexpr std::size_t SEARCH_LIST_COUNT = 4;

inline constexpr const char* SEARCH_HISTORY_FILE_NAME = "search.dat";
inline constexpr std::string_view SEARCH_HISTORY_MAGIC = "QRDB";
// A saved list holds at most this many entries: the rest of a longer list is not saved.
inline constexpr std::size_t SEARCH_SAVED_LIST_LIMIT = 1000;

using SEARCH_PARAMETER_LIST = std::vector<SEARCH_PARAMETER>;

struct SEARCH_HISTORY {
    // Held while a dialog copies the lists in or out.
    std::mutex lock;
    std::array<SEARCH_PARAMETER_LIST, SEARCH_LIST_COUNT> lists;
    // Set when the matching list changed, never cleared: the frequent lists are saved at exit
    // only when one of them changed.
    std::array<std::atomic<bool>, SEARCH_LIST_COUNT> changed{};
};

// The store of the process.
SEARCH_HISTORY& search_history();

// Fills the store's frequent lists from "search.dat" in the folder; a missing or damaged file
// leaves what could not be read empty. Called by the start-up list.
void search_history_load(SEARCH_HISTORY& history, const std::filesystem::path& folder);
// Writes "search.dat" in the folder when a frequent list changed; the file is replaced only by a
// complete new one. The error text, empty on success or when nothing needed saving.
std::string search_history_save(SEARCH_HISTORY& history, const std::filesystem::path& folder);

// Replaces the list with one read from the reader; false when the data ended early, the entries
// read completely before staying in the list.
bool read_parameter_list(BINARY_READER& reader, SEARCH_PARAMETER_LIST& list);
// Appends the list's first SEARCH_SAVED_LIST_LIMIT entries in the file's form.
void write_parameter_list(std::string& image, const SEARCH_PARAMETER_LIST& list);

}  // namespace qelt
