/*
 * Runs blocking exchanges with the account server on top of asynchronous socket operations, so
 * that each write, read phase and connection attempt can be cut off by a timer. A step starts its
 * operation and a deadline on the same event loop, then runs that loop on the calling thread until
 * both have ended. Whichever finishes first ends the other: a finished operation cancels the
 * timer, and an expired timer closes the socket, which makes the operation fail. Replies are read
 * through a CReplyAssembler, which decides how many bytes to ask for and when the reply is whole.
 */
#include "server/account_connection.h"

#include "server/account_protocol.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <mutex>
#include <system_error>
#include <vector>

namespace qelt::server {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

// Caps the deadline at the clock's last time point. Adding a huge timeout directly, such as the
// largest 64-bit count of milliseconds, would overflow the clock's own unit and could give a time
// in the past.
asio::steady_timer::time_point saturating_deadline(std::int64_t timeout_ms) {
    using clock = asio::steady_timer::clock_type;
    const auto now = clock::now();
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(clock::time_point::max() - now);
    if (timeout_ms >= limit.count()) return clock::time_point::max();
    return now + std::chrono::milliseconds(timeout_ms);
}

// Cancelling makes the timer's wait end at once with operation_aborted. Without it the event loop
// would keep running until the deadline, even though the step is done.
void cancel(const std::shared_ptr<asio::steady_timer>& deadline) {
    if (deadline) deadline->cancel();
}

}  // namespace

// The context is declared first and therefore destroyed last, after the resolver and the socket
// that use it.
struct CQELTClientConnection::IO {
    explicit IO(std::int64_t timeout_ms) : resolver(context), step_timeout_ms(timeout_ms) {}

    bool is_open() const;
    void close();
    // Drops the socket and throws the error out of the operation.
    [[noreturn]] void fail(const error_code& error);
    // Arms the deadline of one step; 0 stands for step_timeout_ms. Empty when no deadline applies.
    std::shared_ptr<asio::steady_timer> start_deadline(std::int64_t timeout_ms);
    // Runs one step to its end under its own deadline; a failed step discards the socket and throws.
    template <typename Start>
    std::size_t run_step(std::int64_t timeout_ms, Start start);

    asio::io_context context;
    tcp::resolver resolver;
    // Null before the first connect and after a failed step; after close() the object stays but is
    // no longer open.
    std::unique_ptr<tcp::socket> socket;
    // Held while the socket is replaced, closed or asked for its state, since is_open() may come
    // from another thread.
    mutable std::mutex socket_mutex;
    const std::int64_t step_timeout_ms;  // ACCOUNT_TIMEOUTS::timeout_ms
};

// Tells only the local state: a server that went away is noticed when a later step fails.
bool CQELTClientConnection::IO::is_open() const {
    std::lock_guard lock(socket_mutex);
    return socket && socket->is_open();
}

// Also called by an expired deadline while an operation is pending, so the socket object has to
// stay in place; that operation then ends with an error. Errors of the shutdown are ignored, as
// the socket is given up anyway.
void CQELTClientConnection::IO::close() {
    std::lock_guard lock(socket_mutex);
    if (!socket) return;
    error_code ignored;
    if (socket->is_open()) socket->shutdown(tcp::socket::shutdown_both, ignored);
    socket->close(ignored);
}

// Called after the event loop has run out, when no pending operation refers to the socket any
// more. With the pointer reset, the next connect() starts from a new socket.
void CQELTClientConnection::IO::fail(const error_code& error) {
    {
        std::lock_guard lock(socket_mutex);
        socket.reset();
    }
    throw std::system_error(error);
}

std::shared_ptr<asio::steady_timer> CQELTClientConnection::IO::start_deadline(std::int64_t timeout_ms) {
    if (timeout_ms == 0) timeout_ms = step_timeout_ms;
    // Reached with 0 only when the default is 0 too; a zero or negative default thus turns the
    // deadline off.
    if (timeout_ms <= 0) return {};
    auto timer = std::make_shared<asio::steady_timer>(context);
    timer->expires_at(saturating_deadline(timeout_ms));
    // The handler holds its own timer, which keeps it alive until the wait has ended.
    timer->async_wait([this, timer](const error_code& error) {
        // A step that outruns its deadline ends with the socket closed under it.
        if (error != asio::error::operation_aborted) close();
    });
    return timer;
}

// The handler writes to locals by reference. That holds because run() returns only when neither
// the operation nor the timer has work left.
template <typename Start>
std::size_t CQELTClientConnection::IO::run_step(std::int64_t timeout_ms, Start start) {
    error_code result;
    std::size_t transferred = 0;
    auto deadline = start_deadline(timeout_ms);
    start([&result, &transferred, deadline](const error_code& error, std::size_t count) {
        cancel(deadline);
        result = error;
        transferred = count;
    });
    // A context that ran out of work stays stopped. Without the restart, run() would return at
    // once and the step would pass as successful with nothing done.
    context.restart();
    context.run();
    if (result) fail(result);
    return transferred;
}

