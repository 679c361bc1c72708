/*
 * Carries requests from calling threads over one socket and brings each reply back to its caller.
 * start() launches the thread on which establish_connection() connects and shakes hands; its
 * outcome releases wait_until_ready(), and success starts the reader, writer and watchdog.
 * send_request() files a request in pending_requests_ before its frame reaches the outbox; a
 * reply, the watchdog's expiry or the destructor takes it out again and completes it. A failing
 * reader or writer only asks for the end: the watchdog closes the socket, the coroutines run out,
 * and the emptied event loop lets the thread report the end.
 */
#include "server/group_connection.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

namespace qelt::server {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// How long a caller spins (yielding the processor to anything else that wants it) for its reply
// before it sleeps: a reply over the loopback or a near network comes within tens of
// microseconds, about the time it takes to wake a sleeping thread.
constexpr std::chrono::microseconds reply_spin{150};

}  // namespace

// The age that expire_requests() judges counts from here, so a request is built just before it is
// sent.
CCorperativeServerRequest::CCorperativeServerRequest(std::string body)
    : body_(std::move(body)), start_(std::chrono::steady_clock::now()) {}

// A reply, an expiry and a cancellation can compete for the same request; the lock and completed_
// let the first through and turn the others into no-ops.
void CCorperativeServerRequest::complete(std::string_view error, std::string reply) {
    {
        std::lock_guard hold(lock_);
        if (completed_) return;
        completed_ = true;
        error_ = error;
        reply_ = std::move(reply);
        // Set last, so a spinning waiter that sees it knows the result is written. That waiter
        // still takes the lock before it reads the result.
        done_.store(true, std::memory_order_release);
    }
    completed_signal_.notify_all();
}

// Sleeping and waking cost more than a fast reply takes, so the wait first polls done_ without the
// lock. Whatever ends the polling, the locked wait below decides the result; it returns at once if
// the request is already completed.
std::string CCorperativeServerRequest::wait(std::chrono::milliseconds limit, std::stop_token stop,
                                            std::chrono::microseconds spin) {
    const auto spin_end = std::chrono::steady_clock::now() + std::min<std::chrono::microseconds>(spin, limit);
    while (!done_.load(std::memory_order_acquire) && !stop.stop_requested() &&
           std::chrono::steady_clock::now() < spin_end)
        std::this_thread::yield();
    std::unique_lock hold(lock_);
    // The predicate's value is what comes back, so a completion that is already there wins over a
    // stop request or an elapsed limit.
    if (completed_signal_.wait_for(hold, stop, limit, [this] { return completed_; })) return error_;
    return std::string(stop.stop_requested() ? request_cancel_text : request_unanswered_text);
}

// Moves the text out instead of copying it, so it is meant to be called once, after wait() has
// returned empty.
std::string CCorperativeServerRequest::take_reply() {
    std::lock_guard hold(lock_);
    return std::move(reply_);
}

// Apart from construction and the destructor's stop, everything here runs on the I/O thread, which
// is why timers and socket need no lock. The context comes first because the timers are built on
// it and must be destroyed before it.
struct CCorperativeServerConnection::IO {
    explicit IO(CCorperativeServerConnection& connection) : owner(connection) {}

    asio::awaitable<void> establish_connection();
    asio::awaitable<std::string> run_handshake();
    void start_tasks();
    asio::awaitable<void> read_frames();
    asio::awaitable<void> write_frames();
    asio::awaitable<void> watch_connection();
    void arm_close_timer();
    void request_close();
    void close();

    CCorperativeServerConnection& owner;
    asio::io_context context{1};
    asio::steady_timer send_timer{context};
    asio::steady_timer watch_timer{context};
    asio::steady_timer close_timer{context};
    // Empty until the host name is resolved, and again after a failed attempt; close() relies on
    // this to know whether there is anything to close.
    std::optional<tcp::socket> socket;
};

// The token's place in the stored endpoint is filled with an empty string; only the key derived
// from it stays in memory.
CCorperativeServerConnection::CCorperativeServerConnection(const GROUP_SERVER_ENDPOINT& endpoint,
                                                           const GROUP_SERVER_TIMING& timing, ENDED_FUNCTION ended)
    : endpoint_{endpoint.server_name, endpoint.host, endpoint.port, endpoint.account, {}, endpoint.number},
      key_(derive_group_key(endpoint.token)),
      timing_(timing),
      ended_(std::move(ended)),
      io_(std::make_unique<IO>(*this)) {}

