#pragma once
// The rules of the word-frequency window that need no window: the parameters of a count, the word
// the translator adds, the typed translations, the sort orders of the word list, and what the
// list leaves in the project dictionary when the window closes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wordtools/word_freq_source.h"

namespace qelt {

class CDynamicDictionaryDatabase;

inline constexpr const char* WORD_FREQUENCY_CAPTION = "词频统计";
inline constexpr const char* EXTRACT_WORDS_CAPTION = "提取词语";
inline constexpr const char* ADD_WORD_CAPTION = "加入词语";
inline constexpr const char* NO_DATA = "没有可用的数据。";
inline constexpr const char* BAD_FREQUENCY = "不正确的词频。";
inline constexpr const char* BAD_WORD_LENGTH = "不正确的词语长度。";
inline constexpr const char* NO_WORD_TYPED = "词语未输入。";
inline constexpr const char* CLEAR_ALL_RECORDS = "清除所有记录?";

// Header sections of the word list; the number column sorts nothing.
inline constexpr int WORD_COLUMN_NUMBER = 1;
inline constexpr int WORD_COLUMN_WORD = 2;
inline constexpr int WORD_COLUMN_TRANSLATION = 3;
inline constexpr int WORD_COLUMN_FREQUENCY = 4;

// The number in a dialog's field, read as the C library reads an int: white space, a sign and the
// digits up to the first other character; -1 when there are no digits or the value is no int.
int parse_dialog_number(std::string_view text);

// The minimum frequency of the word and phrase counts, and the minimum length of a counted word.
bool valid_min_frequency(int value);
bool valid_min_word_length(int value);

// What "提取词语" counts with.
struct WORD_COUNT_PARAMETERS {
    int min_frequency = 3;
    int min_length = 2;
    bool punctuation_first = false;
    bool collocations = false;
};

// The parameters typed into the count dialog; the message of the first wrong field otherwise
// (BAD_FREQUENCY or BAD_WORD_LENGTH), with `parameters` unchanged.
std::string read_count_parameters(std::string_view frequency, std::string_view length, bool punctuation_first,
                                  bool collocations, WORD_COUNT_PARAMETERS& parameters);

// The row of a word the translator adds: the typed word without surrounding white space, with its
// match options; none when only white space was typed. Its frequency is still to be counted.
std::optional<WORD_FREQ_RECORD> make_added_word(std::string_view typed, bool ignore_case, bool inflected_forms);

// Stores a typed translation without surrounding white space; true when it changed.
bool set_word_translation(WORD_FREQ_RECORD& record, std::string_view typed);

// Orders the rows (indexes into the records) by a clicked column: words ascending, translations and
// frequencies descending, each with the ties of its column. False, and the rows unchanged, for a
// column that does not sort.
bool sort_word_rows(std::vector<std::uint64_t>& rows, const std::vector<WORD_FREQ_RECORD>& records, int column);

// Rows 0 to n-1 for n records.
std::vector<std::uint64_t> rows_in_record_order(std::size_t count);

// Keeps a pair a word tool proposes: a new pair is added, a term when `term`; a pair the dictionary
// holds becomes a term when `term` and none of its entries is one, and is otherwise left alone.
// True when the dictionary changed.
bool keep_word_tool_pair(CDynamicDictionaryDatabase& dictionary, std::string_view source,
                         std::string_view translation, bool term);

// Every translated row of the list into the dictionary, terms where marked; true when it changed.
bool save_word_translations(CDynamicDictionaryDatabase& dictionary, const std::vector<WORD_FREQ_RECORD>& records);

}  // namespace qelt
