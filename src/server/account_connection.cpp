#include "server/account_connection.h"

#include "server/account_protocol.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <system_error>
#include <vector>

namespace qelt::server {

namespace asio = boost::asio;
using boost::system::error_code;

namespace {

asio::steady_timer::time_point saturating_deadline(std::int64_t timeout_ms) {
    using clock = asio::steady_timer::clock_type;
    const auto now = clock::now();
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(clock::time_point::max() - now);
    if (timeout_ms >= limit.count()) return clock::time_point::max();
    return now + std::chrono::milliseconds(timeout_ms);
}

void cancel(const std::shared_ptr<asio::steady_timer>& deadline) {
    if (deadline) deadline->cancel();
}

}  // namespace

CQELTClientConnection::CQELTClientConnection(std::string host, std::uint16_t port, ACCOUNT_TIMEOUTS timeouts)
    : host_(std::move(host)), port_(port), resolver_(io_context_), timeouts_(timeouts) {}

CQELTClientConnection::~CQELTClientConnection() { close(); }

bool CQELTClientConnection::is_open() const {
    std::lock_guard lock(socket_mutex_);
    return socket_ && socket_->is_open();
}

void CQELTClientConnection::close() {
    std::lock_guard lock(socket_mutex_);
    if (!socket_) return;
    error_code ignored;
    if (socket_->is_open()) socket_->shutdown(tcp::socket::shutdown_both, ignored);
    socket_->close(ignored);
}

void CQELTClientConnection::fail(const error_code& error) {
    {
        std::lock_guard lock(socket_mutex_);
        socket_.reset();
    }
    throw std::system_error(error);
}

std::shared_ptr<asio::steady_timer> CQELTClientConnection::start_deadline(std::int64_t timeout_ms) {
    if (timeout_ms == 0) timeout_ms = timeouts_.timeout_ms;
    if (timeout_ms <= 0) return {};
    auto timer = std::make_shared<asio::steady_timer>(io_context_);
    timer->expires_at(saturating_deadline(timeout_ms));
    timer->async_wait([this, timer](const error_code& error) {
        // A step that outruns its deadline ends with the socket closed under it.
        if (error != asio::error::operation_aborted) close();
    });
    return timer;
}

template <typename Start>
std::size_t CQELTClientConnection::run_step(std::int64_t timeout_ms, Start start) {
    error_code result;
    std::size_t transferred = 0;
    auto deadline = start_deadline(timeout_ms);
    start([&result, &transferred, deadline](const error_code& error, std::size_t count) {
        cancel(deadline);
        result = error;
        transferred = count;
    });
    io_context_.restart();
    io_context_.run();
    if (result) fail(result);
    return transferred;
}

void CQELTClientConnection::connect() {
    if (is_open()) return;
    error_code error;
    const auto endpoints = resolver_.resolve(host_, std::to_string(port_), error);
    if (error) fail(error);
    {
        std::lock_guard lock(socket_mutex_);
        socket_ = std::make_unique<tcp::socket>(io_context_);
    }
    run_step(timeouts_.connect_timeout_ms, [&](auto done) {
        asio::async_connect(*socket_, endpoints,
                            [done](const error_code& e, const tcp::endpoint&) mutable { done(e, 0); });
    });
    socket_->set_option(tcp::no_delay(true));
}

void CQELTClientConnection::write_all(std::string_view bytes) {
    run_step(0, [&](auto done) { asio::async_write(*socket_, asio::buffer(bytes.data(), bytes.size()), done); });
}

void CQELTClientConnection::read_reply(CReplyAssembler& assembler) {
    std::vector<char> chunk;
    while (assembler.state() == CReplyAssembler::STATE::reading_line ||
           assembler.state() == CReplyAssembler::STATE::reading_body) {
        const auto phase = assembler.state();
        error_code result;
        auto deadline = start_deadline(0);
        std::function<void()> read_next = [&] {
            chunk.resize(assembler.room());
            socket_->async_read_some(asio::buffer(chunk), [&](const error_code& error, std::size_t count) {
                if (!error) assembler.add(std::string_view(chunk.data(), count));
                if (!error && assembler.state() == phase) return read_next();
                cancel(deadline);
                result = error;
            });
        };
        read_next();
        io_context_.restart();
        io_context_.run();
        if (result) fail(result);
    }
    if (assembler.state() == CReplyAssembler::STATE::overlong) fail(asio::error::not_found);
}

const std::string& CQELTClientConnection::send_command(std::string_view command, std::string& reply) {
    reply.clear();
    if (!is_open()) {
        reply = server_disconnected_reply;
        return reply;
    }
    // The write's own result is not looked at: a failed write shows up as a failed or late read.
    {
        auto deadline = start_deadline(0);
        asio::async_write(*socket_, asio::buffer(command.data(), command.size()),
                          [deadline](const error_code&, std::size_t) { cancel(deadline); });
        io_context_.restart();
        io_context_.run();
    }
    CReplyAssembler assembler(max_reply_line);
    read_reply(assembler);
    if (assembler.state() == CReplyAssembler::STATE::damaged) {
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

    CReplyAssembler challenge(max_challenge_line, false);
    read_reply(challenge);
    send_buffer_ = answer(challenge.reply());
    if (send_buffer_.empty()) return result;
    write_all(send_buffer_);
    send_buffer_.assign(send_buffer_.size(), '\0');
    send_buffer_.clear();

    CReplyAssembler result_line(max_result_line, false);
    read_reply(result_line);
    result = std::move(result_line.reply());
    return result;
}

void CQELTClientConnection::keep_alive() {
    if (!is_open()) return;
    write_all("\n");
}

}  // namespace qelt::server
