/*
 * Sends requests to the account server over one connection. They pass through a queue served by a
 * worker thread: call waits for its answer, while post has it delivered to a message sink.
 * connect_account_server comes first; it creates the connection, signs in and starts the worker
 * only on success. The worker signs in again with the stored account when it finds the connection
 * lost. An empty error text means success, and a null manager tells a request that the worker has
 * stopped. queue_mutex_ guards the queue and its two flags, account_mutex_ the account name.
 */
#include "server/account_client.h"

#include "server/account_build_settings.h"
#include "server/account_protocol.h"

#include "base/settings_store.h"

#include <atomic>
#include <future>
#include <stdexcept>

namespace qelt::server {

namespace {

// A request whose work runs on the worker and whose answer goes wherever its caller waits.
class CQueuedCall final : public CQELTClientRequest {
public:
    using WORK = std::function<ACCOUNT_ANSWER(CQELTClientManager*)>;
    using DONE = std::function<void(ACCOUNT_ANSWER&&)>;

    CQueuedCall(WORK work, DONE done) : work_(std::move(work)), done_(std::move(done)) {}

    void execute(CQELTClientManager* manager) override { done_(work_(manager)); }

private:
    WORK work_;
    DONE done_;
};

ACCOUNT_ANSWER answer_with(std::string_view error) {
    ACCOUNT_ANSWER answer;
    answer.error = error;
    return answer;
}

ACCOUNT_REQUEST request_of(ACCOUNT_COMMAND command, std::string_view argument = {},
                           std::string_view second_argument = {}) {
    ACCOUNT_REQUEST request;
    request.command = command;
    request.argument = argument;
    request.second_argument = second_argument;
    return request;
}

std::string stored_value(const CSettingsStore& settings, std::string_view key) {
    return settings.get_value(key).value_or(std::string());
}

}  // namespace

CQELTClientManager::CQELTClientManager(CSettingsStore& settings, std::shared_ptr<platform::IMessageSink> windows,
                                       ACCOUNT_CLIENT_OPTIONS options)
    : settings_(settings), windows_(std::move(windows)), options_(options) {}

CQELTClientManager::~CQELTClientManager() { stop_account_worker(); }

// Automatic sign-in is on unless auto_login holds exactly "0"; a missing setting counts as "1". If
// it is off or fails, ask_user gets a login function to try with. Until the worker runs, these
// sign-ins happen on the calling thread, and after a failure it is not started, so later requests
// also run on their callers.
bool CQELTClientManager::connect_account_server(const ACCOUNT_SERVER_ADDRESS& address,
                                                const ASK_USER_FUNCTION& ask_user) {
    connection_ = std::make_unique<CQELTClientConnection>(address.host, address.port, options_.timeouts);
    const std::string account = stored_value(settings_, "account");
    const std::string password = stored_value(settings_, "password");
    {
        std::lock_guard lock(account_mutex_);
        account_name_ = account;
    }
    const bool automatic = settings_.get_value("auto_login").value_or("1") != "0";
    bool signed_in = automatic && login_if_needed(account, password).empty();
    if (!signed_in) {
        const LOGIN_FUNCTION login = [this](std::string_view name, std::string_view secret) {
            return login_if_needed(name, secret);
        };
        signed_in = ask_user && ask_user(login);
    }
    if (!signed_in) return false;
    start_worker();
    return true;
}

std::string CQELTClientManager::login_if_needed(std::string_view account, std::string_view password) {
    return call([account = std::string(account), password = std::string(password)](CQELTClientManager* manager) {
               if (!manager) return answer_with(server_unreachable_text);
               return answer_with(manager->run_login(account, password));
           })
        .error;
}

void CQELTClientManager::post_login(std::string account, std::string password,
                                    std::shared_ptr<platform::IMessageSink> sink, unsigned message) {
    post(
        [account = std::move(account), password = std::move(password)](CQELTClientManager* manager) {
            if (!manager) return answer_with(server_unreachable_text);
            return answer_with(manager->run_login(account, password));
        },
        std::move(sink), message);
}

bool CQELTClientManager::ensure_logged_in(const ASK_USER_FUNCTION& ask_user) {
    if (is_connected()) return true;
    const LOGIN_FUNCTION login = [this](std::string_view name, std::string_view secret) {
        return login_if_needed(name, secret);
    };
    return ask_user && ask_user(login);
}

bool CQELTClientManager::is_connected() const { return connection_ && connection_->is_open(); }

std::string CQELTClientManager::account_name() const {
    std::lock_guard lock(account_mutex_);
    return account_name_;
}

// The worker tries to reconnect before it runs a request, so the connection may already be open
// here; that counts as signed in.
std::string CQELTClientManager::run_login(std::string_view account, std::string_view password) {
    if (is_connected()) return {};
    return login_with_password(account, password);
}

std::string CQELTClientManager::login_with_password(std::string_view account, std::string_view password) {
    // A name with a blank or a control byte would end the command early or start another one.
    if (!is_valid_account_name(account) || password.empty()) return std::string(invalid_account_text);
    if (!connection_) return std::string(server_unreachable_text);
    try {
        // The challenge line is read in base 16 and answered from inside the login exchange. The
        // callback can return nothing but an answer line, so an unreadable challenge is raised as
        // an exception.
        std::string result = connection_->login(account, [&](std::string_view challenge_line) {
            const auto challenge = parse_unsigned_prefix(challenge_line, 16);
            if (!challenge) throw std::runtime_error("the sign-in challenge is not a number");
            return sign_in_answer_line(password, *challenge, account_key_mask_low, account_key_mask_high);
        });
        if (result == signed_in_result) {
            std::lock_guard lock(account_mutex_);
            account_name_ = account;
            return {};
        }
        // is_connected looks at nothing but whether the connection is open, so it has to be closed
        // after a refusal; left open, it would pass for a signed-in one.
        connection_->close();
        return result;
    } catch (const std::exception&) {
        connection_->close();
        return std::string(server_unreachable_text);
    }
}

// Runs on the worker, before a request and at idle times. It reads the settings afresh, so a
// password changed in the meantime is picked up.
bool CQELTClientManager::reconnect() {
    if (is_connected()) return true;
    const std::string account = stored_value(settings_, "account");
    const std::string password = stored_value(settings_, "password");
    // With no stored account nothing can be tried, and the connection stays lost.
    if (account.empty() || password.empty()) return false;
    return login_with_password(account, password).empty();
}

std::string CQELTClientManager::run_if_connected(const std::function<std::string(std::string& reply)>& command) {
    if (!is_connected()) return std::string(not_connected_text);
    try {
        std::string reply;
        return command(reply);
    } catch (const std::exception&) {
        return std::string(exchange_failed_text);
    }
}

ACCOUNT_ANSWER CQELTClientManager::run_command(const ACCOUNT_REQUEST& request) {
    ACCOUNT_ANSWER answer;
    std::string reply;
    answer.error = run_if_connected([&](std::string& scratch) {
        connection_->send_command(account_command_line(request), scratch);
        const std::string_view error = account_reply_error(request.command, scratch);
        // The reply leaves the scratch buffer only when it holds no error. The error text may be a
        // view into that buffer, so it is copied into a string before the buffer goes.
        if (error.empty()) reply = std::move(scratch);
        return std::string(error);
    });
    if (answer.error.empty()) read_account_reply(request.command, reply, answer);
    // The error is tested again because read_account_reply also receives the answer and may set
    // it. The second argument is the new password; change_user_password passes the old one first.
    if (answer.error.empty() && request.command == ACCOUNT_COMMAND::change_password)
        store_changed_password(request.second_argument);
    return answer;
}

// Stored here, on the worker, as soon as the server has taken it: the window that asked may be
// gone by now, and the next sign-in and every reconnection need the password the server holds,
// which is the one the command line sent.
void CQELTClientManager::store_changed_password(std::string_view new_password) {
    settings_.set_value("password", replace_blanks(new_password));
    settings_.save();
}

ACCOUNT_ANSWER CQELTClientManager::request(const ACCOUNT_REQUEST& request) {
    return call([request](CQELTClientManager* manager) {
        if (!manager) return answer_with(account_stop_text(request.command));
        return manager->run_command(request);
    });
}

void CQELTClientManager::post_request(ACCOUNT_REQUEST request, std::shared_ptr<platform::IMessageSink> sink,
                                      unsigned message) {
    post(
        [request = std::move(request)](CQELTClientManager* manager) {
            if (!manager) return answer_with(account_stop_text(request.command));
            return manager->run_command(request);
        },
        std::move(sink), message);
}

std::string CQELTClientManager::change_user_password(std::string_view old_password, std::string_view new_password) {
    return request(request_of(ACCOUNT_COMMAND::change_password, old_password, new_password)).error;
}

// The caller's list is replaced only on success and is left as it was after an error. The other
// getters below treat their outputs the same way.
std::string CQELTClientManager::get_cooperative_server_list(std::vector<std::string>& names) {
    ACCOUNT_ANSWER answer = request(request_of(ACCOUNT_COMMAND::server_list));
    if (answer.error.empty()) names = std::move(answer.server_names);
    return answer.error;
}

std::string CQELTClientManager::get_cooperative_server_info(std::string_view server_name, std::string& token,
                                                            std::string& address, std::uint32_t& number) {
    ACCOUNT_ANSWER answer = request(request_of(ACCOUNT_COMMAND::server_info, server_name));
    if (!answer.error.empty()) return answer.error;
    token = std::move(answer.server_info.token);
    address = std::move(answer.server_info.address);
    number = answer.server_info.number;
    return {};
}

std::string CQELTClientManager::get_online_translation_settings(std::string& settings) {
    ACCOUNT_ANSWER answer = request(request_of(ACCOUNT_COMMAND::translation_settings));
    if (answer.error.empty()) settings = std::move(answer.text);
    return answer.error;
}

std::string CQELTClientManager::get_online_translation_engine(std::string& settings, std::string_view engine_name) {
    ACCOUNT_ANSWER answer = request(request_of(ACCOUNT_COMMAND::translation_engine, engine_name));
    if (answer.error.empty()) settings = std::move(answer.text);
    return answer.error;
}

std::string CQELTClientManager::get_online_dictionary(std::string& settings, std::uint16_t dictionary_id) {
    ACCOUNT_REQUEST online_dictionary = request_of(ACCOUNT_COMMAND::online_dictionary);
    online_dictionary.dictionary_id = dictionary_id;
    ACCOUNT_ANSWER answer = request(online_dictionary);
    if (answer.error.empty()) settings = std::move(answer.text);
    return answer.error;
}

std::string CQELTClientManager::get_ai_assistant_engine_settings(std::string& settings,
                                                                 std::string_view definition_name) {
    ACCOUNT_ANSWER answer = request(request_of(ACCOUNT_COMMAND::assistant_engine, definition_name));
    if (answer.error.empty()) settings = std::move(answer.text);
    return answer.error;
}

void CQELTClientManager::enqueue(std::shared_ptr<CQELTClientRequest> request) {
    bool stopped = false;
    {
        std::lock_guard lock(queue_mutex_);
        // The flag is tested and the request queued under one lock, and the worker clears serving_
        // in the same locked stretch in which it empties the queue. A request is therefore either
        // taken over by the worker or finds serving_ false; none is left behind in between.
        if (serving_) {
            requests_.push_back(std::move(request));
            work_ready_.notify_one();
            return;
        }
        stopped = stopping_;
    }
    // Before the worker starts (the start-up sign-in) a request runs on its caller; after the
    // worker stopped nothing would serve it, so it gets its stop text instead of waiting forever.
    request->execute(stopped ? nullptr : this);
}

// Blocks until the answer is there. It must not be called on the worker, which would then wait for
// a queue that only it serves. The promise is shared because std::function needs a copyable
// callable and a promise can only be moved.
ACCOUNT_ANSWER CQELTClientManager::call(WORK work) {
    auto answer = std::make_shared<std::promise<ACCOUNT_ANSWER>>();
    std::future<ACCOUNT_ANSWER> result = answer->get_future();
    enqueue(std::make_shared<CQueuedCall>(std::move(work),
                                          [answer](ACCOUNT_ANSWER&& value) { answer->set_value(std::move(value)); }));
    return result.get();
}

// Returns without waiting while the worker serves the queue; before that, the work runs here. A
// null sink drops the answer.
void CQELTClientManager::post(WORK work, std::shared_ptr<platform::IMessageSink> sink, unsigned message) {
    enqueue(std::make_shared<CQueuedCall>(std::move(work), [sink = std::move(sink), message](ACCOUNT_ANSWER&& value) {
        if (sink) sink->post(message, std::move(value));
    }));
}

// serving_ is set before the thread exists, under the lock that its loop takes first, so requests
// queue up from this moment. A second call, or one after the stop, does nothing.
void CQELTClientManager::start_worker() {
    std::lock_guard lock(queue_mutex_);
    if (serving_ || stopping_) return;
    serving_ = true;
    worker_ = std::thread([this] { worker_loop(); });
}

// The flag is set under the lock so that the worker cannot miss it between its test and its wait.
// The join comes after the lock is released, since the worker needs the mutex to finish, and it
// waits for a request already running.
void CQELTClientManager::stop_account_worker() {
    {
        std::lock_guard lock(queue_mutex_);
        stopping_ = true;
        work_ready_.notify_all();
    }
    if (worker_.joinable()) worker_.join();
}

void CQELTClientManager::worker_loop() {
    bool loss_reported = false;
    std::unique_lock lock(queue_mutex_);
    for (;;) {
        // False means that the idle time ran out with the queue still empty; new work or a stop
        // gives true.
        const bool woken = work_ready_.wait_for(lock, options_.idle_time,
                                                [this] { return stopping_ || !requests_.empty(); });
        if (stopping_) break;
        if (!woken) {
            lock.unlock();
            idle_step(loss_reported);
            lock.lock();
            continue;
        }
        // Stopping is checked between requests: with three queued and a stop during the first, the
        // first finishes and the other two get their stop text below.
        while (!requests_.empty() && !stopping_) {
            std::shared_ptr<CQELTClientRequest> request = std::move(requests_.front());
            requests_.pop_front();
            lock.unlock();
            // The result is not needed: a command that still has no connection reports that
            // itself, and a sign-in request makes its own attempt.
            if (!is_connected()) reconnect();
            request->execute(this);
            loss_reported = false;
            lock.lock();
        }
    }
    // Whatever is still queued is released with its stop text, in queue order; the callers own
    // their requests, so the queue only lets go of them.
    std::deque<std::shared_ptr<CQELTClientRequest>> released;
    released.swap(requests_);
    serving_ = false;
    lock.unlock();
    for (const auto& request : released) request->execute(nullptr);
}

// Reports a loss once. After keep_alive fails at one idle time, the next tries to sign in again
// and posts the message if that fails; later idle times then return at once without trying. A
// request that has run clears the flag, so a new loss is reported again.
void CQELTClientManager::idle_step(bool& loss_reported) {
    if (is_connected()) {
        try {
            connection_->keep_alive();
            loss_reported = false;
        } catch (const std::exception&) {
            // The socket is gone now; the next idle time tries to sign in again.
        }
        return;
    }
    if (loss_reported) return;
    if (!reconnect()) {
        if (windows_) windows_->post(WM_SERVER_CONNECTION_CHANGED, 0);
        loss_reported = true;
    }
}

namespace {
// Holds the pointer without owning it. The atomic covers the pointer alone, so a client has to be
// uninstalled, by installing null, before it is destroyed.
std::atomic<CQELTClientManager*> installed_client{nullptr};
}  // namespace

CQELTClientManager* account_client() { return installed_client.load(); }

void install_account_client(CQELTClientManager* client) { installed_client.store(client); }

}  // namespace qelt::server
