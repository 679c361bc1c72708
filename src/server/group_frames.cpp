/*
 * Builds and reads the byte layouts exchanged with a group server. The handshake pair works with a
 * key summed from the token: the client sends its server name enciphered, and accepts a reply only
 * if its own account name comes back enciphered under the same key. Requests and replies share one
 * payload header, from which a common key matches them up. The readers of body items work on a
 * copy of the caller's reader and assign it back at the end, so a failed read changes neither the
 * position nor the output.
 */
#include "server/group_frames.h"

#include "base/des.h"

namespace qelt::server {

namespace {

// Goes from the highest byte down, so the first byte ends up lowest: 01 02 00 00 gives 0x0201, or
// 513. Nothing is checked here, so callers must make sure that four bytes exist from `at` on.
std::uint32_t u32_at(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// `text` zero-padded to whole 8-byte blocks (nothing for an empty text) and enciphered.
std::string enciphered_blocks(std::string_view text, const GROUP_KEY& key) {
    std::string blocks(text);
    // Rounds up to the next multiple of 8: 9 bytes become 16, while 8 stay 8 and get no extra
    // block.
    blocks.resize((text.size() + 7) / 8 * 8, '\0');
    encrypt_blocks(reinterpret_cast<std::uint8_t*>(blocks.data()), blocks.size(), key.data());
    return blocks;
}

// The size must be a multiple of 8, which read_handshake_reply checks first. Without a zero byte,
// find gives npos and the whole text is kept, as when the text fills its last block exactly.
std::string deciphered_up_to_zero(std::string_view blocks, const GROUP_KEY& key) {
    std::string plain(blocks);
    decrypt_blocks(reinterpret_cast<std::uint8_t*>(plain.data()), plain.size(), key.data());
    return plain.substr(0, plain.find('\0'));
}

}  // namespace

// Sums wrap at 256. For the token "ABCDEFGHI" the ninth byte falls on index 0 again, so key[0] is
// 0x41 + 0x49 = 0x8A.
GROUP_KEY derive_group_key(std::string_view token) {
    GROUP_KEY key{};
    for (std::size_t i = 0; i < token.size(); ++i)
        key[i % 8] = static_cast<std::uint8_t>(key[i % 8] + static_cast<std::uint8_t>(token[i]));
    return key;
}

std::string group_handshake_message(std::string_view account, std::string_view server_name, const GROUP_KEY& key) {
    std::string body(account);
    // The account carries no length of its own, so this zero byte marks where it ends and the
    // version begins.
    body += '\0';
    append_u32(body, group_client_version);
    body += enciphered_blocks(server_name, key);
    return group_frame(body);
}

// Zero is refused here, although group_frame can produce a frame of length zero.
bool is_handshake_reply_length(std::uint32_t length) { return length >= 1 && length <= 256; }

HANDSHAKE_RESULT read_handshake_reply(std::string_view body, const GROUP_KEY& key, std::string_view account) {
    // Starts out as a failure, so every early return below reports one unless a more exact text
    // has replaced it.
    HANDSHAKE_RESULT result{std::string(group_unreachable_text)};
    // Two id words take 8 bytes, so a body this short has no room for an enciphered block and can
    // only be one of the status codes.
    if (body.size() <= 8) {
        if (body == "407\n") result.error = group_not_member_text;
        if (body == "408\n") result.error = group_signed_out_text;
        return result;
    }
    // The two words are 8 bytes themselves, so testing the whole body also tests the blocks after
    // them: 16 and 24 bytes pass, 20 does not.
    if (body.size() % 8 != 0) return result;
    result.has_ids = true;
    result.server_word = u32_at(body, 0);
    result.user_id = u32_at(body, 4);
    if (deciphered_up_to_zero(body.substr(8), key) == account) result.error.clear();
    return result;
}

std::string group_frame(std::string_view payload) {
    std::string frame;
    frame.reserve(4 + payload.size());
    // The prefix counts the payload only, not its own four bytes.
    append_u32(frame, static_cast<std::uint32_t>(payload.size()));
    frame += payload;
    return frame;
}

std::string group_request_frame(std::uint32_t context, std::uint32_t sequence, std::string_view body) {
    std::string frame;
    frame.reserve(12 + body.size());
    // The 8 stands for context and sequence: a 5-byte body gives a length of 13 and a frame of 17
    // bytes.
    append_u32(frame, static_cast<std::uint32_t>(8 + body.size()));
    append_u32(frame, context);
    // A sequence that has counted into bit 31 would otherwise make the request look like a reply
    // to is_group_reply.
    append_u32(frame, sequence & ~group_reply_bit);
    frame += body;
    return frame;
}

// The payload must have at least 8 bytes. Context 7 with sequence 5, or with 0x80000005 in the
// reply, gives 0x0000000500000007 both times.
std::uint64_t group_payload_key(std::string_view payload) {
    // The widening comes before the shift, since shifting a 32-bit value by 32 is undefined.
    return u32_at(payload, 0) | (static_cast<std::uint64_t>(u32_at(payload, 4) & ~group_reply_bit) << 32);
}

// The size test must stay first, because u32_at reads without checking.
bool is_group_reply(std::string_view payload) { return payload.size() >= 8 && (u32_at(payload, 4) & group_reply_bit) != 0; }

void write_string_list(std::string& body, const std::vector<std::string>& strings) {
    append_u32(body, static_cast<std::uint32_t>(strings.size()));
    for (const std::string& text : strings) append_sized_bytes(body, text);
}

bool read_sized_string(BINARY_READER& reader, std::string& text, std::uint32_t max_length) {
    BINARY_READER attempt = reader;
    std::uint32_t length = 0;
    std::string_view bytes;
    // The length is held against the limit before any text bytes are requested.
    if (!attempt.read_u32(length) || length > max_length || !attempt.read_bytes(length, bytes)) return false;
    text.assign(bytes);
    reader = attempt;
    return true;
}

bool read_string_list(BINARY_READER& reader, std::vector<std::string>& strings, std::uint32_t max_count,
                      std::uint32_t max_length) {
    BINARY_READER attempt = reader;
    std::uint32_t count = 0;
    if (!attempt.read_u32(count) || count > max_count) return false;
    // Sized from the peer's count, which is why max_count has to be tested first.
    std::vector<std::string> read(count);
    for (std::string& text : read)
        if (!read_sized_string(attempt, text, max_length)) return false;
    strings = std::move(read);
    reader = attempt;
    return true;
}

bool read_u32_array(BINARY_READER& reader, std::vector<std::uint32_t>& values, std::uint32_t max_count) {
    BINARY_READER attempt = reader;
    std::uint32_t count = 0;
    // Dividing what remains avoids a product that could overflow: 10 bytes left hold 2 values, so
    // a count of 3 is refused.
    if (!attempt.read_u32(count) || count > max_count || attempt.remaining() / 4 < count) return false;
    std::vector<std::uint32_t> read(count);
    // The results can be ignored, since the check above has shown that all the values are there.
    for (std::uint32_t& value : read) attempt.read_u32(value);
    values = std::move(read);
    reader = attempt;
    return true;
}

bool read_u32_pair_array(BINARY_READER& reader, std::vector<std::pair<std::uint32_t, std::uint32_t>>& values,
                         std::uint32_t max_count) {
    BINARY_READER attempt = reader;
    std::uint32_t count = 0;
    // Each pair takes 8 bytes, so with 20 bytes left a count of 2 passes and 3 fails.
    if (!attempt.read_u32(count) || count > max_count || attempt.remaining() / 8 < count) return false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> read(count);
    for (auto& [first, second] : read) {
        attempt.read_u32(first);
        attempt.read_u32(second);
    }
    values = std::move(read);
    reader = attempt;
    return true;
}

}  // namespace qelt::server
