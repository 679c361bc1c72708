#pragma once
// What the word tools read and what they produce: numbered sentence pairs from a project item
// (a data file, an alignment file, the project memory, a folder, or the translations of chosen
// sentences), and the records of word lists, phrase lists and their matches.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qelt {

class CAlignFile;
class CBaseFile;
class CDataFile;
class CDynamicTMDatabase;

// The word tools' name for the string-interning word table.
class CDynamicVocabulyTable;
using CStringPool = CDynamicVocabulyTable;

// A numbered list of sentence pairs; an index beyond the count gives empty texts.
class CWordFreqDataSource {
public:
    virtual ~CWordFreqDataSource() = default;
    virtual std::uint64_t get_record_count() const = 0;
    virtual std::string get_source_text(std::uint64_t index) const = 0;
    virtual std::string get_target_text(std::uint64_t index) const = 0;
};

class CDataFileWordFreqDataSource final : public CWordFreqDataSource {
public:
    explicit CDataFileWordFreqDataSource(const CDataFile& file) : file_(file) {}
    std::uint64_t get_record_count() const override;
    std::string get_source_text(std::uint64_t index) const override;
    std::string get_target_text(std::uint64_t index) const override;

private:
    const CDataFile& file_;
};

class CAlignFileWordFreqDataSource final : public CWordFreqDataSource {
public:
    explicit CAlignFileWordFreqDataSource(const CAlignFile& file) : file_(file) {}
    std::uint64_t get_record_count() const override;
    std::string get_source_text(std::uint64_t index) const override;
    std::string get_target_text(std::uint64_t index) const override;

private:
    const CAlignFile& file_;
};

// The memory's texts rebuilt from its word codes.
class CDynamicTMDatabaseWordFreqDataSource final : public CWordFreqDataSource {
public:
    explicit CDynamicTMDatabaseWordFreqDataSource(const CDynamicTMDatabase& memory) : memory_(memory) {}
    std::uint64_t get_record_count() const override;
    std::string get_source_text(std::uint64_t index) const override;
    std::string get_target_text(std::uint64_t index) const override;

private:
    const CDynamicTMDatabase& memory_;
};

// Children one after another; the children are not owned.
class CGroupWordFreqDataSource final : public CWordFreqDataSource {
public:
    void add(const CWordFreqDataSource* child);
    std::uint64_t get_record_count() const override;
    std::string get_source_text(std::uint64_t index) const override;
    std::string get_target_text(std::uint64_t index) const override;

private:
    // The child holding the index and the index within it; null when there is no child.
    std::pair<const CWordFreqDataSource*, std::uint64_t> locate(std::uint64_t index) const;

    std::vector<std::pair<std::uint64_t, const CWordFreqDataSource*>> entries_;  // (first index, child)
};

// One sentence that holds a word: its record and the match, in UTF-16 units of its source text.
struct CSourceMatchSegmentInfo {
    std::uint64_t row = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    friend bool operator==(const CSourceMatchSegmentInfo&, const CSourceMatchSegmentInfo&) = default;
};

// The translations of chosen sentences as the text to count: each matched record once, in the
// order first seen, leaving out records without a translation. Has no source texts.
class CTargetWordFreqDataSource final : public CWordFreqDataSource {
public:
    CTargetWordFreqDataSource(const CWordFreqDataSource& base, const std::vector<CSourceMatchSegmentInfo>& matches);
    std::uint64_t get_record_count() const override { return records_.size(); }
    std::string get_source_text(std::uint64_t index) const override;
    std::string get_target_text(std::uint64_t index) const override;

private:
    const CWordFreqDataSource& base_;
    std::vector<std::uint64_t> records_;
};

// Keeps the sources a command made alive until it ends.
using WORD_FREQ_SOURCES = std::vector<std::unique_ptr<CWordFreqDataSource>>;

// The source of a project item, appended to `sources` after those of its children; null when the
// item has no records.
const CWordFreqDataSource* word_freq_make_sources(WORD_FREQ_SOURCES& sources, const CBaseFile& item);

// Bits of WORD_FREQ_RECORD::flags.
inline constexpr std::uint32_t WORD_IGNORE_CASE = 0x1;
inline constexpr std::uint32_t WORD_INFLECTED_FORMS = 0x2;
inline constexpr std::uint32_t WORD_TERM_MARK = 0x8;

// One row of a word list.
struct WORD_FREQ_RECORD {
    std::string word;
    std::string translation;
    std::uint64_t frequency = 0;
    std::uint32_t flags = 0;
    friend bool operator==(const WORD_FREQ_RECORD&, const WORD_FREQ_RECORD&) = default;
};

// Bits of CExtractPhraseResult::flags.
inline constexpr std::uint32_t PHRASE_TERM_MARK = 0x1;
inline constexpr std::uint32_t PHRASE_CHECKED = 0x40000000;

// One proposed phrase pair; the id lists are sequences of the extraction's word pools.
struct CExtractPhraseResult {
    std::uint32_t flags = 0;
    std::u32string source_ids;
    std::u32string target_ids;
    std::string source_text;
    std::string target_text;
    double score = 0.0;
};

// One sentence pair holding a phrase pair: byte ranges in the record's source and target texts.
struct CSentenceMatchSegmentInfo {
    std::uint64_t source_offset = 0;
    std::uint64_t source_length = 0;
    std::uint64_t target_offset = 0;
    std::uint64_t target_length = 0;
    std::uint64_t row = 0;
    friend bool operator==(const CSentenceMatchSegmentInfo&, const CSentenceMatchSegmentInfo&) = default;
};

}  // namespace qelt
