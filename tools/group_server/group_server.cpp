/*
 * Listens on the loopback address and serves each client in a session of its own, run as
 * coroutines on the caller's io_context. A session reads a handshake frame, replies, then turns
 * each request frame into a reply that is sent at once, delayed, held back or left out as the
 * options say. Outgoing bytes pass through a session's outbox, which a single writer empties.
 * Sessions share the options, the reply scripts and the store through one state object that
 * outlives the server object while they need it. Only printing takes a lock here, so the
 * io_context should be run by one thread.
 */
#include "group_server/group_server.h"

#include "group_server/group_store.h"
#include "online_service/http_server.h"

#include "base/binary_io.h"
#include "base/des.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <cstdio>
#include <deque>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <sstream>
#include <vector>

namespace qelt::peers {

namespace asio = boost::asio;
using asio::ip::tcp;

struct CGroupServer::STATE {
    STATE(asio::io_context& io, GROUP_SERVER_OPTIONS o)
        : acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), o.port)), options(std::move(o)) {
        if (options.store) store = std::make_unique<CGroupStore>(options.members, options.roles, options.groups, options.common);
    }
    tcp::acceptor acceptor;
    GROUP_SERVER_OPTIONS options;
    std::unique_ptr<CGroupStore> store;  // store mode only
};

namespace {

using KEY = std::array<std::uint8_t, 8>;

// The lock is shared by all servers in the process, and endl flushes, so a test reading through a
// pipe sees each line whole and at once.
void print(std::string_view line) {
    static std::mutex output;
    std::lock_guard lock(output);
    std::cout << line << std::endl;
}

// Folds the token into eight bytes by adding, modulo 256, every eighth character into the same
// byte. For "abcdefghi" the first byte is 97 + 105 = 202.
KEY key_of(std::string_view token) {
    KEY key{};
    for (std::size_t i = 0; i < token.size(); ++i) key[i % 8] = static_cast<std::uint8_t>(key[i % 8] + token[i]);
    return key;
}

// The length word counts the payload only, not its own four bytes. An empty payload therefore
// gives four zero bytes, which is the keep-alive frame.
std::string framed(std::string_view payload) {
    std::string frame;
    frame.reserve(4 + payload.size());
    append_u32(frame, static_cast<std::uint32_t>(payload.size()));
    frame += payload;
    return frame;
}

asio::awaitable<void> pause(std::chrono::milliseconds time) {
    if (time.count() <= 0) co_return;
    asio::steady_timer timer(co_await asio::this_coro::executor, time);
    co_await timer.async_wait(asio::use_awaitable);
}

// One client. Writes go through one queue drained by one coroutine, so delayed replies and
// keep-alives never interleave on the socket.
struct SESSION : std::enable_shared_from_this<SESSION> {
    SESSION(tcp::socket s, std::shared_ptr<CGroupServer::STATE> st) : socket(std::move(s)), state(std::move(st)) {}

    // Only the first call starts a writer; calls made while it runs just add to the outbox. The
    // session must be owned by a shared_ptr, as the writer holds one to keep it alive.
    void send(std::string bytes) {
        outbox.push_back(std::move(bytes));
        if (writing) return;
        writing = true;
        asio::co_spawn(socket.get_executor(), drain(shared_from_this()), asio::detached);
    }

    // Writes everything queued so far in one go, so replies that are ready together share a write.
    static asio::awaitable<void> drain(std::shared_ptr<SESSION> self) {
        try {
            while (!self->outbox.empty()) {
                std::string bytes;
                for (const std::string& queued : self->outbox) bytes += queued;
                // Emptied before the write is awaited, so that messages queued meanwhile stay for
                // the next round. Clearing afterwards would lose them.
                self->outbox.clear();
                co_await asio::async_write(self->socket, asio::buffer(bytes), asio::use_awaitable);
            }
        } catch (const std::exception&) {
            self->outbox.clear();
        }
        // There is no suspension between finding the outbox empty and this line, so no message can
        // be queued unseen by the writer.
        self->writing = false;
    }

    // Reads what has arrived in large pieces, so frames that come together cost one read.
    asio::awaitable<void> fill_inbox(std::size_t size) {
        // The size counts from taken on. Used bytes are erased only when more must be read: with
        // 20 bytes held, 12 of them taken, asking for 10 keeps the last 8 and reads on.
        if (inbox.size() - taken >= size) co_return;
        inbox.erase(0, taken);
        taken = 0;
        std::array<char, 65536> piece;
        while (inbox.size() < size) {
            // A closed connection throws here, which is how run() learns that the client has gone.
            const std::size_t count = co_await socket.async_read_some(asio::buffer(piece), asio::use_awaitable);
            inbox.append(piece.data(), count);
        }
    }

