#pragma once
// Turning sentence pairs into the word codes of a memory: each side converted to UTF-16,
// optionally trimmed, folded, and encoded back from UTF-8 over the memory's vocabulary of that
// side. One pair at a time for edits, or a batch at a time on several threads for imports.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/worker_pool.h"
#include "project/word_codes.h"
#include "textcore/vocabulary_table.h"

namespace qelt {

// Keeps its buffers between pairs so that repeated encodings do not allocate per sentence.
class CSentenceEncoder {
public:
    CSentenceEncoder(CDynamicVocabulyTable& source_words, CDynamicVocabulyTable& target_words, bool trim)
        : source_words_(source_words), target_words_(target_words), trim_(trim) {}

    // False when a side is not UTF-8 from its first byte on or gives no word; the target is
    // only encoded when the source gave codes.
    bool encode(std::string_view source, std::string_view target, std::vector<WORD_CODE>& source_codes,
                std::vector<WORD_CODE>& target_codes);

private:
    bool encode_side(CDynamicVocabulyTable& words, std::u16string_view wide, std::vector<WORD_CODE>& codes);

    CDynamicVocabulyTable& source_words_;
    CDynamicVocabulyTable& target_words_;
    bool trim_;
    std::u16string source_wide_;
    std::u16string target_wide_;
    std::u16string folded_;
    std::string text_;
    std::vector<WORD_CODE_PAIR> scratch_;
};

// A pair as codes; `encoded` is false where CSentenceEncoder::encode would have returned false.
struct ENCODED_PAIR {
    bool encoded = false;
    std::vector<WORD_CODE> source;
    std::vector<WORD_CODE> target;
};

// Encodes many untrimmed pairs at once, with exactly the codes and vocabulary ids that
// CSentenceEncoder gives pair after pair: the pairs are tokenized and their known words looked up
// on several threads, then the words new to the memory get their ids in one pass in pair order.
class CPairBatchEncoder {
public:
    using PAIR_TEXTS = std::function<std::pair<std::string_view, std::string_view>(std::size_t)>;

    // `threads` counts the calling thread; the others come from the pool.
    CPairBatchEncoder(CDynamicVocabulyTable& source_words, CDynamicVocabulyTable& target_words, CWorkerPool& pool,
                      std::size_t threads);

    // Encodes pairs 0 to count - 1, whose texts `texts` gives, into `pairs` (resized to count).
    // While the pairs are read, `alongside` (when set) runs once on one of the threads; it must touch
    // neither the vocabularies nor `pairs`.
    void encode(std::size_t count, const PAIR_TEXTS& texts, std::vector<ENCODED_PAIR>& pairs,
                const std::function<void()>& alongside = {});

private:
    struct CHUNK;
    void encode_chunk(CHUNK& chunk, const PAIR_TEXTS& texts, std::vector<ENCODED_PAIR>& pairs) const;
    void assign_new_ids(CHUNK& chunk, std::vector<ENCODED_PAIR>& pairs);

    CDynamicVocabulyTable& source_words_;
    CDynamicVocabulyTable& target_words_;
    CWorkerPool& pool_;
    std::size_t threads_;
};

}  // namespace qelt
