#pragma once
// Saving a whole project file so that a failure at any step never leaves a damaged project file
// in place of a good one. A full save writes P + ".$$$" and swaps it in, keeping the previous P as
// P + ".BAK"; an autosave writes P + ".SAV" and leaves P and its backup alone.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qelt {

class CProjectFile;

// Writes the bytes as the whole file at the path, flushed to disk; on failure the path is
// removed again and the error text returned. Tests put a failing writer in its place.
using PROJECT_BYTES_WRITER = std::function<std::string(const std::filesystem::path&, std::string_view)>;

// The writer used by the program: truncates or creates the file, writes every byte, fsyncs.
std::string write_synced_file(const std::filesystem::path& file, std::string_view bytes);

// Writes the project under P (which must not be empty). True when it was written completely and,
// for a full save, is now under P. Once the bytes are written the project's modified marks are
// cleared; a full save that cannot put the new file under P marks the project modified again.
bool save_project_file(CProjectFile& project, const std::filesystem::path& path, bool autosave,
                       const PROJECT_BYTES_WRITER& writer = write_synced_file);

// P with a suffix appended to its whole name ("a.qpr" gives "a.qpr.BAK").
std::filesystem::path with_suffix(const std::filesystem::path& path, std::string_view suffix);

}  // namespace qelt
