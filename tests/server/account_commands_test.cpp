/*
 * Checks the commands of a signed-in client: the exact line each one sends, how the reply becomes
 * a result or an error text, and what happens to the caller's variables on failure. The fixture's
 * start() launches a peer whose switches script its replies and signs a new client in to it, so
 * each case begins from a known state. The last two tests need no peer: they call the functions
 * that build a command line and choose a stop text directly.
 */
#include "server/account_commands.h"

#include "account_peer.h"

#include "base/settings_store.h"
#include "testing/test_home.h"

#include <gtest/gtest.h>

namespace qelt::server {
namespace {

using qelt::testing::CPeerProcess;

// A client signed in to a peer that answers as the switches say.
class AccountCommandsTest : public ::testing::Test {
protected:
    // The old client goes first, while its peer still runs. The account and password are stored
    // again each time because a successful password change replaces the stored one, and the next
    // peer would then refuse the sign-in.
    void start(std::vector<std::string> switches) {
        client_.reset();
        peer_ = start_account_peer(std::move(switches));
        settings_.set_value("account", peer_account);
        settings_.set_value("password", peer_password);
        client_ = std::make_unique<CQELTClientManager>(settings_, nullptr, ACCOUNT_CLIENT_OPTIONS{short_timeouts()});
        // There is no callback to ask the user, so the stored account has to be enough.
        ASSERT_TRUE(client_->connect_account_server({"127.0.0.1", peer_->port()}, nullptr));
    }
    // The last command line the peer received.
    std::string last_command() const { return peer_->lines_after("recv").back(); }

