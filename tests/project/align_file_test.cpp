/*
 * Checks how a CAlignFile is built from text lists or triples, which bytes it writes and which
 * damaged bytes its reader refuses. Files are made in memory, written through a project to a byte
 * string and parsed back, so hand-assembled bytes hold the writer to its layout and the writer's
 * output then tests the reader. Both helpers make a project of their own on each call, so no state
 * passes between tests.
 */
#include "project/align_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/binary_io.h"
#include "project/project_file.h"
#include "project/project_test_support.h"

namespace qelt {
namespace {

// Bytes left over after a successful read also give null, so a reader that stops early fails the
// test just like one that refuses the entry.
std::unique_ptr<CAlignFile> read_entry(const std::string& entry) {
    auto project = new_project_file(PROJECT_ALIGNMENT, 2, 1);
    auto file = std::make_unique<CAlignFile>();
    std::size_t position = 0;
    if (!file->read(*project, entry.data(), entry.size(), position) || position != entry.size())
        return nullptr;
    return file;
}

std::string entry_of(const CAlignFile& file) {
    auto project = new_project_file(PROJECT_ALIGNMENT, 2, 1);
    return testing::write_to_bytes([&](std::FILE* stream) { return file.write(*project, stream); });
}

TEST(AlignFile, BuiltFromTextLists) {
    // Lists pair up by index and the longer one sets the count: three sources and one target give
    // three pairs, the last with an empty target.
    auto file = new_align_file_from_text_lists(u"", {"a", "b", "c"}, {"甲"});
    EXPECT_EQ(file->name, u"Untitled");
    ASSERT_EQ(file->pairs.size(), 3u);
    EXPECT_EQ(file->pairs[0].target, "甲");
    EXPECT_EQ(file->pairs[2].source, "c");
    EXPECT_EQ(file->pairs[2].target, "");
    EXPECT_EQ(file->file_value, 0xFFFFFFFFu);

    EXPECT_EQ(new_align_file_from_text_lists(u"x", {}, {"t1", "t2"})->pairs.size(), 2u);
    EXPECT_TRUE(new_align_file_from_text_lists(u"x", {}, {})->pairs.empty());
}

TEST(AlignFile, BuiltFromTriplesOfNoteTargetAndSource) {
    auto file = new_align_file_from_pairs(u"named", {{"note", "target", "source"}});
    EXPECT_EQ(file->name, u"named");
    ASSERT_EQ(file->pairs.size(), 1u);
    // The triple runs note, target, source, while the record takes source, target, note.
    EXPECT_EQ(file->pairs[0], (CSentenceRecord{0, 0, 0, "source", "target", "note"}));
}

TEST(AlignFile, EntryLayoutReadsBack) {
    auto file = new_align_file_from_pairs(u"p", {{"n", "t", "s"}});
    // Three different values, so that fields written in the wrong order would show.
    file->pairs[0].flags = 5;
    file->pairs[0].first_value = 6;
    file->pairs[0].second_value = 7;
    const std::string entry = entry_of(*file);

    std::string expected;
    append_u16(expected, 2);
    append_wide_string(expected, u"p");
    append_u16(expected, 0x0200);
    append_u32(expected, 0xFFFFFFFF);
    append_u32(expected, 1);
    append_u32(expected, 5);
    append_u32(expected, 6);
    append_u32(expected, 7);
    append_sized_bytes(expected, "s");
    append_sized_bytes(expected, "t");
    append_sized_bytes(expected, "n");
    expected += testing::empty_memory_image();
    EXPECT_EQ(entry, expected);

    auto read = read_entry(entry);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pairs, file->pairs);
    EXPECT_EQ(read->file_value, 0xFFFFFFFFu);
    EXPECT_EQ(entry_of(*read), entry);

    const std::unique_ptr<CBaseFile> copy = read->clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(entry_of(static_cast<const CAlignFile&>(*copy)), entry);
}

TEST(AlignFile, DamagedEntriesAreRefused) {
    const std::string entry = entry_of(*new_align_file_from_text_lists(u"p", {"s"}, {"t"}));
    // With a one-character name the kind takes 2 bytes, the name 6, the version 2 and the value 4,
    // so the version starts at 8 and the pair count at 14.
    const testing::FIELD_PATCH cases[] = {
        {"node kind", 0, 1, 2},
        {"entry version 513", 8, 0x0201, 2},
        {"pair count near 2^32", 14, 0xFFFFFFF0, 4},
    };
    for (const testing::FIELD_PATCH& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(read_entry(testing::patched(entry, c)));
    }
    for (std::size_t length = 0; length < entry.size(); ++length)
        EXPECT_FALSE(read_entry(entry.substr(0, length))) << length;
}

}  // namespace
}  // namespace qelt
