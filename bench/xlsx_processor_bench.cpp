// A generated workbook of 500,000 cells through the Excel processor, with English sentence
// splitting from the shipped model: the import (open and units), saving and loading its state,
// the export of the fully translated workbook, and its preview page. Each run reports its peak
// resident memory against the workbook's unpacked size. The deflate of the largest part, the shared
// strings the export writes anew, is measured alone on one thread and in blocks on the pool. The
// first sheet's model is weighed against its part, as a whole tree and with its cells as records.
// bench/xlsx_reference_times.sh times openpyxl and LibreOffice Calc reading the same workbook
// (qelt_xlsx_bench_workbook writes it). The import and the export also report the processor time
// of every thread of the process, since their work runs on the worker pool as well as on the
// calling thread that Google Benchmark's CPU column counts.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "base/compression.h"
#include "base/inflate_budget.h"
#include "base/zip_archive.h"
#include "excel_workbook_generator.h"
#include "formats/excel/xlsx_format_processor.h"
#include "memory_measurement.h"
#include "office/excel/xlsx_sheet_data.h"
#include "package_file.h"
#include "processor_time.h"
#include "text/language_support.h"

namespace qelt {
namespace {

constexpr int kCells = 500000;
constexpr LANGUAGE_ID kEnglish = 2;

const bench::CPackageFile& bench_workbook() {
    static const bench::CPackageFile workbook("large.xlsx", bench::make_large_xlsx(kCells));
    return workbook;
}

void prepare() {
    get_language_support(kEnglish);
    bench_workbook();
}

// The processor time of the whole process per iteration since `start`, in milliseconds.
void report_process_time(benchmark::State& state, std::chrono::nanoseconds start) {
    const double spent = std::chrono::duration<double, std::milli>(bench::process_cpu_time() - start).count();
    state.counters["process_cpu_ms"] = benchmark::Counter(spent, benchmark::Counter::kAvgIterations);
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
    const auto cpu_start = bench::process_cpu_time();
    for (auto _ : state) {
        CXlsxFormatProcessor processor(get_language_support(kEnglish));
        if (!import_workbook(processor, state))
            return;
        std::vector<CTranslationRecord> records;
        units = processor.get_segments(records);
        benchmark::DoNotOptimize(records.data());
    }
    report_process_time(state, cpu_start);
    state.counters["units"] = static_cast<double>(units);
    bench::report_memory(state, bench_workbook(), before);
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
    bench::report_memory(state, bench_workbook(), before);
}

void BM_ExportXlsx(benchmark::State& state) {
    prepare();
    CXlsxFormatProcessor processor(get_language_support(kEnglish));
    if (!import_workbook(processor, state))
        return;
    const std::vector<CTranslationRecord> records = bench::translated_records(processor);
    const std::filesystem::path out = bench_workbook().folder / "export.xlsx";
    const std::size_t before = bench::start_memory_measurement();
    const auto cpu_start = bench::process_cpu_time();
    for (auto _ : state) {
        const std::string error = processor.export_records(out, records, EXPORT_TRANSLATION);
        if (!error.empty())
            state.SkipWithError(error.c_str());
    }
    report_process_time(state, cpu_start);
    bench::report_memory(state, bench_workbook(), before);
}

// The preview page of the whole workbook, with its size as the bytes processed.
void BM_XlsxPreviewPage(benchmark::State& state) {
    prepare();
    CXlsxFormatProcessor processor(get_language_support(kEnglish));
    if (!import_workbook(processor, state))
        return;
    const std::size_t before = bench::start_memory_measurement();
    // The rows of a sheet are written side by side on the worker pool.
    const auto cpu_start = bench::process_cpu_time();
    bench::run_preview_pages(processor, state);
    report_process_time(state, cpu_start);
    bench::report_memory(state, bench_workbook(), before);
}

// The shared-strings part of the workbook, deflated as one stream (blocks:0) or in blocks on the
// worker pool (blocks:1); the compressed size is reported beside the time.
void BM_DeflateSharedStrings(benchmark::State& state) {
    prepare();
    CZipArchive archive;
    std::vector<std::uint8_t> part;
    if (!open_zip_archive(archive, bench_workbook().file) || !archive.read_entry_by_name(part, "xl/sharedStrings.xml")) {
        state.SkipWithError("no shared strings");
        return;
    }
    const bool in_blocks = state.range(0) != 0;
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        const bool packed = in_blocks ? deflate_buffer_in_blocks(out, part.data(), part.size())
                                      : deflate_buffer(out, part.data(), part.size());
        if (!packed) state.SkipWithError("deflate");
    }
    state.counters["part_MB"] = static_cast<double>(part.size()) / 1e6;
    state.counters["packed_MB"] = static_cast<double>(out.size()) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * part.size()));
}

// The first sheet parsed as a whole tree (records:0) and as the workbook model reads it, its cells
// streamed into records (records:1): what the parse takes from its budget (the tree's arena
// blocks and the records' storage) against the part's bytes, and how fast it parses.
void BM_SheetBytesPerPartByte(benchmark::State& state) {
    prepare();
    CZipArchive archive;
    std::vector<std::uint8_t> part;
    if (!open_zip_archive(archive, bench_workbook().file) ||
        !archive.read_entry_by_name(part, "xl/worksheets/sheet1.xml")) {
        state.SkipWithError("no sheet");
        return;
    }
    const std::string_view xml(reinterpret_cast<const char*>(part.data()), part.size());
    const bool records = state.range(0) != 0;
    const std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max() / 2;
    std::uint64_t taken = 0;
    for (auto _ : state) {
        CInflateBudget budget(0, {0, unlimited, unlimited});
        CXlsxSheetDataReader reader(&budget);
        const XML_STREAMED_CONTENT streamed = reader.content();
        CXmlDocument document;
        if (!document.parse(xml, false, &budget, records ? &streamed : nullptr))
            state.SkipWithError("the sheet did not parse");
        taken = unlimited - budget.left();
    }
    state.counters["part_MB"] = static_cast<double>(part.size()) / 1e6;
    state.counters["sheet_MB"] = static_cast<double>(taken) / 1e6;
    state.counters["sheet_per_part"] = static_cast<double>(taken) / static_cast<double>(part.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * part.size()));
}

BENCHMARK(BM_ImportXlsx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveXlsxState)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadXlsxState)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportXlsx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XlsxPreviewPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SheetBytesPerPartByte)->ArgName("records")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeflateSharedStrings)->ArgName("blocks")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qelt
