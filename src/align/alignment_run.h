#pragma once
// Alignment runs over the sentence pairs of an alignment file: the regions the translator's marks
// cut the file into, the alignment of the texts of each region into new pairs, and the re-splitting
// of pairs into single sentences by each language's rules.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "align/sentence_aligner.h"
#include "project/align_file.h"

namespace qelt {

class CDictionaryDatabase;
class CDynamicDictionaryDatabase;
class CLanguageSupport;
class CProjectFile;
class CTaskProgress;

// Half-open range of record indices (first, last).
using ALIGN_REGION = std::pair<std::uint64_t, std::uint64_t>;

// Bits of the options word of an alignment run.
enum ALIGN_OPTIONS : std::uint32_t {
    ALIGN_ALLOW_MERGE = 1,
    ALIGN_ALLOW_TWO_TO_TWO = 2,
    ALIGN_USE_DICTIONARY = 4,
};

inline constexpr std::uint64_t MAX_REGION_RECORDS = 20000;
inline constexpr const char* ALIGN_CAPTION = "双语对齐";
inline constexpr const char* TOO_MANY_SENTENCES_MESSAGE = "句子太多，请拆分后重新对齐。";

// Regions of a record list, row i being record i: every marked record starts a region; the first
// region starts at 0 whatever its marks.
std::uint64_t find_region_start(const std::vector<CSentenceRecord>& records, std::uint64_t row);
std::uint64_t find_region_end(const std::vector<CSentenceRecord>& records, std::uint64_t row);
ALIGN_REGION get_region_at(const std::vector<CSentenceRecord>& records, std::uint64_t row);
std::vector<ALIGN_REGION> get_all_regions(const std::vector<CSentenceRecord>& records);
// Whether the region holding the row is not the whole file, so aligning it alone means something.
bool is_partial_region(const std::vector<CSentenceRecord>& records, std::uint64_t row);

// TOO_MANY_SENTENCES_MESSAGE when a region holds more than MAX_REGION_RECORDS records, else empty.
std::string check_region_sizes(const std::vector<ALIGN_REGION>& regions);

// Aligns the texts of every region into new pairs. A fixed record at a region's head stays as it
// is; a linked head passes its mark to the region's first new pair. A region the aligner cannot
// pair keeps its records unless it holds no text at all. The run only reads `records` and builds
// the new list apart from them, so a task may read the very list the window paints: the new list,
// or none when it would not differ from `records`. `dictionary` may be null; it is used with
// ALIGN_USE_DICTIONARY. With a task's progress the run counts the records it has done and, when
// the task is asked to stop, ends soon after, also inside a long region, and makes no list.
// `memory`, when given, is the aligner's working memory, kept for the next run.
std::optional<std::vector<CSentenceRecord>> align_region_records(const std::vector<CSentenceRecord>& records,
                                                                 std::vector<ALIGN_REGION> regions,
                                                                 const CDynamicDictionaryDatabase* dictionary,
                                                                 std::uint32_t options, CTaskProgress* task = nullptr,
                                                                 CAlignerMemory* memory = nullptr);
// The same over a file's own pairs, which the new list replaces: true when they changed (the file
// is then marked modified).
bool align_region_records(CAlignFile& file, std::vector<ALIGN_REGION> regions,
                          const CDynamicDictionaryDatabase* dictionary, std::uint32_t options,
                          CTaskProgress* task = nullptr, CAlignerMemory* memory = nullptr);

// Splits every record of the regions into sentences by the rules of the project's languages and,
// with `align`, pairs the sentences of each record again. Like align_region_records it only reads
// `records`: the new list, or none when it would not differ or the task asked to stop.
std::optional<std::vector<CSentenceRecord>> resegment_regions(const std::vector<CSentenceRecord>& records,
                                                              const CProjectFile& project,
                                                              std::vector<ALIGN_REGION> regions, bool align,
                                                              CTaskProgress* task = nullptr);
std::optional<std::vector<CSentenceRecord>> resegment_regions(const std::vector<CSentenceRecord>& records,
                                                              const CLanguageSupport& source_language,
                                                              const CLanguageSupport& target_language,
                                                              std::vector<ALIGN_REGION> regions, bool align,
                                                              CTaskProgress* task = nullptr);

// The sentences of the text as trimmed, non-empty views into it.
void split_into_sentences(const CLanguageSupport& language, std::string_view text,
                          std::vector<std::string_view>& pieces);

// The dictionary entries whose sources occur in the sentence; returns the sentence's word count.
std::uint64_t find_dictionary_spans(const CDictionaryDatabase& dictionary, std::vector<DICTIONARY_SPAN>& spans,
                                    std::string_view sentence);

}  // namespace qelt
