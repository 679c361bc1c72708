#include "server/group_connection.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <system_error>
#include <vector>

namespace qelt::server {

namespace asio = boost::asio;
using asio::ip::tcp;

CCorperativeServerRequest::CCorperativeServerRequest(std::string body)
    : body_(std::move(body)), start_(std::chrono::steady_clock::now()) {}

void CCorperativeServerRequest::complete(std::string_view error, std::string reply) {
    {
        std::lock_guard hold(lock_);
        if (completed_) return;
        completed_ = true;
        error_ = error;
        reply_ = std::move(reply);
    }
    completed_signal_.notify_all();
}

std::string CCorperativeServerRequest::wait(std::chrono::milliseconds limit, std::stop_token stop) {
    std::unique_lock hold(lock_);
    if (completed_signal_.wait_for(hold, stop, limit, [this] { return completed_; })) return error_;
    return std::string(stop.stop_requested() ? request_cancel_text : request_unanswered_text);
}

std::string CCorperativeServerRequest::take_reply() {
    std::lock_guard hold(lock_);
    return std::move(reply_);
}

CCorperativeServerConnection::CCorperativeServerConnection(const GROUP_SERVER_ENDPOINT& endpoint,
                                                           const GROUP_SERVER_TIMING& timing, ENDED_FUNCTION ended)
    : endpoint_{endpoint.server_name, endpoint.host, endpoint.port, endpoint.account, {}, endpoint.number},
      key_(derive_group_key(endpoint.token)),
      timing_(timing),
      ended_(std::move(ended)) {}

CCorperativeServerConnection::~CCorperativeServerConnection() {
    io_context_.stop();
    if (io_thread_.joinable()) {
        // The I/O thread itself drops the last reference when its end removes the connection
        // from the registry; it touches nothing of the connection afterwards.
        if (io_thread_.get_id() == std::this_thread::get_id())
            io_thread_.detach();
        else
            io_thread_.join();
    }
    if (ended_) ended_(this);
    cancel_pending_requests();
}

std::string CCorperativeServerConnection::start() {
    try {
        io_thread_ = std::thread([this] { run_io_thread(); });
    } catch (const std::system_error&) {
        return std::string(group_unreachable_text);
    }
    return {};
}

void CCorperativeServerConnection::run_io_thread() {
    asio::co_spawn(io_context_, establish_connection(), asio::detached);
    io_context_.run();
    connected_ = false;
    // A copy, because telling may destroy the connection and its function with it.
    const ENDED_FUNCTION ended = ended_;
    if (ended) ended(this);
}

std::string CCorperativeServerConnection::wait_until_ready(std::chrono::milliseconds limit) {
    std::unique_lock hold(ready_lock_);
    if (!ready_signal_.wait_for(hold, limit, [this] { return ready_; })) return std::string(group_unreachable_text);
    if (!error_text_.empty()) return error_text_;
    if (!connected_) return std::string(group_disconnected_text);
    return {};
}

bool CCorperativeServerConnection::is_usable() const {
    std::lock_guard hold(ready_lock_);
    return ready_ && error_text_.empty() && connected_;
}

asio::awaitable<void> CCorperativeServerConnection::establish_connection() {
    std::string outcome(group_unreachable_text);
    try {
        tcp::resolver resolver(io_context_);
        const auto endpoints = co_await resolver.async_resolve(endpoint_.host, std::to_string(endpoint_.port),
                                                               asio::use_awaitable);
        if (!endpoints.empty()) {
            socket_.emplace(io_context_);
            arm_close_timer();
            co_await socket_->async_connect(endpoints.begin()->endpoint(), asio::use_awaitable);
            close_timer_.cancel();
            socket_->set_option(tcp::no_delay(true));
            arm_close_timer();
            outcome = co_await run_handshake();
            close_timer_.cancel();
        }
    } catch (const boost::system::system_error&) {
        outcome = group_unreachable_text;
    }
    close_timer_.cancel();
    if (outcome.empty()) {
        start_io_tasks();
        connected_ = true;
    } else {
        socket_.reset();
    }
    {
        std::lock_guard hold(ready_lock_);
        error_text_ = outcome;
        ready_ = true;
    }
    ready_signal_.notify_all();
}

void CCorperativeServerConnection::arm_close_timer() {
    close_timer_.expires_after(timing_.connect_limit);
    close_timer_.async_wait([this](const boost::system::error_code& error) {
        if (!error) close();
    });
}

asio::awaitable<std::string> CCorperativeServerConnection::run_handshake() {
    try {
        const std::string message = group_handshake_message(endpoint_.account, endpoint_.server_name, key_);
        co_await asio::async_write(*socket_, asio::buffer(message), asio::use_awaitable);
        std::array<char, 4> length_bytes{};
        co_await asio::async_read(*socket_, asio::buffer(length_bytes), asio::use_awaitable);
        std::uint32_t length = 0;
        BINARY_READER(std::string_view(length_bytes.data(), 4)).read_u32(length);
        if (!is_handshake_reply_length(length)) co_return std::string(group_unreachable_text);
        std::string body(length, '\0');
        co_await asio::async_read(*socket_, asio::buffer(body), asio::use_awaitable);
        const HANDSHAKE_RESULT result = read_handshake_reply(body, key_, endpoint_.account);
        if (result.has_ids) {
            std::lock_guard hold(ready_lock_);
            server_word_ = result.server_word;
            user_id_ = result.user_id;
        }
        co_return result.error;
    } catch (const boost::system::system_error&) {
        close();
    }
    co_return std::string(group_unreachable_text);
}

void CCorperativeServerConnection::start_io_tasks() {
    touch();
    asio::co_spawn(io_context_, read_frames(), asio::detached);
    asio::co_spawn(io_context_, write_frames(), asio::detached);
    asio::co_spawn(io_context_, watch_connection(), asio::detached);
}

CCorperativeServerConnection::clock::duration CCorperativeServerConnection::silence() const {
    return clock::now() - clock::time_point(clock::duration(last_activity_.load()));
}

asio::awaitable<void> CCorperativeServerConnection::read_frames() {
    // One buffer for the connection's life, as large as the largest frame it takes.
    std::vector<char> buffer(max_group_payload);
    try {
        for (;;) {
            std::array<char, 4> length_bytes{};
            co_await asio::async_read(*socket_, asio::buffer(length_bytes), asio::use_awaitable);
            std::uint32_t length = 0;
            BINARY_READER(std::string_view(length_bytes.data(), 4)).read_u32(length);
            if (length > max_group_payload) break;
            touch();
            if (length == 0) continue;
            co_await asio::async_read(*socket_, asio::buffer(buffer.data(), length), asio::use_awaitable);
            if (!dispatch_reply(std::string_view(buffer.data(), length))) break;
        }
    } catch (const boost::system::system_error&) {
        // The peer went away or the watchdog closed the socket.
    }
    request_close();
}

asio::awaitable<void> CCorperativeServerConnection::write_frames() {
    try {
        while (socket_ && socket_->is_open()) {
            std::optional<std::string> payload;
            {
                std::lock_guard hold(lock_);
                if (!send_queue_.empty()) {
                    payload = std::move(send_queue_.front());
                    send_queue_.pop_front();
                }
            }
            if (!payload) {
                send_timer_.expires_after(timing_.writer_idle);
                boost::system::error_code ignored;
                co_await send_timer_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
                if (silence() > timing_.keep_alive && socket_ && socket_->is_open()) {
                    touch();
                    co_await asio::async_write(*socket_, asio::buffer(group_frame({})), asio::use_awaitable);
                }
                continue;
            }
            touch();
            std::string length;
            append_u32(length, static_cast<std::uint32_t>(payload->size()));
            const std::array<asio::const_buffer, 2> frame{asio::buffer(length), asio::buffer(*payload)};
            co_await asio::async_write(*socket_, frame, asio::use_awaitable);
        }
    } catch (const boost::system::system_error&) {
        request_close();
    }
}

asio::awaitable<void> CCorperativeServerConnection::watch_connection() {
    for (;;) {
        watch_timer_.expires_after(timing_.watch_period);
        boost::system::error_code ignored;
        co_await watch_timer_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        if (closing_) break;
        expire_requests();
        if (silence() > timing_.silence_limit) break;
    }
    close();
    send_timer_.cancel();
}

void CCorperativeServerConnection::request_close() {
    closing_ = true;
    watch_timer_.cancel();
}

void CCorperativeServerConnection::close() {
    if (!socket_) return;
    boost::system::error_code ignored;
    socket_->shutdown(tcp::socket::shutdown_both, ignored);
    socket_->close(ignored);
}

bool CCorperativeServerConnection::send_request(std::uint32_t context, std::shared_ptr<CCorperativeServerRequest> request,
                                                bool wants_reply) {
    if (!connected_) return false;
    // Bit 31 marks replies, so sequences run from 1 to 0x7FFFFFFF and wrap to 0.
    const std::uint32_t sequence = (sequence_counter_.fetch_add(1) + 1) & ~group_reply_bit;
    std::string payload = group_request_payload(context, sequence, request->body());
    {
        std::lock_guard hold(lock_);
        if (wants_reply) pending_requests_.emplace(group_payload_key(payload), std::move(request));
        send_queue_.push_back(std::move(payload));
    }
    // The timers belong to the I/O thread; the destructor stops the loop before they go.
    asio::post(io_context_, [this] { send_timer_.cancel_one(); });
    return true;
}

std::string CCorperativeServerConnection::call(std::uint32_t context, std::string body, std::string& reply,
                                               std::stop_token stop) {
    const auto request = std::make_shared<CCorperativeServerRequest>(std::move(body));
    if (!send_request(context, request, true)) return std::string(request_not_sent_text);
    std::string error = request->wait(timing_.request_wait, std::move(stop));
    if (error.empty()) reply = request->take_reply();
    return error;
}

bool CCorperativeServerConnection::dispatch_reply(std::string_view payload) {
    if (payload.size() < 8) return false;
    if (!is_group_reply(payload)) return true;
    std::shared_ptr<CCorperativeServerRequest> request;
    {
        std::lock_guard hold(lock_);
        const auto found = pending_requests_.find(group_payload_key(payload));
        if (found == pending_requests_.end()) return true;
        request = std::move(found->second);
        pending_requests_.erase(found);
    }
    request->complete({}, std::string(payload.substr(8)));
    return true;
}

std::size_t CCorperativeServerConnection::pending_count() const {
    std::lock_guard hold(lock_);
    return pending_requests_.size();
}

std::shared_ptr<const CUserInfo> CCorperativeServerConnection::find_cached_user(std::uint32_t user_id) const {
    std::lock_guard hold(lock_);
    const auto found = user_cache_.find(user_id);
    return found == user_cache_.end() ? nullptr : found->second;
}

std::shared_ptr<const CUserInfo> CCorperativeServerConnection::store_user_info(CUserInfo user) {
    auto stored = std::make_shared<const CUserInfo>(std::move(user));
    std::lock_guard hold(lock_);
    user_cache_[stored->id] = stored;
    return stored;
}

void CCorperativeServerConnection::drop_cached_users(std::vector<std::uint32_t>& user_ids) const {
    std::lock_guard hold(lock_);
    std::erase_if(user_ids, [this](std::uint32_t id) { return user_cache_.count(id) != 0; });
}

std::uint32_t CCorperativeServerConnection::find_user_id(std::string_view name) const {
    std::lock_guard hold(lock_);
    for (const auto& [id, user] : user_cache_)
        if (user->name == name) return id;
    return 0;
}

void CCorperativeServerConnection::expire_requests() {
    const auto now = clock::now();
    std::vector<std::shared_ptr<CCorperativeServerRequest>> expired;
    {
        std::lock_guard hold(lock_);
        for (auto at = pending_requests_.begin(); at != pending_requests_.end();) {
            if (now - at->second->start_time() > timing_.request_limit) {
                expired.push_back(std::move(at->second));
                at = pending_requests_.erase(at);
            } else {
                ++at;
            }
        }
    }
    for (const auto& request : expired) request->complete(request_timeout_text);
}

void CCorperativeServerConnection::cancel_pending_requests() {
    std::unordered_map<std::uint64_t, std::shared_ptr<CCorperativeServerRequest>> pending;
    {
        std::lock_guard hold(lock_);
        pending.swap(pending_requests_);
    }
    for (const auto& entry : pending) entry.second->complete(request_cancel_text);
}

}  // namespace qelt::server
