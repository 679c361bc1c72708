/*
 * Checks the phrase search across the stores of a project: the memories of its files, its own
 * memory, referenced memories and reference projects. The engine reports through a callback, one
 * call per record found, with the request number and a record that names text, position and store.
 * Forms of a word are supplied through an optional hook, and a stop flag ends the work early.
 */
#include "project/phrase_search.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "project/lookup_test_support.h"
#include "project/project_file.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::LOOKUP_PROJECT;

struct HIT {
    std::string source;
    std::size_t offset;
    std::size_t length;
    std::uint32_t kind;
    bool operator==(const HIT&) const = default;
};

// The callback refers to the local list and stays set after the return, so an engine has to be
// given a new callback before it is used outside this helper again. The number 7 only shows that
// the request is handed back unchanged.
std::vector<HIT> search(CTMPhraseSearchEngine& engine, CProjectFile& project, std::string_view phrase) {
    std::vector<HIT> hits;
    engine.callback = [&](std::uint32_t request, const CSentencePhraseRecord& hit) {
        EXPECT_EQ(request, 7u);
        hits.push_back({hit.source, hit.offset, hit.length, hit.store->kind});
    };
    engine.search(project, phrase, 7);
    return hits;
}

TEST(PhraseSearch, OffsetsAndLengthsOfTheFirstOccurrence) {
    struct Case {
        const char* phrase;
        std::vector<HIT> hits;
    };
    LOOKUP_PROJECT tree;
    tree.project->memory.add_record(1, "the quick brown fox", "t", "");
    tree.project->memory.add_record(2, "a b x a b", "t", "");
    tree.own->memory.add_record(2, "x a b.", "t", "");
    // A length includes the blank after the last matched word: "a b" at the start of "a b x a b"
    // is 4 long, but 3 in "x a b." where a full stop follows. The file's memory (kind 1) is
    // reported before the project's (kind 3).
    const Case cases[] = {
        {"the quick brown fox", {{"the quick brown fox", 0, 19, 3}}},
        {"a b", {{"x a b.", 2, 3, 1}, {"a b x a b", 0, 4, 3}}},  // found once, at its first occurrence
        {"x a", {{"x a b.", 0, 4, 1}, {"a b x a b", 4, 4, 3}}},
        {"brown cat", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phrase);
        CTMPhraseSearchEngine engine(nullptr);
        EXPECT_EQ(search(engine, *tree.project, c.phrase), c.hits);
    }
}

// A reference project's data file is searched as a reference file (kind 2), its own memory as
// kind 5, a referenced memory as kind 4.
TEST(PhraseSearch, ReferencedMemoriesAndReferenceProjects) {
    LOOKUP_PROJECT tree;
    testing::TempDir folder;
    testing::add_reference_stores(tree, folder.path());
    CTMPhraseSearchEngine engine(nullptr);
    std::vector<std::pair<std::string, const STORE_DESCRIPTOR*>> hits;
    engine.callback = [&](std::uint32_t, const CSentencePhraseRecord& hit) { hits.emplace_back(hit.target, hit.store); };
    engine.search(*tree.project, "world", 1);
    const CReferenceProjectFile& reference = *tree.project->reference_projects[0].object;
    // Comparing addresses proves which store a hit came from, not just its kind. The unit "hello
    // world" in the reference file gives no hit of its own; only the memory entries do.
    const std::vector<std::tuple<std::string, std::uint32_t, const void*>> expected = {
        {"memory file", STORE_STATIC_MEMORY, &tree.project->memories[0].object->database()},
        {"reference file", STORE_REFERENCE_FILE, &reference.root.data_files.at(0)},
        {"reference memory", STORE_UNORDERED_MEMORY, &reference.memory}};
    std::vector<std::tuple<std::string, std::uint32_t, const void*>> found;
    for (const auto& [target, store] : hits) found.emplace_back(target, store->kind, store->store);
    EXPECT_EQ(found, expected);
}

TEST(PhraseSearch, OtherFormsMatchAtTheirPosition) {
    LOOKUP_PROJECT tree;
    tree.project->memory.add_record(1, "two cats sat", "t", "");
    CTMPhraseSearchEngine engine(nullptr);
    engine.word_forms = [](std::set<std::string>& forms, const char* word) {
        // The hook replaces the set, so it has to include the word itself or the plain spelling
        // would be lost.
        forms = {word};
        if (std::string_view(word) == "cat") forms.insert("cats");
    };
    // The range covers the form found, not the one typed: "cats sat" starts at 4 and is 8 long.
    const std::vector<HIT> expected = {{"two cats sat", 4, 8, 3}};
    EXPECT_EQ(search(engine, *tree.project, "cat sat"), expected);
}

TEST(PhraseSearch, RecordWithoutTargetIsNeverReported) {
    LOOKUP_PROJECT tree;
    std::vector<WORD_CODE_PAIR> scratch;
    std::vector<WORD_CODE> codes;
    encode_words(tree.project->memory.source_words, scratch, codes, "lonely words");
    // The record is put in directly, with its words known to the table but an empty target, so the
    // search could find it by its source.
    tree.project->memory.records.push_back({1, codes, {}, {}});
    CTMPhraseSearchEngine engine(nullptr);
    EXPECT_TRUE(search(engine, *tree.project, "lonely").empty());
}

TEST(PhraseSearch, AtMostThirtyPositions) {
    struct Case {
        int words;
        std::size_t hits;
    };
    // One word too many gives no hit at all; the phrase is not cut to its first 30 words.
    const Case cases[] = {{30, 1}, {31, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        std::string text;
        for (int i = 0; i < c.words; ++i) text += (i == 0 ? "w" : " w") + std::to_string(i);
        LOOKUP_PROJECT tree;
        tree.project->memory.add_record(1, text, "t", "");
        CTMPhraseSearchEngine engine(nullptr);
        EXPECT_EQ(search(engine, *tree.project, text).size(), c.hits);
    }
}

TEST(PhraseSearch, StopAbandonsTheSearch) {
    LOOKUP_PROJECT tree;
    tree.project->memory.add_record(1, "a b", "t", "");
    CTMPhraseSearchEngine engine(nullptr);
    // Set before the search begins, and the search does not reset it.
    engine.stop = true;
    EXPECT_TRUE(search(engine, *tree.project, "a b").empty());
}

}  // namespace
}  // namespace qelt
