#include "projectview/memory_transfer.h"

#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "formats/excel/xlsx_bilingual.h"
#include "office/csv.h"
#include "platform/file_descriptor.h"
#include "project/file_imports.h"
#include "project/image_io.h"
#include "project/project_file.h"
#include "project/text_file.h"
#include "project/word_codes.h"

namespace qelt {

namespace {

constexpr IMPORT_REPORT kMemoryReport{"个记录到项目记忆库中。", kNoNewSentences, kImportMemoryCaption};

// Lookups of open documents read the project memory on their own threads while it grows.
template <typename Add>
bool add_to_memory(CProjectFile& project, const MEMORY_TRANSFER_UI& ui, Add add) {
    return add_and_report(ui.files, kMemoryReport, [&] {
        const std::unique_lock lock(project.memories_mutex);
        return add(project.memory);
    });
}

bool add_memory_records(CProjectFile& project, const MEMORY_TRANSFER_UI& ui, const std::string& error,
                        const std::vector<MEMORY_TRIPLE>& triples) {
    if (!error.empty()) {
        show_read_error(ui.files, error);
        return false;
    }
    return add_to_memory(project, ui,
                         [&](CDynamicTMDatabase& memory) { return add_imported_records(memory, triples); });
}

bool add_memory_units(CProjectFile& project, const MEMORY_TRANSFER_UI& ui, const std::vector<TEXT_PAIR>& pairs) {
    return add_to_memory(project, ui, [&](CDynamicTMDatabase& memory) { return add_imported_units(memory, pairs); });
}

// Written through a temporary file, so a failed export never leaves half a file or spoils an
// older one.
bool save_memory_bytes(const MEMORY_TRANSFER_UI& ui, const std::filesystem::path& path, bool built,
                       std::string_view bytes) {
    if (built && platform::write_file_atomically(path, bytes).empty()) return true;
    ui.files.show_message(kSaveMemoryError, kExportMemoryCaption, MESSAGE_ICON::error);
    return false;
}

}  // namespace

bool import_tm_from_tmx(CProjectFile& project, const MEMORY_TRANSFER_UI& ui, const std::filesystem::path& path) {
    std::string error;
    bool added = false;
    const auto add = [&](std::vector<TMX_TEXT_PAIR>&& pairs) {
        added = add_to_memory(project, ui, [&](CDynamicTMDatabase& memory) { return memory.add_pairs(std::move(pairs)); });
    };
    if (!read_tmx_file_pairs(project, path, ui.choose_tmx_languages, add, error)) {
        show_read_error(ui.files, error);
        return false;
    }
    return added;
}

bool import_tm_from_qpm(CProjectFile& project, const MEMORY_TRANSFER_UI& ui, const std::filesystem::path& path) {
    std::vector<MEMORY_TRIPLE> triples;
    const std::string error = import_tm_file(project, path, triples);
    return add_memory_records(project, ui, error, triples);
}

bool import_tm_from_qtm(CProjectFile& project, const MEMORY_TRANSFER_UI& ui, const std::filesystem::path& path) {
    std::vector<MEMORY_TRIPLE> triples;
    const std::string error = import_qtm_file(project, path, triples);
    return add_memory_records(project, ui, error, triples);
}

bool import_tm_from_csv(CProjectFile& project, const MEMORY_TRANSFER_UI& ui, const std::filesystem::path& path) {
    std::vector<TEXT_PAIR> pairs;
    std::string error;
    if (!read_bilingual_text_file(pairs, path, load_text_file, bilingual_direction(project, ui.files), false, error)) {
        show_read_error(ui.files, error);
        return false;
    }
    return add_memory_units(project, ui, pairs);
}

bool import_tm_from_xlsx(CProjectFile& project, const MEMORY_TRANSFER_UI& ui, const std::filesystem::path& path) {
    std::vector<TEXT_PAIR> pairs;
    std::string error;
    bool read = false;
    {
        const CTransferBusyCursor busy(ui.files);
        read = read_bilingual_xlsx_file(pairs, path, bilingual_direction(project, ui.files), error);
    }
    if (!read) {
        show_read_error(ui.files, error);
        return false;
    }
    return add_memory_units(project, ui, pairs);
}

bool import_tm_from_txt(CProjectFile& project, const MEMORY_TRANSFER_UI& ui, const std::filesystem::path& path) {
    std::string text;
    std::vector<CDynamicTMDatabase::TEXT_PAIR> pairs;
    if (!read_separated_text_pairs(project, ui.files, path, kImportMemoryCaption, text, pairs)) return false;
    return add_to_memory(project, ui, [&](CDynamicTMDatabase& memory) { return memory.add_pairs(std::move(pairs)); });
}

bool write_project_tm_file(CProjectFile& project, const MEMORY_TRANSFER_UI& ui, const std::filesystem::path& path) {
    CDynamicTMDatabase copy;
    {
        const std::shared_lock lock(project.memories_mutex);
        project.memory.export_to(copy);
    }
    copy.source_language = project.source_language;
    copy.target_language = project.target_language;
    std::string bytes;
    const bool built = image_bytes(bytes, [&](std::FILE* stream) { return copy.write(stream); });
    return save_memory_bytes(ui, path, built, bytes);
}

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

MEMORY_TRANSFER memory_importer_for(const std::filesystem::path& path) {
    const std::string extension = lower_case_extension(path);
    if (extension == "tmx") return import_tm_from_tmx;
    if (extension == "qpm") return import_tm_from_qpm;
    if (extension == "qtm") return import_tm_from_qtm;
    if (extension == "csv") return import_tm_from_csv;
    if (extension == "xlsx") return import_tm_from_xlsx;
    if (extension == "txt") return import_tm_from_txt;
    return nullptr;
}

MEMORY_TRANSFER memory_exporter_for(const std::filesystem::path& path) {
    const std::string extension = lower_case_extension(path);
    if (extension == "qpm") return write_project_tm_file;
    if (extension == "txt") return write_project_tm_text;
    return nullptr;
}

bool import_project_tm(CProjectFile& project, const MEMORY_TRANSFER_UI& ui) {
    const FILE_QUESTION question{std::string(kImportMemoryCaption),
                                 "TMX",
                                 {{"所有文件(*.tmx;*.qpm;*.qtm;*.xlsx;*.txt;*.csv)", "*.tmx;*.qpm;*.qtm;*.xlsx;*.txt;*.csv"}}};
    std::filesystem::path path;
    if (!ui.files.choose_open_file(question, path)) return false;
    const MEMORY_TRANSFER importer = memory_importer_for(path);
    return importer != nullptr && importer(project, ui, path);
}

bool export_project_tm(CProjectFile& project, const MEMORY_TRANSFER_UI& ui) {
    const FILE_QUESTION question{std::string(kExportMemoryCaption), "qpm", {{"记忆库文件(*.qpm)", "*.qpm"}}};
    std::filesystem::path path;
    if (!ui.files.choose_save_file(question, path)) return false;
    const MEMORY_TRANSFER exporter = memory_exporter_for(path);
    if (exporter == nullptr) return false;
    const CTransferBusyCursor busy(ui.files);
    return exporter(project, ui, path);
}

}  // namespace qelt
