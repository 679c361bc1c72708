/*
 * Builds small memory, dictionary and legacy memory images in code, writes them to a temporary
 * folder and imports them into a new project. An import returns a message, empty on success, and
 * hands its results back through an output vector, so the tests check both. The project's language
 * pair decides whether the imported texts keep their sides, change sides or are refused. Other
 * tests cut images short, damage them or stop a read midway, to show that a bad or unfinished file
 * gives a message.
 */
#include "project/file_imports.h"

#include <gtest/gtest.h>

#include "base/binary_io.h"
#include "project/project_file.h"
#include "testing/held_read.h"
#include "testing/language_ids.h"
#include "testing/reference_images.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::TempDir;
using testing::dictionary_file;
using testing::memory_file;

using testing::CHINESE;
using testing::ENGLISH;
constexpr std::uint16_t JAPANESE = 4;

// Writes the UTF-16 units and then a zero unit that ends the word. No length is stored, so an
// empty word, such as an empty note, still takes its two zero bytes.
void append_utf16_word(std::string& image, std::u16string_view word) {
    for (const char16_t unit : word)
        append_u16(image, unit);
    append_u16(image, 0);
}

// One record of a legacy image. The source and target hold codes that point into two separate word
// lists, counted from 1, while the note is stored as text in the record itself.
struct LEGACY_RECORD_SPEC {
    std::vector<std::uint32_t> source;
    std::vector<std::uint32_t> target;
    std::u16string note;
};

// Lays out the image in the order the importer reads it: tag, version, a zero field, language
// code, source words, target words, then the records. The fields have no padding between them, so
// the tests below can change a byte by its offset.
std::string legacy_file(std::uint32_t language_code, const std::vector<LEGACY_RECORD_SPEC>& records) {
    std::string image = "QTTM";
    append_u32(image, 0x0100);
    append_u32(image, 0);
    append_u32(image, language_code);
    // The source word list: its count, then the words. Code 1 is "good" and code 2 is "morning";
    // the target list below has only code 1.
    append_u32(image, 2);
    append_utf16_word(image, u"good");
    append_utf16_word(image, u"morning");
    append_u32(image, 1);
    append_utf16_word(image, u"早上好");
    append_u32(image, static_cast<std::uint32_t>(records.size()));
    for (const LEGACY_RECORD_SPEC& record : records) {
        append_u32(image, 0);
        append_u32(image, 0);
        // Code counts take 16 bits, unlike the 32-bit counts of the word lists and records, so a
        // spec must stay below 65536 codes a side.
        append_u16(image, static_cast<std::uint16_t>(record.source.size()));
        for (const std::uint32_t code : record.source)
            append_u32(image, code);
        append_u16(image, static_cast<std::uint16_t>(record.target.size()));
        for (const std::uint32_t code : record.target)
            append_u32(image, code);
        append_utf16_word(image, record.note);
    }
    return image;
}

// Codes 0x80000001 and 2 give "good" and "morning", which the import joins with a space; target
// code 1 gives "早上好".
const LEGACY_RECORD_SPEC good_morning{{0x80000001, 2}, {1}, u"备注"};

class FileImportsTest : public ::testing::Test {
protected:
    // Writes the bytes under the test's own folder and returns the path. Tests use the same name
    // again for successive images, so a path stands for the latest bytes stored there.
    std::filesystem::path store(std::string_view name, const std::string& bytes) {
        const auto path = dir / name;
        testing::write_file_bytes(path, bytes);
        return path;
    }

    TempDir dir;
};

TEST_F(FileImportsTest, MemoryFileTurnsRoundWhenReversed) {
    struct Case {
        std::uint16_t file_source, file_target;
        std::string message;
        MEMORY_TRIPLE triple;
    };
    // The file matches the project, is its exact reverse, or has a target the project lacks. The
    // reversed file must still give English as the source, because the triple follows the project
    // and not the file.
    const Case cases[] = {
        {ENGLISH, CHINESE, "", {"good morning", "早上好", "n"}},
        {CHINESE, ENGLISH, "", {"早上好", "good morning", "n"}},
        {ENGLISH, JAPANESE, "不匹配的语言方向。", {}},
    };
    auto project = new_project_file(PROJECT_TRANSLATION, ENGLISH, CHINESE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file_source * 10 + c.file_target);
        std::vector<MEMORY_TRIPLE> triples;
        EXPECT_EQ(import_tm_file(*project, store("m.qpm", memory_file(c.file_source, c.file_target)), triples),
                  c.message);
        if (c.message.empty()) {
            EXPECT_EQ(triples, std::vector<MEMORY_TRIPLE>{c.triple});
        }
    }
}

