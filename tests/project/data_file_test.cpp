/*
 * Exercises a CDataFile in memory and as a stored entry: handing out ids, splitting and merging
 * units, joining sentences, the revision block and cloning. Editing tests build a file around a
 * test processor, whose units supply the sources of the records, so records, id map and processor
 * have to stay in step. Entry tests put bytes together, patch or cut them, and read them with a
 * project, whose kind decides whether revisions are kept. A read counts as successful only when it
 * uses up the whole entry.
 */
#include "project/data_file.h"

#include <gtest/gtest.h>

#include "base/binary_io.h"
#include "project/project_file.h"
#include "project/project_test_support.h"
#include "project/test_format_processor.h"
#include "text/language_support.h"

namespace qelt {
namespace {

// A language that writes no spaces between words, whatever supports are installed.
class CUnspacedLanguage final : public CLanguageSupport {
public:
    // A single sentence starting at offset 0; assign also drops whatever the caller's vector held
    // before.
    size_t split_sentences(std::vector<size_t>& starts, std::string_view, bool) const override {
        starts.assign(1, 0);
        return 1;
    }
    bool uses_spaces_between_words() const override { return false; }
};

class DataFileTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so the registration has to bear being repeated within
    // one process.
    void SetUp() override { testing::register_test_format_processors(); }

    // A data file whose records carry the given ids, one unit each, all in one paragraph.
    static std::unique_ptr<CDataFile> file_with_ids(const std::vector<std::uint32_t>& ids) {
        std::vector<std::string> texts;
        for (const std::uint32_t id : ids)
            texts.push_back("Unit " + std::to_string(id) + ".");
        auto file = std::make_unique<CDataFile>(u"f.txt");
        auto processor = testing::make_test_processor(texts, std::vector<std::uint32_t>(ids.size(), 0));
        // Order matters from here on: get_segments makes the records, the loop then gives them the
        // wanted ids, and rebuild_id_map comes last because it derives the map from those ids.
        processor->get_segments(file->records);
        for (std::size_t i = 0; i < ids.size(); ++i)
            file->records[i].id = ids[i];
        file->set_processor(std::move(processor));
        file->rebuild_id_map();
        return file;
    }

    // Splits the last unit after its first byte and returns the new unit's id.
    static std::uint32_t split_last(CDataFile& file) {
        PREVIEW_CHANGE change;
        // ASSERT macros work only in functions returning void, so a refused split is reported here
        // and the test goes on. Repeated calls keep cutting the newest unit: "Unit 5." leaves "nit
        // 5.", then "it 5.", then "t 5.".
        EXPECT_TRUE(file.split_unit(static_cast<int>(file.records.size()) - 1, 1, change));
        return file.records.back().id;
    }

