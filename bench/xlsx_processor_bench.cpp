// A generated workbook of 500,000 cells through the Excel processor, with English sentence
// splitting from the shipped model: the import (open and units), saving and loading its state,
// and the export of the fully translated workbook. Each run reports its peak resident memory
// against the workbook's unpacked size. bench/xlsx_reference_times.sh times openpyxl and
// LibreOffice Calc reading the same workbook (qelt_xlsx_bench_workbook writes it).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "excel_workbook_generator.h"
#include "formats/xlsx_format_processor.h"
#include "memory_measurement.h"
#include "text/language_support.h"

namespace qelt {
namespace {

constexpr int kCells = 500000;
constexpr LANGUAGE_ID kEnglish = 2;

// The generated workbook in a folder of its own, removed at exit.
struct BENCH_WORKBOOK {
    std::filesystem::path folder;
    std::filesystem::path file;
    std::size_t packed_size = 0;
    std::size_t unpacked_size = 0;

    BENCH_WORKBOOK() {
        folder = std::filesystem::temp_directory_path() / ("qelt-xlsx-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        file = folder / "large.xlsx";
        const bench::GENERATED_PACKAGE generated = bench::make_large_xlsx(kCells);
        std::ofstream(file, std::ios::binary).write(generated.bytes.data(),
                                                    static_cast<std::streamsize>(generated.bytes.size()));
        packed_size = generated.bytes.size();
        unpacked_size = generated.unpacked_size;
    }
    ~BENCH_WORKBOOK() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const BENCH_WORKBOOK& bench_workbook() {
    static const BENCH_WORKBOOK workbook;
    return workbook;
}

void prepare() {
    get_language_support(kEnglish);
    bench_workbook();
}

void report_memory(benchmark::State& state, std::size_t resident_before) {
    const auto unpacked = static_cast<double>(bench_workbook().unpacked_size);
    const std::size_t peak = bench::peak_resident_bytes();
    state.counters["unpacked_MB"] = unpacked / 1e6;
    state.counters["packed_MB"] = static_cast<double>(bench_workbook().packed_size) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["added_per_unpacked"] = static_cast<double>(peak - std::min(peak, resident_before)) / unpacked;
}

bool import_workbook(CXlsxFormatProcessor& processor, benchmark::State& state) {
    std::uint32_t options = 0;
    const std::string error = processor.open_file(bench_workbook().file, options);
    if (!error.empty())
        state.SkipWithError(error.c_str());
    return error.empty();
}

std::string saved_state(CXlsxFormatProcessor& processor) {
    std::FILE* stream = std::tmpfile();
    processor.save_state(stream);
    std::string bytes(static_cast<std::size_t>(std::ftell(stream)), '\0');
    std::rewind(stream);
    if (std::fread(bytes.data(), 1, bytes.size(), stream) != bytes.size())
        bytes.clear();
    std::fclose(stream);
    return bytes;
}

void BM_ImportXlsx(benchmark::State& state) {
    prepare();
    const std::size_t before = bench::start_memory_measurement();
    std::size_t units = 0;
    for (auto _ : state) {
        CXlsxFormatProcessor processor(get_language_support(kEnglish));
        if (!import_workbook(processor, state))
            return;
        std::vector<CTranslationRecord> records;
        units = processor.get_segments(records);
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["units"] = static_cast<double>(units);
    report_memory(state, before);
}

void BM_SaveXlsxState(benchmark::State& state) {
    prepare();
    CXlsxFormatProcessor processor(get_language_support(kEnglish));
    if (!import_workbook(processor, state))
        return;
    for (auto _ : state) {
        std::FILE* stream = std::tmpfile();
        if (!processor.save_state(stream))
            state.SkipWithError("save_state");
        std::fclose(stream);
    }
}

// Loading the state and reading every unit, as the editor does when it shows the file.
void BM_LoadXlsxState(benchmark::State& state) {
    prepare();
    std::string bytes;
    {
        CXlsxFormatProcessor processor(get_language_support(kEnglish));
        if (!import_workbook(processor, state))
            return;
        bytes = saved_state(processor);
    }
    const std::size_t before = bench::start_memory_measurement();
    for (auto _ : state) {
        CXlsxFormatProcessor processor(get_language_support(kEnglish));
        std::size_t position = 0;
        if (!processor.load_state(bytes.data(), bytes.size(), position))
            state.SkipWithError("load_state");
        std::vector<CTranslationRecord> records;
        processor.get_segments(records);
        benchmark::DoNotOptimize(records.data());
    }
    report_memory(state, before);
}

void BM_ExportXlsx(benchmark::State& state) {
    prepare();
    CXlsxFormatProcessor processor(get_language_support(kEnglish));
    if (!import_workbook(processor, state))
        return;
    std::vector<CTranslationRecord> records;
    processor.get_segments(records);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].target = records[i].source + " [译]";
        processor.get_unit_tags(records[i].target_tags, static_cast<int>(i));
    }
    const std::filesystem::path out = bench_workbook().folder / "export.xlsx";
    const std::size_t before = bench::start_memory_measurement();
    for (auto _ : state) {
        const std::string error = processor.export_records(out, records, EXPORT_TRANSLATION);
        if (!error.empty())
            state.SkipWithError(error.c_str());
    }
    report_memory(state, before);
}

BENCHMARK(BM_ImportXlsx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveXlsxState)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadXlsxState)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportXlsx)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qelt
