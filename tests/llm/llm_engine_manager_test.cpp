/*
 * Drives the engine manager from the definition text through parameters, stored settings and
 * queued requests to shutdown. A posted request goes to a worker, which paces it, answers it from
 * the cache or asks the engine, and reports through a registered callback; CResults collects these
 * reports so that the test thread can wait for them. The fixture replaces the clock, the local
 * engine loader and the processor check, so pacing and model loading follow the test. Tests that
 * need a request to be running hold the recording engine, post, wait until the worker is inside,
 * queue the rest and then release. Providers are looked up by code outside the manager, so their
 * fields are shared by the managers of a test run.
 */
#include "llm/llm_engine_manager.h"
#include "llm/providers/llm_api.h"

#include "base/registry_blob.h"
#include "base/tick_source.h"
#include "platform/folders.h"
#include "testing/recording_llm_engine.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace qelt::llm {
namespace {

using namespace std::chrono_literals;
using qelt::testing::CFakeLocalEngines;
using qelt::testing::CRecordingEngine;
using qelt::testing::read_file_bytes;
using qelt::testing::TempDir;
using qelt::testing::TestHome;
using qelt::testing::write_file_bytes;

// The outcomes a callback received: "code#id:result" or "code#id error:text".
class CResults {
public:
    // The function returned keeps a bare pointer to this object, which must therefore stay alive
    // as long as the manager can still call it.
    LLMResultCallback callback() {
        return [this](const std::string& code, std::uint32_t id, const char* error, const std::string& result) {
            const std::lock_guard guard(lock_);
            // A null error means success and the result is recorded; otherwise the error text is
            // recorded and the result is left out.
            seen_.push_back(code + "#" + std::to_string(id) + (error ? std::string(" error:") + error : ":" + result));
            changed_.notify_all();
        };
    }
    // The count is the total since construction, not the number of new outcomes, so a wait for
    // outcomes that have already arrived returns at once. False means the limit passed first;
    // tests use that with a short limit to show that a request is still being held back.
    bool wait_for(std::size_t count, std::chrono::milliseconds limit = 10s) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, limit, [&] { return seen_.size() >= count; });
    }
    // Returns a copy made under the lock, so a test can look through it while further replies
    // arrive.
    std::vector<std::string> seen() {
        const std::lock_guard guard(lock_);
        return seen_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> seen_;
};

// With all set to false, engines marked as disabled are left out.
std::vector<std::string> codes_of(CLLMEngineManager& manager, bool all) {
    std::vector<CLLMEngineInfo*> engines;
    manager.get_engines(engines, all);
    std::vector<std::string> codes;
    for (const CLLMEngineInfo* engine : engines) codes.push_back(engine->code);
    return codes;
}

// Gives the tests a manual clock, temporary folders and a fake loader for local models. Managers
// are locals of the test bodies, so they are gone before TearDown takes the clock away.
class LLMEngineManagerTest : public ::testing::Test {
protected:
    void SetUp() override { set_tick_source(&clock_); }
    void TearDown() override {
        // The ticking thread uses clock_, so it has to end before the fixture's members are
        // destroyed. The tick source is reset as well, because it would otherwise keep pointing at
        // the clock of a finished test.
        if (ticking_.joinable()) {
            ticking_.request_stop();
            ticking_.join();
        }
        set_tick_source(nullptr);
    }
    // Runs the clock far ahead all the time, so pacing takes no time.
    void run_clock() {
        // With one step of 1000 per round, a wait of 12000 ms at "QPM" 5 is over after twelve
        // rounds, some milliseconds of real time.
        ticking_ = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                clock_.advance(1000);
                std::this_thread::sleep_for(1ms);
            }
        });
    }

    // The options point into the fixture, so a manager made here must not outlive it. A refused
    // definition fails the test here, before the caller uses an engine from it.
    std::unique_ptr<CLLMEngineManager> make_manager(std::string_view definition) {
        LLM_MANAGER_OPTIONS options;
        options.local_engines = &local_;
        // The flag is read when the manager asks, not copied now, so a test can switch it after
        // the manager has been made.
        options.has_avx2 = [this] { return avx2_; };
        options.user_folder = home_.path() / "user";
        options.program_folder = home_.path() / "program";
        // The user folder has to exist for the command file to be written into it; the program
        // folder is left uncreated.
        std::filesystem::create_directories(options.user_folder);
        auto manager = std::make_unique<CLLMEngineManager>(options);
        EXPECT_TRUE(manager->parse_engine_list(definition));
        return manager;
    }
    // An online description served by a recording engine instead of its provider.
    std::shared_ptr<CRecordingEngine> serve_with_recorder(CLLMEngineManager& manager, std::string_view code) {
        // The code must occur in the definition, since the engine found is used without a check.
        // The engine and the test share the recorder, so the test can still read what was asked
        // after the manager is gone. The exchange happens under the engine's own lock because a
        // worker may use the same engine.
        auto recorder = std::make_shared<CRecordingEngine>();
        CLLMEngineInfoEX* engine = manager.find_engine(code);
        const std::lock_guard guard(engine->lock);
        engine->engine = recorder;
        return recorder;
    }

    // Declared first and so destroyed last: the settings, model files and folders used by the
    // tests lie below it.
    TestHome home_;
    CManualTickSource clock_{1000};
    CFakeLocalEngines local_;
    bool avx2_ = true;
    std::jthread ticking_;
};

