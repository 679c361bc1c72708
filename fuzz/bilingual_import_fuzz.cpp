// Imports arbitrary bytes as a bilingual file into a plain-text data file, as the project window's
// "导入双语文件" does, and writes the project that holds it. Bytes that open like a zip archive go
// through the workbook reader (from a file, which it needs), all others through the CSV reader.

#include "office/csv.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "projectview/document_import.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const qelt::TextFileReader reader = [&text](std::string& out, const std::filesystem::path&) {
        out = text;
        return std::string();
    };
    qelt::BILINGUAL_DIRECTION direction;
    direction.source_language = 2;
    direction.target_language = 1;
    direction.detect_languages = [](const std::vector<qelt::TEXT_PAIR>&) { return std::pair<qelt::LANGUAGE_ID, qelt::LANGUAGE_ID>{0, 0}; };
    direction.choose_direction = [size] { return size % 2 ? qelt::DIRECTION_CHOICE::source_first : qelt::DIRECTION_CHOICE::target_first; };
    const bool workbook = text.starts_with("PK");
    const std::string path = workbook ? "/tmp/qelt-fuzz-bilingual-" + std::to_string(::getpid()) + ".xlsx" : "fuzz.csv";
    if (workbook) std::ofstream(path, std::ios::binary) << text;
    std::vector<qelt::IMPORT_UNIT> rows;
    std::string error;
    const bool read = qelt::read_bilingual_units(rows, path, reader, direction, error);
    if (workbook) std::remove(path.c_str());
    if (!read) return 0;
    std::unique_ptr<qelt::CDataFile> file = qelt::bilingual_data_file(rows, nullptr, path);
    if (!file) return 0;
    auto project = qelt::new_project_file(qelt::PROJECT_TRANSLATION, 2, 1);
    project->root.add_child(std::move(file));
    std::string image;
    qelt::project_image(*project, qelt::PROJECT_TRANSLATION, image);
    return 0;
}
