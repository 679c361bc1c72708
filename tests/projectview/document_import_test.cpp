/*
 * Covers the way from chosen file names to data files in a project. A batch is first classified by
 * its extensions, the ticked boxes become an option word, and import_documents then runs each
 * document through the processor registered for its format, reporting failures through a callback.
 * The fixture class registers the Word and text processors and gathers those messages, so its
 * tests can check both the files that came out and what was said about the others. Clipboard text
 * and bilingual tables take separate paths, tested at the end.
 */
#include "projectview/document_import.h"

#include <gtest/gtest.h>

#include <fstream>

#include "formats/word/docx_test_documents.h"
#include "formats/text/txt_format_processor.h"
#include "project/test_format_processor.h"
#include "project/data_file.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::TempDir;

TEST(DocumentImport, KindsOfNamesAndBatches) {
    struct Case {
        std::vector<std::filesystem::path> names;
        IMPORT_KIND kind;
        std::string_view message;
    };
    // Extensions are compared without regard to case and taken from the last path component, so
    // "dir.docx/readme" has none. An unknown extension ends in kind none with no message, yet two
    // known kinds standing ahead of it still give MIXED_BATCH_MESSAGE.
    const Case cases[] = {
        {{"a.docx", "b.DOCX"}, IMPORT_KIND::word, ""},
        {{"a.docx", "b.txt"}, IMPORT_KIND::none, MIXED_BATCH_MESSAGE},
        {{"a.docx", "readme"}, IMPORT_KIND::none, ""},
        {{"readme", "a.docx"}, IMPORT_KIND::none, ""},
        {{"a.docx", "b.txt", "readme"}, IMPORT_KIND::none, MIXED_BATCH_MESSAGE},
        {{"a.docx", "b.doc"}, IMPORT_KIND::none, ""},
        {{"sheet.XLSX"}, IMPORT_KIND::excel, ""},
        {{"deck.pptx", "more.PpTx"}, IMPORT_KIND::powerpoint, ""},
        {{"notes.v2.txt"}, IMPORT_KIND::text, ""},
        {{"dir.docx/readme"}, IMPORT_KIND::none, ""},
        {{}, IMPORT_KIND::none, ""},
    };
    for (const Case& c : cases) {
        // The table has an empty batch, and front() on an empty vector is undefined, hence the
        // test before it.
        SCOPED_TRACE(c.names.empty() ? std::string("nothing") : c.names.front().string() + "...");
        const IMPORT_BATCH_KIND batch = classify_import_batch(c.names);
        EXPECT_EQ(batch.kind, c.kind);
        EXPECT_EQ(batch.message, c.message);
    }
}

TEST(DocumentImport, OptionWordsOfTheDialogs) {
    struct Case {
        const char* name;
        IMPORT_KIND kind;
        std::vector<int> ticked;
        std::uint32_t word;
    };
    // The same box id stands for different bits by kind: 1001 is 0x4 for Word and PowerPoint but
    // 0x1 for text, where 0x4 belongs to 1003. Ticked bits are combined, so all three text boxes
    // give 0x1 | 0x2 | 0x4 = 0x7. An id the kind does not have adds nothing.
    const Case cases[] = {
        {"nothing ticked", IMPORT_KIND::word, {}, 0},
        {"Word paragraphs", IMPORT_KIND::word, {1001}, 0x4},
        {"PowerPoint paragraphs", IMPORT_KIND::powerpoint, {1001}, 0x4},
        {"text paragraphs only", IMPORT_KIND::text, {1003}, 0x4},
        {"text soft returns", IMPORT_KIND::text, {1001}, 0x1},
        {"text keep layout", IMPORT_KIND::text, {1002}, 0x2},
        {"text everything", IMPORT_KIND::text, {1001, 1002, 1003}, 0x7},
        {"Excel both", IMPORT_KIND::excel, {1001, 1002}, 0xC},
        {"Excel rows", IMPORT_KIND::excel, {1002}, 0x8},
        {"unknown box", IMPORT_KIND::word, {1002}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(import_option_word(c.kind, c.ticked), c.word);
    }
    const std::vector<IMPORT_OPTION_BOX>& text = import_option_boxes(IMPORT_KIND::text);
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[1].text, "按段落导入");
    // The boxes are not listed by id: 1003 stands second, so code must look a box up by its id and
    // not by its position.
    EXPECT_EQ(text[1].id, 1003);
}

