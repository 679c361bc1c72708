// Reading the user's files for an upload: the program's dictionary and memory files, and CSV in
// the layout a download writes, as the records that go to the group.
#include "server/group_upload_readers.h"

#include "group_upload_images.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qelt::server {
namespace {

// The pair these tests upload for is 1 to 2. Images built with the ids swapped, or with 3 as the
// target, stand for files of a reversed or a foreign pair.
constexpr std::uint16_t english = 1;
constexpr std::uint16_t chinese = 2;

// The uploader is user 42. The lookup knows one name, "bob", as user 7, and answers 0 for any
// other, which the readers take as "no such user" and keep 42 as the creator.
UPLOAD_CONTEXT user(bool can_confirm) {
    return {english, chinese, 42, can_confirm, [](std::string_view name) -> std::uint32_t {
                return name == "bob" ? 7 : 0;
            }};
}

TEST(GroupUploadReadersTest, DictionaryFilesGiveTheirTermsOnlyForTheProjectsPair) {
    std::vector<TERM_TRANSFER_RECORD> records;
    // The blank between the words of a term is its word id 0.
    ASSERT_EQ(read_dictionary_upload(
                  dictionary_image(english, chinese, {{"apple", true}, {"pear", false}, {"red apple", true}}),
                  user(true), records),
              "");
    // Sorted by source, so the test doesn't depend on the order in which the dictionary holds its
    // entries.
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.source < b.source; });
    // "pear" is left out because it isn't a term. dictionary_image stores each translation with a
    // blank on both sides, so " 译apple " has to come back trimmed. The flags stay 0 although this
    // user may confirm: reading alone confirms nothing.
    EXPECT_EQ(records, (std::vector<TERM_TRANSFER_RECORD>{{0, 42, "apple", "译apple", ""},
                                                          {0, 42, "red apple", "译red apple", ""}}));

    std::vector<TERM_TRANSFER_RECORD> reversed;
    // A dictionary of the reversed pair is refused, whereas a memory of the reversed pair is taken
    // with its sides swapped.
    EXPECT_EQ(read_dictionary_upload(dictionary_image(chinese, english, {{"apple", true}}), user(true), reversed),
              "词典的语言方向不匹配。");
    EXPECT_EQ(read_dictionary_upload("DICT\x01", user(true), reversed), "不正确的词典文件。");
    EXPECT_TRUE(reversed.empty());
}

// Every record the upload takes, `most` at a time.
template <typename Record>
std::vector<Record> take_all(CUploadRecords<Record>& records, std::size_t most) {
    std::vector<Record> all;
    std::vector<Record> chunk;
    // An empty chunk is the end signal, so take has to replace what the chunk held before: if it
    // appended, the chunk would never become empty and the loop would not end.
    for (records.take(chunk, most); !chunk.empty(); records.take(chunk, most)) {
        EXPECT_LE(chunk.size(), most);
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    return all;
}

// Reads a memory image whose bytes only the records keep.
std::string read_memory_image(std::string image, const UPLOAD_CONTEXT& context,
                              CUploadRecords<TM_TRANSFER_RECORD>& records) {
    // The reader gets both the bytes and their owner. The local pointer is gone on return, so a
    // later take has bytes to read only if the records keep the owner.
    const auto owned = std::make_shared<const std::string>(std::move(image));
    return read_memory_upload(*owned, owned, context, records);
}

TEST(GroupUploadReadersTest, MemoryFilesKeepSpacesAndTakeAReversedPairSwapped) {
    const std::vector<std::tuple<std::string, std::string, std::string>> stored{{"Hello world", "你好", " 注 "}};
    CUploadRecords<TM_TRANSFER_RECORD> read;
    ASSERT_EQ(read_memory_image(memory_image(english, chinese, stored), user(false), read), "");
    ASSERT_EQ(read.size(), 1u);
    const std::vector<TM_TRANSFER_RECORD> records = take_all(read, 20);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].source, "Hello world");
    EXPECT_EQ(records[0].target, "你好");
    EXPECT_EQ(records[0].note, "注");
    // For a memory record the creator's id sits in the flags themselves. A plain 42 therefore also
    // says that the confirmation bit is not set.
    EXPECT_EQ(records[0].flags, 42u);

    CUploadRecords<TM_TRANSFER_RECORD> reversed;
    // Here the file's source is Chinese and its target English. The record must still come out in
    // the project's direction, with "Hello world" as its source.
    ASSERT_EQ(read_memory_image(memory_image(chinese, english, {{"你好", "Hello world", ""}}), user(false), reversed),
              "");
    const std::vector<TM_TRANSFER_RECORD> swapped = take_all(reversed, 20);
    ASSERT_EQ(swapped.size(), 1u);
    EXPECT_EQ(swapped[0].source, "Hello world");
    EXPECT_EQ(swapped[0].target, "你好");

    CUploadRecords<TM_TRANSFER_RECORD> other;
    // The pair 1 to 3 fits neither the project's direction nor its reverse, so swapping can't help
    // and the file is refused.
    EXPECT_EQ(read_memory_image(memory_image(english, 3, stored), user(false), other), "记忆库的语言方向不匹配。");
    EXPECT_EQ(read_memory_image("TM\x01", user(false), other), "不正确的记忆库文件。");
    EXPECT_TRUE(other.empty());
}

