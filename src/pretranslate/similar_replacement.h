#pragma once
// Similar-sentence replacement: a stored pair whose source differs from a new source only in
// words that can be carried over as they stand (numbers, punctuation, codes, words in capitals)
// has its translation rewritten for the new source. Words that occur unchanged on both sides of
// the stored pair anchor the rewrite: every difference must fall on or next to an anchor.
//
// The building blocks (alignment, word diff, rewrite) serve the editors too; `adapt_similar_text`
// is the whole step on plain texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/word_codes.h"
#include "textcore/vocabulary_table.h"

namespace qelt {

class CProjectFile;
class CTaskProgress;

// A run of aligned words: source word source_start + k goes with target word target_start + k.
struct ALIGNMENT_BLOCK {
    std::uint64_t target_length = 0;
    std::uint64_t target_start = 0;
    std::uint64_t source_length = 0;
    std::uint64_t source_start = 0;
    bool operator==(const ALIGNMENT_BLOCK&) const = default;
};

enum WORD_DIFF_KIND : std::int32_t {
    WORD_DIFF_EQUAL = 0,
    WORD_DIFF_DELETED = 1,   // only in the old sequence
    WORD_DIFF_INSERTED = 2,  // only in the new sequence
    WORD_DIFF_CHANGED = 3,
};

struct WORD_DIFF_RUN {
    std::uint64_t new_count = 0;
    std::uint64_t new_start = 0;
    std::uint64_t old_count = 0;
    std::uint64_t old_start = 0;
    std::int32_t kind = WORD_DIFF_EQUAL;
    bool operator==(const WORD_DIFF_RUN&) const = default;
};

// A stored pair re-encoded into one vocabulary for both sides, so that a word standing on both
// sides has one id; words of a new source that the pair lacks get ids from base_size upwards.
struct SIMILAR_MATCH_ALIGNMENT {
    CDynamicVocabulyTable base_words;
    std::vector<WORD_CODE> source_codes;
    std::vector<WORD_CODE> target_codes;
    CDynamicVocabulyTable new_words;
    std::size_t base_size = 0;

    // The text of a layered id, empty when there is none.
    std::string_view find_layer_word(std::uint32_t id) const;
    // The layered id of a word, adding it to new_words when base_words lacks it.
    std::uint32_t layered_word_id(std::string_view word);
};

struct SIMILAR_MATCH {
    std::vector<ALIGNMENT_BLOCK> blocks;
    SIMILAR_MATCH_ALIGNMENT alignment;
};

// Re-encodes a stored pair: the codes' words are read from their vocabularies (any table with
// get_word) and the high four bits of each code are kept.
template <typename SourceCodes, typename SourceWords, typename TargetCodes, typename TargetWords>
void build_similar_alignment(SIMILAR_MATCH_ALIGNMENT& alignment, const SourceCodes& source,
                             const SourceWords& source_words, const TargetCodes& target, const TargetWords& target_words) {
    alignment.base_words.clear();
    alignment.new_words.clear();
    const auto encode = [&](const auto& codes, const auto& words, std::vector<WORD_CODE>& out) {
        out.clear();
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const WORD_CODE code = codes[i];
            const std::uint32_t id = alignment.base_words.get_word_id(words.get_word(code & WORD_CODE_ID_MASK), true);
            out.push_back(id | (code & ~WORD_CODE_ID_MASK));
        }
    };
    encode(source, source_words, alignment.source_codes);
    encode(target, target_words, alignment.target_codes);
    alignment.base_size = alignment.base_words.size();
}

// The anchor chain of two code sequences as (source, target) positions: a longest common
// subsequence by word id with the most adjacent steps; of those, the one whose last pair is
// smallest, then the pair before it, and so on. Empty beyond 2048 words on both sides.
std::vector<std::pair<std::size_t, std::size_t>> anchor_chain(const std::vector<WORD_CODE>& source,
                                                              const std::vector<WORD_CODE>& target);

// The anchors of the stored pair: a longest common subsequence of its two sides by word id
// with the most adjacent steps (ties go to the smallest last pair, then the smallest before it),
// then the words left over, as blocks.
void build_alignment_blocks(SIMILAR_MATCH& match);

// The runs of the weighted word diff of two code sequences, always as old against new.
std::vector<WORD_DIFF_RUN> diff_word_codes(const std::vector<WORD_CODE>& old_codes,
                                           const std::vector<WORD_CODE>& new_codes);

// A new source's codes over its own vocabulary turned into codes of the match's layered vocabulary.
std::vector<WORD_CODE> encode_new_source(SIMILAR_MATCH_ALIGNMENT& alignment, const CDynamicVocabulyTable& words,
                                         const std::vector<WORD_CODE>& codes);

// The stored translation rewritten for the new source (layered codes); false when a difference
// cannot be placed on an anchor or a new word cannot be copied.
bool rewrite_similar_translation(const SIMILAR_MATCH& match, std::string& output,
                                 const std::vector<WORD_CODE>& new_codes);

// The whole step on texts: true with the adapted translation of the stored pair for the new source.
bool adapt_similar_text(std::string_view stored_source, std::string_view stored_target, std::string_view new_source,
                        std::string& output);

// Sources longer than this are never adapted, and stored sources of more codes are passed over.
inline constexpr std::size_t SIMILAR_SOURCE_LIMIT = 8000;

// The first stored pair of the project's memories, in search order, whose translation adapts to
// the source: every data file's memory in tree order, the project memory, the memory files, then
// each reference project's files and memory. False when none does or the stop flag was seen.
bool find_similar_translation(CProjectFile& project, std::string_view source, const CTaskProgress& progress,
                              std::string& output);

}  // namespace qelt
