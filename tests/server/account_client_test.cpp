#include "server/account_client.h"

#include "account_peer.h"

#include "base/registry_blob.h"
#include "base/settings_store.h"
#include "testing/test_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qelt::server {
namespace {

using namespace std::chrono_literals;
using qelt::testing::CPeerProcess;

class AccountClientTest : public ::testing::Test {
protected:
    // A null auto_login leaves that setting untouched; it does not remove a value stored by an
    // earlier call.
    void store_account(std::string_view account, std::string_view password, const char* auto_login = nullptr) {
        if (auto_login) settings_.set_value("auto_login", auto_login);
        settings_.set_value("account", account);
        settings_.set_value("password", password);
    }

    std::unique_ptr<CQELTClientManager> make_client(std::chrono::milliseconds idle = 20000ms) {
        return std::make_unique<CQELTClientManager>(settings_, windows_, ACCOUNT_CLIENT_OPTIONS{short_timeouts(), idle});
    }

    // Needs a running peer: peer_ is dereferenced, and each new peer may have another port, so the
    // address is not kept.
    ACCOUNT_SERVER_ADDRESS address() const { return {"127.0.0.1", peer_->port()}; }

    // The start-up sign-in with the stored account; the user is never asked.
    bool start(CQELTClientManager& client) {
        // The callback returns false without calling the login function, so the stored account
        // alone decides the result.
        return client.connect_account_server(address(), [](const LOGIN_FUNCTION&) { return false; });
    }