// A memory's records are counted when it is read and built chunk by chunk while they are sent: the
// count leaves out the records over a limit as the chunks do, and the confirmation chosen after the
// count reaches every record.
TEST(GroupUploadReadersTest, MemoryRecordsAreCountedFirstAndBuiltAsTheyAreTaken) {
    const std::string long_text(max_upload_memory_text + 1, 'x');
    std::vector<std::tuple<std::string, std::string, std::string>> stored;
    // Eight records are stored. Number 2 has a target one byte over the limit and the last one a
    // note one byte over its own limit, so six remain.
    for (int i = 0; i < 7; ++i) stored.emplace_back("source " + std::to_string(i), i == 2 ? long_text : "译文", "");
    stored.emplace_back("with a long note", "译文", std::string(max_upload_memory_note + 1, 'n'));
    CUploadRecords<TM_TRANSFER_RECORD> read;
    ASSERT_EQ(read_memory_image(memory_image(english, chinese, stored), user(true), read), "");
    ASSERT_EQ(read.size(), 6u);
    read.mark_confirmed();
    // Six records at no more than 4 a time need at least two chunks, so the confirmation and the
    // skipped record are checked across a chunk border.
    const std::vector<TM_TRANSFER_RECORD> records = take_all(read, 4);
    ASSERT_EQ(records.size(), 6u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        // Source 2 was left out, so the numbers shift by one from there: index 1 is "source 1",
        // index 2 is "source 3" and index 5 is "source 6". This also checks that the stored order
        // is kept.
        EXPECT_EQ(records[i].source, "source " + std::to_string(i < 2 ? i : i + 1));
        EXPECT_EQ(records[i].flags, memory_transfer_confirmed | 42);
    }
}

// Words repeated up to a length at, over, and (in short words) well under the limit: counting
// decides on the words' count where it can and joins the texts where it must, and agrees with the
// records the chunks give.
TEST(GroupUploadReadersTest, CountingAMemoryAgreesWithTheLimitsAtTheirEdge) {
    // Joins the words with single blanks, so the length is count * (word length + 1) - 1 bytes.
    const auto words = [](std::string_view word, std::size_t count) {
        std::string text(word);
        for (std::size_t i = 1; i < count; ++i) text += " " + std::string(word);
        return text;
    };
    const std::string at_limit = words("ab", 4096);
    // 4096 words of two letters and 4095 blanks make 12287 bytes, one under the limit. The 4097
    // words used below make 12290, two over it.
    ASSERT_EQ(at_limit.size() + 1, max_upload_memory_text);
    // More words than the text that is refused, but only 8199 bytes, so a high word count alone
    // must not leave a record out.
    const std::string short_words = words("a", 4100);
    CUploadRecords<TM_TRANSFER_RECORD> read;
    ASSERT_EQ(read_memory_image(memory_image(english, chinese,
                                             {{at_limit, "译", ""}, {words("ab", 4097), "译", ""},
                                              {short_words, "译", ""}}),
                                user(false), read),
              "");
    EXPECT_EQ(read.size(), 2u);
    std::vector<std::size_t> sizes;
    for (const TM_TRANSFER_RECORD& record : take_all(read, 20)) sizes.push_back(record.source.size());
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{short_words.size(), at_limit.size()}));
}

