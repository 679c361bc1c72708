// Throughput of the hottest text code over about 10 MB of mixed English and Chinese text:
// conversion both ways, the strict UTF-8 check (also over 10 MB of Chinese paragraphs),
// tokenizing sentence by sentence, and word counting. Figures are MB/s of UTF-8 input (the
// `bytes_per_second` counter).

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "sample_paragraphs.h"
#include "textcore/tokenizer.h"
#include "textcore/utf8.h"
#include "textcore/word_count.h"

namespace qelt {
namespace {

// 10 << 20 is 10,485,760 bytes. This is a lower bound: the generator stops after the first
// sentence that reaches it, so throughput must be computed from the text's real size.
constexpr std::size_t TEXT_SIZE = 10 << 20;

// Sentences of English words, Chinese characters, numbers, codes, addresses and punctuation,
// roughly half of the bytes in each language, one sentence per line.
std::string make_mixed_text() {
  static const char* const english[] = {
      "the",     "translation", "memory",  "stores", "every",    "segment", "of",     "a",       "document",
      "with",    "its",         "source",  "and",    "target",   "text",    "don't",  "well-known", "version",
      "x86",     "files",       "project", "terms",  "glossary", "e.g.",    "Office", "review",  "quality",
  };
  static const char* const chinese[] = {
      "翻译", "记忆库", "存储", "文档", "每个", "句段", "的", "原文", "和", "译文", "项目", "术语",
      "质量", "检查", "文件", "中文", "英语", "格式", "标记", "用户",
  };
  static const char* const extras[] = {
      "3.14", "1,234,567", "1.2.3", "https://example.org/docs/a?b=c", "support@example.com", "42", "２０２４",
  };
  // The seed is fixed and the draws are reduced with % rather than by a library distribution, so
  // each run builds the same text and its figures can be compared with earlier ones.
  std::mt19937 random(7);
  std::string text;
  // The last sentence starts below TEXT_SIZE and has at most 19 words of up to 30 bytes plus a
  // separator, well under 1024 bytes, so the string never reallocates while it grows.
  text.reserve(TEXT_SIZE + 1024);
  while (text.size() < TEXT_SIZE) {
    const bool in_chinese = random() % 2 == 0;
    const std::size_t words = 6 + random() % 14;
    for (std::size_t i = 0; i < words; ++i) {
      if (random() % 12 == 0) {
        text += extras[random() % std::size(extras)];
      } else if (in_chinese) {
        text += chinese[random() % std::size(chinese)];
      } else {
        text += english[random() % std::size(english)];
      }
      // An English word gets a space, or a comma and space about one time in nine, except the
      // last, which gets nothing. About one Chinese word in six takes this branch too; the others
      // run on directly, as Chinese text does, or now and then get a full-width comma.
      if (!in_chinese || random() % 6 == 0) text += i + 1 < words ? (random() % 9 == 0 ? ", " : " ") : "";
      else if (random() % 7 == 0) text += "，";
    }
    text += in_chinese ? "。\n" : ".\n";
  }
  return text;
}

const std::string& mixed_text() {
  // Built once, on the first call, and then shared. The benchmarks fetch it before their timed
  // loops, so building it is not measured.
  static const std::string text = make_mixed_text();
  return text;
}

// Each piece keeps its newline, so the lengths add up to the whole text: "ab\ncd" gives "ab\n" and
// "cd". The views point into the caller's buffer, which must outlive them.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const auto length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

// Call after the timed loop, when the iteration count is final; `bytes` is the input of one
// iteration.
void set_throughput(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_Utf8ToWide(benchmark::State& state) {
  const auto& text = mixed_text();
  std::u16string wide;
  for (auto _ : state) {
    utf8_to_wide(wide, text.data(), text.size());
    benchmark::DoNotOptimize(wide.data());
  }
  set_throughput(state, text.size());
}
BENCHMARK(BM_Utf8ToWide)->Unit(benchmark::kMillisecond);

void BM_WideToUtf8(benchmark::State& state) {
  const auto& text = mixed_text();
  // Converted before timing starts. The rate is still based on the UTF-8 size, so both directions
  // share one unit, although a common Chinese character takes 3 bytes in UTF-8 and 2 in UTF-16.
  const auto wide = utf8_view_to_wide(text);
  for (auto _ : state) {
    auto utf8 = wide_to_utf8(wide);
    benchmark::DoNotOptimize(utf8.data());
  }
  set_throughput(state, text.size());
}
BENCHMARK(BM_WideToUtf8)->Unit(benchmark::kMillisecond);

const std::string& chinese_text() {
  static const std::string text = [] {
    std::string joined;
    for (const auto& paragraph : bench::chinese_paragraphs()) joined += paragraph;
    return joined;
  }();
  return text;
}

// Argument: 0 the mixed text, 1 the Chinese paragraphs.
void BM_CheckUtf8(benchmark::State& state) {
  // Both functions return a reference to a string of the same type, so the choice copies nothing.
  const auto& text = state.range(0) == 0 ? mixed_text() : chinese_text();
  for (auto _ : state) {
    const bool valid = is_valid_utf8(text);
    if (!valid) state.SkipWithError("the text is not valid UTF-8");
    benchmark::DoNotOptimize(valid);
  }
  set_throughput(state, text.size());
}
BENCHMARK(BM_CheckUtf8)->ArgName("chinese")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The tokenizer is a template argument, so both variants run the same loop with the same arguments
// and buffers.
template <auto Tokenizer>
void tokenize_lines(benchmark::State& state) {
  const auto& text = mixed_text();
  const auto lines = lines_of(text);
  std::vector<std::string_view> tokens;
  std::vector<TOKEN_KIND> kinds;
  std::size_t count = 0;
  for (auto _ : state) {
    for (const auto line : lines) count += Tokenizer(line, tokens, kinds, true);
  }
  // Using the total keeps the compiler from discarding the calls as having no result.
  benchmark::DoNotOptimize(count);
  set_throughput(state, text.size());
}

void BM_TokenizeLines(benchmark::State& state) { tokenize_lines<tokenize>(state); }
BENCHMARK(BM_TokenizeLines)->Unit(benchmark::kMillisecond);

void BM_TokenizeSimpleLines(benchmark::State& state) { tokenize_lines<tokenize_simple>(state); }
BENCHMARK(BM_TokenizeSimpleLines)->Unit(benchmark::kMillisecond);

// One call over the entire text; set against the run by lines, it shows what the many short calls
// cost.
void BM_TokenizeWholeText(benchmark::State& state) {
  const auto& text = mixed_text();
  std::vector<std::string_view> tokens;
  std::vector<TOKEN_KIND> kinds;
  for (auto _ : state) benchmark::DoNotOptimize(tokenize(text, tokens, kinds, true));
  set_throughput(state, text.size());
}
BENCHMARK(BM_TokenizeWholeText)->Unit(benchmark::kMillisecond);

void BM_CountWords(benchmark::State& state) {
  const auto& text = mixed_text();
  std::vector<std::uint32_t> codes;
  // Decoding happens outside the timed loop, so only counting is measured. Each step advances by
  // the sequence's byte length, leaving one code per character sequence.
  for (std::size_t i = 0; i < text.size();) {
    const auto sequence = decode_utf8_sequence(text.data() + i, text.size() - i);
    codes.push_back(sequence.code);
    i += sequence.length;
  }
  for (auto _ : state) {
    std::size_t characters = 0;
    benchmark::DoNotOptimize(count_words(codes.data(), codes.size(), characters));
    // Timed together with the word count, so the figure covers both calls over the same codes.
    benchmark::DoNotOptimize(count_marked_characters(codes.data(), codes.size()));
  }
  set_throughput(state, text.size());
}
BENCHMARK(BM_CountWords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qelt