// The two memory files as the import task reads them, held where the records are read: a stop
// there gives an error and no triple; let through, the triples are those of a read without a step.
TEST_F(FileImportsTest, MemoryFilesHeldWhileTheirRecordsAreReadStopOrGiveEveryTriple) {
    using IMPORT = std::string (*)(const CProjectFile&, const std::filesystem::path&, std::vector<MEMORY_TRIPLE>&,
                                   const READ_STEP&);
    struct Case {
        const char* name;
        std::string bytes;
        IMPORT import;
    };
    const Case cases[] = {{"m.qpm", memory_file(ENGLISH, CHINESE), import_tm_file},
                          {"l.qtm", legacy_file(0, {good_morning, good_morning}), import_qtm_file}};
    const auto project = new_project_file(PROJECT_TRANSLATION, ENGLISH, CHINESE);
    // The bar counts the file's size twice, and the records are read in its second half. For a
    // file of 100 bytes the total is 200, and the read is held at a position from 101 to 199.
    const auto in_the_records = [](std::uint64_t done, std::uint64_t total) {
        return done > total / 2 && done < total;
    };
    for (const Case& c : cases) {
        const std::filesystem::path path = store(c.name, c.bytes);
        std::vector<MEMORY_TRIPLE> plain;
        // A call through a function pointer has no default arguments, so the empty step is passed
        // explicitly. This result is what the read let through must equal.
        ASSERT_EQ(c.import(*project, path, plain, {}), "");
        for (const bool stopped : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.name << (stopped ? " stopped" : " let through"));
            // Both are declared before the held read, which writes to them by reference, so they
            // outlive it even when the assertion below leaves the test early.
            std::vector<MEMORY_TRIPLE> triples;
            std::string error;
            testing::CHeldRead read([&](const READ_STEP& step) { error = c.import(*project, path, triples, step); },
                                    in_the_records);
            ASSERT_TRUE(read.wait_held());
            EXPECT_EQ(read.progress().total(), 2 * c.bytes.size());
            stopped ? read.stop() : read.finish();
            EXPECT_EQ(error.empty(), !stopped);
            EXPECT_EQ(triples, stopped ? std::vector<MEMORY_TRIPLE>{} : plain);
        }
    }
}

// The file runs from English to Chinese and the project the other way, so source and translation
// change places while note, flags and part of speech stay as stored.
TEST_F(FileImportsTest, DictionaryFileChecksTheDirection) {
    auto project = new_project_file(PROJECT_TRANSLATION, CHINESE, ENGLISH);
    std::vector<DICTIONARY_IMPORT_ITEM> items;
    ASSERT_EQ(import_dictionary_file(*project, store("d.qpd", dictionary_file(ENGLISH, CHINESE)), items), "");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].source, "早上好");
    EXPECT_EQ(items[0].translation, "good morning");
    EXPECT_EQ(items[0].note, "note");
    EXPECT_EQ(items[0].flags, 0x8000);
    EXPECT_EQ(items[0].part_of_speech, 3);

    EXPECT_EQ(import_dictionary_file(*project, store("d.qpd", dictionary_file(ENGLISH, JAPANESE)), items),
              "不匹配的语言方向。");
}

TEST_F(FileImportsTest, UnreadableFilesGiveTheirMessages) {
    auto project = new_project_file(PROJECT_TRANSLATION, ENGLISH, CHINESE);
    std::vector<MEMORY_TRIPLE> triples;
    std::vector<DICTIONARY_IMPORT_ITEM> items;
    const auto missing = dir / "missing";
    const std::string no_such_file = "找不到文件“" + missing.string() + "”";
    EXPECT_EQ(import_tm_file(*project, missing, triples), no_such_file);
    EXPECT_EQ(import_dictionary_file(*project, missing, items), no_such_file);
    EXPECT_EQ(import_qtm_file(*project, missing, triples), no_such_file);
    const std::string a_folder = "这是文件夹，不是文件：“" + dir.path().string() + "”";
    EXPECT_EQ(import_tm_file(*project, dir.path(), triples), a_folder);
    // An empty file has a message of its own that names the path, which is why the loops over cut
    // files start at length 1.
    const auto empty = store("empty.qpd", "");
    EXPECT_EQ(import_dictionary_file(*project, empty, items), "文件为空：“" + empty.string() + "”");

    const std::string memory = memory_file(ENGLISH, CHINESE);
    const std::string dictionary = dictionary_file(ENGLISH, CHINESE);
    // Tries every proper prefix, so a cut inside any field, or right between two fields, must be
    // refused.
    for (std::size_t length = 1; length < memory.size(); ++length)
        EXPECT_EQ(import_tm_file(*project, store("m.qpm", memory.substr(0, length)), triples), "不正确的记忆库文件。");
    for (std::size_t length = 1; length < dictionary.size(); ++length)
        EXPECT_EQ(import_dictionary_file(*project, store("d.qpd", dictionary.substr(0, length)), items),
                  "不正确的词典文件。");
}