// The "bad" entry and the number 3 among the models are there to be skipped. "Moonshot" has no
// code of its own, so it is found by its name. Neither engine declares secrets, so the parameter
// names decide which values are protected.
constexpr std::string_view online_definition = R"([
  {"name": "深度求索", "code": "DeepSeek", "type": "api", "url": "https://service/v1",
   "model_params": {"chat": "/chat", "coder": "/code", "bad": 5},
   "params": [{"api_key": ""}, {"model": ["chat", "coder", 3]}, {"QPM": 5}]},
  {"name": "Moonshot", "type": "api", "url": "https://moon/v1/chat", "params": [{"api_key": ""}, {"model": "m"}]}
])";

TEST_F(LLMEngineManagerTest, DefinitionsAreReadByTheirRules) {
    struct Case {
        const char* name;
        std::string definition;
        bool accepted;
        std::vector<std::string> codes;
    };
    // A missing name refuses the whole list even if a good entry follows, while a name of the
    // wrong type drops just that entry. A list that leaves no engine is refused too. Versions are
    // read as hexadecimal, with blanks and a 0x prefix allowed in front and other characters
    // ending the number: "100000000" is 2 to the power of 32 and no longer fits, though it would
    // as a decimal number. 20250502 is still accepted and 20250503 is too high.
    const Case cases[] = {
        {"not JSON", "nonsense", false, {}},
        {"a comment", "[/* x */ {\"name\": \"OpenAI\", \"type\": \"api\"}]", false, {}},
        {"not an array", R"({"name": "OpenAI", "type": "api"})", false, {}},
        {"empty array", "[]", false, {}},
        {"no name", R"([{"type": "api"}, {"name": "OpenAI", "type": "api"}])", false, {}},
        {"no type", R"([{"name": "OpenAI"}])", false, {}},
        {"name not a string", R"([{"name": 5, "type": "api"}, {"name": "OpenAI", "type": "api"}])", true, {"OpenAI"}},
        {"elements that are not objects", R"([1, "x", {"name": "OpenAI", "type": "api"}])", true, {"OpenAI"}},
        {"code beats name", R"([{"name": "显示", "code": "ZhiPu", "type": "api"}])", true, {"ZhiPu"}},
        {"code not a string", R"([{"name": "Ollama", "code": 7, "type": "api"}])", true, {"Ollama"}},
        {"unknown provider", R"([{"name": "Other", "type": "api"}, {"name": "ERNIE", "type": "api"}])", true, {"ERNIE"}},
        {"other type", R"([{"name": "OpenAI", "type": "web"}, {"name": "L", "type": "local"}])", true, {"L"}},
        {"type not a string", R"([{"name": "OpenAI", "type": 1}])", false, {}},
        {"version equal", R"([{"name": "OpenAI", "type": "api", "min_version": "20250502"}])", true, {"OpenAI"}},
        {"version with prefix", R"([{"name": "OpenAI", "type": "api", "min_version": " 0x20250502zz"}])", true, {"OpenAI"}},
        {"version higher", R"([{"name": "OpenAI", "type": "api", "min_version": "20250503"}])", false, {}},
        {"version not a string", R"([{"name": "OpenAI", "type": "api", "min_version": 1}])", false, {}},
        {"version without digits", R"([{"name": "OpenAI", "type": "api", "min_version": "zz"}, {"name": "L", "type": "local"}])",
         false, {}},
        {"version beyond 32 bits", R"([{"name": "L", "type": "local", "min_version": "100000000"}])", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each case keeps engines accepted in one case out of the next.
        CLLMEngineManager manager({});
        EXPECT_EQ(manager.parse_engine_list(c.definition), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(codes_of(manager, true), c.codes);
        }
    }
}

TEST_F(LLMEngineManagerTest, ParametersComeFromTheFirstMemberOfEachDefinition) {
    // Each element of "params" gives at most one parameter, taken from its first key in sorted
    // order: {"b": 1, "a": ...} gives "a" although "b" is written first. Elements that are empty
    // or not objects give none.
    auto manager = make_manager(R"([{"name": "L", "type": "local", "url": "ignored",
      "model_list": [{"arch": "llama", "name": "tiny", "type": 1.9}, {"arch": "llama", "name": 5, "type": 1}, "x"],
      "params": [{"b": 1, "a": "first by key"}, {"n": -3}, {"big": 4294967297}, {"f": 0.5}, {"c": ["x", 1, "y"]},
                 {"c": ["z"]}, {"e": []}, {"t": true}, {"o": {}}, {"z": null}, {"n": 9}, 5, {}], "min_version": "1"}])");
    CLLMEngineInfoEX& engine = *manager->find_engine("L");
    EXPECT_EQ(engine.kind, LLM_LOCAL);
    EXPECT_EQ(engine.url, "");
    // The entry whose name is a number and the bare string "x" are skipped. The fraction in the
    // type 1.9 is cut off, not rounded.
    ASSERT_EQ(engine.model_list.size(), 1u);
    EXPECT_EQ(engine.model_list[0].type, 1);
    std::vector<LLM_PARAMETER> parameters;
    engine.get_parameters(parameters);
    // The large number 4294967297 is 2 to the power of 32 plus 1 and keeps its low 32 bits, which
    // is 1. Lists of choices become parameters with an empty string as value. The empty list,
    // true, the object and null leave nothing, so the second "n" ends up at index 6.
    EXPECT_EQ(parameters, (std::vector<LLM_PARAMETER>{{"a", std::string("first by key")}, {"n", std::int32_t{-3}},
                                                      {"big", std::int32_t{1}}, {"f", 0.5f}, {"c", std::string()},
                                                      {"c", std::string()}, {"n", std::int32_t{9}}}));
    // The number in the list is dropped, and the second "c" adds a parameter but does not replace
    // the choices of the first.
    EXPECT_EQ(engine.choices, (std::map<std::string, std::vector<std::string>>{{"c", {"x", "y"}}}));

    // Two parameters of one name: only the first is ever set.
    EXPECT_TRUE(engine.set_parameters({{"n", std::int32_t{4}}, {"unknown", std::int32_t{1}}}));
    // A value must have the type the definition gave the parameter. Text for the integer "n" and
    // an integer for the float "f" are both ignored, so nothing changes and the result is false.
    EXPECT_FALSE(engine.set_parameters({{"n", std::string("text")}, {"f", std::int32_t{1}}}));
    engine.get_parameters(parameters);
    EXPECT_EQ(parameters[1].value, LLM_VALUE(std::int32_t{4}));
    EXPECT_EQ(parameters[6].value, LLM_VALUE(std::int32_t{9}));

    auto online_manager = make_manager(online_definition);
    CLLMEngineInfoEX& online = *online_manager->find_engine("DeepSeek");
    // Model paths that are not strings are dropped, here "bad"; the choices below lose the number
    // 3 in the same way.
    EXPECT_EQ(online.model_params, (std::map<std::string, std::string>{{"chat", "/chat"}, {"coder", "/code"}}));
    EXPECT_EQ(online.choices.at("model"), (std::vector<std::string>{"chat", "coder"}));
}

