#pragma once
// The pure parts of the account server's line protocol: number reading as the server writes
// numbers, the sign-in answer, how the bytes of one reply are gathered into a text line or a
// framed body, and the framing itself. No sockets here, so every rule is tested on bytes alone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qelt::server {

// Reads an unsigned number the way strtoul does with a 32-bit result: leading white space, an
// optional sign, for base 16 an optional "0x", then digits up to the first byte that is not one.
// None when there is no digit or the digits do not fit in 32 bits; a minus sign negates modulo 2^32.
std::optional<std::uint32_t> parse_unsigned_prefix(std::string_view text, int base);

// The 8-byte key of one sign-in: the challenge combined with each of the two shared constants,
// each half little-endian.
std::array<std::uint8_t, 8> sign_in_key(std::uint32_t challenge, std::uint32_t mask_low, std::uint32_t mask_high);

// The second line of the sign-in: the password padded with zero bytes to whole 8-byte blocks,
// enciphered under the key, as lowercase hexadecimal digits and a line feed.
std::string sign_in_answer_line(std::string_view password, std::uint32_t challenge, std::uint32_t mask_low,
                                std::uint32_t mask_high);

// True when an account name can go out on the command line as it is: not empty and free of
// bytes 0x00 to 0x20, which would end the line or the command's word early.
bool is_valid_account_name(std::string_view name);

// A copy with every byte 0x00 to 0x20 replaced by "_", so an argument stays one word of one line.
std::string replace_blanks(std::string_view text);

// The framed reply that carries `body` (at most max_frame_body bytes): 02, the length in two
// seven-bit halves, the check byte, 0A, then the body.
inline constexpr std::size_t frame_header_size = 5;
inline constexpr std::size_t max_frame_body = 0x3FFF;
std::string frame_reply(std::string_view body);

// Gathers the bytes of one reply as reads deliver them. The first read collects a line (up to its
// line feed, at most `line_limit` bytes); when that line is the header of a framed reply, the
// rest of the body follows in further reads. Bytes of the same read after the line feed stay in
// a text reply, and bytes after a framed body are dropped: that is how the server's replies are
// read, one read at a time.
class CReplyAssembler {
public:
    enum class STATE {
        reading_line,  // more bytes are wanted for the line
        reading_body,  // the header is complete; more body bytes are wanted
        complete,      // reply() holds the reply
        damaged,       // a framed reply with a wrong check byte: the reply is empty, the connection is to be closed
        overlong,      // line_limit bytes hold no line feed
    };

    // With `framed` false the line is taken as it is (the sign-in lines are never framed).
    explicit CReplyAssembler(std::size_t line_limit, bool framed = true);

    // How many bytes the next read may take: a line never grows past its limit, and a body read
    // takes no byte beyond the body.
    std::size_t room() const;
    // Takes the bytes of one read (at most room()) and says what is known now.
    STATE add(std::string_view bytes);
    STATE state() const { return state_; }
    // True after the header: the body reads get a deadline of their own.
    bool in_body() const { return state_ == STATE::reading_body; }
    std::string& reply() { return reply_; }

private:
    bool line_is_complete() const;
    STATE finish_line();

    std::size_t line_limit_;
    bool framed_;
    STATE state_ = STATE::reading_line;
    std::string line_;
    std::string reply_;
    std::size_t body_length_ = 0;
};

}  // namespace qelt::server