// The processors the start-up list would register, over a splitter whose cuts the test knows.
class DocumentImportFiles : public ::testing::Test {
protected:
    // The registrations outlive the test object, so what is set here has to be taken back in
    // TearDown or later tests would find these factories still in place.
    void SetUp() override {
        register_format_processor_factory(FILE_FORMAT_DOCX, new_docx_format_processor);
        register_format_processor_factory(FILE_FORMAT_TEXT, new_txt_format_processor);
    }
    void TearDown() override {
        register_format_processor_factory(FILE_FORMAT_DOCX, nullptr);
        register_format_processor_factory(FILE_FORMAT_TEXT, nullptr);
    }
    // The copy gets a name of its own, which lets a test choose the extension's case. copy_file
    // without options fails when the name already exists, so a name can be used once per test.
    void copy_fixture(std::string_view fixture, std::string_view name) {
        std::filesystem::copy_file(testing::test_data_dir() / "office/word/corpus" / fixture, dir / name);
    }
    // Classifies the names first and passes the resulting kind on, so a batch that is refused at
    // that step fails the test here. Messages arrive as views and are copied into strings, since
    // the checks read them after the import has returned.
    std::vector<std::unique_ptr<CDataFile>> import(const std::vector<std::filesystem::path>& names,
                                                   std::uint32_t options = 0) {
        const IMPORT_BATCH_KIND batch = classify_import_batch(names);
        EXPECT_NE(batch.kind, IMPORT_KIND::none);
        return import_documents(dir.path(), names, batch.kind, options, &testing::full_stop_splitter(),
                                [this](std::string_view message) { messages.emplace_back(message); });
    }

    TempDir dir;
    std::vector<std::string> messages;
};

std::vector<std::u16string> names_of(const std::vector<std::unique_ptr<CDataFile>>& files) {
    std::vector<std::u16string> names;
    for (const auto& file : files) names.push_back(file->name);
    return names;
}

TEST_F(DocumentImportFiles, ABatchOfWordDocumentsInItsOrder) {
    testing::write_file_bytes(dir / "a.docx", testing::make_docx(testing::paragraph_xml({testing::run_xml("One. Two.")})));
    copy_fixture("mammoth-tables.docx", "b.DOCX");
    const auto files = import({"a.docx", "b.DOCX"});
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(names_of(files), (std::vector<std::u16string>{u"a.docx", u"b.DOCX"}));
    // The full stop splitter cuts "One. Two." into two units; the ids start at 1.
    ASSERT_EQ(files[0]->records.size(), 2u);
    EXPECT_EQ(files[0]->records[0].source, "One.");
    EXPECT_EQ(files[0]->records[0].id, 1u);
    EXPECT_FALSE(files[1]->records.empty());
    for (const auto& file : files) {
        ASSERT_NE(file->processor, nullptr);
        EXPECT_EQ(file->processor->format_id, FILE_FORMAT_DOCX);
        // The count of used ids is the record count plus one: the two records of a.docx give 3.
        EXPECT_EQ(file->used_ids.size(), file->records.size() + 1);
    }
}

TEST_F(DocumentImportFiles, AFailingFirstDocumentIsReportedOnceAndTheOthersImported) {
    testing::write_file_bytes(dir / "broken.docx", "not a package");
    copy_fixture("pydocx-test.docx", "second.docx");
    copy_fixture("mammoth-tables.docx", "third.docx");
    const auto files = import({"broken.docx", "second.docx", "third.docx"});
    // One bad document costs one message and nothing else. The broken one stands first to show
    // that the batch carries on after it.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(names_of(files), (std::vector<std::u16string>{u"second.docx", u"third.docx"}));
}

