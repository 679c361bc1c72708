// Downloads of a group's term base or memory into CSV and uploads in chunks: the file's bytes,
// what a stop or a failure keeps, and the chunks the server takes.
#include "server/group_transfer.h"

#include "group_peer.h"
#include "group_upload_images.h"
#include "server/group_upload_readers.h"

#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>

namespace qelt::server {
namespace {

// Two ids have names here. The name of 43 contains a comma, so it has to be quoted in the file;
// any other id has no name, which leaves the last field empty.
MEMBER_NAME alice_only() {
    return [](std::uint32_t user) -> std::optional<std::string> {
        if (user == 42) return "alice";
        if (user == 43) return "o,k";
        return std::nullopt;
    };
}

// Each row has something that is hard to write as CSV: a comma and quotes, a line feed inside a
// text, and a CR LF inside a text. User 99 has no name in alice_only.
const std::vector<TERM_TRANSFER_RECORD> fixture_terms{
    {term_transfer_confirmed | 3, 42, "apple, red", "苹果", "say \"hi\""},
    {0, 99, "line", "first\nsecond", ""},
    {term_transfer_confirmed, 43, "crlf", "a\r\nb", "n"},
};

// Hands out the blocks in turn, then empty ones.
FETCH_BLOCK blocks_of(std::vector<std::vector<TERM_TRANSFER_RECORD>> blocks, std::string failure_after = {},
                      CTaskProgress* stop_after_first = nullptr) {
    // The lambda is mutable because it counts its calls in next. Each wait it returns holds a copy
    // of its own block, so it stays valid after the next block is asked for.
    return [blocks = std::move(blocks), failure_after, stop_after_first, next = std::size_t{0}]() mutable -> BLOCK_WAIT {
        // After the last block the answer has no records, which ends the download; a failure text
        // in it turns that end into an error.
        if (next == blocks.size()) return [failure_after] { return DOWNLOAD_BLOCK{failure_after, 0, {}}; };
        return [block = blocks[next++], stop_after_first] {
            // The stop is raised while the block is being waited for, so the block itself still
            // arrives and belongs in the file.
            if (stop_after_first) stop_after_first->request_stop();
            return DOWNLOAD_BLOCK{{}, block.size(), [block](std::string& lines) {
                                      append_csv_lines(lines, block, alice_only());
                                  }};
        };
    };
}

TEST(GroupDownloadTest, TheFileHoldsEveryBlockByteForByteWithTheMarkAndLineEnds) {
    testing::TempDir dir;
    CTaskProgress progress;
    progress.set_total(3);
    const auto file = dir / "terms.csv";
    ASSERT_EQ(download_to_csv(file, blocks_of({{fixture_terms[0], fixture_terms[1]}, {fixture_terms[2]}}),
                              term_download_texts, progress),
              "");
    // The comparison is by bytes with a stored file, so the mark at the start, the quoting and the
    // line ends all count.
    EXPECT_EQ(testing::read_file_bytes(file), testing::read_file_bytes(testing::test_data_dir() / "group/terms_download.csv"));
    // The position counts records and not blocks: two from the first and one from the second.
    EXPECT_EQ(progress.position(), 3u);
}

TEST(GroupDownloadTest, MemoryLinesCarryKindZeroAndTheConfirmedBit) {
    TM_TRANSFER_RECORD confirmed;
    confirmed.flags = memory_transfer_confirmed | 42;
    confirmed.source = "s";
    confirmed.target = "t";
    TM_TRANSFER_RECORD unnamed;
    unnamed.flags = 7;
    unnamed.source = "u";
    unnamed.target = "v";
    unnamed.note = "w";
    std::string lines;
    append_csv_lines(lines, {confirmed, unnamed}, alice_only());
    // The fields are source, target, note, kind, confirmed and creator name. The flags of the
    // first record split into 1 and alice; the second has only the id 7, which has no name, so its
    // line ends with a comma.
    EXPECT_EQ(lines, "s,t,,0,1,alice\r\nu,v,w,0,0,\r\n");
}

TEST(GroupDownloadTest, AStopOrAFailingBlockKeepsTheFinishedBlocks) {
    struct Case {
        const char* name;
        std::string failure;
        bool stop;
    };
    for (const Case& c : {Case{"stop", "", true}, Case{"failure", "无法下载术语。", false}}) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        CTaskProgress progress;
        const auto file = dir / "terms.csv";
        // The failure text comes with the request after the only block, when that block has
        // already been received.
        const std::string result =
            download_to_csv(file, blocks_of({{fixture_terms[0]}}, c.failure, c.stop ? &progress : nullptr),
                            term_download_texts, progress);
        // A stop is not an error: the result is empty, just as for a complete download.
        EXPECT_EQ(result, c.failure);
        // The file is kept and not deleted, with the mark and the one finished block.
        std::string expected(csv_byte_order_mark);
        append_csv_lines(expected, {fixture_terms[0]}, alice_only());
        EXPECT_EQ(testing::read_file_bytes(file), expected);
    }
}

// The second block is asked for before the first is written, and waited for only after; nothing
// is asked for after the empty block or the stop. A stop that comes while the first block is
// written leaves the second out of the file, unwaited for.
TEST(GroupDownloadTest, TheNextBlockIsAskedForBeforeTheLastIsWrittenAndAStopLeavesItOut) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped while the first block is written" : "whole");
        testing::TempDir dir;
        CTaskProgress progress;
        std::vector<std::string> steps;
        const FETCH_BLOCK fetch = [&]() -> BLOCK_WAIT {
            // The number of earlier asks is the number of this block, so it must be taken before
            // the new "ask" is added.
            const std::size_t block = std::ranges::count(steps, "ask");
            steps.push_back("ask");
            // The block number is captured by value, because it is a local of fetch and is gone by
            // the time the wait runs.
            return [&, block] {
                steps.push_back("wait");
                if (block == 2) return DOWNLOAD_BLOCK{{}, 0, {}};
                return DOWNLOAD_BLOCK{{}, 1, [&, block](std::string& lines) {
                                          steps.push_back("write");
                                          append_csv_lines(lines, {fixture_terms[block]}, alice_only());
                                          if (stop) progress.request_stop();
                                      }};
            };
        };
        const auto file = dir / "terms.csv";
        ASSERT_EQ(download_to_csv(file, fetch, term_download_texts, progress), "");
        const std::vector<std::string> stopped{"ask", "wait", "ask", "write"};
        // Read in turn: ask 0, wait 0, ask 1, write 0, wait 1, ask 2, write 1, wait 2. The last
        // wait brings the empty block, and nothing follows it. With a stop, the list ends at write
        // 0, so block 1 was asked for but never waited for.
        const std::vector<std::string> whole{"ask", "wait", "ask", "write", "wait", "ask", "write", "wait"};
        EXPECT_EQ(steps, stop ? stopped : whole);
        std::string expected(csv_byte_order_mark);
        append_csv_lines(expected, stop ? std::vector{fixture_terms[0]} : std::vector{fixture_terms[0], fixture_terms[1]},
                         alice_only());
        EXPECT_EQ(testing::read_file_bytes(file), expected);
    }
}

