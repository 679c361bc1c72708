/*
 * Builds two projects over the same corpus pairs: one holds them as records, the other loads them
 * from a file exported from the first. Both are made on the first call, whichever is asked for,
 * and kept for the process, so a change made through the returned reference stays for later
 * callers.
 */
#include "memory_search_project.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "project/tm_database.h"
#include "synthetic_corpus.h"

namespace qelt::bench {

void add_corpus_pairs(CDynamicTMDatabase& memory) {
    const Corpus& data = corpus();
    std::vector<CDynamicTMDatabase::TEXT_PAIR> items;
    items.reserve(data.sources.size());
    // Pairs go by index, so targets must be at least as long as sources.
    for (std::size_t i = 0; i < data.sources.size(); ++i) items.emplace_back(data.sources[i], data.targets[i]);
    memory.add_pairs(std::move(items));
}

CProjectFile& memory_search_project(bool reference) {
    static const auto projects = [] {
        std::array<std::unique_ptr<CProjectFile>, 2> made{new_project_file(PROJECT_TRANSLATION, 2, 1),
                                                          new_project_file(PROJECT_TRANSLATION, 2, 1)};
        add_corpus_pairs(made[0]->memory);
        // As opening the project builds it.
        made[0]->memory.current_word_index();
        CDynamicTMDatabase exported;
        made[0]->memory.export_to(exported);
        const std::filesystem::path file = std::filesystem::temp_directory_path() / "qelt_search_bench.qpm";
        std::FILE* stream = std::fopen(file.c_str(), "wb");
        // Buffered data may fail to reach the file only at fclose, so its result counts too.
        if (stream == nullptr || !exported.write(stream) || std::fclose(stream) != 0) std::abort();
        made[1]->memories.push_back({u"bench.qpm", u"", std::make_unique<CTranslationMemoryDatabase>(file)});
        std::filesystem::remove(file);
        return made;
    }();
    return *projects[reference ? 1 : 0];
}

namespace {

// Widens char by char, which is right for ASCII only.
std::u16string ascii_query(const std::string& words) { return std::u16string(words.begin(), words.end()); }

}  // namespace

std::u16string two_word_memory_query() { return ascii_query(make_word(40) + " " + make_word(700)); }

std::u16string one_word_memory_query() { return ascii_query(make_word(40)); }

}  // namespace qelt::bench
