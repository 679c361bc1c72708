#pragma once
// The interface of a document processor as the data file that owns it uses it. Processors of
// every document kind implement it above this folder and register their factories here, so a
// project can rebuild the processor of a stored data file by its FILE_FORMAT_ID.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "project/translation_record.h"

namespace qelt {

class CDataFile;
class CLanguageSupport;

using FILE_FORMAT_ID = std::uint16_t;
inline constexpr FILE_FORMAT_ID FILE_FORMAT_TEXT = 1;
inline constexpr FILE_FORMAT_ID FILE_FORMAT_DOCX = 2;
inline constexpr FILE_FORMAT_ID FILE_FORMAT_XLSX = 3;
inline constexpr FILE_FORMAT_ID FILE_FORMAT_PPTX = 4;

inline bool is_file_format_id(std::uint16_t value) { return value >= FILE_FORMAT_TEXT && value <= FILE_FORMAT_PPTX; }

// What a split or merge changed on an open preview page, so that the page can be patched instead
// of rebuilt: a command ("combine" or "split") and its texts, the ids of the elements it replaces
// and their new HTML. A processor that leaves both empty has the page rebuilt.
struct PREVIEW_CHANGE {
    std::string command;
    std::vector<std::string> texts;

    bool operator==(const PREVIEW_CHANGE&) const = default;
};

// Import option bits, chosen in the import option dialogs and kept with the processor.
inline constexpr std::uint32_t IMPORT_DETECT_SOFT_RETURNS = 0x1;  // "检测软回车"
inline constexpr std::uint32_t IMPORT_KEEP_FORMAT = 0x2;          // "保持原文格式"
inline constexpr std::uint32_t IMPORT_BY_PARAGRAPH = 0x4;         // "按段落导入"
inline constexpr std::uint32_t IMPORT_BY_LINE = 0x8;              // "按行方式导入"
inline constexpr std::uint32_t IMPORT_FROM_CLIPBOARD = 0x1000;

// The export options the project window keeps between exports.
struct EXPORT_OPTIONS {
    std::uint8_t keep_source_when_empty = 0;  // "译文为空时保留原文"
    std::uint8_t omit_identical = 0;          // "省略相同的对照内容"
    std::string translation_prefix;           // before each translation of a sentence-bilingual export
    std::string translation_suffix;           // behind each translation of a bilingual export
};

// Export modes of export_file_ex.
inline constexpr int EXPORT_TRANSLATION = 0;          // "导出译文"
inline constexpr int EXPORT_PARAGRAPH_BILINGUAL = 1;  // "导出段落对照"
inline constexpr int EXPORT_SENTENCE_BILINGUAL = 2;   // "导出句子对照"

// Serves the files of a processor's preview page by name.
class CPreviewFileSystem {
public:
    virtual ~CPreviewFileSystem() = default;
    // Fills `data` and returns the MIME type, or null when the name is not served.
    virtual const char* read_file(std::vector<std::uint8_t>& /*data*/, std::string_view /*name*/,
                                  std::uint32_t /*value*/) {
        return nullptr;
    }
};

// A pair of a description and an extension for file dialogs.
struct FILE_FILTER {
    std::u16string description;
    std::u16string extension;
};

// Unit indices are 0-based; an index below 0 or not below the unit count is out of range, and
// every query answers it with an empty or false result.
class CFileFormatProcessor {
public:
    CFileFormatProcessor(CLanguageSupport* language, FILE_FORMAT_ID format_id)
        : language(language), format_id(format_id) {}
    virtual ~CFileFormatProcessor() = default;
    CFileFormatProcessor(const CFileFormatProcessor&) = delete;
    CFileFormatProcessor& operator=(const CFileFormatProcessor&) = delete;

    CLanguageSupport* language;  // the project's source language, not owned; may be null
    FILE_FORMAT_ID format_id;
    CDataFile* owner = nullptr;  // the data file holding the processor, not owned
    std::unique_ptr<CPreviewFileSystem> preview_storage = std::make_unique<CPreviewFileSystem>();