TEST(GroupDownloadTest, AFileThatCannotBeMadeGivesTheCreateMessageAndTheReason) {
    testing::TempDir dir;
    CTaskProgress progress;
    const std::string result =
        download_to_csv(dir / "missing" / "terms.csv", blocks_of({{fixture_terms[0]}}), term_download_texts, progress);
    // Only the first line is compared, since the reason after it depends on the system.
    EXPECT_TRUE(result.starts_with("建立术语文件出错。\n")) << result;
}

// The number in each text makes a record that is lost, doubled or out of place visible in a
// comparison.
std::vector<TERM_TRANSFER_RECORD> numbered_terms(std::size_t count) {
    std::vector<TERM_TRANSFER_RECORD> terms;
    for (std::size_t i = 0; i < count; ++i)
        terms.push_back({0, 42, "t" + std::to_string(i), "译" + std::to_string(i), ""});
    return terms;
}

std::vector<TM_TRANSFER_RECORD> numbered_records(std::size_t count) {
    std::vector<TM_TRANSFER_RECORD> records(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The flags hold just the creator 42, without the confirmed bit.
        records[i].flags = 42;
        records[i].source = "s" + std::to_string(i);
        records[i].target = "译" + std::to_string(i);
    }
    return records;
}

// The counts of the chunks sent, read back as the server reads them.
struct CHUNK_LOG {
    std::vector<std::size_t> counts;
    // The number of the chunk to refuse, counting from 0; with SIZE_MAX none is refused.
    std::size_t refuse_at = SIZE_MAX;
    CTaskProgress* stop_after_first = nullptr;

    // The returned function keeps a pointer to this log, so the log must outlive the upload.
    SEND_CHUNK sender() {
        return [this](std::string_view chunk) -> CHUNK_WAIT {
            BINARY_READER reader(chunk);
            std::uint16_t count = 0;
            reader.read_u16(count);
            // A refused chunk is not added to counts, so counts lists only what the server took.
            if (counts.size() == refuse_at) return [] { return std::string("上传术语出错。"); };
            counts.push_back(count);
            // The stop is raised when the chunk is handed over, before its answer has been waited
            // for.
            if (stop_after_first) stop_after_first->request_stop();
            return [] { return std::string(); };
        };
    }
};

