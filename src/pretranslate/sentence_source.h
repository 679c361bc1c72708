#pragma once
// The units the analyses read, laid end to end over a list of data files, and the record each
// analysis keeps per sentence for the band report.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "project/record_text.h"

namespace qelt {

class CDataFile;

// One unit of one data file; the file belongs to the project.
struct UNIT_REF {
    CDataFile* file = nullptr;
    std::uint64_t index = 0;
};

// What the analyses need of a set of units; out-of-range indices give false, null and 0.
class CSentenceDatasource {
public:
    virtual ~CSentenceDatasource() = default;
    virtual std::uint64_t size() const = 0;
    virtual bool is_translated(std::uint64_t index) const = 0;
    virtual const CSharedText* get_source_text(std::uint64_t index) const = 0;
    virtual CDataFile* get_data_file(std::uint64_t index) const = 0;
    virtual std::uint64_t get_unit_index(std::uint64_t index) const = 0;
};

// The units of the files in file order, then record order. The files and their records must not
// change while the source is in use.
class CDataFileSentenceDatasource final : public CSentenceDatasource {
public:
    explicit CDataFileSentenceDatasource(const std::vector<CDataFile*>& files);

    std::uint64_t size() const override { return units_.size(); }
    bool is_translated(std::uint64_t index) const override;
    const CSharedText* get_source_text(std::uint64_t index) const override;
    CDataFile* get_data_file(std::uint64_t index) const override;
    std::uint64_t get_unit_index(std::uint64_t index) const override;

private:
    std::vector<UNIT_REF> units_;
};

// One analysed sentence.
struct MATCH_ANALYSIS_RECORD {
    std::vector<std::uint32_t> word_ids;  // similarity analysis only: the words, separators left out
    std::string text;
    std::uint64_t characters = 0;
    double similarity = 0.0;  // best found, 0 when nothing was found
};

// UTF-16 units of the text that are neither control characters nor white space; a character
// beyond the Basic Multilingual Plane counts as its two units.
std::uint64_t count_text_characters(std::string_view text);

}  // namespace qelt