    static std::unique_ptr<CDataFile> read_entry(const CProjectFile& project, const std::string& entry) {
        auto file = std::make_unique<CDataFile>();
        std::size_t position = 0;
        if (!file->read(project, entry.data(), entry.size(), position) || position != entry.size())
            return nullptr;
        return file;
    }
};

TEST_F(DataFileTest, NewIdsFillTheGapsThenGrow) {
    auto file = file_with_ids({1, 2, 5});
    // The map has a slot for each id from 0 up to the highest, so the highest id 5 gives 6 slots.
    // The hint is the lowest free id above 0, here 3.
    EXPECT_EQ(file->next_id_hint, 3u);
    EXPECT_EQ(file->used_ids.size(), 6u);
    // Ids 3 and 4 fill the gap, 5 is taken, and so the third split gets 6 and makes the map grow
    // by one slot to 7.
    EXPECT_EQ(split_last(*file), 3u);
    EXPECT_EQ(split_last(*file), 4u);
    EXPECT_EQ(split_last(*file), 6u);
    EXPECT_EQ(file->used_ids.size(), 7u);

    auto full = file_with_ids({1, 2, 3, 4});
    // Without a gap the hint lies just past the highest id, so the next split has to extend the
    // map.
    EXPECT_EQ(full->next_id_hint, 5u);
    EXPECT_EQ(split_last(*full), 5u);
}

TEST_F(DataFileTest, SplitTakesTheTextsFromTheProcessor) {
    auto file = file_with_ids({1});
    file->records[0].target = "kept";
    PREVIEW_CHANGE change;
    // Cutting "Unit 1." after three bytes gives "Uni" and "t 1.". The first half keeps the target,
    // and the new unit starts with an empty target and no flags.
    ASSERT_TRUE(file->split_unit(0, 3, change));
    ASSERT_EQ(file->records.size(), 2u);
    EXPECT_EQ(file->records[0].source, "Uni");
    EXPECT_EQ(file->records[0].target, "kept");
    EXPECT_EQ(file->records[1].source, "t 1.");
    EXPECT_EQ(file->records[1].target, "");
    EXPECT_EQ(file->records[1].flags, 0u);
    EXPECT_EQ(change, (PREVIEW_CHANGE{"split", {"u0"}}));
    EXPECT_TRUE(file->is_modified());

    // The mark is cleared first so that the last check can tell whether a refused split sets it
    // again. A cut at offset 0 would leave nothing in the first half, and unit 5 does not exist
    // among two records; both calls must leave the records as they are.
    file->clear_modified();
    EXPECT_FALSE(file->split_unit(0, 0, change));
    EXPECT_FALSE(file->split_unit(5, 1, change));
    EXPECT_EQ(file->records.size(), 2u);
    EXPECT_FALSE(file->is_modified());
}

TEST_F(DataFileTest, MergeJoinsTargetsAndNotes) {
    struct Case {
        const char* name;
        std::string first_target, second_target, first_note, second_note;
        std::string target, note;
    };
    // Two non-empty targets are joined by a space, and an empty one adds none: "a" and "" stay
    // "a". Notes are joined by a line feed, which is left out when either note is empty or the
    // first already ends in one, so "x\n" and "y" give "x\ny" and not an empty line between them.
    const Case cases[] = {
        {"two words", "Hello", "world", "x", "y", "Hello world", "x\ny"},
        {"empty first note", "Hello.", "Next", "", "y", "Hello. Next", "y"},
        {"note ending in a line feed", "a", "", "x\n", "y", "a", "x\ny"},
        {"empty second note", "", "b", "x", "", "b", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = file_with_ids({1, 2, 3});
        file->records[0].target = c.first_target;
        file->records[1].target = c.second_target;
        file->records[0].note = c.first_note;
        file->records[1].note = c.second_note;
        // Only the first unit carries a flag, to show that the merged unit keeps the flags of the
        // first.
        file->records[0].flags = 0x1;
        PREVIEW_CHANGE change;
        ASSERT_TRUE(file->merge_units(0, change));
        ASSERT_EQ(file->records.size(), 2u);
        // The sources are joined without a space, unlike the targets. The merged unit keeps id 1,
        // and id 2 becomes free.
        EXPECT_EQ(file->records[0].source, "Unit 1.Unit 2.");
        EXPECT_EQ(file->records[0].target, c.target);
        EXPECT_EQ(file->records[0].note, c.note);
        EXPECT_EQ(file->records[0].flags, 0x1u);
        EXPECT_EQ(file->records[0].id, 1u);
        EXPECT_EQ(file->records[1].id, 3u);
        // The map keeps its length, so the freed id is handed out first.
        EXPECT_EQ(file->used_ids.size(), 4u);
        EXPECT_EQ(split_last(*file), 2u);
    }
}

TEST_F(DataFileTest, LockedUnitsCanNeitherBeSplitNorMerged) {
    struct Case {
        std::uint32_t flags_of_second;
        bool second_splits;
        bool first_merges;
    };
    // The last row shows that particular flags forbid the change, not just any value other than
    // zero. The flagged unit is the middle one of three, so it is the second partner when merging
    // from 0 and the first when merging from 1; one such partner is enough to refuse the merge.
    const Case cases[] = {
        {0, true, true},
        {RECORD_LOCKED, false, false},
        {RECORD_SOURCE_PATCHED, false, false},
        {0x2000000, false, false},
        {RECORD_TARGET_IS_SOURCE, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags_of_second);
        auto file = file_with_ids({1, 2, 3});
        file->records[1].flags = c.flags_of_second;
        EXPECT_EQ(file->can_split_unit(1, 2), c.second_splits);
        EXPECT_EQ(file->can_merge_units(0), c.first_merges);
        EXPECT_EQ(file->can_merge_units(1), c.first_merges);
    }
    auto file = file_with_ids({1, 2});
    // A merge needs a following unit, so the last of two units is refused just like the negative
    // index. For a split the highest valid index is 1.
    EXPECT_FALSE(file->can_merge_units(1));
    EXPECT_FALSE(file->can_merge_units(-1));
    EXPECT_FALSE(file->can_split_unit(2, 1));
}

TEST_F(DataFileTest, TrailingSpaceOnlyWithinAParagraphOfASpacedLanguage) {
    auto project = new_project_file(PROJECT_TRANSLATION, 1, 2);
    CUnspacedLanguage unspaced;
    auto file = std::make_unique<CDataFile>();
    // "a" and "b" share paragraph 0 and "c" stands alone in paragraph 1, so unit 0 is the only one
    // with a successor in its own paragraph.
    auto processor = testing::make_test_processor({"a", "b", "c"}, {0, 0, 1});
    processor->get_segments(file->records);
    file->set_processor(std::move(processor));

    struct Case {
        const char* name;
        std::string_view target;
        int unit;
        bool unspaced_target;
        std::uint32_t options;
        bool joins;
    };
    // The first row meets every condition and each later row breaks one of them, so a failing row
    // points at the condition that is not honoured.
    const Case cases[] = {
        {"same paragraph", "Word.", 0, false, 0, true},
        {"ends in a space", "Word. ", 0, false, 0, false},
        {"ends in a line feed", "Word.\n", 0, false, 0, false},
        {"empty text", "", 0, false, 0, false},
        {"next unit in another paragraph", "Word.", 1, false, 0, false},
        {"last unit", "Word.", 2, false, 0, false},
        {"negative unit", "Word.", -1, false, 0, false},
        {"target without spaces", "Word.", 0, true, 0, false},
        {"filling switched off", "Word.", 0, false, PROJECT_NO_TRAILING_SPACE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one project, so both settings are assigned on every pass; otherwise a
        // value from one case would carry over into the next.
        project->options = c.options;
        project->target_language_support = c.unspaced_target ? &unspaced : get_language_support(2);
        EXPECT_EQ(file->can_join_next_sentence(*project, c.target, c.unit), c.joins);
    }
}

TEST_F(DataFileTest, ReviewProjectsWriteTheRevisionBlock) {
    auto proofreading = new_project_file(PROJECT_PROOFREADING, 2, 1);
    auto translation = new_project_file(PROJECT_TRANSLATION, 2, 1);
    const std::string entry = testing::data_file_entry(u"f", {"One."});

    // The helper's entry has no revision block, yet a proofreading project gives the file an empty
    // map rather than none. That map then makes the writer use version 0x0201 and add a count of
    // zero.
    auto file = read_entry(*proofreading, entry);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->revisions);
    EXPECT_TRUE(file->revisions->empty());
    const std::string written = testing::write_to_bytes([&](std::FILE* s) { return file->write(*proofreading, s); });
    std::string expected_head;
    append_u16(expected_head, 1);
    append_wide_string(expected_head, u"f");
    append_u16(expected_head, 0x0201);
    append_u32(expected_head, 0);
    append_sized_bytes(expected_head, "");
    append_u32(expected_head, 0);  // no revision entries
    // Only the bytes up to the revision count are compared; what follows belongs to the processor,
    // the records and the memory.
    EXPECT_EQ(written.substr(0, expected_head.size()), expected_head);

    auto plain = read_entry(*translation, entry);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->revisions);
    // With a translation project the same entry has no map and is written back unchanged.
    EXPECT_EQ(testing::write_to_bytes([&](std::FILE* s) { return plain->write(*translation, s); }), entry);
}

TEST_F(DataFileTest, RevisionBlockKeepsTheFirstEntryOfAKey) {
    // Builds one stored revision: key, first text, revised text, a 16-bit message count, then a
    // 32-bit value and a text for each message.
    const auto revision_entry = [](std::uint32_t key, std::string_view revised, std::uint16_t messages) {
        std::string bytes;
        append_u32(bytes, key);
        append_sized_bytes(bytes, "first");
        append_sized_bytes(bytes, revised);
        append_u16(bytes, messages);
        for (std::uint16_t i = 0; i < messages; ++i) {
            append_u32(bytes, 0xFFFFFFFF);
            append_sized_bytes(bytes, "message");
        }
        return bytes;
    };
    std::string block;
    append_u32(block, 3);
    // Three stored entries leave two in the map, because key 4 comes twice and the first one
    // stays. The dropped entry still has to be read to its end, or the entry with key 0 after it
    // would be parsed from the wrong offset.
    block += revision_entry(4, "kept", 2) + revision_entry(4, "dropped", 0) + revision_entry(0, "other", 0);
    auto project = new_project_file(PROJECT_REVISION, 2, 1);
    auto file = read_entry(*project, testing::data_file_entry(u"f", {"One."}, 0x0201, block));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->revisions->size(), 2u);
    const REVISION_ENTRY& kept = file->revisions->at(4);
    EXPECT_EQ(kept.revised_translation, "kept");
    EXPECT_EQ(kept.messages, (std::vector<REVIEW_MESSAGE>{{0xFFFFFFFF, "message"}, {0xFFFFFFFF, "message"}}));