TEST(GroupUploadTest, RecordsGoUpInChunksOfTheirKind) {
    CTaskProgress terms_progress;
    CHUNK_LOG terms;
    EXPECT_EQ(upload_records(numbered_terms(250), terms.sender(), terms_progress), "");
    // Terms go up by the hundred and memory records by twenty, with the remainder in a last,
    // smaller chunk.
    EXPECT_EQ(terms.counts, (std::vector<std::size_t>{100, 100, 50}));
    EXPECT_EQ(terms_progress.position(), 250u);

    CTaskProgress memory_progress;
    CHUNK_LOG memory;
    EXPECT_EQ(upload_records(numbered_records(45), memory.sender(), memory_progress), "");
    EXPECT_EQ(memory.counts, (std::vector<std::size_t>{20, 20, 5}));
}

TEST(GroupUploadTest, ARefusedChunkEndsTheUploadAndAStopEndsItBetweenChunks) {
    CTaskProgress refused_progress;
    // The second chunk is refused, so the position stays at the 100 records of the first.
    CHUNK_LOG refused{{}, 1};
    EXPECT_EQ(upload_records(numbered_terms(250), refused.sender(), refused_progress), "上传术语出错。");
    EXPECT_EQ(refused_progress.position(), 100u);

    CTaskProgress stopped_progress;
    CHUNK_LOG stopped{{}, SIZE_MAX, &stopped_progress};
    // A stopped upload returns an empty text like a finished one; only the number of chunks tells
    // them apart.
    EXPECT_EQ(upload_records(numbered_terms(250), stopped.sender(), stopped_progress), "");
    EXPECT_EQ(stopped.counts, std::vector<std::size_t>{100});
}

// The second chunk is made after the first was sent and before its answer is waited for, and the
// chunks go in their order.
TEST(GroupUploadTest, TheNextChunkIsMadeWhileTheLastTravels) {
    std::vector<std::string> steps;
    std::size_t next = 0;
    CUploadRecords<TERM_TRANSFER_RECORD> records(
        250, [&, all = numbered_terms(250)](std::vector<TERM_TRANSFER_RECORD>& chunk, std::size_t most) {
            // The vector is cleared first, so that no records from an earlier chunk can go up a
            // second time.
            chunk.clear();
            for (; most > 0 && next < all.size(); --most) chunk.push_back(all[next++]);
            steps.push_back("take");
        });
    const SEND_CHUNK send = [&](std::string_view chunk) -> CHUNK_WAIT {
        // The chunk is read in its own layout as far as the first record's source. That text tells
        // which chunk it is, because the chunks begin with t0, t100 and t200.
        BINARY_READER reader(chunk);
        std::uint16_t count = 0, flags = 0, length = 0;
        std::uint32_t creator = 0;
        std::string_view source;
        reader.read_u16(count);
        reader.read_u16(flags);
        reader.read_u32(creator);
        reader.read_u16(length);
        reader.read_bytes(length, source);
        steps.push_back("send " + std::string(source));
        return [&] {
            steps.push_back("wait");
            return std::string();
        };
    };
    CTaskProgress progress;
    EXPECT_EQ(upload_records(records, send, progress), "");
    // Each wait comes after the take of the following chunk. There is no fourth take: the count of
    // 250 given to CUploadRecords is used up after the third.
    EXPECT_EQ(steps, (std::vector<std::string>{"take", "send t0", "take", "wait", "send t100", "take", "wait",
                                               "send t200", "wait"}));
    EXPECT_EQ(progress.position(), 250u);
}