TEST_F(DocumentImportFiles, ADocumentWithoutUnitsIsSkippedSilently) {
    // A processor that opens every document and finds no unit in it.
    register_format_processor_factory(FILE_FORMAT_PPTX, [](CLanguageSupport* language) {
        return std::unique_ptr<CFileFormatProcessor>(std::make_unique<testing::CTestFormatProcessor>(language, FILE_FORMAT_PPTX));
    });
    testing::write_file_bytes(dir / "a.pptx", "deck");
    testing::write_file_bytes(dir / "b.pptx", "deck");
    // Opening succeeds here and yields no units, which is not an error: the documents are left out
    // and nothing is reported.
    EXPECT_TRUE(import({"a.pptx", "b.pptx"}).empty());
    EXPECT_TRUE(messages.empty());
    // TearDown resets the Word and text factories but not this one, so it has to be removed here.
    // The test of a kind without a processor relies on PowerPoint having none.
    register_format_processor_factory(FILE_FORMAT_PPTX, nullptr);

    // The Word processor itself refuses a document without text, with its message.
    copy_fixture("mammoth-empty.docx", "empty.docx");
    copy_fixture("mammoth-tables.docx", "tables.docx");
    const auto files = import({"empty.docx", "tables.docx"});
    // The text of the message comes from the processor; the import passes it on and goes ahead
    // with the next document.
    EXPECT_EQ(messages, std::vector<std::string>{"没有可翻译的内容。"});
    EXPECT_EQ(names_of(files), std::vector<std::u16string>{u"tables.docx"});
}

TEST_F(DocumentImportFiles, EveryDocumentGetsTheSameOptionWord) {
    testing::write_file_bytes(dir / "a.txt", "First line.\nSecond line.\n");
    testing::write_file_bytes(dir / "b.txt", "Only line.\n");
    const auto files = import({"a.txt", "b.txt"}, IMPORT_BY_PARAGRAPH);
    ASSERT_EQ(files.size(), 2u);
    for (const auto& file : files) {
        // The options are read from the text processor itself. The cast gives null for any other
        // processor type, which the next check turns into a failure.
        const auto* text = dynamic_cast<const CTxtFormatProcessor*>(file->processor.get());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->options, IMPORT_BY_PARAGRAPH);
    }
}

