#pragma once
// Word lists kept as CSV files: the word, its translation and its frequency on each line, after a
// UTF-8 byte-order mark. An import keeps the words and translations and counts every word again in
// the window's texts, with both match options on.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/task_runner.h"
#include "office/csv.h"
#include "wordtools/word_freq_source.h"

namespace qelt {

class CLanguageSupport;

inline constexpr const char* IMPORT_WORD_LIST_CAPTION = "导入词表";
inline constexpr const char* EXPORT_WORD_LIST_CAPTION = "导出词表";
inline constexpr const char* SAVE_CSV_FAILED = "保存CSV文件出错。";

// The bytes of a list shown in the order of `rows` (indexes into the records).
std::string word_list_csv(const std::vector<WORD_FREQ_RECORD>& records, const std::vector<std::uint64_t>& rows);

// Replaces the file with the list, or keeps the old file whole; the system's reason when it fails.
std::string export_word_list(const std::filesystem::path& path, const std::vector<WORD_FREQ_RECORD>& records,
                             const std::vector<std::uint64_t>& rows);

// The rows of an imported file as records in file order, skipping blank words, each counted in the
// source texts; progress in thousandths of the rows. False when a stop was asked for, with `out`
// holding only what was made before.
bool import_word_rows(const std::vector<IMPORT_UNIT>& rows, const CWordFreqDataSource& source,
                      const CLanguageSupport& language, std::vector<WORD_FREQ_RECORD>& out, CTaskProgress& progress);

}  // namespace qelt