// A memory file's records, counted when it was read and built while they go up: the same chunks,
// progress and ends as records held whole.
TEST(GroupUploadTest, AMemoryImageGoesUpInChunksOfItsCountAndEndsBetweenThem) {
    std::vector<std::tuple<std::string, std::string, std::string>> stored;
    for (int i = 0; i < 45; ++i) stored.emplace_back("s" + std::to_string(i), "译" + std::to_string(i), "");
    // The image is shared because the records are built from it only while they go up. The reader
    // gets the owner along with the bytes, so the text can stay alive as long as the records need
    // it.
    const auto image = std::make_shared<const std::string>(memory_image(1, 2, stored));
    struct Case {
        const char* name;
        std::size_t refuse_at;
        bool stop;
        std::vector<std::size_t> counts;
        std::string result;
    };
    // The refused and the stopped upload both end after one chunk of 20 and differ only in the
    // text they return.
    const Case cases[] = {
        {"whole", SIZE_MAX, false, {20, 20, 5}, ""},
        {"refused", 1, false, {20}, "上传术语出错。"},
        {"stopped", SIZE_MAX, true, {20}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUploadRecords<TM_TRANSFER_RECORD> records;
        ASSERT_EQ(read_memory_upload(*image, image, {1, 2, 42, false, {}}, records), "");
        CTaskProgress progress;
        CHUNK_LOG log{{}, c.refuse_at, c.stop ? &progress : nullptr};
        EXPECT_EQ(upload_records(records, log.sender(), progress), c.result);
        EXPECT_EQ(log.counts, c.counts);
        // The total is the full 45 even when the upload ends early, since the count is known from
        // reading the file.
        EXPECT_EQ(progress.total(), 45u);
        // One accepted chunk means the upload ended early, and then the position is at its 20
        // records.
        EXPECT_EQ(progress.position(), c.counts.size() == 1 ? 20u : 45u);
    }
}

TEST(GroupUploadTest, ChunksHoldTheRecordsInTheServersLayout) {
    // The arguments are the first record and how many to take, so the chunk starts with the second
    // term.
    const std::string terms = upload_chunk(fixture_terms, 1, 2);
    // After the count, each text has its length in front. Line ends therefore go up as they are,
    // without the quoting that CSV needs.
    EXPECT_EQ(terms, u16(2) + u16(0) + u32(99) + short_text("line") + short_text("first\nsecond") + short_text("") +
                         u16(term_transfer_confirmed) + u32(43) + short_text("crlf") + short_text("a\r\nb") +
                         short_text("n"));
    const auto records = numbered_records(2);
    EXPECT_EQ(upload_chunk(records, 0, 1), u16(1) + tm_body(records[0]));
}

// Against the store: what goes up comes down again, every block of it.
class GroupTransferStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Role 3 is enough here: a reviewer may upload confirmed terms, which the first test needs
        // and a translator may not do.
        peer_ = start_group_peer({"--member", "alice:42:3", "--store", "--group", "9:组"});
        directory_.address = peer_address(*peer_);
        registry_ = std::make_unique<CCorperativeServerRegistry>(directory_.directory(), short_group_timing());
        client_ = std::make_unique<CProjectGroupClient>(*registry_, [] {
            return GROUP_BINDING{"team", "", "组", 1, 2, 0x3000};
        });
        ASSERT_EQ(client_->ensure_attached(), "");
        // Alice's record is fetched up front, so that her name is known for the creator column and
        // can be turned back into 42 when the file is read.
        ASSERT_TRUE(client_->request_user_info(42));
    }

    UPLOAD_CONTEXT reviewer() const {
        // The name lookup goes through this fixture's client, so the context must not be used
        // after the test.
        return {1, 2, 42, true, [this](std::string_view name) { return client_->find_user_id(name); }};
    }

    // As the members are destroyed from the last to the first, the client goes before the registry
    // it refers to.
    TEST_DIRECTORY directory_;
    std::unique_ptr<qelt::testing::CPeerProcess> peer_;
    std::unique_ptr<CCorperativeServerRegistry> registry_;
    std::unique_ptr<CProjectGroupClient> client_;
    testing::TempDir dir_;
};

TEST_F(GroupTransferStoreTest, TermsComeDownInBlocksOfAHundredAndReadBackTheSame) {
    auto terms = numbered_terms(250);
    // The line feed, comma and quotes would break the line apart if the writer did not quote the
    // field or the reader did not undo it.
    terms[7].target = "two\nlines, \"quoted\"";
    // One confirmed term shows that the flag survives the way through the server and the file.
    terms[8].flags = term_transfer_confirmed;
    CTaskProgress up;
    ASSERT_EQ(upload_records(terms, [this](std::string_view chunk) { return client_->upload_term_later(chunk); }, up), "");

    CTaskProgress down;
    down.set_total(250);
    const auto file = dir_ / "terms.csv";
    ASSERT_EQ(download_to_csv(file, term_block_fetcher(*client_, 0, 0), term_download_texts, down), "");
    EXPECT_EQ(down.position(), 250u);
    std::vector<TERM_TRANSFER_RECORD> back;
    // The downloaded file is read by the reader for uploads, so the comparison covers both
    // directions of the format in every field.
    read_term_csv_upload(testing::read_file_bytes(file), reviewer(), back);
    EXPECT_EQ(back, terms);
}

TEST_F(GroupTransferStoreTest, MemoryBlocksFollowTheServersPositionWithoutSkippingRecords) {
    // 45 records go up as 20, 20 and 5, so the store is filled by more than one chunk.
    const auto records = numbered_records(45);
    CTaskProgress up;
    ASSERT_EQ(upload_records(records, [this](std::string_view chunk) { return client_->upload_tm_record_later(chunk); }, up),
              "");
    CTaskProgress down;
    const auto file = dir_ / "memory.csv";
    ASSERT_EQ(download_to_csv(file, memory_block_fetcher(*client_, 0, 0), memory_download_texts, down), "");
    std::vector<TM_TRANSFER_RECORD> back;
    read_memory_csv_upload(testing::read_file_bytes(file), reviewer(), back);
    // Equality of the whole list rules out a record skipped or repeated where one block ends and
    // the next begins.
    EXPECT_EQ(back, records);
}

}  // namespace
}  // namespace qelt::server
