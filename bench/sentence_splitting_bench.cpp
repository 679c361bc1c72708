// Sentence splitting of about 10 MB of English and of Chinese text, one paragraph at a time as
// document import splits it. The English support reads the shipped model beside the program.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sample_paragraphs.h"
#include "text/language_support.h"

namespace qelt {
namespace {

void split_all(benchmark::State& state, LANGUAGE_ID id, const std::vector<std::string>& paragraphs) {
    const CLanguageSupport& support = *get_language_support(id);
    size_t bytes = 0;
    for (const std::string& paragraph : paragraphs)
        bytes += paragraph.size();
    std::vector<size_t> starts;
    size_t sentences = 0;
    for (auto _ : state) {
        for (const std::string& paragraph : paragraphs)
            sentences += support.split_sentences(starts, paragraph, false);
        benchmark::DoNotOptimize(sentences);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["sentences"] = static_cast<double>(sentences) / static_cast<double>(state.iterations());
}

void BM_SplitEnglish(benchmark::State& state) { split_all(state, 2, bench::english_paragraphs()); }
void BM_SplitChinese(benchmark::State& state) { split_all(state, 1, bench::chinese_paragraphs()); }

BENCHMARK(BM_SplitEnglish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitChinese)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qelt
