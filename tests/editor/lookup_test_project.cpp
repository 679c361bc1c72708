/*
 * Builds the data behind the lookup tests. The constructor mixes reproducible generated pairs with
 * the caller's own, writes them to a memory file in the temporary folder and references it from
 * the project. It then fills the project's own memory and dictionary and adds one document with
 * the given units.
 */
#include "editor/lookup_test_project.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace qelt::testing {

namespace {

std::unique_ptr<CTranslationMemoryDatabase> memory_file(const CDynamicTMDatabase& memory,
                                                        const std::filesystem::path& path) {
    CDynamicTMDatabase exported;
    memory.export_to(exported);
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    EXPECT_NE(stream, nullptr);
    EXPECT_TRUE(exported.write(stream));
    // Closing flushes the buffered bytes, so it must come before the file is opened again by path.
    std::fclose(stream);
    return std::make_unique<CTranslationMemoryDatabase>(path);
}

}  // namespace

TEXT_PAIRS generated_pairs(std::size_t count) {
    // The fixed seed makes each call start the same sequence, so a smaller count yields the
    // beginning of a larger one.
    std::mt19937 random(26);
    std::uniform_int_distribution<int> length(6, 14), word(0, 1999);
    TEXT_PAIRS pairs;
    for (std::size_t i = 0; i < count; ++i) {
        std::string source;
        for (int w = length(random); w > 0; --w)
            source += (source.empty() ? "w" : " w") + std::to_string(word(random));
        pairs.emplace_back(source, "译文" + std::to_string(i));
    }
    return pairs;
}

CLookupProject::CLookupProject(std::size_t generated, const TEXT_PAIRS& extra, const std::vector<std::string>& units) {
    project->source_language_support = &english;
    CDynamicTMDatabase memory;
    TEXT_PAIRS texts = generated_pairs(generated);
    texts.insert(texts.end(), extra.begin(), extra.end());
    std::vector<CDynamicTMDatabase::TEXT_PAIR> pairs(texts.begin(), texts.end());
    memory.add_pairs(std::move(pairs));
    project->memories.push_back({u"generated.qpm", u"", memory_file(memory, folder / "generated.qpm")});
    project->memory.add_record(1, "the old bridge crosses the river", "旧桥横跨河流", "");
    project->dictionary.edit([&](CDynamicDictionaryDatabase& edited) { return edited.add_word("bank", "银行", true, 0, false); });
    project->dictionary.edit([&](CDynamicDictionaryDatabase& edited) { return edited.add_word("morning", "早上", false, 0, false); });
    auto data = std::make_unique<CDataFile>(u"document");
    // Ids start at 1 and follow the order of the units.
    std::uint32_t id = 1;
    for (const std::string& source : units) {
        CTranslationRecord record;
        record.id = id++;
        record.source = source;
        data->records.push_back(std::move(record));
    }
    // The plain pointer is taken before ownership moves into the project's tree.
    file = data.get();
    project->root.add_child(std::move(data));
}

}  // namespace qelt::testing
