#include "project/exact_lookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "project/lookup_test_support.h"
#include "project/project_file.h"
#include "project/translation_record.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::LOOKUP_PROJECT;

struct FOUND {
    int origin;
    std::uint32_t key;
    const void* store;
    bool operator==(const FOUND&) const = default;
};

std::vector<FOUND> search(CTMExactMatchLookup& lookup, LOOKUP_PROJECT& tree, std::size_t index = 1) {
    std::vector<const CReferenceSentenceRecord*> out;
    const std::size_t count = lookup.search(*tree.project, *tree.own, index, out);
    EXPECT_EQ(count, out.size());
    std::vector<FOUND> found;
    for (const CReferenceSentenceRecord* match : out) {
        EXPECT_EQ(match->similarity, 1.0);
        EXPECT_EQ(match->source, "hello world");
        found.push_back({match->origin, match->key, match->store->store});
    }
    return found;
}

TEST(ExactLookup, EveryStoreOfTheTreeWithItsOrigin) {
    LOOKUP_PROJECT tree;
    tree.sibling->memory.add_record(7, "hello world", "s", "");
    tree.deep->memory.add_record(7, "hello world", "d", "");
    tree.top->memory.add_record(7, "hello world", "t", "");
    tree.project->memory.add_record(1, "hello world", "p", "");
    tree.own->memory.add_record(9, "hello world", "o", "");  // no unit has id 9: no bonus
    CTMExactMatchLookup lookup;
    const std::vector<FOUND> expected = {{1000000, 9, tree.own},
                                         {500000, 7, tree.sibling},
                                         {100000, 7, tree.deep},
                                         {10000, 7, tree.top},
                                         {1000, 1, &tree.project->memory}};
    EXPECT_EQ(search(lookup, tree), expected);
}

TEST(ExactLookup, FileInTheRootFolderSeesNoOriginElsewhere) {
    LOOKUP_PROJECT tree;
    tree.own->memory.add_record(1, "x", "o", "");
    tree.sibling->memory.add_record(1, "x", "s", "");
    tree.deep->memory.add_record(1, "x", "d", "");
    CTMExactMatchLookup lookup;
    std::vector<const CReferenceSentenceRecord*> out;
    ASSERT_EQ(lookup.search(*tree.project, *tree.top, 0, out), 3u);
    EXPECT_EQ(out[0]->origin, 100000);  // "own" and "sibling" lie below the root's folder "A"
    EXPECT_EQ(out[1]->origin, 100000);
    EXPECT_EQ(out[2]->origin, 100000);
}

TEST(ExactLookup, ContextBonusAndLockedUnit) {
    LOOKUP_PROJECT tree;
    // Unit 2 of the own file is the sentence itself: same neighbours (+4, +2) and locked (+1).
    tree.own->records[1].flags |= RECORD_LOCKED;
    tree.own->memory.add_record(2, "hello world", "own", "");
    // In the sibling, the second match has the same previous sentence and must come first.
    testing::add_data_file(*tree.sibling->parent, u"neighbours", {"Other", "hello world", "Intro", "hello world"});
    CDataFile& neighbours = *static_cast<CDataFile*>(tree.sibling->parent->children.back().get());
    neighbours.memory.add_record(2, "hello world", "first", "");
    neighbours.memory.add_record(4, "hello world", "second", "");
    CTMExactMatchLookup lookup;
    const std::vector<FOUND> expected = {
        {1000007, 2, tree.own}, {500004, 4, &neighbours}, {500000, 2, &neighbours}};
    EXPECT_EQ(search(lookup, tree), expected);
}

