// The import and export commands of the project dictionary, driven through a recording stand-in
// for the window: what each importer adds and says, the ".dic" layout byte by byte, the separator
// question of the text import, and the bytes the exporters write.
#include "dictionary/dictionary_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "project/project_file.h"
#include "testing/temp_dir.h"
#include "testing/transfer_ui_recorder.h"

namespace qelt {
namespace {

using testing::error;
using testing::MESSAGE;
using testing::RecordingUi;
using testing::TempDir;

// The two codes differ, so an export that swapped source and target language would fail the check
// in the QPD test.
constexpr std::uint16_t kEnglish = 2;
constexpr std::uint16_t kChinese = 1;

// The full message a successful import shows, with the count in it: added(2) expects
// "新增了2个词条到词典中。" with the information icon.
MESSAGE added(std::size_t count) {
    return {"新增了" + std::to_string(count) + "个词条到词典中。", "导入词典文件", MESSAGE_ICON::information};
}

std::unique_ptr<CProjectFile> english_to_chinese() { return new_project_file(PROJECT_TRANSLATION, kEnglish, kChinese); }

// "source=translation" of every entry in entry order, with "*" after a term.
std::vector<std::string> listing(const CDynamicDictionaryDatabase& dictionary) {
    std::vector<std::string> result;
    // Scratch space handed to source_text for each entry. The text is copied into a string of its
    // own before the next entry reuses the buffer.
    std::string source;
    for (const DYNAMIC_DICTIONARY_RECORD& entry : dictionary.entries) {
        result.push_back(std::string(dictionary.source_text(source, entry)) + "=" + entry.translation_value +
                         ((entry.flags & 0x8000) != 0 ? "*" : ""));
    }
    return result;
}

// Hands the path back, so a table row can create its file and name it in one expression.
std::filesystem::path write_file(const std::filesystem::path& path, std::string_view bytes) {
    testing::write_file_bytes(path, bytes);
    return path;
}

// Builds ".dic" images field by field.
class DicBytes {
public:
    // Appends bytes unchanged, for the magic and for deliberately broken pieces. Like the other
    // builders it returns the object, so an image reads as one chain in file order.
    DicBytes& raw(std::string_view bytes) {
        bytes_ += bytes;
        return *this;
    }
    // Low byte first: 0x1234 becomes 34 12.
    DicBytes& u16(std::uint16_t value) {
        bytes_ += static_cast<char>(value & 0xFF);
        bytes_ += static_cast<char>(value >> 8);
        return *this;
    }
    // Low half first, so the whole value is little-endian: 0x00010002 becomes 02 00 01 00.
    DicBytes& u32(std::uint32_t value) { return u16(value & 0xFFFF).u16(value >> 16); }
    // ASCII text as NUL-terminated UTF-16LE.
    DicBytes& text(std::string_view ascii) {
        // One 16-bit unit per character, so "big" takes eight bytes with its terminator. The cast
        // keeps a negative char from being sign-extended.
        for (const char c : ascii) u16(static_cast<unsigned char>(c));
        return u16(0);
    }
    // Magic, version, then two values that the reader hands back as header_values. The default 256
    // is accepted by the reader; 255 is among the refused images.
    DicBytes& header(std::uint32_t version = 256) { return raw("DICT").u32(version).u32(7).u32(9); }
    // Layout of an entry: flags, a second 16-bit value, the number of ids, the ids at four bytes
    // each, then translation and note as terminated text. With one id and two empty texts that is
    // 6 + 4 + 2 + 2 = 14 bytes.
    DicBytes& entry(std::uint16_t flags, std::initializer_list<std::uint32_t> ids, std::string_view translation,
                    std::string_view note = "") {
        // 0x1234 has no effect on the result of an import; the parser test finds it again in the
        // entry's unused field, which shows that the fields are read at the right offsets.
        u16(flags).u16(0x1234).u16(static_cast<std::uint16_t>(ids.size()));
        for (const std::uint32_t id : ids) u32(id);
        return text(translation).text(note);
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// "big", "red", "dog" (ids 1-3) and three entries: a term, one with a space id and an id past
// the list, one with an empty translation.
std::string sample_dic() {
    // Ids count from 1 and 0 stands for a space, so {1, 0, 3} reads "big dog". The id 9 has no
    // word behind it, and {2, 9} reads "red " with a trailing space.
    return DicBytes()
        .header()
        .u32(3)
        .text("big")
        .text("red")
        .text("dog")
        .u32(3)
        .entry(0x8001, {1, 0, 3}, "da gou", "a note")
        .entry(0x0001, {2, 9}, "hong")
        .entry(0, {3}, "")
        .bytes();
}

TEST(LegacyDicFile, ParsesWordsEntriesAndSources) {
    CLegacyDicFile dic;
    const std::string image = sample_dic();
    // An empty string from parse means success; otherwise it is the message for the user.
    ASSERT_EQ(dic.parse(image), "");
    EXPECT_EQ(dic.header_values[0], 7u);
    EXPECT_EQ(dic.header_values[1], 9u);
    // Three words give four slots, because slot 0 is taken and an id can index the list directly.
    ASSERT_EQ(dic.words.size(), 4u);
    EXPECT_EQ(dic.words[3], u"dog");
    ASSERT_EQ(dic.entries.size(), 3u);
    EXPECT_EQ(dic.entries[0].flags, 0x8001);
    EXPECT_EQ(dic.entries[0].unused, 0x1234);
    EXPECT_EQ(dic.entries[0].note, u"a note");
    EXPECT_EQ(dic.source_text(dic.entries[0]), u"big dog");
    // The trailing space is kept at this level. The import test lists the same entry as
    // "red=hong", so it is gone by the time the entry is in the dictionary.
    EXPECT_EQ(dic.source_text(dic.entries[1]), u"red ");
    // Bytes after the last entry are left alone.
    EXPECT_EQ(dic.parse(image + "trailing"), "");
}

TEST(LegacyDicFile, DamagedImagesAreRefused) {
    const std::string good = sample_dic();
    struct Case {
        const char* name;
        std::string image;
    };
    // Each image breaks one rule. The word without NUL is a single UTF-16 unit, written with an
    // explicit length because the bytes contain a zero. The count rows announce far more than the
    // bytes hold, such as 0x10000000 entries with nothing after the count, so a count must not be
    // believed before the bytes are checked.
    std::vector<Case> cases = {
        {"bad magic", "DICX" + good.substr(4)},
        {"version 255", DicBytes().header(255).u32(0).u32(0).bytes()},
        {"header only", DicBytes().header().bytes()},
        {"word without NUL", DicBytes().header().u32(1).raw(std::string("a\0", 2)).bytes()},
        {"word count beyond the bytes", DicBytes().header().u32(0xFFFFFFFF).text("a").u32(0).bytes()},
        {"entry count beyond the bytes", DicBytes().header().u32(0).u32(0x10000000).bytes()},
        {"id count beyond the bytes", DicBytes().header().u32(0).u32(1).u16(0).u16(0).u16(0xFFFF).u32(1).bytes()},
        {"no entry count", DicBytes().header().u32(1).text("a").bytes()},
    };
    // Every cut inside the last entry.
    const std::size_t last_entry = good.size() - DicBytes().entry(0, {3}, "").bytes().size();
    // The last entry is 14 bytes, which gives 13 images cut 1 to 13 bytes into it. Two good
    // entries precede every cut.
    for (std::size_t length = last_entry + 1; length < good.size(); ++length)
        cases.push_back({"cut entry", good.substr(0, length)});
    for (const Case& c : cases) {
        CLegacyDicFile dic;
        EXPECT_EQ(dic.parse(c.image), "不正确的DIC文件。") << c.name << " " << c.image.size();
        // A refusal leaves no partial result, not even the entries read before the damage was
        // reached.
        EXPECT_TRUE(dic.entries.empty()) << c.name;
    }
    // A default string_view has a null data pointer as well as size zero, which differs from an
    // empty string's view.
    CLegacyDicFile dic;
    EXPECT_EQ(dic.parse(std::string_view()), "不正确的DIC文件。");
}

// Each importer's result or error, with what the dictionary holds afterwards.
TEST(DictionaryImport, EachImporterReportsWhatItAddedOrWhyNot) {
    TempDir folder;
    // Two entries, one of them a term, both with empty translations: the image is well formed and
    // still offers nothing to import.
    const DicBytes empty_translations =
        DicBytes().header().u32(1).text("big").u32(2).entry(0, {1}, "").entry(0x8000, {1}, "");
    // A file that cannot be read says why, naming it.
    const auto quoted = [&](const char* name) { return "“" + (folder / name).string() + "”"; };
    // The name ends in .txt, so the extension leads to the text importer, which then meets a
    // folder.
    std::filesystem::create_directory(folder / "folder.txt");
    struct Case {
        const char* name;
        std::filesystem::path path;
        // Left empty for the refused ".qpd" only, where the test checks caption and icon but not
        // the wording.
        std::vector<MESSAGE> messages;
        // Also decides the expected return value: an importer returns true exactly when this list
        // is not empty.
        std::vector<std::string> entries;
    };
    // The sample holds three entries but adds two, since the one with an empty translation is
    // skipped. The CSV row shows spaces trimmed around both fields and "lonely," skipped for the
    // same reason. Text imports report errors under the caption 导入词典, the others under 导入文件.
    const std::vector<Case> cases = {
        {"dic", write_file(folder / "sample.DIC", sample_dic()), {added(2)}, {"big dog=da gou*", "red=hong"}},
        {"dic without translations",
         write_file(folder / "empty.dic", empty_translations.bytes()),
         {error("没有可导入的内容。", "导入文件")},
         {}},
        {"dic bad magic", write_file(folder / "magic.dic", "DICX"), {error("不正确的DIC文件。", "导入文件")}, {}},
        {"dic missing", folder / "missing.dic", {error("找不到文件" + quoted("missing.dic"), "导入文件")}, {}},
        {"dic empty", write_file(folder / "empty-file.dic", ""), {error("文件为空：" + quoted("empty-file.dic"), "导入文件")}, {}},
        {"csv",
         write_file(folder / "terms.csv", " apple , 苹果 \nbanana,香蕉\nlonely,\n"),
         {added(2)},
         {"apple=苹果", "banana=香蕉"}},
        {"csv missing", folder / "missing.csv", {error("找不到文件" + quoted("missing.csv"), "导入文件")}, {}},
        {"csv empty", write_file(folder / "empty-file.csv", ""), {error("文件为空：" + quoted("empty-file.csv"), "导入文件")}, {}},
        {"txt missing", folder / "missing.txt", {error("找不到文件" + quoted("missing.txt"), "导入词典")}, {}},
        {"txt folder", folder / "folder.txt", {error("这是文件夹，不是文件：" + quoted("folder.txt"), "导入词典")}, {}},
        {"txt blank", write_file(folder / "blank.txt", " \n\t\r\n"), {error("没有可导入的内容。", "导入词典")}, {}},
        {"txt line without the separator",
         write_file(folder / "plain.txt", "apple\t苹果\nwatermelon\t西瓜\nno separator\n"),
         {added(2)},
         {"apple=苹果", "watermelon=西瓜"}},
        {"qpd not a dictionary", write_file(folder / "bad.qpd", "nonsense"), {}, {}},
    };
    for (const Case& c : cases) {
        // A new project for each row, so the listing shows this import alone.
        auto project = english_to_chinese();
        RecordingUi recording;
        // The text rows need this answer to the separator question: "plain.txt" is split at tabs,
        // and its line without one is passed over.
        recording.answered_separator = "\t";
        const DICTIONARY_TRANSFER importer = dictionary_importer_for(c.path);
        ASSERT_NE(importer, nullptr) << c.name;
        const bool imported = importer(*project, recording.ui(), c.path);
        if (c.messages.empty()) {
            // A refused ".qpd" shows the reader's own text under the import caption.
            ASSERT_EQ(recording.messages.size(), 1u) << c.name;
            EXPECT_EQ(recording.messages[0].caption, "导入文件") << c.name;
            EXPECT_EQ(recording.messages[0].icon, MESSAGE_ICON::error) << c.name;
        } else {
            EXPECT_EQ(recording.messages, c.messages) << c.name;
        }
        EXPECT_EQ(imported, !c.entries.empty()) << c.name;
        EXPECT_EQ(listing(*project->dictionary.snapshot()), c.entries) << c.name;
        // The busy state must be released on every path, including the refusals.
        EXPECT_EQ(recording.busy, 0) << c.name;
    }
}

TEST(DictionaryImport, SameQpdTwiceAddsNothingTheSecondTime) {
    TempDir folder;
    auto source = english_to_chinese();
    // The source words overlap in nothing, so the export holds two entries and the first import
    // reports two.
    source->dictionary.edit([&](CDynamicDictionaryDatabase& edited) { return edited.add_pairs(std::vector<TEXT_PAIR>{{"red apple", "红苹果"}, {"pear", "梨"}}); });
    RecordingUi exporting;
    ASSERT_TRUE(export_qpd_dictionary(*source, exporting.ui(), folder / "terms.qpd"));

    auto project = english_to_chinese();
    RecordingUi recording;
    ASSERT_TRUE(import_qpd_dictionary(*project, recording.ui(), folder / "terms.qpd"));
    // Importing again still returns true although nothing is added; the difference shows only in
    // the message, which is information and not an error.
    ASSERT_TRUE(import_qpd_dictionary(*project, recording.ui(), folder / "terms.qpd"));
    EXPECT_EQ(recording.messages,
              (std::vector<MESSAGE>{added(2), {"文件中没有新词汇。", "导入词典文件", MESSAGE_ICON::information}}));
    std::vector<std::string> imported = listing(*project->dictionary.snapshot());
    std::vector<std::string> exported = listing(*source->dictionary.snapshot());
    // Both lists are sorted, so the comparison is about content and does not depend on the entry
    // order of either dictionary.
    std::sort(imported.begin(), imported.end());
    std::sort(exported.begin(), exported.end());
    EXPECT_EQ(imported, exported);
    // The highest busy level over both imports is 1: the first one ended its busy state before the
    // second began, and neither nested it.
    EXPECT_EQ(recording.max_busy, 1);
}

TEST(DictionaryImport, XlsxWorkbooksFromBothWritersGiveTheirPairs) {
    for (const std::string_view name : {"bilingual-openpyxl.xlsx", "bilingual-lo.xlsx"}) {
        const std::filesystem::path path = testing::test_data_dir() / "office/excel" / name;
        auto project = english_to_chinese();
        RecordingUi recording;
        ASSERT_TRUE(import_xlsx_dictionary(*project, recording.ui(), path)) << name;
        ASSERT_FALSE(project->dictionary.snapshot()->entries.empty()) << name;
        // The expected count comes from the dictionary itself, so this checks that the message
        // agrees with what was stored. The known pair below checks that the content was read
        // correctly.
        EXPECT_EQ(recording.messages, std::vector<MESSAGE>{added(project->dictionary.snapshot()->entries.size())}) << name;
        const std::vector<std::string> entries = listing(*project->dictionary.snapshot());
        EXPECT_NE(std::find(entries.begin(), entries.end(), "Hello world.=你好，世界。"), entries.end()) << name;
        EXPECT_EQ(recording.busy, 0);
        EXPECT_EQ(recording.max_busy, 1);
    }
    auto project = english_to_chinese();
    RecordingUi recording;
    // A missing workbook is an error with the file named in the message, not an exception.
    EXPECT_FALSE(import_xlsx_dictionary(*project, recording.ui(), "/nonexistent/terms.xlsx"));
    EXPECT_EQ(recording.messages, std::vector<MESSAGE>{error("找不到文件“/nonexistent/terms.xlsx”", "导入文件")});
}

TEST(DictionaryImport, TextSeparatorProposalPositionsAndLastOccurrence) {
    TempDir folder;
    // Mixes CRLF line ends, a blank line and spaces around the "pear" line; the expected entries
    // show that none of these reach the dictionary.
    const auto tabs = write_file(folder / "tabs.txt", "apple\t苹果\r\n\r\n  pear\t梨  \r\nwatermelon\t西瓜\r\n");
    const auto doubled = write_file(folder / "doubled.txt", "a=b=c\nd=e=f\n");
    struct Case {
        const char* name;
        std::filesystem::path path;
        std::string separator;  // empty: keep the proposal
        bool last;
        SOURCE_POSITION position;
        std::vector<std::string> entries;
    };
    // Entries are expected in dictionary order, not file order: with the translation first, 梨
    // comes before 苹果 although the file starts with apple. Both "=" rows list the same text,
    // because listing joins source and translation with "=" too. The separator "=e" splits "d=e=f"
    // into "d" and "=f", listed as "d==f", and passes over "a=b=c".
    const std::vector<Case> cases = {
        {"source first", tabs, "", false, SOURCE_POSITION::source_first, {"apple=苹果", "pear=梨", "watermelon=西瓜"}},
        {"translation first",
         tabs,
         "",
         false,
         SOURCE_POSITION::translation_first,
         {"梨=pear", "苹果=apple", "西瓜=watermelon"}},
        {"first occurrence", doubled, "=", false, SOURCE_POSITION::source_first, {"a=b=c", "d=e=f"}},
        {"last occurrence", doubled, "=", true, SOURCE_POSITION::source_first, {"a=b=c", "d=e=f"}},
        {"separator of two characters", doubled, "=e", false, SOURCE_POSITION::source_first, {"d==f"}},
    };
    for (const Case& c : cases) {
        auto project = english_to_chinese();
        RecordingUi recording;
        recording.answered_separator = c.separator;
        recording.answered_last = c.last;
        recording.answered_position = c.position;
        ASSERT_TRUE(import_txt_dictionary(*project, recording.ui(), c.path)) << c.name;
        EXPECT_EQ(listing(*project->dictionary.snapshot()), c.entries) << c.name;
        EXPECT_EQ(recording.messages, std::vector<MESSAGE>{added(c.entries.size())}) << c.name;
    }
    // The two splits of "a=b=c" differ in which side keeps the second "=".
    for (const bool last : {false, true}) {
        auto project = english_to_chinese();
        RecordingUi recording;
        recording.answered_separator = "=";
        recording.answered_last = last;
        ASSERT_TRUE(import_txt_dictionary(*project, recording.ui(), write_file(folder / "one.txt", "a=b=c\n")));
        ASSERT_EQ(project->dictionary.snapshot()->entries.size(), 1u);
        // Looks at the translation alone, which the joined listing cannot tell apart: the first
        // "=" gives "a" and "b=c", the last gives "a=b" and "c".
        EXPECT_EQ(project->dictionary.snapshot()->entries[0].translation_value, last ? "c" : "b=c");
    }
    // No answers are set here, so the import runs on the recorder's defaults and the proposal made
    // for the file can be read afterwards.
    RecordingUi proposal;
    auto project = english_to_chinese();
    ASSERT_TRUE(import_txt_dictionary(*project, proposal.ui(), tabs));
    EXPECT_EQ(proposal.proposed_separator, "\t");
}

TEST(DictionaryImport, CancellingTheSeparatorQuestionLeavesTheDictionaryAlone) {
    TempDir folder;
    auto project = english_to_chinese();
    RecordingUi recording;
    recording.confirm_separator = false;
    // The file itself could be imported, so the refusal comes from the cancelled question alone.
    // It ends in the same message as a file with nothing in it.
    EXPECT_FALSE(import_txt_dictionary(*project, recording.ui(), write_file(folder / "t.txt", "a\tb\n")));
    EXPECT_EQ(recording.messages, std::vector<MESSAGE>{error("没有可导入的内容。", "导入词典")});
    EXPECT_TRUE(project->dictionary.snapshot()->entries.empty());
    // The dictionary must not be marked as changed when nothing was imported.
    EXPECT_FALSE(project->dictionary.modified);
}

TEST(DictionaryImport, ExtensionsChooseTheImporterWithoutCase) {
    struct Case {
        const char* path;
        DICTIONARY_TRANSFER importer;
    };
    // Only the last extension of the file name counts: "b.c.Txt" is text, while the dot in
    // "dir.qpd/file" belongs to the folder and gives no importer. A null result means that the
    // kind is not supported.
    const Case cases[] = {
        {"a.qpd", import_qpd_dictionary}, {"a.QPD", import_qpd_dictionary}, {"a.dic", import_dic_dictionary},
        {"a.XLSX", import_xlsx_dictionary}, {"b.c.Txt", import_txt_dictionary}, {"a.csv", import_csv_dictionary},
        {"a.tbx", nullptr},                 {"a.xml", nullptr},             {"a.doc", nullptr},
        {"noextension", nullptr},           {"dir.qpd/file", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(dictionary_importer_for(c.path), c.importer) << c.path;
}

TEST(DictionaryImport, CommandAsksForAFileAndStaysSilentOnUnknownKinds) {
    TempDir folder;
    // The empty name leaves the file question unanswered, as when the user cancels. The other
    // files hold a line the text importer could read, so it is their names that turn them away.
    // Neither case shows a message.
    for (const char* name : {"", "terms.tbx", "terms.xml", "terms"}) {
        auto project = english_to_chinese();
        RecordingUi recording;
        if (*name != '\0') recording.chosen = write_file(folder / name, "apple\tpomme\n");
        EXPECT_FALSE(import_project_dictionary(*project, recording.ui())) << name;
        EXPECT_TRUE(recording.messages.empty()) << name;
        ASSERT_EQ(recording.questions.size(), 1u);
        EXPECT_EQ(recording.questions[0].title, "导入词典");
        EXPECT_EQ(recording.questions[0].default_extension, "QPD");
        // Must hold before the first type is read below. That first type combines all five
        // patterns, so the dialog starts by showing every file the command can import.
        ASSERT_EQ(recording.questions[0].types.size(), 5u);
        EXPECT_EQ(recording.questions[0].types[0].second, "*.QPD;*.DIC;*.XLSX;*.TXT;*.CSV");
    }
    auto project = english_to_chinese();
    RecordingUi recording;
    recording.answered_separator = "\t";
    recording.chosen = write_file(folder / "terms.TXT", "apple\t苹果\nwatermelon\t西瓜\n");
    EXPECT_TRUE(import_project_dictionary(*project, recording.ui()));
    EXPECT_EQ(listing(*project->dictionary.snapshot()), (std::vector<std::string>{"apple=苹果", "watermelon=西瓜"}));
}

TEST(DictionaryExport, TextExportBytesArePinned) {
    TempDir folder;
    auto project = english_to_chinese();
    project->dictionary.edit([](CDynamicDictionaryDatabase& edited) {
        edited.add_pairs(std::vector<TEXT_PAIR>{{"pear", "梨"}, {"red apple", "红苹果"}});
        // Pushed directly to get an entry without any source words. It is exported with an empty
        // source, so its line starts with the tab, and its note is not written.
        edited.entries.push_back(DYNAMIC_DICTIONARY_RECORD(0, 0, {}, "无原文", "note"));
        return true;
    });
    RecordingUi recording;
    ASSERT_TRUE(export_txt_dictionary(*project, recording.ui(), folder / "out.txt"));
    // The file starts with the UTF-8 byte order mark, separates the sides with a tab and ends each
    // line, the last one included, with CRLF.
    EXPECT_EQ(testing::read_file_bytes(folder / "out.txt"), "\xEF\xBB\xBFpear\t梨\r\nred apple\t红苹果\r\n\t无原文\r\n");
    EXPECT_TRUE(recording.messages.empty());
}

TEST(DictionaryExport, QpdCarriesTheProjectLanguagesAndOnlyUsedWords) {
    TempDir folder;
    auto project = english_to_chinese();
    project->dictionary.edit([](CDynamicDictionaryDatabase& edited) {
        edited.add_pairs(std::vector<TEXT_PAIR>{{"red apple", "红苹果"}});
        // Adds words to the list without an entry that uses them.
        edited.encode_text("unused words");
        return true;
    });
    // Id 0 means that the word is unknown. This makes sure the word is really in the project
    // before the export is expected to leave it out.
    ASSERT_NE(project->dictionary.snapshot()->get_word_id("unused"), 0u);
    RecordingUi recording;
    ASSERT_TRUE(export_qpd_dictionary(*project, recording.ui(), folder / "out.qpd"));

    const std::string image = testing::read_file_bytes(folder / "out.qpd");
    CDynamicDictionaryDatabase loaded;
    // Passed by reference as the reading position; the image starts at the beginning of the file.
    std::size_t position = 0;
    ASSERT_TRUE(loaded.load_image(image.data(), image.size(), position));
    EXPECT_EQ(loaded.source_language, kEnglish);
    EXPECT_EQ(loaded.target_language, kChinese);
    // The word known to the project is missing from the exported image, while the words of the one
    // entry are there.
    EXPECT_EQ(loaded.get_word_id("unused"), 0u);
    EXPECT_NE(loaded.get_word_id("apple"), 0u);
    EXPECT_EQ(listing(loaded), std::vector<std::string>{"red apple=红苹果"});
}

TEST(DictionaryExport, CommandChoosesByExtensionAndReportsWriteFailures) {
    TempDir folder;
    auto project = english_to_chinese();
    project->dictionary.edit([&](CDynamicDictionaryDatabase& edited) { return edited.add_pairs(std::vector<TEXT_PAIR>{{"pear", "梨"}}); });
    struct Case {
        const char* name;
        std::filesystem::path path;
        bool written;
        std::vector<MESSAGE> messages;
    };
    // An unsupported extension and a cancelled question both return false in silence; a file that
    // cannot be written also returns false but says so. The missing folder is not created on the
    // way.
    const std::vector<Case> cases = {
        {"txt in capitals", folder / "out.TXT", true, {}},
        {"qpd", folder / "out.qpd", true, {}},
        {"other extension", folder / "out.doc", false, {}},
        {"cancelled", "", false, {}},
        {"missing folder", folder / "missing" / "out.txt", false, {error("保存词典文件出错。", "导出词典")}},
        {"missing folder qpd", folder / "missing" / "out.qpd", false, {error("保存词典文件出错。", "导出词典")}},
    };
    for (const Case& c : cases) {
        RecordingUi recording;
        recording.chosen = c.path;
        EXPECT_EQ(export_project_dictionary(*project, recording.ui()), c.written) << c.name;
        EXPECT_EQ(recording.messages, c.messages) << c.name;
        // The cancelled row has no path, so there is no file to look for.
        if (!c.path.empty()) {
            // A file exists exactly when the command reported success; the unsupported extension
            // must not leave an empty one behind.
            EXPECT_EQ(std::filesystem::exists(c.path), c.written) << c.name;
        }
        ASSERT_EQ(recording.questions.size(), 1u);
        EXPECT_EQ(recording.questions[0].title, "导出词典");
        EXPECT_EQ(recording.questions[0].default_extension, "qpd");
        // Checked for the failed writes too, so an error must not leave the window busy.
        EXPECT_EQ(recording.busy, 0);
    }
}

}  // namespace
}  // namespace qelt
