/*
 * Checks the byte layout of the group protocol: key folding, the handshake message and its
 * replies, request and reply payloads, and the list and string readers. Expected bytes are built
 * with `u32` from group_peer.h and the local `bytes`, so that a mismatch shows up against literal
 * wire content rather than against the code under test. The handshake tests share one constant
 * key, `test_key`. The reader tests feed hand-built bodies through a `BINARY_READER` and look at
 * the return value, the output and, for the limit cases, how much of the body is left.
 */
#include "server/group_frames.h"

#include "group_peer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt::server {
namespace {

// Turns pairs of hex digits into raw bytes, so "0205" gives the two bytes 02 05. An odd last digit
// is dropped because the loop needs a whole pair, and `std::stoi` throws if a pair doesn't begin
// with a hex digit.
std::string bytes(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}


// The token "0123456789" folds into the key 68 6a 32 33 34 35 36 37 ('0'+'8', '1'+'9', '2'..'7').
// The enciphered blocks come from
//   printf 'team\0\0\0\0' | openssl enc -des-ecb -provider legacy -provider default -K 686a323334353637 -nopad
// and likewise for "teamwork", "teamwork1" (padded to 16) and "alice" (padded to 8).
const GROUP_KEY test_key = derive_group_key("0123456789");

// In the wrapping case the ninth byte (index 8) lands on place 0 again: 0xff + 0x02 = 0x101, kept
// as 0x01. The string is given its length, 9, since the zeros inside would otherwise end it after
// one byte.
TEST(GroupFramesTest, TheKeyAddsEveryTokenByteAtItsPlaceModuloEight) {
    EXPECT_EQ(test_key, (GROUP_KEY{0x68, 0x6a, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37}));
    EXPECT_EQ(derive_group_key(""), GROUP_KEY{});
    // Sums wrap at 256.
    EXPECT_EQ(derive_group_key(std::string("\xff\0\0\0\0\0\0\0\x02", 9))[0], 0x01);
}

TEST(GroupFramesTest, TheHandshakeMessageCarriesAccountVersionAndEncipheredName) {
    struct Case {
        std::string account;
        std::string server_name;
        std::string expected_body;
    };
    // A name of exactly eight bytes takes one block with no extra padding block, and a ninth byte
    // adds a second. Each block is enciphered on its own, so "teamwork1" starts with the same
    // eight bytes as "teamwork".
    const std::vector<Case> cases = {
        {"alice", "team", "alice" + std::string(1, '\0') + bytes("02052520") + bytes("17b3db1f150e9d65")},
        {"alice", "teamwork", "alice" + std::string(1, '\0') + bytes("02052520") + bytes("e31dd89314abbf35")},
        {"alice", "teamwork1", "alice" + std::string(1, '\0') + bytes("02052520") +
                                   bytes("e31dd89314abbf354fa8a3b397fdd77f")},
        // No name, no block: the length is the account's plus five.
        {"alice", "", "alice" + std::string(1, '\0') + bytes("02052520")},
        // An empty account still sends its terminator and the version.
        {"", "team", std::string(1, '\0') + bytes("02052520") + bytes("17b3db1f150e9d65")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account + "/" + c.server_name);
        // The length in front counts the body without itself: for alice and "team" it is 5 + 1 + 4
        // + 8 = 18, in a message of 22 bytes.
        EXPECT_EQ(group_handshake_message(c.account, c.server_name, test_key), u32(static_cast<std::uint32_t>(c.expected_body.size())) + c.expected_body);
    }
}

TEST(GroupFramesTest, HandshakeRepliesAreJudgedByTheirBytes) {
    // Two plain words, then the account "alice" enciphered in one block: 16 bytes in all.
    const std::string accept = u32(0x5157) + u32(42) + bytes("1814ef8b3c3aba50");
    std::string changed = accept;
    // Index 9 is the second byte of the enciphered block, past the two words, so the ids stay
    // readable while the account no longer matches.
    changed[9] = static_cast<char>(changed[9] ^ 1);
    struct Case {
        std::string name;
        std::string body;
        std::string_view error;
        bool has_ids;
    };
    // `has_ids` is separate from success: a reply of the right shape yields its ids even when the
    // account check fails. Eight bytes hold the two words but no block, and 17 bytes are no whole
    // number of blocks, so neither yields ids.
    const std::vector<Case> cases = {
        {"accepted", accept, "", true},
        {"account byte changed", changed, group_unreachable_text, true},
        {"407", "407\n", group_not_member_text, false},
        {"408", "408\n", group_signed_out_text, false},
        {"407 without line feed", "407", group_unreachable_text, false},
        {"other short reply", "200\n", group_unreachable_text, false},
        {"eight bytes", std::string(8, 'x'), group_unreachable_text, false},
        {"not whole blocks", accept + "x", group_unreachable_text, false},
        // A longer account check than the account: the deciphered bytes differ.
        {"other account", u32(1) + u32(2) + bytes("e31dd89314abbf35"), group_unreachable_text, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HANDSHAKE_RESULT result = read_handshake_reply(c.body, test_key, "alice");
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.has_ids, c.has_ids);
        // That case carries the ids 1 and 2, not the ones compared here.
        if (c.has_ids && c.name != "other account") {
            EXPECT_EQ(result.server_word, 0x5157u);
            EXPECT_EQ(result.user_id, 42u);
        }
    }
    EXPECT_FALSE(is_handshake_reply_length(0));
    EXPECT_TRUE(is_handshake_reply_length(1));
    EXPECT_TRUE(is_handshake_reply_length(256));
    EXPECT_FALSE(is_handshake_reply_length(257));
}

TEST(GroupFramesTest, RequestPayloadsCarryContextAndSequenceBeforeTheBody) {
    // The sequence is passed with bit 31 set and must go out as 3, because that bit marks replies.
    const std::string frame = group_request_frame(7, 0x80000003u, "get_group_list\n");
    const std::string payload = frame.substr(4);
    EXPECT_EQ(payload, bytes("07000000") + bytes("03000000") + "get_group_list\n");
    EXPECT_EQ(payload.size(), 8 + std::string_view("get_group_list\n").size());
    EXPECT_EQ(frame, group_frame(payload));
    EXPECT_EQ(group_frame(payload), u32(static_cast<std::uint32_t>(payload.size())) + payload);
    EXPECT_EQ(group_frame({}), std::string(4, '\0'));
    // The sequence fills the upper 32 bits and the context the lower.
    EXPECT_EQ(group_payload_key(payload), 0x0000000300000007ull);
    // The reply echoes both with bit 31 set; its key is the request's.
    const std::string reply = bytes("07000000") + bytes("03000080");
    EXPECT_TRUE(is_group_reply(reply));
    EXPECT_FALSE(is_group_reply(payload));
    // Seven bytes cannot hold both words.
    EXPECT_FALSE(is_group_reply("1234567"));
    EXPECT_EQ(group_payload_key(reply), group_payload_key(payload));
}

TEST(GroupFramesTest, StringListsRoundTripAndEmptyListsAreOneWord) {
    std::string body;
    write_string_list(body, {});
    EXPECT_EQ(body, u32(0));
    body.clear();
    // Lengths count bytes, not characters: the one Chinese character takes three. The limits 3 and
    // 3 below are therefore met exactly.
    write_string_list(body, {"ab", "", "中"});
    EXPECT_EQ(body, u32(3) + u32(2) + "ab" + u32(0) + u32(3) + "中");
    BINARY_READER reader(body);
    std::vector<std::string> read;
    ASSERT_TRUE(read_string_list(reader, read, 3, 3));
    EXPECT_EQ(read, (std::vector<std::string>{"ab", "", "中"}));
    EXPECT_EQ(reader.remaining(), 0u);
}

TEST(GroupFramesTest, ReadersRefuseCountsAndLengthsAboveTheirLimitsAndLeaveOutputAsItWas) {
    const std::string two_strings = u32(2) + u32(2) + "ab" + u32(3) + "cde";
    const std::string three_words = u32(3) + u32(1) + u32(2) + u32(3);
    const std::string two_pairs = u32(2) + u32(1) + u32(2) + u32(3) + u32(4);
    struct Case {
        std::string name;
        std::function<bool(BINARY_READER&)> read;
        bool ok;
    };
    // The cases write to these through references. For each output the accepted read comes first,
    // so a refused one that touched it would spoil the values compared after the loop. The
    // starting contents also show that an accepted read replaces what was there instead of
    // appending.
    std::vector<std::string> strings{"kept"};
    std::vector<std::uint32_t> words{99};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs{{9, 9}};
    std::string text = "kept";
    const std::vector<Case> cases = {
        {"list within limits", [&](BINARY_READER& r) { return read_string_list(r, strings, 2, 3); }, true},
        {"list count over", [&](BINARY_READER& r) { return read_string_list(r, strings, 1, 3); }, false},
        {"list length over", [&](BINARY_READER& r) { return read_string_list(r, strings, 2, 2); }, false},
        {"string at limit", [&](BINARY_READER& r) { return read_sized_string(r, text, 2); }, true},
        {"string over", [&](BINARY_READER& r) { return read_sized_string(r, text, 1); }, false},
        {"words at limit", [&](BINARY_READER& r) { return read_u32_array(r, words, 3); }, true},
        {"words one over", [&](BINARY_READER& r) { return read_u32_array(r, words, 2); }, false},
        {"pairs at limit", [&](BINARY_READER& r) { return read_u32_pair_array(r, pairs, 2); }, true},
        {"pairs one over", [&](BINARY_READER& r) { return read_u32_pair_array(r, pairs, 1); }, false},
    };
    // Matched to `cases` by index, so a new case needs its input at the same place.
    const std::vector<std::string> inputs = {two_strings, two_strings, two_strings, u32(2) + "ab", u32(2) + "ab",
                                             three_words, three_words, two_pairs, two_pairs};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        BINARY_READER reader(inputs[i]);
        EXPECT_EQ(cases[i].read(reader), cases[i].ok);
        // A refused read consumes nothing.
        EXPECT_EQ(reader.remaining(), cases[i].ok ? 0u : inputs[i].size());
    }
    EXPECT_EQ(strings, (std::vector<std::string>{"ab", "cde"}));
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(words, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(pairs, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 2}, {3, 4}}));
}

TEST(GroupFramesTest, ReadersRefuseCountsTheBodyCannotHold) {
    // A count within the caller's limit but beyond the bytes that follow never allocates for it.
    std::vector<std::uint32_t> words;
    // Claims 1000 words, below the limit of 4097, but only one follows.
    BINARY_READER short_words(u32(1000) + u32(1));
    EXPECT_FALSE(read_u32_array(short_words, words, 4097));
    std::vector<std::string> strings;
    // The second string lacks even its length.
    BINARY_READER short_list(u32(2) + u32(1) + "a");
    EXPECT_FALSE(read_string_list(short_list, strings, 10, 10));
    std::string text;
    BINARY_READER short_text(u32(5) + "abc");
    EXPECT_FALSE(read_sized_string(short_text, text, 10));
    // Two bytes are too few for the count itself.
    BINARY_READER no_count("ab");
    EXPECT_FALSE(read_u32_array(no_count, words, 10));
}

}  // namespace
}  // namespace qelt::server