// io_ takes its timeout from the parameter, because timeouts_ is declared after io_ and is not yet
// set at that point.
CQELTClientConnection::CQELTClientConnection(std::string host, std::uint16_t port, ACCOUNT_TIMEOUTS timeouts)
    : host_(std::move(host)), port_(port), io_(std::make_unique<IO>(timeouts.timeout_ms)), timeouts_(timeouts) {}

CQELTClientConnection::~CQELTClientConnection() { close(); }

bool CQELTClientConnection::is_open() const { return io_->is_open(); }

void CQELTClientConnection::close() { io_->close(); }

void CQELTClientConnection::connect() {
    if (is_open()) return;
    error_code error;
    const auto endpoints = io_->resolver.resolve(host_, std::to_string(port_), error);
    if (error) io_->fail(error);
    {
        std::lock_guard lock(io_->socket_mutex);
        io_->socket = std::make_unique<tcp::socket>(io_->context);
    }
    // A connect timeout of 0 means the ordinary step timeout here, not an unlimited wait.
    io_->run_step(timeouts_.connect_timeout_ms, [&](auto done) {
        asio::async_connect(*io_->socket, endpoints,
                            [done](const error_code& e, const tcp::endpoint&) mutable { done(e, 0); });
    });
    // Sends small command lines at once instead of holding them back to be merged with later data.
    io_->socket->set_option(tcp::no_delay(true));
}

void CQELTClientConnection::write_all(std::string_view bytes) {
    io_->run_step(0, [&](auto done) {
        asio::async_write(*io_->socket, asio::buffer(bytes.data(), bytes.size()), done);
    });
}

// Reads until the assembler leaves its reading states. A damaged reply is not an error here;
// send_command looks at that state itself.
void CQELTClientConnection::read_reply(CReplyAssembler& assembler) {
    std::vector<char> chunk;
    while (assembler.state() == CReplyAssembler::STATE::reading_line ||
           assembler.state() == CReplyAssembler::STATE::reading_body) {
        const auto phase = assembler.state();
        error_code result;
        auto deadline = io_->start_deadline(0);
        std::function<void()> read_next = [&] {
            // Asks for no more than the assembler can take. With a 1024-byte line limit and a
            // framed body of 2000 bytes, a full first read holds the 5-byte header and 1019 body
            // bytes, so the next phase asks for 981.
            chunk.resize(assembler.room());
            io_->socket->async_read_some(asio::buffer(chunk), [&](const error_code& error, std::size_t count) {
                if (!error) assembler.add(std::string_view(chunk.data(), count));
                // Further reads of the same phase share its deadline, so a server that trickles
                // bytes cannot stretch it. A change of phase ends this run, and the outer loop
                // arms a new deadline.
                if (!error && assembler.state() == phase) return read_next();
                cancel(deadline);
                result = error;
            });
        };
        read_next();
        io_->context.restart();
        io_->context.run();
        if (result) io_->fail(result);
    }
    if (assembler.state() == CReplyAssembler::STATE::overlong) io_->fail(asio::error::not_found);
}

const std::string& CQELTClientConnection::send_command(std::string_view command, std::string& reply) {
    reply.clear();
    if (!is_open()) {
        reply = server_disconnected_reply;
        return reply;
    }
    // The write's own result is not looked at: a failed write shows up as a failed or late read.
    {
        auto deadline = io_->start_deadline(0);
        asio::async_write(*io_->socket, asio::buffer(command.data(), command.size()),
                          [deadline](const error_code&, std::size_t) { cancel(deadline); });
        io_->context.restart();
        io_->context.run();
    }
    CReplyAssembler assembler(max_reply_line);
    read_reply(assembler);
    if (assembler.state() == CReplyAssembler::STATE::damaged) {
        // The rest of the damaged frame may still be on its way; on an open connection the next
        // command would read it as its own reply.
        close();
        return reply;
    }
    reply = std::move(assembler.reply());
    return reply;
}

std::string CQELTClientConnection::login(std::string_view account_name,
                                         const std::function<std::string(std::string_view)>& answer) {
    std::string result(cannot_connect_text);
    connect();
    std::string command = "login ";
    command.append(account_name);
    command += '\n';
    write_all(command);

    // The sign-in lines are read unframed, so a first byte of 0x02 has no special meaning.
    CReplyAssembler challenge(max_challenge_line, false);
    read_reply(challenge);
    send_buffer_ = answer(challenge.reply());
    if (send_buffer_.empty()) return result;
    write_all(send_buffer_);
    // clear() alone would leave the characters in the buffer, so they are overwritten at the same
    // length first.
    send_buffer_.assign(send_buffer_.size(), '\0');
    send_buffer_.clear();

    CReplyAssembler result_line(max_result_line, false);
    read_reply(result_line);
    result = std::move(result_line.reply());
    return result;
}

// Since nothing is read back, this relies on the server not answering an empty line: an answer
// would be taken for the reply to the next command.
void CQELTClientConnection::keep_alive() {
    if (!is_open()) return;
    write_all("\n");
}

}  // namespace qelt::server
