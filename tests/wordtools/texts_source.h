/*
 * Serves sentence pairs held in memory to code that reads a CWordFreqDataSource, with a helper for
 * tests that need the source side alone.
 */
#pragma once
// A data source over sentence pairs written into the test.

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "wordtools/word_freq_source.h"

namespace qelt {

class CTextsSource final : public CWordFreqDataSource {
public:
    explicit CTextsSource(std::vector<std::pair<std::string, std::string>> texts) : texts_(std::move(texts)) {}
    std::uint64_t get_record_count() const override { return texts_.size(); }
    // An index at or past the end gives an empty text instead of reading outside the vector: with
    // 3 pairs, index 3 gives "".
    std::string get_source_text(std::uint64_t i) const override { return i < texts_.size() ? texts_[i].first : ""; }
    std::string get_target_text(std::uint64_t i) const override { return i < texts_.size() ? texts_[i].second : ""; }

private:
    std::vector<std::pair<std::string, std::string>> texts_;
};

inline CTextsSource sources_only(const std::vector<std::string>& texts) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // The target stays empty, so the record count still equals the number of texts.
    for (const std::string& text : texts) pairs.emplace_back(text, "");
    return CTextsSource(pairs);
}

// Readable failures of tests that compare rows.
inline void PrintTo(const WORD_FREQ_RECORD& record, std::ostream* out) {
    *out << "{" << record.word << ", " << record.translation << ", " << record.frequency << ", 0x" << std::hex
         << record.flags << std::dec << "}";
}

}  // namespace qelt
