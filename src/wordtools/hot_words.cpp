/*
 * Counts the words in the translations of matched sentences and lets one of them become a record's
 * translation. hot_words_for checks that the matches belong to the current word before
 * count_hot_words fills and sorts the rows.
 */
#include "wordtools/hot_words.h"

#include <algorithm>

#include "textcore/spacing.h"
#include "wordtools/word_counting.h"

namespace qelt {

bool count_hot_words(const CWordFreqDataSource& base, const std::vector<CSourceMatchSegmentInfo>& matches,
                     std::uint64_t n, std::vector<WORD_FREQ_RECORD>& rows, CTaskProgress* progress) {
    rows.clear();
    const CTargetWordFreqDataSource translations(base, matches);
    if (translations.get_record_count() == 0) return false;
    if (count_word_frequency(translations, rows, std::max<std::uint64_t>(n, 3), 1, false, progress) == 0)
        return false;
    std::sort(rows.begin(), rows.end(), compare_by_frequency);
    return true;
}

std::string hot_words_for(const WORD_FREQ_RECORD& current, const WORD_FREQ_RECORD& shown_request,
                          const CWordFreqDataSource& base, const std::vector<CSourceMatchSegmentInfo>& matches,
                          std::vector<WORD_FREQ_RECORD>& rows, CTaskProgress* progress) {
    rows.clear();
    if (current.word != shown_request.word) return {};
    if (matches.empty()) return NOT_ENOUGH_TRANSLATIONS;
    // The threshold is a twentieth of the word's frequency, rounded down: 100 gives 5, while 40
    // gives 2, which count_hot_words raises to 3. The result is not needed, as empty rows already
    // say that nothing was found.
    count_hot_words(base, matches, current.frequency / 20, rows, progress);
    return {};
}

bool take_hot_word(WORD_FREQ_RECORD& record, std::string_view chosen) {
    const std::string_view word = trim_spaces(chosen);
    // A blank choice never erases an existing translation.
    if (word.empty() || word == record.translation) return false;
    record.translation = std::string(word);
    return true;
}

}  // namespace qelt
