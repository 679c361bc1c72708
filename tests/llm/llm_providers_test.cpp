/*
 * Exercises the chat providers and their conversations against a local peer process that records
 * each request and sends back echoed or prepared replies. Most tests fetch a shared provider
 * instance by its code, overwrite its settings, ask one question and compare both the outcome and
 * the bytes the peer received. The fixture makes a test certificate authority once per suite,
 * while start() launches a new peer and points the process-wide provider options at it, so it has
 * to run before any URL is built. Provider instances outlive a test, so settings are emptied
 * before new ones are applied. The later tests cover token handling for two providers and the
 * event order of online conversations.
 */
#include "llm/providers/llm_api.h"
#include "llm/providers/provider_request.h"

#include "base/http_client.h"
#include "online_service/http_server.h"
#include "testing/llm_conversation.h"
#include "testing/peer_process.h"
#include "testing/temp_dir.h"
#include "testing/test_ca.h"

#include <gtest/gtest.h>

namespace qelt::llm {
namespace {

using namespace std::chrono_literals;
using qelt::testing::CConversationLog;
using qelt::testing::CPeerProcess;
using qelt::testing::CQueuedInput;

// Every setting key any provider takes, so a test starts from empty fields.
const char* const all_keys[] = {"api_key", "model", "url", "proxy", "endpoint", "API_Key", "Secret_Key"};

// Instances are shared by the whole process, so a key absent from all_keys would carry its value
// from one test into the next. Keys that a provider doesn't take are ignored, which lets one list
// serve all of them.
void clear_settings(CLLMEngine& provider) {
    for (const char* key : all_keys) provider.load_settings(key, std::string());
}

// Settings are applied in list order after the clearing, so a key listed twice keeps its last
// value. Return values are not checked here.
void configure(CLLMEngine& provider, std::initializer_list<std::pair<const char*, std::string>> settings) {
    clear_settings(provider);
    for (const auto& [key, value] : settings) provider.load_settings(key, value);
}

// Builds the text the peer logs for a request, in the exact header order expected: Host first,
// then the given fields, then Content-Length. The fields must be empty or end in CRLF, because
// nothing is inserted between them and what follows. Host carries no port, even though the test
// URLs have one.
std::string request_bytes(std::string_view method, std::string_view target, std::string_view fields,
                          std::string_view body) {
    std::string head = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: localhost\r\n" +
                       std::string(fields);
    // A request without a body has no Content-Length at all, as in the token GET of the ERNIE
    // test.
    if (!body.empty()) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    // The peer's log shows control bytes as text, for example CRLF as \x0d\x0a, so the expected
    // request has to go through the same escaping before the two can be compared.
    return peers::escape_bytes(head + "\r\n" + std::string(body));
}

// Result of one question. The text holds the answer when ok is true and the error message
// otherwise, and equality covers both, so a right failure with the wrong message still fails a
// test.
struct OUTCOME {
    bool ok;
    std::string text;
    bool operator==(const OUTCOME&) const = default;
};

// Lets GoogleTest print a readable outcome when a comparison fails, instead of the raw bytes of
// the struct.
std::ostream& operator<<(std::ostream& out, const OUTCOME& outcome) {
    return out << (outcome.ok ? "ok " : "failed ") << outcome.text;
}

OUTCOME ask(CLLMEngine& provider, const std::string& system_prompt, std::vector<LLM_MESSAGE> messages) {
    // Starts with a marker, so a provider that returns without writing its output shows up as
    // "left over" in the comparison.
    std::string output = "left over";
    const bool ok = provider.generate(output, system_prompt, messages);
    return {ok, output};
}

// The provider peer over HTTPS under a test CA (and plain HTTP), with a short read limit.
class LLMProviderTest : public ::testing::Test {
protected:
    // The folder comes first because the certificate files are written under its path. The server
    // certificate is issued for "localhost", which is why the URLs use that name. Making it once
    // per suite spares each test the key generation.
    static void SetUpTestSuite() {
        folder_ = new qelt::testing::TempDir;
        ca_ = new qelt::testing::TEST_CA(qelt::testing::make_test_ca(folder_->path(), "localhost"));
    }
    // Reverse order of creation: the CA object refers to files inside the folder.
    static void TearDownTestSuite() {
        delete ca_;
        delete folder_;
    }

    // Launches the peer with the test's own switches followed by the credentials and certificate
    // that the tests share. Call it once at the start of a test, before secure(), plain() or
    // received(), which all use peer_. It also replaces the provider options, so a test that wants
    // different ones has to change them afterwards.
    void start(std::vector<std::string> switches = {}) {
        switches.insert(switches.end(), {"--ernie-key", "ernie id", "--ernie-secret", "s&e=c", "--zhipu-key",
                                         "zid.zsecret.x", "--tls-cert", ca_->server_certificate.string(),
                                         "--tls-key", ca_->server_key.string()});
        // Two ports are used: index 0 speaks plain HTTP and index 1 speaks TLS.
        peer_ = std::make_unique<CPeerProcess>("qelt_llm_provider", std::move(switches), 2);
        LLM_PROVIDER_OPTIONS options;
        options.read_limit = 5s;
        options.ca_file = ca_->ca_certificate;
        // Sends the ERNIE token request to the same peer, so that it appears in the "recv" log
        // next to the chat requests.
        options.ernie_token_host = "localhost:" + std::to_string(peer_->port(1));
        set_llm_provider_options(options);
    }
    // The options are process-wide. Without this reset, later tests would keep a port of a peer
    // that has gone and a CA file in a folder that is deleted.
    void TearDown() override { set_llm_provider_options({}); }

