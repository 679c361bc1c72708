/*
 * Pins the export side of a project: the bytes of the bilingual CSV, what happens when writing it
 * fails, which units count as translated, and how untranslated sentences become a data file of
 * their own. One list of records feeds both the image test and the write test, so the stored
 * fixture vouches for bilingual_csv_image and the image then vouches for the file on disk. The
 * remaining tests are tables of cases for the proposed name and the dialog's choices.
 */
#include "projectview/document_export.h"

#include <gtest/gtest.h>

#include "formats/word/docx_test_documents.h"
#include "project/data_file.h"
#include "projectview/small_tmpfs.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::read_file_bytes;
using testing::TempDir;

CTranslationRecord record(std::string source, std::string target, std::string note = {}, std::uint32_t flags = 0,
                          std::vector<TAG_CODE> tags = {}) {
    CTranslationRecord result;
    result.source = std::move(source);
    result.target = std::move(target);
    result.note = std::move(note);
    result.flags = flags;
    result.target_tags = std::move(tags);
    return result;
}

// Every case of a line: plain, quoting, notes, and the source standing as the translation.
std::vector<CTranslationRecord> fixture_records() {
    // The order matters: the list is compared as a whole with the stored CSV. The last record
    // breaks its source with LF and its target with CR LF, so both forms of line break go through
    // the writer.
    return {
        record("Hello world.", "你好，世界。"),
        record("Untranslated with note", "", "check later"),
        record("Untranslated", ""),
        record("Same as source", "", "", RECORD_TARGET_IS_SOURCE),
        record("Same as source but coded", "", "", RECORD_TARGET_IS_SOURCE, {TAG_CODE{1}}),
        record("Comma, inside", "逗号,里面"),
        record("Say \"hi\"", "说\"嗨\"", "a \"note\", too"),
        record("Two\nlines", "两\r\n行"),
    };
}

TEST(DocumentExport, BilingualCsvMatchesTheFixtureByteForByte) {
    const std::string fixture = read_file_bytes(testing::test_data_dir() / "projectview/bilingual.csv");
    ASSERT_FALSE(fixture.empty());
    EXPECT_EQ(bilingual_csv_image(fixture_records()), fixture);
    // Without records the image is still the three-byte UTF-8 byte order mark.
    EXPECT_EQ(bilingual_csv_image({}), "\xEF\xBB\xBF");
}

TEST(DocumentExport, WritingTheBilingualFile) {
    TempDir dir;
    const std::filesystem::path path = dir / "pairs.csv";
    testing::write_file_bytes(path, "an older, longer file that must not leave a tail behind\n");
    EXPECT_EQ(write_bilingual_csv(path, fixture_records()), "");
    EXPECT_EQ(read_file_bytes(path), bilingual_csv_image(fixture_records()));

    // A missing parent folder is a create error, and the writer must not make the folder on its
    // way to failing.
    EXPECT_EQ(write_bilingual_csv(dir / "missing/pairs.csv", fixture_records()), BILINGUAL_CREATE_ERROR);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(DocumentExport, AFullDiskKeepsTheEarlierFile) {
    TempDir dir;
    const testing::CSmallTmpfs disk(dir / "small", 16);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    const std::filesystem::path path = disk / "pairs.csv";
    ASSERT_EQ(write_bilingual_csv(path, fixture_records()), "");
    const std::string before = read_file_bytes(path);
    // 40 bytes of source and 6 of target in each record make 92,000 bytes before separators and
    // line ends.
    std::vector<CTranslationRecord> many(2000, record("A sentence long enough to fill the disk.", "译文"));
    EXPECT_EQ(write_bilingual_csv(path, many), BILINGUAL_WRITE_ERROR);
    // A failed write must leave the earlier export byte for byte, so the new content cannot be
    // written straight over it.
    EXPECT_EQ(read_file_bytes(path), before);
}

TEST(DocumentExport, WhatCountsAsTranslated) {
    struct Case {
        const char* name;
        CTranslationRecord record;
        bool translated;
    };
    // Target text, target codes alone or the source-as-target flag each make a unit translated. A
    // lock or a note does not, which is why a locked unit without a target can turn up among the
    // untranslated sources below.
    const Case cases[] = {
        {"target", record("s", "t"), true},
        {"nothing", record("s", ""), false},
        {"codes only", record("s", "", "", 0, {TAG_CODE{1}}), true},
        {"source as target", record("s", "", "", RECORD_TARGET_IS_SOURCE), true},
        {"locked without target", record("s", "", "", RECORD_LOCKED), false},
        {"note only", record("s", "", "n"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_translated(c.record), c.translated);
    }
}

TEST(DocumentExport, UntranslatedSentencesOnceEachInByteOrder) {
    const std::vector<CTranslationRecord> records = {
        record("b", ""), record("a", ""), record("b", ""), record("c", ""), record("a", ""),
        record("done", "完成"), record("locked", "", "", RECORD_LOCKED),
    };
    // Seven records give four sources: the repeated a and b collapse to one each, and the
    // translated one drops out.
    const std::vector<std::string> sources = untranslated_sources(records);
    EXPECT_EQ(sources, (std::vector<std::string>{"a", "b", "c", "locked"}));

    const auto file = untranslated_data_file(sources, &testing::full_stop_splitter(), u"未翻译句子");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->name, u"未翻译句子");
    ASSERT_EQ(file->records.size(), 4u);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(file->records[i].source, sources[i]);
        // Ids count from 1 in the order of the sources, so "a" gets 1 and "locked" gets 4.
        EXPECT_EQ(file->records[i].id, i + 1);
        EXPECT_TRUE(file->records[i].target.empty());
    }
    EXPECT_TRUE(untranslated_sources({record("x", "y")}).empty());
    // An empty list gives a null pointer, not an empty file, so a caller has to check before
    // adding the result to a project.
    EXPECT_EQ(untranslated_data_file({}, &testing::full_stop_splitter(), u"x"), nullptr);
}

TEST(DocumentExport, ProposedNames) {
    // The last extension is replaced by an underscore: "a.b.txt" loses just ".txt", and a name
    // without a dot keeps all its letters.
    EXPECT_EQ(proposed_export_name(u"report.docx"), u"report_");
    EXPECT_EQ(proposed_export_name(u"a.b.txt"), u"a.b_");
    EXPECT_EQ(proposed_export_name(u"Clipboard"), u"Clipboard_");
}

TEST(DocumentExport, ChoicesOfTheExportDialogByDocumentKind) {
    struct Case {
        FILE_FORMAT_ID format;
        EXPORT_CHOICES choices;
    };
    const Case cases[] = {
        {FILE_FORMAT_TEXT, {true, true, true, true}},
        {FILE_FORMAT_DOCX, {false, true, true, false}},
        {FILE_FORMAT_XLSX, {false, true, true, false}},
        {FILE_FORMAT_PPTX, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const EXPORT_CHOICES choices = export_choices(c.format);
        EXPECT_EQ(choices.keep_source_when_empty, c.choices.keep_source_when_empty);
        EXPECT_EQ(choices.omit_identical, c.choices.omit_identical);
        EXPECT_EQ(choices.paragraph_bilingual, c.choices.paragraph_bilingual);
        EXPECT_EQ(choices.sentence_bilingual, c.choices.sentence_bilingual);
    }
}

}  // namespace
}  // namespace qelt
