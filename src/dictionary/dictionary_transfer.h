#pragma once
// The import and export commands of the project dictionary: the program's own ".qpd" files, the
// older ".dic" files, Excel workbooks, CSV and separator-delimited text in; ".qpd" files and
// tab-separated text out. The window that runs a command lends it the file dialogs, the message
// boxes, the separator question and the wait cursor, so the commands run without a window in tests.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/task_runner.h"
#include "office/csv.h"
#include "project/dictionary_database.h"

namespace qelt {

class CProjectFile;

inline constexpr std::string_view kImportDictionaryCaption = "导入词典";
inline constexpr std::string_view kExportDictionaryCaption = "导出词典";
inline constexpr std::string_view kImportResultCaption = "导入词典文件";
inline constexpr std::string_view kNoNewWords = "文件中没有新词汇。";
inline constexpr std::string_view kBadDicFile = "不正确的DIC文件。";
inline constexpr std::string_view kSaveDictionaryError = "保存词典文件出错。";

enum class MESSAGE_ICON { information, error };

// One file-type entry of a file dialog: its description and its patterns separated by ';'.
using FILE_TYPE = std::pair<std::string, std::string>;

struct FILE_QUESTION {
    std::string title;
    std::string default_extension;
    std::vector<FILE_TYPE> types;
};

// Where the column of the source text lies in a delimited text file.
enum class SOURCE_POSITION { automatic = 0, source_first = 1, translation_first = -1 };

struct DICTIONARY_TRANSFER_UI {
    // Each sets the path and returns true, or returns false when the user cancels.
    std::function<bool(const FILE_QUESTION&, std::filesystem::path&)> choose_open_file;
    std::function<bool(const FILE_QUESTION&, std::filesystem::path&)> choose_save_file;
    std::function<void(std::string_view text, std::string_view caption, MESSAGE_ICON icon)> show_message;
    // Shows the proposal and returns true with the user's separator, last-occurrence flag and
    // position, or false when the user cancels.
    std::function<bool(std::string& separator, bool& last_occurrence, SOURCE_POSITION& position)> ask_separator;
    // Asked when the columns of a workbook or CSV file cannot be recognised; may be empty.
    std::function<DIRECTION_CHOICE()> choose_direction;
    // Shows (true) or takes away (false) the wait cursor; may be empty.
    std::function<void(bool busy)> set_busy;
};

// Shows the wait cursor for as long as it lives.
class CTransferBusyCursor {
public:
    explicit CTransferBusyCursor(const DICTIONARY_TRANSFER_UI& ui);
    ~CTransferBusyCursor();
    CTransferBusyCursor(const CTransferBusyCursor&) = delete;
    CTransferBusyCursor& operator=(const CTransferBusyCursor&) = delete;

private:
    const DICTIONARY_TRANSFER_UI& ui_;
};

// What an import tells once it has added its entries: "新增了" + count + added_suffix, or
// nothing_new when none was new; both under the caption with the information icon.
struct IMPORT_REPORT {
    std::string_view added_suffix;
    std::string_view nothing_new;
    std::string_view caption;
};

// Runs add under the wait cursor, reports the number it returns and gives true.
bool add_and_report(const DICTIONARY_TRANSFER_UI& ui, const IMPORT_REPORT& report,
                    const std::function<std::size_t()>& add);
// Shows a reader's error under kImportFileCaption; an empty error (the user cancelled) shows nothing.
void show_read_error(const DICTIONARY_TRANSFER_UI& ui, std::string_view error);
// The project's languages with the window's direction question, for the bilingual readers.
BILINGUAL_DIRECTION bilingual_direction(const CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui);
// The text after the name's last "." in lower case; empty without one.
std::string lower_case_extension(const std::filesystem::path& path);

// The lines of a delimited text file cut at the separator the user confirms into pairs in the
// project's direction, pointing into text. When the file cannot be read, holds no line, the user
// cancels or no pair results, shows why the file cannot be read or "没有可导入的内容。" under the
// caption and returns false. `reading` follows the read of the file as load_text_file tells it.
bool read_separated_text_pairs(const CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui,
                               const std::filesystem::path& path, std::string_view caption, std::string& text,
                               std::vector<std::pair<std::string_view, std::string_view>>& pairs,
                               const READ_STEP& reading = {});

using DICTIONARY_TRANSFER = bool (*)(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui,
                                     const std::filesystem::path& path);

// Asks for a file and merges its entries into the project dictionary; true when an importer ran
// to its result message, so the caller reloads its view of the dictionary.
bool import_project_dictionary(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui);
// Asks for a file and writes the project dictionary to it; true when a file was written.
bool export_project_dictionary(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui);

// The importer for a file name's extension (compared without case); null for names that no
// importer reads, "xml" and "tbx" included.
DICTIONARY_TRANSFER dictionary_importer_for(const std::filesystem::path& path);
// The exporter for "txt" or "qpd"; null otherwise.
DICTIONARY_TRANSFER dictionary_exporter_for(const std::filesystem::path& path);

bool import_qpd_dictionary(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui, const std::filesystem::path& path);
bool import_dic_dictionary(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui, const std::filesystem::path& path);
bool import_xlsx_dictionary(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui, const std::filesystem::path& path);
bool import_txt_dictionary(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui, const std::filesystem::path& path);
bool import_csv_dictionary(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui, const std::filesystem::path& path);
bool export_qpd_dictionary(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui, const std::filesystem::path& path);
bool export_txt_dictionary(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui, const std::filesystem::path& path);

// An older ".dic" dictionary: "DICT", u32 version 256, two u32 left alone, a counted list of
// NUL-terminated UTF-16LE words (id k for the k-th, id 0 reserved), then a counted list of
// entries: u16 flags (bit 15 marks a term), u16 left alone, u16 id count, the u32 word ids of the
// source (0 stands for a space), and the NUL-terminated UTF-16LE translation and note.
class CLegacyDicFile {
public:
    struct ENTRY {
        std::uint16_t flags = 0;
        std::uint16_t unused = 0;
        std::vector<std::uint32_t> ids;
        std::u16string translation;
        std::u16string note;
    };

    // Reads the image; returns the message to show, empty on success. Bytes after the last
    // entry are ignored.
    std::string parse(std::string_view image);

    // The source of an entry: the words of its ids, an id without a word giving one space.
    std::u16string source_text(const ENTRY& entry) const;

    std::uint32_t header_values[2] = {0, 0};
    std::vector<std::u16string> words;  // element 0 is the reserved id
    std::vector<ENTRY> entries;
};

// The entries of a ".dic" file with a source and a translation, as records in the project's
// direction (judged from the languages of the two sides). Shows its own messages.
bool read_legacy_dic_file(const DICTIONARY_TRANSFER_UI& ui, const CProjectFile& project,
                          const std::filesystem::path& path, std::vector<DICTIONARY_IMPORT_ITEM>& records);

}  // namespace qelt
