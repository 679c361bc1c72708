/*
 * Turns comma-separated text into records, fields and import lists, and writes single fields back.
 * A read goes one way: the caller's reader fills one text, the text is cut into records that are
 * views into it, and the fields are copied out of those views, so the text must stay unchanged
 * until the last record is read. The two bilingual readers share one line reader and settle the
 * column order only once all lines are in, because the languages are judged over the whole list.
 * Errors travel as texts, with empty for success.
 */
#include "office/csv.h"

#include "text/bilingual_detection.h"
#include "textcore/spacing.h"

namespace qelt {

namespace {

// How many records are split into fields between two steps of a read.
constexpr std::size_t kRecordsPerStep = 4096;

bool is_line_break(char c) { return c == '\r' || c == '\n'; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(std::string_view text) { return std::string(trim_spaces(text)); }

// The position after the quoted section that opens at `quote`: past its closing quote, or the
// end of the text when it is never closed. Doubled quotes inside do not close it.
std::size_t skip_quoted_section(std::string_view text, std::size_t quote) {
    std::size_t i = quote + 1;
    while (i < text.size()) {
        if (text[i] != '"') {
            ++i;
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            // A doubled quote is passed in one step, so its second half cannot be taken for the
            // closing quote. With "a""b",c from position 0, the pair at 2 leads to 4, and the
            // quote at 5 closes, giving 6.
            i += 2;
        } else {
            return i + 1;
        }
    }
    return text.size();
}

void append_record(std::vector<std::string_view>& records, std::string_view record, bool drop_empty) {
    const std::string_view trimmed_record = trim_spaces(record);
    // The test is on the trimmed view, so a line of spaces counts as empty here.
    if (drop_empty && trimmed_record.empty()) return;
    records.push_back(trimmed_record);
}

// A bilingual record's first three fields, trimmed; false when it has no field at all.
bool read_bilingual_fields(std::string_view record, std::string& source, std::string& target, std::string& note) {
    std::size_t position = 0;
    std::string field;
    if (!read_csv_field(field, record, position)) return false;
    source = trimmed(field);
    // read_csv_field leaves its output alone when the record has ended, so the field is emptied
    // before each further read. Without this, the record "a" would give "a" as source, target and
    // note.
    field.clear();
    read_csv_field(field, record, position);
    target = trimmed(field);
    field.clear();
    read_csv_field(field, record, position);
    note = trimmed(field);
    return true;
}

// The accepted lines of a bilingual file with their notes. An empty error means the lines are
// usable.
std::string read_bilingual_lines(std::vector<TEXT_PAIR>& pairs, std::vector<std::string>& notes,
                                 const std::filesystem::path& path, const TextFileReader& read_file,
                                 bool keep_one_sided, const READ_STEP& splitting) {
    std::string text;
    if (std::string error = read_file(text, path); !error.empty()) return error;
    // These views point into text, which must outlive them and not be changed.
    std::vector<std::string_view> records;
    split_csv_lines(records, text, true);
    std::size_t done = 0;
    for (const std::string_view record : records) {
        // The count rises before any line is skipped, so progress covers rejected lines too. For
        // 10000 records the step is called at 4096 and 8192, and once more after the loop with
        // 10000.
        if (splitting && ++done % kRecordsPerStep == 0 && !splitting(done, records.size())) {
            // A stopped read hands back no partial lists.
            pairs.clear();
            notes.clear();
            return std::string(kReadStopped);
        }
        TEXT_PAIR pair;
        std::string note;
        if (!read_bilingual_fields(record, pair.first, pair.second, note)) continue;
        if (pair.first.empty() && pair.second.empty()) continue;
        if ((pair.first.empty() || pair.second.empty()) && !keep_one_sided) continue;
        // Both lists grow together, so a note is found by the index of its pair.
        pairs.push_back(std::move(pair));
        notes.push_back(std::move(note));
    }
    // The closing report brings the progress to its end; its answer is ignored, as nothing is left
    // to stop.
    if (splitting && !records.empty()) splitting(records.size(), records.size());
    if (pairs.empty()) return std::string(kNothingToImport);
    return {};
}

// Notes are kept in a separate list by index, so swapping the sides leaves them matched.
void swap_columns(std::vector<TEXT_PAIR>& pairs) {
    for (TEXT_PAIR& pair : pairs) std::swap(pair.first, pair.second);
}

// A plain loop: find_first_of searches the set with memchr once for every character of the field.
bool needs_quotes(std::string_view field) {
    for (const char c : field)
        if (c == '"' || c == ',' || c == '\r' || c == '\n') return true;
    return false;
}

}  // namespace

void append_csv_field(std::string& out, std::string_view field) {
    if (!needs_quotes(field)) {
        out += field;
        return;
    }
    out += '"';
    // Each turn copies up to and including the next quote and then adds a second one. The field
    // a"b goes out as a" plus a quote, then b, which makes "a""b" with the outer quotes.
    for (std::size_t start = 0;;) {
        const std::size_t quote = field.find('"', start);
        if (quote == std::string_view::npos) {
            out += field.substr(start);
            break;
        }
        out += field.substr(start, quote + 1 - start);
        out += '"';
        start = quote + 1;
    }
    out += '"';
}

bool write_csv_field(std::ostream& out, std::string_view field) {
    std::string text;
    append_csv_field(text, field);
    out << text;
    return !out.fail();
}

// A quote opens a quoted section only as the field's first character. From "a,b",c the first call
// keeps the inner comma, closes at the second quote and stops past the next comma, giving a,b and
// position 6.
bool read_csv_field(std::string& out, std::string_view record, std::size_t& position) {
    if (position >= record.size()) return false;
    out.clear();
    bool quoted = false;
    if (record[position] == '"') {
        quoted = true;
        ++position;
    }
    while (position < record.size()) {
        const char c = record[position];
        if (c == ',' && !quoted) {
            ++position;
            break;
        }
        if (c == '"') {
            // This comes before the closing test, so a doubled quote inside a quoted field yields
            // one quote and the field stays open.
            if (position + 1 < record.size() && record[position + 1] == '"') {
                out += '"';
                position += 2;
                continue;
            }
            if (quoted) {
                // The field goes on after its closing quote: text up to the next comma is still
                // added.
                quoted = false;
                ++position;
                continue;
            }
        }
        out += c;
        ++position;
    }
    return true;
}

// A comma at the very end adds no empty field, since the position is then at the end: "a,b," gives
// two fields, "a,,b" three.
std::size_t split_csv_record(std::vector<std::string>& fields, std::string_view record) {
    fields.clear();
    std::size_t position = 0;
    std::string field;
    while (position < record.size() && read_csv_field(field, record, position)) fields.push_back(field);
    return fields.size();
}

std::size_t split_csv_lines(std::vector<std::string_view>& records, std::string_view text, bool drop_empty) {
    records.clear();
    std::size_t record_start = 0;
    bool field_start = true;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (is_line_break(c)) {
            // A line without a single character adds no record, even when empty records are to be
            // kept.
            if (i > record_start) append_record(records, text.substr(record_start, i - record_start), drop_empty);
            // Only two different break characters form a pair. CR LF moves on by 2, while LF LF is
            // two breaks with an empty line between them.
            const bool pair = i + 1 < text.size() && is_line_break(text[i + 1]) && text[i + 1] != c;
            i += pair ? 2 : 1;
            record_start = i;
            field_start = true;
            continue;
        }
        // Only a quote at the start of a field, blanks before it allowed, hides line breaks; one
        // inside a field, as in 5" pipe, is an ordinary character. An unclosed section runs to the
        // end of the text and becomes part of the last record.
        if (c == '"' && field_start) {
            i = skip_quoted_section(text, i);
            field_start = false;
            continue;
        }
        if (c == ',') {
            field_start = true;
        } else if (!is_blank(c)) {
            field_start = false;
        }
        ++i;
    }
    // The last record may have no line break after it.
    if (text.size() > record_start) append_record(records, text.substr(record_start), drop_empty);
    return records.size();
}

bool confirm_bilingual_direction(const BILINGUAL_DIRECTION& direction, std::vector<TEXT_PAIR>& pairs) {
    if (pairs.empty()) return false;
    const auto [first, second] =
        direction.detect_languages ? direction.detect_languages(pairs) : detect_language_pair(pairs);
    if (first == direction.source_language && second == direction.target_language) return true;
    if (first == direction.target_language && second == direction.source_language) {
        swap_columns(pairs);
        return true;
    }
    // Reached when the detected pair fits neither order, which includes a language that was not
    // found. Without a callback to ask, the answer is to cancel.
    const DIRECTION_CHOICE choice =
        direction.choose_direction ? direction.choose_direction() : DIRECTION_CHOICE::cancel;
    if (choice == DIRECTION_CHOICE::cancel) return false;
    if (choice == DIRECTION_CHOICE::target_first) swap_columns(pairs);
    return true;
}

bool read_bilingual_text_file(std::vector<TEXT_PAIR>& pairs, const std::filesystem::path& path,
                              const TextFileReader& read_file, const BILINGUAL_DIRECTION& direction,
                              bool keep_one_sided, std::string& error, const READ_STEP& splitting) {
    pairs.clear();
    std::vector<std::string> notes;
    error = read_bilingual_lines(pairs, notes, path, read_file, keep_one_sided, splitting);
    if (!error.empty()) return false;
    // The error is empty and the pairs are not, so a false from here can only mean a cancelled
    // question.
    return confirm_bilingual_direction(direction, pairs);
}

bool read_bilingual_csv_with_notes(std::vector<IMPORT_UNIT>& units, const std::filesystem::path& path,
                                   const TextFileReader& read_file, const BILINGUAL_DIRECTION& direction,
                                   bool keep_one_sided, std::string& error) {
    units.clear();
    std::vector<TEXT_PAIR> pairs;
    std::vector<std::string> notes;
    // An empty step means this read reports no progress and cannot be stopped midway.
    error = read_bilingual_lines(pairs, notes, path, read_file, keep_one_sided, {});
    if (!error.empty()) return false;
    if (!confirm_bilingual_direction(direction, pairs)) return false;
    units.reserve(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // The order follows the fields of IMPORT_UNIT: note, target, source.
        units.push_back({std::move(notes[i]), std::move(pairs[i].second), std::move(pairs[i].first)});
    }
    return true;
}

std::string read_csv_records(std::vector<std::vector<std::string>>& records, const std::filesystem::path& path,
                             const TextFileReader& read_file) {
    records.clear();
    std::string text;
    if (std::string error = read_file(text, path); !error.empty()) return error;
    std::vector<std::string_view> lines;
    split_csv_lines(lines, text, true);
    std::vector<std::string> fields;
    for (const std::string_view line : lines) {
        // The list is copied, since the next line reuses it.
        if (split_csv_record(fields, line) != 0) records.push_back(fields);
    }
    if (records.empty()) return std::string(kNothingToImport);
    return {};
}

std::string read_csv_triples(std::vector<IMPORT_UNIT>& units, const std::filesystem::path& path,
                             const TextFileReader& read_file) {
    units.clear();
    std::string text;
    if (std::string error = read_file(text, path); !error.empty()) return error;
    std::vector<std::string_view> lines;
    split_csv_lines(lines, text, true);
    for (const std::string_view line : lines) {
        std::size_t position = 0;
        IMPORT_UNIT unit;
        // Each unit starts empty, so a missing field needs no clearing. A record such as ",," is
        // still kept, with three empty fields.
        if (!read_csv_field(unit.source, line, position)) continue;
        read_csv_field(unit.target, line, position);
        read_csv_field(unit.note, line, position);
        units.push_back(std::move(unit));
    }
    if (units.empty()) return std::string(kNothingToImport);
    return {};
}

}  // namespace qelt
