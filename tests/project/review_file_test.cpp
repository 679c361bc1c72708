/*
 * A document's review notes and approval flags go out to a CSV file and come back, and these tests
 * pin both directions. Export turns each record into one row of number, source, target, comment,
 * suggestion and flag. Import uses the first three fields to find and verify the record and the
 * last three to change it. It needs the document's review store to exist beforehand, so the tests
 * create one, even if empty, before they import notes.
 */
#include "project/review_file.h"

#include <gtest/gtest.h>

#include "project/data_file.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

// The UTF-8 byte order mark. Export writes it once, before the first row. Import must drop it, or
// the first row would no longer begin with a readable number.
constexpr std::string_view BOM = "\xEF\xBB\xBF";

CTranslationRecord record(std::string source, std::string target, std::uint32_t flags = 0) {
    CTranslationRecord made;
    made.source = std::move(source);
    made.target = std::move(target);
    made.flags = flags;
    return made;
}

// Three records: a translated one, one that stands for its source, an untranslated approved one.
std::unique_ptr<CDataFile> reviewed_file() {
    auto made = std::make_unique<CDataFile>(u"a.docx");
    CDataFile& file = *made;
    file.records = {record("Hello, world", "你好，世界"), record("OK", "", RECORD_TARGET_IS_SOURCE),
                    record("Say \"hi\"", "", RECORD_LOCKED)};
    // The store is keyed by the zero-based record index, while the rows count from 1: the note
    // under 2 belongs to row 3. Record 1 has no note at all.
    file.revisions = std::make_unique<REVISION_MAP>();
    (*file.revisions)[0] = {"逗号, 引号\"", "你好,\n世界", {{REVIEW_SIDE_PROOFREADING, "不导出"}}};
    (*file.revisions)[2] = {"行\r尾", "", {}};
    return made;
}

// A field is quoted when it holds a comma, a quote or a line break, and quotes inside it are
// doubled. The full-width comma of the first target needs no quotes. The first comment ends in a
// quote of its own, so its field ends in three: two for that one and one to close.
TEST(ReviewFileTest, ExportBytesArePinned) {
    const auto reviewed = reviewed_file();
    const CDataFile& file = *reviewed;
    EXPECT_EQ(review_file_bytes(file), std::string(BOM) +
                                           "1,\"Hello, world\",你好，世界,\"逗号, 引号\"\"\",\"你好,\n世界\",0\n"
                                           "2,OK,OK,,,0\n"
                                           "3,\"Say \"\"hi\"\"\",,\"行\r尾\",,1\n");
}

// A null store and an empty one must export the same bytes. The second record shows an empty
// target rather than its source, since it lacks RECORD_TARGET_IS_SOURCE.
TEST(ReviewFileTest, AFileWithoutNotesGivesNumberSourceTargetThreeCommasAndTheFlag) {
    for (const bool has_store : {false, true}) {
        SCOPED_TRACE(has_store);
        CDataFile file(u"a.txt");
        file.records = {record("a", "甲"), record("b", "", RECORD_LOCKED)};
        if (has_store) file.revisions = std::make_unique<REVISION_MAP>();
        EXPECT_EQ(review_file_bytes(file), std::string(BOM) + "1,a,甲,,,0\n2,b,,,,1\n");
    }
}

TEST(ReviewFileTest, ExportWritesTheFileAndNamesWhatFailed) {
    const testing::TempDir folder;
    const auto reviewed = reviewed_file();
    const CDataFile& file = *reviewed;
    const auto path = folder / "review.csv";
    testing::write_file_bytes(path, "old");
    EXPECT_EQ(export_review_file(file, path), "");
    EXPECT_EQ(testing::read_file_bytes(path), review_file_bytes(file));
    // Export does not create the parent folder, so the file cannot be made and the fixed error
    // comes back.
    EXPECT_EQ(export_review_file(file, folder / "missing" / "review.csv"), REVIEW_FILE_CREATE_ERROR);
}

