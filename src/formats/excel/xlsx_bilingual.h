#pragma once
// Bilingual workbooks: source texts in column A of the first sheet and their translations in
// column B (notes in C), each cell taken as the preview shows it, so numbers come out formatted.
// The Excel twins of the CSV readers, with the same messages.

#include <filesystem>
#include <string>
#include <vector>

#include "base/task_runner.h"
#include "office/csv.h"
#include "text/text_pair.h"

namespace qelt {

// The rows with texts in A and B, untrimmed, in source-target order. False with an error text to
// show under kImportFileCaption, or false with an empty error when the user cancelled the question
// about the direction. `reading` follows the copy of the file, then the cells of the sheet; when it
// asks to stop, the read ends there and fails.
bool read_bilingual_xlsx_file(std::vector<TEXT_PAIR>& pairs, const std::filesystem::path& path,
                              const BILINGUAL_DIRECTION& direction, std::string& error,
                              const READ_STEP& reading = {});

// The same rows trimmed, each with the trimmed text of column C as its note (empty without one).
bool read_bilingual_xlsx_records(std::vector<IMPORT_UNIT>& records, const std::filesystem::path& path,
                                 const BILINGUAL_DIRECTION& direction, std::string& error);

}  // namespace qelt
