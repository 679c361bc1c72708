#pragma once
// One connection to a group server, shared by every project bound to that server. It owns an I/O
// thread whose event loop runs the connection attempt with the handshake, then the frame reader,
// the writer and the watchdog as coroutines; callers on any thread queue requests and wait for
// their own replies, matched by context and sequence.

#include "server/group_frames.h"
#include "server/group_outbox.h"
#include "server/group_records.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace qelt::server {

// The time limits of the group-server client; tests shorten them.
struct GROUP_SERVER_TIMING {
    std::chrono::milliseconds connect_limit{5000};   // for the TCP connect, then for the handshake
    std::chrono::milliseconds ready_wait{10000};     // a caller waits this long for a new connection
    std::chrono::milliseconds request_wait{12000};   // a caller waits this long for its reply
    std::chrono::milliseconds request_limit{10000};  // a pending request older than this expires
    std::chrono::milliseconds writer_idle{10000};    // the idle writer looks at the silence this often
    std::chrono::milliseconds keep_alive{20000};     // silence after which the writer sends an empty frame
    std::chrono::milliseconds watch_period{10000};   // the watchdog's round
    std::chrono::milliseconds silence_limit{60000};  // no frame either way for this long closes
    std::chrono::milliseconds sweep_period{1000};    // the registry's round
    unsigned idle_sweeps = 10;                       // rounds without a user before a connection goes
};

// Texts a request's wait can end with besides a reply.
inline constexpr std::string_view request_timeout_text = "timeout";  // expired while pending
inline constexpr std::string_view request_cancel_text = "cancel";    // connection gone, or the caller stopped
inline constexpr std::string_view request_unanswered_text = "no reply";  // the caller's own wait ran out
inline constexpr std::string_view request_not_sent_text = "not connected";
inline constexpr std::string_view group_disconnected_text = "服务器已断开连接。";

// One request and its completion. Each request has its own completion, so a late reply or expiry
// can only ever wake the caller of this request, never the next one.
class CCorperativeServerRequest {
public:
    explicit CCorperativeServerRequest(std::string body);
    CCorperativeServerRequest(const CCorperativeServerRequest&) = delete;
    CCorperativeServerRequest& operator=(const CCorperativeServerRequest&) = delete;

    const std::string& body() const { return body_; }
    std::chrono::steady_clock::time_point start_time() const { return start_; }

    // The first completion wins; empty `error` is a reply, which `reply` then holds.
    void complete(std::string_view error, std::string reply = {});
    // Waits for the completion at most `limit` and no longer than `stop` allows, first spinning
    // for at most `spin` before going to sleep. Empty when the reply came (take_reply() then gives
    // it); else why not: the completion's text, request_unanswered_text, or request_cancel_text
    // when stopped.
    std::string wait(std::chrono::milliseconds limit, std::stop_token stop = {}, std::chrono::microseconds spin = {});
    std::string take_reply();

private:
    const std::string body_;
    const std::chrono::steady_clock::time_point start_;
    std::mutex lock_;
    std::condition_variable_any completed_signal_;
    bool completed_ = false;
    std::atomic<bool> done_{false};  // completed_, for a waiter that spins without the lock
    std::string error_;
    std::string reply_;
};

struct GROUP_SERVER_ENDPOINT {
    std::string server_name;
    std::string host;
    std::uint16_t port = 0;
    std::string account;
    std::string token;  // only its key is kept
    std::uint32_t number = 0;
};

class CCorperativeServerConnection {
public:
    // `ended` is told, on the I/O thread or by the destructor, when the connection has ended; it
    // may drop the last reference to the connection.
    using ENDED_FUNCTION = std::function<void(CCorperativeServerConnection*)>;

    CCorperativeServerConnection(const GROUP_SERVER_ENDPOINT& endpoint, const GROUP_SERVER_TIMING& timing,
                                 ENDED_FUNCTION ended);
    // Stops the event loop, waits for the I/O thread (unless it is this thread) and completes
    // every request still pending with request_cancel_text.
    ~CCorperativeServerConnection();
    CCorperativeServerConnection(const CCorperativeServerConnection&) = delete;
    CCorperativeServerConnection& operator=(const CCorperativeServerConnection&) = delete;