// The thread must be finished before the members go, since its coroutines use them. `ended` can be
// told more than once about the same connection, by the thread and again here, so it has to
// tolerate a pointer it has already dealt with.
CCorperativeServerConnection::~CCorperativeServerConnection() {
    io_->context.stop();
    if (io_thread_.joinable()) {
        // The I/O thread itself drops the last reference when its end removes the connection
        // from the registry; it touches nothing of the connection afterwards.
        if (io_thread_.get_id() == std::this_thread::get_id())
            io_thread_.detach();
        else
            io_thread_.join();
    }
    if (ended_) ended_(this);
    // Waiting callers share ownership of their requests, so they can wake and read the result even
    // after the connection is gone.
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
    asio::co_spawn(io_->context, io_->establish_connection(), asio::detached);
    // Returns when no coroutine or timer is left, or when the destructor stops the context. A
    // failed attempt starts no tasks, so the thread then ends by itself.
    io_->context.run();
    connected_ = false;
    // A copy, because telling may destroy the connection and its function with it.
    const ENDED_FUNCTION ended = ended_;
    if (ended) ended(this);
}

// The checks go from the most to the least specific: attempt still running, attempt failed with
// its own text, then connected once but ended since.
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

asio::awaitable<void> CCorperativeServerConnection::IO::establish_connection() {
    // Failure is the starting assumption, so a lookup that yields no address needs no branch of
    // its own.
    std::string outcome(group_unreachable_text);
    try {
        tcp::resolver resolver(context);
        const GROUP_SERVER_ENDPOINT& endpoint = owner.endpoint_;
        const auto endpoints =
            co_await resolver.async_resolve(endpoint.host, std::to_string(endpoint.port), asio::use_awaitable);
        if (!endpoints.empty()) {
            socket.emplace(context);
            // Connect and handshake each get the full connect_limit: with the default 5000 ms, a
            // connect that takes 4 s still leaves 5 s for the handshake. When the timer fires it
            // closes the socket, which makes the pending operation throw and ends the attempt.
            arm_close_timer();
            co_await socket->async_connect(endpoints.begin()->endpoint(), asio::use_awaitable);
            close_timer.cancel();
            // Frames are small and callers wait for the answers, so the system must not hold them
            // back to merge them.
            socket->set_option(tcp::no_delay(true));
            arm_close_timer();
            outcome = co_await run_handshake();
            close_timer.cancel();
        }
    } catch (const boost::system::system_error&) {
        outcome = group_unreachable_text;
    }
    close_timer.cancel();
    if (outcome.empty()) {
        // The outbox opens before connected_ is set, because send_request() uses it as soon as it
        // sees that flag. connected_ in turn precedes ready_, or a released waiter could take a
        // fresh connection for a lost one.
        owner.outbox_.open(socket->native_handle());
        start_tasks();
        owner.connected_ = true;
    } else {
        socket.reset();
    }
    {
        std::lock_guard hold(owner.ready_lock_);
        owner.error_text_ = outcome;
        owner.ready_ = true;
    }
    owner.ready_signal_.notify_all();
}

void CCorperativeServerConnection::IO::arm_close_timer() {
    close_timer.expires_after(owner.timing_.connect_limit);
    close_timer.async_wait([this](const boost::system::error_code& error) {
        // Cancelling or re-arming the timer also runs this handler, with an error set; only a
        // limit that really ran out may close the socket.
        if (!error) close();
    });
}

// Sends one message, then reads a 4-byte length and a body of that length. An empty result means
// success; a network error closes the socket and gives the unreachable text.
asio::awaitable<std::string> CCorperativeServerConnection::IO::run_handshake() {
    try {
        const GROUP_SERVER_ENDPOINT& endpoint = owner.endpoint_;
        const std::string message = group_handshake_message(endpoint.account, endpoint.server_name, owner.key_);
        co_await asio::async_write(*socket, asio::buffer(message), asio::use_awaitable);
        std::array<char, 4> length_bytes{};
        co_await asio::async_read(*socket, asio::buffer(length_bytes), asio::use_awaitable);
        std::uint32_t length = 0;
        BINARY_READER(std::string_view(length_bytes.data(), 4)).read_u32(length);
        // Checked before the body is allocated, so the length received cannot ask for an arbitrary
        // amount of memory.
        if (!is_handshake_reply_length(length)) co_return std::string(group_unreachable_text);
        std::string body(length, '\0');
        co_await asio::async_read(*socket, asio::buffer(body), asio::use_awaitable);
        const HANDSHAKE_RESULT result = read_handshake_reply(body, owner.key_, endpoint.account);
        // The ids are kept even when the reply also carries an error. They are written before
        // ready_ is set, so callers that have waited for the attempt see them.
        if (result.has_ids) {
            std::lock_guard hold(owner.ready_lock_);
            owner.server_word_ = result.server_word;
            owner.user_id_ = result.user_id;
        }
        co_return result.error;
    } catch (const boost::system::system_error&) {
        close();
    }
    co_return std::string(group_unreachable_text);
}

