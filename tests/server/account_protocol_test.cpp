/*
 * Checks the parts of the account protocol that need no socket: reading numbers, making the
 * sign-in answer, vetting account names, and building and gathering reply frames. Expected bytes
 * are written out, so a change in the wire format shows up here first. For replies, frame_reply()
 * builds the input and assemble() passes it to a CReplyAssembler in pieces, as a reading loop
 * would. The assembler's state then tells whether the reply is whole, unfinished, damaged or too
 * long.
 */
#include "server/account_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt::server {
namespace {

TEST(AccountProtocolTest, NumbersAreReadAsStrtoulReadsThem) {
    struct Case {
        std::string text;
        int base;
        std::optional<std::uint32_t> value;
    };
    // A minus sign negates within 32 bits, so "-1" gives 0xFFFFFFFF, but a number that is itself
    // too large is refused instead of wrapped: hexadecimal 100000000 and decimal 4294967296 are
    // both 2^32. An empty optional means no usable number, which keeps "xyz" apart from "0xg" with
    // its real 0.
    const Case cases[] = {
        {"1a2B3c4D\n", 16, 0x1A2B3C4D},
        {"0x1a2b3c4d\n", 16, 0x1A2B3C4D},
        {"  \t0XfF", 16, 0xFF},
        {"0xg", 16, 0},            // "0" is the number, "x" ends it
        {"ffffffff", 16, 0xFFFFFFFF},
        {"100000000", 16, std::nullopt},  // does not fit in 32 bits
        {"-1", 16, 0xFFFFFFFF},
        {"+10", 16, 0x10},
        {"xyz", 16, std::nullopt},
        {"", 16, std::nullopt},
        {"\n", 16, std::nullopt},
        {"-", 16, std::nullopt},
        {"42abc", 10, 42},
        {"4294967295", 10, 0xFFFFFFFF},
        {"4294967296", 10, std::nullopt},
        {"abc", 10, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_unsigned_prefix(c.text, c.base), c.value);
    }
}

// The expected lines come from
//   printf 'secret12' | openssl enc -des-ecb -provider legacy -provider default -K c9a836131d6b84b2 -nopad
// (and "secret123" padded with seven zero bytes): the key of challenge 0x1234ABCD with the
// constants 0x01020304 and 0xA0B0C0D0.
TEST(AccountProtocolTest, SignInAnswerIsThePaddedPasswordEncipheredInHex) {
    // The challenge is combined with each constant by exclusive or, and the results are stored low
    // byte first: 0x1234ABCD ^ 0x01020304 = 0x1336A8C9 gives c9 a8 36 13, and 0x1234ABCD ^
    // 0xA0B0C0D0 = 0xB2846B1D gives 1d 6b 84 b2.
    const auto key = sign_in_key(0x1234ABCD, 0x01020304, 0xA0B0C0D0);
    EXPECT_EQ(key, (std::array<std::uint8_t, 8>{0xc9, 0xa8, 0x36, 0x13, 0x1d, 0x6b, 0x84, 0xb2}));
    // Eight bytes fill one block exactly and get no padding block, hence 16 hex digits. Nine bytes
    // take two blocks, and the first 16 digits repeat because ECB enciphers blocks independently.
    EXPECT_EQ(sign_in_answer_line("secret12", 0x1234ABCD, 0x01020304, 0xA0B0C0D0), "ef973d0259b73419\n");
    EXPECT_EQ(sign_in_answer_line("secret123", 0x1234ABCD, 0x01020304, 0xA0B0C0D0),
              "efea901af6e0e26fbb82c4ebec646c49\n");
}

TEST(AccountProtocolTest, AccountNamesWithBlanksOrControlBytesAreRefused) {
    EXPECT_TRUE(is_valid_account_name("alice"));
    EXPECT_TRUE(is_valid_account_name("张三"));
    // A line feed in a name would end the login line early and turn the rest into a line of its
    // own. The name with a zero byte needs its explicit length, since the literal would otherwise
    // stop at "a".
    for (const std::string& name : std::vector<std::string>{"", "a b", "a\nget_server_list", "a\r", std::string("a\0b", 3), "a\tb"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(is_valid_account_name(name));
    }
    EXPECT_EQ(replace_blanks(std::string("a b\nc\rd\0e\x7f", 10)), "a_b_c_d_e\x7f");
}

TEST(AccountProtocolTest, EmptyFrameIsPinned) {
    // The fourth byte brings the sum of the first four to 0 modulo 256: 02 + FE = 0x100 here, and
    // 02 + 2C + 02 + D0 = 0x100 for the 300 bytes below.
    EXPECT_EQ(frame_reply(""), std::string("\x02\x00\x00\xFE\x0A", 5));
    const std::string body(300, 'b');
    const std::string frame = frame_reply(body);
    EXPECT_EQ(frame.substr(0, 5), std::string("\x02\x2C\x02\xD0\x0A", 5));  // 300 = 2 * 128 + 44
    EXPECT_EQ(frame.substr(5), body);
}

struct ASSEMBLED {
    CReplyAssembler::STATE state;
    std::string reply;
};

// Feeds the segments as reads would deliver them, each cut to the room the assembler gives.
ASSEMBLED assemble(const std::vector<std::string>& segments, std::size_t limit = 1024, bool framed = true) {
    CReplyAssembler assembler(limit, framed);
    for (const std::string& segment : segments) {
        std::string_view rest = segment;
        // Stops once the assembler has left its reading states, so what remains of the segments is
        // dropped. While it is reading, room() must be above zero, or take would be 0 and the loop
        // would not end.
        while (!rest.empty() && (assembler.state() == CReplyAssembler::STATE::reading_line ||
                                 assembler.state() == CReplyAssembler::STATE::reading_body)) {
            const std::size_t take = std::min(rest.size(), assembler.room());
            assembler.add(rest.substr(0, take));
            rest.remove_prefix(take);
        }
    }
    return {assembler.state(), assembler.reply()};
}

TEST(AccountProtocolTest, RepliesAreGatheredFromTheirSegments) {
    using STATE = CReplyAssembler::STATE;
    const std::string body = "0123456789";  // its length byte is a line feed
    const std::string frame = frame_reply(body);
    std::string bad_check = frame;
    bad_check[3] = static_cast<char>(bad_check[3] + 1);
    struct Case {
        const char* name;
        std::vector<std::string> segments;
        STATE state;
        std::string reply;
    };
    // The header of the ten-byte body is 02 0A 00 F4 0A. Cut after two bytes it looks like a
    // finished text line, yet it must be held until the rest arrives. Eight bytes of the frame are
    // five of header and three of body, hence "012".
    const Case cases[] = {
        {"text line", {"200\n"}, STATE::complete, "200"},
        {"text line in pieces", {"2", "0", "0\n"}, STATE::complete, "200"},
        {"bytes after the line feed in the same read stay", {"200\nmore"}, STATE::complete, "200\nmore"},
        {"only the last line feed is removed", {"a\nb\n"}, STATE::complete, "a\nb"},
        {"empty frame", {std::string("\x02\x00\x00\xFE\x0A", 5)}, STATE::complete, ""},
        {"whole frame in one read, extra bytes dropped", {frame + "junk"}, STATE::complete, body},
        {"frame body in segments", {frame.substr(0, 7), frame.substr(7, 2), frame.substr(9)}, STATE::complete, body},
        {"frame header cut after a length byte that is a line feed", {frame.substr(0, 2), frame.substr(2)},
         STATE::complete, body},
        {"wrong check byte", {bad_check}, STATE::damaged, ""},
        {"frame body still missing", {frame.substr(0, 8)}, STATE::reading_body, body.substr(0, 3)},
        {"no line feed yet", {"abc"}, STATE::reading_line, ""},
        {"1024 bytes ending in a line feed", {std::string(1023, 'x') + "\n"}, STATE::complete, std::string(1023, 'x')},
        {"1025 bytes without a line feed", {std::string(1025, 'x')}, STATE::overlong, ""},
        {"0x02 that is not a frame header", {"\x02" "abcd\n"}, STATE::complete, "\x02" "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ASSEMBLED got = assemble(c.segments);
        EXPECT_EQ(got.state, c.state);
        // For an unfinished line or an overlong one the reply is left unchecked; the empty strings
        // in those rows are fillers.
        if (c.state == STATE::complete || c.state == STATE::damaged || c.state == STATE::reading_body) {
            EXPECT_EQ(got.reply, c.reply);
        }
    }
}

TEST(AccountProtocolTest, SignInLinesHaveTheirOwnLimitsAndNoFrames) {
    using STATE = CReplyAssembler::STATE;
    EXPECT_EQ(assemble({std::string(31, '1') + "\n"}, 32, false).state, STATE::complete);
    EXPECT_EQ(assemble({std::string(33, '1') + "\n"}, 32, false).state, STATE::overlong);
    EXPECT_EQ(assemble({std::string(129, 'r') + "\n"}, 128, false).state, STATE::overlong);
    // With frames switched off, the five header bytes are an ordinary line that loses its line
    // feed. The limits count that line feed: 31 digits and a line feed just fit into 32.
    const ASSEMBLED header_like = assemble({std::string("\x02\x00\x00\xFE\x0A", 5)}, 128, false);
    EXPECT_EQ(header_like.state, STATE::complete);
    EXPECT_EQ(header_like.reply, std::string("\x02\x00\x00\xFE", 4));
}

}  // namespace
}  // namespace qelt::server