    // The length word is only looked at until the whole frame is in, and taken moves past both
    // together: a payload of 5 bytes advances it by 9. The second fill may reset taken, so the
    // offset is read afresh afterwards.
    asio::awaitable<std::string> read_payload(std::uint32_t limit) {
        co_await fill_inbox(4);
        std::uint32_t length = 0;
        BINARY_READER(std::string_view(inbox).substr(taken, 4)).read_u32(length);
        if (length > limit) throw std::runtime_error("frame too long");
        co_await fill_inbox(4 + std::size_t{length});
        std::string payload = inbox.substr(taken + 4, length);
        taken += 4 + std::size_t{length};
        co_return payload;
    }

    // The judged reply to a handshake body: the account check for members, else 407 or 408.
    std::string handshake_reply(std::string_view body) {
        const GROUP_SERVER_OPTIONS& options = state->options;
        const KEY key = key_of(options.token);
        const std::size_t terminator = body.find('\0');
        // The body is the account, a zero byte, a four-byte version and the encrypted name in
        // blocks of eight. For "bob" the name starts at offset 8, so a body of 16 bytes holds one
        // block.
        if (terminator == std::string_view::npos || body.size() < terminator + 5 ||
            (body.size() - terminator - 5) % 8 != 0)
            return "407\n";
        const std::string account(body.substr(0, terminator));
        std::uint32_t version = 0;
        BINARY_READER(body.substr(terminator + 1, 4)).read_u32(version);
        std::string name(body.substr(terminator + 5));
        decrypt_blocks(reinterpret_cast<std::uint8_t*>(name.data()), name.size(), key.data());
        name = name.substr(0, name.find('\0'));
        std::ostringstream hello;
        hello << "hello " << escape_bytes(account) << ' ' << std::hex << version << ' ' << escape_bytes(name);
        // Printed before the account is judged, so refused accounts show up in the output as well.
        transcribe(hello.str());
        // Tested before membership, so an account listed in both places gets 408.
        if (options.signed_out.count(account) != 0) return "408\n";
        const auto member = options.members.find(account);
        if (member == options.members.end()) return "407\n";
        user_id = member->second;
        std::string reply;
        append_u32(reply, options.server_word);
        append_u32(reply, member->second);
        std::string check = account;
        // The cipher works on whole blocks, so the account is padded with zero bytes: 5 characters
        // become 8, while 8 stay 8. A client with the same key can decrypt this and find its own
        // account.
        check.resize((check.size() + 7) / 8 * 8, '\0');
        encrypt_blocks(reinterpret_cast<std::uint8_t*>(check.data()), check.size(), key.data());
        return reply + check;
    }

    // Needs a payload of at least eight bytes, the two header words; run() checks that. The reply
    // repeats the context and sets the top bit of the sequence, so 5 comes back as 0x80000005.
    std::string reply_to(std::string_view payload) {
        const GROUP_SERVER_OPTIONS& options = state->options;
        std::uint32_t context = 0;
        std::uint32_t sequence = 0;
        BINARY_READER header(payload);
        header.read_u32(context);
        header.read_u32(sequence);
        const std::string body(payload.substr(8));
        std::string reply;
        append_u32(reply, options.wrong_context ? context + 1 : context);
        append_u32(reply, sequence | 0x80000000u);
        // Looked up through state because a reply may be removed, which the const reference would
        // not allow. A script needs at least one reply. With A and B the answers are A, B, B and
        // so on, counted over all connections together.
        const auto script = state->options.scripts.find(body);
        if (script != state->options.scripts.end()) {
            reply += script->second.front();
            if (script->second.size() > 1) script->second.pop_front();
        } else if (state->store) {
            reply += state->store->answer(user_id, context, body);
        } else {
            reply += body;
        }
        // Applies to the whole payload, header included, so a size below 8 cuts into the header.
        if (options.reply_size) reply.resize(*options.reply_size, 'r');
        return reply;
    }

    void transcribe(std::string_view line) const {
        if (!state->options.quiet) print(line);
    }

    void transcribe_request(std::string_view payload) const {
        if (state->options.quiet) return;
        print("recv frame " + escape_bytes(payload));
        if (payload.size() < 8) return;
        std::uint32_t context = 0;
        BINARY_READER(payload).read_u32(context);
        print("recv body " + std::to_string(context) + " " + escape_bytes(payload.substr(8)));
    }

    void answer(std::string_view reply) {
        // The length is given because the literal contains zero bytes: 8 of header and 6 of text.
        // Its second word lacks the top bit that marks a reply.
        if (state->options.unsolicited) send(framed(std::string("\x01\0\0\0\x02\0\0\0notice", 14)));
        send(framed(reply));
    }

    asio::awaitable<void> send_keep_alives() {
        try {
            while (socket.is_open()) {
                // Needs a positive interval, or the loop would never suspend. The socket may close
                // during the pause, hence the second test.
                co_await pause(state->options.keep_alive);
                if (socket.is_open()) send(framed({}));
            }
        } catch (const std::exception&) {
        }
    }

