#pragma once
// The account client of the process: it signs the user in at start-up, then serves every request
// of every thread one at a time on its worker, over one connection. The worker keeps the
// connection alive while idle, signs in again with the stored account after a loss, and tells the
// windows once when that fails. Every exchange with the server runs on the worker, so no two
// ever overlap on the socket.
//
// The synchronous functions block their caller until the worker has answered: they are for
// worker threads and the start-up. Windows use the asynchronous forms, which return at once and
// post the answer (an ACCOUNT_ANSWER) through the window's message sink.

#include "server/account_commands.h"
#include "server/account_connection.h"

#include "platform/message_sink.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qelt {
class CSettingsStore;
}

namespace qelt::server {

// Posted to the windows, with the connection state (an int, 0 here) as payload, once when the
// connection was lost while idle and signing in again failed.
inline constexpr unsigned WM_SERVER_CONNECTION_CHANGED = 3035;

inline constexpr std::string_view invalid_account_text = "不正确的账号。";
inline constexpr std::string_view server_unreachable_text = "无法连接OrvaneCAT服务器。";
inline constexpr std::string_view not_connected_text = "未连接OrvaneCAT服务器。";
inline constexpr std::string_view exchange_failed_text = "连接OrvaneCAT服务器出错。";
// The result line of a sign-in that worked.
inline constexpr std::string_view signed_in_result = "CONNECTED";

struct ACCOUNT_SERVER_ADDRESS {
    std::string host;
    std::uint16_t port = 9002;
};

struct ACCOUNT_CLIENT_OPTIONS {
    ACCOUNT_TIMEOUTS timeouts;
    // Without a request for this long, the worker writes a keep-alive or signs in again.
    std::chrono::milliseconds idle_time{20000};
};

// One sign-in attempt: account name and password in, an error text out (empty when signed in).
using LOGIN_FUNCTION = std::function<std::string(std::string_view account, std::string_view password)>;
// Asks the user for an account, trying each through `login`, until one signs in (true) or the
// user gives up (false). The sign-in dialog is one.
using ASK_USER_FUNCTION = std::function<bool(const LOGIN_FUNCTION& login)>;

// A request queued for the worker. It lives as long as the caller or the queue needs it.
class CQELTClientRequest {
public:
    virtual ~CQELTClientRequest() = default;
    // Runs on the worker with its manager, or with null when the worker stops before serving it:
    // the request then answers with its stop text. Either way the caller is released.
    virtual void execute(class CQELTClientManager* manager) = 0;
};

class CQELTClientManager {
public:
    // `settings` holds the stored account ("account", "password", "auto_login") and outlives the
    // client; `windows` receives the connection notice (may be null).
    CQELTClientManager(CSettingsStore& settings, std::shared_ptr<platform::IMessageSink> windows,
                       ACCOUNT_CLIENT_OPTIONS options = {});
    // Stops the worker, releasing what is still queued.
    ~CQELTClientManager();
    CQELTClientManager(const CQELTClientManager&) = delete;
    CQELTClientManager& operator=(const CQELTClientManager&) = delete;

    // The start-up sign-in, run once on the main thread: makes the connection to `address`, signs
    // in with the stored account unless "auto_login" is "0", otherwise or after a failure asks
    // the user, and starts the worker. False when the user gave up; no worker runs then.
    bool connect_account_server(const ACCOUNT_SERVER_ADDRESS& address, const ASK_USER_FUNCTION& ask_user);
    // Signs in unless the connection is open; empty when signed in, else the error text. Runs on
    // the worker once it runs, and blocks the caller until then.
    std::string login_if_needed(std::string_view account, std::string_view password);
    // The asynchronous form: the answer's `error` tells the result.
    void post_login(std::string account, std::string password, std::shared_ptr<platform::IMessageSink> sink,
                    unsigned message);
    // Connected: true. Otherwise asks the user (the main window's sign-in command).
    bool ensure_logged_in(const ASK_USER_FUNCTION& ask_user);
    // May be stale at once, but is safe from any thread.
    bool is_connected() const;
    // The account of the last sign-in that worked.
    std::string account_name() const;
    // Ends the worker after the request in hand; queued requests get their stop texts. Requests
    // made afterwards are answered at once with their stop texts. Nothing happens when no worker runs.
    void stop_account_worker();

    // The seven requests; each returns empty on success, else the error text, and leaves its
    // outputs as they were on failure. A password change the server accepted, in either form,
    // also stores the new password in the settings and saves them before it answers.
    std::string change_user_password(std::string_view old_password, std::string_view new_password);
    std::string get_cooperative_server_list(std::vector<std::string>& names);
    std::string get_cooperative_server_info(std::string_view server_name, std::string& token, std::string& address,
                                            std::uint32_t& number);
    std::string get_online_translation_settings(std::string& settings);
    std::string get_online_translation_engine(std::string& settings, std::string_view engine_name);
    std::string get_online_dictionary(std::string& settings, std::uint16_t dictionary_id);
    std::string get_ai_assistant_engine_settings(std::string& settings, std::string_view definition_name);
    // Any of them, synchronously, with its whole answer.
    ACCOUNT_ANSWER request(const ACCOUNT_REQUEST& request);
    // The asynchronous form of any of them: returns at once; the answer is posted to `sink` as
    // `message` with an ACCOUNT_ANSWER payload.
    void post_request(ACCOUNT_REQUEST request, std::shared_ptr<platform::IMessageSink> sink, unsigned message);

    // Worker side: runs a request's exchange when the connection is open. Public for the requests.
    ACCOUNT_ANSWER run_command(const ACCOUNT_REQUEST& request);
    std::string run_login(std::string_view account, std::string_view password);

private:
    using WORK = std::function<ACCOUNT_ANSWER(CQELTClientManager*)>;

    // Queues the request, or answers it at once when no worker serves the queue.
    void enqueue(std::shared_ptr<CQELTClientRequest> request);
    ACCOUNT_ANSWER call(WORK work);
    void post(WORK work, std::shared_ptr<platform::IMessageSink> sink, unsigned message);
    void start_worker();
    void worker_loop();
    void idle_step(bool& loss_reported);
    bool reconnect();
    std::string login_with_password(std::string_view account, std::string_view password);
    std::string run_if_connected(const std::function<std::string(std::string& reply)>& command);
    void store_changed_password(std::string_view new_password);

    CSettingsStore& settings_;
    std::shared_ptr<platform::IMessageSink> windows_;
    ACCOUNT_CLIENT_OPTIONS options_;
    std::unique_ptr<CQELTClientConnection> connection_;

    mutable std::mutex account_mutex_;
    std::string account_name_;

    std::mutex queue_mutex_;
    std::condition_variable work_ready_;
    std::deque<std::shared_ptr<CQELTClientRequest>> requests_;
    bool serving_ = false;  // a worker takes requests from the queue
    bool stopping_ = false;
    std::thread worker_;
};

// The account client of the running process, for the subsystems that ask the server for their
// definitions; installed by the start-up list once it has signed in, null before and after.
CQELTClientManager* account_client();
void install_account_client(CQELTClientManager* client);

}  // namespace qelt::server
