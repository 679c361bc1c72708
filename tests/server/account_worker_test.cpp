/*
 * Exercises the client manager whose worker thread serves account requests one after another over
 * a single connection. Requests enter its queue through post_request(), which answers into a
 * message queue, or through calls that block until their own answer is there. Between requests the
 * worker sends line feeds to keep the connection alive, and on a loss it tries the stored account
 * again and posts a notice if that fails. The tests follow this from both ends: the answers and
 * notices on the client side, and the "recv" lines printed by the peer.
 */
#include "server/account_client.h"

#include "account_peer.h"

#include "base/settings_store.h"
#include "testing/test_home.h"

#include <gtest/gtest.h>

#include <thread>

namespace qelt::server {
namespace {

using namespace std::chrono_literals;
using qelt::testing::CPeerProcess;

// Members are destroyed in reverse order, so client_ goes first, while the peer, the window queue
// and the settings still exist. home_ comes first so that it is in place before the settings store
// is constructed.
class AccountWorkerTest : public ::testing::Test {
protected:
    // Signs in as alice, through the stored account or (without one) through the user.
    void start(std::vector<std::string> switches, bool stored = true, std::chrono::milliseconds idle = 20000ms,
               ACCOUNT_TIMEOUTS timeouts = short_timeouts()) {
        peer_ = start_account_peer(std::move(switches));
        if (stored) {
            settings_.set_value("account", peer_account);
            settings_.set_value("password", peer_password);
        }
        client_ = std::make_unique<CQELTClientManager>(settings_, windows_,
                                                       ACCOUNT_CLIENT_OPTIONS{timeouts, idle});
        // login returns an error text, so empty means signed in. A failing ASSERT leaves only
        // start(), not the test that called it.
        ASSERT_TRUE(client_->connect_account_server({"127.0.0.1", peer_->port()}, [](const LOGIN_FUNCTION& login) {
            return login(peer_account, peer_password).empty();
        }));
    }

    static ACCOUNT_REQUEST engine_request(std::string name) {
        return {ACCOUNT_COMMAND::translation_engine, std::move(name), "", 0};
    }

    // The cast throws std::bad_any_cast if the message carries another payload, such as the int of
    // a connection notice.
    static std::string error_of(const platform::POSTED_MESSAGE& message) {
        return std::any_cast<const ACCOUNT_ANSWER&>(message.payload).error;
    }

    qelt::testing::TestHome home_;
    CSettingsStore settings_;
    std::shared_ptr<platform::CMessageQueue> windows_ = std::make_shared<platform::CMessageQueue>();
    std::unique_ptr<CPeerProcess> peer_;
    std::unique_ptr<CQELTClientManager> client_;
};

TEST_F(AccountWorkerTest, RequestsOfSeveralThreadsRunInQueueOrder) {
    // The delay of 20 ms per answer lets requests pile up behind the running one, so that the
    // order of the queue matters.
    std::vector<std::string> switches{"--delay-ms", "20"};
    for (int i = 0; i < 6; ++i) {
        switches.push_back("--framed");
        switches.push_back("get_online_translation e" + std::to_string(i) + "=engine " + std::to_string(i));
    }
    start(switches);
    auto answers = std::make_shared<platform::CMessageQueue>();
    // Each thread queues its request after the one before it has queued its own.
    for (int i = 0; i < 6; ++i)
        std::thread([&, i] { client_->post_request(engine_request("e" + std::to_string(i)), answers, 100 + i); }).join();
    for (int i = 0; i < 6; ++i) {
        const auto message = answers->take(10s);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->message, 100u + i);
        EXPECT_EQ(std::any_cast<const ACCOUNT_ANSWER&>(message->payload).text, "engine " + std::to_string(i));
    }
    const auto received = peer_->lines_after("recv");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(received.at(2 + i), "get_online_translation e" + std::to_string(i));

    // Callers waiting at once each get their own answer.
    std::vector<std::thread> callers;
    // Sized before the threads start, so that each one writes to an element of its own and nothing
    // is reallocated meanwhile.
    std::vector<std::string> got(6);
    for (int i = 0; i < 6; ++i)
        callers.emplace_back([&, i] { client_->get_online_translation_engine(got[i], "e" + std::to_string(i)); });
    for (auto& caller : callers) caller.join();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], "engine " + std::to_string(i));
}

TEST_F(AccountWorkerTest, IdleConnectionGetsLineFeedsAndStaysOpen) {
    start({"--reply", "get_server_list=one"}, true, 100ms);
    // Two sign-in lines and at least two idle line feeds; with an idle time of 100 ms these come
    // without any request.
    ASSERT_TRUE(peer_->wait_for_lines("recv", 4, 5s));
    const auto received = peer_->lines_after("recv");
    for (std::size_t i = 2; i < received.size(); ++i) EXPECT_EQ(received[i], "");
    EXPECT_TRUE(client_->is_connected());
    std::vector<std::string> names;
    EXPECT_EQ(client_->get_cooperative_server_list(names), "");
    EXPECT_EQ(names, std::vector<std::string>{"one"});
}

