/*
 * Tests the registry of AI assistants from its JSON definition to expanded commands.
 * parse_assistant_definition turns the text into assistants; build_ai_assistant_manager publishes
 * them as one process-wide registry, ordered and hidden by the user's assistant.cfg and given
 * commands from a user or shipped assistant.cmd. Saving goes through that registry and changes
 * both memory and file. The last tests fetch the definition from a peer process standing in for
 * the account server, so signing in has to come before load_ai_assistants.
 */
#include "assistant/ai_assistant_manager.h"

#include "server/account_peer.h"

#include "base/settings_store.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qelt {
namespace {

using testing::read_file_bytes;
using testing::TempDir;
using testing::write_file_bytes;

// Nothing is escaped, so code and name must not contain quotes or backslashes. The code also
// becomes the host in the url, which the lookup of C's url further down relies on.
std::string assistant_json(std::string_view code, std::string_view name) {
    return R"({"code":")" + std::string(code) + R"(","name":")" + std::string(name) + R"(","url":"https://)" +
           std::string(code) + R"(.example/","type":1})";
}

// A, B and C, in that order.
const std::string abc_definition =
    "[" + assistant_json("A", "助手甲") + "," + assistant_json("B", "助手乙") + "," + assistant_json("C", "助手丙") + "]";

// A hidden assistant gets a "-" after its code, so one list of strings checks both order and
// visibility: {"B", "A-"} means B is shown, followed by a hidden A.
std::vector<std::string> codes_of(const CAIAssistantManager& manager) {
    std::vector<std::string> codes;
    for (const CAIAssistantInfo& info : manager.get_assistants()) codes.push_back(info.code + (info.disabled ? "-" : ""));
    return codes;
}

// Low byte first, as the count and the flags stand in the config and command files.
std::string manager_u16(unsigned value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }

TEST(AssistantDefinition, EdgeCases) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> codes;  // of the kept assistants, type after a colon
    };
    // An object without a name, url or type rejects the whole array, even with valid ones around
    // it. A key that is there with an unusable value costs just that element. Types are cut toward
    // zero before they are judged: 0.9 becomes 0 and is skipped, 2.7 becomes 2, and 2147483647.5
    // still fits 32 bits as 2147483647.
    const Case cases[] = {
        {"empty array", "[]", {}},
        {"object", R"({"name":"a","url":"u","type":1})", {}},
        {"not JSON", "[{\"name\":", {}},
        {"text", "\"x\"", {}},
        {"one without url among valid ones",
         R"([{"name":"a","url":"u","type":1},{"name":"b","type":1},{"name":"c","url":"u","type":1}])", {}},
        {"one without type", R"([{"name":"a","url":"u"}])", {}},
        {"one without name", R"([{"url":"u","type":1}])", {}},
        {"type 0, 0.9 and a text are skipped",
         R"([{"name":"a","url":"u","type":0},{"name":"b","url":"u","type":0.9},{"name":"c","url":"u","type":"x"},
             {"name":"d","url":"u","type":5}])",
         {"d:5"}},
        {"type 2.7 is 2, -3.9 is -3", R"([{"name":"a","url":"u","type":2.7},{"name":"b","url":"u","type":-3.9}])",
         {"a:2", "b:-3"}},
        {"types beyond 32 bits are skipped",
         R"([{"name":"a","url":"u","type":2147483648},{"name":"b","url":"u","type":-2147483649},
             {"name":"c","url":"u","type":1e300},{"name":"d","url":"u","type":-2147483648},
             {"name":"e","url":"u","type":2147483647.5}])",
         {"d:-2147483648", "e:2147483647"}},
        {"no code takes the name", R"([{"name":"名字","url":"u","type":1}])", {"名字:1"}},
        {"code not a string takes the name", R"([{"name":"n","code":7,"url":"u","type":1}])", {"n:1"}},
        {"name or url not a string is skipped",
         R"([{"name":1,"url":"u","type":1},{"name":"b","url":[],"type":1},{"name":"c","url":"u","type":1}])", {"c:1"}},
        {"other elements are passed over", R"([1,"x",null,[],{"name":"a","url":"u","type":1}])", {"a:1"}},
        {"only skipped elements", R"([{"name":"a","url":"u","type":0}])", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> codes;
        // The type is appended to the code so that one comparison covers both the fallback from
        // code to name and the rounding.
        for (const auto& info : parse_assistant_definition(c.text))
            codes.push_back(info->code + ":" + std::to_string(info->type));
        EXPECT_EQ(codes, c.codes);
    }
}