    // Starts the I/O thread with the connection attempt; empty, or the text when the thread
    // cannot be started.
    std::string start();
    // Waits for the attempt's end at most `limit` while it runs: empty when connected and still
    // running, else why not.
    std::string wait_until_ready(std::chrono::milliseconds limit);
    // Connected, the attempt over and the connection not yet ended.
    bool is_usable() const;

    // Sends the request; with `wants_reply` its reply completes it. False when not connected.
    // Callable from any thread; never waits for the socket: the frame goes out at once when the
    // socket takes it whole and nothing is queued before it, else the I/O thread writes it.
    bool send_request(std::uint32_t context, std::shared_ptr<CCorperativeServerRequest> request, bool wants_reply);
    // Waits for the reply of a request already sent: empty with the reply body in `reply`, else
    // why not. Not calling it drops the reply.
    using REPLY_WAIT = std::function<std::string(std::string& reply)>;
    // Sends `body` now; the wait that follows takes at most the request wait, or until `stop`. It
    // holds nothing of the connection.
    REPLY_WAIT start_call(std::uint32_t context, std::string body, std::stop_token stop = {});
    // The round trip every request operation makes: start_call and its wait.
    std::string call(std::uint32_t context, std::string body, std::string& reply, std::stop_token stop = {});
    // Hands a received payload to its pending request; false for a payload of fewer than 8 bytes.
    bool dispatch_reply(std::string_view payload);

    const std::string& server_name() const { return endpoint_.server_name; }
    std::uint32_t server_number() const { return endpoint_.number; }
    // Valid once the attempt has ended.
    std::uint32_t user_id() const { return user_id_; }
    std::uint32_t server_word() const { return server_word_; }
    const GROUP_SERVER_TIMING& timing() const { return timing_; }
    std::size_t pending_count() const;

    // The users this server has told about, shared by every project on the connection.
    std::shared_ptr<const CUserInfo> find_cached_user(std::uint32_t user_id) const;
    std::shared_ptr<const CUserInfo> store_user_info(CUserInfo user);
    // Removes from `user_ids` every user the cache holds.
    void drop_cached_users(std::vector<std::uint32_t>& user_ids) const;
    // The lowest id of a cached user with exactly this name; 0 when none.
    std::uint32_t find_user_id(std::string_view name) const;

private:
    using clock = std::chrono::steady_clock;
    // The event loop with its timers and socket, and the coroutines that run on it. They live in
    // the .cpp, so that the many files that include this header do not compile the networking
    // library's headers.
    struct IO;

    void run_io_thread();
    struct FRAMES_TAKEN {
        std::size_t size = 0;
        bool stop = false;
    };
    FRAMES_TAKEN take_frames(std::string_view bytes);
    void expire_requests();
    void cancel_pending_requests();
    void wake_writer();
    void touch() { last_activity_ = clock::now().time_since_epoch().count(); }
    clock::duration silence() const;

    const GROUP_SERVER_ENDPOINT endpoint_;
    const GROUP_KEY key_;
    const GROUP_SERVER_TIMING timing_;
    const ENDED_FUNCTION ended_;

    const std::unique_ptr<IO> io_;
    std::thread io_thread_;

    std::atomic<bool> closing_{false};
    std::atomic<bool> connected_{false};
    std::atomic<clock::rep> last_activity_{0};
    std::atomic<std::uint32_t> sequence_counter_{0};

    // The attempt's outcome, written before `ready_` is set and read after.
    mutable std::mutex ready_lock_;
    std::condition_variable ready_signal_;
    bool ready_ = false;
    std::string error_text_;
    std::uint32_t user_id_ = 0;
    std::uint32_t server_word_ = 0;

    CGroupOutbox outbox_;

    mutable std::mutex lock_;  // pending_requests_ and user_cache_
    std::unordered_map<std::uint64_t, std::shared_ptr<CCorperativeServerRequest>> pending_requests_;
    std::map<std::uint32_t, std::shared_ptr<const CUserInfo>> user_cache_;
};

}  // namespace qelt::server
