#pragma once
// Proposes term pairs: frequent token sequences of the source texts paired with frequent sequences
// of the target texts that occur in largely the same records. A long task for the task runner.

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/task_runner.h"
#include "textcore/vocabulary_table.h"
#include "wordtools/word_freq_source.h"

namespace qelt {

// One frequent sequence of one side and its records: for one token an entry per occurrence, for
// longer sequences each record once, ascending.
struct PHRASE_CANDIDATE {
    std::u32string ids;
    std::vector<std::uint64_t> records;
};

// What an extraction leaves for the phrase window: the word pools of both sides and the pairs.
struct EXTRACT_PHRASE_OUTPUT {
    CStringPool source_words;
    CStringPool target_words;
    std::vector<CExtractPhraseResult> results;
};

// The candidates of one side (`target` for the target texts) in sequence order; 0 when stopped.
std::uint64_t extract_phrase_candidates(const CWordFreqDataSource& source, CStringPool& pool,
                                        std::vector<PHRASE_CANDIDATE>& candidates, std::uint64_t min_frequency,
                                        bool target, const CTaskProgress& progress);

// The whole extraction into `output`, reporting progress 0 to 1000. True when it ran to its end
// (the results may still be empty); false when stopped or a side has no candidate.
bool extract_phrases(const CWordFreqDataSource& source, std::uint64_t min_frequency, EXTRACT_PHRASE_OUTPUT& output,
                     CTaskProgress& progress);

}  // namespace qelt
