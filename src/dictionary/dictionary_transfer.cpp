/*
 * Moves dictionary entries between a project and files of several formats, chosen by file
 * extension. An import first reads the file into records or pairs, then adds them to the project
 * dictionary in one edit and reports how many were new. An export works from a snapshot of the
 * dictionary, builds the output in memory and writes it atomically. Questions, messages and the
 * busy state all go through DICTIONARY_TRANSFER_UI, and the readers show their own errors, so a
 * caller that gets false has nothing more to report.
 */
#include "dictionary/dictionary_transfer.h"

#include <string>

#include "formats/excel/xlsx_bilingual.h"
#include "platform/file_descriptor.h"
#include "platform/mapped_file.h"
#include "project/file_imports.h"
#include "project/image_io.h"
#include "project/image_load_progress.h"
#include "project/project_file.h"
#include "project/text_file.h"
#include "text/bilingual_detection.h"
#include "textcore/line_splitting.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

constexpr std::string_view kDicMagic = "DICT";
constexpr std::uint32_t kDicVersion = 256;
// The one bit of an entry's flags that an import of this format carries over.
constexpr std::uint16_t kTermFlag = 0x8000;
// flags, the u16 left alone, the id count, and the NULs of translation and note.
constexpr std::size_t kMinDicEntrySize = 3 * sizeof(std::uint16_t) + 2 * sizeof(char16_t);

void show_error(const DICTIONARY_TRANSFER_UI& ui, std::string_view text, std::string_view caption) {
    ui.show_message(text, caption, MESSAGE_ICON::error);
}

// The first text follows the count: five new entries are reported as "新增了5个词条到词典中。".
constexpr IMPORT_REPORT kDictionaryReport{"个词条到词典中。", kNoNewWords, kImportResultCaption};

LANGUAGE_PAIR project_languages(const CProjectFile& project) {
    return {project.source_language, project.target_language};
}

// Reads a u32 count of items that take at least unit_size bytes each, refusing a count the bytes
// left cannot hold before anything is sized by it.
bool read_count(CImageReader& reader, std::uint32_t& count, std::size_t unit_size) {
    return reader.read(count) && reader.can_hold(count, unit_size);
}

// Reads one entry in file order: flags, a u16, the id count, the ids, then translation and note.
// The reader and read_nul_terminated share `position`, so each goes on where the one before
// stopped, and the calls cannot be reordered.
bool read_dic_entry(std::string_view image, std::size_t& position, CLegacyDicFile::ENTRY& entry) {
    CImageReader reader(image.data(), image.size(), position);
    std::uint16_t id_count = 0;
    if (!reader.read(entry.flags) || !reader.read(entry.unused) || !reader.read(id_count) ||
        !reader.can_hold(id_count, sizeof(std::uint32_t)))
        return false;
    entry.ids.resize(id_count);
    // The results need no check: can_hold has already confirmed the bytes for all ids, for example
    // 12 bytes for an id count of 3.
    for (std::uint32_t& id : entry.ids) reader.read(id);
    return read_nul_terminated(image, position, entry.translation) && read_nul_terminated(image, position, entry.note);
}

}  // namespace

// The constructor and destructor form a pair, so the busy state ends on every way out of the
// scope, including an exception. A UI without set_busy is accepted.
CTransferBusyCursor::CTransferBusyCursor(const DICTIONARY_TRANSFER_UI& ui) : ui_(ui) {
    if (ui_.set_busy) ui_.set_busy(true);
}

CTransferBusyCursor::~CTransferBusyCursor() {
    if (ui_.set_busy) ui_.set_busy(false);
}

// Runs `add` and tells the user the count it returns. The result is true even when nothing was
// new, since the import itself went through; false is left to the steps before it.
bool add_and_report(const DICTIONARY_TRANSFER_UI& ui, const IMPORT_REPORT& report,
                    const std::function<std::size_t()>& add) {
    std::size_t added = 0;
    {
        // The inner scope ends the busy state before the message appears, so the user does not
        // answer it under a busy cursor.
        const CTransferBusyCursor busy(ui);
        added = add();
    }
    const std::string text =
        added == 0 ? std::string(report.nothing_new) : "新增了" + std::to_string(added) + std::string(report.added_suffix);
    ui.show_message(text, report.caption, MESSAGE_ICON::information);
    return true;
}

// Adds to a copy of the project dictionary, published when something was added.
bool add_to_dictionary_and_report(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui,
                                  const std::function<std::size_t(CDynamicDictionaryDatabase&)>& add) {
    return add_and_report(ui, kDictionaryReport, [&] {
        // The callback of edit can only return whether something changed, so the count leaves
        // through this variable.
        std::size_t added = 0;
        project.dictionary.edit([&](CDynamicDictionaryDatabase& dictionary) {
            added = add(dictionary);
            return added != 0;
        });
        return added;
    });
}

