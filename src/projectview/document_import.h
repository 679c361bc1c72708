#pragma once
// The rules of the import commands without their windows: which kind a batch of chosen documents
// is, which option bits each option dialog's check boxes give, turning a batch into new data
// files, and a bilingual file's rows into one plain-text data file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "office/csv.h"
#include "project/file_format_processor.h"

namespace qelt {

class CDataFile;
class CLanguageSupport;

inline constexpr std::string_view IMPORT_FILES_CAPTION = "导入文件";
inline constexpr std::string_view IMPORT_CLIPBOARD_CAPTION = "导入剪贴板";
inline constexpr std::string_view MIXED_BATCH_MESSAGE = "批量导入需要选择同一种类型的文件。";
inline constexpr std::string_view IMPORT_FILES_FILTER = "所有文件(*.docx;*.xlsx;*.pptx;*.txt)";
inline constexpr std::string_view IMPORT_BILINGUAL_CAPTION = "导入双语文件";
inline constexpr std::string_view IMPORT_BILINGUAL_FILTER = "所有文件(*.csv;*.xlsx)";
// The source given to a bilingual row that has only a translation, so it still becomes a unit.
inline constexpr std::string_view EMPTY_SOURCE_MARK = "##EMPTY##";
// The name of the data file that a clipboard import makes.
inline constexpr std::u16string_view CLIPBOARD_FILE_NAME = u"Clipboard";

enum class IMPORT_KIND { none, word, excel, powerpoint, text };

// The kind of a document by the text after the last "." of its name, compared without case.
IMPORT_KIND import_kind_of(const std::filesystem::path& name);
FILE_FORMAT_ID format_of(IMPORT_KIND kind);

// The kind of a whole batch. A name of no known kind gives none and no message; names of two
// kinds give none with MIXED_BATCH_MESSAGE.
struct IMPORT_BATCH_KIND {
    IMPORT_KIND kind = IMPORT_KIND::none;
    std::string_view message;
};
IMPORT_BATCH_KIND classify_import_batch(const std::vector<std::filesystem::path>& names);

// One check box of an option dialog ("导入选项"): its control id, text and the bit it sets.
struct IMPORT_OPTION_BOX {
    int id;
    std::string_view text;
    std::uint32_t bit;
};
// The boxes of a kind's dialog in the order they are laid out (text: "检测软回车", "按段落导入" in
// the first row, "保持原文格式" in the second).
const std::vector<IMPORT_OPTION_BOX>& import_option_boxes(IMPORT_KIND kind);
// The bits of the ticked boxes, given by control id.
std::uint32_t import_option_word(IMPORT_KIND kind, const std::vector<int>& ticked_ids);

// Asked once per document when it cannot be opened: the processor's error text.
using IMPORT_ERROR_SINK = std::function<void(std::string_view message)>;

// Opens every document of the batch in order with one option word and returns a data file for
// each that yields units. A document that fails to open is reported and skipped; one without
// units, or of a kind without a processor, is skipped silently.
std::vector<std::unique_ptr<CDataFile>> import_documents(const std::filesystem::path& folder,
                                                         const std::vector<std::filesystem::path>& names,
                                                         IMPORT_KIND kind, std::uint32_t options,
                                                         CLanguageSupport* language, const IMPORT_ERROR_SINK& report);

// The data file of a clipboard text; null with the processor's error text, or null and no text
// when the text gives no unit.
std::unique_ptr<CDataFile> import_clipboard_text(std::u16string_view text, std::uint32_t options,
                                                 CLanguageSupport* language, std::string& error);

// Which reader a bilingual file needs, by its extension.
enum class BILINGUAL_READER { none, csv, xlsx };
BILINGUAL_READER bilingual_reader_of(const std::filesystem::path& path);

// The trimmed rows of a bilingual file, with their notes, through the reader its extension needs
// (a CSV file's text comes from `read_text`). A CSV line with one side empty is kept; a workbook
// row needs both. False with the reader's error text to show under kImportFileCaption, or false
// with an empty error when the user cancelled or no reader takes the file.
bool read_bilingual_units(std::vector<IMPORT_UNIT>& rows, const std::filesystem::path& path,
                         const TextFileReader& read_text, const BILINGUAL_DIRECTION& direction, std::string& error);

// The plain-text data file of bilingual rows: a row without source takes EMPTY_SOURCE_MARK, a row
// with neither source nor translation is left out.
// Null when no row gives a unit. The file is named by the bilingual file's full path.
std::unique_ptr<CDataFile> bilingual_data_file(const std::vector<IMPORT_UNIT>& rows, CLanguageSupport* language,
                                               const std::filesystem::path& path);

}  // namespace qelt