// Every note and flag of a document comes back from its own export once they were removed.
TEST(ReviewFileTest, ImportBringsBackWhatTheExportCarried) {
    const testing::TempDir folder;
    const auto kept = reviewed_file();
    const CDataFile& original = *kept;
    const auto path = folder / "review.csv";
    ASSERT_EQ(export_review_file(original, path), "");

    const auto imported = reviewed_file();
    CDataFile& file = *imported;
    // Clearing keeps the map itself, which import needs: with a null store it would return without
    // reading a row.
    file.revisions->clear();
    for (CTranslationRecord& each : file.records) each.flags &= ~RECORD_LOCKED;
    bool changed = false;
    EXPECT_EQ(import_review_file(&file, path, changed), "");
    EXPECT_TRUE(changed);
    EXPECT_TRUE(file.modified);
    EXPECT_EQ(file.records, original.records);
    // Messages never travel in the file.
    REVISION_MAP expected = *original.revisions;
    expected[0].messages.clear();
    EXPECT_EQ(*file.revisions, expected);

    // The same file again changes nothing.
    file.modified = false;
    EXPECT_EQ(import_review_file(&file, path, changed), "");
    EXPECT_FALSE(changed);
    EXPECT_FALSE(file.modified);
}

// The number is read leniently, but a row is taken only if its source and target equal those of
// the record it names. Number 2 names index 1. The value 4294967298 is 2^32 + 2, so cutting it to
// 32 bits would give 2 and a false match. The target is compared untrimmed, so a trailing space is
// enough to refuse the row.
TEST(ReviewFileTest, ImportSkipsRowsThatDoNotMatchTheirRecord) {
    struct Case {
        const char* name;
        std::vector<std::string> row;
        bool taken;
    };
    const Case cases[] = {
        {"a matching row", {"2", "b", "乙", "意见", "建议", "0"}, true},
        {"white space and a sign before the number", {" \t+2", "b", "乙", "意见", "建议", "0"}, true},
        {"text after the number", {"2nd", "b", "乙", "意见", "建议", "0"}, true},
        {"five fields", {"2", "b", "乙", "意见", "建议"}, false},
        {"no number", {"x2", "b", "乙", "意见", "建议", "0"}, false},
        {"a sign alone", {"+", "b", "乙", "意见", "建议", "0"}, false},
        {"two signs", {"+-2", "b", "乙", "意见", "建议", "0"}, false},
        {"number 0", {"0", "b", "乙", "意见", "建议", "0"}, false},
        {"negative", {"-1", "b", "乙", "意见", "建议", "0"}, false},
        {"past the records", {"4", "b", "乙", "意见", "建议", "0"}, false},
        {"beyond an int", {"4294967298", "b", "乙", "意见", "建议", "0"}, false},
        {"an edited source", {"2", "B", "乙", "意见", "建议", "0"}, false},
        {"an edited target", {"2", "b", "乙 ", "意见", "建议", "0"}, false},
        {"the wrong record's texts", {"1", "b", "乙", "意见", "建议", "0"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDataFile file(u"a.txt");
        file.records = {record("a", "甲"), record("b", "乙"), record("c", "丙")};
        file.revisions = std::make_unique<REVISION_MAP>();
        // The return value reports a change, not a match. They coincide here because each row
        // carries a comment and suggestion the document does not have yet.
        EXPECT_EQ(import_review_rows(file, {c.row}), c.taken);
        EXPECT_EQ(file.revisions->count(1), c.taken ? 1u : 0u);
        EXPECT_EQ(file.revisions->size(), c.taken ? 1u : 0u);
    }
}

// Outer white space is removed before the fields are compared and stored. The flag works apart
// from the texts: 1 sets RECORD_LOCKED, 0 clears it, and values such as yes or 2 keep the old
// state.
TEST(ReviewFileTest, ImportedTextsAreTrimmedAndTheFlagTakesOnlyZeroOrOne) {
    struct Case {
        const char* name;
        std::string comment, suggestion, flag;
        std::uint32_t flags_before;
        std::optional<REVISION_ENTRY> note_before;
        bool changed;
        std::uint32_t flags_after;
        std::optional<REVISION_ENTRY> note_after;
    };
    const Case cases[] = {
        {"texts trimmed", " 意见\t", "\r\n建议 ", "0", 0, std::nullopt, true, 0, REVISION_ENTRY{"意见", "建议", {}}},
        {"empty texts make no note", " ", "", "0", 0, std::nullopt, false, 0, std::nullopt},
        {"emptied texts erase the note", "", "", "0", 0, REVISION_ENTRY{"a", "b", {}}, true, 0, std::nullopt},
        {"a note keeps its messages", "", "", "0", 0, REVISION_ENTRY{"a", "b", {{0, "答"}}}, true, 0,
         REVISION_ENTRY{"", "", {{0, "答"}}}},
        {"1 approves", "", "", " 1 ", 0, std::nullopt, true, RECORD_LOCKED, std::nullopt},
        {"0 withdraws", "", "", "0", RECORD_LOCKED, std::nullopt, true, 0, std::nullopt},
        {"an unchanged flag is no change", "", "", "1", RECORD_LOCKED, std::nullopt, false, RECORD_LOCKED, std::nullopt},
        {"another value leaves the flag", "", "", "yes", RECORD_LOCKED, std::nullopt, false, RECORD_LOCKED,
         std::nullopt},
        {"2 leaves the flag", "", "", "2", 0, std::nullopt, false, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDataFile file(u"a.txt");
        file.records = {record("a", "甲", c.flags_before)};
        file.revisions = std::make_unique<REVISION_MAP>();
        if (c.note_before) (*file.revisions)[0] = *c.note_before;
        EXPECT_EQ(import_review_rows(file, {{"1", "a", "甲", c.comment, c.suggestion, c.flag}}), c.changed);
        EXPECT_EQ(file.modified, c.changed);
        EXPECT_EQ(file.records[0].flags, c.flags_after);
        if (c.note_after) {
            ASSERT_EQ(file.revisions->count(0), 1u);
            EXPECT_EQ(file.revisions->at(0), *c.note_after);
        } else {
            EXPECT_TRUE(file.revisions->empty());
        }
    }
}

TEST(ReviewFileTest, ImportErrorsAndFilesWithoutNotes) {
    const testing::TempDir folder;
    const auto path = folder / "review.csv";
    testing::write_file_bytes(path, "1,a,甲,意见,,1\n");
    CDataFile file(u"a.txt");
    file.records = {record("a", "甲")};
    // Starts as true so that the check below proves import resets it even when it does nothing.
    bool changed = true;
    // No review store: nothing is read or changed.
    EXPECT_EQ(import_review_file(&file, path, changed), "");
    EXPECT_FALSE(changed);
    EXPECT_EQ(file.records[0].flags, 0u);
    EXPECT_EQ(import_review_file(nullptr, path, changed), "");

    file.revisions = std::make_unique<REVISION_MAP>();
    EXPECT_NE(import_review_file(&file, folder / "missing.csv", changed), "");
    EXPECT_FALSE(changed);
    testing::write_file_bytes(path, "\n\n");
    EXPECT_EQ(import_review_file(&file, path, changed), "没有可导入的内容。");
    // CRLF line ends and a quoted field over two lines, as spreadsheets write them.
    testing::write_file_bytes(path, std::string(BOM) + "\"1\",\"a\",\"甲\",\"第一行\r\n第二行\",\"\",\"1\"\r\n");
    EXPECT_EQ(import_review_file(&file, path, changed), "");
    EXPECT_TRUE(changed);
    // Trimming affects only the ends, so the CRLF inside the quoted comment survives, while the
    // CRLF after the last field ends the row and stays out of the flag.
    EXPECT_EQ(file.revisions->at(0), (REVISION_ENTRY{"第一行\r\n第二行", "", {}}));
    EXPECT_EQ(file.records[0].flags, RECORD_LOCKED);
}

}  // namespace
}  // namespace qelt