    qelt::testing::TestHome home_;
    CSettingsStore settings_;
    std::unique_ptr<CPeerProcess> peer_;
    std::unique_ptr<CQELTClientManager> client_;
};

// Only "200" changes the password, and only then does the client store the new one.
TEST_F(AccountCommandsTest, PasswordChangeIsDoneOnlyBy200) {
    struct Case {
        std::string reply;
        std::string error;
    };
    // "2001" begins with "200" but still fails, so the whole reply has to match. Only "401" has a
    // text of its own; other replies, the empty one included, share the general one.
    const Case cases[] = {
        {"200", ""}, {"401", "不正确的用户密码。"}, {"2001", "无法更改密码。"}, {"500", "无法更改密码。"}, {"", "无法更改密码。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // The switch pairs a command line with its reply, split by "=", so the left side must be
        // the line just as the client sends it.
        start({"--reply", "set_password old new=" + c.reply});
        EXPECT_EQ(client_->change_user_password("old", "new"), c.error);
        EXPECT_EQ(last_command(), "set_password old new");
        EXPECT_EQ(settings_.get_value("password"), c.error.empty() ? "new" : peer_password);
    }
    // Without a scripted reply the peer checks the old password itself.
    start({});
    // A refused change leaves the stored password alone, so the next call can still give the right
    // old one.
    EXPECT_EQ(client_->change_user_password("wrong", "x"), "不正确的用户密码。");
    EXPECT_EQ(settings_.get_value("password"), peer_password);
    // The space in "new one" becomes an underscore in the command, since a space would start a
    // third argument.
    EXPECT_EQ(client_->change_user_password(peer_password, "new one"), "");
    EXPECT_EQ(last_command(), "set_password secret123 new_one");
    // Stored as the server holds it, so the next sign-in matches.
    EXPECT_EQ(settings_.get_value("password"), "new_one");
}

TEST_F(AccountCommandsTest, ServerListIsTheTrimmedNonEmptyLines) {
    // The backslashes are doubled, so the switch holds the two characters \r and not a control
    // character; the peer turns them into line ends. Of the lines sent, the empty one and the one
    // of spaces are dropped.
    start({"--server-list", "  first \\r\\n\\r\\n\\tsecond\\r\\n  \\r\\n"});
    // The old entry must be gone afterwards: the list is replaced, not appended to.
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(client_->get_cooperative_server_list(names), "");
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(last_command(), "get_server_list");
}

TEST_F(AccountCommandsTest, ServerInformationTakesTheFirstThreeWords) {
    struct Case {
        std::string name;
        std::string reply;
        std::string error;
        COOPERATIVE_SERVER_INFO info;
    };
    // The reply's order is token, number, address, but the expected values list the address before
    // the number. Words are split at each single space: "tok  12 host" gives "tok", "", "12",
    // "host", so the number is 0, the address is "12" and "host" is ignored as a fourth word.
    // Missing words give "" and 0, while an error code leaves all three outputs at their old
    // values.
    const Case cases[] = {
        {"three words", "tok 12 host:9001", "", {"tok", "host:9001", 12}},
        {"one word", "tok", "", {"tok", "", 0}},
        {"number that is not one", "tok abc host", "", {"tok", "host", 0}},
        {"two spaces shift the words", "tok  12 host", "", {"tok", "12", 0}},
        {"more words are ignored", "tok 7 host extra", "", {"tok", "host", 7}},
        {"not a member", "407", "当前用户不是该协同服务器的成员。", {"old", "old", 99}},
        {"not running", "408", "协同服务器未启动。", {"old", "old", 99}},
        {"unknown server", "404", "没有找到协同服务器。", {"old", "old", 99}},
        {"no information", "400", "无法获取协同服务器信息。", {"old", "old", 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start({"--reply", "get_server_info group_one=" + c.reply});
        // Filled with values no reply contains, so an untouched output can be told from one set to
        // empty or 0.
        COOPERATIVE_SERVER_INFO got{"old", "old", 99};
        EXPECT_EQ(client_->get_cooperative_server_info("group one", got.token, got.address, got.number), c.error);
        EXPECT_EQ(got.token, c.info.token);
        EXPECT_EQ(got.address, c.info.address);
        EXPECT_EQ(got.number, c.info.number);
        EXPECT_EQ(last_command(), "get_server_info group_one");
    }
}

TEST_F(AccountCommandsTest, DefinitionsAreInflatedOrGiveTheirTexts) {
    // The same command word without an argument asks for the settings and with one for an engine.
    // The keys use "deep_l" because that is how "deep l" is sent. Replies come as compressed
    // frames, as a frame whose content does not inflate, or as plain codes.
    start({"--framed", "get_online_translation={\"engines\":[]}", "--framed",
           "get_online_translation deep_l=engine text", "--framed", "get_online_dictionary 7=dictionary seven",
           "--framed", "get_assistant_engine llm=models", "--reply", "get_assistant_engine assistant=404",
           "--raw-framed", "get_online_dictionary 8=not deflate data", "--reply", "get_online_translation x=404",
           "--reply", "get_online_dictionary 9=404"});
    std::string out = "unchanged";
    EXPECT_EQ(client_->get_online_translation_settings(out), "");
    EXPECT_EQ(out, "{\"engines\":[]}");
    EXPECT_EQ(client_->get_online_translation_engine(out, "deep l"), "");
    EXPECT_EQ(out, "engine text");
    EXPECT_EQ(last_command(), "get_online_translation deep_l");
    EXPECT_EQ(client_->get_online_dictionary(out, 7), "");
    EXPECT_EQ(out, "dictionary seven");
    EXPECT_EQ(last_command(), "get_online_dictionary 7");
    EXPECT_EQ(client_->get_ai_assistant_engine_settings(out, "llm"), "");
    EXPECT_EQ(out, "models");

    // Reset once for the five failing calls that follow; the check at the end shows that none of
    // them wrote to it.
    out = "unchanged";
    EXPECT_EQ(client_->get_ai_assistant_engine_settings(out, "assistant"), "无法获取大模型信息。");
    EXPECT_EQ(client_->get_online_translation_engine(out, "x"), "无法获取翻译引擎信息。");
    EXPECT_EQ(client_->get_online_dictionary(out, 9), "无法获取在线词典信息。");
    // A frame that arrives but cannot be inflated gives a different text from the "404" of
    // dictionary 9.
    EXPECT_EQ(client_->get_online_dictionary(out, 8), "Incorrect online dictionary.");
    // An unknown definition is "404" too; an empty frame does not inflate.
    EXPECT_EQ(client_->get_online_translation_engine(out, "unknown"), "无法获取翻译引擎信息。");
    EXPECT_EQ(out, "unchanged");
}

TEST_F(AccountCommandsTest, DamagedFrameGivesTheUnpackTextAndClosesTheConnection) {
    start({"--framed", "get_online_translation=text", "--bad-check"});
    std::string out = "unchanged";
    // A failed check is reported as incorrect content, not with the text for a definition the
    // server does not have.
    EXPECT_EQ(client_->get_online_translation_settings(out), "Incorrect online translation info.");
    EXPECT_EQ(out, "unchanged");
}

TEST(AccountCommandLineTest, ArgumentsStayOneWordOfOneLine) {
    struct Case {
        ACCOUNT_REQUEST request;
        std::string line;
    };
    // The only request here whose argument is the number; the text arguments stay empty.
    ACCOUNT_REQUEST dictionary{ACCOUNT_COMMAND::online_dictionary, "", "", 65535};
    // A space, \r or \n inside an argument becomes an underscore. Otherwise "a\nget_server_list"
    // would end the first command and send a second one. Commands without arguments get no
    // trailing space, and each line ends in a single \n.
    const Case cases[] = {
        {{ACCOUNT_COMMAND::change_password, "a b", "c\nd", 0}, "set_password a_b c_d\n"},
        {{ACCOUNT_COMMAND::server_list, "", "", 0}, "get_server_list\n"},
        {{ACCOUNT_COMMAND::server_info, "x\ry", "", 0}, "get_server_info x_y\n"},
        {{ACCOUNT_COMMAND::translation_settings, "", "", 0}, "get_online_translation\n"},
        {{ACCOUNT_COMMAND::translation_engine, "a\nget_server_list", "", 0},
         "get_online_translation a_get_server_list\n"},
        {dictionary, "get_online_dictionary 65535\n"},
        {{ACCOUNT_COMMAND::assistant_engine, "llm", "", 0}, "get_assistant_engine llm\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(account_command_line(c.request), c.line);
    }
}

TEST(AccountCommandLineTest, StopTexts) {
    EXPECT_EQ(account_stop_text(ACCOUNT_COMMAND::online_dictionary), "Can not get online translation engine.");
    // The same text as for a password reply the client does not recognise.
    EXPECT_EQ(account_stop_text(ACCOUNT_COMMAND::change_password), "无法更改密码。");
    EXPECT_EQ(account_stop_text(ACCOUNT_COMMAND::server_info), "Can not get server info.");
    EXPECT_EQ(account_stop_text(ACCOUNT_COMMAND::assistant_engine), "Can not get assistant engine info.");
}

}  // namespace
}  // namespace qelt::server
