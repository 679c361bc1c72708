// Sentence splitting of about 10 MB of English and of Chinese text, one paragraph at a time as
// document import splits it. The English support reads the shipped model beside the program.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "text/language_support.h"

namespace qelt {
namespace {

constexpr size_t text_size = 10 * 1024 * 1024;

// Paragraphs of varied sentences, with abbreviations, decimals, quotes and brackets.
std::vector<std::string> make_paragraphs(const std::vector<std::string>& sentences, size_t per_paragraph) {
    std::vector<std::string> paragraphs;
    size_t total = 0;
    size_t next = 0;
    while (total < text_size) {
        std::string paragraph;
        for (size_t k = 0; k < per_paragraph; ++k)
            paragraph += sentences[next++ % sentences.size()];
        total += paragraph.size();
        paragraphs.push_back(std::move(paragraph));
    }
    return paragraphs;
}

const std::vector<std::string>& english_paragraphs() {
    static const std::vector<std::string> paragraphs = make_paragraphs(
        {
            "Mr. Smith reviewed the translation memory on Monday. ",
            "The results improved by 3.5 percent over the last release! ",
            "Did the reviewer check \"all\" of the terms? ",
            "See the appendix (section 4.2) for details. ",
            "Prices rose to $1,234,567 in the third quarter, according to the report. ",
            "Wait... the file was not saved. ",
            "She said: \"It's done.\" Then she left the office early. ",
            "Visit https://example.com/docs for the full manual. ",
        },
        6);
    return paragraphs;
}

const std::vector<std::string>& chinese_paragraphs() {
    static const std::vector<std::string> paragraphs = make_paragraphs(
        {
            "翻译记忆库在周一经过了审校。",
            "结果比上一个版本提高了百分之三点五！",
            "审校人员检查了“所有”术语吗？",
            "详见附录（第4.2节）。",
            "据报告，第三季度价格上涨到1,234,567元。",
            "他说：“已经完成了。”然后提早离开了办公室。",
            "请访问网站查看完整手册；文件尚未保存……",
        },
        6);
    return paragraphs;
}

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

void BM_SplitEnglish(benchmark::State& state) { split_all(state, 2, english_paragraphs()); }
void BM_SplitChinese(benchmark::State& state) { split_all(state, 1, chinese_paragraphs()); }

BENCHMARK(BM_SplitEnglish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitChinese)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qelt