TEST_F(AccountWorkerTest, VanishedServerGivesOneSignInAndOneNoticeThenSilence) {
    // The password was changed elsewhere, and the server drops the connection after one answer:
    // signing in again with the stored password fails from then on.
    start({"--close-after", "1", "--server-list", "one"}, true, 100ms);
    // Changed after the start-up sign-in, so the running connection is unaffected and the first
    // request succeeds. The peer then closes, the worker finds out when it next goes idle, and its
    // renewed sign-in uses this wrong password.
    settings_.set_value("password", "changed elsewhere");
    std::vector<std::string> names;
    EXPECT_EQ(client_->get_cooperative_server_list(names), "");
    const auto logins = [&] {
        std::size_t count = 0;
        // Counts the name line of a sign-in, which is sent even when the password turns out wrong.
        for (const std::string& line : peer_->lines_after("recv")) count += line == "login alice" ? 1 : 0;
        return count;
    };
    const auto notice = windows_->take(10s);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message, WM_SERVER_CONNECTION_CHANGED);
    EXPECT_EQ(std::any_cast<int>(notice->payload), 0);
    EXPECT_EQ(logins(), 2u);  // the start-up's and one more
    std::this_thread::sleep_for(600ms);  // six more idle times
    EXPECT_FALSE(windows_->try_take());
    EXPECT_EQ(logins(), 2u);

    // A request tries once more before it runs.
    EXPECT_EQ(client_->get_cooperative_server_list(names), "未连接OrvaneCAT服务器。");
    EXPECT_EQ(logins(), 3u);
}

TEST_F(AccountWorkerTest, LossWithoutAStoredAccountIsReported) {
    start({}, false, 100ms);
    // With neither account nor password in the settings, the worker has nothing to sign in with
    // again and can only report the loss.
    peer_.reset();
    const auto notice = windows_->take(10s);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message, WM_SERVER_CONNECTION_CHANGED);
}

TEST_F(AccountWorkerTest, StopLetsTheRunningRequestEndAndReleasesTheQueued) {
    // The running request must get its late answer however busy the machine is: the client waits
    // the ordinary time, not the short one of the other cases.
    start({"--delay-ms", "150"}, true, 20000ms, ACCOUNT_TIMEOUTS{});
    auto answers = std::make_shared<platform::CMessageQueue>();
    client_->post_request(engine_request("first"), answers, 1);
    client_->post_request({ACCOUNT_COMMAND::server_list, "", "", 0}, answers, 2);
    client_->post_request({ACCOUNT_COMMAND::server_info, "g", "", 0}, answers, 3);
    client_->post_request({ACCOUNT_COMMAND::assistant_engine, "llm", "", 0}, answers, 4);
    // Two sign-in lines plus the first command. Without this wait the stop could arrive before the
    // worker had taken the first request, which would then be released like the others.
    ASSERT_TRUE(peer_->wait_for_lines("recv", 3, 5s));  // the first is running
    client_->stop_account_worker();
    const std::pair<unsigned, std::string> expected[] = {
        {1, "无法获取翻译引擎信息。"},  // answered "404" by the server
        {2, "Can not get server list."},
        {3, "Can not get server info."},
        {4, "Can not get assistant engine info."},
    };
    for (const auto& [message, error] : expected) {
        // try_take() does not wait, so stop_account_worker() must have posted the four answers, in
        // queue order, by the time it returns.
        const auto answer = answers->try_take();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->message, message);
        EXPECT_EQ(error_of(*answer), error);
    }
    // Still the same three lines: the queued requests were answered without being sent.
    EXPECT_EQ(peer_->lines_after("recv").size(), 3u);
    // Afterwards nothing is served, and nobody waits for ever.
    std::string out;
    EXPECT_EQ(client_->get_online_dictionary(out, 1), "Can not get online translation engine.");
}

TEST_F(AccountWorkerTest, AsynchronousFormReturnsWhileThePeerStalls) {
    start({"--mute-commands"});
    auto answers = std::make_shared<platform::CMessageQueue>();
    client_->post_request({ACCOUNT_COMMAND::server_list, "", "", 0}, answers, 7);
    EXPECT_EQ(answers->size(), 0u);  // returned before the worker had an answer
    const auto answer = answers->take(10s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(error_of(*answer), "连接OrvaneCAT服务器出错。");
    // A command that runs into its time limit costs the connection, not just the one answer.
    EXPECT_FALSE(client_->is_connected());

    // --mute-commands leaves the sign-in working, so the same peer can be used to connect again.
    client_->post_login(peer_account, peer_password, answers, 8);
    const auto login = answers->take(10s);
    ASSERT_TRUE(login);
    EXPECT_EQ(error_of(*login), "");
    EXPECT_TRUE(client_->is_connected());
}

TEST_F(AccountWorkerTest, InstalledClientIsTheOneOfTheProcess) {
    EXPECT_EQ(account_client(), nullptr);
    start({});
    install_account_client(client_.get());
    EXPECT_EQ(account_client(), client_.get());
    // The installed pointer does not own the client. It has to be cleared before the fixture
    // destroys client_, or later users in this process would get a dangling pointer.
    install_account_client(nullptr);
    EXPECT_EQ(account_client(), nullptr);
}

TEST_F(AccountWorkerTest, EnsureLoggedInAsksOnlyWhenTheConnectionIsLost) {
    start({"--close-after", "1"});
    int asked = 0;
    const ASK_USER_FUNCTION ask = [&](const LOGIN_FUNCTION& login) {
        ++asked;
        return login(peer_account, peer_password).empty();
    };
    EXPECT_TRUE(client_->ensure_logged_in(ask));
    EXPECT_EQ(asked, 0);
    std::vector<std::string> names;
    client_->get_cooperative_server_list(names);
    ASSERT_TRUE(peer_->wait_for_lines("closed", 1, 5s));
    // The worker learns of the loss at the next exchange.
    client_->get_cooperative_server_list(names);
    // Without a stored password the next request cannot sign in again on its own, so the client
    // stays disconnected and ensure_logged_in() has to ask.
    settings_.remove_value("password");
    client_->get_cooperative_server_list(names);
    EXPECT_FALSE(client_->is_connected());
    EXPECT_TRUE(client_->ensure_logged_in(ask));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(client_->is_connected());
}

}  // namespace
}  // namespace qelt::server
