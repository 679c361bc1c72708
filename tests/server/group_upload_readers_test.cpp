// Reading the user's files for an upload: the program's dictionary and memory files, and CSV in
// the layout a download writes, as the records that go to the group.
#include "server/group_upload_readers.h"

#include "group_upload_images.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace qelt::server {
namespace {

constexpr std::uint16_t english = 1;
constexpr std::uint16_t chinese = 2;

UPLOAD_CONTEXT user(bool can_confirm) {
    return {english, chinese, 42, can_confirm, [](std::string_view name) -> std::uint32_t {
                return name == "bob" ? 7 : 0;
            }};
}

TEST(GroupUploadReadersTest, DictionaryFilesGiveTheirTermsOnlyForTheProjectsPair) {
    std::vector<TERM_TRANSFER_RECORD> records;
    ASSERT_EQ(read_dictionary_upload(dictionary_image(english, chinese, {{"apple", true}, {"pear", false}}), user(true),
                                     records),
              "");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], (TERM_TRANSFER_RECORD{0, 42, "apple", "译apple", ""}));

    std::vector<TERM_TRANSFER_RECORD> reversed;
    EXPECT_EQ(read_dictionary_upload(dictionary_image(chinese, english, {{"apple", true}}), user(true), reversed),
              "词典的语言方向不匹配。");
    EXPECT_EQ(read_dictionary_upload("DICT\x01", user(true), reversed), "不正确的词典文件。");
    EXPECT_TRUE(reversed.empty());
}

TEST(GroupUploadReadersTest, MemoryFilesKeepSpacesAndTakeAReversedPairSwapped) {
    const std::vector<std::tuple<std::string, std::string, std::string>> stored{{"Hello world", "你好", " 注 "}};
    std::vector<TM_TRANSFER_RECORD> records;
    ASSERT_EQ(read_memory_upload(memory_image(english, chinese, stored), user(false), records), "");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].source, "Hello world");
    EXPECT_EQ(records[0].target, "你好");
    EXPECT_EQ(records[0].note, "注");
    EXPECT_EQ(records[0].flags, 42u);

    std::vector<TM_TRANSFER_RECORD> swapped;
    ASSERT_EQ(read_memory_upload(memory_image(chinese, english, {{"你好", "Hello world", ""}}), user(false), swapped),
              "");
    ASSERT_EQ(swapped.size(), 1u);
    EXPECT_EQ(swapped[0].source, "Hello world");
    EXPECT_EQ(swapped[0].target, "你好");

    std::vector<TM_TRANSFER_RECORD> other;
    EXPECT_EQ(read_memory_upload(memory_image(english, 3, stored), user(false), other), "记忆库的语言方向不匹配。");
}

TEST(GroupUploadReadersTest, CsvLinesGiveRecordsByTheRightsOfTheUploader) {
    const std::string text =
        "\xEF\xBB\xBF"
        "only one field\r\n"
        " ,empty source\r\n"
        "a,b\r\n"
        "c,d,n,0, 1 ,bob\r\n"
        "e,f,,0,2,stranger\r\n"
        "\"g, h\",\"two\r\nlines\",\"say \"\"x\"\"\",5,1,\r\n";
    struct Case {
        bool can_confirm;
        std::vector<TERM_TRANSFER_RECORD> terms;
    };
    const Case cases[] = {
        {true,
         {{0, 42, "a", "b", ""},
          {term_transfer_confirmed, 7, "c", "d", "n"},
          {0, 42, "e", "f", ""},
          {term_transfer_confirmed, 42, "g, h", "two\r\nlines", "say \"x\""}}},
        {false,
         {{0, 42, "a", "b", ""}, {0, 42, "c", "d", "n"}, {0, 42, "e", "f", ""}, {0, 42, "g, h", "two\r\nlines", "say \"x\""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.can_confirm);
        std::vector<TERM_TRANSFER_RECORD> terms;
        read_term_csv_upload(text, user(c.can_confirm), terms);
        EXPECT_EQ(terms, c.terms);
    }
    std::vector<TM_TRANSFER_RECORD> records;
    read_memory_csv_upload(text, user(true), records);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].flags, memory_transfer_confirmed | 7);
    EXPECT_EQ(records[2].flags, 42u);
}

TEST(GroupUploadReadersTest, TextsOverTheLimitsLeaveTheirRecordOut) {
    const std::string at_term_limit(max_upload_term_text, 'x');
    const std::string at_memory_limit(max_upload_memory_text, 'y');
    const std::string text = at_term_limit + ",t\r\n" + at_term_limit + "x,t\r\n" + "s," + at_memory_limit + "\r\n" +
                             "s," + at_memory_limit + "y\r\n" + "s,t," + std::string(max_upload_memory_note + 1, 'n');
    std::vector<TERM_TRANSFER_RECORD> terms;
    read_term_csv_upload(text, user(false), terms);
    ASSERT_EQ(terms.size(), 1u);
    EXPECT_EQ(terms[0].source, at_term_limit);
    std::vector<TM_TRANSFER_RECORD> records;
    read_memory_csv_upload(text, user(false), records);
    EXPECT_EQ(records.size(), 3u);
}

TEST(GroupUploadReadersTest, FilesAreChosenByExtensionAndOwnFormatsAskForConfirmation) {
    testing::TempDir dir;
    testing::write_file_bytes(dir / "terms.QPD", dictionary_image(english, chinese, {{"apple", true}}));
    testing::write_file_bytes(dir / "terms.csv", "a,b\r\n");
    testing::write_file_bytes(dir / "terms.txt", "a,b\r\n");
    testing::write_file_bytes(dir / "empty.csv", "");
    struct Case {
        const char* name;
        std::string error;
        bool ask;
        std::size_t count;
    };
    const Case cases[] = {
        {"terms.QPD", "", true, 1},   {"terms.csv", "", false, 1},  {"terms.txt", "", false, 0},
        {"empty.csv", "", false, 0},  {"missing.qpd", "打开词典文件出错。", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TERM_TRANSFER_RECORD> records;
        const UPLOAD_FILE read = read_upload_file(dir / c.name, user(true), records);
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(read.ask_confirmation, c.ask);
        EXPECT_EQ(records.size(), c.count);
    }
    std::vector<TERM_TRANSFER_RECORD> records;
    read_upload_file(dir / "terms.QPD", user(true), records);
    mark_confirmed(records);
    EXPECT_EQ(records.at(0).flags, term_transfer_confirmed);
}

}  // namespace
}  // namespace qelt::server
