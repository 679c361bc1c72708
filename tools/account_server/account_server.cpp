/*
 * Plays the server end of a line-based sign-in protocol on the loopback address, with options that
 * replace, delay, split or cut short its answers. The accept loop starts one session coroutine for
 * each connection. A session reads a login line, sends a hexadecimal challenge, deciphers the
 * answer with a key made from that challenge, and then answers commands until the client leaves or
 * a set count is reached. Loop and sessions share one STATE, so a password changed in one session
 * holds for later sign-ins. Nothing moves unless the io_context is run.
 */
#include "account_server/account_server.h"

#include "online_service/http_server.h"

#include "base/compression.h"
#include "base/des.h"
#include "server/account_build_settings.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <random>
#include <vector>

namespace qelt::peers {

namespace asio = boost::asio;
using asio::ip::tcp;

// Held through a shared pointer by the server object, the accept loop and each session, so a
// session still running after the server object is gone keeps valid options and accounts. The
// acceptor is declared first and so takes the port before the options are moved into their member.
struct CAccountServer::STATE {
    STATE(asio::io_context& io, ACCOUNT_SERVER_OPTIONS o)
        : acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), o.port)), options(std::move(o)) {}
    tcp::acceptor acceptor;
    ACCOUNT_SERVER_OPTIONS options;
};

namespace {

// The lock keeps a line whole when sessions run on several threads, and endl flushes it so that a
// reader of the output sees it at once.
void record(std::string_view what, std::string_view bytes) {
    static std::mutex output;
    std::lock_guard lock(output);
    std::cout << what << ' ' << escape_bytes(bytes) << std::endl;
}

// A zero or negative time returns without touching a timer.
asio::awaitable<void> pause(std::chrono::milliseconds time) {
    if (time.count() <= 0) co_return;
    asio::steady_timer timer(co_await asio::this_coro::executor, time);
    co_await timer.async_wait(asio::use_awaitable);
}

// Returns one line without its newline. A read may bring in more than one line, so the rest stays
// in the buffer, and the caller must pass the same buffer each time: "ab\ncd" gives end = 3,
// returns "ab" and leaves "cd". A closed connection, or 65536 bytes with no newline, throws and so
// ends the session.
asio::awaitable<std::string> read_line(tcp::socket& socket, std::string& buffer) {
    const std::size_t end = co_await asio::async_read_until(socket, asio::dynamic_buffer(buffer, 1 << 16), '\n',
                                                            asio::use_awaitable);
    std::string line = buffer.substr(0, end - 1);
    buffer.erase(0, end);
    co_return line;
}

// The bytes are not copied, so they must outlive the write; a temporary in the caller's co_await
// expression does.
asio::awaitable<void> send(tcp::socket& socket, std::string_view bytes) {
    co_await asio::async_write(socket, asio::buffer(bytes.data(), bytes.size()), asio::use_awaitable);
}

// The password a sign-in answer carries: the hexadecimal text deciphered, padding dropped.
std::string deciphered_password(std::string_view answer, std::uint32_t challenge) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < answer.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::strtoul(std::string(answer.substr(i, 2)).c_str(), nullptr, 16)));
    // Each half of the key is the challenge XORed with its own mask, lowest byte first.
    std::uint8_t key[8];
    for (int i = 0; i < 4; ++i) {
        key[i] = static_cast<std::uint8_t>((challenge ^ server::account_key_mask_low) >> (8 * i));
        key[4 + i] = static_cast<std::uint8_t>((challenge ^ server::account_key_mask_high) >> (8 * i));
    }
    decrypt_blocks(bytes.data(), bytes.size(), key);
    while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
    return {bytes.begin(), bytes.end()};
}

// Puts a five-byte header before the body: a 0x02 mark, the body length as two groups of seven
// bits with the low one first, a check byte and a newline. The check byte brings the sum of the
// first four to zero modulo 256. A body of 300 bytes gives 44 and 2, so the check is 256 - 48 =
// 208. Two groups can hold lengths up to 16383.
std::string frame(std::string_view body, bool bad_check) {
    std::string header(5, '\0');
    header[0] = 0x02;
    header[1] = static_cast<char>(body.size() & 0x7F);
    header[2] = static_cast<char>((body.size() >> 7) & 0x7F);
    header[3] = static_cast<char>(0x100 - ((0x02 + (body.size() & 0x7F) + ((body.size() >> 7) & 0x7F)) & 0xFF));
    if (bad_check) header[3] = static_cast<char>(header[3] + 1);
    header[4] = '\n';
    return header + std::string(body);
}

// A framed reply starts with the header from frame(), and only such replies are split or cut off
// by send_reply.
struct REPLY {
    std::string bytes;
    bool framed = false;
};

// The first match wins: the overlong line, then the configured replies, and only then the built-in
// commands, so a configured text can stand in for set_password. Entries of raw_framed go out as
// they are, while those of framed are deflated first.
REPLY reply_to(const std::string& command, std::map<std::string, std::string>& accounts, const std::string& account,
               const ACCOUNT_SERVER_OPTIONS& options) {
    if (options.long_line) return {std::string(1025, 'x')};
    if (auto text = options.replies.find(command); text != options.replies.end()) return {text->second + "\n"};
    if (auto raw = options.raw_framed.find(command); raw != options.raw_framed.end())
        return {frame(raw->second, options.bad_check), true};
    if (auto body = options.framed.find(command); body != options.framed.end()) {
        std::vector<std::uint8_t> packed;
        deflate_buffer(packed, reinterpret_cast<const std::uint8_t*>(body->second.data()), body->second.size(), 9);
        return {frame(std::string(packed.begin(), packed.end()), options.bad_check), true};
    }
    // The old password ends at the first space and the new one is all that follows, so only the
    // new one may contain spaces. The change goes into the shared accounts.
    if (command.rfind("set_password ", 0) == 0) {
        const std::string words = command.substr(13);
        const auto space = words.find(' ');
        if (space == std::string::npos || accounts[account] != words.substr(0, space)) return {"401\n"};
        accounts[account] = words.substr(space + 1);
        return {"200\n"};
    }
    if (command == "get_server_list") return {options.server_list + "\n"};
    return {"404\n"};
}

