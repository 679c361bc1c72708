// TMX import of a large memory: 500,000 units in two of the project's languages plus a third
// that is skipped, some with inline codes, about 100 MB of UTF-8 (and the same units in UTF-16LE),
// generated into a temporary file here. Reports the speed and the peak resident memory of one
// import against the input's size plus twice the size of the resulting pairs. Then the whole
// road into a memory (read, fold, encode, add) of the 1,000,000 synthetic pairs of the memory
// benchmarks written as TMX in the codes other tools use, beside the reader alone on that file.

#include "office/xml_document.h"
#include "project/project_file.h"
#include "project/tm_database.h"
#include "project/tmx_import.h"
#include "textcore/utf8.h"

#include "corpus_tmx.h"
#include "memory_measurement.h"
#include "processor_limit.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {
namespace {

using bench::choose_english_to_chinese;
using bench::corpus_tmx;
using bench::CTemporaryTmx;

constexpr int kUnitCount = 500'000;
constexpr double kMiB = 1024.0 * 1024.0;

// Short texts, so that 500,000 units make about 100 MB.
const char* const kEnglish[] = {"Open the file menu.", "The fox jumps.", "Save your work &amp; exit.",
                                "Each unit holds texts."};
const char* const kChinese[] = {"打开文件菜单。", "狐狸跳了。", "保存并退出。", "每个单元有文本。"};
const char* const kGerman[] = {"Menü öffnen.", "Der Fuchs springt.", "Speichern, beenden.", "Einheit mit Text."};

// Every fifth unit carries an inline code pair in both of the project's languages.
std::string make_unit(int index) {
    const int sentence = index % 4;
    const std::string number = std::to_string(index);
    std::string english = number;
    std::string chinese = number;
    if (index % 5 == 0) {
        english += " <bpt i=\"1\">{b}</bpt>bold<ept i=\"1\">{/b}</ept> ";
        chinese += "<bpt i=\"1\">{b}</bpt>粗体<ept i=\"1\">{/b}</ept>";
    } else {
        english += ": ";
        chinese += "：";
    }
    return "<tu>\n<tuv xml:lang=\"EN-US\"><seg>" + english + kEnglish[sentence] +
           "</seg></tuv>\n<tuv xml:lang=\"de-DE\"><seg>" + kGerman[sentence] +
           "</seg></tuv>\n<tuv xml:lang=\"ZH-CN\"><seg>" + chinese + kChinese[sentence] + "</seg></tuv>\n</tu>\n";
}

void write_utf16le(std::ofstream& out, std::string_view utf8) {
    std::string bytes;
    for (const char16_t unit : utf8_view_to_wide(utf8)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    out << bytes;
}

// The generated units, in UTF-8 or in UTF-16LE with its byte order mark.
void write_generated_tmx(std::ofstream& out, bool utf16) {
    const auto write = [&](std::string_view text) {
        if (utf16) {
            write_utf16le(out, text);
        } else {
            out << text;
        }
    };
    if (utf16) out << "\xFF\xFE";
    write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n<tmx version=\"1.4\">\n"
          "<header creationtool=\"bench\" srclang=\"EN-US\" segtype=\"sentence\"/>\n<body>\n");
    for (int index = 0; index < kUnitCount; ++index) write(make_unit(index));
    write("</body>\n</tmx>\n");
}

// What the pairs occupy on the heap: the vector's block and the block of every text that does not
// fit its string's inline buffer, as the allocator sized them.
std::int64_t pairs_memory(std::vector<TEXT_PAIR>& pairs) {
    std::size_t bytes = pairs.empty() ? 0 : ::malloc_usable_size(pairs.data());
    const std::string empty;
    for (auto& [source, target] : pairs) {
        for (std::string* text : {&source, &target}) {
            if (text->capacity() > empty.capacity()) bytes += ::malloc_usable_size(text->data());
        }
    }
    return static_cast<std::int64_t>(bytes);
}

// The argument 1 starts every import from a heap that holds nothing freed, as the first import of
// a process does, and measures the peak memory; 0 lets an import reuse the memory the one before
// gave back, as repeated imports do (the peak then hides in memory that was already resident).
void import_benchmark(benchmark::State& state, const CTemporaryTmx& file) {
    const bool fresh_heap = state.range(0) != 0;
    const auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    std::int64_t peak = 0;
    std::int64_t baseline = 0;
    std::int64_t result = 0;
    std::size_t pair_count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (fresh_heap) ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        baseline = static_cast<std::int64_t>(bench::resident_bytes());
        state.ResumeTiming();
        std::vector<TEXT_PAIR> pairs;
        std::string error;
        if (!import_tmx_file(*project, file.path(), {}, pairs, error)) state.SkipWithError(error.c_str());
        state.PauseTiming();
        peak = std::max(peak, static_cast<std::int64_t>(bench::peak_resident_bytes()) - baseline);
        result = pairs_memory(pairs);
        pair_count = pairs.size();
        pairs = {};
        state.ResumeTiming();
    }
    const auto input = static_cast<std::int64_t>(file.size());
    state.SetBytesProcessed(state.iterations() * input);
    state.counters["pairs"] = static_cast<double>(pair_count);
    state.counters["input_MiB"] = static_cast<double>(input) / kMiB;
    state.counters["result_MiB"] = static_cast<double>(result) / kMiB;
    if (!fresh_heap) return;
    state.counters["peak_MiB"] = static_cast<double>(peak) / kMiB;
    state.counters["budget_MiB"] = static_cast<double>(input + 2 * result) / kMiB;
}