TEST_F(LLMEngineManagerTest, SecretParametersAreWhatTheDefinitionDeclares) {
    struct Case {
        const char* name;
        const char* definition;
        std::vector<std::string> secrets;
    };
    // Without a usable "secret" list the name decides, whatever the value is: "max_tokens" counts
    // as secret although it holds a number. A list, even an empty one, replaces that rule
    // completely, so "api_key" is not secret once just "auth" is declared.
    const Case cases[] = {
        {"nothing declared: the names decide",
         R"([{"name": "OpenAI", "type": "api", "params": [{"api_key": ""}, {"model": ["a"]}, {"max_tokens": 512}, {"Secret_Key": ""}]}])",
         {"api_key", "max_tokens", "Secret_Key"}},
        {"declared names only",
         R"([{"name": "OpenAI", "type": "api", "secret": ["auth"], "params": [{"auth": ""}, {"api_key": ""}, {"max_tokens": 512}]}])",
         {"auth"}},
        {"an empty list declares none", R"([{"name": "OpenAI", "type": "api", "secret": [], "params": [{"token": ""}]}])", {}},
        {"a list that is no array declares nothing",
         R"([{"name": "OpenAI", "type": "local", "secret": {"auth": 1}, "params": [{"auth": ""}, {"token": ""}]}])", {"token"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = make_manager(c.definition);
        std::vector<LLM_PARAMETER> parameters;
        manager->find_engine("OpenAI")->get_parameters(parameters);
        std::vector<std::string> secrets;
        for (const LLM_PARAMETER& parameter : parameters)
            if (parameter.secret) secrets.push_back(parameter.name);
        EXPECT_EQ(secrets, c.secrets);
    }
}

TEST_F(LLMEngineManagerTest, AnOnlineEngineWithoutAStringUrlHasNoModels) {
    // The model path itself is valid here; it is dropped because there is no url it could be
    // appended to.
    auto manager = make_manager(R"([{"name": "OpenAI", "type": "api", "url": 5, "model_params": {"a": "/a"}}])");
    EXPECT_EQ(manager->find_engine("OpenAI")->url, "");
    EXPECT_TRUE(manager->find_engine("OpenAI")->model_params.empty());
}

TEST_F(LLMEngineManagerTest, QpmModelAndUrlFollowTheParameters) {
    auto manager = make_manager(online_definition);
    CLLMEngineInfoEX& engine = *manager->find_engine("DeepSeek");
    // set_parameters passes its values on to the provider registered under this code, so the
    // resulting endpoint and key are read from there.
    CLLMAPI& provider = *get_llm_provider("DeepSeek");
    struct Case {
        std::vector<LLM_PARAMETER> parameters;
        bool changed;
        std::int32_t qpm;
        std::string url;
    };
    // The cases build on each other, as they run on one engine. "QPM" values of 0 and -5 count as
    // changes but leave the pace at 5, and 250 is capped at 100. The endpoint depends on the model
    // named in the same call: "coder" appends "/code", an unknown model gives an empty endpoint,
    // and a call without a model, like the last one, goes back to the bare url.
    const Case cases[] = {
        {{{"QPM", std::int32_t{0}}}, true, 5, "https://service/v1"},
        {{{"QPM", std::int32_t{-5}}}, true, 5, "https://service/v1"},
        {{{"QPM", std::int32_t{250}}}, true, 100, "https://service/v1"},
        {{{"QPM", std::int32_t{250}}}, false, 100, "https://service/v1"},
        {{{"model", std::string("coder")}}, true, 100, "https://service/v1/code"},
        {{{"model", std::string("unknown")}}, true, 100, ""},
        {{{"model", std::string("chat")}, {"QPM", std::int32_t{60}}}, true, 60, "https://service/v1/chat"},
        {{{"api_key", std::string("secret-key")}}, true, 60, "https://service/v1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine.set_parameters(c.parameters), c.changed);
        EXPECT_EQ(engine.qpm, c.qpm);
        if (c.changed) {
            EXPECT_EQ(provider.fields().endpoint, c.url);
        }
    }
    EXPECT_EQ(provider.fields().api_key, "secret-key");
    std::vector<LLM_PARAMETER> parameters;
    engine.get_parameters(parameters);
    EXPECT_EQ(parameters[2].value, LLM_VALUE(std::int32_t{60}));
}

TEST_F(LLMEngineManagerTest, ALocalEnginesPathMustNameAnExistingFile) {
    auto manager = make_manager(R"([{"name": "L", "type": "local", "params": [{"path": ""}, {"threads": 4}]}])");
    CLLMEngineInfoEX& engine = *manager->find_engine("L");
    EXPECT_EQ(engine.check_ready(), "Engine not ready.");
    const auto model = home_.path() / "model.gguf";
    write_file_bytes(model, "GGUF");
    // Setting the path fills model_path because the file exists; that is what makes the engine
    // ready, before any model has been loaded.
    EXPECT_TRUE(engine.set_parameters({{"path", model.string()}}));
    EXPECT_EQ(engine.model_path, model.string());
    EXPECT_EQ(engine.check_ready(), "");
    // Stands in for a loaded model. Changing "threads" must keep it, while a new path must drop
    // it.
    engine.engine = local_.engine;
    EXPECT_TRUE(engine.set_parameters({{"threads", std::int32_t{8}}}));
    EXPECT_EQ(engine.engine, local_.engine);
    // The parameter itself changes, so the result is true even though the file is missing; the
    // missing file shows in the empty model_path instead.
    EXPECT_TRUE(engine.set_parameters({{"path", (home_.path() / "missing.gguf").string()}}));
    EXPECT_EQ(engine.model_path, "");
    EXPECT_EQ(engine.engine, nullptr);
    EXPECT_EQ(engine.check_ready(), "Engine not ready.");
}

TEST_F(LLMEngineManagerTest, StoredSettingsRoundTripProtected) {
    {
        // The inner block destroys this manager before the next one is made, so the values checked
        // later can come from the store alone.
        auto manager = make_manager(online_definition);
        manager->find_engine("DeepSeek")->set_parameters(
            {{"api_key", std::string("sk-very-secret-0123")}, {"model", std::string("coder")}, {"QPM", std::int32_t{30}}});
        EXPECT_TRUE(manager->save_engine_settings({"DeepSeek"}));
        // The second save finds nothing different from what is stored and writes nothing, which it
        // reports as false.
        EXPECT_FALSE(manager->save_engine_settings({"DeepSeek"}));
        // The list passed to the save names the engines to be enabled; those not in it become
        // disabled.
        EXPECT_TRUE(manager->find_engine("Moonshot")->disabled);
    }
    // No file under the home folder holds the key's bytes.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path())) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(read_file_bytes(entry.path()).find("sk-very-secret-0123"), std::string::npos);
    }
    auto manager = make_manager(online_definition);
    CLLMEngineInfoEX& engine = *manager->find_engine("DeepSeek");
    std::vector<LLM_PARAMETER> parameters;
    engine.get_parameters(parameters);
    // The comparison includes the secret flag, which "api_key" gets from its name.
    EXPECT_EQ(parameters, (std::vector<LLM_PARAMETER>{{"api_key", std::string("sk-very-secret-0123"), true},
                                                      {"model", std::string("coder")},
                                                      {"QPM", std::int32_t{30}}}));
    EXPECT_EQ(engine.qpm, 30);
    EXPECT_FALSE(engine.disabled);
    EXPECT_TRUE(manager->find_engine("Moonshot")->disabled);
    EXPECT_EQ(codes_of(*manager, false), std::vector<std::string>{"DeepSeek"});
}

// A write that fails is reported, and the same settings saved again are written then rather than
// taken as stored.
TEST_F(LLMEngineManagerTest, AFailedSaveIsReportedAndTheSameSettingsAreWrittenAgain) {
    {
        auto manager = make_manager(online_definition);
        manager->find_engine("DeepSeek")->set_parameters({{"model", std::string("coder")}});
        // A folder where the store's file belongs: the store cannot be replaced.
        const std::filesystem::path store_file = platform::config_folder() / "values.dat";
        // Whatever is at this path has to go first, because a folder cannot be created where a
        // file already exists.
        std::filesystem::remove_all(store_file);
        std::filesystem::create_directories(store_file);
        std::string error;
        // False alone could also mean that nothing had changed, so the error text is needed to
        // tell a failed write from an unneeded one.
        EXPECT_FALSE(manager->save_engine_settings({"DeepSeek"}, &error));
        // The message is about reading: the store is read before it is replaced, and reading a
        // folder fails with EISDIR.
        EXPECT_EQ(error, "无法读取文件“" + store_file.string() + "”：" + std::strerror(EISDIR));
        std::filesystem::remove_all(store_file);
        error.clear();
        // The same list returns true here because the failed attempt did not count as stored.
        EXPECT_TRUE(manager->save_engine_settings({"DeepSeek"}, &error));
        EXPECT_EQ(error, "");
    }
    auto manager = make_manager(online_definition);
    std::vector<LLM_PARAMETER> parameters;
    manager->find_engine("DeepSeek")->get_parameters(parameters);
    EXPECT_EQ(parameters[1].value, LLM_VALUE(std::string("coder")));
    EXPECT_FALSE(manager->find_engine("DeepSeek")->disabled);
}

// The content of the value "LLM" as older versions stored it, in the clear.
std::string plain_settings(std::initializer_list<std::string> records) {
    // The record count takes two bytes, low byte first. Just the low byte is filled in, which is
    // enough for up to 255 records.
    std::string image;
    image += static_cast<char>(records.size());
    image += '\0';
    for (const std::string& record : records) image += record;
    return image;
}

// A record is the four-byte length of the code, the code, the enabled byte and a zero byte, a
// two-byte parameter count and then the parameters' bytes. The count is passed in separately, so a
// test can make it disagree with the bytes.
std::string record(std::string_view code, bool enabled, std::string_view parameters, int count) {
    std::string image;
    image += static_cast<char>(code.size());
    image += std::string(3, '\0');
    image += code;
    image += std::string(1, enabled ? '\1' : '\0') + '\0';
    image += static_cast<char>(count);
    image += '\0';
    image += parameters;
    return image;
}

TEST_F(LLMEngineManagerTest, LegacyAndDamagedStoredSettingsApplyWhatWasReadBeforeTheDamage) {
    // A parameter is a four-byte name length, the name, a two-byte tag and the value. Tag 1 is
    // followed by a four-byte integer, here 7, and tag 0 by a length and the characters. For "QPM"
    // that makes 4 + 3 + 2 + 4 = 13 bytes; the length is given because the literal contains zero
    // bytes.
    const std::string qpm = std::string("\x03\x00\x00\x00QPM\x01\x00\x07\x00\x00\x00", 13);
    const std::string model = std::string("\x05\x00\x00\x00model\x00\x00\x05\x00\x00\x00", 15) + "coder";
    // Differs from the first parameter in its tag alone.
    const std::string bad_tag = std::string("\x03\x00\x00\x00QPM\x03\x00\x07\x00\x00\x00", 13);
    struct Case {
        const char* name;
        std::string content;
        std::int32_t deepseek_qpm;
        bool moonshot_disabled;
    };
    // The code "Gone" is not in the definition and its record is passed over. The cut at 40 falls
    // into the second code: the count and the first record take 2 + 29 = 31 bytes and the next
    // length ends at 35. A damaged record changes nothing, so "Moonshot" stays enabled although
    // its record says disabled.
    const Case cases[] = {
        {"legacy plain", plain_settings({record("Gone", true, "", 0), record("DeepSeek", true, qpm + model, 2),
                                         record("Moonshot", false, "", 0)}),
         7, true},
        {"cut in the second record", plain_settings({record("DeepSeek", true, qpm, 1), record("Moonshot", false, "", 0)}).substr(0, 40),
         7, false},
        {"unknown tag", plain_settings({record("DeepSeek", true, qpm, 1), record("Moonshot", false, bad_tag, 1)}), 7, false},
        {"count beyond the records", plain_settings({record("DeepSeek", true, qpm, 1)}).replace(0, 1, "\x09"), 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(write_registry_blob(c.content, "LLM"), "");
        // Making the manager is enough to have the stored settings applied to the engines of the
        // definition.
        auto manager = make_manager(online_definition);
        EXPECT_EQ(manager->find_engine("DeepSeek")->qpm, c.deepseek_qpm);
        EXPECT_EQ(manager->find_engine("Moonshot")->disabled, c.moonshot_disabled);
    }
}

TEST_F(LLMEngineManagerTest, RequestsAreAnsweredPacedAndCached) {
    auto manager = make_manager(online_definition);
    auto recorder = serve_with_recorder(*manager, "DeepSeek");
    CResults results;
    const std::int32_t callback = manager->register_callback(results.callback());
    // An unknown code is refused at once, with no report to the callback, so it does not count in
    // the waits below.
    EXPECT_FALSE(manager->post_request("Unknown", callback, 1, "", "q", false, false));

    // The two texts are the system prompt and the user prompt. The first flag asks for a new
    // answer even if one is cached; the second lets the request replace queued ones of the same
    // callback. No clock step is needed, as there is no earlier reply to keep a distance from.
    EXPECT_TRUE(manager->post_request("DeepSeek", callback, 1, "sys", "one", false, false));
    ASSERT_TRUE(results.wait_for(1));
    // The same prompts come from the cache at once, without pacing.
    EXPECT_TRUE(manager->post_request("DeepSeek", callback, 2, "sys", "one", false, false));
    ASSERT_TRUE(results.wait_for(2));
    // An empty prompt is paced like any other request.
    clock_.advance(12000);
    EXPECT_TRUE(manager->post_request("DeepSeek", callback, 3, "", "", false, false));
    ASSERT_TRUE(results.wait_for(3));
    // The empty prompt is answered with an error and never reaches the engine, yet its reply
    // starts a new pacing interval.
    EXPECT_EQ(results.seen(), (std::vector<std::string>{"DeepSeek#1:one!", "DeepSeek#2:one!", "DeepSeek#3 error:No content."}));

    // "QPM" 5: the next generation waits 12000 ms from the last reply.
    clock_.advance(11000);
    // The flag set to true bypasses the cached answer to the same prompts, so this request has to
    // wait for its turn.
    EXPECT_TRUE(manager->post_request("DeepSeek", callback, 4, "sys", "one", true, false));
    EXPECT_FALSE(results.wait_for(4, 200ms));
    // 11000 + 999 = 11999 is one short of the interval; the single step after it completes the
    // 12000.
    clock_.advance(999);
    EXPECT_FALSE(results.wait_for(4, 100ms));
    clock_.advance(1);
    ASSERT_TRUE(results.wait_for(4));

    // The interval is 60000 ms divided by "QPM": 12000 ms at 5, 600 ms at 100. The new pace
    // applies to the next request.
    manager->find_engine("DeepSeek")->set_parameters({{"QPM", std::int32_t{100}}});
    EXPECT_TRUE(manager->post_request("DeepSeek", callback, 5, "", "two", false, false));
    EXPECT_FALSE(results.wait_for(5, 200ms));
    clock_.advance(600);
    ASSERT_TRUE(results.wait_for(5));
    // Three generations for five requests: the second came from the cache and the third was empty.
    EXPECT_EQ(recorder->asked(), (std::vector<std::string>{"sys|user:one", "sys|user:one", "|user:two"}));

    // A text set here makes the engine's check fail. It is passed to the callback as the error,
    // and the number of prompts asked stays at 3.
    recorder->set_check("api_key未设置。");
    clock_.advance(600);
    EXPECT_TRUE(manager->post_request("DeepSeek", callback, 6, "", "three", false, false));
    ASSERT_TRUE(results.wait_for(6));
    EXPECT_EQ(results.seen().back(), "DeepSeek#6 error:api_key未设置。");
    EXPECT_EQ(recorder->asked().size(), 3u);
}

TEST_F(LLMEngineManagerTest, TheCacheHoldsTheThousandLatestAnswers) {
    auto manager = make_manager(R"([{"name": "L", "type": "local", "model_list": [{"arch": "a", "name": "n", "type": 0}],
                                      "params": [{"path": ""}]}])");
    const auto model = home_.path() / "model.gguf";
    write_file_bytes(model, "GGUF");
    // The fake loader looks metadata up by path. Architecture and name have to match an entry of
    // "model_list", or the model would be refused.
    local_.metadata[model.string()] = {{"general.architecture", "a"}, {"general.name", "n"}};
    manager->find_engine("L")->set_parameters({{"path", model.string()}});
    CResults results;
    const std::int32_t callback = manager->register_callback(results.callback());
    // The bound is inclusive, which makes 1001 prompts, one more than the cache holds. The clock
    // stands still, as a local engine without "QPM" is not paced.
    for (int i = 0; i <= 1000; ++i) manager->post_request("L", callback, i, "", "p" + std::to_string(i), false, false);
    ASSERT_TRUE(results.wait_for(1001));
    // "p0" was the least recently used of 1001 answers; "p1" is still there.
    manager->post_request("L", callback, 2000, "", "p1", false, false);
    // "p1" has to be asked before "p0". The new answer to "p0" pushes out the least recently used
    // one, which would be "p1" had it not just been read.
    manager->post_request("L", callback, 2001, "", "p0", false, false);
    ASSERT_TRUE(results.wait_for(1003));
    // 1001 first answers and "p0" once more; "p1" added none.
    EXPECT_EQ(local_.engine->asked().size(), 1002u);
    EXPECT_EQ(local_.engine->asked().back(), "|user:p0");
    EXPECT_EQ(results.seen().back(), "L#2001:p0!");
}

TEST_F(LLMEngineManagerTest, NewerRequestsOfACallbackReplaceQueuedOnes) {
    auto manager = make_manager(online_definition);
    manager->find_engine("DeepSeek")->set_parameters({{"QPM", std::int32_t{100}}});
    auto recorder = serve_with_recorder(*manager, "DeepSeek");
    CResults results;
    const std::int32_t view = manager->register_callback(results.callback());
    const std::int32_t batch = manager->register_callback(results.callback());
    // Holding the engine before the first request is posted keeps that request inside the engine
    // until release.
    recorder->hold();
    manager->post_request("DeepSeek", view, 1, "", "running", false, true);
    // Without this wait request 1 might still be queued when request 3 arrives and be replaced by
    // it.
    ASSERT_TRUE(recorder->wait_until_inside());
    manager->post_request("DeepSeek", batch, 2, "", "batch", false, false);
    manager->post_request("DeepSeek", view, 3, "", "dropped", false, true);
    // Replaces request 3, which has the same callback and is still queued. Request 1 is already
    // running and request 2 belongs to the other callback, so both stay.
    manager->post_request("DeepSeek", view, 4, "", "newest", false, true);
    run_clock();
    recorder->release();
    ASSERT_TRUE(results.wait_for(3));
    std::vector<std::string> seen = results.seen();
    // Sorted because the order of the replies is not part of what is checked.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"DeepSeek#1:running!", "DeepSeek#2:batch!", "DeepSeek#4:newest!"}));
}

TEST_F(LLMEngineManagerTest, NothingArrivesAfterUnregisterEvenFromARunningRequest) {
    auto manager = make_manager(online_definition);
    auto recorder = serve_with_recorder(*manager, "DeepSeek");
    CResults gone, kept;
    const std::int32_t callback = manager->register_callback(gone.callback());
    const std::int32_t other = manager->register_callback(kept.callback());
    EXPECT_EQ(other, callback + 1);
    recorder->hold();
    // The ids are drawn from the manager and start at 1, so the request for the second callback
    // below gets 3.
    manager->post_request("DeepSeek", callback, manager->next_request_id(), "", "running", false, false);
    ASSERT_TRUE(recorder->wait_until_inside());
    manager->post_request("DeepSeek", callback, manager->next_request_id(), "", "queued", false, false);
    // At this point one request of the callback is running and one is queued. The queued one must
    // not reach the engine, and the running one must finish without its reply being delivered.
    manager->unregister_callback(callback);
    manager->post_request("DeepSeek", other, manager->next_request_id(), "", "other", false, false);
    run_clock();
    recorder->release();
    // The reply to the second callback comes after the released request, so the first callback can
    // then be checked without a timed wait.
    ASSERT_TRUE(kept.wait_for(1));
    EXPECT_EQ(kept.seen(), std::vector<std::string>{"DeepSeek#3:other!"});
    EXPECT_TRUE(gone.seen().empty());
    EXPECT_EQ(recorder->asked(), (std::vector<std::string>{"|user:running", "|user:other"}));
}

TEST_F(LLMEngineManagerTest, LocalModelsAreCheckedAgainstTheModelList) {
    auto manager = make_manager(R"([{"name": "本地", "code": "local", "type": "local",
      "model_list": [{"arch": "llama", "name": "tiny", "type": 1}], "params": [{"path": ""}]}])");
    CLLMEngineInfoEX& engine = *manager->find_engine("local");
    CResults results;
    const std::int32_t callback = manager->register_callback(results.callback());
    // Posts a request and returns its outcome. Ids must run on from 1 without gaps, because the id
    // is also used as the number of outcomes to wait for.
    const auto post = [&](int id, const char* prompt = "q") {
        EXPECT_TRUE(manager->post_request("local", callback, id, "", prompt, false, false));
        EXPECT_TRUE(results.wait_for(static_cast<std::size_t>(id)));
        return results.seen().back();
    };
    EXPECT_EQ(post(1), "local#1 error:Engine not ready.");

    // With empty metadata the file exists on disk but the fake loader knows nothing about it,
    // which stands for a file that is no readable model.
    const auto file = [&](const char* name, std::map<std::string, std::string> metadata) {
        const auto path = home_.path() / name;
        write_file_bytes(path, "GGUF");
        if (!metadata.empty()) local_.metadata[path.string()] = std::move(metadata);
        return path.string();
    };
    const std::string other = file("other.gguf", {{"general.architecture", "llama"}, {"general.name", "other"}});
    const std::string unreadable = file("text.gguf", {});
    const std::string tiny = file("tiny.gguf", {{"general.architecture", "llama"}, {"general.name", "tiny"}});
    engine.set_parameters({{"path", other}});
    EXPECT_EQ(post(2), "local#2 error:未支持的模型文件。");
    // Asking again with the same path gives the same refusal.
    EXPECT_EQ(post(3), "local#3 error:未支持的模型文件。");
    engine.set_parameters({{"path", unreadable}});
    EXPECT_EQ(post(4), "local#4 error:无法加载模型文件。");
    // Switched off before the valid model is chosen, so the missing instruction set is the one
    // reason for the refusal.
    avx2_ = false;
    engine.set_parameters({{"path", tiny}});
    EXPECT_EQ(post(5), "local#5 error:本机CPU不支持AVX2指令集。");
    avx2_ = true;
    engine.set_parameters({{"path", ""}});
    // Once a path has been set, clearing it is reported as a failed load and no longer as an
    // engine that is not ready.
    EXPECT_EQ(post(6), "local#6 error:无法加载模型文件。");
    engine.set_parameters({{"path", tiny}});
    EXPECT_EQ(post(7), "local#7:q!");
    EXPECT_EQ(post(8), "local#8:q!");
    // Request 8 repeated the prompt of request 7 and was answered from the cache.
    EXPECT_EQ(local_.engine->asked().size(), 1u);
    // The refused files do not appear here: they were turned down before any load, and the valid
    // model was loaded once.
    EXPECT_EQ(local_.loads, std::vector<std::string>{tiny});
    EXPECT_EQ(local_.clears, 5);
    EXPECT_EQ(codes_of(*manager, false), std::vector<std::string>{"local"});

    // A loaded model replaced by a path that does not exist.
    engine.set_parameters({{"path", std::string("/nonexistent/x.gguf")}});
    EXPECT_EQ(engine.model_path, "");
    // The same prompt was answered for the previous model, but that answer is not given out once
    // the path has failed.
    EXPECT_EQ(post(9), "local#9 error:无法加载模型文件。");
}