    // Reads and analyses the document and builds its units; an error text (empty on success) is
    // shown to the user under "导入文件".
    virtual std::string open_file(const std::filesystem::path& path, std::uint32_t& options) = 0;

    // Clears the vector and appends one new record per unit, ids from 1 in document order.
    virtual std::size_t get_segments(std::vector<CTranslationRecord>& records) = 0;
    // Restores the processor from its saved state at the position and moves the position past it.
    virtual bool load_state(const char* buffer, std::size_t end, std::size_t& position) = 0;
    // Steps the position over a saved state without building the document.
    virtual bool skip_state(const char* buffer, std::size_t end, std::size_t& position) = 0;
    virtual bool save_state(std::FILE* stream) = 0;
    // An independent processor with the same document, options and units, or null.
    virtual std::unique_ptr<CFileFormatProcessor> clone() const { return nullptr; }
    // The container in which the unit starts; two units share a paragraph when these are equal.
    virtual const void* get_unit_location(int unit) const = 0;
    virtual bool split_unit(int /*unit*/, std::size_t /*position*/, PREVIEW_CHANGE& /*change*/) { return false; }
    virtual bool merge_units(int /*unit*/, PREVIEW_CHANGE& /*change*/) { return false; }
    virtual bool can_merge_units(int /*unit*/) const { return false; }
    virtual bool can_split_unit(int /*unit*/, std::size_t /*position*/) const { return false; }
    // The unit's UTF-8 text without its codes.
    virtual std::string get_unit_text(int unit) const = 0;
    // Clears the vector and fills it with the unit's style codes in text order.
    virtual std::size_t get_unit_tags(std::vector<TAG_CODE>& tags, int /*unit*/) const {
        tags.clear();
        return 0;
    }
    // Builds what the preview needs on first use.
    virtual void prepare_preview_model() {}
    // The whole document as one UTF-8 HTML page.
    virtual std::string get_preview_html(std::uint32_t value) = 0;
    // The preview element range of the unit; empty when there is none.
    virtual std::string get_unit_element_id(int /*unit*/) const { return {}; }
    // The unit shown at a character offset of a preview element, or -1.
    virtual int find_unit_at(std::string_view /*element_id*/, std::size_t /*offset*/) const { return -1; }
    // Opens the clipboard's Unicode text, as the window read it, as the document.
    virtual std::string open_clipboard(std::u16string_view /*text*/, std::uint32_t& /*options*/) { return {}; }
    // Fills the text the window puts on the clipboard, built from one record per unit.
    virtual std::string copy_translation_to_clipboard(const std::vector<CTranslationRecord>& /*records*/,
                                                      const EXPORT_OPTIONS& /*options*/, std::u16string& /*text*/) {
        return {};
    }
    virtual bool supports_clipboard() const { return false; }
    virtual FILE_FILTER get_file_filter() const = 0;
    // Writes the translated document; an error text, empty on success.
    virtual std::string export_file(const std::filesystem::path& path, const EXPORT_OPTIONS& options) {
        return export_file_ex(path, options, EXPORT_TRANSLATION);
    }
    virtual std::string export_file_ex(const std::filesystem::path& path, const EXPORT_OPTIONS& options,
                                       int mode) = 0;

protected:
    // `get_segments` of processors whose units are numbered 0 … count − 1 in document order.
    std::size_t records_of_units(std::vector<CTranslationRecord>& records, std::size_t unit_count) const;
};

using FORMAT_PROCESSOR_FACTORY = std::unique_ptr<CFileFormatProcessor> (*)(CLanguageSupport* language);

// Installs the factory of one document kind (an empty factory removes it). The start-up list
// registers every processor before a project is read.
void register_format_processor_factory(FILE_FORMAT_ID format_id, FORMAT_PROCESSOR_FACTORY factory);

// A new empty processor of the kind, or null when the id is unknown or has no factory.
std::unique_ptr<CFileFormatProcessor> new_format_processor(FILE_FORMAT_ID format_id, CLanguageSupport* language);

}  // namespace qelt
