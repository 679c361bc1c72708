/*
 * Encodes and decodes the bytes exchanged with the account server, without touching a socket. For
 * the sign-in it parses numbers, derives a key from the challenge and enciphers the password into
 * a line of hexadecimal digits. For replies, CReplyAssembler is fed received bytes through add()
 * and moves from reading a line to either a finished text line or a framed body; room() tells the
 * reader how much it may still deliver. frame_reply builds the same frame that the assembler takes
 * apart.
 */
#include "server/account_protocol.h"

#include "base/des.h"

#include <algorithm>
#include <vector>

namespace qelt::server {

namespace {

constexpr char frame_start = 0x02;
constexpr char line_feed = 0x0A;

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // Larger than any base up to 36, so a character that is no digit ends the number.
    return 99;
}

// Shifting fixes the order, lowest byte first, whatever the machine's own: 0x01020304 becomes 04
// 03 02 01.
void put_le32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

// Skips leading white space, takes an optional sign and stops at the first character that is no
// digit: "12ab" in base 10 gives 12. No digits, or a value above 32 bits, gives nothing.
std::optional<std::uint32_t> parse_unsigned_prefix(std::string_view text, int base) {
    std::size_t i = 0;
    while (i < text.size() && is_c_space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // "0x" counts as a prefix only when a hexadecimal digit follows it; otherwise the "0" alone is the number.
    if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        digit_value(text[i + 2]) < 16)
        i += 2;
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && digit_value(text[i]) < base; ++i, ++digits) {
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit_value(text[i]));
        // Checked after every digit, so the 64-bit value cannot overflow itself however long the
        // text is.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    if (digits == 0) return std::nullopt;
    const auto result = static_cast<std::uint32_t>(value);
    // A minus sign wraps modulo 2^32: "-1" gives 4294967295.
    return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

// Both halves come from the same challenge: challenge 1 with masks 2 and 4 gives 03 00 00 00 05 00
// 00 00.
std::array<std::uint8_t, 8> sign_in_key(std::uint32_t challenge, std::uint32_t mask_low, std::uint32_t mask_high) {
    std::array<std::uint8_t, 8> key{};
    put_le32(key.data(), challenge ^ mask_low);
    put_le32(key.data() + 4, challenge ^ mask_high);
    return key;
}

std::string sign_in_answer_line(std::string_view password, std::uint32_t challenge, std::uint32_t mask_low,
                                std::uint32_t mask_high) {
    std::vector<std::uint8_t> buffer(password.begin(), password.end());
    // Pads with zero bytes to whole 8-byte blocks: 10 characters become 16 bytes and thus 32
    // digits, while 8 stay 8. An empty password stays empty and yields just the line feed.
    buffer.resize((buffer.size() + 7) / 8 * 8, 0);
    const auto key = sign_in_key(challenge, mask_low, mask_high);
    encrypt_blocks(buffer.data(), buffer.size(), key.data());
    static constexpr char hex[] = "0123456789abcdef";
    std::string line;
    line.reserve(buffer.size() * 2 + 1);
    for (std::uint8_t byte : buffer) {
        line += hex[byte >> 4];
        line += hex[byte & 0x0F];
    }
    // The enciphered password is a secret of its own: wipe the working copy.
    std::fill(buffer.begin(), buffer.end(), 0);
    line += '\n';
    return line;
}

// The sign-in line takes the name unchanged, so a blank or line feed in it would break the line
// apart. The cast to unsigned keeps bytes from 0x80 up, as in UTF-8 names, from counting as
// negative and being refused.
bool is_valid_account_name(std::string_view name) {
    return !name.empty() &&
           std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

std::string replace_blanks(std::string_view text) {
    std::string copy(text);
    for (char& c : copy)
        if (static_cast<unsigned char>(c) <= 0x20) c = '_';
    return copy;
}

// A body longer than max_frame_body is cut. The length travels as two 7-bit parts, low part first,
// and the check byte makes the first four bytes add up to 0 modulo 256: length 300 gives 44 and 2,
// and the check byte 208.
std::string frame_reply(std::string_view body) {
    const std::size_t length = std::min(body.size(), max_frame_body);
    std::string frame(frame_header_size, '\0');
    frame[0] = frame_start;
    frame[1] = static_cast<char>(length & 0x7F);
    frame[2] = static_cast<char>((length >> 7) & 0x7F);
    frame[3] = static_cast<char>(0u - (0x02u + (length & 0x7F) + ((length >> 7) & 0x7F)));
    frame[4] = line_feed;
    frame.append(body.substr(0, length));
    return frame;
}

// The limit is raised to the header size if needed, since a shorter line could never hold a whole
// frame header.
CReplyAssembler::CReplyAssembler(std::size_t line_limit, bool framed)
    : line_limit_(std::max<std::size_t>(line_limit, frame_header_size)), framed_(framed) {}

std::size_t CReplyAssembler::room() const {
    switch (state_) {
    case STATE::reading_line:
        return line_limit_ - line_.size();
    case STATE::reading_body:
        return body_length_ - reply_.size();
    default:
        return 0;
    }
}

bool CReplyAssembler::line_is_complete() const {
    // A frame header is five bytes whatever they hold: its length bytes and check byte may be
    // 0x0A themselves, and a header cut after such a byte is not a line of its own.
    if (framed_ && !line_.empty() && line_[0] == frame_start) {
        if (line_.size() < frame_header_size) return false;
        if (line_[4] == line_feed) return true;
    }
    // Also reached by a line that starts with 0x02 but has no line feed as its fifth byte; it
    // counts as text.
    return line_.find(line_feed) != std::string::npos;
}

CReplyAssembler::STATE CReplyAssembler::finish_line() {
    const bool frame = framed_ && line_.size() >= frame_header_size && line_[0] == frame_start && line_[4] == line_feed;
    if (!frame) {
        reply_ = std::move(line_);
        // Takes off one line feed at most, so a lone line feed gives an empty reply.
        if (!reply_.empty() && reply_.back() == line_feed) reply_.pop_back();
        return state_ = STATE::complete;
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(line_[i]); };
    if (static_cast<unsigned char>(byte(0) + byte(1) + byte(2) + byte(3)) != 0) {
        reply_.clear();
        return state_ = STATE::damaged;
    }
    body_length_ = (byte(2) & 0x7Fu) * 128u + (byte(1) & 0x7Fu);
    // Body bytes that came along with the header are kept; an empty or fully received body
    // completes the reply at once.
    reply_.assign(line_, frame_header_size, body_length_);
    line_.clear();
    return state_ = reply_.size() == body_length_ ? STATE::complete : STATE::reading_body;
}

// Bytes beyond room() are dropped, and a finished assembler ignores further input, so each reply
// needs a new one.
CReplyAssembler::STATE CReplyAssembler::add(std::string_view bytes) {
    if (state_ == STATE::reading_body) {
        reply_.append(bytes.substr(0, room()));
        if (reply_.size() == body_length_) state_ = STATE::complete;
        return state_;
    }
    if (state_ != STATE::reading_line) return state_;
    line_.append(bytes.substr(0, room()));
    if (line_is_complete()) return finish_line();
    // Tested after completeness, so a line whose line feed is the last permitted byte still counts
    // as whole.
    if (line_.size() >= line_limit_) state_ = STATE::overlong;
    return state_;
}

}  // namespace qelt::server