TEST_F(LLMEngineManagerTest, ShutdownWaitsALimitedTimeAndNeverFreesUnderARunningWorker) {
    LLM_MANAGER_OPTIONS options;
    // Three waits of 10 ms limit the stop to about 30 ms, so the held worker is certain to be
    // still running when it gives up.
    options.shutdown_waits = 3;
    options.shutdown_wait = 10ms;
    auto manager = std::make_unique<CLLMEngineManager>(options);
    ASSERT_TRUE(manager->parse_engine_list(online_definition));
    auto recorder = serve_with_recorder(*manager, "DeepSeek");
    CResults results;
    const std::int32_t callback = manager->register_callback(results.callback());
    recorder->hold();
    manager->post_request("DeepSeek", callback, 1, "", "long", false, false);
    ASSERT_TRUE(recorder->wait_until_inside());
    manager->post_request("DeepSeek", callback, 2, "", "queued", false, false);
    // False means a worker was still busy when the waits ran out. The stop remains in force, so
    // the queued request is not started later.
    EXPECT_FALSE(manager->stop_workers());
    // Has to come before the reset, which joins the worker and would wait forever on a held
    // engine.
    recorder->release();
    manager.reset();  // joins the worker, which finishes its generation first
    // The running request still delivers its reply, while the queued one gives neither a reply nor
    // a generation.
    EXPECT_EQ(results.seen(), std::vector<std::string>{"DeepSeek#1:long!"});
    EXPECT_EQ(recorder->asked().size(), 1u);
}