void CCorperativeServerConnection::IO::start_tasks() {
    // last_activity_ starts at 0, so without this silence() would count from the clock's epoch and
    // the connection would look long dead.
    owner.touch();
    asio::co_spawn(context, read_frames(), asio::detached);
    asio::co_spawn(context, write_frames(), asio::detached);
    asio::co_spawn(context, watch_connection(), asio::detached);
}

CCorperativeServerConnection::clock::duration CCorperativeServerConnection::silence() const {
    return clock::now() - clock::time_point(clock::duration(last_activity_.load()));
}

asio::awaitable<void> CCorperativeServerConnection::IO::read_frames() {
    // One buffer for the connection's life, as large as the largest frame it takes. It is filled
    // with whatever has arrived, so replies that come together cost one read.
    std::vector<char> buffer(4 + max_group_payload);
    std::size_t begin = 0;  // the first byte not yet taken
    std::size_t end = 0;    // after the last byte read
    try {
        for (;;) {
            const FRAMES_TAKEN taken = owner.take_frames(std::string_view(buffer.data() + begin, end - begin));
            if (taken.stop) break;
            begin += taken.size;
            if (begin == end) begin = end = 0;
            // Moves an unfinished frame to the front: with begin 20 and end 30, its 10 bytes go to
            // offset 0 and end becomes 10. What remains is always shorter than the largest frame,
            // so the next read has room for at least one byte.
            if (begin != 0) {
                std::memmove(buffer.data(), buffer.data() + begin, end - begin);
                end -= begin;
                begin = 0;
            }
            end += co_await socket->async_read_some(asio::buffer(buffer.data() + end, buffer.size() - end),
                                                    asio::use_awaitable);
        }
    } catch (const boost::system::system_error&) {
        // The peer went away or the watchdog closed the socket.
    }
    // Reached on a bad frame as well as on a network error, so the watchdog learns of the reader's
    // end in either case.
    request_close();
}

// Dispatches the whole frames at the front of `bytes`; how many bytes they took, and whether the
// reader has to end: a length above the limit, or a payload of 1 to 7 bytes.
CCorperativeServerConnection::FRAMES_TAKEN CCorperativeServerConnection::take_frames(std::string_view bytes) {
    // For 30 bytes holding an empty frame, a frame with a 10-byte payload and the start of one
    // with 20, the loop takes 4, then 14. Of the 12 bytes left, 8 follow the length, fewer than
    // 20, so it returns size 18 and the reader keeps the tail.
    FRAMES_TAKEN taken;
    while (bytes.size() - taken.size >= 4) {
        std::uint32_t length = 0;
        BINARY_READER(bytes.substr(taken.size, 4)).read_u32(length);
        if (length > max_group_payload) return {taken.size, true};
        // Counts as activity even when the payload is still incomplete, so a large frame that
        // arrives slowly does not look like silence.
        touch();
        if (bytes.size() - taken.size - 4 < length) break;
        // An empty frame carries no reply; having refreshed the activity time, it is simply
        // skipped.
        if (length != 0 && !dispatch_reply(bytes.substr(taken.size + 4, length))) return {taken.size, true};
        taken.size += 4 + std::size_t{length};
    }
    return taken;
}

asio::awaitable<void> CCorperativeServerConnection::IO::write_frames() {
    CGroupOutbox& outbox = owner.outbox_;
    const GROUP_SERVER_TIMING& timing = owner.timing_;
    try {
        while (!outbox.is_closed()) {
            const std::vector<std::string> frames = outbox.take_for_io_writer();
            if (frames.empty()) {
                // The sleep ends after writer_idle or when wake_writer() cancels it; the error is
                // ignored because both are ordinary. With the default times an idle connection is
                // looked at about every 10 s and gets an empty frame once the silence exceeds 20
                // s. That frame is only queued here; the next round takes and writes it.
                send_timer.expires_after(timing.writer_idle);
                boost::system::error_code ignored;
                co_await send_timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
                if (owner.silence() > timing.keep_alive && outbox.queue_for_io_writer(group_frame({}))) owner.touch();
                continue;
            }
            owner.touch();
            // The buffers only point into `frames`, which therefore has to live until the write
            // finishes. Frames queued together leave in one write operation.
            std::vector<asio::const_buffer> buffers;
            for (const std::string& frame : frames) buffers.push_back(asio::buffer(frame));
            co_await asio::async_write(*socket, buffers, asio::use_awaitable);
        }
    } catch (const boost::system::system_error&) {
        request_close();
    }
}

