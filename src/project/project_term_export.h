#pragma once
// The export of the project terms that occur in the source texts of chosen documents: every term
// on the cheapest cover of a sentence, once, written as a CSV file.

#include <compare>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qelt {

class CDataFile;
class CProjectFile;
class CProjectTermMatcher;

inline constexpr const char* PROJECT_TERMS_CAPTION = "导出项目术语";
inline constexpr const char* NO_PROJECT_TERMS_MESSAGE = "没有匹配的项目术语。";
inline constexpr const char* PROJECT_TERMS_SAVE_ERROR = "保存术语文件出错。";

// A term as its term base stores it, ordered by term, translation and note, each in byte order.
struct PROJECT_TERM {
    std::string term;
    std::string translation;
    std::string note;

    auto operator<=>(const PROJECT_TERM&) const = default;
};
using PROJECT_TERM_SET = std::set<PROJECT_TERM>;

// Adds the terms (entries with the term flag) on the cheapest cover of every record's source.
void collect_file_terms(PROJECT_TERM_SET& terms, CProjectTermMatcher& matcher, const CDataFile& file);

// The terms of the files, found with the panel matcher's term bases but without its own dictionary.
PROJECT_TERM_SET find_project_terms(const CProjectFile& project, const std::vector<const CDataFile*>& files,
                                    const CProjectTermMatcher& panel_matcher);

// The CSV bytes: a UTF-8 byte-order mark, then "term,translation" or "term,translation,note"
// lines ended by a line feed.
std::string project_terms_csv(const PROJECT_TERM_SET& terms);

// Replaces the file with the CSV of the terms; PROJECT_TERMS_SAVE_ERROR when it cannot be
// written (an existing file then stays as it was), empty on success.
std::string write_project_terms(const std::filesystem::path& file, const PROJECT_TERM_SET& terms);

// The message the export leaves for its window (captioned PROJECT_TERMS_CAPTION); none when empty.
struct PROJECT_TERM_EXPORT_RESULT {
    std::string message;
    bool is_error = false;
};

// Asks for the file to write; nothing when the user cancels.
using CHOOSE_EXPORT_FILE = std::function<std::optional<std::filesystem::path>()>;

// Finds the terms of the files and, when there are any, writes them to the file the user chooses.
PROJECT_TERM_EXPORT_RESULT export_project_terms(const CProjectFile& project, const std::vector<const CDataFile*>& files,
                                                const CProjectTermMatcher& panel_matcher,
                                                const CHOOSE_EXPORT_FILE& choose_file);
PROJECT_TERM_EXPORT_RESULT export_file_terms(const CProjectFile& project, const CDataFile& file,
                                             const CProjectTermMatcher& panel_matcher,
                                             const CHOOSE_EXPORT_FILE& choose_file);

}  // namespace qelt
