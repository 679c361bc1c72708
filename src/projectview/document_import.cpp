/*
 * Turns chosen documents, clipboard text or the rows of a bilingual file into data files. For
 * documents, the extension gives the kind, the kind selects the option boxes and the format
 * processor, and the ticked boxes become the option word passed to that processor. Documents and
 * clipboard text then share data_file_from, which pulls the units out and hands the processor over
 * to the new file. Bilingual files take a separate path: a reader chosen by extension fills rows,
 * and bilingual_data_file makes one text document of them.
 */
#include "projectview/document_import.h"

#include <algorithm>
#include <optional>

#include "formats/text/txt_format_processor.h"
#include "formats/excel/xlsx_bilingual.h"
#include "project/data_file.h"

namespace qelt {

namespace {

// Only the first argument is folded, and only A to Z, so the second must already be lower case.
// The four-iterator form of std::equal also compares lengths, so "doc" does not match "docx".
bool equals_ignoring_case(std::string_view text, std::string_view lower) {
    return std::equal(text.begin(), text.end(), lower.begin(), lower.end(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

// The text after the last "." of the name; none when it has no ".".
std::optional<std::string> extension_of(const std::filesystem::path& name) {
    // Taking the file name first keeps a dot in a folder name from being read as the start of an
    // extension. A name ending in a dot gives an empty extension, which matches no known kind.
    const std::string text = name.filename().string();
    const std::size_t dot = text.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    return text.substr(dot + 1);
}

std::unique_ptr<CDataFile> data_file_from(std::unique_ptr<CFileFormatProcessor> processor, std::u16string name) {
    auto file = std::make_unique<CDataFile>(std::move(name));
    // The units must be read while this function still owns the processor, because the next step
    // moves it into the file. A document without units returns here, and the processor and the
    // half-built file are both released.
    if (processor->get_segments(file->records) == 0 || file->records.empty()) return nullptr;
    file->set_processor(std::move(processor));
    // The map is built from the records, so it has to come after get_segments has filled them.
    file->rebuild_id_map();
    return file;
}

}  // namespace

IMPORT_KIND import_kind_of(const std::filesystem::path& name) {
    const std::optional<std::string> extension = extension_of(name);
    if (!extension) return IMPORT_KIND::none;
    if (equals_ignoring_case(*extension, "docx")) return IMPORT_KIND::word;
    if (equals_ignoring_case(*extension, "xlsx")) return IMPORT_KIND::excel;
    if (equals_ignoring_case(*extension, "pptx")) return IMPORT_KIND::powerpoint;
    if (equals_ignoring_case(*extension, "txt")) return IMPORT_KIND::text;
    return IMPORT_KIND::none;
}

FILE_FORMAT_ID format_of(IMPORT_KIND kind) {
    switch (kind) {
    case IMPORT_KIND::word: return FILE_FORMAT_DOCX;
    case IMPORT_KIND::excel: return FILE_FORMAT_XLSX;
    case IMPORT_KIND::powerpoint: return FILE_FORMAT_PPTX;
    case IMPORT_KIND::text: return FILE_FORMAT_TEXT;
    case IMPORT_KIND::none: break;
    }
    return 0;
}

IMPORT_BATCH_KIND classify_import_batch(const std::vector<std::filesystem::path>& names) {
    if (names.empty()) return {};
    const IMPORT_KIND first = import_kind_of(names.front());
    // The names are judged in order: whichever fault comes first decides what the user sees.
    for (const std::filesystem::path& name : names) {
        // With a.docx, b.xyz, c.xlsx the unknown b.xyz ends the loop without a message. With
        // a.docx, c.xlsx, b.xyz the second kind is met first and gives MIXED_BATCH_MESSAGE.
        const IMPORT_KIND kind = import_kind_of(name);
        if (kind == IMPORT_KIND::none) return {};
        if (kind != first) return {IMPORT_KIND::none, MIXED_BATCH_MESSAGE};
    }
    return {first, {}};
}

// Control ids are reused between kinds: 1001 is the paragraph box for Word but the soft-return box
// for text. An id therefore means something only together with its kind. The lists are static, so
// the returned reference stays valid after the call.
const std::vector<IMPORT_OPTION_BOX>& import_option_boxes(IMPORT_KIND kind) {
    static const std::vector<IMPORT_OPTION_BOX> paragraph_only = {{1001, "按段落导入", IMPORT_BY_PARAGRAPH}};
    static const std::vector<IMPORT_OPTION_BOX> text = {{1001, "检测软回车", IMPORT_DETECT_SOFT_RETURNS},
                                                        {1003, "按段落导入", IMPORT_BY_PARAGRAPH},
                                                        {1002, "保持原文格式", IMPORT_KEEP_FORMAT}};
    static const std::vector<IMPORT_OPTION_BOX> excel = {{1001, "按段落导入", IMPORT_BY_PARAGRAPH},
                                                         {1002, "按行方式导入", IMPORT_BY_LINE}};
    static const std::vector<IMPORT_OPTION_BOX> nothing;
    switch (kind) {
    case IMPORT_KIND::word:
    case IMPORT_KIND::powerpoint: return paragraph_only;
    case IMPORT_KIND::text: return text;
    case IMPORT_KIND::excel: return excel;
    case IMPORT_KIND::none: break;
    }
    return nothing;
}

std::uint32_t import_option_word(IMPORT_KIND kind, const std::vector<int>& ticked_ids) {
    std::uint32_t word = 0;
    // Walking the kind's own boxes means that ids it does not have are ignored. Ticked ids 1001
    // and 1002 give soft returns plus keep format for text, but by paragraph plus by line for
    // Excel.
    for (const IMPORT_OPTION_BOX& box : import_option_boxes(kind))
        if (std::find(ticked_ids.begin(), ticked_ids.end(), box.id) != ticked_ids.end()) word |= box.bit;
    return word;
}

std::vector<std::unique_ptr<CDataFile>> import_documents(const std::filesystem::path& folder,
                                                         const std::vector<std::filesystem::path>& names,
                                                         IMPORT_KIND kind, std::uint32_t options,
                                                         CLanguageSupport* language, const IMPORT_ERROR_SINK& report) {
    std::vector<std::unique_ptr<CDataFile>> files;
    for (const std::filesystem::path& name : names) {
        // Each document needs a processor of its own, since a successful import moves it into the
        // data file.
        std::unique_ptr<CFileFormatProcessor> processor = new_format_processor(format_of(kind), language);
        if (!processor) continue;
        // Each document gets the word the dialog gave, whatever a processor added to its own copy.
        std::uint32_t document_options = options;
        const std::string error = processor->open_file(folder / name, document_options);
        if (!error.empty()) {
            report(error);
            continue;
        }
        // The data file is named by the bare file name, although the document was opened through
        // the folder.
        std::unique_ptr<CDataFile> file = data_file_from(std::move(processor), name.filename().u16string());
        if (file) files.push_back(std::move(file));
    }
    return files;
}

std::unique_ptr<CDataFile> import_clipboard_text(std::u16string_view text, std::uint32_t options,
                                                 CLanguageSupport* language, std::string& error) {
    std::unique_ptr<CFileFormatProcessor> processor = new_format_processor(FILE_FORMAT_TEXT, language);
    if (!processor) return nullptr;
    // The processor's result replaces whatever error held, so null with an empty error after this
    // point means that the text gave no units.
    error = processor->open_clipboard(text, options);
    if (!error.empty()) return nullptr;
    return data_file_from(std::move(processor), std::u16string(CLIPBOARD_FILE_NAME));
}

BILINGUAL_READER bilingual_reader_of(const std::filesystem::path& path) {
    const std::optional<std::string> extension = extension_of(path);
    if (!extension) return BILINGUAL_READER::none;
    if (equals_ignoring_case(*extension, "csv")) return BILINGUAL_READER::csv;
    if (equals_ignoring_case(*extension, "xlsx")) return BILINGUAL_READER::xlsx;
    return BILINGUAL_READER::none;
}

bool read_bilingual_units(std::vector<IMPORT_UNIT>& rows, const std::filesystem::path& path,
                         const TextFileReader& read_text, const BILINGUAL_DIRECTION& direction, std::string& error) {
    // Cleared first because an empty error is how the caller tells a cancelled or unsupported file
    // from a failed one; text left from an earlier call would look like a failure.
    error.clear();
    switch (bilingual_reader_of(path)) {
    case BILINGUAL_READER::csv: return read_bilingual_csv_with_notes(rows, path, read_text, direction, true, error);
    case BILINGUAL_READER::xlsx: return read_bilingual_xlsx_records(rows, path, direction, error);
    case BILINGUAL_READER::none: return false;
    }
    return false;
}

std::unique_ptr<CDataFile> bilingual_data_file(const std::vector<IMPORT_UNIT>& rows, CLanguageSupport* language,
                                               const std::filesystem::path& path) {
    std::vector<TEXT_TRIPLE> triples;
    triples.reserve(rows.size());
    // Text made up only of spaces, tabs, CR and LF counts as empty, as does text of no length.
    const auto blank = [](const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; };
    for (const IMPORT_UNIT& row : rows) {
        const bool no_source = blank(row.source);
        if (no_source && blank(row.target)) continue;
        // A row with source " " and target "Hello" becomes a unit with source "##EMPTY##" and
        // target "Hello". Blankness is only tested: a source or target that is not blank is passed
        // on with its outer spaces.
        triples.push_back({row.note, row.target, no_source ? std::string(EMPTY_SOURCE_MARK) : row.source});
    }
    std::unique_ptr<CDataFile> file = new_text_data_file(language, triples);
    if (file) file->name = path.u16string();
    return file;
}

}  // namespace qelt
