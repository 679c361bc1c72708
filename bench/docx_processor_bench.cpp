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

#include "formats/word/docx_format_processor.h"
#include "memory_measurement.h"
#include "package_file.h"
#include "text/language_support.h"
#include "word_document_generator.h"

namespace qelt {
namespace {

constexpr int kPages = 500;
constexpr LANGUAGE_ID kEnglish = 2;

const bench::CPackageFile& bench_document() {
    static const bench::CPackageFile document("large.docx", make_large_docx(kPages));
    return document;
}

// The shipped English model and the document are loaded before any measurement. The model is
// read on its first use, which asking for its abbreviations is.
void prepare() {
    get_language_support(kEnglish)->model_abbreviations();
    bench_document();
}

void BM_ImportDocx(benchmark::State& state) {
    prepare();
    const std::size_t before = bench::start_memory_measurement();
    std::size_t units = 0;
    for (auto _ : state) {
        CDocxFormatProcessor processor(get_language_support(kEnglish));
        if (!bench::import_package(processor, bench_document(), state))
            return;
        std::vector<CTranslationRecord> records;
        units = processor.get_segments(records);
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["units"] = static_cast<double>(units);
    bench::report_memory(state, bench_document(), before);
}

void BM_ExportDocx(benchmark::State& state) {
    prepare();
    CDocxFormatProcessor processor(get_language_support(kEnglish));
    if (!bench::import_package(processor, bench_document(), state))
        return;
    const std::vector<CTranslationRecord> records = bench::translated_records(processor);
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
        if (!bench::import_package(processor, bench_document(), state))
            return;
        const std::vector<CTranslationRecord> records = bench::translated_records(processor);
        const std::string error = processor.export_records(out, records, {}, EXPORT_TRANSLATION);
        if (!error.empty())
            state.SkipWithError(error.c_str());
    }
    bench::report_memory(state, bench_document(), before);
}

// The preview page of the document once its preview model is built, as the preview panel asks for
// it on the window thread: the page's bytes, and the peak memory of building it above the model
// against the page's size.
void BM_PreviewPageDocx(benchmark::State& state) {
    prepare();
    CDocxFormatProcessor processor(get_language_support(kEnglish));
    if (!bench::import_package(processor, bench_document(), state))
        return;
    processor.prepare_preview_model();
    const std::size_t before = bench::start_memory_measurement();
    const std::size_t page_bytes = bench::run_preview_pages(processor, state);
    const std::size_t above_model = bench::peak_resident_bytes() - before;
    state.counters["peak_above_model_MB"] = static_cast<double>(above_model) / (1 << 20);
    state.counters["peak_per_page_byte"] = static_cast<double>(above_model) / static_cast<double>(page_bytes);
}

BENCHMARK(BM_ImportDocx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewPageDocx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportDocx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportAndExportDocx)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qelt
