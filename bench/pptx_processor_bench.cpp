// Import, saved state and export of a generated 1,000-slide presentation (titles, formatted
// paragraphs, tables and notes) through the PowerPoint processor, with English sentence splitting
// from the shipped model, and the text and codes the sentence editor asks for per row. The import
// and import-with-export runs report their peak resident memory against the unpacked size; each
// run reports the unpacked megabytes it got through per second. bench/pptx_reference_times.sh
// times LibreOffice Impress on the same file. The preview page is built for generated decks of
// 100 and 1,000 slides with shapes, fills, lists, groups, pictures and tables;
// bench/pptx_preview_reference_times.sh times LibreOffice's HTML and SVG export of the same decks.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/powerpoint/pptx_format_processor.h"
#include "memory_measurement.h"
#include "package_file.h"
#include "presentation_generator.h"
#include "text/language_support.h"

namespace qelt {
namespace {

constexpr int kSlides = 1000;
constexpr LANGUAGE_ID kEnglish = 2;

const bench::CPackageFile& bench_presentation() {
    static const bench::CPackageFile presentation("large.pptx", bench::make_large_pptx(kSlides));
    return presentation;
}

void report_throughput(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bench_presentation().unpacked_size));
}

std::string saved_state(CPptxFormatProcessor& processor) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = ::open_memstream(&buffer, &size);
    processor.save_state(stream);
    std::fclose(stream);
    std::string bytes(buffer, size);
    std::free(buffer);
    return bytes;
}

// The shipped English model and the presentation are loaded before any measurement. The model is
// read on its first use, which asking for its abbreviations is.
void prepare() {
    get_language_support(kEnglish)->model_abbreviations();
    bench_presentation();
}

void BM_ImportPptx(benchmark::State& state) {
    prepare();
    const std::size_t before = bench::start_memory_measurement();
    std::size_t units = 0;
    for (auto _ : state) {
        CPptxFormatProcessor processor(get_language_support(kEnglish));
        if (!bench::import_package(processor, bench_presentation(), state))
            return;
        std::vector<CTranslationRecord> records;
        units = processor.get_segments(records);
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["units"] = static_cast<double>(units);
    report_throughput(state);
    bench::report_memory(state, bench_presentation(), before);
}

void BM_SaveStatePptx(benchmark::State& state) {
    prepare();
    CPptxFormatProcessor processor(get_language_support(kEnglish));
    if (!bench::import_package(processor, bench_presentation(), state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(saved_state(processor).size());
}

// Restoring a project: the state read back, then the text index the editor needs.
void BM_LoadStatePptx(benchmark::State& state) {
    prepare();
    CPptxFormatProcessor processor(get_language_support(kEnglish));
    if (!bench::import_package(processor, bench_presentation(), state))
        return;
    const std::string bytes = saved_state(processor);
    for (auto _ : state) {
        CPptxFormatProcessor restored(get_language_support(kEnglish));
        std::size_t position = 0;
        if (!restored.load_state(bytes.data(), bytes.size(), position)) {
            state.SkipWithError("state not read");
            return;
        }
        restored.prepare_preview_model();
    }
}

void BM_ExportPptx(benchmark::State& state) {
    prepare();
    CPptxFormatProcessor processor(get_language_support(kEnglish));
    if (!bench::import_package(processor, bench_presentation(), state))
        return;
    const std::vector<CTranslationRecord> records = bench::translated_records(processor);
    const std::filesystem::path out = bench_presentation().folder / "export.pptx";
    for (auto _ : state) {
        const std::string error = processor.export_records(out, records);
        if (!error.empty())
            state.SkipWithError(error.c_str());
    }
    report_throughput(state);
}

// What a user waits for: the import, and the export of the fully translated presentation.
void BM_ImportAndExportPptx(benchmark::State& state) {
    prepare();
    const std::size_t before = bench::start_memory_measurement();
    const std::filesystem::path out = bench_presentation().folder / "export.pptx";
    for (auto _ : state) {
        CPptxFormatProcessor processor(get_language_support(kEnglish));
        if (!bench::import_package(processor, bench_presentation(), state))
            return;
        const std::vector<CTranslationRecord> records = bench::translated_records(processor);
        const std::string error = processor.export_records(out, records);
        if (!error.empty())
            state.SkipWithError(error.c_str());
    }
    report_throughput(state);
    bench::report_memory(state, bench_presentation(), before);
}

// The sentence editor paints rows by asking each unit's text and codes: 100 rows per iteration.
void BM_UnitTextAndTags100Rows(benchmark::State& state) {
    prepare();
    CPptxFormatProcessor processor(get_language_support(kEnglish));
    if (!bench::import_package(processor, bench_presentation(), state))
        return;
    const int units = static_cast<int>(processor.units.size());
    int first = 0;
    std::vector<TAG_CODE> codes;
    for (auto _ : state) {
        for (int i = first; i < first + 100; ++i) {
            benchmark::DoNotOptimize(processor.get_unit_text(i % units).size());
            processor.get_unit_tags(codes, i % units);
        }
        first = (first + 997) % units;
    }
}

const bench::CPackageFile& preview_presentation(int slides) {
    if (slides == 100) {
        static const bench::CPackageFile small("preview100.pptx", bench::make_preview_pptx(100));
        return small;
    }
    static const bench::CPackageFile large("preview1000.pptx", bench::make_preview_pptx(1000));
    return large;
}

// What the preview panel waits for: the whole page, built on the one thread that serves it.
void BM_PreviewPagePptx(benchmark::State& state) {
    get_language_support(kEnglish);
    const bench::CPackageFile& package = preview_presentation(static_cast<int>(state.range(0)));
    CPptxFormatProcessor processor(get_language_support(kEnglish));
    if (!bench::import_package(processor, package, state))
        return;
    processor.prepare_preview_model();
    const std::size_t before = bench::start_memory_measurement();
    const std::size_t page_bytes = bench::run_preview_pages(processor, state);
    const std::size_t above_model = bench::peak_resident_bytes() - before;
    state.counters["page_bytes"] = static_cast<double>(page_bytes);
    state.counters["peak_above_model_MB"] = static_cast<double>(above_model) / (1 << 20);
    bench::report_memory(state, package, before);
}

BENCHMARK(BM_ImportPptx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveStatePptx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadStatePptx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportPptx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportAndExportPptx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnitTextAndTags100Rows)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PreviewPagePptx)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qelt
