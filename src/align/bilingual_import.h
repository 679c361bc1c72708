#pragma once
// New alignment files from what the import dialog collected: ready pairs of a bilingual file,
// memory records, or a source text and a target text that are cut into lines or sentences and
// optionally aligned; and the reading of a bilingual file of one of five kinds.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "office/csv.h"
#include "project/align_file.h"
#include "project/file_imports.h"
#include "project/tmx_import.h"
#include "text/text_pair.h"

namespace qelt {

class CProjectFile;
class CTaskProgress;

// The options of a text import, remembered for the next one while the program runs.
struct TEXT_IMPORT_OPTIONS {
    bool use_dictionary = false;
    bool detect_soft_returns = false;
    bool split_paragraph_sentences = false;
    bool align_on_import = true;
    bool allow_merge = false;

    friend bool operator==(const TEXT_IMPORT_OPTIONS&, const TEXT_IMPORT_OPTIONS&) = default;
};

// The options of the last text import (the defaults before the first); the dialog starts from them.
TEXT_IMPORT_OPTIONS& remembered_text_import_options();

// What the import dialog hands back: records, or else pairs, or else two texts.
struct BILINGUAL_IMPORT_ANSWERS {
    std::vector<MEMORY_TRIPLE> imported_records;
    std::vector<TEXT_PAIR> imported_pairs;
    std::u16string imported_file_name;
    std::string source_text;
    std::string target_text;
    TEXT_IMPORT_OPTIONS options;
};

// Shows an error message with its caption over the window that asked.
using IMPORT_ERROR_SINK = std::function<void(std::string_view message, std::string_view caption)>;

// The new alignment file ("Untitled" when the answers name none). Texts become one record per
// line (or per sentence) and are aligned as one region when asked and not too many. None when the
// task was asked to stop while the texts were aligned.
std::unique_ptr<CAlignFile> import_and_align(const CProjectFile& project, const BILINGUAL_IMPORT_ANSWERS& answers,
                                             const IMPORT_ERROR_SINK& show_error, CTaskProgress* task = nullptr);

// Results of import_bilingual_file.
inline constexpr int IMPORT_NOTHING = -1;
inline constexpr int IMPORT_TEXT_READ = 0;  // the whole text file is the source of one new pair
inline constexpr int IMPORT_PAIRS_READ = 1;

// What the readers of bilingual files need besides the path: the TMX language choice and the
// column order of CSV files.
struct BILINGUAL_FILE_READERS {
    TmxLanguageChooser choose_tmx_languages;
    BILINGUAL_DIRECTION csv_direction;
};

// Reads a ".tmx", ".qtm", ".qpm", ".csv" or ".txt" file (the extension's case does not matter)
// and appends what it holds to the pairs or the records. Every failure is shown through
// `show_error` except a name without an extension, which is refused silently.
int import_bilingual_file(const CProjectFile& project, const std::filesystem::path& path,
                          std::vector<TEXT_PAIR>& pairs, std::vector<MEMORY_TRIPLE>& records,
                          const BILINGUAL_FILE_READERS& readers, const IMPORT_ERROR_SINK& show_error);

}  // namespace qelt
