/*
 * Writes the records of a data file as CSV rows for review and takes edited rows back. Both
 * directions share one layout of six fields: number from 1, source, effective translation, two
 * note texts and the approval flag. On import a row is applied only if its number, source and
 * translation still fit a record, and other rows are passed over without an error. Notes live in
 * the file's `revisions`, without which an import does nothing.
 */
#include "project/review_file.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>

#include "office/csv.h"
#include "platform/file_descriptor.h"
#include "project/data_file.h"
#include "project/review_notes.h"
#include "project/text_file.h"
#include "textcore/spacing.h"

namespace qelt {

namespace {

constexpr std::size_t REVIEW_FIELD_COUNT = 6;

void write_review_line(std::ostream& out, std::size_t number, const CTranslationRecord& record,
                       const REVISION_ENTRY* note) {
    out << number << ',';
    write_csv_field(out, record.source);
    out << ',';
    write_csv_field(out, effective_target(record));
    out << ',';
    // Without a note the field stays empty but its comma is still written, so the approval remains
    // the sixth field.
    if (note) write_csv_field(out, note->first_text);
    out << ',';
    if (note) write_csv_field(out, note->revised_translation);
    out << ',' << ((record.flags & RECORD_LOCKED) != 0 ? '1' : '0') << '\n';
}

// The record number at the start of the field: white space skipped, an optional sign, then
// digits; what follows them does not count. Nothing when no number starts there or it does not
// fit an int.
std::optional<int> leading_number(std::string_view field) {
    std::size_t start = 0;
    while (start < field.size() && (field[start] == ' ' || (field[start] >= '\t' && field[start] <= '\r'))) ++start;
    field.remove_prefix(start);
    // from_chars takes a minus but no plus.
    if (field.starts_with('+') && field.size() > 1 && field[1] != '-') field.remove_prefix(1);
    // A plus before a minus is left in place, so "+-5" gives nothing instead of -5, while " +12x"
    // gives 12.
    int number = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), number);
    if (error != std::errc()) return std::nullopt;
    return number;
}

// The record a row stands for: its number in range and its source and translation unchanged.
const CTranslationRecord* matching_record(const CDataFile& file, const std::vector<std::string>& row) {
    const std::optional<int> number = leading_number(row[0]);
    // Testing for less than 1 first keeps a negative number from becoming a huge index in the
    // cast.
    if (!number || *number < 1 || static_cast<std::size_t>(*number) > file.records.size()) return nullptr;
    const CTranslationRecord& record = file.records[static_cast<std::size_t>(*number) - 1];
    // Guards against rows from an older export, whose numbers may now stand for other records.
    if (row[1] != record.source || row[2] != effective_target(record)) return nullptr;
    return &record;
}

// "1" approves, "0" withdraws the approval, anything else leaves it; true when the flag changed.
bool apply_approval(CTranslationRecord& record, std::string_view field) {
    const std::string_view value = trim_spaces(field);
    const std::uint32_t before = record.flags;
    if (value == "1") record.flags |= RECORD_LOCKED;
    else if (value == "0") record.flags &= ~RECORD_LOCKED;
    return record.flags != before;
}

}  // namespace

std::string review_file_bytes(const CDataFile& file) {
    std::ostringstream out;
    // The UTF-8 byte order mark.
    out << "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < file.records.size(); ++i) {
        const REVISION_ENTRY* note = nullptr;
        if (file.revisions) {
            // Notes are keyed by the index from 0, while the row shows the index plus 1.
            const auto found = file.revisions->find(static_cast<std::uint32_t>(i));
            if (found != file.revisions->end()) note = &found->second;
        }
        write_review_line(out, i + 1, file.records[i], note);
    }
    return std::move(out).str();
}

std::string export_review_file(const CDataFile& file, const std::filesystem::path& path) {
    bool created = false;
    // An empty result means success. Otherwise its text is dropped and `created` picks the
    // message.
    if (platform::write_file_atomically(path, review_file_bytes(file), 0666, &created).empty()) return {};
    return created ? REVIEW_FILE_WRITE_ERROR : REVIEW_FILE_CREATE_ERROR;
}

bool import_review_rows(CDataFile& file, const std::vector<std::vector<std::string>>& rows) {
    if (!file.revisions) return false;
    bool changed = false;
    for (const std::vector<std::string>& row : rows) {
        // Shorter rows are skipped here because the code below indexes up to `row[5]`; further
        // fields are ignored.
        if (row.size() < REVIEW_FIELD_COUNT) continue;
        const CTranslationRecord* found = matching_record(file, row);
        if (!found) continue;
        // Turns the const pointer back into an index, which serves as the note key and gives write
        // access: number 3 is index 2.
        const auto index = static_cast<std::size_t>(found - file.records.data());
        // `|=` still makes the call when `changed` is already true, which `||` would not.
        changed |= store_review_texts(*file.revisions, static_cast<std::uint32_t>(index), trim_spaces(row[3]),
                                      trim_spaces(row[4]));
        changed |= apply_approval(file.records[index], row[5]);
    }
    if (changed) file.modified = true;
    return changed;
}

std::string import_review_file(CDataFile* file, const std::filesystem::path& path, bool& changed) {
    // Reset first, so that the early returns report no change.
    changed = false;
    if (!file || !file->revisions) return {};
    std::vector<std::vector<std::string>> rows;
    if (std::string error = read_csv_records(rows, path, load_text_file); !error.empty()) return error;
    changed = import_review_rows(*file, rows);
    return {};
}

}  // namespace qelt
