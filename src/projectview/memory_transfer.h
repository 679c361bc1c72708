#pragma once
// The import and export commands of the project memory: TMX, the program's own ".qpm" and older
// ".qtm" memories, CSV, Excel workbooks and separator-delimited text in; ".qpm" files and
// tab-separated text out. Like the dictionary commands they borrow the window's file dialogs,
// message boxes, separator and direction questions and wait cursor, so they run without a window
// in tests. Reading, adding and writing run as a task of the window (memory_transfer_task.h): an
// import fills a copy of the project memory, which the window thread swaps in when the task has
// returned, so no task holds the memory locked against the lookups and the memory page.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "base/task_runner.h"
#include "dictionary/dictionary_transfer.h"
#include "project/tmx_import.h"

namespace qelt {

class CDynamicTMDatabase;
class CProjectFile;

inline constexpr std::string_view kImportMemoryCaption = "导入记忆库";
inline constexpr std::string_view kExportMemoryCaption = "导出记忆库";
inline constexpr std::string_view kNoNewSentences = "文件中没有新句子。";
inline constexpr std::string_view kSaveMemoryError = "保存记忆库文件出错。";

struct MEMORY_TRANSFER_UI {
    DICTIONARY_TRANSFER_UI files;
    // Asked when a TMX file's language codes do not tell which are the project's languages.
    TmxLanguageChooser choose_tmx_languages;
    // Runs a command's reading, adding or writing away from the window thread under the caption
    // and returns whether it ran to its end (false: the user interrupted it); empty: in place.
    std::function<bool(std::string_view caption, const CTaskRunner::TASK& task)> run_task;
    // Inside that task: whether the user asked it to stop; may be empty.
    std::function<bool()> stop_requested;
    // Inside that task: the file is read and its pairs go into the memory now (the progress
    // window's bar stands half way); may be empty.
    std::function<void()> adding_started;
    // Inside that task: how far the reading of the file (from any of its threads) and then the
    // adding of its pairs have come, each as done out of a total; either may be empty.
    using STAGE_PROGRESS = std::function<void(std::uint64_t done, std::uint64_t total)>;
    STAGE_PROGRESS reading;
    STAGE_PROGRESS adding;
    // Inside an import's task, once the memory that replaces the project memory is filled: what
    // the window shows of it is prepared here, off the window thread; may be empty.
    std::function<void(const CDynamicTMDatabase& filled)> imported;
};

// Adds the file's pairs to `memory`, which the caller holds alone.
using MEMORY_IMPORTER = bool (*)(CProjectFile& project, CDynamicTMDatabase& memory, const MEMORY_TRANSFER_UI& ui,
                                 const std::filesystem::path& path);
using MEMORY_EXPORTER = bool (*)(CProjectFile& project, const MEMORY_TRANSFER_UI& ui,
                                 const std::filesystem::path& path);

// Asks for a file and adds its pairs to the project memory; true when a reader succeeded (also
// when nothing was new), so the caller reloads its view of the memory.
bool import_project_tm(CProjectFile& project, const MEMORY_TRANSFER_UI& ui);
// Asks for a file and writes the project memory to it; true when a file was written.
bool export_project_tm(CProjectFile& project, const MEMORY_TRANSFER_UI& ui);

// Reads the file with the importer into a copy of the project memory as the window's task and
// swaps the copy in when the task ran to its end; an interrupted import changes nothing.
bool import_memory_file(CProjectFile& project, const MEMORY_TRANSFER_UI& ui, const std::filesystem::path& path,
                        MEMORY_IMPORTER importer);

// The importer for a file name's extension (compared without case): tmx, qpm, qtm, csv, xlsx,
// txt; null for any other name.
MEMORY_IMPORTER memory_importer_for(const std::filesystem::path& path);
// The writer for "qpm" or "txt"; null otherwise.
MEMORY_EXPORTER memory_exporter_for(const std::filesystem::path& path);

bool import_tm_from_tmx(CProjectFile& project, CDynamicTMDatabase& memory, const MEMORY_TRANSFER_UI& ui,
                        const std::filesystem::path& path);
bool import_tm_from_qpm(CProjectFile& project, CDynamicTMDatabase& memory, const MEMORY_TRANSFER_UI& ui,
                        const std::filesystem::path& path);
bool import_tm_from_qtm(CProjectFile& project, CDynamicTMDatabase& memory, const MEMORY_TRANSFER_UI& ui,
                        const std::filesystem::path& path);
bool import_tm_from_csv(CProjectFile& project, CDynamicTMDatabase& memory, const MEMORY_TRANSFER_UI& ui,
                        const std::filesystem::path& path);
bool import_tm_from_xlsx(CProjectFile& project, CDynamicTMDatabase& memory, const MEMORY_TRANSFER_UI& ui,
                         const std::filesystem::path& path);
bool import_tm_from_txt(CProjectFile& project, CDynamicTMDatabase& memory, const MEMORY_TRANSFER_UI& ui,
                        const std::filesystem::path& path);
// A ".qpm" image of the memory with vocabularies of only the words in use. Neither writer touches
// the file when the task was asked to stop before it was written.
bool write_project_tm_file(CProjectFile& project, const MEMORY_TRANSFER_UI& ui, const std::filesystem::path& path);
// UTF-8 with byte-order mark, one "source TAB target CR LF" line per record.
bool write_project_tm_text(CProjectFile& project, const MEMORY_TRANSFER_UI& ui, const std::filesystem::path& path);

}  // namespace qelt