    // A translation project steps over a revision block and keeps none.
    auto translation = new_project_file(PROJECT_TRANSLATION, 2, 1);
    // read_entry wants every byte used up, so this passes only if the block is stepped over by its
    // exact length and the processor data after it is found.
    auto plain = read_entry(*translation, testing::data_file_entry(u"f", {"One."}, 0x0201, block));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->revisions);
}

TEST_F(DataFileTest, DamagedEntriesFailWithoutHugeAllocations) {
    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    const std::string entry = testing::data_file_entry(u"f", {"One."});
    // Offsets into the entry: kind, name, version, value, text, format id, the processor's options,
    // unit count and one unit (text and paragraph), then the record count.
    const std::size_t record_count_at = 2 + 6 + 2 + 4 + 4 + 2 + 4 + 4 + (4 + 4) + 4;
    // The sum above gives 40 for the record count. The count itself and the record's flags take 4
    // bytes each, so the record's id starts 8 bytes further on, at 48. The format id is at 18
    // because the empty text before it takes up only its 4-byte length.
    const testing::FIELD_PATCH cases[] = {
        {"node kind", 0, 2, 2},
        {"entry version", 8, 0x0202, 2},
        {"format id", 18, 9, 2},
        {"record count near 2^32", record_count_at, 0xFFFFFFF0, 4},
        {"record id beyond the map bound", record_count_at + 8, 0x7FFFFFFF, 4},
    };
    for (const testing::FIELD_PATCH& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(read_entry(*project, testing::patched(entry, c)));
    }
    // The entry must read when it is left alone, or the refusals around this line would prove
    // nothing.
    EXPECT_TRUE(read_entry(*project, entry));
    for (std::size_t length = 0; length < entry.size(); ++length)
        EXPECT_FALSE(read_entry(*project, entry.substr(0, length))) << length;
}

