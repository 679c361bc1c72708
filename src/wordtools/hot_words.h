#pragma once
// Hot words: the words that recur in the translations of the sentences holding a word of the
// word list, from which the translator picks the word's translation.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/task_runner.h"
#include "wordtools/word_freq_source.h"

namespace qelt {

inline constexpr const char* HOT_WORDS_CAPTION = "热点词汇";
inline constexpr const char* NOT_ENOUGH_TRANSLATIONS = "没有足够的译文进行热点词汇统计。";

// The words of the matched sentences' translations (each sentence once) met at least n times (at
// least 3), most frequent first; false when no sentence has a translation or no word is frequent.
// A count stopped through `progress` gives no rows.
bool count_hot_words(const CWordFreqDataSource& base, const std::vector<CSourceMatchSegmentInfo>& matches,
                     std::uint64_t n, std::vector<WORD_FREQ_RECORD>& rows, CTaskProgress* progress = nullptr);

// The hot-word command for the current row: nothing when the shown sentences belong to another
// word, NOT_ENOUGH_TRANSLATIONS (to show as a warning) when no sentence holds the word; otherwise
// the rows to list (none when nothing is frequent or the count was stopped). Returns the message,
// empty when there is none.
std::string hot_words_for(const WORD_FREQ_RECORD& current, const WORD_FREQ_RECORD& shown_request,
                          const CWordFreqDataSource& base, const std::vector<CSourceMatchSegmentInfo>& matches,
                          std::vector<WORD_FREQ_RECORD>& rows, CTaskProgress* progress = nullptr);

// Makes the chosen hot word, trimmed, the record's translation; true when the translation changed.
bool take_hot_word(WORD_FREQ_RECORD& record, std::string_view chosen);

}  // namespace qelt
