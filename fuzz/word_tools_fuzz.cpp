// Word and collocation counting and phrase extraction over arbitrary texts (records cut at NUL
// bytes, source and target alternately). Checks that counts reach the minimum frequency, that the
// words are non-empty, and that phrase scores lie between 0.1 and 1.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "wordtools/phrase_extraction.h"
#include "wordtools/word_counting.h"

namespace {

// Presents a flat list of pieces as numbered records: record i takes its source from piece 2i and
// its target from piece 2i + 1.
class CPiecesSource final : public qelt::CWordFreqDataSource {
public:
    explicit CPiecesSource(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}
    // Rounds up so that an unpaired last piece still makes a record: 5 pieces give 3 records, and
    // the target of record 2 would be piece 5, which piece() returns as an empty text.
    std::uint64_t get_record_count() const override { return (pieces_.size() + 1) / 2; }
    std::string get_source_text(std::uint64_t i) const override { return piece(2 * i); }
    std::string get_target_text(std::uint64_t i) const override { return piece(2 * i + 1); }

private:
    std::string piece(std::uint64_t i) const { return i < pieces_.size() ? pieces_[i] : std::string(); }
    std::vector<std::string> pieces_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte steers the whole run. With 0x47 the minimum frequency is 1 + 71 % 4 = 4, the
    // length is 1 + 17 % 3 = 3, and bit 0x40 passes true as the last argument of both counting
    // calls.
    const std::uint64_t frequency = 1 + data[0] % 4;
    const std::uint64_t length = 1 + (data[0] >> 2) % 3;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> pieces;
    // At most 400 pieces, so 200 records, are taken; any text beyond them is dropped, which bounds
    // the work of a run.
    while (!text.empty() && pieces.size() < 400) {
        // Without a further NUL, find gives npos and min turns it into the rest of the text. Two
        // NULs in a row give an empty piece, which keeps its place in the source and target
        // alternation.
        const std::size_t end = std::min(text.find('\0'), text.size());
        pieces.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    const CPiecesSource source(pieces);
    std::vector<qelt::WORD_FREQ_RECORD> rows;
    for (const bool collocations : {false, true}) {
        const std::uint64_t count = collocations
                                        ? qelt::count_collocations(source, rows, frequency, length, (data[0] & 0x40) != 0)
                                        : qelt::count_word_frequency(source, rows, frequency, length, (data[0] & 0x40) != 0);
        // Both passes fill the same vector, so the returned count is compared with its size after
        // each one.
        if (count != rows.size()) std::abort();
        for (const qelt::WORD_FREQ_RECORD& row : rows) {
            if (row.word.empty() || row.frequency < frequency) std::abort();
        }
    }
    qelt::EXTRACT_PHRASE_OUTPUT output;
    qelt::CTaskProgress progress;
    qelt::extract_phrases(source, frequency, output, progress);
    for (const qelt::CExtractPhraseResult& result : output.results) {
        if (result.score < 0.1 || result.score > 1.0 + 1e-9 || result.source_ids.empty() || result.target_ids.empty())
            std::abort();
    }
    return 0;
}