TEST_F(DataFileTest, RecordsAreWrittenBackByteForByte) {
    struct STORED_RECORD {
        std::uint32_t flags;
        std::uint32_t id;
        std::uint32_t value;
        std::string source;
        std::string target;
        std::string note;
        std::vector<std::uint32_t> values;
        std::vector<std::uint32_t> tags;
    };
    // The ids are out of order, and the rows mix empty, non-ASCII and long texts with empty and
    // filled lists, so the reader can neither sort the records nor rely on one shape.
    const STORED_RECORD stored[] = {
        {0, 1, 0, "One.", "", "", {}, {}},
        {RECORD_LOCKED | RECORD_SOURCE_PATCHED, 2, 7, "Zwei Sätze.", "两个句子。", "备注\n第二行", {3, 4},
         {TAG_VALID_BIT | TAG_BOLD, TAG_VALID_BIT | TAG_BOLD | TAG_CLOSING_BIT | 6}},
        {RECORD_TARGET_IS_SOURCE, 5, 0, "", "", "only a note", {}, {}},
        {0, 3, 0xFFFFFFFF, std::string(300, 'x'), std::string(17, 'y'), "", {}, {TAG_VALID_BIT | TAG_ITALIC}},
    };
    std::string entry = testing::data_file_entry(u"f", {"One."});
    // Everything of the helper's entry up to its record count, then these records and the memory.
    const std::size_t record_count_at = entry.size() - testing::empty_memory_image().size() - (4 + 3 * 4 + 3 * 4 + 4 + 8);
    // Cuts off the memory image and the helper's one record together with its count: 4 bytes of
    // count, 12 for flags, id and value, 12 for three text lengths, 4 for "One." and 8 for two
    // empty list counts, 40 in all.
    entry.resize(record_count_at);
    append_u32(entry, static_cast<std::uint32_t>(std::size(stored)));
    for (const STORED_RECORD& record : stored) {
        append_u32(entry, record.flags);
        append_u32(entry, record.id);
        append_u32(entry, record.value);
        for (const std::string& text : {record.source, record.target, record.note})
            append_sized_bytes(entry, text);
        for (const std::vector<std::uint32_t>* list : {&record.values, &record.tags}) {
            append_u32(entry, static_cast<std::uint32_t>(list->size()));
            for (const std::uint32_t value : *list)
                append_u32(entry, value);
        }
    }
    entry += testing::empty_memory_image();

    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    auto file = read_entry(*project, entry);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->records.size(), std::size(stored));
    for (std::size_t i = 0; i < std::size(stored); ++i) {
        SCOPED_TRACE(i);
        const CTranslationRecord& record = file->records[i];
        EXPECT_EQ(record.flags, stored[i].flags);
        EXPECT_EQ(record.id, stored[i].id);
        EXPECT_EQ(record.value, stored[i].value);
        EXPECT_EQ(record.source, stored[i].source);
        EXPECT_EQ(record.target, stored[i].target);
        EXPECT_EQ(record.note, stored[i].note);
        EXPECT_EQ(record.values, stored[i].values);
        EXPECT_EQ(record.target_tags, stored[i].tags);
    }
    // The sources of the file lie one after another in one block.
    EXPECT_EQ(file->records[1].source.data(), file->records[0].source.data() + 4);
    // Record 2 has an empty source and takes no room in the block, so the source of record 3
    // begins right where that of record 1 ends.
    EXPECT_EQ(file->records[3].source.data(), file->records[1].source.data() + stored[1].source.size());
    EXPECT_EQ(testing::write_to_bytes([&](std::FILE* s) { return file->write(*project, s); }), entry);

    // A copy shares the source; changing the copy leaves the file's record as it was.
    CTranslationRecord copy = file->records[1];
    // Equal pointers show that copying a record did not copy its source text. Appending below must
    // therefore give the copy a buffer of its own before it writes.
    EXPECT_EQ(copy.source.data(), file->records[1].source.data());
    copy.source += " Drei.";
    copy.target = "";
    copy.values.push_back(5);
    copy.target_tags.clear();
    EXPECT_EQ(copy.source, "Zwei Sätze. Drei.");
    EXPECT_EQ(file->records[1].source, "Zwei Sätze.");
    EXPECT_EQ(file->records[1].target, "两个句子。");
    EXPECT_EQ(file->records[1].values, (std::vector<std::uint32_t>{3, 4}));
    EXPECT_EQ(file->records[1].target_tags.size(), 2u);
    // Writing the whole file once more would also reveal a change in a field that the checks above
    // do not look at.
    EXPECT_EQ(testing::write_to_bytes([&](std::FILE* s) { return file->write(*project, s); }), entry);
}

