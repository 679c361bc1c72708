// Import and export of about 10 MB of English and of Chinese plain text (the paragraphs of the
// sentence-splitting benchmark, one a line, written as files) through the plain-text processor.
// The import is measured against splitting the same paragraphs alone and reports its peak resident
// memory against the text size; the exports report their output rate, with and without the
// crash-safe write of the file.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "formats/text/txt_format_processor.h"
#include "memory_measurement.h"
#include "processor_time.h"
#include "project/data_file.h"
#include "sample_paragraphs.h"
#include "text/language_support.h"

namespace qelt {
namespace {

constexpr LANGUAGE_ID kChinese = 1;
constexpr LANGUAGE_ID kEnglish = 2;

// The texts as files in a folder of their own, removed at exit.
struct BENCH_FILES {
    std::filesystem::path folder;
    std::filesystem::path english;
    std::filesystem::path chinese;

    BENCH_FILES() {
        folder = std::filesystem::temp_directory_path() / ("qelt-txt-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        english = write(folder / "english.txt", bench::english_paragraphs());
        chinese = write(folder / "chinese.txt", bench::chinese_paragraphs());
    }
    ~BENCH_FILES() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static std::filesystem::path write(const std::filesystem::path& file, const std::vector<std::string>& paragraphs) {
        std::ofstream out(file, std::ios::binary);
        for (const std::string& paragraph : paragraphs)
            out << paragraph << '\n';
        return file;
    }
};

const BENCH_FILES& bench_files() {
    static const BENCH_FILES files;
    return files;
}

std::size_t total_size(const std::vector<std::string>& paragraphs) {
    std::size_t bytes = 0;
    for (const std::string& paragraph : paragraphs)
        bytes += paragraph.size() + 1;
    return bytes;
}

// What the import's sentence splitting costs by itself: every line split as the import splits it.
void split_only(benchmark::State& state, LANGUAGE_ID language, const std::vector<std::string>& paragraphs) {
    const CLanguageSupport& support = *get_language_support(language);
    std::vector<std::size_t> starts;
    std::size_t sentences = 0;
    for (auto _ : state) {
        for (const std::string& paragraph : paragraphs)
            sentences += support.split_sentences(starts, paragraph, true);
        benchmark::DoNotOptimize(sentences);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_size(paragraphs)));
}

// Opening the file and numbering its units, as the plain-text import does. The argument 1 starts
// every import from a heap that holds nothing freed, as the first import of a process does, and
// measures the peak memory: of the processor alone (text, paragraphs, spans) and with the records
// the data file keeps. 0 lets an import reuse the memory of the one before, records vector included.
void import_text(benchmark::State& state, LANGUAGE_ID language, const std::filesystem::path& file,
                 const std::vector<std::string>& paragraphs) {
    const bool fresh_heap = state.range(0) != 0;
    CLanguageSupport* support = get_language_support(language);
    const std::size_t text_size = total_size(paragraphs);
    std::size_t units = 0;
    std::size_t opened_peak = 0;
    std::size_t imported_peak = 0;
    std::vector<CTranslationRecord> records;
    // Every thread's: the import splits its lines side by side on the worker pool.
    std::chrono::nanoseconds process_cpu{0};
    for (auto _ : state) {
        state.PauseTiming();
        if (fresh_heap)
            records = {};
        const std::size_t before = fresh_heap ? bench::start_memory_measurement() : 0;
        auto processor = std::make_unique<CTxtFormatProcessor>(support);
        state.ResumeTiming();
        auto cpu_start = bench::process_cpu_time();
        std::uint32_t options = 0;
        if (const std::string error = processor->open_file(file, options); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        process_cpu += bench::process_cpu_time() - cpu_start;
        state.PauseTiming();
        opened_peak = std::max(opened_peak, bench::peak_resident_bytes() - before);
        state.ResumeTiming();
        cpu_start = bench::process_cpu_time();
        units = processor->get_segments(records);
        process_cpu += bench::process_cpu_time() - cpu_start;
        state.PauseTiming();
        imported_peak = std::max(imported_peak, bench::peak_resident_bytes() - before);
        // Freeing the document is not part of its import.
        records.clear();
        processor.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text_size));
    state.counters["process_cpu_ms"] = benchmark::Counter(
        std::chrono::duration<double, std::milli>(process_cpu).count(), benchmark::Counter::kAvgIterations);
    state.counters["units"] = static_cast<double>(units);
    state.counters["record_bytes"] = static_cast<double>(sizeof(CTranslationRecord));
    state.counters["text_MB"] = static_cast<double>(text_size) / 1e6;
    if (!fresh_heap)
        return;
    const auto per_text = [text_size](std::size_t bytes) {
        return static_cast<double>(bytes) / static_cast<double>(text_size);
    };
    state.counters["opened_per_text"] = per_text(opened_peak);
    state.counters["imported_per_text"] = per_text(imported_peak);
}

// A data file of the imported text with every unit translated.
std::unique_ptr<CDataFile> translated_file(LANGUAGE_ID language, const std::filesystem::path& file) {
    auto processor = std::make_unique<CTxtFormatProcessor>(get_language_support(language));
    std::uint32_t options = 0;
    processor->open_file(file, options);
    auto data_file = std::make_unique<CDataFile>();
    processor->get_segments(data_file->records);
    data_file->set_processor(std::move(processor));
    for (CTranslationRecord& record : data_file->records)
        record.target = record.source;
    return data_file;
}

const CDataFile& translated(LANGUAGE_ID language) {
    static const std::unique_ptr<CDataFile> english = translated_file(kEnglish, bench_files().english);
    static const std::unique_ptr<CDataFile> chinese = translated_file(kChinese, bench_files().chinese);
    return language == kEnglish ? *english : *chinese;
}

EXPORT_OPTIONS bench_export_options() {
    EXPORT_OPTIONS options;
    options.keep_source_when_empty = 1;
    return options;
}

// The export's text alone.
void build_export(benchmark::State& state, LANGUAGE_ID language, int mode) {
    const CDataFile& file = translated(language);
    const auto& processor = static_cast<const CTxtFormatProcessor&>(*file.processor);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out;
        processor.build_export_text(out, file.records, bench_export_options(), mode);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The whole export: the text, written to a temporary file, flushed and renamed over the target.
void export_file(benchmark::State& state, LANGUAGE_ID language, int mode) {
    const CDataFile& file = translated(language);
    const std::filesystem::path target = bench_files().folder / "export.txt";
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (const std::string error = file.processor->export_file_ex(target, bench_export_options(), mode);
            !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        bytes += std::filesystem::file_size(target);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_SplitEnglish(benchmark::State& state) { split_only(state, kEnglish, bench::english_paragraphs()); }
void BM_SplitChinese(benchmark::State& state) { split_only(state, kChinese, bench::chinese_paragraphs()); }
void BM_ImportEnglish(benchmark::State& state) {
    import_text(state, kEnglish, bench_files().english, bench::english_paragraphs());
}
void BM_ImportChinese(benchmark::State& state) {
    import_text(state, kChinese, bench_files().chinese, bench::chinese_paragraphs());
}
void BM_BuildExport(benchmark::State& state) {
    build_export(state, static_cast<LANGUAGE_ID>(state.range(0)), static_cast<int>(state.range(1)));
}
void BM_ExportFile(benchmark::State& state) {
    export_file(state, static_cast<LANGUAGE_ID>(state.range(0)), static_cast<int>(state.range(1)));
}

// Arguments of the exports: language, then mode (translation, by paragraph, by sentence).
void export_arguments(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"language", "mode"});
    for (const LANGUAGE_ID language : {kEnglish, kChinese})
        for (const int mode : {EXPORT_TRANSLATION, EXPORT_PARAGRAPH_BILINGUAL, EXPORT_SENTENCE_BILINGUAL})
            benchmark->Args({static_cast<std::int64_t>(language), mode});
}

BENCHMARK(BM_SplitEnglish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportEnglish)->ArgName("fresh_heap")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitChinese)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportChinese)->ArgName("fresh_heap")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildExport)->Apply(export_arguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFile)->Apply(export_arguments)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qelt
