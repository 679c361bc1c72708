/*
 * Follows the engine settings through CMTEngineManager: a Lua choice script returns the list of
 * engines as JSON, stored values are laid over it, and apply_settings() writes the result back
 * protected and announces the change. The fixture keeps one store and one message queue for a
 * whole test but creates the manager on first use, so resetting the manager acts as a restart over
 * the same store. Stored values have to be in place before load_engine_list() is called, since
 * that is where they are merged. The lists are mostly compared as one-line texts.
 */
#include "mt/mt_engine_manager.h"
#include "mt/mt_engine_settings.h"
#include "mt/script_fixture.h"

#include "base/base64.h"
#include "base/settings_store.h"
#include "platform/folders.h"
#include "platform/secret_protection.h"
#include "server/account_peer.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qelt::mt {
namespace {

using testing::fixture_script;
using PAIRS = std::vector<std::pair<std::string, std::string>>;

// A one-line summary of a settings list: key, "-" when disabled, and the parameters.
std::string summary(const std::vector<MT_ENGINE_SETTINGS>& list) {
    std::string text;
    for (const MT_ENGINE_SETTINGS& engine : list) {
        if (!text.empty()) text += " | ";
        text += engine.key + (engine.disabled ? "-" : "") + ":" + engine.name;
        for (const MT_ENGINE_PARAM& param : engine.params) {
            text += " " + param.name + "=";
            // Texts are quoted and integers are not, so a summary tells QPS='7' from QPS=7. The
            // parameter's value holds one of these two types, and the integer is fetched once the
            // text has been ruled out.
            if (const auto* value = std::get_if<std::string>(&param.value))
                text += "'" + *value + "'";
            else
                text += std::to_string(std::get<std::int32_t>(param.value));
        }
    }
    return text;
}

// Wraps the body in the function the manager calls for the list, with version in scope for it.
std::string list_script(std::string_view body) {
    return "function get_engine_list(version) " + std::string(body) + " end";
}

// The engine settings as the store keeps them, unprotected; "<none>" when the store has none and
// "<unreadable>" when they do not decode.
std::string stored_settings_text(const CSettingsStore& settings) {
    const auto stored = settings.get_value("translation_settings");
    if (!stored) return "<none>";
    const auto blob = decode_base64(*stored);
    std::string plain;
    // The blob is tested before it is dereferenced. unprotect_secret() answers with an error text,
    // so an empty answer means success.
    if (!blob || !platform::unprotect_secret(*blob, plain).empty()) return "<unreadable>";
    return plain;
}

// Members are built in this order and destroyed in reverse: the test home exists before the store
// is opened, and the manager goes before the store and the queue it was built from.
class MtEngineSettingsTest : public ::testing::Test {
protected:
    // Created on the first call, so a test can fill the store beforehand; after manager_.reset()
    // the next call makes a new one without the earlier list.
    CMTEngineManager& manager() {
        if (!manager_) manager_ = std::make_unique<CMTEngineManager>(settings_, windows_, MT_ENGINE_SOURCES{});
        return *manager_;
    }
    // Writes the JSON as it is, neither protected nor in base64, which the manager still reads.
    void store_plain(std::string_view json) { settings_.set_value("translation_settings", json); }