    // Declared before settings_, so the home is set up before the store is constructed and
    // outlives it.
    qelt::testing::TestHome home_;
    CSettingsStore settings_;
    std::shared_ptr<platform::CMessageQueue> windows_ = std::make_shared<platform::CMessageQueue>();
    // Assigning a new peer destroys the old one only after the new one has started. The clients
    // are locals of the tests, so they are gone before this member is destroyed.
    std::unique_ptr<CPeerProcess> peer_;
};

TEST_F(AccountClientTest, StoredAccountSignsInWithoutAskingWhenAutoLoginIsAbsent) {
    peer_ = start_account_peer();
    store_account(peer_account, peer_password);
    auto client = make_client();
    int asked = 0;
    // The comma expression counts the call and still returns false.
    EXPECT_TRUE(client->connect_account_server(address(), [&](const LOGIN_FUNCTION&) { return ++asked, false; }));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(client->is_connected());
    EXPECT_EQ(client->account_name(), peer_account);
    const auto received = peer_->lines_after("recv");
    // One sign-in is two lines: the login command, then the answer that carries the password in
    // another form.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], "login alice");
    // A 9-byte password is padded to two blocks: 32 hexadecimal digits.
    EXPECT_EQ(received[1].size(), 32u);
    EXPECT_EQ(received[1].find(peer_password), std::string::npos);
}

TEST_F(AccountClientTest, UserIsAskedWhenAutoLoginIsOffOrTheStoredAccountFails) {
    struct Case {
        const char* name;
        const char* auto_login;
        std::string password;
        std::string first_error;  // of the automatic sign-in, when one runs
    };
    // The empty password fails in the client itself, the wrong one only at the peer.
    const Case cases[] = {
        {"auto-login off", "0", peer_password, ""},
        {"empty stored password", "1", "", "不正确的账号。"},
        {"wrong stored password", "1", "wrong", "账号或密码错误。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer_ = start_account_peer();
        store_account(peer_account, c.password, c.auto_login);
        auto client = make_client();
        std::vector<std::string> errors;
        // The login function returns an empty string on success and the error text otherwise. It
        // can be called again after a failure: the first try leaves the client unconnected, the
        // second signs in on the same client.
        const bool signed_in = client->connect_account_server(address(), [&](const LOGIN_FUNCTION& login) {
            errors.push_back(login(peer_account, "not it"));
            EXPECT_FALSE(client->is_connected());
            errors.push_back(login(peer_account, peer_password));
            return errors.back().empty();
        });
        EXPECT_TRUE(signed_in);
        EXPECT_TRUE(client->is_connected());
        EXPECT_EQ(errors, (std::vector<std::string>{"账号或密码错误。", ""}));
        // The automatic sign-in ran only while auto-login was on.
        const std::size_t logins = c.first_error.empty() || c.password.empty() ? 2u : 3u;
        // Each sign-in that reaches the peer leaves two lines. The two typed ones give 4; the
        // wrong stored password adds an automatic one, 3 * 2 = 6. The empty stored password is
        // refused before anything is sent, so it stays at 4.
        EXPECT_EQ(peer_->lines_after("recv").size(), logins * 2);
    }
}

TEST_F(AccountClientTest, GivingUpAtStartUpStartsNoWorker) {
    peer_ = start_account_peer();
    auto client = make_client();
    // No account is stored here, so the client turns to the callback, which gives up although the
    // peer is running.
    EXPECT_FALSE(start(*client));
    EXPECT_FALSE(client->is_connected());
    std::vector<std::string> names;
    // A command on an unconnected client returns this text.
    EXPECT_EQ(client->get_cooperative_server_list(names), "未连接OrvaneCAT服务器。");
    client->stop_account_worker();  // nothing to stop
}

TEST_F(AccountClientTest, ChallengeFormsAndSignInFailures) {
    struct Case {
        const char* name;
        std::vector<std::string> switches;
        std::string account;
        std::string error;
    };
    // The 0x prefix is optional and hexadecimal digits may be of either case. "123456789" is nine
    // such digits and needs 33 bits, one too many. Unusable challenges and results share one
    // connection error, while a refusal passes on the peer's own words.
    const Case cases[] = {
        {"challenge with 0x", {"--challenge", "0x1234abcd"}, peer_account, ""},
        {"challenge without 0x", {"--challenge", "1234ABCD"}, peer_account, ""},
        {"challenge with spaces and a sign", {"--challenge", "  +7f"}, peer_account, ""},
        {"challenge without digits", {"--challenge", "zz"}, peer_account, "无法连接OrvaneCAT服务器。"},
        {"challenge over 32 bits", {"--challenge", "123456789"}, peer_account, "无法连接OrvaneCAT服务器。"},
        {"challenge over 32 bytes", {"--long-challenge"}, peer_account, "无法连接OrvaneCAT服务器。"},
        {"result over 128 bytes", {"--long-result"}, peer_account, "无法连接OrvaneCAT服务器。"},
        {"no challenge", {"--mute-login"}, peer_account, "无法连接OrvaneCAT服务器。"},
        {"refused", {"--refusal", "账号已停用。"}, "bob", "账号已停用。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer_ = start_account_peer(c.switches);
        store_account(c.account, peer_password);
        auto client = make_client();
        // Stays as it is unless the callback runs, which tells a silent sign-in from one that fell
        // back to the user.
        std::string error = "not asked";
        client->connect_account_server(address(), [&](const LOGIN_FUNCTION&) {
            error = "asked";
            return false;
        });
        if (c.error.empty()) {
            EXPECT_EQ(error, "not asked");
            EXPECT_TRUE(client->is_connected());
            continue;
        }
        EXPECT_EQ(error, "asked");
        EXPECT_FALSE(client->is_connected());
        // connect_account_server returns only a bool, so the same sign-in is repeated directly to
        // get its error text; the peer's switches still apply.
        EXPECT_EQ(client->login_if_needed(c.account, peer_password), c.error);
    }
}

TEST_F(AccountClientTest, AccountNameThatWouldInjectACommandIsRefusedUnsent) {
    peer_ = start_account_peer();
    auto client = make_client();
    // Gives the client the peer's address, which login_if_needed does not take. With no account
    // stored, the attempt itself fails.
    start(*client);
    // Counted after start(), so the comparison below covers only the refused names.
    const std::size_t received = peer_->lines_after("recv").size();
    // The name becomes part of the line "login <name>", so a space would add a word and a line
    // break would end the command early. An empty name is refused with the same text.
    for (const char* name : {"alice get_server_list", "alice\nget_server_list", "alice\r", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(client->login_if_needed(name, peer_password), "不正确的账号。");
    }
    EXPECT_EQ(peer_->lines_after("recv").size(), received);
}

TEST_F(AccountClientTest, PasswordNeverReachesAFileOrTheWireInTheClear) {
    const std::string password = "Pw-\xE5\xAF\x86-9876";
    // "1" takes the password from the settings, "0" from the callback, so both routes are searched
    // for leaks.
    for (const char* auto_login : {"1", "0"}) {
        SCOPED_TRACE(auto_login);
        peer_ = std::make_unique<CPeerProcess>("qelt_account_server",
                                               std::vector<std::string>{"--account", "carol:" + password}, 2);
        store_account("carol", password, auto_login);
        auto client = make_client();
        // Without the automatic sign-in, the user types the same account.
        const ASK_USER_FUNCTION type_stored = [&password](const LOGIN_FUNCTION& login) {
            return login("carol", password).empty();
        };
        EXPECT_TRUE(client->connect_account_server(address(), type_stored));
        // Saved before the files are searched, so that the search covers what the store writes.
        EXPECT_EQ(settings_.save(), "");
        // Only the ASCII start is looked for, so a line that writes the other bytes differently
        // would still be caught.
        for (const auto& line : peer_->lines()) EXPECT_EQ(line.find("Pw-"), std::string::npos) << line;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path())) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            EXPECT_EQ(bytes.find(password), std::string::npos) << entry.path();
        }
        // The settings are stored compressed: look inside too.
        std::string stored;
        ASSERT_TRUE(read_registry_blob("Settings", stored));
        // Finding the account shows that the blob was read in readable form; without this, the
        // missing password below would prove nothing.
        EXPECT_NE(stored.find("carol"), std::string::npos);
        EXPECT_EQ(stored.find(password), std::string::npos);
    }
}

}  // namespace
}  // namespace qelt::server