asio::awaitable<void> send_reply(tcp::socket& socket, const ACCOUNT_SERVER_OPTIONS& options, const REPLY& reply) {
    co_await pause(options.delay);
    if (!reply.framed) {
        co_await send(socket, reply.bytes);
        co_return;
    }
    if (options.close_in_body) {
        // The whole header and half the body: of a 101-byte body, 55 bytes are sent before the
        // close.
        const std::size_t half = 5 + (reply.bytes.size() - 5) / 2;
        co_await asio::async_write(socket, asio::buffer(reply.bytes.data(), half), asio::use_awaitable);
        co_await pause(std::chrono::milliseconds(20));
        socket.close();
        co_return;
    }
    const std::size_t pieces = static_cast<std::size_t>(std::max(options.segments, 1));
    // Rounded up, so that no more than the asked pieces are sent: 10 bytes in 4 pieces go as 3, 3,
    // 3 and 1.
    const std::size_t step = (reply.bytes.size() + pieces - 1) / pieces;
    for (std::size_t at = 0; at < reply.bytes.size(); at += step) {
        if (at > 0) co_await pause(options.segment_pause);
        const std::size_t size = std::min(step, reply.bytes.size() - at);
        co_await asio::async_write(socket, asio::buffer(reply.bytes.data() + at, size), asio::use_awaitable);
    }
}

// Owns its socket, so returning closes the connection. The steps must keep this order, because the
// client's answer depends on the challenge sent before it.
asio::awaitable<void> session(tcp::socket socket, std::shared_ptr<CAccountServer::STATE> state) {
    ACCOUNT_SERVER_OPTIONS& options = state->options;
    std::string buffer;
    try {
        const std::string login = co_await read_line(socket, buffer);
        record("recv", login);
        if (options.mute_login) {
            // Left only by the exception that read_line throws when the client goes away.
            for (;;) record("recv", co_await read_line(socket, buffer));
        }
        static std::mt19937 random{std::random_device{}()};
        std::string challenge_line = options.challenge.value_or([] {
            char text[16];
            std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(random()));
            return std::string(text);
        }());
        if (options.long_challenge) challenge_line = std::string(40, '1');
        co_await send(socket, challenge_line + "\n");
        const std::string answer = co_await read_line(socket, buffer);
        record("recv", answer);

        const std::string account = login.rfind("login ", 0) == 0 ? login.substr(6) : std::string();
        // The key comes from the line as sent, whether configured or random. Forty ones overflow
        // strtoul, which then gives its largest value, cut here to 0xFFFFFFFF.
        const auto challenge = static_cast<std::uint32_t>(std::strtoul(challenge_line.c_str(), nullptr, 16));
        const auto known = options.accounts.find(account);
        const bool accepted = known != options.accounts.end() && deciphered_password(answer, challenge) == known->second;
        std::string result = accepted ? "CONNECTED" : options.refusal;
        // Replaces only the text; whether the session goes on still depends on the password check.
        if (options.long_result) result = std::string(129, 'r');
        co_await send(socket, result + "\n");
        if (!accepted) co_return;

        int answered = 0;
        for (;;) {
            const std::string command = co_await read_line(socket, buffer);
            record("recv", command);
            // Lines skipped here do not count towards close_after.
            if (command.empty() || options.mute_commands) continue;  // keep-alive
            co_await send_reply(socket, options, reply_to(command, options.accounts, account, options));
            // send_reply has closed the socket itself if it cut the body short.
            if (!socket.is_open()) co_return;
            // Counting starts at one, so a close_after of zero or less never ends the session.
            if (++answered == options.close_after) {
                record("closed", "after " + std::to_string(answered));
                co_return;
            }
        }
    } catch (const std::exception&) {
        // The client went away.
    }
}

asio::awaitable<void> accept_loop(std::shared_ptr<CAccountServer::STATE> state) {
    for (;;) {
        boost::system::error_code error;
        tcp::socket socket = co_await state->acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
        // Closing the acceptor ends the loop; after another error it goes on accepting.
        if (error == asio::error::operation_aborted || !state->acceptor.is_open()) co_return;
        if (error) continue;
        asio::co_spawn(socket.get_executor(), session(std::move(socket), state), asio::detached);
    }
}

}  // namespace

CAccountServer::CAccountServer(asio::io_context& io_context, ACCOUNT_SERVER_OPTIONS options)
    : state_(std::make_shared<STATE>(io_context, std::move(options))) {
    asio::co_spawn(io_context, accept_loop(state_), asio::detached);
}

// Ends the pending accept, and with it the loop, but leaves sessions already started running.
CAccountServer::~CAccountServer() {
    boost::system::error_code ignored;
    state_->acceptor.close(ignored);
}

// Asks the socket and not the options, so with a configured port of 0 it gives the one the system
// chose.
std::uint16_t CAccountServer::port() const { return state_->acceptor.local_endpoint().port(); }

}  // namespace qelt::peers
