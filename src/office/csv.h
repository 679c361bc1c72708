#pragma once
// Comma-separated text: writing and reading one field, splitting a text into records and a record
// into fields, and the readers that turn CSV and bilingual files into pairs, units or field lists.

#include "base/task_runner.h"
#include "text/text_pair.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelt {

using LANGUAGE_ID = std::uint16_t;

// One line of a bilingual file with notes, in this field order.
struct IMPORT_UNIT {
    std::string note;
    std::string target;
    std::string source;

    bool operator==(const IMPORT_UNIT&) const = default;
};

// Caption of the message boxes that show the errors of the bilingual readers.
inline constexpr std::string_view kImportFileCaption = "导入文件";
inline constexpr std::string_view kCannotOpenFile = "无法打开文件。";
inline constexpr std::string_view kNothingToImport = "没有可导入的内容。";
// A read that its task was asked to stop (取消) ends with this.
inline constexpr std::string_view kReadStopped = "已中断读取文件。";

// Appends one field, quoted when it holds a double quote, a comma or a line break; an empty field
// appends nothing.
void append_csv_field(std::string& out, std::string_view field);
// The same to a stream; false when the stream fails.
bool write_csv_field(std::ostream& out, std::string_view field);

// Reads the field that starts at `position` of a record into `out` and moves the position past
// its separating comma. False when the position is at or past the end.
bool read_csv_field(std::string& out, std::string_view record, std::size_t& position);

// All fields of one record; returns their number.
std::size_t split_csv_record(std::vector<std::string>& fields, std::string_view record);

// The records (lines) of a CSV text as trimmed views into it. Line breaks inside quoted fields
// belong to their record; CRLF and LFCR count as one break. With `drop_empty`, records that are
// empty after trimming are left out. Returns the number of records.
std::size_t split_csv_lines(std::vector<std::string_view>& records, std::string_view text, bool drop_empty);

// Reads a whole text file into UTF-8; returns why it cannot be read (missing, a folder, empty,
// unreadable, naming the file), empty on success.
using TextFileReader = std::function<std::string(std::string& out, const std::filesystem::path& path)>;

// The user's answer when the columns of a bilingual file cannot be recognised.
enum class DIRECTION_CHOICE { cancel, source_first, target_first };

// What settles the column order of a bilingual file: the project's language pair, the detection
// of the languages of the two columns, and the question to the user when detection is not clear.
struct BILINGUAL_DIRECTION {
    LANGUAGE_ID source_language = 0;
    LANGUAGE_ID target_language = 0;
    // The languages of the first and of the second column (0 when not found); when empty, the
    // process-wide language detector judges them.
    std::function<std::pair<LANGUAGE_ID, LANGUAGE_ID>(const std::vector<TEXT_PAIR>&)> detect_languages;
    std::function<DIRECTION_CHOICE()> choose_direction;
};

// Puts the pairs in source-target order: kept when the columns are detected in the project's
// order, swapped without a question when detected the other way round, otherwise as the user
// chooses. False when there are no pairs or the user cancels (the pairs are then unchanged).
bool confirm_bilingual_direction(const BILINGUAL_DIRECTION& direction, std::vector<TEXT_PAIR>& pairs);

// The two first columns of a bilingual file, trimmed, in source-target order. Lines with one
// empty side are kept only with `keep_one_sided`. False with an error text to show under
// kImportFileCaption, or false with an empty error when the user cancelled. `splitting` follows
// the split of the file's records into fields (records done out of all); when it asks to stop,
// the read ends there and fails with kReadStopped.
bool read_bilingual_text_file(std::vector<TEXT_PAIR>& pairs, const std::filesystem::path& path,
                              const TextFileReader& read_file, const BILINGUAL_DIRECTION& direction,
                              bool keep_one_sided, std::string& error, const READ_STEP& splitting = {});

// As read_bilingual_text_file, with the third column as each unit's note.
bool read_bilingual_csv_with_notes(std::vector<IMPORT_UNIT>& units, const std::filesystem::path& path,
                                   const TextFileReader& read_file, const BILINGUAL_DIRECTION& direction,
                                   bool keep_one_sided, std::string& error);

// Every non-empty record of a CSV file as its list of fields. Returns an error text, empty on
// success.
std::string read_csv_records(std::vector<std::vector<std::string>>& records, const std::filesystem::path& path,
                             const TextFileReader& read_file);

// The first three fields of every record of a CSV file, untrimmed (a missing field is empty).
// Returns an error text, empty on success.
std::string read_csv_triples(std::vector<IMPORT_UNIT>& units, const std::filesystem::path& path,
                             const TextFileReader& read_file);

}  // namespace qelt
