#pragma once
// Counting the frequent words and word sequences of the source texts of a data source. Runs on the
// calling thread; each call uses a fresh word pool. Given a task's progress, a count reports its
// share done in thousandths and gives up, with no rows, when a stop is asked for: the request is
// looked at after every record and between the rounds of the count.

#include <cstdint>
#include <vector>

#include "base/task_runner.h"
#include "wordtools/word_freq_source.h"

namespace qelt {

// Every sequence of at least `min_length` words met at least `min_frequency` times (sequences of
// two or more tokens more often than that), without the shorter sequences met only inside a
// longer one as often; rows in the order of the tokens' first appearance. `punctuation_first`
// lets a sequence begin with a punctuation mark or dash. Returns the number of rows.
std::uint64_t count_word_frequency(const CWordFreqDataSource& source, std::vector<WORD_FREQ_RECORD>& rows,
                                   std::uint64_t min_frequency, std::uint64_t min_length, bool punctuation_first,
                                   CTaskProgress* progress = nullptr);

// The same for collocations: sequences met beside more than one distinct token on a side (or
// beside none), each settled against its one-token-shorter prefix and suffix by those varieties.
std::uint64_t count_collocations(const CWordFreqDataSource& source, std::vector<WORD_FREQ_RECORD>& rows,
                                 std::uint64_t min_frequency, std::uint64_t min_length, bool punctuation_first,
                                 CTaskProgress* progress = nullptr);

// The higher frequency first; equal frequencies by word bytes.
bool compare_by_frequency(const WORD_FREQ_RECORD& a, const WORD_FREQ_RECORD& b);

}  // namespace qelt