    qelt::testing::TestHome home_;
    CSettingsStore settings_;
    std::shared_ptr<platform::CMessageQueue> windows_ = std::make_shared<platform::CMessageQueue>();
    std::unique_ptr<CMTEngineManager> manager_;
};

// The script has to return exactly one text holding a JSON array; otherwise the list is empty, and
// a script that fails or never ends must not bring the caller down. Within a good array, an
// element or parameter of the wrong shape is dropped and its neighbours stay.
TEST_F(MtEngineSettingsTest, ChoiceScriptEdgeCases) {
    struct Case {
        const char* name;
        std::string script;
        std::string expected;
    };
    // A chunk that fails after defining get_engine_list still counts, because the function exists
    // by then. An element with several members gives one engine, the first by name: "zz" and "aa"
    // give aa.
    const Case cases[] = {
        {"two engines", list_script(R"(return '[{"a": {"name": "A", "param": [{"k": ""}, {"QPS": 3}]}}, {"b": {"name": "B"}}]')"),
         "a:A k='' QPS=3 | b:B"},
        {"two texts", list_script("return '[]', '[]'"), ""},
        {"a number", list_script("return 5"), ""},
        {"nothing", list_script("return"), ""},
        {"not JSON", list_script("return 'engines'"), ""},
        {"an object", list_script(R"(return '{"a": {"name": "A"}}')"), ""},
        {"raises", list_script("error('no')"), ""},
        {"never ends", list_script("while true do end"), ""},
        {"no function", "x = 1", ""},
        {"chunk fails after defining", list_script(R"(return '[{"a": {"name": "A"}}]')") + " error('late')", "a:A"},
        {"does not compile", "function (", ""},
        {"uses a library it has not got", list_script("return string.format('[]')"), ""},
        {"element without name", list_script(R"(return '[{"a": {"param": []}}, {"b": {"name": "B"}}]')"), "b:B"},
        {"name not a text", list_script(R"(return '[{"a": {"name": 1}}, 7, [], {}, {"c": "x"}]')"), ""},
        {"fraction and odd parameters dropped",
         list_script(R"(return '[{"a": {"name": "A", "param": [{"r": 1.5}, {"k": "v"}, 3, {}, {"b": true}, {"n": 2}]}}]')"),
         "a:A k='v' n=2"},
        {"first member in name order", list_script(R"(return '[{"zz": {"name": "Z"}, "aa": {"name": "A"}}]')"), "aa:A"},
        {"told the version", list_script(R"(if version == 539297026 then return '[{"v": {"name": "V"}}]' end)"), "v:V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each row keeps the list of one row from passing for the result of the
        // next.
        manager_.reset();
        manager().load_engine_list(c.script);
        EXPECT_EQ(summary(manager().get_engine_settings()), c.expected);
    }
}

// Engines named in the stored array come first, in its order, and the rest follow in the script's
// order. Stored values can reorder, disable and fill in what the script lists, but cannot add an
// engine or a parameter.
TEST_F(MtEngineSettingsTest, StoredSettingsAreLaidOverTheList) {
    struct Case {
        const char* name;
        const char* stored;
        const char* expected;
    };
    // In the row of odd elements, 5 and {"a": 3} are skipped, so a keeps its place among the rest,
    // while c has an object as its value and moves to the front although its param is unusable.
    // That gives c, a, b. The mere presence of "disabled" disables an engine, even with the value
    // 0.
    const Case cases[] = {
        {"none stored", nullptr, "a:A k='' QPS=5 | b:B t='x' | c:C"},
        {"order B, A", R"([{"b": {}}, {"a": {}}])", "b:B t='x' | a:A k='' QPS=5 | c:C"},
        {"disabled by any value", R"([{"a": {"disabled": 0}}])", "a-:A k='' QPS=5 | b:B t='x' | c:C"},
        {"values replace defaults and take their kind",
         R"([{"a": {"param": [{"k": "key1"}, {"QPS": "7"}]}}, {"b": {"param": [{"t": 9}]}}])",
         "a:A k='key1' QPS='7' | b:B t=9 | c:C"},
        {"unknown engine and parameter ignored", R"([{"z": {"param": []}}, {"a": {"param": [{"new": "1"}]}}])",
         "a:A k='' QPS=5 | b:B t='x' | c:C"},
        {"odd elements skipped", R"([5, {"a": 3}, {"c": {"param": 4}}])", "c:C | a:A k='' QPS=5 | b:B t='x'"},
        {"not an array", R"({"a": {"disabled": 1}})", "a:A k='' QPS=5 | b:B t='x' | c:C"},
        {"not JSON", "garbage", "a:A k='' QPS=5 | b:B t='x' | c:C"},
    };
    const std::string script =
        list_script(R"(return '[{"a": {"name": "A", "param": [{"k": ""}, {"QPS": 5}]}}, {"b": {"name": "B", "param": [{"t": "x"}]}}, {"c": {"name": "C"}}]')");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager_.reset();
        // The store outlives the manager, so a row without stored settings has to remove what an
        // earlier row may have left.
        if (c.stored)
            store_plain(c.stored);
        else
            settings_.remove_value("translation_settings");
        manager().load_engine_list(script);
        EXPECT_EQ(summary(manager().get_engine_settings()), c.expected);
    }
}

// The secret parameters of each engine as the script's list makes them: "engine:name name".
std::string secrets_of(const std::vector<MT_ENGINE_SETTINGS>& list) {
    std::string text;
    for (const MT_ENGINE_SETTINGS& engine : list) {
        if (!text.empty()) text += " | ";
        text += engine.key + ":";
        for (const MT_ENGINE_PARAM& param : engine.params)
            if (param.secret) text += " " + param.name;
    }
    return text;
}

// A "secret" array in the list settles which parameters are secret, even when it is empty. Without
// one, or when it is no array, the parameter names decide: AppKey, max_tokens and Password count
// as secret, auth does not.
TEST_F(MtEngineSettingsTest, SecretParametersAreWhatTheScriptsListDeclares) {
    struct Case {
        const char* name;
        const char* list;
        const char* secrets;
    };
    const Case cases[] = {
        {"nothing declared: the names decide",
         R"([{"a": {"name": "A", "param": [{"AppKey": ""}, {"max_tokens": 5}, {"auth": ""}, {"Password": ""}]}}])",
         "a: AppKey max_tokens Password"},
        {"declared names only",
         R"([{"a": {"name": "A", "secret": ["auth"], "param": [{"AppKey": ""}, {"auth": ""}]}}])", "a: auth"},
        {"an empty list declares none", R"([{"a": {"name": "A", "secret": [], "param": [{"token": ""}]}}])", "a:"},
        {"a list that is no array declares nothing",
         R"([{"a": {"name": "A", "secret": "auth", "param": [{"token": ""}, {"auth": ""}]}}])", "a: token"},
        {"entries that are no text are skipped",
         R"([{"a": {"name": "A", "secret": [1, "auth"], "param": [{"token": ""}, {"auth": ""}]}}])", "a: auth"},
        {"each engine its own list",
         R"([{"a": {"name": "A", "secret": ["x"], "param": [{"x": ""}, {"key": ""}]}}, {"b": {"name": "B", "param": [{"x": ""}, {"key": ""}]}}])",
         "a: x | b: key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(secrets_of(parse_engine_list(c.list)), c.secrets);
    }
    // Through the choice script and stored values laid over it, the flags stay the script's.
    store_plain(R"([{"a": {"param": [{"auth": "sk-1"}, {"key": "plain"}]}}])");
    manager().load_engine_list(list_script(
        R"(return '[{"a": {"name": "A", "secret": ["auth"], "param": [{"auth": ""}, {"key": ""}]}}]')"));
    // By its name, key would count as secret, as it does for engine b in the table above. It is
    // missing here, so the script's declaration still holds after the stored values were merged.
    EXPECT_EQ(secrets_of(manager().get_engine_settings()), "a: auth");
    EXPECT_EQ(summary(manager().get_engine_settings()), "a:A auth='sk-1' key='plain'");
}

// An engine is offered when it is enabled, serves the direction and has its text parameters filled
// in, where an empty proxy_server does not count as missing. The steps change one list and apply
// it again, so each builds on the one before.
TEST_F(MtEngineSettingsTest, EnginesOfferedForADirection) {
    manager().load_engine_list(fixture_script("choice.lua"));
    PAIRS engines;
    EXPECT_EQ(manager().get_engines(engines, "en", "zh"), 1u);  // alpha lacks its keys, local its model
    EXPECT_EQ(engines, (PAIRS{{"beta", "Beta"}}));

    auto list = manager().get_engine_settings();
    // The indexes below rely on the script's order of alpha, beta and local, where alpha's first
    // two parameters are app_key and secret_key and local's first is its path.
    ASSERT_EQ(list.size(), 3u);
    list[0].params[0].value = std::string("app");
    list[0].params[1].value = std::string("secret");
    list[2].params[0].value = std::string("/models/en-zh.model");
    manager().apply_settings(list);
    EXPECT_EQ(manager().get_engines(engines, "en", "zh"), 3u);
    EXPECT_EQ(engines, (PAIRS{{"alpha", "Alpha"}, {"beta", "Beta"}, {"local", "Local"}}));
    // Alpha has its keys by now, so it is the direction that leaves it out.
    EXPECT_EQ(manager().get_engines(engines, "de", "fr"), 2u);
    EXPECT_EQ(engines, (PAIRS{{"beta", "Beta"}, {"local", "Local"}}));

    list[1].disabled = true;
    // Alpha stays on offer with a number as its app_key, because the check for missing values
    // concerns texts.
    list[0].params[0].value = std::int32_t{4};  // integers are not looked at
    manager().apply_settings(list);
    EXPECT_EQ(manager().get_engines(engines, "en", "zh"), 2u);
    EXPECT_EQ(engines, (PAIRS{{"alpha", "Alpha"}, {"local", "Local"}}));

    // With secret_key empty alpha drops out again, and beta is still disabled, which leaves local.
    list[0].params[1].value = std::string();
    manager().apply_settings(list);
    EXPECT_EQ(manager().get_engines(engines, "en", "zh"), 1u);
}

// get_engine answers with one text that names engines between dollar signs. A neighbour may share
// the sign, so "$keyA$remote$" names two, while "$keyAB$" does not name keyA.
TEST_F(MtEngineSettingsTest, EngineChoiceEdgeCases) {
    struct Case {
        const char* name;
        const char* get_engine;
        std::size_t expected;
    };
    // Local is offered without being named, which makes 3 for the row that names both others and 1
    // for the rows that match neither. If the call fails, does not end or returns something other
    // than one text, even local is not offered.
    const Case cases[] = {
        {"names both", "return '$keyA$remote$'", 3},
        {"only inside a longer key", "return '$keyAB$'", 1},
        {"key without marks", "return 'keyA remote'", 1},
        {"fails", "error('x')", 0},
        {"two values", "return '$keyA$', '$x$'", 0},
        {"a number", "return 1", 0},
        {"loops", "while true do end", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager_.reset();
        settings_.remove_value("translation_settings");
        manager().load_engine_list(
            list_script(R"(return '[{"keyA": {"name": "A", "param": [{"k": "v"}, {"proxy_server": ""}]}}, {"remote": {"name": "R"}}, {"local": {"name": "L", "param": [{"path": "/m"}]}}]')") +
            "\nfunction get_engine(flag, s, t) " + c.get_engine + " end");
        // The stale pair shows that the caller's list is replaced, also when there is nothing to
        // offer.
        PAIRS engines{{"stale", "stale"}};
        EXPECT_EQ(manager().get_engines(engines, "en", "zh"), c.expected);
        EXPECT_EQ(engines.size(), c.expected);
    }
}

// Looks for the bytes in the raw contents of the files below the folder, subfolders included,
// whatever their format.
bool any_file_holds(const std::filesystem::path& folder, std::string_view bytes) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        if (qelt::testing::read_file_bytes(entry.path()).find(bytes) != std::string::npos) return true;
    }
    return false;
}

// Applying a changed list stores it in protected form and posts one message. Applying an equal
// list does neither.
TEST_F(MtEngineSettingsTest, SettingsAreStoredProtectedAndAnnounced) {
    manager().load_engine_list(fixture_script("choice.lua"));
    auto list = manager().get_engine_settings();
    list[0].params[1].value = std::string("sk-VERY-SECRET-KEY-4711");
    manager().apply_settings(list);

    const auto stored = settings_.get_value("translation_settings");
    const std::string plain = stored_settings_text(settings_);
    EXPECT_EQ(plain, write_engine_settings(list));
    // The first 60 characters end inside the key, at "sk-VERY-SE", which shows that the
    // unprotected text really contains it before the files are searched for it.
    EXPECT_EQ(plain.substr(0, 60), R"([{"alpha":{"param":[{"app_key":""},{"secret_key":"sk-VERY-SE)");
    EXPECT_FALSE(any_file_holds(home_.path(), "VERY-SECRET"));
    // One message is taken here, so a second one from the same change would still be in the queue
    // and fail the check after the next apply_settings().
    const auto message = windows_->try_take();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->message, WM_MT_ENGINES_CHANGED);

