#include "project/sentence_encoder.h"

#include <algorithm>

#include "project/text_file.h"
#include "textcore/tokenizer.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

// Pairs per task of a batch: enough to make a task worth its scheduling, few enough that the
// tasks of a batch even out across threads.
constexpr std::size_t kChunkPairs = 256;
constexpr std::uint32_t kNotResolved = 0xFFFFFFFF;

// The folded UTF-8 text of a side, in `text`.
void fold_to_utf8(std::u16string_view wide, bool trim, std::u16string& folded, std::string& text) {
    if (trim) wide = trim_spaces_w(wide);
    const std::u16string_view folded_text = fold_wide_text(folded, wide);
    text = wide_to_utf8(folded_text.data(), folded_text.size());
}

WORD_CODE code_of(std::uint32_t id, TOKEN_KIND kind) {
    return id | (token_class_of_kind(kind) << WORD_CODE_CLASS_SHIFT);
}

// Buffers of one thread of a batch.
struct ENCODING_BUFFERS {
    std::u16string wide;
    std::u16string folded;
    std::string source_text;
    std::string target_text;
    std::vector<std::string_view> tokens;
    std::vector<TOKEN_KIND> kinds;
};

// The folded UTF-8 text of an untrimmed side, straight from UTF-8 where that gives the same bytes;
// false where the side does not convert to UTF-16.
bool fold_side(std::string_view utf8, ENCODING_BUFFERS& buffers, std::string& text) {
    if (fold_utf8_text(utf8, text)) return !text.empty();
    if (utf8_to_wide(buffers.wide, utf8.data(), utf8.size()) == 0) return false;
    fold_to_utf8(buffers.wide, false, buffers.folded, text);
    return true;
}

}  // namespace

bool CSentenceEncoder::encode(std::string_view source, std::string_view target, std::vector<WORD_CODE>& source_codes,
                              std::vector<WORD_CODE>& target_codes) {
    if (utf8_to_wide(source_wide_, source.data(), source.size()) == 0) return false;
    if (utf8_to_wide(target_wide_, target.data(), target.size()) == 0) return false;
    return encode_side(source_words_, source_wide_, source_codes) &&
           encode_side(target_words_, target_wide_, target_codes);
}

bool CSentenceEncoder::encode_side(CDynamicVocabulyTable& words, std::u16string_view wide,
                                   std::vector<WORD_CODE>& codes) {
    fold_to_utf8(wide, trim_, folded_, text_);
    return encode_words(words, scratch_, codes, text_) != 0;
}

// The words of a chunk that the memory lacked when the batch began. Each gets a local id in the
// order first met; its memory id is given in pair order once every chunk has been read.
struct CPairBatchEncoder::CHUNK {
    struct NEW_WORD {
        std::uint32_t pair;      // within the chunk
        std::uint32_t code;      // position in the side's codes
        std::uint32_t local_id;  // in the side's table below
        bool target;
    };
    // Per pair: whether the source gave codes, and whether a known source or target id does not
    // fit a code.
    static constexpr std::uint8_t kSourceRead = 1;
    static constexpr std::uint8_t kSourceOversized = 2;
    static constexpr std::uint8_t kTargetOversized = 4;

    std::size_t first = 0;
    std::size_t end = 0;
    CDynamicVocabulyTable source_words;
    CDynamicVocabulyTable target_words;
    std::vector<NEW_WORD> new_words;  // by pair, source words before target words
    std::vector<std::uint8_t> states;
};

namespace {

// Tokenizes a folded side and looks its words up without adding them: codes of known words get
// their ids, codes of the others id 0 and an entry in the chunk's new words. False when the side
// gives no code. `oversized` tells of a known id beyond the code's id bits.
template <typename NEW_WORD>
bool read_side(const CDynamicVocabulyTable& words, CDynamicVocabulyTable& chunk_words, ENCODING_BUFFERS& buffers,
               std::string_view text, std::uint32_t pair, bool target, std::vector<WORD_CODE>& codes,
               std::vector<NEW_WORD>& new_words, bool& oversized) {
    codes.clear();
    oversized = false;
    const std::size_t count = tokenize(text, buffers.tokens, buffers.kinds, true);
    if (count == 0) return false;
    // The codes become a record's as they are: sized once, they keep no room that growing left.
    const auto kinds = buffers.kinds.begin();
    codes.reserve(static_cast<std::size_t>(
        std::count_if(kinds, kinds + static_cast<std::ptrdiff_t>(count), [](TOKEN_KIND kind) { return !is_separator_token(kind); })));
    for (std::size_t i = 0; i < count; ++i) {
        const TOKEN_KIND kind = buffers.kinds[i];
        if (is_separator_token(kind)) {
            if (!codes.empty()) codes.back() |= WORD_CODE_SEPARATOR;
            continue;
        }
        std::uint32_t id = words.find_word_id(buffers.tokens[i]);
        if (id == 0) {
            new_words.push_back({pair, static_cast<std::uint32_t>(codes.size()),
                                 chunk_words.get_word_id(buffers.tokens[i], true), target});
        } else if (id > WORD_CODE_ID_MASK) {
            oversized = true;
            id = 0;
        }
        codes.push_back(code_of(id, kind));
    }
    return !codes.empty();
}

}  // namespace

