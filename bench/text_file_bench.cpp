// The separator guess of bilingual text files over 10 MB of table lines, over lines that share
// all their text, and over 10 MB of long identical lines: each a few milliseconds at most.

#include <benchmark/benchmark.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "project/text_file.h"

namespace qelt {
namespace {

constexpr std::size_t kTenMegabytes = 10u << 20;

// Lines of a bilingual table: a few words drawn at random on each side of a tab.
std::vector<std::string> table_lines() {
    static const char* const english[] = {"the", "file", "is", "saved", "open", "memory", "a", "new", "project",
                                          "translation", "of", "unit", "checks", "every", "term", "window"};
    static const char* const chinese[] = {"文件", "已", "保存", "打开", "记忆库", "新", "项目", "翻译",
                                          "的", "单元", "检查", "每个", "术语", "窗口"};
    // The fixed seed, with plain remainders instead of a library distribution, gives the same
    // lines in every run, so results can be compared.
    std::mt19937 random(7);
    std::vector<std::string> lines;
    std::size_t size = 0;
    while (size < kTenMegabytes) {
        std::string line;
        // Draws 3 to 14 words; the last gets no space, so the tab follows the text directly.
        for (std::size_t words = 3 + random() % 12; words > 0; --words)
            line += std::string(english[random() % std::size(english)]) + (words > 1 ? " " : "");
        line += '\t';
        for (std::size_t words = 3 + random() % 10; words > 0; --words) line += chinese[random() % std::size(chinese)];
        // The extra byte stands for the line ending, which the strings leave out; guess() counts
        // the same way.
        size += line.size() + 1;
        lines.push_back(std::move(line));
    }
    return lines;
}

// Appends whole words until the length is reached, so a line can be slightly longer: for 400 it
// ends after word58, at 10 * 6 + 49 * 7 = 403 bytes.
std::vector<std::string> identical_lines(std::size_t count, std::size_t length) {
    std::string line;
    for (int i = 0; line.size() < length; ++i) line += "word" + std::to_string(i) + " ";
    return std::vector<std::string>(count, line);
}

void guess(benchmark::State& state, const std::vector<std::string>& storage) {
    // The views point into the caller's strings, which must outlive the loop; making them here
    // keeps that cost out of the timing.
    const std::vector<std::string_view> lines(storage.begin(), storage.end());
    std::size_t bytes = 0;
    for (const std::string& line : storage) bytes += line.size() + 1;
    // Declared outside the loop so that the separator's length can be reported after the last
    // guess.
    std::string separator;
    bool last = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(guess_field_separator(separator, last, lines));
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["separator_bytes"] = static_cast<double>(separator.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

// The temporary lines live until guess() returns, and generating them comes before the timed loop.
void BM_GuessSeparatorTable10MB(benchmark::State& state) { guess(state, table_lines()); }
void BM_GuessSeparatorIdentical400(benchmark::State& state) { guess(state, identical_lines(1100, 400)); }
// Here each line has 10,248 bytes, so 1024 of them come to about 10.5 MB with their line endings.
void BM_GuessSeparatorIdentical10MB(benchmark::State& state) { guess(state, identical_lines(1024, 10240)); }

BENCHMARK(BM_GuessSeparatorTable10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuessSeparatorIdentical400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuessSeparatorIdentical10MB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qelt