    // The same list again: nothing stored, nobody told.
    manager().apply_settings(list);
    EXPECT_EQ(settings_.get_value("translation_settings"), stored);
    EXPECT_FALSE(windows_->try_take());

    // A fresh start reads the protected value back.
    manager_.reset();
    manager().load_engine_list(fixture_script("choice.lua"));
    EXPECT_EQ(manager().get_engine_settings(), list);
}

// A write that fails is reported, and the same settings applied again are written then rather
// than taken as stored.
TEST_F(MtEngineSettingsTest, AFailedSaveIsReportedAndTheSameSettingsAreWrittenAgain) {
    manager().load_engine_list(fixture_script("choice.lua"));
    auto list = manager().get_engine_settings();
    list[0].params[1].value = std::string("sk-1");
    // A folder where the store's file belongs: the store cannot be replaced.
    const std::filesystem::path store_file = platform::config_folder() / "values.dat";
    // What is there has to go first, since a folder cannot be created over an existing file.
    std::filesystem::remove_all(store_file);
    std::filesystem::create_directories(store_file);
    // The answer is the error text, here with the path and the system's own words for EISDIR; a
    // save that works answers with an empty text.
    EXPECT_EQ(manager().apply_settings(list), "无法读取文件“" + store_file.string() + "”：" + std::strerror(EISDIR));
    std::filesystem::remove_all(store_file);
    // With the folder gone the write can succeed. The list is the same as in the failed call, so
    // this fails if the manager remembered it as stored.
    EXPECT_EQ(manager().apply_settings(list), "");
    // A new store object is opened for this check, so it does not depend on values that settings_
    // holds in memory.
    EXPECT_EQ(stored_settings_text(CSettingsStore()), write_engine_settings(list));
}