CPairBatchEncoder::CPairBatchEncoder(CDynamicVocabulyTable& source_words, CDynamicVocabulyTable& target_words,
                                     CWorkerPool& pool, std::size_t threads)
    : source_words_(source_words), target_words_(target_words), pool_(pool), threads_(std::max<std::size_t>(threads, 1)) {}

void CPairBatchEncoder::encode(std::size_t count, const PAIR_TEXTS& texts, std::vector<ENCODED_PAIR>& pairs,
                               const std::function<void()>& alongside) {
    pairs.resize(count);
    std::vector<CHUNK> chunks((count + kChunkPairs - 1) / kChunkPairs);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        chunks[i].first = i * kChunkPairs;
        chunks[i].end = std::min(count, chunks[i].first + kChunkPairs);
    }
    // The vocabularies are only read while the chunks run, so the threads share them unlocked. The
    // task alongside comes first, so that it starts at once and the chunks even out behind it.
    const std::size_t first_chunk = alongside ? 1 : 0;
    pool_.run_parallel(first_chunk + chunks.size(), threads_ - 1, [&](std::size_t task) {
        if (task < first_chunk) {
            alongside();
        } else {
            encode_chunk(chunks[task - first_chunk], texts, pairs);
        }
    });
    for (CHUNK& chunk : chunks) assign_new_ids(chunk, pairs);
}

void CPairBatchEncoder::encode_chunk(CHUNK& chunk, const PAIR_TEXTS& texts, std::vector<ENCODED_PAIR>& pairs) const {
    thread_local ENCODING_BUFFERS buffers;
    chunk.states.assign(chunk.end - chunk.first, 0);
    for (std::size_t index = chunk.first; index < chunk.end; ++index) {
        ENCODED_PAIR& pair = pairs[index];
        const auto local = static_cast<std::uint32_t>(index - chunk.first);
        const auto [source, target] = texts(index);
        pair.encoded = false;
        pair.source.clear();
        pair.target.clear();
        if (!fold_side(source, buffers, buffers.source_text) || !fold_side(target, buffers, buffers.target_text))
            continue;
        bool oversized = false;
        if (!read_side(source_words_, chunk.source_words, buffers, buffers.source_text, local, false, pair.source,
                       chunk.new_words, oversized))
            continue;
        chunk.states[local] |= CHUNK::kSourceRead | (oversized ? CHUNK::kSourceOversized : 0);
        // A target without words leaves no new word behind: only words make entries.
        pair.encoded = read_side(target_words_, chunk.target_words, buffers, buffers.target_text, local, true,
                                 pair.target, chunk.new_words, oversized);
        if (oversized) chunk.states[local] |= CHUNK::kTargetOversized;
    }
}

// Gives the chunk's new words their memory ids in the order pair-by-pair encoding would have
// added them, source side first; a side whose ids do not fit its codes fails the pair, and then,
// as one by one, the target's words are not added.
void CPairBatchEncoder::assign_new_ids(CHUNK& chunk, std::vector<ENCODED_PAIR>& pairs) {
    std::vector<std::uint32_t> source_ids(chunk.source_words.size(), kNotResolved);
    std::vector<std::uint32_t> target_ids(chunk.target_words.size(), kNotResolved);
    auto word = chunk.new_words.begin();
    const auto resolve_side = [&](std::uint32_t pair, bool target, std::vector<WORD_CODE>& codes) {
        CDynamicVocabulyTable& words = target ? target_words_ : source_words_;
        const CDynamicVocabulyTable& chunk_words = target ? chunk.target_words : chunk.source_words;
        std::vector<std::uint32_t>& ids = target ? target_ids : source_ids;
        bool fits = true;
        for (; word != chunk.new_words.end() && word->pair == pair && word->target == target; ++word) {
            std::uint32_t& id = ids[word->local_id];
            if (id == kNotResolved) id = words.get_word_id(chunk_words.get_word(word->local_id), true);
            fits = fits && id != 0 && id <= WORD_CODE_ID_MASK;
            codes[word->code] |= id & WORD_CODE_ID_MASK;
        }
        return fits;
    };
    for (std::size_t index = chunk.first; index < chunk.end; ++index) {
        const auto local = static_cast<std::uint32_t>(index - chunk.first);
        const std::uint8_t state = chunk.states[local];
        ENCODED_PAIR& pair = pairs[index];
        if ((state & CHUNK::kSourceRead) == 0) continue;
        if (!resolve_side(local, false, pair.source) || (state & CHUNK::kSourceOversized) != 0) {
            // One by one never encoded this target, so its words are skipped unresolved.
            while (word != chunk.new_words.end() && word->pair == local) ++word;
            pair.encoded = false;
            continue;
        }
        // A target that gave no code has no new words either.
        if (!pair.encoded) continue;
        pair.encoded = resolve_side(local, true, pair.target) && (state & CHUNK::kTargetOversized) == 0;
    }
}

}  // namespace qelt
