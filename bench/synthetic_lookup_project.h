#pragma once
// A project for the lookup benchmarks: its memory holds the first pairs of the synthetic corpus,
// its one data file the query sentences (corpus sentences with one word replaced).

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "project/data_file.h"
#include "project/project_file.h"
#include "synthetic_corpus.h"

namespace qelt::bench {

constexpr std::size_t kQueries = 10'000;

// Sentences of 8 to 25 words taken from the corpus, one word in each replaced by another corpus word.
inline std::vector<std::string> query_sentences() {
    const Corpus& data = corpus();
    std::mt19937_64 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, data.sources.size() - 1);
    std::vector<std::string> queries;
    while (queries.size() < kQueries) {
        std::istringstream stream(data.sources[pick(random)]);
        std::vector<std::string> words{std::istream_iterator<std::string>(stream), {}};
        if (words.size() < 8 || words.size() > 25) continue;
        words[random() % words.size()] = make_word(random() % kVocabulary);
        std::string sentence;
        for (const std::string& word : words) sentence += (sentence.empty() ? "" : " ") + word;
        queries.push_back(std::move(sentence));
    }
    return queries;
}

// A project whose memory holds the first `pairs` corpus pairs and whose one data file holds the queries.
struct BenchProject {
    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    CDataFile* file = nullptr;
};

inline BenchProject& bench_project(std::size_t pairs) {
    static std::map<std::size_t, BenchProject> projects;
    auto [found, added] = projects.try_emplace(pairs);
    if (!added) return found->second;
    BenchProject& bench = found->second;
    const Corpus& data = corpus();
    std::vector<CDynamicTMDatabase::TEXT_PAIR> items;
    for (std::size_t i = 0; i < pairs; ++i) items.emplace_back(data.sources[i], data.targets[i]);
    bench.project->memory.add_pairs(std::move(items));
    auto file = std::make_unique<CDataFile>(u"queries");
    std::uint32_t id = 1;
    for (std::string& sentence : query_sentences()) {
        CTranslationRecord record;
        record.id = id++;
        record.source = std::move(sentence);
        file->records.push_back(std::move(record));
    }
    bench.file = file.get();
    bench.project->root.add_child(std::move(file));
    return bench;
}

// A document of `count` units from corpus sentences: stored sources (exact matches), or the
// query sentences with one word changed (the similar pass runs for each).
inline CDataFile& bench_document(BenchProject& bench, bool exact, std::size_t count) {
    auto file = std::make_unique<CDataFile>(exact ? u"exact" : u"similar");
    const Corpus& data = corpus();
    for (std::size_t i = 0; i < count; ++i) {
        CTranslationRecord record;
        record.id = static_cast<std::uint32_t>(i + 1);
        if (exact)
            record.source = data.sources[(i * 97) % 1'000'000];
        else
            record.source = bench.file->records[i].source;
        file->records.push_back(std::move(record));
    }
    CDataFile& added = *file;
    bench.project->root.add_child(std::move(file));
    return added;
}

}  // namespace qelt::bench
