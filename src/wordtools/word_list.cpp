#include "wordtools/word_list.h"

#include <algorithm>
#include <cstring>
#include <cctype>
#include <climits>
#include <numeric>

#include "dictionary/project_dictionary.h"
#include "project/dictionary_database.h"
#include "textcore/spacing.h"

namespace qelt {
namespace {

int compare_frequencies_descending(std::uint64_t a, std::uint64_t b) {
    if (a == b) return 0;
    return a > b ? -1 : 1;
}

// Each order as a chain of comparisons, the first that tells the two apart deciding.
int compare_for_column(const WORD_FREQ_RECORD& a, const WORD_FREQ_RECORD& b, int column) {
    int order = 0;
    switch (column) {
    case WORD_COLUMN_WORD:
        if ((order = compare_text_bytes(a.word, b.word)) != 0) return order;
        if ((order = compare_frequencies_descending(a.frequency, b.frequency)) != 0) return order;
        return -compare_text_bytes(a.translation, b.translation);
    case WORD_COLUMN_TRANSLATION:
        if ((order = -compare_text_bytes(a.translation, b.translation)) != 0) return order;
        if ((order = compare_frequencies_descending(a.frequency, b.frequency)) != 0) return order;
        return compare_text_bytes(a.word, b.word);
    default:
        if ((order = compare_frequencies_descending(a.frequency, b.frequency)) != 0) return order;
        if ((order = compare_text_bytes(a.word, b.word)) != 0) return order;
        return -compare_text_bytes(a.translation, b.translation);
    }
}

}  // namespace

int compare_text_bytes(std::string_view a, std::string_view b) {
    // memcmp compares bytes as unsigned values.
    const std::size_t length = std::min(a.size(), b.size());
    const int order = length == 0 ? 0 : std::memcmp(a.data(), b.data(), length);
    if (order != 0) return order < 0 ? -1 : 1;
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::uint64_t text_prefix_key(std::string_view text) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i)
        key = key << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return key;
}

int parse_dialog_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size() || std::isdigit(static_cast<unsigned char>(text[i])) == 0) return -1;
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
        value = value * 10 + (text[i] - '0');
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

bool set_word_translation(WORD_FREQ_RECORD& record, std::string_view typed) {
    const std::string_view translation = trim_spaces(typed);
    if (translation == record.translation) return false;
    record.translation = std::string(translation);
    return true;
}

bool sort_word_rows(std::vector<std::uint64_t>& rows, const std::vector<WORD_FREQ_RECORD>& records, int column) {
    if (column != WORD_COLUMN_WORD && column != WORD_COLUMN_TRANSLATION && column != WORD_COLUMN_FREQUENCY)
        return false;
    const auto key = [&records, column](std::uint64_t row) {
        const WORD_FREQ_RECORD& record = records[row];
        if (column == WORD_COLUMN_WORD) return text_prefix_key(record.word);
        // Translations and frequencies run from the largest down.
        if (column == WORD_COLUMN_TRANSLATION) return ~text_prefix_key(record.translation);
        return ~record.frequency;
    };
    sort_rows_by_key(rows, key, [&records, column](std::uint64_t a, std::uint64_t b) {
        return compare_for_column(records[a], records[b], column) < 0;
    });
    return true;
}

std::vector<std::uint64_t> rows_in_record_order(std::size_t count) {
    std::vector<std::uint64_t> rows(count);
    std::iota(rows.begin(), rows.end(), std::uint64_t{0});
    return rows;
}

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
        if (keep_word_tool_pair(dictionary, record.word, record.translation, (record.flags & WORD_TERM_MARK) != 0))
            changed = true;
    }
    return changed;
}

}  // namespace qelt
