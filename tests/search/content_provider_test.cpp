/*
 * Checks the providers through which search and replace reads and changes texts by index, whatever
 * holds them. Data files and alignment files are changed in place, and commit then marks the file
 * as modified. Changes to the memory and the dictionary stay in the provider's working copies,
 * which for the memory the caller applies with replace_records. A group joins the providers of a
 * folder into one run of indexes and passes each call on to the right child. In these tests a
 * setter returns false when the index is out of range, the text is locked or the new text equals
 * the old one.
 */
#include "search/content_provider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "project/align_file.h"
#include "project/data_file.h"
#include "project/dictionary_database.h"
#include "project/tm_database.h"

namespace qelt {
namespace {

// Each text holds the file's name and the record's index, so a lookup that lands in the wrong
// place is visible. The name is widened character by character, which suits ASCII names only.
std::unique_ptr<CDataFile> data_file(const std::string& name, int records) {
    auto file = std::make_unique<CDataFile>(std::u16string(name.begin(), name.end()));
    for (int i = 0; i < records; ++i) {
        CTranslationRecord record;
        record.source = name + " source " + std::to_string(i);
        record.target = name + " target " + std::to_string(i);
        file->records.push_back(record);
    }
    return file;
}

using PROVIDERS = std::vector<std::unique_ptr<CSearchAndReplaceContentProvider>>;

TEST(ContentProviders, AGroupNumbersItsChildrenOneAfterAnother) {
    CFolder folder(u"folder");
    folder.add_child(data_file("a", 10));
    folder.add_child(data_file("b", 0));
    folder.add_child(data_file("c", 5));
    PROVIDERS providers;
    // The vector owns the providers and the returned pointer only refers to one of them, so the
    // vector has to outlive its use.
    CSearchAndReplaceContentProvider* group = build_content_provider(providers, folder);
    ASSERT_NE(group, nullptr);
    // The empty file has no provider; the children come before their group.
    ASSERT_EQ(providers.size(), 3u);
    EXPECT_EQ(providers.back().get(), group);
    EXPECT_EQ(group->size(), 15u);
    EXPECT_FALSE(group->source_read_only);
    struct Case {
        std::uint64_t index;
        std::string source;
    };
    // File a covers indexes 0 to 9 and c covers 10 to 14, so 12 is record 12 - 10 = 2 of c. Index
    // 15 equals the size and is the first one out of range; it reads as an empty text.
    const Case cases[] = {{0, "a source 0"}, {9, "a source 9"}, {10, "c source 0"}, {12, "c source 2"},
                          {14, "c source 4"}, {15, ""}, {99, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(group->get_source_text(c.index), c.source);
    }
    EXPECT_FALSE(group->set_target_text(15, "x"));
    EXPECT_TRUE(group->set_target_text(12, "new"));
    // The folder's children still count the empty file, so c is child 2 here but provider 1 below.
    EXPECT_EQ(static_cast<CDataFile&>(*folder.children[2]).records[2].target, "new");

    std::vector<CSearchAndReplaceContentProvider*> files;
    group->collect_providers(files, PROVIDER_KIND_DATA_FILE);
    // Collecting by kind returns the two file providers in order and leaves out the group itself.
    EXPECT_EQ(files, (std::vector<CSearchAndReplaceContentProvider*>{providers[0].get(), providers[1].get()}));
    EXPECT_TRUE(group->commit());
    // Commit on the group reaches its children, but marks only the file whose text was changed.
    EXPECT_FALSE(folder.children[0]->modified);
    EXPECT_TRUE(folder.children[2]->modified);
}

TEST(ContentProviders, NodesWithoutRecordsHaveNoProvider) {
    // Emptiness passes upwards: a folder whose only file has no records gets no provider, and
    // neither does a root that holds only such nodes.
    CFolder root;
    auto empty_folder = std::make_unique<CFolder>(u"empty");
    empty_folder->add_child(data_file("none", 0));
    root.add_child(std::move(empty_folder));
    root.add_child(std::make_unique<CAlignFile>(u"no pairs"));
    PROVIDERS providers;
    EXPECT_EQ(build_content_provider(providers, root), nullptr);
    EXPECT_TRUE(providers.empty());
    // A group without children can still be built directly; it answers with empty values and
    // refuses changes.
    CGroupSearchAndReplaceContentProvider group;
    EXPECT_EQ(group.size(), 0u);
    EXPECT_EQ(group.get_target_text(0), "");
    EXPECT_FALSE(group.set_target_text(0, "x"));
    EXPECT_TRUE(group.get_target_tags(0).empty());
}

TEST(ContentProviders, DataFilesKeepSourcesAndLockedTargets) {
    auto file = data_file("d", 3);
    file->records[1].flags = RECORD_LOCKED;
    file->records[2].target_tags = {TAG_BOLD | TAG_VALID_BIT};
    CSearchAndReplaceDataFileProvider provider(*file);
    EXPECT_TRUE(provider.source_read_only);
    EXPECT_FALSE(provider.set_source_text(0, "changed"));
    // Record 0 has no lock of its own; its source is locked because the sources of a data file are
    // read-only as a whole.
    EXPECT_TRUE(provider.is_source_locked(0));
    EXPECT_TRUE(provider.is_target_locked(1));
    EXPECT_FALSE(provider.is_target_locked(0));
    EXPECT_FALSE(provider.set_target_text(1, "changed"));
    EXPECT_FALSE(provider.set_target_tags(1, {}));
    EXPECT_FALSE(provider.set_target_text(0, "d target 0"));  // equal: no change
    EXPECT_FALSE(provider.modified);
    EXPECT_TRUE(provider.set_target_text(2, "changed"));
    EXPECT_TRUE(provider.set_target_text(0, "changed"));
    EXPECT_TRUE(provider.set_target_text(2, "again"));
    // The changes came in the order 2, 0, 2, yet the list is sorted and names each record once.
    EXPECT_EQ(provider.changed_records(), (std::vector<std::uint64_t>{0, 2}));
    // Changing a text leaves the record's tags as they were; they need a call of their own.
    EXPECT_EQ(provider.get_target_tags(2), file->records[2].target_tags);
    EXPECT_TRUE(provider.set_target_tags(2, {}));
    EXPECT_TRUE(file->records[2].target_tags.empty());
    EXPECT_FALSE(provider.set_target_text(3, "out of range"));
    EXPECT_EQ(provider.get_source_text(3), "");
    EXPECT_EQ(file->records[1].target, "d target 1");
    // The records already hold the new texts, but the file's flag waits for commit.
    EXPECT_FALSE(file->modified);
    EXPECT_TRUE(provider.commit());
    EXPECT_TRUE(file->modified);
}

TEST(ContentProviders, AlignmentFilesChangeBothSides) {
    CAlignFile file(u"pairs");
    file.pairs.push_back({0, 0, 0, "source", "target", ""});
    CSearchAndReplaceAlignFileProvider provider(file);
    EXPECT_FALSE(provider.source_read_only);
    // With nothing changed, commit has nothing to do and returns false.
    EXPECT_FALSE(provider.commit());
    EXPECT_FALSE(provider.set_source_text(0, "source"));
    EXPECT_TRUE(provider.set_source_text(0, "new source"));
    EXPECT_TRUE(provider.set_target_text(0, "new target"));
    EXPECT_FALSE(provider.set_target_text(1, "x"));
    EXPECT_EQ(file.pairs[0].source, "new source");
    EXPECT_TRUE(provider.commit());
    EXPECT_TRUE(file.modified);
}

TEST(ContentProviders, MemoryAndDictionaryChangesWaitInWorkingCopies) {
    CDynamicTMDatabase memory;
    memory.add_pairs({{"the cat", "猫"}, {"a dog", "狗"}});
    // Cleared after the setup, so that the check at the end sees only what the provider does.
    memory.modified = false;
    CSearchAndReplaceTranslationMemoryProvider memory_provider(memory);
    CDynamicDictionaryDatabase dictionary;
    WORD_ID_STRING ids;
    // Dictionary entries store their term as word ids, so the text is encoded first; the provider
    // turns the ids back into text.
    ASSERT_TRUE(dictionary.encode(ids, "machine translation"));
    dictionary.entries.emplace_back(DICTIONARY_TERM_FLAG, 0, ids, "机器翻译", "");
    CSearchAndReplaceDictionaryProvider dictionary_provider(dictionary);

    EXPECT_EQ(dictionary_provider.size(), 1u);
    EXPECT_EQ(dictionary_provider.get_source_text(0), "machine translation");
    EXPECT_EQ(dictionary_provider.get_target_text(0), "机器翻译");
    EXPECT_TRUE(dictionary_provider.set_target_text(0, "机译"));
    EXPECT_EQ(dictionary_provider.get_target_text(0), "机译");
    EXPECT_EQ(dictionary.entries[0].translation_value, "机器翻译");

    ASSERT_EQ(memory_provider.size(), 2u);
    // Read back rather than written out, so the test does not depend on the order in which the
    // memory keeps its pairs.
    const std::string first_source = memory_provider.get_source_text(0);
    EXPECT_FALSE(memory_provider.set_source_text(0, first_source));
    EXPECT_FALSE(memory_provider.modified);
    EXPECT_FALSE(memory_provider.set_target_text(2, "x"));
    EXPECT_TRUE(memory_provider.set_source_text(1, "a big dog"));
    EXPECT_EQ(memory_provider.get_source_text(1), "a big dog");
    EXPECT_TRUE(memory_provider.commit());
    // There are two copies although only record 1 changed: record 0 was read and offered an equal
    // text. A copy is therefore no proof of a change.
    ASSERT_EQ(memory_provider.working_copies().size(), 2u);
    // Copies are keyed by record index and hold the source first, then the target.
    const auto& copy = memory_provider.working_copies().at(1);
    EXPECT_EQ(copy.first, "a big dog");
    EXPECT_EQ(copy.second, memory_provider.get_target_text(1));
    // The memory itself waits for the caller.
    EXPECT_FALSE(memory.modified);
    EXPECT_EQ(memory.records.size(), 2u);
}

TEST(ContentProviders, RecordIndexFollowsTheDeletionsOfApplyingTheCopies) {
    CDynamicTMDatabase memory;
    memory.add_pairs({{"a one", "一"}, {"a two", "二"}, {"a three", "三"}, {"a four", "四"}, {"a five", "五"}});
    CSearchAndReplaceTranslationMemoryProvider provider(memory);
    ASSERT_EQ(provider.size(), 5u);
    // Record 0 loses its target, record 2 its source; record 3 only changes.
    ASSERT_TRUE(provider.set_target_text(0, ""));
    ASSERT_TRUE(provider.set_source_text(2, ""));
    ASSERT_TRUE(provider.set_target_text(3, "肆"));
    struct Case {
        std::size_t index;
        std::int64_t after;
    };
    // A record with either side empty is deleted and gives -1. The others move down by the number
    // of deletions before them: record 3 has records 0 and 2 gone ahead of it, so 3 - 2 = 1.
    const Case cases[] = {{0, -1}, {1, 0}, {2, -1}, {3, 1}, {4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(provider.index_after_apply(c.index), c.after);
    }
    // What the store keeps agrees: record 3 is the second one left.
    ASSERT_TRUE(memory.replace_records(provider.working_copies()));
    ASSERT_EQ(memory.records.size(), 3u);
    // A new provider reads the memory as it now stands; the working copies of the first one are
    // still keyed by the indexes from before the deletions.
    CSearchAndReplaceTranslationMemoryProvider applied(memory);
    EXPECT_EQ(applied.get_target_text(1), "肆");
}

}  // namespace
}  // namespace qelt