TEST(ExactLookup, LockedUnitComesBeforeAnUnlockedOneOfTheSameStore) {
    LOOKUP_PROJECT tree;
    testing::add_data_file(*tree.sibling->parent, u"locks", {"hello world", "A", "hello world"});
    CDataFile& locks = *static_cast<CDataFile*>(tree.sibling->parent->children.back().get());
    locks.records[2].flags |= RECORD_LOCKED;
    locks.memory.add_record(1, "hello world", "unlocked", "");
    locks.memory.add_record(3, "hello world", "locked", "");
    CTMExactMatchLookup lookup;
    const std::vector<FOUND> expected = {{500001, 3, &locks}, {500000, 1, &locks}};
    EXPECT_EQ(search(lookup, tree), expected);
}

TEST(ExactLookup, ReferencedMemoriesAndReferenceProjects) {
    LOOKUP_PROJECT tree;
    testing::TempDir folder;
    testing::add_reference_stores(tree, folder.path());
    const CReferenceProjectFile& reference = *tree.project->reference_projects[0].object;
    CTMExactMatchLookup lookup;
    // The reference file's unit has the same neighbours and is locked: 100 + 4 + 2 + 1. Every
    // exact match carries its record's key, the read-only memories' too.
    const std::vector<FOUND> expected = {{107, 2, &reference.root.data_files.at(0)},
                                         {100, 1, &tree.project->memories[0].object->database()},
                                         {10, 1, &reference.memory}};
    EXPECT_EQ(search(lookup, tree), expected);
    std::vector<const CReferenceSentenceRecord*> out;
    lookup.search(*tree.project, *tree.own, 1, out);
    const std::vector<std::uint32_t> kinds = {out.at(0)->store->kind, out.at(1)->store->kind, out.at(2)->store->kind};
    EXPECT_EQ(kinds, (std::vector<std::uint32_t>{STORE_REFERENCE_FILE, STORE_STATIC_MEMORY, STORE_UNORDERED_MEMORY}));
}

// Another program may cut a referenced memory or reference project short, or write over it in
// place, while the project is open: lookups go on with the bytes read when it was opened. A
// mapping of a cut file would kill the process at its next read (SIGBUS), so the lookups run in a
// child whose exit the test checks.
// 0 when lookups keep their answers after another program cut the stores' files short.
int lookups_after_the_files_are_cut_short() {
    testing::TempDir folder;
    LOOKUP_PROJECT tree;
    testing::add_reference_stores(tree, folder.path());
    CTMExactMatchLookup lookup;
    const std::vector<FOUND> before = search(lookup, tree);
    std::filesystem::resize_file(folder / "m.qpm", 0);
    testing::write_file_bytes(folder / "r.qpr", std::string(64, 'x'));
    std::filesystem::resize_file(folder / "r.qpr", 0);
    for (int i = 0; i < 10; ++i) {
        if (search(lookup, tree) != before) return 1;
    }
    return before.size() == 3 ? 0 : 2;
}

TEST(ExactLookup, ReferencedFilesChangedByAnotherProgramKeepAnswering) {
    // A mapping of a file cut short can end the process, so the lookups run in a process of their own. A new
    // one, not a fork: a child forked after other tests started the worker pool inherits the pool's locks
    // without its threads and hangs on its first task.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(lookups_after_the_files_are_cut_short()), ::testing::ExitedWithCode(0), "");
}

TEST(ExactLookup, NothingForMissingWordsBlankSentencesAndUnitsOutOfRange) {
    LOOKUP_PROJECT tree;
    tree.own->memory.add_record(1, "Intro", "x", "");
    tree.project->memory.add_record(1, "hello", "x", "");
    tree.own->records.push_back({0, 4, 0, "   ", {}, {}, {}, {}});
    CTMExactMatchLookup lookup;
    std::vector<const CReferenceSentenceRecord*> out;
    EXPECT_EQ(lookup.search(*tree.project, *tree.own, 1, out), 0u);  // "world" is in no store
    EXPECT_EQ(lookup.search(*tree.project, *tree.own, 3, out), 0u);
    EXPECT_EQ(lookup.search(*tree.project, *tree.own, 4, out), 0u);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(lookup.search(*tree.project, *tree.own, 0, out), 1u);
}

}  // namespace
}  // namespace qelt