asio::awaitable<void> CCorperativeServerConnection::IO::watch_connection() {
    for (;;) {
        watch_timer.expires_after(owner.timing_.watch_period);
        boost::system::error_code ignored;
        co_await watch_timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        // The timer's error is ignored, so this flag is what tells a wait cut short by
        // request_close() from a full round.
        if (owner.closing_) break;
        owner.expire_requests();
        if (owner.silence() > owner.timing_.silence_limit) break;
    }
    // Closing makes a pending read or write fail and the outbox report itself closed. A sleeping
    // writer notices neither, so its timer is cancelled too; otherwise the thread could linger for
    // up to writer_idle.
    close();
    send_timer.cancel();
}

// Leaves the socket open: waking the watchdog keeps the closing steps and their order in one
// place.
void CCorperativeServerConnection::IO::request_close() {
    owner.closing_ = true;
    watch_timer.cancel();
}

void CCorperativeServerConnection::IO::close() {
    if (!socket) return;
    // The outbox holds the raw socket handle, so it is closed before that handle becomes invalid
    // and the system may reuse it.
    owner.outbox_.close();
    boost::system::error_code ignored;
    socket->shutdown(tcp::socket::shutdown_both, ignored);
    socket->close(ignored);
}

bool CCorperativeServerConnection::send_request(std::uint32_t context, std::shared_ptr<CCorperativeServerRequest> request,
                                                bool wants_reply) {
    if (!connected_) return false;
    // Bit 31 marks replies, so sequences run from 1 to 0x7FFFFFFF and wrap to 0.
    const std::uint32_t sequence = (sequence_counter_.fetch_add(1) + 1) & ~group_reply_bit;
    // The mask keeps the reply bit clear at the wrap: after 0x7FFFFFFF the sum is 0x80000000,
    // which becomes 0.
    std::string frame = group_request_frame(context, sequence, request->body());
    // Filed before the frame is sent, because a fast reply would otherwise find no entry and be
    // dropped. The key is computed from the payload, past the 4-byte length, just as
    // dispatch_reply() computes it from what arrives.
    if (wants_reply) {
        std::lock_guard hold(lock_);
        pending_requests_.emplace(group_payload_key(std::string_view(frame).substr(4)), std::move(request));
    }
    touch();
    if (outbox_.send(std::move(frame))) wake_writer();
    return true;
}

// A wake-up is not lost when the writer has just found the outbox empty: the posted call cannot
// run until the writer has suspended in its wait, as both share one thread.
void CCorperativeServerConnection::wake_writer() {
    // The timers belong to the I/O thread; the destructor stops the loop before they go.
    asio::post(io_->context, [this] { io_->send_timer.cancel_one(); });
}

CCorperativeServerConnection::REPLY_WAIT CCorperativeServerConnection::start_call(std::uint32_t context,
                                                                                 std::string body,
                                                                                 std::stop_token stop) {
    auto request = std::make_shared<CCorperativeServerRequest>(std::move(body));
    if (!send_request(context, request, true))
        return [](std::string&) { return std::string(request_not_sent_text); };
    // Captures the request, the limit and the stop token but not `this`, so the wait may outlive
    // the connection. The limit starts when the returned function is called, not when the request
    // is sent.
    return [request = std::move(request), limit = timing_.request_wait, stop = std::move(stop)](std::string& reply) {
        std::string error = request->wait(limit, stop, reply_spin);
        if (error.empty()) reply = request->take_reply();
        return error;
    };
}

std::string CCorperativeServerConnection::call(std::uint32_t context, std::string body, std::string& reply,
                                               std::stop_token stop) {
    return start_call(context, std::move(body), std::move(stop))(reply);
}

// Returning false ends the reader, so only a payload too short to hold its 8-byte head does that.
// Payloads that are not replies, and replies whose request has expired or was never filed, are
// passed over.
bool CCorperativeServerConnection::dispatch_reply(std::string_view payload) {
    if (payload.size() < 8) return false;
    if (!is_group_reply(payload)) return true;
    std::shared_ptr<CCorperativeServerRequest> request;
    {
        std::lock_guard hold(lock_);
        const auto found = pending_requests_.find(group_payload_key(payload));
        if (found == pending_requests_.end()) return true;
        // Removed under the lock but completed outside it, so the woken caller does not run into a
        // lock still held here.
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

// Replaces the map's pointer, not the record behind it, so readers holding the earlier record keep
// it unchanged.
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
    // The map is ordered by id, so the first match is the lowest. This walks the whole cache when
    // the name is absent.
    for (const auto& [id, user] : user_cache_)
        if (user->name == name) return id;
    return 0;
}

// Runs once per watchdog round, so expiry comes late by up to a round. With the default times, a
// request sent 1 s after a round is 9 s old at the next and stays, then expires at 19 s; its
// caller has by then given up after 12 s with request_unanswered_text.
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
        // Empties the map in one step, so the requests are completed without holding the lock.
        pending.swap(pending_requests_);
    }
    for (const auto& entry : pending) entry.second->complete(request_cancel_text);
}

}  // namespace qelt::server
