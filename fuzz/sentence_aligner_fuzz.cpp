// Aligns arbitrary rows (texts cut from the input at NUL bytes, alternately source and target) with
// arbitrary dictionary spans, and checks that every row's source and target stand in exactly one
// pair, in order, that no pair is empty on both sides, and that the row sweep gives the pairs of the
// heap search alone, also in the working memory that earlier inputs left.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "align/sentence_aligner.h"
#include "align/sentence_aligner_search.h"

namespace {

constexpr std::size_t kMaxRows = 48;

void check(const std::vector<qelt::ALIGNED_PAIR>& pairs, std::size_t rows) {
    std::int32_t next_source = 0;
    std::int32_t next_target = 0;
    for (const qelt::ALIGNED_PAIR& pair : pairs) {
        if (pair.source_first < 0 && pair.target_first < 0) std::abort();
        if (pair.source_first >= 0) {
            if (pair.source_first != next_source || pair.source_last < pair.source_first) std::abort();
            next_source = pair.source_last + 1;
        }
        if (pair.target_first >= 0) {
            if (pair.target_first != next_target || pair.target_last < pair.target_first) std::abort();
            next_target = pair.target_last + 1;
        }
    }
    if (next_source != static_cast<std::int32_t>(rows) || next_target != static_cast<std::int32_t>(rows)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t flags = data[0];
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string_view> pieces;
    while (!text.empty() && pieces.size() < 2 * kMaxRows) {
        const std::size_t end = std::min(text.find('\0'), text.size());
        pieces.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    std::vector<qelt::SENTENCE_ROW> rows((pieces.size() + 1) / 2);
    for (std::size_t i = 0; i < pieces.size(); ++i) (i % 2 == 0 ? rows[i / 2].source : rows[i / 2].target) = pieces[i];
    // Spans over arbitrary positions whose translations are other pieces of the input.
    const qelt::DICTIONARY_LOOKUP lookup = [&pieces](std::string_view sentence, std::vector<qelt::DICTIONARY_SPAN>& spans) {
        for (std::size_t i = 0; i < pieces.size() && i < sentence.size(); ++i) {
            const auto first = static_cast<std::uint64_t>(static_cast<unsigned char>(sentence[i]) % 8);
            spans.push_back({first, first + i % 3, pieces[(i * 7) % pieces.size()]});
        }
        return static_cast<std::uint64_t>(sentence.size() / 3);
    };
    const bool merge = (flags & 1) != 0;
    const bool two_to_two = (flags & 2) != 0;
    const qelt::DICTIONARY_LOOKUP chosen_lookup = (flags & 4) != 0 ? lookup : nullptr;
    std::vector<qelt::ALIGNED_PAIR> pairs;
    const std::uint64_t count = qelt::align_sentences(pairs, rows, merge, two_to_two, chosen_lookup);
    if (count != pairs.size()) std::abort();
    if (count != 0) check(pairs, rows.size());
    qelt::LATTICE_SEARCH_REPORT report;
    std::vector<qelt::ALIGNED_PAIR> heap_pairs;
    qelt::align_sentences_by(qelt::LATTICE_SEARCH::HEAP_ONLY, report, heap_pairs, rows, merge, two_to_two, chosen_lookup);
    if (heap_pairs != pairs) std::abort();
    // In the rows every earlier input left behind, the same pairs.
    static qelt::CAlignerMemory memory;
    std::vector<qelt::ALIGNED_PAIR> reused_pairs;
    qelt::align_sentences(reused_pairs, rows, merge, two_to_two, chosen_lookup, nullptr, {}, &memory);
    if (reused_pairs != pairs) std::abort();
    return 0;
}
