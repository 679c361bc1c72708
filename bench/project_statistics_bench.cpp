// The statistics page of a project of 1,000 documents with 100,000 units (half of them
// translated), beside the word count alone over the same texts: the page's counting should keep at
// least 80 % of the bare count's speed. The page copies the texts on the window thread and counts
// the copy in a task; the copy alone is what the window waits for.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "project/data_file.h"
#include "projectview/folder_statistics.h"
#include "synthetic_corpus.h"
#include "textcore/utf8.h"
#include "textcore/word_count.h"

namespace {

constexpr std::size_t kDocuments = 1'000;
constexpr std::size_t kUnitsPerDocument = 100;

const qelt::CFolder& project_root() {
    static const std::unique_ptr<qelt::CFolder> root = [] {
        const qelt::bench::Corpus& corpus = qelt::bench::corpus();
        auto folder = std::make_unique<qelt::CFolder>(u"项目文件");
        for (std::size_t d = 0; d < kDocuments; ++d) {
            auto file = std::make_unique<qelt::CDataFile>(u"document " + std::u16string(1, u'0' + d % 10));
            for (std::size_t u = 0; u < kUnitsPerDocument; ++u) {
                const std::size_t i = d * kUnitsPerDocument + u;
                qelt::CTranslationRecord& record = file->records.emplace_back();
                record.source = corpus.sources[i];
                if (i % 2 == 0) record.target = corpus.targets[i];
            }
            folder->add_child(std::move(file));
        }
        return folder;
    }();
    return *root;
}

// What the task does: counting the copied texts.
void BM_FolderStatistics(benchmark::State& state) {
    const std::vector<qelt::STATISTIC_ROW_TEXTS> texts = qelt::copy_folder_texts(project_root());
    for (auto _ : state) benchmark::DoNotOptimize(qelt::count_folder_texts(texts));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kDocuments * kUnitsPerDocument));
}
BENCHMARK(BM_FolderStatistics)->Unit(benchmark::kMillisecond);

// What the window thread does.
void BM_CopyFolderTexts(benchmark::State& state) {
    const qelt::CFolder& root = project_root();
    for (auto _ : state) benchmark::DoNotOptimize(qelt::copy_folder_texts(root));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kDocuments * kUnitsPerDocument));
}
BENCHMARK(BM_CopyFolderTexts)->Unit(benchmark::kMillisecond);

// Decoding and counting every source and translation, nothing else.
void BM_CountWordsAlone(benchmark::State& state) {
    const qelt::CFolder& root = project_root();
    std::vector<std::uint32_t> codes;
    const auto count = [&codes](const std::string& text) {
        codes.clear();
        for (std::size_t at = 0; at < text.size();) {
            const qelt::UTF8_SEQUENCE sequence = qelt::decode_utf8_sequence(text.data() + at, text.size() - at);
            if (sequence.length == 0) break;
            codes.push_back(sequence.code);
            at += sequence.length;
        }
        std::size_t characters = 0;
        return qelt::count_words(codes.data(), codes.size(), characters) + characters +
               qelt::count_marked_characters(codes.data(), codes.size());
    };
    for (auto _ : state) {
        std::size_t total = 0;
        for (const auto& child : root.children)
            for (const qelt::CTranslationRecord& record : static_cast<const qelt::CDataFile&>(*child).records) {
                total += count(record.source);
                if (!record.target.empty()) total += count(record.target);
            }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kDocuments * kUnitsPerDocument));
}
BENCHMARK(BM_CountWordsAlone)->Unit(benchmark::kMillisecond);

}  // namespace
