// The review's hot paths: the word comparison at its limit (1,024 × 1,024 words, half of them
// changed), which runs on the window thread within a frame, and the review file of the generated
// 500-page Word document, written and read back, beside the CSV reading alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editor/review_comparison.h"
#include "formats/word/docx_format_processor.h"
#include "office/csv.h"
#include "package_file.h"
#include "project/data_file.h"
#include "project/review_file.h"
#include "project/text_file.h"
#include "text/language_support.h"
#include "word_document_generator.h"

namespace qelt {
namespace {

constexpr int kPages = 500;
constexpr LANGUAGE_ID kEnglish = 2;
constexpr int kWords = 1024;

std::string random_word(std::mt19937& random) {
    std::uniform_int_distribution<int> length(3, 9);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string word;
    for (int i = length(random); i > 0; --i) word += static_cast<char>(letter(random));
    return word;
}

// A translation of kWords words, and a suggestion with every second word replaced.
struct COMPARED_TEXTS {
    STYLED_TEXT target;
    std::string suggestion;
};

COMPARED_TEXTS texts_at_the_limit() {
    std::mt19937 random(66);
    std::string target;
    std::string suggestion;
    for (int i = 0; i < kWords; ++i) {
        const std::string word = random_word(random);
        const std::string separator = i == 0 ? "" : " ";
        target += separator + word;
        suggestion += separator + (i % 2 == 0 ? random_word(random) : word);
    }
    COMPARED_TEXTS texts;
    for (const char c : target) texts.target.push_back({c, 0});
    texts.suggestion = std::move(suggestion);
    return texts;
}

void BM_CompareAtTheLimit(benchmark::State& state) {
    const COMPARED_TEXTS texts = texts_at_the_limit();
    std::size_t marks = 0;
    double worst_ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const DIFF_RESULT result = compare_with_suggestion(texts.target, texts.suggestion);
        marks = result.target.empty() ? 0 : result.target.begin()->second.size();
        benchmark::DoNotOptimize(marks);
        worst_ms = std::max(worst_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["marked_runs"] = static_cast<double>(marks);
    // The window thread waits for one call: the slowest is what counts against a frame.
    state.counters["worst_ms"] = worst_ms;
}
BENCHMARK(BM_CompareAtTheLimit)->Unit(benchmark::kMillisecond);

// The generated document imported once, every unit translated and every third one reviewed.
struct REVIEWED_DOCUMENT {
    REVIEWED_DOCUMENT() : package("large.docx", make_large_docx(kPages)), file(u"large.docx") {
        auto processor = std::make_unique<CDocxFormatProcessor>(get_language_support(kEnglish));
        std::uint32_t options = 0;
        error = processor->open_file(package.file, options);
        if (!error.empty()) return;
        file.records = bench::translated_records(*processor);
        file.set_processor(std::move(processor));
        file.revisions = std::make_unique<REVISION_MAP>();
        for (std::size_t i = 0; i < file.records.size(); i += 3)
            (*file.revisions)[static_cast<std::uint32_t>(i)] = {"术语不一致，请参照词典。", "建议, \"修改\" 后的译文", {}};
        review_file = package.folder / "review.csv";
        error = export_review_file(file, review_file);
    }

    bench::CPackageFile package;
    CDataFile file;
    std::filesystem::path review_file;
    std::string error;
};

REVIEWED_DOCUMENT& reviewed_document() {
    static REVIEWED_DOCUMENT document;
    return document;
}

bool ready(benchmark::State& state) {
    if (reviewed_document().error.empty()) return true;
    state.SkipWithError(reviewed_document().error.c_str());
    return false;
}

void BM_ExportReviewFile(benchmark::State& state) {
    if (!ready(state)) return;
    REVIEWED_DOCUMENT& document = reviewed_document();
    for (auto _ : state) {
        const std::string error = export_review_file(document.file, document.review_file);
        if (!error.empty()) state.SkipWithError(error.c_str());
    }
    state.counters["records"] = static_cast<double>(document.file.records.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(document.review_file)));
}
BENCHMARK(BM_ExportReviewFile)->Unit(benchmark::kMillisecond);

void BM_ImportReviewFile(benchmark::State& state) {
    if (!ready(state)) return;
    REVIEWED_DOCUMENT& document = reviewed_document();
    for (auto _ : state) {
        bool changed = false;
        const std::string error = import_review_file(&document.file, document.review_file, changed);
        if (!error.empty()) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(changed);
    }
}
BENCHMARK(BM_ImportReviewFile)->Unit(benchmark::kMillisecond);

// The same file through the CSV reader alone: what the import adds is its matching.
void BM_ReadReviewFileRecords(benchmark::State& state) {
    if (!ready(state)) return;
    REVIEWED_DOCUMENT& document = reviewed_document();
    for (auto _ : state) {
        std::vector<std::vector<std::string>> rows;
        const std::string error = read_csv_records(rows, document.review_file, load_text_file);
        if (!error.empty()) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_ReadReviewFileRecords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qelt
