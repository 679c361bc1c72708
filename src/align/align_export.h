#pragma once
// How aligned pairs leave a project: one alignment file as a UTF-8 text file with tab-separated
// columns or as a CSV file, and every pair under a folder as a ".qpm" memory file. Each export
// filters the pairs by their marks; files are replaced only once written in full.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "project/align_file.h"
#include "project/file_imports.h"

namespace qelt {

class CBaseFile;
class CProjectFile;
class CTaskProgress;

inline constexpr const char* EXPORT_ALIGN_FILE_CAPTION = "导出对齐文件";
inline constexpr const char* EXPORT_TM_CAPTION = "导出记忆库";
inline constexpr const char* SAVE_FILE_ERROR = "保存文件出错。";
inline constexpr const char* SAVE_TM_FILE_ERROR = "保存记忆库文件出错。";
inline constexpr const char* NOTHING_TO_EXPORT = "没有可导出的内容。";

// Which marked pairs an export takes.
struct EXPORT_FILTER {
    bool confirmed_only = false;  // exactly the confirmed pairs, error marks or not
    bool skip_errors = true;      // otherwise, leave out the pairs marked error
};

bool export_takes(const EXPORT_FILTER& filter, std::uint32_t flags);

// (source, target, note), each trimmed of space, tab, CR and LF.
using EXPORT_TRIPLE = std::tuple<std::string_view, std::string_view, std::string_view>;

// Writes one line of an export; false when the stream failed.
using EXPORT_LINE_WRITER =
    std::function<bool(std::ostream& out, std::string_view source, std::string_view target, std::string_view note)>;

bool write_tab_line(std::ostream& out, std::string_view source, std::string_view target, std::string_view note);
bool write_csv_line(std::ostream& out, std::string_view source, std::string_view target, std::string_view note);

// The export files: a UTF-8 byte-order mark, then one line per pair. In file order (`keep_order`)
// every pair is written and a run of pairs without texts gives one line; otherwise the pairs with
// two different texts are written sorted, each once. Return an error text, empty on success.
std::string export_txt_file(const std::filesystem::path& path, const CAlignFile& file, const EXPORT_FILTER& filter,
                            bool keep_order);
std::string export_csv_file(const std::filesystem::path& path, const CAlignFile& file, const EXPORT_FILTER& filter,
                            bool keep_order);
std::string export_align_file_records(const std::filesystem::path& path, const CAlignFile& file,
                                      const EXPORT_FILTER& filter, bool keep_order, const EXPORT_LINE_WRITER& write_line);

// The pairs with two different non-empty texts, sorted by source, target and note bytes.
std::size_t collect_export_pairs(const CAlignFile& file, const EXPORT_FILTER& filter,
                                 std::vector<EXPORT_TRIPLE>& triples);

// Appends the pairs with two non-empty texts of every document under the node.
std::size_t collect_tm_pairs(const CBaseFile& node, const EXPORT_FILTER& filter, std::vector<MEMORY_TRIPLE>& triples);

// Folds the texts as the memory compares them and sorts the triples, so that pairs that differ
// only in width or case are written once.
void fold_and_sort_tm_triples(std::vector<MEMORY_TRIPLE>& triples);

// Writes the sorted triples as a memory file in the project's languages, without repeated pairs
// and pairs whose texts are equal. Returns an error text, empty on success. Once the task is asked
// to stop nothing is written: a file already at the path stays as it was (the caller knows that
// it stopped the task; the text is then empty too).
std::string write_tm_file(const CProjectFile& project, const std::filesystem::path& path,
                          const std::vector<MEMORY_TRIPLE>& triples, const CTaskProgress* task = nullptr);

}  // namespace qelt
