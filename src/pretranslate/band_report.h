#pragma once
// The result of an analysis in six match bands: sentences, characters and share of all
// characters per band, and the export of chosen bands as a new plain-text data file of the
// project, one unit per distinct sentence with its match percentage as the note.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pretranslate/sentence_source.h"

namespace qelt {

class CDataFile;
class CLanguageSupport;

inline constexpr std::size_t MATCH_BAND_COUNT = 6;
// The report's rows: the six bands, then the total.
inline constexpr std::size_t BAND_TOTAL_ROW = MATCH_BAND_COUNT;
inline constexpr std::size_t BAND_REPORT_ROWS = MATCH_BAND_COUNT + 1;

inline constexpr const char* BAND_EXPORT_CAPTION = "导出文件";
inline constexpr const char* NOTHING_TO_EXPORT = "没有可导出的内容。";
inline constexpr const char* CANNOT_CREATE_FILE = "无法创建新文件。";
inline constexpr const char* DEFAULT_EXPORT_NAME = "result";

struct MATCH_BAND {
    std::vector<std::uint64_t> members;  // record indices, in record order
    std::uint64_t characters = 0;
    std::int32_t percent = 0;
};
using MATCH_BANDS = std::array<MATCH_BAND, MATCH_BAND_COUNT>;

// The first band whose lower bound the similarity reaches: 1.0, 0.95, 0.85, 0.75, 0.5, else 5
// (a similarity that is not a number included).
std::size_t band_of_similarity(double similarity);

MATCH_BANDS compute_bands(const std::vector<MATCH_ANALYSIS_RECORD>& records);

// The report table: per row the band text, the sentence count, the character count and the
// percentage, then the total row.
using BAND_REPORT_ROW = std::array<std::string, 4>;
std::array<BAND_REPORT_ROW, BAND_REPORT_ROWS> band_report_rows(const MATCH_BANDS& bands);

// Higher similarity first, a similarity that is not a number last; equal similarities by text as
// unsigned bytes, a prefix first.
bool compare_match_records(const MATCH_ANALYSIS_RECORD& a, const MATCH_ANALYSIS_RECORD& b);

// "NN%" with NN the similarity in whole percent rounded half up; empty below 50%.
std::string match_percent_note(double similarity);

// The records to export for the ticked rows: all of them when the total row is ticked, else the
// members of the ticked bands in band order. Empty means NOTHING_TO_EXPORT.
std::vector<std::uint64_t> gather_export_records(const MATCH_BANDS& bands,
                                                 const std::array<bool, BAND_REPORT_ROWS>& ticked,
                                                 std::size_t record_count);

// The new data file of the gathered records, sorted and without repeated neighbours, named;
// null means CANNOT_CREATE_FILE.
std::unique_ptr<CDataFile> export_match_records(CLanguageSupport* language,
                                                const std::vector<MATCH_ANALYSIS_RECORD>& records,
                                                const std::vector<std::uint64_t>& gathered, std::u16string name);

}  // namespace qelt