void show_read_error(const DICTIONARY_TRANSFER_UI& ui, std::string_view error) {
    // An empty error means there is nothing to tell the user. The callers still treat the read as
    // failed and return false.
    if (!error.empty()) show_error(ui, error, kImportFileCaption);
}

BILINGUAL_DIRECTION bilingual_direction(const CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui) {
    BILINGUAL_DIRECTION direction;
    direction.source_language = project.source_language;
    direction.target_language = project.target_language;
    direction.choose_direction = ui.choose_direction;
    return direction;
}

// Returns the text after the last dot with ASCII letters lowered, independent of the locale:
// "Words.v2.QPD" gives "qpd". A name without a dot and one that ends in a dot both give an empty
// string. A file named just ".qpd" gives "qpd", which std::filesystem's extension() would not.
std::string lower_case_extension(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

// Fills `pairs` with views into `text`, which is why the caller supplies both: `text` has to stay
// alive and unchanged for as long as the pairs are used. The field separator is guessed from the
// lines and then put to the user before the split.
bool read_separated_text_pairs(const CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui,
                               const std::filesystem::path& path, std::string_view caption, std::string& text,
                               std::vector<std::pair<std::string_view, std::string_view>>& pairs,
                               const READ_STEP& reading) {
    // The copy of the file fills the first half of the reading, the split of its lines the second.
    const CImageLoadProgress progress(reading);
    if (const std::string error = load_text_file_with_progress(text, path, progress.copy_step()); !error.empty()) {
        show_error(ui, error, caption);
        return false;
    }
    std::vector<std::string_view> lines;
    if (split_trimmed_lines(lines, text, true) == 0) {
        show_error(ui, kNothingToImport, caption);
        return false;
    }
    std::string separator;
    bool last_occurrence = false;
    if (!guess_field_separator(separator, last_occurrence, lines)) {
        // A failed guess may have left something in these, so both are reset and the question
        // starts from an empty separator.
        separator.clear();
        last_occurrence = false;
    }
    SOURCE_POSITION position = SOURCE_POSITION::automatic;
    // The split depends on the answers to the question, so it runs only after ask_separator
    // returns true, and zero pairs count as a failure.
    if (!ui.ask_separator(separator, last_occurrence, position) ||
        split_bilingual_lines(pairs, lines, separator, last_occurrence, static_cast<int>(position),
                              project_languages(project), text_classifier(), progress.after_copy_step()) == 0) {
        // The progress object tells a read that was stopped from one that ended without pairs, so
        // the message fits the case.
        show_error(ui, progress.stopped() ? kReadStopped : kNothingToImport, caption);
        return false;
    }
    return true;
}

// Reads the whole image: magic, version, two header values, the vocabulary, the entry count and
// the entries. Returns an empty string on success and an error text otherwise. After a failure
// `entries` is empty, but `words` may already be filled.
std::string CLegacyDicFile::parse(std::string_view image) {
    words.clear();
    entries.clear();
    std::size_t position = 0;
    CImageReader reader(image.data(), image.size(), position);
    std::uint32_t version = 0;
    if (!reader.match(kDicMagic) || !reader.read(version) || version != kDicVersion) return std::string(kBadDicFile);
    std::uint32_t entry_count = 0;
    // The operands stand in file order, and each one moves the shared position. The count is
    // checked against the smallest entry, 10 bytes, before the resize below: a count of 1000 with
    // fewer than 10000 bytes left is refused instead of allocating for it.
    if (!reader.read(header_values[0]) || !reader.read(header_values[1]) ||
        !read_utf16_vocabulary(image, position, words) || !read_count(reader, entry_count, kMinDicEntrySize))
        return std::string(kBadDicFile);
    entries.resize(entry_count);
    for (ENTRY& entry : entries) {
        if (!read_dic_entry(image, position, entry)) {
            // Entries read before the bad one are dropped too, so a damaged file never yields part
            // of a dictionary.
            entries.clear();
            return std::string(kBadDicFile);
        }
    }
    return {};
}

// Joins the entry's words by their ids, adding no separator of its own.
std::u16string CLegacyDicFile::source_text(const ENTRY& entry) const {
    std::u16string text;
    for (const std::uint32_t id : entry.ids) {
        // Id 0 and ids past the vocabulary become a space, which also keeps the lookup in bounds.
        // If words 1 and 2 are "red" and "fox", the ids 1, 0, 2 give "red fox".
        if (id == 0 || id >= words.size())
            text += u' ';
        else
            text += words[id];
    }
    return text;
}

// Parses the file, turns its entries into UTF-8 records and puts their sides in the project's
// language order. On success there is at least one record; each failure has been shown to the user
// before false is returned.
bool read_legacy_dic_file(const DICTIONARY_TRANSFER_UI& ui, const CProjectFile& project,
                          const std::filesystem::path& path, std::vector<DICTIONARY_IMPORT_ITEM>& records) {
    records.clear();
    const platform::CMappedFile file(path, platform::FILE_HOLD::copied);
    if (!file.is_open()) {
        show_error(ui, file.error(), kImportFileCaption);
        return false;
    }
    CLegacyDicFile dic;
    if (const std::string error = dic.parse(file.text()); !error.empty()) {
        show_error(ui, error, kImportFileCaption);
        return false;
    }
    for (const CLegacyDicFile::ENTRY& entry : dic.entries) {
        std::u16string source = dic.source_text(entry);
        // An entry needs both sides to be of use. One whose ids are all 0 has a source of spaces,
        // which is not empty, so it is kept.
        if (source.empty() || entry.translation.empty()) continue;
        DICTIONARY_IMPORT_ITEM record;
        // Other bits are dropped: 0x8003 becomes 0x8000 and 0x0003 becomes 0.
        record.flags = (entry.flags & kTermFlag) != 0 ? kTermFlag : 0;
        record.source = wide_to_utf8(source);
        record.translation = wide_to_utf8(entry.translation);
        record.note = wide_to_utf8(entry.note);
        records.push_back(std::move(record));
    }
    if (records.empty()) {
        show_error(ui, kNothingToImport, kImportFileCaption);
        return false;
    }
    // Views into the records, so the records must not change until the direction is decided. The
    // decision is made once for the whole file; entries are not swapped one by one.
    std::vector<std::pair<std::string_view, std::string_view>> sides;
    sides.reserve(records.size());
    for (const DICTIONARY_IMPORT_ITEM& record : records) sides.emplace_back(record.source, record.translation);
    if (sides_need_swap(sides, 0, project_languages(project))) {
        for (DICTIONARY_IMPORT_ITEM& record : records) std::swap(record.source, record.translation);
    }
    return true;
}

bool import_qpd_dictionary(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui, const std::filesystem::path& path) {
    std::vector<DICTIONARY_IMPORT_ITEM> records;
    if (const std::string error = import_dictionary_file(project, path, records); !error.empty()) {
        show_error(ui, error, kImportFileCaption);
        return false;
    }
    // The lambda may capture the local records by reference because the edit runs before this call
    // returns.
    return add_to_dictionary_and_report(
        project, ui, [&](CDynamicDictionaryDatabase& dictionary) { return dictionary.add_records(records); });
}

bool import_dic_dictionary(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui, const std::filesystem::path& path) {
    std::vector<DICTIONARY_IMPORT_ITEM> records;
    if (!read_legacy_dic_file(ui, project, path, records)) return false;
    return add_to_dictionary_and_report(
        project, ui, [&](CDynamicDictionaryDatabase& dictionary) { return dictionary.add_records(records); });
}

bool import_xlsx_dictionary(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui, const std::filesystem::path& path) {
    std::vector<TEXT_PAIR> pairs;
    std::string error;
    bool read = false;
    {
        // Covers the reading only. It has to end before an error is shown, and the adding step
        // below sets a busy state of its own.
        const CTransferBusyCursor busy(ui);
        read = read_bilingual_xlsx_file(pairs, path, bilingual_direction(project, ui), error);
    }
    if (!read) {
        show_read_error(ui, error);
        return false;
    }
    return add_to_dictionary_and_report(
        project, ui, [&](CDynamicDictionaryDatabase& dictionary) { return dictionary.add_pairs(pairs); });
}

bool import_csv_dictionary(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui, const std::filesystem::path& path) {
    std::vector<TEXT_PAIR> pairs;
    std::string error;
    if (!read_bilingual_text_file(pairs, path, load_text_file, bilingual_direction(project, ui), false, error)) {
        show_read_error(ui, error);
        return false;
    }
    return add_to_dictionary_and_report(
        project, ui, [&](CDynamicDictionaryDatabase& dictionary) { return dictionary.add_pairs(pairs); });
}

bool import_txt_dictionary(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui, const std::filesystem::path& path) {
    // Owns the characters that `pairs` points into, so it must live until add_pairs has run.
    std::string text;
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    if (!read_separated_text_pairs(project, ui, path, kImportDictionaryCaption, text, pairs)) return false;
    return add_to_dictionary_and_report(
        project, ui, [&](CDynamicDictionaryDatabase& dictionary) { return dictionary.add_pairs(pairs); });
}

bool export_qpd_dictionary(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui, const std::filesystem::path& path) {
    CDynamicDictionaryDatabase compacted;
    // Compacts into a separate copy, so exporting leaves the project's own dictionary as it is.
    // The languages are then taken from the project.
    project.dictionary.snapshot()->copy_compacted(compacted);
    compacted.source_language = project.source_language;
    compacted.target_language = project.target_language;
    std::string bytes;
    // The image is completed in memory first. If that fails, the write is not attempted and an
    // existing file at the path stays as it was.
    if (!image_bytes(bytes, [&](std::FILE* stream) { return compacted.write(stream); }) ||
        !platform::write_file_atomically(path, bytes).empty()) {
        show_error(ui, kSaveDictionaryError, kExportDictionaryCaption);
        return false;
    }
    return true;
}

bool export_txt_dictionary(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui, const std::filesystem::path& path) {
    // The UTF-8 byte order mark, by which editors recognise the encoding.
    std::string bytes = "\xEF\xBB\xBF";
    std::string source;
    // Entries and their source texts are read from the same snapshot, so they belong to one state
    // of the dictionary throughout the loop.
    const DICTIONARY_SNAPSHOT dictionary = project.dictionary.snapshot();
    for (const DICTIONARY_ENTRY& entry : dictionary->entries) {
        // One line per entry, source and translation with a tab between: "cat" and "chat" become
        // "cat", a tab, "chat" and a CR LF.
        bytes += dictionary->source_text(source, entry);
        bytes += '\t';
        bytes += entry.translation_text();
        bytes += "\r\n";
    }
    if (!platform::write_file_atomically(path, bytes).empty()) {
        show_error(ui, kSaveDictionaryError, kExportDictionaryCaption);
        return false;
    }
    return true;
}

// Matches without regard to case, since the extension arrives lowered. An unknown or absent
// extension gives null, which the caller must test before calling.
DICTIONARY_TRANSFER dictionary_importer_for(const std::filesystem::path& path) {
    const std::string extension = lower_case_extension(path);
    if (extension == "qpd") return import_qpd_dictionary;
    if (extension == "dic") return import_dic_dictionary;
    if (extension == "xlsx") return import_xlsx_dictionary;
    if (extension == "txt") return import_txt_dictionary;
    if (extension == "csv") return import_csv_dictionary;
    return nullptr;
}

// Exports exist for two of the formats only, so a file that can be imported cannot always be
// written back under the same extension.
DICTIONARY_TRANSFER dictionary_exporter_for(const std::filesystem::path& path) {
    const std::string extension = lower_case_extension(path);
    if (extension == "txt") return export_txt_dictionary;
    if (extension == "qpd") return export_qpd_dictionary;
    return nullptr;
}

bool import_project_dictionary(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui) {
    const FILE_QUESTION question{"导入词典",
                                 "QPD",
                                 {{"所有文件(*.qpd;*.dic;*.xlsx;*.txt;*.csv)", "*.QPD;*.DIC;*.XLSX;*.TXT;*.CSV"},
                                  {"词典文件(*.qpd;*.dic)", "*.QPD;*.DIC"},
                                  {"Excel文件(*.xlsx)", "*.xlsx"},
                                  {"文本文件(*.txt)", "*.TXT"},
                                  {"CSV文件(*.csv)", "*.CSV"}}};
    std::filesystem::path path;
    if (!ui.choose_open_file(question, path)) return false;
    const DICTIONARY_TRANSFER importer = dictionary_importer_for(path);
    // The extension of the chosen file picks the importer, not the filter selected in the dialog.
    // An unknown one returns false without a message.
    return importer != nullptr && importer(project, ui, path);
}

bool export_project_dictionary(CProjectFile& project, const DICTIONARY_TRANSFER_UI& ui) {
    const FILE_QUESTION question{"导出词典", "qpd", {{"词典文件(*.qpd)", "*.qpd"}, {"文本文件(*.txt)", "*.txt"}}};
    std::filesystem::path path;
    if (!ui.choose_save_file(question, path)) return false;
    const DICTIONARY_TRANSFER exporter = dictionary_exporter_for(path);
    if (exporter == nullptr) return false;
    // Set here for the exporters, which have none themselves. Importers get theirs further in,
    // around the adding step, because they may have to ask the user something first.
    const CTransferBusyCursor busy(ui);
    return exporter(project, ui, path);
}

}  // namespace qelt