    // The host can be replaced to reach the same TLS port under a name that the certificate
    // doesn't cover.
    std::string secure(std::string_view path, std::string_view host = "localhost") const {
        return "https://" + std::string(host) + ":" + std::to_string(peer_->port(1)) + std::string(path);
    }
    std::string plain(std::string_view path) const {
        return "http://localhost:" + std::to_string(peer_->port(0)) + std::string(path);
    }
    // Waits for the count, then returns the whole log since the peer started, not just the new
    // lines. A timeout is recorded as a failure but doesn't stop the test, so the result can hold
    // fewer lines than asked for.
    std::vector<std::string> received(std::size_t count) const {
        EXPECT_TRUE(peer_->wait_for_lines("recv", count, 5s));
        return peer_->lines_after("recv");
    }

    // Static because they are shared by the suite, while peer_ belongs to one test and ends with
    // its fixture object.
    static qelt::testing::TempDir* folder_;
    static qelt::testing::TEST_CA* ca_;
    std::unique_ptr<CPeerProcess> peer_;
};

qelt::testing::TempDir* LLMProviderTest::folder_ = nullptr;
qelt::testing::TEST_CA* LLMProviderTest::ca_ = nullptr;

TEST(LLMProviders, EveryCodeHasOneSharedInstanceWithItsName) {
    const std::pair<const char*, const char*> codes[] = {
        {"OpenAI", "OpenAI"},       {"DeepSeek", "DeepSeek"}, {"Moonshot", "Moonshot"},
        {"HunYuan", "HunYuan"},     {"QianFan", "QianFan"},   {"TongYiQianWen", "通义千问"},
        {"ERNIE", "ERNIE"},         {"ZhiPu", "ZhiPu"},       {"Ollama", "Ollama"},
        {"OpenAICompatible", "OpenAICompatible"},
    };
    for (const auto& [code, name] : codes) {
        SCOPED_TRACE(code);
        CLLMAPI* provider = get_llm_provider(code);
        ASSERT_NE(provider, nullptr);
        // Compares pointers: asking twice must give the same object, since settings loaded through
        // one lookup have to be seen through the next.
        EXPECT_EQ(provider, get_llm_provider(code));
        EXPECT_EQ(provider->get_name(), name);
        EXPECT_FALSE(provider->get_parameter("model").has_value());
    }
    // The lookup is case-sensitive, and an unknown code gives null rather than a default provider.
    EXPECT_EQ(get_llm_provider("openai"), nullptr);
    EXPECT_EQ(get_llm_provider(""), nullptr);

    std::string error = "kept";
    // The class's own accessor returns the same object as the lookup by code, and it leaves the
    // error string alone on success.
    EXPECT_EQ(COpenAIAPI::get_instance({}, error), get_llm_provider("OpenAI"));
    EXPECT_EQ(error, "kept");
}

TEST(LLMProviders, SettingsLandInTheFieldsEachProviderTakes) {
    struct Case {
        const char* code;
        const char* key;
        const char* field;  // "endpoint", "api_key", "model", "proxy" or "" (ignored)
    };
    const Case cases[] = {
        {"OpenAI", "api_key", "api_key"},     {"OpenAI", "proxy", "proxy"},         {"OpenAI", "url", "endpoint"},
        {"OpenAI", "endpoint", ""},           {"DeepSeek", "proxy", ""},            {"DeepSeek", "url", "endpoint"},
        {"TongYiQianWen", "proxy", ""},       {"ZhiPu", "proxy", ""},               {"ZhiPu", "model", "model"},
        {"ERNIE", "proxy", ""},               {"ERNIE", "api_key", ""},             {"ERNIE", "API_Key", "api_key"},
        {"ERNIE", "url", "endpoint"},         {"OpenAICompatible", "url", ""},      {"OpenAICompatible", "endpoint", "endpoint"},
        {"OpenAICompatible", "proxy", "proxy"}, {"Ollama", "url", ""},              {"Ollama", "endpoint", "endpoint"},
        {"Ollama", "api_key", "api_key"},     {"Moonshot", "Model", ""},
    };
    // Each row loads one key into an emptied provider and checks all four fields, so a value that
    // lands in the wrong field is caught as well as one that is lost. For example, "url" fills the
    // endpoint of OpenAI but is ignored by Ollama, which takes "endpoint".
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.key);
        CLLMAPI& provider = *get_llm_provider(c.code);
        clear_settings(provider);
        // An ignored key also returns an empty string, so the return value doesn't tell whether
        // the setting was taken. Only the fields show that.
        EXPECT_EQ(provider.load_settings(c.key, std::string("value")), "");
        const LLM_API_FIELDS fields = provider.fields();
        // Copied into a std::string so that == compares characters; on the const char* it would
        // compare addresses.
        const std::string expected_field = c.field;
        EXPECT_EQ(fields.endpoint, expected_field == "endpoint" ? "value" : "");
        EXPECT_EQ(fields.api_key, expected_field == "api_key" ? "value" : "");
        EXPECT_EQ(fields.model, expected_field == "model" ? "value" : "");
        EXPECT_EQ(fields.proxy, expected_field == "proxy" ? "value" : "");
    }

