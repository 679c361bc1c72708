/*
 * Moves translation memories between files and the project memory. An import picks a reader by
 * file extension, copies the project memory under a shared lock, lets the reader add its pairs to
 * that copy inside the task, and exchanges the copy with the original once the task has ended. An
 * export picks its writer the same way, builds the whole file in memory and writes it last.
 * Messages and questions go through the transfer UI, which inside a task collects them for the
 * window to show later.
 */
#include "projectview/memory_transfer.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/worker_pool.h"
#include "formats/excel/xlsx_bilingual.h"
#include "office/csv.h"
#include "platform/file_descriptor.h"
#include "project/file_imports.h"
#include "project/image_io.h"
#include "project/image_load_progress.h"
#include "project/project_file.h"
#include "project/text_file.h"
#include "project/word_codes.h"
#include "projectview/memory_transfer_task.h"

namespace qelt {

namespace {

constexpr IMPORT_REPORT kMemoryReport{"个记录到项目记忆库中。", kNoNewSentences, kImportMemoryCaption};

// The common last step of the readers: adding_started is called before the first pair is added, so
// the progress display leaves the reading stage even when the adding itself reports nothing. The
// add function receives the memory to fill, which in an import is the copy and not the project's
// own.
template <typename Add>
bool add_to_memory(CDynamicTMDatabase& memory, const MEMORY_TRANSFER_UI& ui, Add add) {
    if (ui.adding_started) ui.adding_started();
    return add_and_report(ui.files, kMemoryReport, [&] { return add(memory); });
}

// For readers that return an error text: a non-empty one is shown and ends the import before the
// memory is touched.
bool add_memory_records(CDynamicTMDatabase& memory, const MEMORY_TRANSFER_UI& ui, const std::string& error,
                        const std::vector<MEMORY_TRIPLE>& triples) {
    if (!error.empty()) {
        show_read_error(ui.files, error);
        return false;
    }
    return add_to_memory(memory, ui,
                         [&](CDynamicTMDatabase& into) { return add_imported_records(into, triples, ui.adding); });
}

bool add_memory_units(CDynamicTMDatabase& memory, const MEMORY_TRANSFER_UI& ui, const std::vector<TEXT_PAIR>& pairs) {
    return add_to_memory(memory, ui,
                         [&](CDynamicTMDatabase& into) { return add_imported_units(into, pairs, ui.adding); });
}

// Without a callback nobody can ask for a stop, so the answer is then false.
bool stop_requested(const MEMORY_TRANSFER_UI& ui) { return ui.stop_requested && ui.stop_requested(); }

// How a reader tells the task how far it got, and learns that the task was interrupted.
READ_STEP reading_step(const MEMORY_TRANSFER_UI& ui) {
    // The step holds ui by reference and must not outlive it. Returning false is what tells the
    // reader to give up.
    return [&ui](std::uint64_t done, std::uint64_t total) {
        if (ui.reading) ui.reading(done, total);
        return !stop_requested(ui);
    };
}

// The project memory as it stands, to be filled by a task while lookups and the memory page go on
// reading the original.
void copy_project_memory(CProjectFile& project, CDynamicTMDatabase& copy) {
    // A shared lock is enough, as the original is only read here; other readers go on, while
    // replace_project_memory has to wait.
    const std::shared_lock lock(project.memories_mutex);
    copy.assign(project.memory);
    // The flag travels with the copy because replace_project_memory writes it back: an import that
    // adds nothing must not lose the mark of earlier unsaved changes.
    copy.modified = project.memory.modified;
    // The copy's records are the memory's, so the memory search's index holds for them too.
    copy.word_index.adopt(project.memory.word_index);
}

// Swaps the filled copy in; the lock is held for the exchange only.
void replace_project_memory(CProjectFile& project, CDynamicTMDatabase& filled) {
    const std::unique_lock lock(project.memories_mutex);
    CDynamicTMDatabase& memory = project.memory;
    // Records hold word ids that mean something only with their own vocabularies, so all three are
    // exchanged under one lock. Afterwards the filled object holds the old memory, which the
    // caller frees.
    std::swap(memory.source_words, filled.source_words);
    std::swap(memory.target_words, filled.target_words);
    std::swap(memory.records, filled.records);
    memory.modified = filled.modified;
    // This index was made for the records that have just been swapped out.
    memory.search_index.reset();
    memory.word_index.adopt(filled.word_index);
}

// Freeing a memory of a million records takes the better part of a second, which the window
// thread does not wait for.
void free_on_worker(std::unique_ptr<CDynamicTMDatabase> memory) {
    release_on_worker(std::shared_ptr<CDynamicTMDatabase>(std::move(memory)));
}

// Written through a temporary file, so a failed export never leaves half a file or spoils an
// older one.
bool save_memory_bytes(const MEMORY_TRANSFER_UI& ui, const std::filesystem::path& path, bool built,
                       std::string_view bytes) {
    // The last look at the stop request before the file is touched. No message follows, since the
    // user asked for the stop.
    if (stop_requested(ui)) return false;
    // An image that could not be built is never written. The write gives back an error text, so
    // empty means success.
    if (built && platform::write_file_atomically(path, bytes).empty()) return true;
    ui.files.show_message(kSaveMemoryError, kExportMemoryCaption, MESSAGE_ICON::error);
    return false;
}

}  // namespace

// The reader hands its pairs to a callback, so the outcome of the adding comes back through the
// captured variable. It stays false when a stop request arrives between reading and adding; the
// import then returns false without an error message, although the file was read.
bool import_tm_from_tmx(CProjectFile& project, CDynamicTMDatabase& memory, const MEMORY_TRANSFER_UI& ui,
                        const std::filesystem::path& path) {
    std::string error;
    bool added = false;
    const auto add = [&](std::vector<TMX_TEXT_PAIR>&& pairs) {
        if (stop_requested(ui)) return;
        added = add_to_memory(memory, ui,
                              [&](CDynamicTMDatabase& into) { return into.add_pairs(std::move(pairs), ui.adding); });
    };
    if (!read_tmx_file_pairs(project, path, ui.choose_tmx_languages, add, error, reading_step(ui))) {
        show_read_error(ui.files, error);
        return false;
    }
    return added;
}

bool import_tm_from_qpm(CProjectFile& project, CDynamicTMDatabase& memory, const MEMORY_TRANSFER_UI& ui,
                        const std::filesystem::path& path) {
    std::vector<MEMORY_TRIPLE> triples;
    const std::string error = import_tm_file(project, path, triples, reading_step(ui));
    return add_memory_records(memory, ui, error, triples);
}

// Differs from the qpm import only in the reader; both give triples that take the same way into
// the memory.
bool import_tm_from_qtm(CProjectFile& project, CDynamicTMDatabase& memory, const MEMORY_TRANSFER_UI& ui,
                        const std::filesystem::path& path) {
    std::vector<MEMORY_TRIPLE> triples;
    const std::string error = import_qtm_file(project, path, triples, reading_step(ui));
    return add_memory_records(memory, ui, error, triples);
}

bool import_tm_from_csv(CProjectFile& project, CDynamicTMDatabase& memory, const MEMORY_TRANSFER_UI& ui,
                        const std::filesystem::path& path) {
    std::vector<TEXT_PAIR> pairs;
    std::string error;
    // The copy of the file fills the first half of the reading, the split of its records the second.
    const READ_STEP reading = reading_step(ui);
    const CImageLoadProgress progress(reading);
    const TextFileReader read_file = [&progress](std::string& out, const std::filesystem::path& file) {
        return load_text_file_with_progress(out, file, progress.copy_step());
    };
    if (!read_bilingual_text_file(pairs, path, read_file, bilingual_direction(project, ui.files), false, error,
                                  progress.after_copy_step())) {
        show_read_error(ui.files, error);
        return false;
    }
    return add_memory_units(memory, ui, pairs);
}

bool import_tm_from_xlsx(CProjectFile& project, CDynamicTMDatabase& memory, const MEMORY_TRANSFER_UI& ui,
                         const std::filesystem::path& path) {
    std::vector<TEXT_PAIR> pairs;
    std::string error;
    if (!read_bilingual_xlsx_file(pairs, path, bilingual_direction(project, ui.files), error, reading_step(ui))) {
        show_read_error(ui.files, error);
        return false;
    }
    return add_memory_units(memory, ui, pairs);
}

// Here the pairs go directly into add_pairs, as for TMX, and not through add_imported_units as for
// CSV and Excel. A false from the reader ends the import with nothing added.
bool import_tm_from_txt(CProjectFile& project, CDynamicTMDatabase& memory, const MEMORY_TRANSFER_UI& ui,
                        const std::filesystem::path& path) {
    std::string text;
    std::vector<CDynamicTMDatabase::TEXT_PAIR> pairs;
    if (!read_separated_text_pairs(project, ui.files, path, kImportMemoryCaption, text, pairs, reading_step(ui)))
        return false;
    return add_to_memory(memory, ui,
                         [&](CDynamicTMDatabase& into) { return into.add_pairs(std::move(pairs), ui.adding); });
}

// The lock covers only the export into a local copy. Serializing and writing work on that copy, so
// a slow disk does not hold up an import's exchange.
bool write_project_tm_file(CProjectFile& project, const MEMORY_TRANSFER_UI& ui, const std::filesystem::path& path) {
    CDynamicTMDatabase copy;
    {
        const std::shared_lock lock(project.memories_mutex);
        project.memory.export_to(copy);
    }
    // The copy gets its languages from the project, whose fields are the ones that count for the
    // file.
    copy.source_language = project.source_language;
    copy.target_language = project.target_language;
    std::string bytes;
    // The image is built as a string first, so a failure to build it is known before the target
    // file is touched.
    const bool built = image_bytes(bytes, [&](std::FILE* stream) { return copy.write(stream); });
    return save_memory_bytes(ui, path, built, bytes);
}

// The records are turned into text under the lock, because their word ids must be looked up in the
// vocabularies they belong to. The lock ends with the inner block, before the file is written.
// Plain text has no building step that reports failure, hence the fixed true for built.
bool write_project_tm_text(CProjectFile& project, const MEMORY_TRANSFER_UI& ui, const std::filesystem::path& path) {
    std::string bytes = "\xEF\xBB\xBF";
    {
        const std::shared_lock lock(project.memories_mutex);
        const CDynamicTMDatabase& memory = project.memory;
        std::string text;
        for (const CDynamicTMDatabase::CSentenceRecord& record : memory.records) {
            join_word_ids(memory.source_words, text, record.source);
            bytes += text;
            bytes += '\t';
            join_word_ids(memory.target_words, text, record.target);
            bytes += text;
            bytes += "\r\n";
        }
    }
    return save_memory_bytes(ui, path, true, bytes);
}

// The extension comes without its dot and in lower case: "Memory.TMX" gives "tmx" and so the TMX
// reader. Callers must check for null before starting a task.
MEMORY_IMPORTER memory_importer_for(const std::filesystem::path& path) {
    const std::string extension = lower_case_extension(path);
    if (extension == "tmx") return import_tm_from_tmx;
    if (extension == "qpm") return import_tm_from_qpm;
    if (extension == "qtm") return import_tm_from_qtm;
    if (extension == "csv") return import_tm_from_csv;
    if (extension == "xlsx") return import_tm_from_xlsx;
    if (extension == "txt") return import_tm_from_txt;
    return nullptr;
}

MEMORY_EXPORTER memory_exporter_for(const std::filesystem::path& path) {
    const std::string extension = lower_case_extension(path);
    if (extension == "qpm") return write_project_tm_file;
    if (extension == "txt") return write_project_tm_text;
    return nullptr;
}

bool import_memory_file(CProjectFile& project, const MEMORY_TRANSFER_UI& ui, const std::filesystem::path& path,
                        MEMORY_IMPORTER importer) {
    auto filled = std::make_unique<CDynamicTMDatabase>();
    bool result = false;
    const auto read_and_add = [&](const MEMORY_TRANSFER_UI& task_ui) {
        // The work can run more than once, as a question put off by the first run repeats it from
        // the start. Clearing and copying again keeps the pairs of a broken-off run out of the
        // next one.
        filled->clear();
        copy_project_memory(project, *filled);
        result = importer(project, *filled, task_ui, path);
        // Called through the window's ui, because the task's own ui leaves this callback empty. It
        // sees the filled copy before the exchange.
        if (result && ui.imported) ui.imported(*filled);
    };
    const CTransferBusyCursor busy(ui.files);
    // The last function runs after the task, on the caller's thread. It checks result itself
    // because it is also called when the reader failed. The result is read again after the call,
    // so that true needs both a task that ran to its end and a reader that succeeded.
    const bool imported = run_transfer_task(ui, kImportMemoryCaption, read_and_add, [&] {
        if (!result) return;
        replace_project_memory(project, *filled);
        // As after opening: the import is done once its records are in, and the memory search's
        // index of them follows to the side.
        project.build_memory_search_index();
    }) && result;
    // Now the memory the import replaced, or the unused copy of the project memory.
    free_on_worker(std::move(filled));
    return imported;
}

bool import_project_tm(CProjectFile& project, const MEMORY_TRANSFER_UI& ui) {
    const FILE_QUESTION question{std::string(kImportMemoryCaption),
                                 "TMX",
                                 {{"所有文件(*.tmx;*.qpm;*.qtm;*.xlsx;*.txt;*.csv)", "*.tmx;*.qpm;*.qtm;*.xlsx;*.txt;*.csv"}}};
    std::filesystem::path path;
    if (!ui.files.choose_open_file(question, path)) return false;
    const MEMORY_IMPORTER importer = memory_importer_for(path);
    // A name without a known extension ends the command quietly, before any task starts.
    return importer != nullptr && import_memory_file(project, ui, path, importer);
}

bool export_project_tm(CProjectFile& project, const MEMORY_TRANSFER_UI& ui) {
    const FILE_QUESTION question{std::string(kExportMemoryCaption), "qpm", {{"记忆库文件(*.qpm)", "*.qpm"}}};
    std::filesystem::path path;
    if (!ui.files.choose_save_file(question, path)) return false;
    // The dialog's filter offers only qpm, but the writer follows the path that comes back, so one
    // ending in ".txt" gives the text export.
    const MEMORY_EXPORTER exporter = memory_exporter_for(path);
    if (exporter == nullptr) return false;
    bool written = false;
    const CTransferBusyCursor busy(ui.files);
    // Both values are needed: a writer that throws leaves written false, while run_transfer_task
    // still returns true because the task itself came to its end. The exchange step is empty, as
    // an export changes nothing in the project.
    return run_transfer_task(
               ui, kExportMemoryCaption,
               [&](const MEMORY_TRANSFER_UI& task_ui) { written = exporter(project, task_ui, path); }, {}) &&
           written;
}

}  // namespace qelt
