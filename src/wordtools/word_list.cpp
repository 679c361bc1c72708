/*
 * Dialog text becomes checked numbers and word records here, and the finished list is sorted and
 * carried into the dictionary. Sorting moves a vector of row indexes and leaves the records where
 * they are, so each index must be below the record count. Both dictionary functions report whether
 * something changed, and saving the list hands every row with a translation to the function that
 * keeps a single pair.
 */
#include "wordtools/word_list.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <numeric>

#include "dictionary/project_dictionary.h"
#include "project/dictionary_database.h"
#include "textcore/spacing.h"
#include "wordtools/row_sort.h"

namespace qelt {
namespace {

std::string_view word_of(const WORD_FREQ_RECORD& record) { return record.word; }
std::string_view translation_of(const WORD_FREQ_RECORD& record) { return record.translation; }
std::uint64_t frequency_of(const WORD_FREQ_RECORD& record) { return record.frequency; }

// Words ascending, translations and frequencies from the largest down, each followed by the ties
// of its column.
using WORD_FIELD = ROW_SORT_FIELD<WORD_FREQ_RECORD>;
// Each field fills one accessor, text or number, and leaves the other null; the last value is true
// for descending order. With kWordFirst, two rows for "bank" with frequencies 5 and 9 come out as
// 9, then 5.
constexpr WORD_FIELD kWordFirst[] = {
    {word_of, nullptr, false}, {nullptr, frequency_of, true}, {translation_of, nullptr, true}};
constexpr WORD_FIELD kTranslationFirst[] = {
    {translation_of, nullptr, true}, {nullptr, frequency_of, true}, {word_of, nullptr, false}};
constexpr WORD_FIELD kFrequencyFirst[] = {
    {nullptr, frequency_of, true}, {word_of, nullptr, false}, {translation_of, nullptr, true}};

}  // namespace

// Text after the digits is ignored, so " 12abc" gives 12. A typed "-1" gives the same result as a
// failure, which the callers can bear because both range checks refuse it.
int parse_dialog_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size() || std::isdigit(static_cast<unsigned char>(text[i])) == 0) return -1;
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
        value = value * 10 + (text[i] - '0');
        // One more than INT_MAX is let through so that "-2147483648" can still be negated into
        // range; without the sign, the check after the loop refuses it. Stopping here also keeps
        // the multiplication by ten from overflowing on long input.
        if (value > static_cast<long long>(INT_MAX) + 1) return -1;
    }
    if (negative) value = -value;
    if (value < INT_MIN || value > INT_MAX) return -1;
    return static_cast<int>(value);
}

bool valid_min_frequency(int value) { return value >= 2 && value <= 100000; }

bool valid_min_word_length(int value) { return value >= 1 && value <= 1000; }

std::string read_count_parameters(std::string_view frequency, std::string_view length, bool punctuation_first,
                                  bool collocations, WORD_COUNT_PARAMETERS& parameters) {
    const int min_frequency = parse_dialog_number(trim_spaces(frequency));
    if (!valid_min_frequency(min_frequency)) return BAD_FREQUENCY;
    const int min_length = parse_dialog_number(trim_spaces(length));
    if (!valid_min_word_length(min_length)) return BAD_WORD_LENGTH;
    // Assigned only after both fields passed, so a refused field leaves no half-updated
    // parameters. The empty string returned next means success.
    parameters = {min_frequency, min_length, punctuation_first, collocations};
    return {};
}

std::optional<WORD_FREQ_RECORD> make_added_word(std::string_view typed, bool ignore_case, bool inflected_forms) {
    const std::string_view word = trim_spaces(typed);
    if (word.empty()) return std::nullopt;
    WORD_FREQ_RECORD record;
    record.word = std::string(word);
    if (ignore_case) record.flags |= WORD_IGNORE_CASE;
    if (inflected_forms) record.flags |= WORD_INFLECTED_FORMS;
    return record;
}

// The trimmed text is what gets compared, so adding only outer spaces to a translation counts as
// no change. Blank input clears a stored translation and returns true.
bool set_word_translation(WORD_FREQ_RECORD& record, std::string_view typed) {
    const std::string_view translation = trim_spaces(typed);
    if (translation == record.translation) return false;
    record.translation = std::string(translation);
    return true;
}

bool sort_word_rows(std::vector<std::uint64_t>& rows, const std::vector<WORD_FREQ_RECORD>& records, int column) {
    std::span<const WORD_FIELD> fields;
    if (column == WORD_COLUMN_WORD) fields = kWordFirst;
    else if (column == WORD_COLUMN_TRANSLATION) fields = kTranslationFirst;
    else if (column == WORD_COLUMN_FREQUENCY) fields = kFrequencyFirst;
    else return false;
    sort_rows_by_fields(rows, fields, [&records](std::uint64_t row) -> const WORD_FREQ_RECORD& { return records[row]; });
    return true;
}

std::vector<std::uint64_t> rows_in_record_order(std::size_t count) {
    std::vector<std::uint64_t> rows(count);
    std::iota(rows.begin(), rows.end(), std::uint64_t{0});
    return rows;
}

// An ordinary pair stops at the first match. A term goes on past entries that are not terms and
// stops only when one of them already has the term flag.
bool keep_word_tool_pair(CDynamicDictionaryDatabase& dictionary, std::string_view source,
                         std::string_view translation, bool term) {
    std::vector<const DICTIONARY_ENTRY*> found;
    if (find_dictionary_entries(found, dictionary, source, translation) != 0) {
        if (!term) return false;
        const bool has_term = std::any_of(found.begin(), found.end(), [](const DICTIONARY_ENTRY* entry) {
            return (entry->flags & DICTIONARY_TERM_FLAG) != 0;
        });
        if (has_term) return false;
    }
    return dictionary.add_word(source, translation, term, 0, false);
}

bool save_word_translations(CDynamicDictionaryDatabase& dictionary, const std::vector<WORD_FREQ_RECORD>& records) {
    bool changed = false;
    for (const WORD_FREQ_RECORD& record : records) {
        if (record.translation.empty()) continue;
        // The call comes first and the flag second, so later rows are still saved once one has
        // changed the dictionary.
        if (keep_word_tool_pair(dictionary, record.word, record.translation, (record.flags & WORD_TERM_MARK) != 0))
            changed = true;
    }
    return changed;
}

}  // namespace qelt
