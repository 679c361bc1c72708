#pragma once
// The bytes a group server and its clients exchange: the keyed handshake, the length-prefixed
// frames with their context and sequence header, and the little-endian codecs of request and
// reply bodies. Everything here is pure, so the connection and the fuzzers share one reading of
// the wire, and every count or length from the peer is checked before it is used.

#include "base/binary_io.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelt::server {

using GROUP_KEY = std::array<std::uint8_t, 8>;

// Largest payload the reader takes; a longer frame ends the connection.
inline constexpr std::uint32_t max_group_payload = 0x80000;
// The program version the handshake announces.
inline constexpr std::uint32_t group_client_version = 0x20250502;
// Bit 31 of a payload's second word marks a reply.
inline constexpr std::uint32_t group_reply_bit = 0x80000000u;

inline constexpr std::string_view group_unreachable_text = "无法连接服务器。";
inline constexpr std::string_view group_not_member_text = "当前用户不是协同服务器的成员。";
inline constexpr std::string_view group_signed_out_text = "当前用户未登录。";

// The handshake key: eight zero bytes to which each token byte is added at (index mod 8).
GROUP_KEY derive_group_key(std::string_view token);

// The client's handshake message with its length prefix: account, a zero byte, the version and
// the server name zero-padded to whole 8-byte blocks and enciphered.
std::string group_handshake_message(std::string_view account, std::string_view server_name, const GROUP_KEY& key);

// A reply length the client reads: 1 to 256.
bool is_handshake_reply_length(std::uint32_t length);

struct HANDSHAKE_RESULT {
    std::string error;  // empty when the server proved it holds the key
    bool has_ids = false;
    std::uint32_t server_word = 0;
    std::uint32_t user_id = 0;
};

// Judges the reply body (without its length prefix): "407\n", "408\n", or two words and the
// account enciphered in whole blocks. The ids are taken whenever the body is long enough, even
// when the account check then fails.
HANDSHAKE_RESULT read_handshake_reply(std::string_view body, const GROUP_KEY& key, std::string_view account);

// `payload` with its u32 length in front; a zero-length frame is a keep-alive.
std::string group_frame(std::string_view payload);
// A whole request frame: the length, then the payload of context, sequence with bit 31 cleared,
// and body, built in one piece so that it can go out in one write.
std::string group_request_frame(std::uint32_t context, std::uint32_t sequence, std::string_view body);
// The key a reply is matched by: context in the low half, the sequence (bit 31 cleared) in the
// high half. The request key is the same function of the request payload.
std::uint64_t group_payload_key(std::string_view payload);
bool is_group_reply(std::string_view payload);

// Body codecs. Readers take from the front of `reader`, check each count or length against the
// caller's limit before reading on, and fill their output only once the whole item has been
// read. Strings in bodies are u32 length and UTF-8.
void write_string_list(std::string& body, const std::vector<std::string>& strings);
bool read_sized_string(BINARY_READER& reader, std::string& text, std::uint32_t max_length);
bool read_string_list(BINARY_READER& reader, std::vector<std::string>& strings, std::uint32_t max_count,
                      std::uint32_t max_length);
bool read_u32_array(BINARY_READER& reader, std::vector<std::uint32_t>& values, std::uint32_t max_count);
bool read_u32_pair_array(BINARY_READER& reader, std::vector<std::pair<std::uint32_t, std::uint32_t>>& values,
                         std::uint32_t max_count);

}  // namespace qelt::server
