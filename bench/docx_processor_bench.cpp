// Import and export of a generated 500-page Word document (tables, lists, headers and footers)
// through the Word processor, with English sentence splitting from the shipped model. Besides the
// time, each benchmark reports the peak resident memory of its run (VmHWM, reset before the run)
// against the document's unpacked size.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "formats/docx_format_processor.h"
#include "memory_measurement.h"
#include "text/language_support.h"
#include "word_document_generator.h"

namespace qelt {
namespace {

constexpr int kPages = 500;
constexpr LANGUAGE_ID kEnglish = 2;

// The generated document in a folder of its own, removed at exit.
struct BENCH_DOCUMENT {
    std::filesystem::path folder;
    std::filesystem::path file;
    std::size_t packed_size = 0;
    std::size_t unpacked_size = 0;

    BENCH_DOCUMENT() {
        folder = std::filesystem::temp_directory_path() / ("qelt-docx-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        file = folder / "large.docx";
        const GENERATED_DOCX generated = make_large_docx(kPages);
        std::ofstream(file, std::ios::binary).write(generated.bytes.data(),
                                                    static_cast<std::streamsize>(generated.bytes.size()));
        packed_size = generated.bytes.size();
        unpacked_size = generated.unpacked_size;
    }
    ~BENCH_DOCUMENT() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const BENCH_DOCUMENT& bench_document() {
    static const BENCH_DOCUMENT document;
    return document;
}

// Every unit translated: its text with a marker, its codes where they were.
std::vector<CTranslationRecord> translated_records(CDocxFormatProcessor& processor) {
    std::vector<CTranslationRecord> records;
    processor.get_segments(records);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].target = records[i].source + " [译]";
        processor.get_unit_tags(records[i].target_tags, static_cast<int>(i));
    }
    return records;
}

bool import_document(CDocxFormatProcessor& processor, benchmark::State& state) {
    std::uint32_t options = 0;
    const std::string error = processor.open_file(bench_document().file, options);
    if (!error.empty())
        state.SkipWithError(error.c_str());
    return error.empty();
}

void report_memory(benchmark::State& state, std::size_t resident_before) {
    const auto unpacked = static_cast<double>(bench_document().unpacked_size);
    const std::size_t peak = bench::peak_resident_bytes();
    state.counters["unpacked_MB"] = unpacked / 1e6;
    state.counters["packed_MB"] = static_cast<double>(bench_document().packed_size) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_unpacked"] = static_cast<double>(peak) / unpacked;
    state.counters["added_per_unpacked"] = static_cast<double>(peak - std::min(peak, resident_before)) / unpacked;
}

// The shipped English model and the document are loaded before any measurement.
void prepare() {
    get_language_support(kEnglish);
    bench_document();
}

void BM_ImportDocx(benchmark::State& state) {
    prepare();
    const std::size_t before = bench::start_memory_measurement();
    std::size_t units = 0;
    for (auto _ : state) {
        CDocxFormatProcessor processor(get_language_support(kEnglish));
        if (!import_document(processor, state))
            return;
        std::vector<CTranslationRecord> records;
        units = processor.get_segments(records);
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["units"] = static_cast<double>(units);
    report_memory(state, before);
}

void BM_ExportDocx(benchmark::State& state) {
    prepare();
    CDocxFormatProcessor processor(get_language_support(kEnglish));
    if (!import_document(processor, state))
        return;
    const std::vector<CTranslationRecord> records = translated_records(processor);
    const std::filesystem::path out = bench_document().folder / "export.docx";
    for (auto _ : state) {
        const std::string error = processor.export_records(out, records, {}, EXPORT_TRANSLATION);
        if (!error.empty())
            state.SkipWithError(error.c_str());
    }
}

// What a user waits for: the import, and the export of the translated document.
void BM_ImportAndExportDocx(benchmark::State& state) {
    prepare();
    const std::size_t before = bench::start_memory_measurement();
    const std::filesystem::path out = bench_document().folder / "export.docx";
    for (auto _ : state) {
        CDocxFormatProcessor processor(get_language_support(kEnglish));
        if (!import_document(processor, state))
            return;
        const std::vector<CTranslationRecord> records = translated_records(processor);
        const std::string error = processor.export_records(out, records, {}, EXPORT_TRANSLATION);
        if (!error.empty())
            state.SkipWithError(error.c_str());
    }
    report_memory(state, before);
}

BENCHMARK(BM_ImportDocx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportDocx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportAndExportDocx)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qelt
