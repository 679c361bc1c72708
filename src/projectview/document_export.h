#pragma once
// The export commands' work that needs no window: the bilingual CSV file of a data file, the list
// of its untranslated sentences as a new document, and the name proposed for an exported document.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "project/file_format_processor.h"
#include "project/translation_record.h"

namespace qelt {

class CDataFile;
class CLanguageSupport;

inline constexpr std::string_view EXPORT_FILE_CAPTION = "导出文件";
inline constexpr std::string_view EXPORT_BILINGUAL_CAPTION = "导出双语文件";
inline constexpr std::string_view EXPORT_BILINGUAL_FILTER = "csv文件(*.csv)";
inline constexpr std::string_view EXPORT_CLIPBOARD_CAPTION = "导出剪贴板";
inline constexpr std::string_view EXPORT_UNTRANSLATED_CAPTION = "导出未翻译句子";
inline constexpr std::string_view UNTRANSLATED_FILE_NAME = "未翻译句子";
inline constexpr std::string_view NO_UNTRANSLATED_MESSAGE = "没有未翻译的句子。";
inline constexpr std::string_view BILINGUAL_CREATE_ERROR = "建立双语文件出错。";
inline constexpr std::string_view BILINGUAL_WRITE_ERROR = "保存双语文件出错。";

// Translated: a target text, target codes, or the source standing as the translation.
bool is_translated(const CTranslationRecord& record);

// The bytes of the bilingual CSV file: a UTF-8 byte-order mark, then per record its source, its
// translation (the source when it stands as the translation without codes) and, when it has one,
// its note, each line ended by LF.
std::string bilingual_csv_image(const std::vector<CTranslationRecord>& records);

// Writes the bilingual CSV file through a temporary file renamed over the target, so a failure
// leaves any earlier file whole. Empty on success, else BILINGUAL_CREATE_ERROR or
// BILINGUAL_WRITE_ERROR.
std::string write_bilingual_csv(const std::filesystem::path& path, const std::vector<CTranslationRecord>& records);

// The distinct sources of the untranslated records in ascending byte order.
std::vector<std::string> untranslated_sources(const std::vector<CTranslationRecord>& records);

// A plain-text document with one unit per source, named as given; null when there is none.
std::unique_ptr<CDataFile> untranslated_data_file(const std::vector<std::string>& sources, CLanguageSupport* language,
                                                  std::u16string name);

// Which choices of the export dialog a document kind can use: text all of them; Word and Excel
// neither keeping the source of empty translations nor the sentence comparison; PowerPoint only
// the translated document.
struct EXPORT_CHOICES {
    bool keep_source_when_empty = true;
    bool omit_identical = true;
    bool paragraph_bilingual = true;
    bool sentence_bilingual = true;
};
EXPORT_CHOICES export_choices(FILE_FORMAT_ID format);

// The name proposed for an exported document: the data file's name up to its last "." and "_".
std::u16string proposed_export_name(std::u16string_view file_name);

}  // namespace qelt