// The language code gives only the source language; the other side is taken as Chinese. A project
// from Chinese to English therefore gets the pair turned round, and one from English to Japanese
// is refused.
TEST_F(FileImportsTest, LegacyMemoryRunsFromItsLanguageToChinese) {
    struct Case {
        const char* name;
        std::uint32_t language_code;
        std::uint16_t project_source, project_target;
        std::string message;
        bool reversed;
    };
    // Only the bits from 16 up choose the language: 0x2FFFF and 0x20000 both give Japanese.
    // 0x80000 sets bit 19, which must not be dropped, or the code would read as 0, English.
    const Case cases[] = {
        {"English to Chinese", 0, ENGLISH, CHINESE, "", false},
        {"Chinese to English", 0, CHINESE, ENGLISH, "", true},
        {"English to Japanese", 0, ENGLISH, JAPANESE, "记忆库的语言方向目前不支持。", false},
        {"Japanese code", 0x20000, JAPANESE, CHINESE, "", false},
        {"low bits ignored", 0x2FFFF, JAPANESE, CHINESE, "", false},
        {"no language", 0x80000, ENGLISH, CHINESE, "记忆库的语言方向目前不支持。", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto project = new_project_file(PROJECT_TRANSLATION, c.project_source, c.project_target);
        std::vector<MEMORY_TRIPLE> triples;
        EXPECT_EQ(import_qtm_file(*project, store("l.qtm", legacy_file(c.language_code, {good_morning})), triples),
                  c.message);
        if (!c.message.empty())
            continue;
        const MEMORY_TRIPLE expected = c.reversed ? MEMORY_TRIPLE{"早上好", "good morning", "备注"}
                                                  : MEMORY_TRIPLE{"good morning", "早上好", "备注"};
        EXPECT_EQ(triples, std::vector<MEMORY_TRIPLE>{expected});
    }
}

TEST_F(FileImportsTest, LegacyCodesAndEmptyRecords) {
    auto project = new_project_file(PROJECT_TRANSLATION, ENGLISH, CHINESE);
    std::vector<MEMORY_TRIPLE> triples;
    // Bits 24-30 do not change the word; ids outside the vocabulary give nothing.
    const LEGACY_RECORD_SPEC odd_codes{{0xFF000001, 0x7F000002, 9}, {0x01000001}, u""};
    const LEGACY_RECORD_SPEC no_source{{}, {1}, u""};
    // The record without a source is passed over without failing the import. In the other,
    // 0xFF000001 and 0x7F000002 come down to codes 1 and 2, and 9 lies past the two source words.
    ASSERT_EQ(import_qtm_file(*project, store("l.qtm", legacy_file(0, {no_source, odd_codes})), triples), "");
    EXPECT_EQ(triples, (std::vector<MEMORY_TRIPLE>{{"good morning", "早上好", ""}}));

    // Neither record has text on both sides, so nothing is left and the import reports it. The
    // vector still holds the triple of the call before, so finding it empty shows that the import
    // clears it.
    EXPECT_EQ(import_qtm_file(*project, store("l.qtm", legacy_file(0, {no_source, {{1}, {}, u""}})), triples),
              "没有可导入的内容。");
    EXPECT_TRUE(triples.empty());
}

TEST_F(FileImportsTest, DamagedLegacyFilesAreRefused) {
    auto project = new_project_file(PROJECT_TRANSLATION, ENGLISH, CHINESE);
    const std::string valid = legacy_file(0, {good_morning});
    std::vector<MEMORY_TRIPLE> triples;
    for (std::size_t length = 1; length < valid.size(); ++length) {
        EXPECT_EQ(import_qtm_file(*project, store("l.qtm", valid.substr(0, length)), triples), "不正确的QTM文件。")
            << length;
    }
    std::string version_512 = valid;
    // The version follows the four-byte tag, low byte first, so byte 5 is its second byte: 0x0100
    // becomes 0x0200, which is 512.
    version_512[5] = 2;
    EXPECT_EQ(import_qtm_file(*project, store("l.qtm", version_512), triples), "不正确的QTM文件。");
    std::string huge_count = valid.substr(0, 20);
    append_u32(huge_count, 0xFFFFFFFF);
    EXPECT_EQ(import_qtm_file(*project, store("l.qtm", huge_count), triples), "不正确的QTM文件。");
}

// The table is indexed by the three bits: 0x20000 has bits 2 and gives id 4, the Japanese of the
// tests above. Id 0 stands for no language, the answer once bit 19 is set.
TEST(LegacyLanguageId, MapsBits16To18) {
    const std::uint16_t expected[8] = {2, 1, 4, 6, 7, 3, 5, 8};
    for (std::uint32_t bits = 0; bits < 8; ++bits)
        EXPECT_EQ(legacy_language_id(bits << 16), expected[bits]) << bits;
    EXPECT_EQ(legacy_language_id(0x80000), 0);
}

}  // namespace
}  // namespace qelt