TEST_F(DocumentImportFiles, AKindWithoutProcessorImportsNothingAndSaysNothing) {
    testing::write_file_bytes(dir / "deck.pptx", "whatever");
    // A missing factory gives an empty result without a message, unlike a document that its
    // processor refuses.
    EXPECT_TRUE(import({"deck.pptx"}).empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(DocumentImportFiles, ClipboardTextBecomesTheClipboardFile) {
    std::string error;
    const auto file = import_clipboard_text(u"Copied text. More of it.", 0, &testing::full_stop_splitter(), error);
    EXPECT_EQ(error, "");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->name, u"Clipboard");
    const auto* text = dynamic_cast<const CTxtFormatProcessor*>(file->processor.get());
    ASSERT_NE(text, nullptr);
    // The caller passed 0, so the import adds this bit itself. The mask leaves room for other bits
    // in the word.
    EXPECT_EQ(text->options & IMPORT_FROM_CLIPBOARD, IMPORT_FROM_CLIPBOARD);

    // Text of blanks alone gives no file but does fill the error, so a null result comes with
    // something to show.
    EXPECT_EQ(import_clipboard_text(u"   ", 0, &testing::full_stop_splitter(), error), nullptr);
    EXPECT_NE(error, "");
}

TEST(DocumentImport, BilingualRowsAndReaders) {
    EXPECT_EQ(bilingual_reader_of("pairs.csv"), BILINGUAL_READER::csv);
    EXPECT_EQ(bilingual_reader_of("pairs.CSV"), BILINGUAL_READER::csv);
    EXPECT_EQ(bilingual_reader_of("pairs.xlsx"), BILINGUAL_READER::xlsx);
    EXPECT_EQ(bilingual_reader_of("pairs.tsv"), BILINGUAL_READER::none);
    EXPECT_EQ(bilingual_reader_of("pairs"), BILINGUAL_READER::none);

    // The fields run note, target, source. Five rows become four records: the row with three empty
    // fields is dropped, and a row that has a target but an empty or blank source is kept under
    // the placeholder ##EMPTY##, so its translation is not lost.
    const std::vector<IMPORT_UNIT> rows = {
        {"note", "目标", " Source one "},
        {"", "只有译文", ""},
        {"", "空白原文", "   "},
        {"", "", ""},
        {"", "", "Source two"},
    };
    const auto file = bilingual_data_file(rows, &testing::full_stop_splitter(), "/tmp/pairs.csv");
    ASSERT_NE(file, nullptr);
    // The name is the whole path as passed in, not just its last component.
    EXPECT_EQ(file->name, u"/tmp/pairs.csv");
    ASSERT_EQ(file->records.size(), 4u);
    // The blanks around " Source one " are trimmed.
    EXPECT_EQ(file->records[0].source, "Source one");
    EXPECT_EQ(file->records[0].target, "目标");
    EXPECT_EQ(file->records[0].note, "note");
    EXPECT_EQ(file->records[1].source, "##EMPTY##");
    EXPECT_EQ(file->records[1].target, "只有译文");
    EXPECT_EQ(file->records[2].source, "##EMPTY##");
    EXPECT_EQ(file->records[3].source, "Source two");
    // Ids number the records kept, not the rows read: "Source two" is the fifth row and gets id 4.
    EXPECT_EQ(file->records[3].id, 4u);

    // When no row survives the result is null instead of a file without records.
    EXPECT_EQ(bilingual_data_file({{"", "", ""}}, &testing::full_stop_splitter(), "x.csv"), nullptr);
}

// Each bilingual file goes to the reader of its extension: a workbook to the workbook reader
// (rows need both sides), a CSV text to the CSV reader (one-sided lines kept), anything else to none.
TEST(DocumentImport, BilingualUnitsThroughTheReaderOfTheExtension) {
    const TempDir folder;
    const std::filesystem::path broken = folder.path() / "broken.xlsx";
    // The stream is a temporary, so it is closed, and its text written out, at the end of this
    // statement, before any case opens the file.
    std::ofstream(broken, std::ios::binary) << "PK not a workbook";
    const std::filesystem::path excel = testing::test_data_dir() / "office/excel";
    const std::vector<IMPORT_UNIT> workbook_rows = {{"first note", "你好，世界。", "Hello world."},
                                                    {"", "2", "1.5"},
                                                    {"", "前面有空格。", "Leading spaces."},
                                                    {"last note", "最后一行。", "Last row."}};
    struct Case {
        std::filesystem::path path;
        bool read;
        std::string_view error;
        std::vector<IMPORT_UNIT> rows;
        bool csv_text_read;
    };
    const Case cases[] = {
        {excel / "bilingual-openpyxl.xlsx", true, "", workbook_rows, false},
        {excel / "bilingual-lo.xlsx", true, "", workbook_rows, false},
        {"/pairs/in.CSV", true, "", {{"", "目标", "Source"}, {"", "只有译文", ""}}, true},
        {broken, false, "无法打开文件。", {}, false},
        {excel / "bilingual-second-sheet.xlsx", false, "没有可导入的内容。", {}, false},
        {excel / "bilingual-openpyxl.xlsx.tsv", false, "", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        bool csv_text_read = false;
        // Supplies the CSV text in place of the disk and notes that it was called, which shows
        // which reader was chosen. The second line has an empty first column and must come back as
        // a unit with a target and no source.
        const TextFileReader read_text = [&](std::string& out, const std::filesystem::path&) {
            csv_text_read = true;
            out = "Source,目标\n,只有译文\n";
            return std::string();
        };
        BILINGUAL_DIRECTION direction;
        direction.source_language = 1;
        direction.target_language = 2;
        // The detector answers with the same pair as the direction set above, so the first column
        // is expected as the source and the second as the target.
        direction.detect_languages = [](const std::vector<TEXT_PAIR>&) { return std::pair<LANGUAGE_ID, LANGUAGE_ID>{1, 2}; };
        // Rows and error start with leftovers, so the call must replace them and not add to them.
        // The error has to be emptied even where no reader is found.
        std::vector<IMPORT_UNIT> rows{{"old", "row", "dropped"}};
        std::string error = "old error";
        EXPECT_EQ(read_bilingual_units(rows, c.path, read_text, direction, error), c.read);
        EXPECT_EQ(error, c.error);
        // What the rows hold after a failed read is left open, so callers should not use them
        // then.
        if (c.read) {
            EXPECT_EQ(rows, c.rows);
        }
        EXPECT_EQ(csv_text_read, c.csv_text_read);
    }
}

}  // namespace
}  // namespace qelt