    // The latest value through any description wins; a number empties the field.
    CLLMAPI& openai = *get_llm_provider("OpenAI");
    configure(openai, {{"api_key", "first"}, {"model", "m"}, {"url", "https://x/y"}});
    openai.load_settings("api_key", std::string("second"));
    EXPECT_EQ(openai.fields().api_key, "second");
    // A number is accepted without an error but counts as no value, so the earlier "m" is gone.
    // The key and endpoint are still set, which leaves the model as the first thing the check
    // finds missing.
    EXPECT_EQ(openai.load_settings("model", std::int32_t{7}), "");
    EXPECT_EQ(openai.check_settings(), "未选择模型。");
    openai.load_settings("model", std::string("m"));
    openai.load_settings("model", 1.5f);
    EXPECT_EQ(openai.fields().model, "");
}

TEST(LLMProviders, TheCheckNamesTheFirstMissingSetting) {
    struct Case {
        const char* code;
        // The backing arrays of these lists live as long as the cases array, because aggregate
        // initialization extends them. Copying a Case out of that scope would not extend them
        // further.
        std::initializer_list<std::pair<const char*, std::string>> settings;
        const char* expected;
    };
    // The rows add one setting at a time to pin the order of the check. DeepSeek asks for key,
    // model, then endpoint, and reports a missing endpoint as an unsupported model.
    // OpenAICompatible asks for its endpoint first and names it "url" in the message. ERNIE asks
    // for its two keys before the model. Ollama wants an api_key too.
    const Case cases[] = {
        {"DeepSeek", {}, "api_key未设置。"},
        {"DeepSeek", {{"api_key", "k"}}, "未选择模型。"},
        {"DeepSeek", {{"api_key", "k"}, {"model", "m"}}, "模型未支持。"},
        {"DeepSeek", {{"api_key", "k"}, {"model", "m"}, {"url", "u"}}, ""},
        {"ZhiPu", {{"api_key", "k"}, {"url", "u"}}, "未选择模型。"},
        {"ERNIE", {}, "API_Key未设置。"},
        {"ERNIE", {{"API_Key", "k"}}, "Secret_Key未设置。"},
        {"ERNIE", {{"API_Key", "k"}, {"Secret_Key", "s"}}, "未选择模型。"},
        {"ERNIE", {{"API_Key", "k"}, {"Secret_Key", "s"}, {"model", "m"}}, "模型未支持。"},
        {"ERNIE", {{"API_Key", "k"}, {"Secret_Key", "s"}, {"model", "m"}, {"url", "u"}}, ""},
        {"OpenAICompatible", {}, "url未设置。"},
        {"OpenAICompatible", {{"endpoint", "e"}}, "api_key未设置。"},
        {"OpenAICompatible", {{"endpoint", "e"}, {"api_key", "k"}}, "未选择模型。"},
        {"Ollama", {{"endpoint", "e"}}, "api_key未设置。"},
        {"Ollama", {{"endpoint", "e"}, {"api_key", "k"}, {"model", "m"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CLLMAPI& provider = *get_llm_provider(c.code);
        configure(provider, c.settings);
        EXPECT_EQ(provider.check_settings(), c.expected);
    }
}

TEST_F(LLMProviderTest, EachFormSendsItsBodyAndHeadersByteForByte) {
    start();
    struct Case {
        const char* code;
        std::string endpoint_key;
        std::string path;
        std::string system_prompt;
        std::string target;
        std::string fields;
        std::string body;
        std::string answer;
    };
    // The quotes and the slash must be escaped in the JSON, and the slash is written as \/. The
    // peer's echo then shows that the text comes back unchanged after parsing.
    const std::vector<LLM_MESSAGE> messages = {{"user", "你好/\"x\""}, {"assistant", "a"}};
    const std::string bearer = "Authorization: Bearer key 1\r\nContent-Type: application/json\r\n";
    // A system prompt becomes the first message of the list. Members are written in alphabetical
    // order, so "content" comes before "role"; the comparison is by bytes, so any other order
    // would fail.
    const std::string chat_messages =
        R"([{"content":"sys","role":"system"},{"content":"你好\/\"x\"","role":"user"},{"content":"a","role":"assistant"}])";
    const std::string bare_messages = R"([{"content":"你好\/\"x\"","role":"user"},{"content":"a","role":"assistant"}])";
    // The answers are echoes in the form model|role:text|role:text. The OpenAI row shows that a
    // query string stays in the request target, and the Moonshot row that an empty system prompt
    // adds no message. Ollama also sends "stream":false, and TongYiQianWen nests the list under
    // "input" and asks for plain text results.
    const Case cases[] = {
        {"OpenAI", "url", "/v1/chat/completions?x=1", "sys", "/v1/chat/completions?x=1", bearer,
         R"({"messages":)" + chat_messages + R"(,"model":"m-1"})", "m-1|system:sys|user:你好/\"x\"|assistant:a"},
        {"Moonshot", "url", "/v1/chat/completions", "", "/v1/chat/completions", bearer,
         R"({"messages":)" + bare_messages + R"(,"model":"m-1"})", "m-1|user:你好/\"x\"|assistant:a"},
        {"OpenAICompatible", "endpoint", "/c/chat", "sys", "/c/chat", bearer,
         R"({"messages":)" + chat_messages + R"(,"model":"m-1"})", "m-1|system:sys|user:你好/\"x\"|assistant:a"},
        {"Ollama", "endpoint", "/ollama/api/chat", "sys", "/ollama/api/chat", bearer,
         R"({"messages":)" + chat_messages + R"(,"model":"m-1","stream":false})",
         "m-1|system:sys|user:你好/\"x\"|assistant:a"},
        {"TongYiQianWen", "url", "/tongyi/generation", "sys", "/tongyi/generation", bearer,
         R"({"input":{"messages":)" + chat_messages + R"(},"model":"m-1","parameters":{"result_format":"text"}})",
         "m-1|system:sys|user:你好/\"x\"|assistant:a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CLLMAPI& provider = *get_llm_provider(c.code);
        configure(provider, {{"api_key", "key 1"}, {"model", "m-1"}, {c.endpoint_key.c_str(), secure(c.path)}});
        // One peer serves all the rows, so its log keeps growing. Counting first lets each row
        // demand exactly one new line and compare only the last.
        const std::size_t before = peer_->lines_after("recv").size();
        EXPECT_EQ(ask(provider, c.system_prompt, messages), (OUTCOME{true, c.answer}));
        const auto lines = received(before + 1);
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back(), request_bytes("POST", c.target, c.fields, c.body));
    }
}