void BM_ImportTmxUtf8(benchmark::State& state) {
    static const CTemporaryTmx file("tmx_bench", [](std::ofstream& out) { write_generated_tmx(out, false); });
    import_benchmark(state, file);
}
BENCHMARK(BM_ImportTmxUtf8)
    ->ArgName("fresh_heap")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_ImportTmxUtf16(benchmark::State& state) {
    static const CTemporaryTmx file("tmx_bench_utf16", [](std::ofstream& out) { write_generated_tmx(out, true); });
    import_benchmark(state, file);
}
BENCHMARK(BM_ImportTmxUtf16)
    ->ArgName("fresh_heap")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void set_import_counters(benchmark::State& state, std::size_t baseline) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus_tmx().size()));
    state.counters["input_MiB"] = static_cast<double>(corpus_tmx().size()) / kMiB;
    state.counters["peak_MiB"] = static_cast<double>(bench::peak_resident_bytes() - baseline) / kMiB;
}

// The reader alone on the corpus file: the ceiling of the import into a memory.
void BM_ReadCorpusTmx(benchmark::State& state) {
    const auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    corpus_tmx();
    std::size_t baseline = 0;
    for (auto _ : state) {
        state.PauseTiming();
        baseline = bench::start_memory_measurement();
        state.ResumeTiming();
        std::vector<TEXT_PAIR> pairs;
        std::string error;
        if (!import_tmx_file(*project, corpus_tmx().path(), choose_english_to_chinese, pairs, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.counters["pairs"] = static_cast<double>(pairs.size());
    }
    set_import_counters(state, baseline);
}
BENCHMARK(BM_ReadCorpusTmx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The file into a new memory on 1 or 2 processors, the way the program imports it: the pairs as
// views into the mapped file, added while it is mapped. The synthetic pairs themselves are built
// before the measurement and stay resident, so the peak counts only what the import adds.
void BM_CorpusTmxIntoMemory(benchmark::State& state) {
    const auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    corpus_tmx();
    const bench::CProcessorLimit limit(static_cast<std::size_t>(state.range(0)));
    std::size_t baseline = 0;
    for (auto _ : state) {
        state.PauseTiming();
        baseline = bench::start_memory_measurement();
        state.ResumeTiming();
        CDynamicTMDatabase memory;
        std::string error;
        if (!read_tmx_file_pairs(*project, corpus_tmx().path(), choose_english_to_chinese,
                                 [&memory](std::vector<TMX_TEXT_PAIR>&& pairs) { memory.add_pairs(std::move(pairs)); },
                                 error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.counters["records"] = static_cast<double>(memory.records.size());
        state.PauseTiming();
        memory = CDynamicTMDatabase();
        state.ResumeTiming();
    }
    set_import_counters(state, baseline);
}
// The processor time of the whole process, which the import through the window's command is also
// measured by: under a loaded machine it varies less than the wall time.
BENCHMARK(BM_CorpusTmxIntoMemory)
    ->ArgName("processors")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(3);

// For comparison: the program's general XML parser building its tree of the same UTF-8 file.
void BM_ParseSameFileAsXmlTree(benchmark::State& state) {
    static const CTemporaryTmx file("tmx_bench", [](std::ofstream& out) { write_generated_tmx(out, false); });
    std::string bytes(file.size(), '\0');
    std::ifstream(file.path(), std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    for (auto _ : state) {
        CXmlDocument document;
        if (!document.parse(bytes)) state.SkipWithError("the generated file did not parse");
        benchmark::DoNotOptimize(document.root().children.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ParseSameFileAsXmlTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace qelt
