#pragma once
// The two analyses of a set of documents before translation: how much of the untranslated text
// the project's memories already cover, and how repetitive the text is within itself. Both run
// as a task of the task runner and fill one record per kept sentence for the band report.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/task_runner.h"
#include "base/worker_pool.h"
#include "pretranslate/sentence_source.h"

namespace qelt {

class CProjectFile;
class CTMSearchTaskManager;

inline constexpr const char* TM_MATCH_ANALYSIS_CAPTION = "记忆库匹配分析";
inline constexpr const char* SIMILARITY_ANALYSIS_CAPTION = "相似度分析";
inline constexpr const char* NO_UNTRANSLATED_SENTENCES = "没有未翻译的句子。";

// Both analyses report progress out of this total.
inline constexpr std::uint64_t ANALYSIS_PROGRESS_TOTAL = 1000;

// For every untranslated unit with a source text, its best memory similarity through the lookup
// (which stops a unit's lookup at the first exact match). True when it ran to its end; on a stop
// request the lookup is cancelled and false returned.
bool analyze_tm_matches(CProjectFile& project, const CSentenceDatasource& source, CTMSearchTaskManager& lookup,
                        std::vector<MATCH_ANALYSIS_RECORD>& records, CTaskProgress& progress);

// What the runner tells the user after the memory match analysis: empty when the report is to
// be shown (or the run was cancelled, when nothing is said).
std::string tm_match_analysis_message(bool completed, const std::vector<MATCH_ANALYSIS_RECORD>& records);

// Every tokenisable unit against every other; each record ends with its highest likeness to any
// other. The comparison runs on up to `threads` tasks of the pool (0: one per pool thread) and
// gives the same values whatever their number. True when it ran to its end.
bool analyze_similarity(const CSentenceDatasource& source, std::vector<MATCH_ANALYSIS_RECORD>& records,
                        CTaskProgress& progress, CWorkerPool& pool = CWorkerPool::shared(), std::size_t threads = 0);

// Length of the longest common subsequence of two word-id lists.
std::size_t common_subsequence_length(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);

// Likeness of two word-id lists: 0 unless each is shorter than twice the other; otherwise the
// common subsequence length over the longer length (exactly 1.0 when they are equal).
double word_list_likeness(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);

}  // namespace qelt