TEST_F(DataFileTest, CloneIsADeepCopy) {
    auto file = file_with_ids({1, 4});
    file->file_text = "text";
    file->file_value = 9;
    file->records[1].target = "four";
    file->revisions = std::make_unique<REVISION_MAP>(REVISION_MAP{{1, {"a", "b", {}}}});
    // Memory, revisions, text and value are all filled in, since an empty part would look the same
    // whether or not clone copied it.
    file->memory.add_record(4, "Unit 4.", "four", "");

    const std::unique_ptr<CBaseFile> copy = file->clone();
    ASSERT_TRUE(copy);
    const auto& cloned = static_cast<const CDataFile&>(*copy);
    EXPECT_EQ(cloned.name, u"f.txt");
    EXPECT_EQ(cloned.file_text, "text");
    EXPECT_EQ(cloned.file_value, 9u);
    EXPECT_EQ(cloned.records, file->records);
    EXPECT_EQ(*cloned.revisions, *file->revisions);
    EXPECT_EQ(cloned.memory.records.size(), 1u);
    // Ids 1 and 4 are in use, so the copy must hand out 2 next, as the file it came from would.
    EXPECT_EQ(cloned.next_id_hint, 2u);
    ASSERT_TRUE(cloned.processor);
    // A processor points back at its file through owner. The copy needs its own processor whose
    // owner is the copy, or work on one file would reach into the other.
    EXPECT_NE(cloned.processor.get(), file->processor.get());
    EXPECT_EQ(cloned.processor->owner, &cloned);

    CDataFile without_processor(u"x");
    // A file without a processor cannot be cloned, and the caller gets null instead of a partial
    // copy.
    EXPECT_FALSE(without_processor.clone());
}

}  // namespace
}  // namespace qelt