TEST(GroupUploadReadersTest, CsvLinesGiveRecordsByTheRightsOfTheUploader) {
    // The first two lines give no record: one has no target, the other a blank source. In the last
    // one the quoted comma, line break and doubled quotes all belong to a single record.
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
    // With the right to confirm, a fifth field of 1, blanks around it allowed, sets the flag, and
    // a known name in the sixth replaces the uploader: bob's line gets 7. The 2 and the unknown
    // "stranger" leave 0 and 42. Without the right both fields are ignored, so every record is
    // unconfirmed and belongs to 42.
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
    // The line "c,d" again: confirmation and creator share one value here, where a term record has
    // a field for each.
    EXPECT_EQ(records[1].flags, memory_transfer_confirmed | 7);
    EXPECT_EQ(records[2].flags, 42u);
}

TEST(GroupUploadReadersTest, TextsOverTheLimitsLeaveTheirRecordOut) {
    const std::string at_term_limit(max_upload_term_text, 'x');
    const std::string at_memory_limit(max_upload_memory_text, 'y');
    // The limits are inclusive: a text of exactly the limit stays and one byte more drops the
    // record. As terms only the first line fits. As memory records the first three fit, since the
    // second is over the term limit alone.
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
    // terms.txt holds the same line as terms.csv yet gives no record and no error, so the
    // extension decides and not the content. The upper-case ".QPD" counts as a dictionary. A file
    // that can't be opened reports an error and doesn't ask for confirmation.
    const Case cases[] = {
        {"terms.QPD", "", true, 1},   {"terms.csv", "", false, 1},  {"terms.txt", "", false, 0},
        {"empty.csv", "", false, 0},  {"missing.qpd", "打开词典文件出错。", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUploadRecords<TERM_TRANSFER_RECORD> records;
        const UPLOAD_FILE read = read_upload_file(dir / c.name, user(true), records);
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(read.ask_confirmation, c.ask);
        EXPECT_EQ(records.size(), c.count);
        EXPECT_EQ(take_all(records, 100).size(), c.count);
    }
    // Read anew, because the records in the loop have already been taken and the confirmation must
    // be set before taking.
    CUploadRecords<TERM_TRANSFER_RECORD> records;
    read_upload_file(dir / "terms.QPD", user(true), records);
    records.mark_confirmed();
    EXPECT_EQ(take_all(records, 100).at(0).flags, term_transfer_confirmed);
}

// The memory file is held as read: its records still come, the same, when the file was removed,
// cut short or written over in place between the count and the chunks (a mapping of the file would
// fault on the cut or hand out the new bytes).
TEST(GroupUploadReadersTest, AMemoryFileIsHeldAsReadUntilItsRecordsAreTaken) {
    using CHANGE = void (*)(const std::filesystem::path&);
    struct Case {
        const char* name;
        CHANGE change;
    };
    const Case cases[] = {
        {"removed", [](const std::filesystem::path& file) { std::filesystem::remove(file); }},
        {"cut short", [](const std::filesystem::path& file) { std::filesystem::resize_file(file, 16); }},
        {"written over",
         [](const std::filesystem::path& file) {
             // The new content is a valid memory with one record, so reading the file again would
             // raise no error and show up only as the wrong targets.
             testing::write_file_bytes(file, memory_image(english, chinese, {{"Other", "别的", "x"}}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const std::filesystem::path file = dir / "memory.QPM";
        testing::write_file_bytes(file, memory_image(english, chinese, {{"Hello world", "你好", ""}, {"Bye", "再见", ""}}));
        CUploadRecords<TM_TRANSFER_RECORD> records;
        const UPLOAD_FILE read = read_upload_file(file, user(true), records);
        EXPECT_EQ(read.error, "");
        EXPECT_TRUE(read.ask_confirmation);
        ASSERT_EQ(records.size(), 2u);
        // The change falls after the count and before the first take, so both records are built
        // when the file on disk is no longer the one that was read.
        c.change(file);
        std::vector<std::string> targets;
        for (const TM_TRANSFER_RECORD& record : take_all(records, 1)) targets.push_back(record.target);
        std::sort(targets.begin(), targets.end());
        EXPECT_EQ(targets, (std::vector<std::string>{"你好", "再见"}));
    }
}

}  // namespace
}  // namespace qelt::server