// "disabled" is written as 1 for a disabled engine and left out otherwise, while "param" is
// written even when empty. The display name is not stored, as it comes from the script's list;
// texts are escaped and integers stay bare.
TEST_F(MtEngineSettingsTest, WrittenFormHasDisabledBeforeParam) {
    const std::vector<MT_ENGINE_SETTINGS> list = {
        {"a", "A", true, {{"k", std::string("v \"q\"")}, {"QPS", std::int32_t{3}}}},
        {"b", "B", false, {}},
    };
    EXPECT_EQ(write_engine_settings(list),
              R"([{"a":{"disabled":1,"param":[{"k":"v \"q\""},{"QPS":3}]}},{"b":{"param":[]}}])");
}

// Bare JSON in the store is merged like a protected value: beta moves to the front disabled and
// with its token, and the other engines keep the script's defaults.
TEST_F(MtEngineSettingsTest, AnOldPlainValueIsRead) {
    store_plain(R"([{"beta": {"disabled": 1, "param": [{"token": "old"}]}}])");
    manager().load_engine_list(fixture_script("choice.lua"));
    EXPECT_EQ(summary(manager().get_engine_settings()),
              "beta-:Beta token='old' proxy_server='' | alpha:Alpha app_key='' secret_key='' proxy_server='' QPS=5 | "
              "local:Local path=''");
}