TEST(AssistantDefinition, KeepsTheFieldsAndTheObject) {
    const auto assistants = parse_assistant_definition(
        R"([{"code":"c","name":"名","url":"https://x/","note":"说明","type":3,"extra":[1]},{"name":"n","url":"u","type":1,"note":5}])");
    ASSERT_EQ(assistants.size(), 2u);
    // The last field is the hidden flag, which the definition does not set. The parsed object is
    // kept as well, so keys without a field of their own, such as "extra", can still be read from
    // definition. A note that is not a string becomes empty and does not drop the assistant.
    EXPECT_EQ(*assistants[0], (CAIAssistantInfo{"c", "名", "https://x/", "说明", 3, false}));
    EXPECT_EQ(assistants[0]->definition["extra"][0], 1);
    EXPECT_EQ(assistants[1]->note, "");
}

// A registry over a user folder and a program folder of its own.
class AssistantManagerTest : public ::testing::Test {
protected:
    // The registry is global, so without this it would carry over into the next test, where some
    // expect none to be published. TearDown runs before the temporary folders are destroyed.
    void TearDown() override { shutdown_ai_assistants(); }
    AI_ASSISTANT_FOLDERS folders() const { return {user_.path(), program_.path()}; }
    std::filesystem::path user_file(std::string_view name) const { return user_ / name; }
    // Writes into the program folder, where the build looks when the user folder has no
    // assistant.cmd. It has to be called before build, since the commands are read there.
    void ship_commands(const std::vector<AI_ASSISTANT_COMMAND>& commands) {
        std::filesystem::create_directories(program_ / "data");
        write_file_bytes(program_ / "data" / "assistant.cmd", serialize_assistant_commands(commands));
    }
    // EXPECT is used because a fatal assertion cannot stand in a function that returns a value.
    // Take the reference anew after another build, as that publishes the registry again.
    CAIAssistantManager& build(const std::string& definition = abc_definition) {
        EXPECT_TRUE(build_ai_assistant_manager(definition, folders()));
        return *get_ai_assistant_manager();
    }

    TempDir user_;
    TempDir program_;
};

TEST_F(AssistantManagerTest, UnusableDefinitionPublishesNothingAndReadsNoFile) {
    ship_commands({{"shipped", "x"}});
    // The last definition is valid JSON whose one assistant lacks a url, so it fails by the same
    // rule as an empty array. The shipped commands do not bring about a registry on their own.
    for (const char* definition : {"[]", "{}", "not json", R"([{"name":"a","type":1}])"}) {
        SCOPED_TRACE(definition);
        EXPECT_FALSE(build_ai_assistant_manager(definition, folders()));
        EXPECT_EQ(get_ai_assistant_manager(), nullptr);
    }
    // A later unusable definition leaves the published registry.
    CAIAssistantManager& manager = build();
    EXPECT_FALSE(build_ai_assistant_manager("[]", folders()));
    // The address is compared, so the failed build must not even replace the registry with an
    // equal one.
    EXPECT_EQ(get_ai_assistant_manager(), &manager);
}

TEST_F(AssistantManagerTest, StoredConfigOrdersAndHides) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> codes;
    };
    // The length 4 is given to the string constructor because the literal contains zero bytes and
    // would otherwise end after the first byte.
    const std::string b_shown = std::string("\x01\x00\x00\x00", 4) + "B" + manager_u16(1);
    const std::string a_hidden = std::string("\x01\x00\x00\x00", 4) + "A" + manager_u16(0);
    const std::string gone = std::string("\x01\x00\x00\x00", 4) + "Z" + manager_u16(0);
    // Listed assistants come first in file order, and those not listed follow in definition order
    // and are shown: with B and a hidden A in the file, C comes last. Z is not in the definition
    // and adds nothing, and the second B is passed over. The final row cuts Z inside its length,
    // so the two entries before it still count.
    const Case cases[] = {
        {"no file", "", {"A", "B", "C"}},
        {"B, A with A hidden", manager_u16(2) + b_shown + a_hidden, {"B", "A-", "C"}},
        {"an unknown and a repeated code pass over",
         manager_u16(4) + gone + b_shown + b_shown + a_hidden,
         {"B", "A-", "C"}},
        {"count 256 is ignored", manager_u16(256) + b_shown + a_hidden, {"A", "B", "C"}},
        {"cut in the third entry keeps two", manager_u16(3) + b_shown + a_hidden + gone.substr(0, 3), {"B", "A-", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row's file has to go first; otherwise the row without a file would depend
        // on its place in the table.
        std::filesystem::remove(user_file("assistant.cfg"));
        if (!c.file.empty()) write_file_bytes(user_file("assistant.cfg"), c.file);
        const CAIAssistantManager& manager = build();
        EXPECT_EQ(codes_of(manager), c.codes);
    }
    // The registry is still the one built from the last row, with A hidden. The visible list
    // therefore leaves A out and pairs each UTF-16 name with its code, in the configured order.
    const CAIAssistantManager& manager = *get_ai_assistant_manager();
    EXPECT_EQ(manager.get_visible_assistants(),
              (std::vector<std::pair<std::u16string, std::string>>{{u"助手乙", "B"}, {u"助手丙", "C"}}));
    EXPECT_EQ(manager.get_assistant_url("C"), "https://C.example/");
    EXPECT_EQ(manager.get_assistant_url("Z"), "");
}

TEST_F(AssistantManagerTest, SavedConfigOrdersTheAssistantsAndIsWrittenOnlyWhenChanged) {
    CAIAssistantManager& manager = build();
    // These entries describe the state the registry already has without a file, so nothing changes
    // and no file is created.
    EXPECT_FALSE(manager.save_assistant_config({{"A", true}, {"B", true}, {"C", true}}));
    EXPECT_FALSE(std::filesystem::exists(user_file("assistant.cfg")));

    // The unknown code Z goes into the file as given but gets no place in the registry. Saving the
    // same entries again counts as no change, so the comparison must include Z rather than look
    // just at the assistants in use.
    const std::vector<AI_ASSISTANT_CONFIG> entries{{"C", true}, {"A", false}, {"Z", true}, {"B", true}};
    EXPECT_TRUE(manager.save_assistant_config(entries));
    EXPECT_EQ(codes_of(manager), (std::vector<std::string>{"C", "A-", "B"}));
    EXPECT_EQ(read_file_bytes(user_file("assistant.cfg")), serialize_assistant_config(entries));
    EXPECT_FALSE(manager.save_assistant_config(entries));

    // The next start reads the order back; the unknown code drops out.
    EXPECT_EQ(codes_of(build()), (std::vector<std::string>{"C", "A-", "B"}));
}

TEST_F(AssistantManagerTest, CommandsComeFromTheUserFileElseTheShippedOne) {
    ship_commands({{"shipped", "x"}});
    EXPECT_EQ(build().get_command_names(), std::vector<std::string>{"shipped"});

    // Both files exist now and the user's replaces the shipped one completely; the two lists are
    // not merged.
    write_file_bytes(user_file("assistant.cmd"), serialize_assistant_commands({{"mine", "y"}}));
    EXPECT_EQ(build().get_command_names(), std::vector<std::string>{"mine"});

    // A damaged user file (two commands counted, one there) is not replaced by the shipped one.
    write_file_bytes(user_file("assistant.cmd"),
                     manager_u16(2) + serialize_assistant_commands({{"mine", "y"}}).substr(2));
    // A user file that exists but cannot be parsed leaves the list empty, so the user sees no
    // commands rather than the shipped ones.
    EXPECT_TRUE(build().get_command_names().empty());
}

TEST_F(AssistantManagerTest, TheShippedCommandsExpandForASentence) {
    // The program folder is the real one here, so this reads the assistant.cmd delivered with the
    // program, while the user folder is still empty.
    ASSERT_TRUE(build_ai_assistant_manager(abc_definition, {user_.path(), testing::bin_dir()}));
    const CAIAssistantManager& manager = *get_ai_assistant_manager();
    const std::vector<std::string> names = manager.get_command_names();
    EXPECT_EQ(names.size(), 4u);
    // The language number is part of the variable's name: a template asks for "TargetLanguage:1"
    // as a whole.
    const TEMPLATE_VARIABLES sentence{{"SourceSentence", "Hello."}, {"TargetLanguage:1", "中文"}};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_NE(manager.expand_command(sentence, name).find("Hello."), std::string::npos);
    }
}