    asio::awaitable<void> run() {
        const GROUP_SERVER_OPTIONS& options = state->options;
        try {
            const std::string hello = co_await read_payload(1 << 16);
            transcribe("recv handshake " + escape_bytes(hello));
            if (options.silent_handshake) {
                std::array<char, 256> ignored{};
                // Keeps reading and discarding until the client disconnects; the read then throws
                // and leads to the common close below.
                for (;;) co_await socket.async_read_some(asio::buffer(ignored), asio::use_awaitable);
            }
            if (options.handshake_length) {
                std::string length;
                append_u32(length, *options.handshake_length);
                send(length);
            } else {
                // The judged reply is worked out even when another is sent instead, so the hello
                // line is still printed and user_id still set. Requests are served whatever the
                // reply said.
                send(framed(options.handshake_reply.value_or(handshake_reply(hello))));
            }
            if (options.keep_alive.count() > 0)
                asio::co_spawn(socket.get_executor(), keep_alives(shared_from_this()), asio::detached);
            std::vector<std::string> held;
            // Counts every frame that is not a keep-alive, including those left without an answer.
            for (int requests = 0;; ) {
                const std::string payload = co_await read_payload(1 << 26);
                if (payload.empty()) {
                    transcribe("recv keepalive " + escape_bytes(std::string(4, '\0')));
                    continue;
                }
                transcribe_request(payload);
                // The count is taken before this request is added, so answer_first of 2 answers
                // requests 0 and 1.
                const bool answering = !options.mute && (options.answer_first < 0 || requests < options.answer_first);
                // The size test must come first, because substr throws on a payload shorter than
                // the header.
                if (payload.size() >= 8 && answering && options.ignored.count(payload.substr(8)) == 0) {
                    held.push_back(reply_to(payload));
                    // A hold of 0 or 1 sends each reply as it is made. With 3, replies wait until
                    // three are held and leave in the order 3, 2, 1.
                    if (static_cast<int>(held.size()) >= options.hold) {
                        // Without a delay at once, so that replies to requests read together go
                        // out in one write.
                        for (auto reply = held.rbegin(); reply != held.rend(); ++reply) {
                            if (options.delay.count() > 0)
                                asio::co_spawn(socket.get_executor(), answered(shared_from_this(), std::move(*reply)),
                                               asio::detached);
                            else
                                answer(*reply);
                        }
                        held.clear();
                    }
                }
                // The default of -1 is never reached, as the count starts at 0 and grows.
                if (++requests == options.close_after) break;
            }
        } catch (const std::exception&) {
            // The client went away or sent what no client sends.
        }
        boost::system::error_code ignored;
        socket.close(ignored);
        transcribe("closed connection");
    }

    // Static with a shared_ptr parameter, so the coroutine itself keeps the session alive through
    // the pause; a member coroutine would hold only a bare pointer.
    static asio::awaitable<void> answered(std::shared_ptr<SESSION> self, std::string reply) {
        co_await pause(self->state->options.delay);
        self->answer(reply);
    }
    static asio::awaitable<void> keep_alives(std::shared_ptr<SESSION> self) { co_await self->send_keep_alives(); }

    tcp::socket socket;
    std::shared_ptr<CGroupServer::STATE> state;
    std::deque<std::string> outbox;
    bool writing = false;
    std::string inbox;      // bytes read; those from `taken` on are not yet taken as frames
    std::size_t taken = 0;
    std::uint32_t user_id = 0;  // of the account the handshake accepted
};

// Owns the session for as long as run() lasts, since run() does not.
asio::awaitable<void> serve(std::shared_ptr<SESSION> session) { co_await session->run(); }

asio::awaitable<void> accept_loop(std::shared_ptr<CGroupServer::STATE> state) {
    for (;;) {
        boost::system::error_code error;
        tcp::socket socket = co_await state->acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
        // Closing the acceptor aborts the pending accept and ends the loop. Other errors concern
        // one connection attempt, so the loop goes on.
        if (error == asio::error::operation_aborted || !state->acceptor.is_open()) co_return;
        if (error) continue;
        auto session = std::make_shared<SESSION>(std::move(socket), state);
        asio::co_spawn(session->socket.get_executor(), serve(session), asio::detached);
    }
}

}  // namespace

CGroupServer::CGroupServer(asio::io_context& io_context, GROUP_SERVER_OPTIONS options)
    : state_(std::make_shared<STATE>(io_context, std::move(options))) {
    asio::co_spawn(io_context, accept_loop(state_), asio::detached);
}

// Stops new connections only. Sessions already open carry on with their share of the state.
CGroupServer::~CGroupServer() {
    boost::system::error_code ignored;
    state_->acceptor.close(ignored);
}

std::uint16_t CGroupServer::port() const { return state_->acceptor.local_endpoint().port(); }

}  // namespace qelt::peers
