/*
 * Checks raw deflate and inflate from several sides: exact output bytes, round trips, damaged or
 * cut input, output limits, inflating in pieces and compressing in blocks. Most tests deflate a
 * text with the helpers below and inflate it again to compare. Two ways of inflating treat a short
 * stream differently: the whole-buffer call reports a data error, while the incremental inflater
 * reports that all is well so far, because more input could still come.
 */
#include "base/compression.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {
namespace {

std::vector<std::uint8_t> compressed_bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Passes no level, so it compresses at the default one.
std::vector<std::uint8_t> deflated_bytes(std::string_view text) {
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(deflate_buffer(out, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return out;
}

// Without a third argument the output is practically unlimited, which is what the tests that are
// not about the limit want.
int inflate_bytes(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& in,
                  std::size_t max_output = std::numeric_limits<std::size_t>::max()) {
    return inflate_raw(out, in.data(), in.size(), max_output);
}

// The stored settings depend on these exact bytes: zlib's default level, raw stream.
TEST(CompressionTest, DeflateGivesZlibsRawStream) {
    struct Case {
        std::string_view text;
        std::vector<std::uint8_t> stream;
    };
    const Case cases[] = {
        {"", {0x03, 0x00}},
        {"a", {0x4b, 0x04, 0x00}},
        {"{}", {0xab, 0xae, 0x05, 0x00}},
        {"hello hello hello", {0xcb, 0x48, 0xcd, 0xc9, 0xc9, 0x57, 0xc8, 0x40, 0x90, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(deflated_bytes(c.text), c.stream);
    }
}

TEST(CompressionTest, RoundTripsAcrossManyOutputSteps) {
    // A fixed seed makes the same text on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string text;
    // Four letters carry two bits each, so the text shrinks to no less than about 50000 bytes.
    // Both the compressed and the inflated side are then long enough to need many steps.
    for (int i = 0; i < 200000; ++i) text += static_cast<char>('a' + random() % 4);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(inflate_bytes(out, deflated_bytes(text)), inflate_ok);
    EXPECT_EQ(out, compressed_bytes_of(text));
}

TEST(CompressionTest, InflateRefusesWhatIsNotACompleteStream) {
    // The different letters at the end keep the stream from being one long repeat.
    const std::vector<std::uint8_t> whole = deflated_bytes(std::string(5000, 'q') + "tail");
    struct Case {
        const char* name;
        std::vector<std::uint8_t> input;
        int result;
    };
    const Case cases[] = {
        {"empty input", {}, inflate_data_error},
        {"cut before the final block ends", {whole.begin(), whole.end() - 3}, inflate_data_error},
        {"invalid block type", {0x07, 0x00}, inflate_data_error},
        {"stored block whose length check fails", {0x01, 0x05, 0x00, 0x00, 0x00}, inflate_data_error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand, so that the empty input can show that old contents are cleared even
        // when nothing is inflated.
        std::vector<std::uint8_t> out = {9, 9, 9};
        EXPECT_EQ(inflate_bytes(out, c.input), c.result);
        EXPECT_FALSE(inflate_raw_ok(out, c.input.data(), c.input.size()));
        // The contents are checked for empty input alone, because a stream that fails later keeps
        // what was inflated up to there.
        if (c.input.empty()) {
            EXPECT_TRUE(out.empty());
        }
    }
}

TEST(CompressionTest, WholeOutputStepsEndCleanly) {
    // The text fills whole steps of 16384 bytes exactly, so the output room runs out just as the
    // stream ends. A full step must not be mistaken for a stream that goes on.
    for (std::size_t size : {std::size_t{16384}, std::size_t{3 * 16384}}) {
        SCOPED_TRACE(size);
        std::string text(size, 'a');
        for (std::size_t i = 0; i < size; i += 7) text[i] = static_cast<char>('a' + i % 26);
        const std::vector<std::uint8_t> packed = deflated_bytes(text);
        // Earlier contents have to be replaced, not added to.
        std::vector<std::uint8_t> out = compressed_bytes_of("held before");
        EXPECT_TRUE(inflate_raw_ok(out, packed.data(), packed.size()));
        EXPECT_EQ(out, compressed_bytes_of(text));
    }
}

TEST(CompressionTest, DeflateRawOkPacksAtTheHighestLevel) {
    const std::vector<std::uint8_t> input = compressed_bytes_of(std::string(2000, 'x') + "definitions");
    std::vector<std::uint8_t> packed = {1, 2, 3};
    ASSERT_TRUE(deflate_raw_ok(packed, input));
    std::vector<std::uint8_t> level9;
    // The default level might pack this text differently, so the comparison asks for level 9
    // explicitly.
    ASSERT_TRUE(deflate_buffer(level9, input.data(), input.size(), 9));
    EXPECT_EQ(packed, level9);
    std::vector<std::uint8_t> back;
    EXPECT_TRUE(inflate_raw_ok(back, packed.data(), packed.size()));
    EXPECT_EQ(back, input);
    // Empty input still gives a valid stream. `back` held 2011 bytes before, so finding it empty
    // shows that it was cleared.
    EXPECT_TRUE(deflate_raw_ok(packed, {}));
    EXPECT_TRUE(inflate_raw_ok(back, packed.data(), packed.size()));
    EXPECT_TRUE(back.empty());
}

TEST(CompressionTest, FailureKeepsWhatWasInflatedBefore) {
    // A stored block of five bytes, then a cut in the next block's header.
    const std::vector<std::uint8_t> input = {0x00, 0x05, 0x00, 0xfa, 0xff, 'h', 'e', 'l', 'l', 'o'};
    std::vector<std::uint8_t> out;
    // The caller gets an error and the first five bytes together, so the status has to be looked
    // at before the output is used.
    EXPECT_EQ(inflate_bytes(out, input), inflate_data_error);
    EXPECT_EQ(out, compressed_bytes_of("hello"));
}

TEST(CompressionTest, BytesAfterTheStreamAreIgnored) {
    std::vector<std::uint8_t> input = deflated_bytes("payload");
    input.insert(input.end(), {0xde, 0xad, 0xbe, 0xef});
    std::vector<std::uint8_t> out;
    // The status is the same as without the extra bytes, so a caller cannot learn from it that
    // something followed the stream.
    EXPECT_EQ(inflate_bytes(out, input), inflate_ok);
    EXPECT_EQ(out, compressed_bytes_of("payload"));
}

TEST(CompressionTest, OutputLimitStopsABombEarly) {
    // 64 MiB of zeros deflate to about 64 KiB; the limit must stop long before that is inflated.
    const std::vector<std::uint8_t> bomb = deflated_bytes(std::string(64 << 20, '\0'));
    std::vector<std::uint8_t> out;
    EXPECT_EQ(inflate_bytes(out, bomb, 1000), inflate_too_long);
    // One byte beyond the limit is allowed for, enough to tell a longer stream from one that ends
    // exactly at the limit.
    EXPECT_LE(out.size(), 1001u);
}

TEST(CompressionTest, OutputLimitIsInclusive) {
    const std::string text(40000, 'z');
    const std::vector<std::uint8_t> input = deflated_bytes(text);
    std::vector<std::uint8_t> out;
    // A limit equal to the length still succeeds, and one byte less fails. A limit of 0 is met by
    // an empty stream.
    EXPECT_EQ(inflate_bytes(out, input, text.size()), inflate_ok);
    EXPECT_EQ(out.size(), text.size());
    EXPECT_EQ(inflate_bytes(out, input, text.size() - 1), inflate_too_long);
    EXPECT_EQ(inflate_bytes(out, deflated_bytes(""), 0), inflate_ok);
    EXPECT_TRUE(out.empty());
}

// Feeds the input `in_step` bytes at a time into outputs of `out_step` bytes; returns the last
// status and what was made.
int inflate_in_pieces(const std::vector<std::uint8_t>& in, std::size_t in_step, std::size_t out_step,
                      std::vector<std::uint8_t>& out) {
    // One inflater serves the whole loop because it carries the state of the stream from one piece
    // to the next.
    CRawInflater inflater;
    out.clear();
    std::vector<std::uint8_t> room(out_step);
    int status = inflate_ok;
    for (std::size_t fed = 0; status == inflate_ok;) {
        std::span<const std::uint8_t> input(in.data() + fed, std::min(in_step, in.size() - fed));
        std::span<std::uint8_t> output(room);
        // Both spans are moved forward by the call: afterwards `input` is what was not consumed
        // and `output` the room that was not filled.
        status = inflater.inflate_some(input, output);
        // Adds what was consumed, the size of the piece minus its rest. If 5 bytes of 7 are taken,
        // `fed` grows by 5 and the other 2 are offered again in the next round.
        fed += std::min(in_step, in.size() - fed) - input.size();
        // The filled part is at the front of the room, so its end is found by leaving out the
        // unfilled rest.
        out.insert(out.end(), room.begin(), room.end() - static_cast<std::ptrdiff_t>(output.size()));
        // No input left and nothing made: the stream stops short.
        if (status == inflate_ok && fed == in.size() && output.size() == room.size()) break;
    }
    // For a stream cut short this is still inflate_ok, so a caller must see inflate_stream_end
    // before treating the output as complete.
    return status;
}

TEST(CompressionTest, PieceByPieceInflatingGivesTheWholeStream) {
    std::mt19937 random(11);
    std::string text;
    for (int i = 0; i < 100000; ++i) text += static_cast<char>('a' + random() % 16);
    std::vector<std::uint8_t> whole = deflated_bytes(text);
    std::vector<std::uint8_t> with_tail = whole;
    with_tail.insert(with_tail.end(), {'x', 'y'});
    // Three bytes less than the whole, as in the whole-buffer test, but here the expected status
    // is inflate_ok.
    const std::vector<std::uint8_t> truncated(whole.begin(), whole.end() - 3);
    const std::vector<std::uint8_t> garbage = compressed_bytes_of("\xff\xff not deflate");
    struct Case {
        const char* name;
        // A reference, so the vectors above must outlive the table. They do, being locals of the
        // same test.
        const std::vector<std::uint8_t>& input;
        std::size_t in_step;
        std::size_t out_step;
        int status;
    };
    // One byte in and one out makes the inflater stop at every possible place, with input waiting
    // for room and room waiting for input. The step of 7 lets the stream end inside a piece that
    // also holds later bytes.
    const Case cases[] = {
        {"all at once", whole, whole.size(), text.size(), inflate_stream_end},
        {"a byte in, a byte out", whole, 1, 1, inflate_stream_end},
        {"bytes after the end", with_tail, 7, 4096, inflate_stream_end},
        {"cut short", truncated, 100, 4096, inflate_ok},
        {"not a stream", garbage, 4, 64, inflate_data_error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> out;
        EXPECT_EQ(inflate_in_pieces(c.input, c.in_step, c.out_step, out), c.status);
        // The cut and the invalid streams give no complete text to compare.
        if (c.status == inflate_stream_end) {
            EXPECT_EQ(out, compressed_bytes_of(text));
        }
    }
}

// A random kilobyte repeated: cheap for one stream, and for blocks only when each block takes the
// window before it as its dictionary.
std::string repeated_random_kilobyte(std::size_t length) {
    // Random bytes cannot be shortened by themselves, so the savings come from the repeats, which
    // lie 1024 bytes apart and well within deflate's 32 KiB window.
    std::mt19937 random(5);
    std::string chunk;
    for (int i = 0; i < 1024; ++i) chunk += static_cast<char>(random());
    std::string text;
    while (text.size() < length) text += chunk;
    text.resize(length);
    return text;
}

TEST(CompressionTest, BlocksJoinIntoOneStreamAsSmallAsAWholeOne) {
    // Covers exact multiples of the block size, a last block of a single byte and a last block of
    // an odd length.
    const std::size_t lengths[] = {2 * deflate_block_size, 2 * deflate_block_size + 1, 3 * deflate_block_size,
                                   5 * deflate_block_size + 12345};
    for (const std::size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::string text = repeated_random_kilobyte(length);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        std::vector<std::uint8_t> whole;
        std::vector<std::uint8_t> blocks;
        ASSERT_TRUE(deflate_buffer(whole, bytes, text.size()));
        ASSERT_TRUE(deflate_buffer_in_blocks(blocks, bytes, text.size()));
        // Rounds up, so 2 * deflate_block_size + 1 counts as three blocks.
        const std::size_t block_count = (length + deflate_block_size - 1) / deflate_block_size;
        // Each block may cost 64 bytes for being joined to the next. A block that started without
        // the window before it would have to store the random kilobyte again, about 1024 bytes,
        // and break this bound.
        EXPECT_LE(blocks.size(), whole.size() + 64 * block_count);

        std::vector<std::uint8_t> out;
        // Expecting inflate_stream_end here means the joined blocks form one stream, with nothing
        // ending it before the full length is made.
        EXPECT_EQ(inflate_in_pieces(blocks, blocks.size(), length, out), inflate_stream_end);
        EXPECT_EQ(out, compressed_bytes_of(text));
        // The stream ends with its last byte, not at the end of an earlier block.
        const std::vector<std::uint8_t> cut(blocks.begin(), blocks.end() - 1);
        EXPECT_NE(inflate_bytes(out, cut), inflate_ok);
    }
}

TEST(CompressionTest, BlocksOfASmallInputAreTheWholeStream) {
    const std::string text = repeated_random_kilobyte(20000) + "end";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::vector<std::uint8_t> blocks;
    // Both calls must use the same level, since the 20003 bytes are expected to give identical
    // streams and not just the same text after inflating.
    ASSERT_TRUE(deflate_buffer_in_blocks(blocks, bytes, text.size(), 9));
    std::vector<std::uint8_t> whole;
    ASSERT_TRUE(deflate_buffer(whole, bytes, text.size(), 9));
    EXPECT_EQ(blocks, whole);
}

}  // namespace
}  // namespace qelt