TEST_F(MtEngineSettingsTest, TheChoiceScriptComesFromTheAccountServer) {
    auto peer = server::start_account_peer(
        {"--framed-file", "get_online_translation=" + (qelt::testing::test_data_dir() / "mt" / "choice.lua").string()});
    // The client is built from this store, so the account and password are set before it connects.
    settings_.set_value("account", server::peer_account);
    settings_.set_value("password", server::peer_password);
    server::CQELTClientManager client(settings_, nullptr, server::ACCOUNT_CLIENT_OPTIONS{server::short_timeouts()});
    ASSERT_TRUE(client.connect_account_server({"127.0.0.1", peer->port()}, nullptr));
    // The callback fills in the script and reports trouble through the text it returns, which
    // keeps the loader independent of the client.
    load_mt_engines(manager(), [&](std::string& script) { return client.get_online_translation_settings(script); });
    EXPECT_EQ(manager().get_engine_settings().size(), 3u);

    // A second manager is needed because the first already holds three engines, which would hide
    // whether a failed fetch leaves the list empty.
    CMTEngineManager without(settings_, windows_, {});
    load_mt_engines(without, [](std::string&) { return std::string("Can not get online translation info."); });
    EXPECT_TRUE(without.get_engine_settings().empty());
    PAIRS engines;
    // Asking for engines must also work when no script was loaded, and gives none.
    EXPECT_EQ(without.get_engines(engines, "en", "zh"), 0u);
}

}  // namespace
}  // namespace qelt::mt