TEST_F(AssistantManagerTest, TheFirstSaveCreatesTheUserFileAndAnUnchangedListWritesNothing) {
    ship_commands({{"shipped", "x"}});
    CAIAssistantManager& manager = build();
    // The list equals the shipped one, so the user gets no file of their own and goes on following
    // the shipped commands.
    EXPECT_FALSE(manager.save_commands({{"shipped", "x"}}));
    EXPECT_FALSE(std::filesystem::exists(user_file("assistant.cmd")));

    const std::vector<AI_ASSISTANT_COMMAND> changed{{"shipped", "x"}, {"新", "{{SourceSentence}}"}};
    // The preset text shows that a successful save clears the error instead of leaving an old
    // message in it.
    std::string error = "untouched";
    EXPECT_TRUE(manager.save_commands(changed, &error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(read_file_bytes(user_file("assistant.cmd")), serialize_assistant_commands(changed));
    EXPECT_EQ(manager.get_commands(), changed);

    const auto written = std::filesystem::last_write_time(user_file("assistant.cmd"));
    // Moving the file time back an hour makes a rewrite visible even where the file system's clock
    // is coarse; a second write right after the first could otherwise carry the same time.
    std::filesystem::last_write_time(user_file("assistant.cmd"), written - std::chrono::hours(1));
    EXPECT_FALSE(manager.save_commands(changed));
    EXPECT_EQ(std::filesystem::last_write_time(user_file("assistant.cmd")), written - std::chrono::hours(1));
}

TEST_F(AssistantManagerTest, AFailedSaveSaysWhyAndStillTakesTheList) {
    TempDir gone;
    // The "user" folder inside gone is not created, so the file cannot be written there, while the
    // build itself still succeeds.
    ASSERT_TRUE(build_ai_assistant_manager(abc_definition, {gone / "user", program_.path()}));
    CAIAssistantManager& manager = *get_ai_assistant_manager();
    std::string error;
    // The return value says that the list changed, not that it reached the disk. A caller who
    // needs to know about the file has to look at error; the registry uses the new list either
    // way.
    EXPECT_TRUE(manager.save_commands({{"b", "2"}}, &error));
    EXPECT_NE(error, "");
    EXPECT_EQ(manager.get_command_names(), std::vector<std::string>{"b"});
}

TEST_F(AssistantManagerTest, ExpandCommandTakesTheLastOfTheNameAndNothingForAnUnknownOne) {
    CAIAssistantManager& manager = build();
    // Two commands may share a name. The later one is taken, and its expansion is trimmed at both
    // ends, so the spaces around "second" do not appear in the result.
    manager.save_commands({{"t", "first {{SourceSentence}}"}, {"t", "  second {{SourceSentence}} "}, {"e", ""}});
    const TEMPLATE_VARIABLES variables{{"SourceSentence", "句子"}};
    EXPECT_EQ(manager.expand_command(variables, "t"), "second 句子");
    // An unknown name and a command with empty content both give an empty string, so the result
    // alone does not tell them apart.
    EXPECT_EQ(manager.expand_command(variables, "unknown"), "");
    EXPECT_EQ(manager.expand_command(variables, "e"), "");
}

// The start-up step against the stand-in account server.
class AssistantStartupTest : public AssistantManagerTest {
protected:
    // The old client goes before its peer is replaced, so it is not left connected to a process
    // that has ended. Account and password are stored before the client is made and connects. A
    // failed assertion here ends just this function, and the calling test goes on.
    void sign_in(std::vector<std::string> switches) {
        client_.reset();
        peer_ = server::start_account_peer(std::move(switches));
        settings_.set_value("account", server::peer_account);
        settings_.set_value("password", server::peer_password);
        client_ = std::make_unique<server::CQELTClientManager>(settings_, nullptr,
                                                               server::ACCOUNT_CLIENT_OPTIONS{server::short_timeouts()});
        ASSERT_TRUE(client_->connect_account_server({"127.0.0.1", peer_->port()}, nullptr));
    }
    // The registry is shut down first, then the client, while the peer process is still running;
    // the peer ends later with the fixture's members.
    void TearDown() override {
        AssistantManagerTest::TearDown();
        client_.reset();
    }

    // Members are destroyed in reverse order, so the client goes before the peer and the settings
    // it was built with, and the test home goes last of these.
    qelt::testing::TestHome home_;
    CSettingsStore settings_;
    std::unique_ptr<qelt::testing::CPeerProcess> peer_;
    std::unique_ptr<server::CQELTClientManager> client_;
};

TEST_F(AssistantStartupTest, TheDefinitionComesCompressedAfterTheSignIn) {
    ship_commands({{"shipped", "x"}});
    // The peer is told to answer this one request with the definition. The sign-in has finished by
    // the time sign_in returns, so the request goes out over a connected client.
    sign_in({"--framed", "get_assistant_engine assistant=" + abc_definition});
    load_ai_assistants(*client_, folders());
    ASSERT_NE(get_ai_assistant_manager(), nullptr);
    EXPECT_EQ(codes_of(*get_ai_assistant_manager()), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(get_ai_assistant_manager()->get_command_names(), std::vector<std::string>{"shipped"});
    // The last line the peer received is the request for the definition, so loading the assistants
    // sends nothing after it.
    EXPECT_EQ(peer_->lines_after("recv").back(), "get_assistant_engine assistant");
}

TEST_F(AssistantStartupTest, A404OrAnUnusableDefinitionGivesNoRegistry) {
    ship_commands({{"shipped", "x"}});
    // The two rounds cover a refusal and an answer that arrives but holds no assistants. Signing
    // in again at the top of the round replaces both the client and the peer.
    for (const std::string reply : {"--reply", "--framed"}) {
        SCOPED_TRACE(reply);
        sign_in({reply, reply == "--reply" ? "get_assistant_engine assistant=404" : "get_assistant_engine assistant=[]"});
        load_ai_assistants(*client_, folders());
        EXPECT_EQ(get_ai_assistant_manager(), nullptr);
        // Shows that the request did reach the server, so the absent registry comes from the
        // answer and not from a request that was never sent.
        EXPECT_EQ(peer_->lines_after("recv").back(), "get_assistant_engine assistant");
    }
}

}  // namespace
}  // namespace qelt