TEST_F(LLMEngineManagerTest, CommandListsAreKeptAndWrittenOnlyWhenChanged) {
    auto manager = make_manager(online_definition);
    const std::filesystem::path file = home_.path() / "user" / "llm.cmd";
    const LLM_COMMAND translate{"翻译", "s", "c", "", "", 0x132, 3};
    // True means the list differed and the file was written. The last argument selects which of
    // the two lists is replaced.
    EXPECT_TRUE(manager->set_commands({translate}, 0));
    const auto written = std::filesystem::last_write_time(file);
    EXPECT_FALSE(manager->set_commands({translate}, 0));
    EXPECT_EQ(std::filesystem::last_write_time(file), written);
    EXPECT_TRUE(manager->set_commands({LLM_COMMAND{"校对", "", "p", "", "", 0x32, 0}}, 1));
    // Saving the second list writes the file as a whole, so the first list must still be in it.
    EXPECT_EQ(parse_llm_commands(read_file_bytes(file))[0], std::vector<LLM_COMMAND>{translate});

    std::vector<std::string> names;
    EXPECT_EQ(manager->get_command_names(names, 1), 1u);
    EXPECT_EQ(names, std::vector<std::string>{"校对"});
    LLM_COMMAND found;
    EXPECT_TRUE(manager->find_command(found, "翻译", 0));
    EXPECT_EQ(found, translate);
    // The lookup stays within the list asked for; the name exists in list 0 alone.
    EXPECT_FALSE(manager->find_command(found, "翻译", 1));

    // A second manager on the same user folder gets its commands from the file through
    // load_commands.
    auto reloaded = make_manager(online_definition);
    reloaded->load_commands();
    std::vector<LLM_COMMAND> commands;
    EXPECT_EQ(reloaded->get_commands(commands, 0), 1u);
    EXPECT_EQ(commands, std::vector<LLM_COMMAND>{translate});
}

TEST_F(LLMEngineManagerTest, StartUpInstallsAManagerOnlyForAUsableDefinition) {
    LLM_MANAGER_OPTIONS options;
    // The function passed in fills the definition and returns an error text, empty for success.
    // With an error, or with a definition the parser refuses such as "[]", no manager is
    // installed.
    load_llm_engines([](std::string&) { return std::string("无法连接服务器。"); }, options);
    EXPECT_EQ(get_llm_engine_manager(), nullptr);
    load_llm_engines([](std::string& definition) { definition = "[]"; return std::string(); }, options);
    EXPECT_EQ(get_llm_engine_manager(), nullptr);
    load_llm_engines([](std::string& definition) { definition = std::string(online_definition); return std::string(); },
                     options);
    ASSERT_NE(get_llm_engine_manager(), nullptr);
    EXPECT_NE(get_llm_engine_manager()->find_engine("Moonshot"), nullptr);
    // The installed manager is global and would otherwise live on into later tests, after this
    // fixture's clock is gone.
    shutdown_llm_engines();
    EXPECT_EQ(get_llm_engine_manager(), nullptr);
}

}  // namespace
}  // namespace qelt::llm