TEST_F(LLMProviderTest, AnEmptyMessageListStillSendsAnEmptyArray) {
    start();
    CLLMAPI& provider = *get_llm_provider("QianFan");
    configure(provider, {{"api_key", "k"}, {"model", "m"}, {"url", secure("/q")}});
    // With neither a prompt nor messages the echo is only the model name, and "messages" is still
    // present as [] instead of being left out.
    EXPECT_EQ(ask(provider, "", {}), (OUTCOME{true, "m"}));
    EXPECT_EQ(received(1).back(),
              request_bytes("POST", "/q", "Authorization: Bearer k\r\nContent-Type: application/json\r\n",
                            R"({"messages":[],"model":"m"})"));
}

TEST_F(LLMProviderTest, EndpointsAreCheckedBeforeAnyConnection) {
    start();
    struct Case {
        const char* code;
        const char* key;
        std::string url;
        bool ok;
    };
    const Case cases[] = {
        {"HunYuan", "url", "https://localhost:" + std::to_string(peer_->port(1)), false},
        {"HunYuan", "url", "HTTPS://localhost:" + std::to_string(peer_->port(1)) + "/x", false},
        {"HunYuan", "url", plain("/x"), false},
        {"HunYuan", "url", "https:/", false},
        {"HunYuan", "url", "", false},
        {"OpenAICompatible", "endpoint", plain("/x"), true},
        {"Ollama", "endpoint", plain("/ollama/x"), true},
        {"HunYuan", "url", secure("/x"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        CLLMAPI& provider = *get_llm_provider(c.code);
        configure(provider, {{"api_key", "k"}, {"model", "m"}, {c.key, c.url}});
        const OUTCOME outcome = ask(provider, "", {{"user", "q"}});
        EXPECT_EQ(outcome.ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(outcome.text, no_response_text);
        }
    }
    // Only the three accepted endpoints were reached.
    EXPECT_EQ(received(3).size(), 3u);
}

TEST_F(LLMProviderTest, RepliesAndErrorsOfEachFormAreReadAsOneTable) {
    struct Case {
        const char* code;
        const char* path;
        const char* reply;  // raw bytes for the peer
        OUTCOME expected;
    };
    // The doubled backslashes keep the line breaks as visible \r\n text while the reply travels as
    // a command switch. Content-Length counts bytes of the UTF-8 body, not characters: 通义 counts
    // as 6.
    const auto json = [](const char* status, const char* body) {
        return "HTTP/1.1 " + std::string(status) + "\\r\\nContent-Type: application/json\\r\\nContent-Length: " +
               std::to_string(std::string(body).size()) + "\\r\\n\\r\\n" + body;
    };
    // An "error" object outranks the choices (/c3), but an "error" of another type is ignored
    // (/c4). The HTTP status isn't consulted: /c9 succeeds with a 500. An empty answer is a
    // success, a non-string one a failure. Truncated bodies, very deep nesting and a number too
    // large for a double (1e999) fail the whole reply. For TongYiQianWen, "message" is used only
    // when "output" is absent, as /t2 and /t3 show.
    const std::vector<std::tuple<const char*, const char*, std::string, OUTCOME>> cases = {
        {"DeepSeek", "/c1", json("200 OK", R"({"choices":[{"message":{"content":"one"}},{"message":{"content":"two"}}]})"),
         {true, "one"}},
        {"DeepSeek", "/c2", json("200 OK", R"({"error":{"message":"quota used up"}})"), {false, "quota used up"}},
        {"DeepSeek", "/c3", json("200 OK", R"({"error":{"code":1},"choices":[{"message":{"content":"x"}}]})"),
         {false, "Error get response."}},
        {"DeepSeek", "/c4", json("200 OK", R"({"error":"text","choices":[{"message":{"content":"x"}}]})"),
         {true, "x"}},
        {"DeepSeek", "/c5", json("200 OK", R"({"choices":[]})"), {false, "Error get response."}},
        {"DeepSeek", "/c6", json("200 OK", R"({"choices":["x"]})"), {false, "Error get response."}},
        {"DeepSeek", "/c7", json("200 OK", R"({"choices":[{"message":{"content":7}}]})"), {false, "Error get response."}},
        {"DeepSeek", "/c8", json("200 OK", R"({"choices":[{"message":{"content":""}}]})"), {true, ""}},
        {"DeepSeek", "/c9", json("500 Internal Server Error", R"({"choices":[{"message":{"content":"fine"}}]})"),
         {true, "fine"}},
        {"DeepSeek", "/c10", json("200 OK", R"(not json)"), {false, "Error get response."}},
        {"DeepSeek", "/c11", json("200 OK", R"(["a"])"), {false, "Error get response."}},
        {"DeepSeek", "/c12", "HTTP/1.1 200 OK\\r\\nContent-Length: 100\\r\\n\\r\\n{\"choices\":", {false, "Error get response."}},
        {"DeepSeek", "/c13", json("200 OK", std::string(100000, '[').c_str()), {false, "Error get response."}},
        {"DeepSeek", "/c14", json("200 OK", R"({"choices":[{"message":{"content":"x"}}],"n":1e999})"),
         {false, "Error get response."}},
        {"Ollama", "/o1", json("200 OK", R"({"message":{"content":"llama"}})"), {true, "llama"}},
        {"Ollama", "/o2", json("404 Not Found", R"({"error":"model not found"})"), {false, "Error get response."}},
        {"TongYiQianWen", "/t1", json("200 OK", R"({"output":{"text":"通义"}})"), {true, "通义"}},
        {"TongYiQianWen", "/t2", json("400 Bad Request", R"({"code":"x","message":"bad key"})"), {false, "bad key"}},
        {"TongYiQianWen", "/t3", json("200 OK", R"({"output":{},"message":"ignored"})"), {false, "Error get response."}},
        {"TongYiQianWen", "/t4", json("200 OK", R"({"output":"x","message":5})"), {false, "Error get response."}},
    };
    std::vector<std::string> switches;
    // Replies are handed over as start-up switches, so all of them must be gathered before the
    // peer is launched. Each has its own path, by which the peer picks it.
    for (const auto& [code, path, reply, expected] : cases) switches.insert(switches.end(), {"--case", std::string(path) + "=" + reply});
    start(switches);
    for (const auto& [code, path, reply, expected] : cases) {
        SCOPED_TRACE(path);
        CLLMAPI& provider = *get_llm_provider(code);
        // Sets both endpoint keys, because the providers in the table differ in which one they
        // take and ignore the other.
        configure(provider, {{"api_key", "k"}, {"model", "m"}, {"url", secure(path)}, {"endpoint", secure(path)}});
        EXPECT_EQ(ask(provider, "", {{"user", "q"}}), expected);
    }
}

TEST_F(LLMProviderTest, APeerThatNeverAnswersFailsAfterTheReadLimit) {
    start({"--case", "/silent=silent"});
    // Edits a copy of the options that start() installed, keeping the CA file while cutting the 5
    // s read limit to 300 ms so the test stays short.
    LLM_PROVIDER_OPTIONS options = llm_provider_options();
    options.read_limit = 300ms;
    set_llm_provider_options(options);
    CLLMAPI& provider = *get_llm_provider("Moonshot");
    configure(provider, {{"api_key", "k"}, {"model", "m"}, {"url", secure("/silent")}});
    EXPECT_EQ(ask(provider, "", {{"user", "q"}}), (OUTCOME{false, "Error get response."}));
}

TEST_F(LLMProviderTest, ACertificateForAnotherHostIsRefused) {
    start();
    CLLMAPI& provider = *get_llm_provider("Moonshot");
    // This reaches the same listening port, but the certificate names only "localhost", so the TLS
    // handshake must fail on the host name although the CA is known.
    configure(provider, {{"api_key", "k"}, {"model", "m"}, {"url", secure("/x", "127.0.0.1")}});
    EXPECT_EQ(ask(provider, "", {{"user", "q"}}), (OUTCOME{false, "Error get response."}));
}

TEST_F(LLMProviderTest, ErnieFetchesItsTokenOnceAndSendsTheSystemPromptAsAMember) {
    start();
    // The error string is a temporary that lives until the end of this statement, long enough for
    // the call that takes it by reference.
    CErnieAPI& ernie = *CErnieAPI::get_instance({}, *std::make_unique<std::string>());
    configure(ernie, {{"API_Key", "ernie id"}, {"Secret_Key", "s&e=c"}, {"model", "ignored"}, {"url", secure("/ernie/chat")}});
    EXPECT_EQ(ask(ernie, "sys", {{"user", "q"}}), (OUTCOME{true, "-|system:sys|user:q"}));
    EXPECT_EQ(ask(ernie, "", {{"user", "again"}}), (OUTCOME{true, "-|user:again"}));
    // Two questions make three requests: one token fetch and two chats, both carrying token-1. The
    // token travels in the query instead of an Authorization header. The body has no "model",
    // which is why the echo starts with "-", and the system prompt is a member beside the messages
    // rather than the first of them.
    const auto lines = received(3);
    ASSERT_EQ(lines.size(), 3u);
    // The keys are percent-encoded, so "&" and "=" in a secret stay inside it.
    EXPECT_EQ(lines[0],
              request_bytes("GET", "/oauth/2.0/token?grant_type=client_credentials&client_id=ernie%20id&client_secret=s%26e%3Dc",
                            "", ""));
    EXPECT_EQ(lines[1], request_bytes("POST", "/ernie/chat?access_token=token-1", "Content-Type: application/json\r\n",
                                      R"({"messages":[{"content":"q","role":"user"}],"system":"sys"})"));
    EXPECT_EQ(lines[2], request_bytes("POST", "/ernie/chat?access_token=token-1", "Content-Type: application/json\r\n",
                                      R"({"messages":[{"content":"again","role":"user"}]})"));
}

TEST_F(LLMProviderTest, ErnieRenewsItsTokenWhenAKeyChangesOrTheServiceRefusesIt) {
    start();
    CErnieAPI& ernie = *CErnieAPI::get_instance({}, *std::make_unique<std::string>());
    configure(ernie, {{"API_Key", "ernie id"}, {"Secret_Key", "wrong"}, {"model", "m"}, {"url", secure("/ernie/chat")}});
    // The token service's own error text reaches the caller, and no token is stored, so the next
    // question fetches again.
    EXPECT_EQ(ask(ernie, "", {{"user", "q"}}), (OUTCOME{false, "unknown client id"}));
    EXPECT_EQ(ernie.access_token(), "");

    ernie.load_settings("Secret_Key", std::string("s&e=c"));
    EXPECT_EQ(ask(ernie, "", {{"user", "q"}}), (OUTCOME{true, "-|user:q"}));
    EXPECT_EQ(ernie.access_token(), "token-1");
    // Loading an unchanged value must keep the token; otherwise reapplying the same settings would
    // cost a new fetch each time.
    ernie.load_settings("Secret_Key", std::string("s&e=c"));
    EXPECT_EQ(ernie.access_token(), "token-1");
    ernie.load_settings("API_Key", std::string("ernie id"));
    EXPECT_EQ(ernie.access_token(), "token-1");
    // A changed key drops the token at once, before any request. Putting the old key back doesn't
    // restore it, so the next question has to fetch token-2.
    ernie.load_settings("API_Key", std::string("other"));
    EXPECT_EQ(ernie.access_token(), "");
    ernie.load_settings("API_Key", std::string("ernie id"));

    // Another client takes a newer token, so ours is refused: it is dropped and fetched anew.
    EXPECT_EQ(ask(ernie, "", {{"user", "q"}}), (OUTCOME{true, "-|user:q"}));
    EXPECT_EQ(ernie.access_token(), "token-2");
    HTTP_REPLY reply;
    // Takes token-3 directly from the peer, outside the provider. The peer then refuses token-2,
    // which the provider still holds.
    ASSERT_EQ(http_get({true, "localhost", peer_->port(1),
                        "/oauth/2.0/token?grant_type=client_credentials&client_id=ernie%20id&client_secret=s%26e%3Dc"},
                       {5s, ca_->ca_certificate, {}}, reply),
              "");
    // The refused question itself fails and isn't repeated; it only clears the stored token. The
    // next question fetches token-4, as token-3 went to the direct request.
    EXPECT_EQ(ask(ernie, "", {{"user", "q"}}), (OUTCOME{false, "Access token expired"}));
    EXPECT_EQ(ernie.access_token(), "");
    EXPECT_EQ(ask(ernie, "", {{"user", "q"}}), (OUTCOME{true, "-|user:q"}));
    EXPECT_EQ(ernie.access_token(), "token-4");
}

TEST_F(LLMProviderTest, ErnieRepliesAndTokenFailuresGiveTheirTexts) {
    const auto json = [](const char* body) {
        return "HTTP/1.1 200 OK\\r\\nContent-Length: " + std::to_string(std::string(body).size()) + "\\r\\n\\r\\n" + body;
    };
    // The three replies pin the precedence: a string "result" wins even beside an "error_msg"
    // (/e3), a "result" of another type falls back to "error_msg" (/e1), and with neither usable
    // the general text is given (/e2).
    start({"--case", "/e1=" + json(R"({"result":5,"error_msg":"limit"})"), "--case", "/e2=" + json(R"({"result":5})"),
           "--case", "/e3=" + json(R"({"result":"both","error_msg":"x"})")});
    CErnieAPI& ernie = *CErnieAPI::get_instance({}, *std::make_unique<std::string>());
    configure(ernie, {{"API_Key", "ernie id"}, {"Secret_Key", "s&e=c"}, {"model", "m"}, {"url", secure("/e1")}});
    EXPECT_EQ(ask(ernie, "", {{"user", "q"}}), (OUTCOME{false, "limit"}));
    ernie.load_settings("url", secure("/e2"));
    EXPECT_EQ(ask(ernie, "", {{"user", "q"}}), (OUTCOME{false, "Error get response."}));
    ernie.load_settings("url", secure("/e3"));
    EXPECT_EQ(ask(ernie, "", {{"user", "q"}}), (OUTCOME{true, "both"}));

    clear_settings(ernie);
    // For missing keys, ERNIE's generate() returns the settings check's own message.
    EXPECT_EQ(ask(ernie, "", {{"user", "q"}}), (OUTCOME{false, "API_Key未设置。"}));
    configure(ernie, {{"API_Key", "k"}});
    EXPECT_EQ(ask(ernie, "", {{"user", "q"}}), (OUTCOME{false, "Secret_Key未设置。"}));

    // A token service that cannot be reached.
    LLM_PROVIDER_OPTIONS options = llm_provider_options();
    // This works only because clearing the keys has dropped the stored token; with one in hand the
    // token host wouldn't be contacted. A failed connection gives a fixed text, unlike a refusal
    // by the service, which passes on its message.
    options.ernie_token_host = "localhost:" + std::to_string(peer_->port(0));  // plain port: TLS fails
    set_llm_provider_options(options);
    configure(ernie, {{"API_Key", "ernie id"}, {"Secret_Key", "s&e=c"}, {"model", "m"}, {"url", secure("/e3")}});
    EXPECT_EQ(ask(ernie, "", {{"user", "q"}}), (OUTCOME{false, "Authentication failed."}));
}

TEST(LLMProviders, ZhiPuTokensArePinnedForAFixedClock) {
    CZhiPuAPI& zhipu = *CZhiPuAPI::get_instance({}, *std::make_unique<std::string>());
    configure(zhipu, {{"api_key", "zid.zsecret.x"}});
    // The time is an argument, so the result is repeatable. Both times are written as strings in
    // milliseconds: 1700000000 s becomes 1700000000000, and a lifetime of 3000 s puts "exp" at
    // 1700003000000.
    const std::string token = zhipu.make_token(1700000000, zhipu.token_lifetime);
    // {"alg":"HS256","sign_type":"SIGN"} . {"api_key":"zid","exp":"1700003000000","timestamp":"1700000000000"}
    EXPECT_EQ(token.substr(0, token.rfind('.')),
              "eyJhbGciOiJIUzI1NiIsInNpZ25fdHlwZSI6IlNJR04ifQ."
              "eyJhcGlfa2V5IjoiemlkIiwiZXhwIjoiMTcwMDAwMzAwMDAwMCIsInRpbWVzdGFtcCI6IjE3MDAwMDAwMDAwMDAifQ");
    EXPECT_EQ(token.substr(token.rfind('.') + 1), "ZK8hHSJn_XsnaOY1KaOuPIOMtTv6uEB-R5uGiugs_n0");
    // The timestamp is part of what is signed, so one second is enough to change the token.
    EXPECT_NE(zhipu.make_token(1700000001, zhipu.token_lifetime), token);

    // The part of the key before the first dot is the id ("zid"), so a key without a dot can't be
    // split and gives an empty token.
    configure(zhipu, {{"api_key", "no dot"}});
    EXPECT_EQ(zhipu.make_token(1700000000, 3000), "");
}

TEST_F(LLMProviderTest, ZhiPuTokensAreVerifiedByTheServiceAndStaleOnesRefused) {
    start();
    CZhiPuAPI& zhipu = *CZhiPuAPI::get_instance({}, *std::make_unique<std::string>());
    configure(zhipu, {{"api_key", "zid.zsecret.x"}, {"model", "glm"}, {"url", secure("/zhipu/api/v4")}});
    EXPECT_EQ(ask(zhipu, "sys", {{"user", "q"}}), (OUTCOME{true, "glm|system:sys|user:q"}));
    const auto line = received(1).back();
    // Only fragments are compared, because the token depends on the current time. They pin that
    // "/chat/completions" is appended to the configured URL and that the token follows
    // "Authorization: " without "Bearer". The doubled backslashes match the escaped line breaks in
    // the log.
    EXPECT_NE(line.find("POST /zhipu/api/v4/chat/completions HTTP/1.1\\x0d\\x0aHost: localhost\\x0d\\x0a"
                        "Accept: application/json\\x0d\\x0aAuthorization: eyJ"),
              std::string::npos);
    EXPECT_NE(line.find("\\x0d\\x0aContent-Type: application/json; charset=UTF-8\\x0d\\x0a"), std::string::npos);

    LLM_PROVIDER_OPTIONS options = llm_provider_options();
    // Fixes the provider's clock far in the past, so the token's expiry, counted from that time,
    // is long over for the peer.
    options.calendar_seconds = [] { return std::uint32_t{1000000000}; };
    set_llm_provider_options(options);
    EXPECT_EQ(ask(zhipu, "", {{"user", "q"}}), (OUTCOME{false, "token expired"}));
    configure(zhipu, {{"api_key", "zid.other"}, {"model", "glm"}, {"url", secure("/zhipu/api/v4")}});
    // The fixed clock is removed again so that the next refusal comes from the wrong secret and
    // not from the token's age.
    options.calendar_seconds = nullptr;
    set_llm_provider_options(options);
    EXPECT_EQ(ask(zhipu, "", {{"user", "q"}}), (OUTCOME{false, "bad signature"}));
    configure(zhipu, {{"api_key", "nodot"}, {"model", "glm"}, {"url", secure("/zhipu/api/v4")}});
    EXPECT_EQ(ask(zhipu, "", {{"user", "q"}}), (OUTCOME{false, "malformed token"}));
}

TEST_F(LLMProviderTest, AnOnlineConversationAsksOncePerTurnWithoutHistory) {
    start();
    CLLMAPI& provider = *get_llm_provider("OpenAI");
    configure(provider, {{"api_key", "k"}, {"model", "m"}, {"url", secure("/v1")}});
    auto input = std::make_shared<CQueuedInput>(std::vector<std::string>{"second"});
    // Declared before the context, so the context is destroyed first and can't call into a log
    // that has gone.
    CConversationLog log;
    auto context = provider.create_context(input, log.text_callback([](std::string_view) { return false; }), log.state_callback(), "sys",
                                           {{"user", "first"}}, true);
    // A conversation with an online provider can't be paused, and the refusal leaves the event
    // order below unchanged.
    EXPECT_FALSE(context->pause(true));
    // Lets the input end once "second" has been used; otherwise the conversation would go on
    // waiting and never reach state 4.
    input->end_after_turns();
    ASSERT_TRUE(log.wait_for("state 4"));
    // Each answer arrives whole under "0:" and again under "1:", and the callback's false result
    // doesn't cut the turn short. The second echo contains the system prompt and "second" but not
    // "first": earlier turns aren't sent again.
    EXPECT_EQ(log.seen(), (std::vector<std::string>{"state 1", "0:m|system:sys|user:first", "1:m|system:sys|user:first",
                                                    "state 3", "state 1", "0:m|system:sys|user:second",
                                                    "1:m|system:sys|user:second", "state 3", "state 4"}));
}

TEST_F(LLMProviderTest, AFailedTurnEndsTheConversationAndNoCallbackMeansNoRequest) {
    start();
    CLLMAPI& provider = *get_llm_provider("OpenAI");
    // The URL has no path, so it is refused before any connection, which also keeps the peer's log
    // empty for the last check.
    configure(provider, {{"api_key", "k"}, {"model", "m"}, {"url", "https://nowhere"}});
    auto input = std::make_shared<CQueuedInput>(std::vector<std::string>{});
    CConversationLog log;
    auto context = provider.create_context(input, log.text_callback(), log.state_callback(), "", {{"user", "q"}}, true);
    ASSERT_TRUE(log.wait_for("state 4"));
    // A failure is reported under "-1:" and leads straight to state 4, without the state 3 in
    // which further input would be awaited.
    EXPECT_EQ(log.seen(), (std::vector<std::string>{"state 1", "-1:Error get response.", "state 4"}));

    CConversationLog silent;
    configure(provider, {{"api_key", "k"}, {"model", "m"}, {"url", secure("/v1")}});
    // Without a text callback there is nobody to receive an answer, so the turn ends without a
    // request even though this URL is valid.
    context = provider.create_context(input, nullptr, silent.state_callback(), "", {{"user", "q"}}, true);
    ASSERT_TRUE(silent.wait_for("state 4"));
    EXPECT_EQ(silent.seen(), (std::vector<std::string>{"state 1", "state 4"}));
    EXPECT_TRUE(peer_->lines_after("recv").empty());
}

TEST_F(LLMProviderTest, DestroyingAConversationWaitingForInputReleasesItAndCallsNothingMore) {
    start();
    CLLMAPI& provider = *get_llm_provider("OpenAI");
    configure(provider, {{"api_key", "k"}, {"model", "m"}, {"url", secure("/v1")}});
    auto input = std::make_shared<CQueuedInput>(std::vector<std::string>{});
    CConversationLog log;
    auto context = provider.create_context(input, log.text_callback(), log.state_callback(), "", {}, true);
    // With no opening message the conversation goes directly to waiting for input. Reaching state
    // 3 first makes sure that the destruction below meets it while it waits.
    ASSERT_TRUE(log.wait_for("state 3"));
    // Must return although no input ever comes. The log then shows no state 4, so ending by
    // destruction is silent, unlike an ending through the input.
    context.reset();
    EXPECT_EQ(log.seen(), (std::vector<std::string>{"state 1", "state 3"}));
}

}  // namespace
}  // namespace qelt::llm
