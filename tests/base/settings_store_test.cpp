/*
 * Checks the settings store from its values in memory to the packed JSON text under "Settings" and
 * back. Constructing a CSettingsStore loads that text, changes mark it dirty, and save() or the
 * end of the object's life writes it, so many tests use inner scopes to stand for a run of the
 * program. The password is special: it is stored only while auto-login is on, protected with a key
 * file, and dropped when it cannot be opened. The last tests cover how text values are read as
 * integers and flags.
 */
#include "base/settings_store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "base/base64.h"
#include "base/json_value.h"
#include "base/registry_blob.h"
#include "platform/child_process.h"
#include "platform/folders.h"
#include "platform/secret_protection.h"
#include "platform/value_store.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"

namespace qelt {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    // The stored "Settings" text.
    static std::string stored_text() {
        // Goes past CSettingsStore, so a test sees what was really stored and not what an object
        // still holds in memory.
        std::string text;
        EXPECT_TRUE(read_registry_blob("Settings", text));
        return text;
    }

    static CJsonValue::Object stored_members() {
        CJsonValue value;
        EXPECT_TRUE(value.parse(stored_text()));
        return value.object();
    }

    testing::TestHome home;
};

TEST_F(SettingsStoreTest, FirstStartIsEmptyAndSavesNothing) {
    CSettingsStore settings;
    EXPECT_FALSE(settings.get_value("account"));
    EXPECT_FALSE(settings.is_auto_login());
    // With nothing changed, save() succeeds without creating the store's file.
    EXPECT_EQ(settings.save(), "");
    EXPECT_FALSE(std::filesystem::exists(platform::CValueStore().file()));
}

// Which changes count as unsaved, step by step on one store.
TEST_F(SettingsStoreTest, DirtyFlag) {
    CSettingsStore settings;
    struct Step {
        const char* name;
        std::function<void(CSettingsStore&)> change;
        bool dirty;
    };
    // The steps build on each other. A password change counts only while auto-login is on, because
    // otherwise the password would not be stored and there is nothing new to write.
    const Step steps[] = {
        {"new key", [](auto& s) { s.set_value("autosave", "1"); }, true},
        {"same value again", [](auto& s) { s.set_value("autosave", "1"); }, false},
        {"other value", [](auto& s) { s.set_value("autosave", "0"); }, true},
        {"remove absent key", [](auto& s) { s.remove_value("dict_popup"); }, false},
        {"remove present key", [](auto& s) { s.remove_value("autosave"); }, true},
        {"password, auto-login absent", [](auto& s) { s.set_value("password", "a"); }, false},
        {"auto-login 0", [](auto& s) { s.set_value("auto_login", "0"); }, true},
        {"password, auto-login 0", [](auto& s) { s.set_value("password", "b"); }, false},
        {"auto-login 1", [](auto& s) { s.set_value("auto_login", "1"); }, true},
        {"password, auto-login on", [](auto& s) { s.set_value("password", "c"); }, true},
        {"reload", [](auto& s) { s.load(); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Clears the flag before each step, so the check after it sees that step's change alone.
        ASSERT_EQ(settings.write(), "");
        EXPECT_FALSE(settings.is_dirty());
        step.change(settings);
        EXPECT_EQ(settings.is_dirty(), step.dirty);
    }
}

TEST_F(SettingsStoreTest, AutoLoginIsOffOnlyWhenAbsentOrZero) {
    CSettingsStore settings;
    struct Case {
        const char* value;
        bool on;
    };
    // Only the exact text "0" switches it off: "00", "no" and even an empty value count as on.
    const Case cases[] = {{"0", false}, {"1", true}, {"", true}, {"00", true}, {"no", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        settings.set_value("auto_login", c.value);
        EXPECT_EQ(settings.is_auto_login(), c.on);
    }
    settings.remove_value("auto_login");
    EXPECT_FALSE(settings.is_auto_login());
}

// Windows read a flag of the program's settings when they act: the default until some are published.
TEST_F(SettingsStoreTest, ProgramSettingReadsThePublishedStoreOrTheDefault) {
    EXPECT_EQ(program_settings(), nullptr);
    EXPECT_TRUE(program_setting("dict_popup", true));
    EXPECT_FALSE(program_setting("auto_translate", false));
    CSettingsStore settings;
    settings.set_value("dict_popup", "0");
    settings.set_value("auto_translate", "1");
    // The store is published by address and not copied, so it has to outlive its publication.
    publish_program_settings(&settings);
    EXPECT_EQ(program_settings(), &settings);
    EXPECT_FALSE(program_setting("dict_popup", true));
    EXPECT_TRUE(program_setting("auto_translate", false));
    EXPECT_TRUE(program_setting("sort_phrase_search", true));  // absent: the default
    // Withdraws the pointer before the local store is destroyed; later readers would otherwise
    // follow a dangling pointer. Readers then get their defaults again.
    publish_program_settings(nullptr);
    EXPECT_FALSE(program_setting("auto_translate", false));
}

TEST_F(SettingsStoreTest, DefaultFontNames) {
    CSettingsStore settings;
    EXPECT_FALSE(settings.get_default_font_name(2));
    // An empty name for a font that was never set is ignored: no key appears and nothing becomes
    // dirty.
    settings.set_default_font_name(2, u"");
    EXPECT_FALSE(settings.get_value("dfnt2"));
    EXPECT_FALSE(settings.is_dirty());

    settings.set_default_font_name(2, u"微软雅黑");
    // The key is "dfnt" followed by the number in decimal, and the UTF-16 name is kept as UTF-8.
    EXPECT_EQ(settings.get_value("dfnt2"), "微软雅黑");
    EXPECT_EQ(settings.get_default_font_name(2), u"微软雅黑");
    EXPECT_TRUE(settings.is_dirty());

    ASSERT_EQ(settings.save(), "");
    // Once the key exists, an empty name is stored as an empty value; the key is not removed. The
    // save before it cleared the flag, so the dirty state comes from this change.
    settings.set_default_font_name(2, u"");
    EXPECT_EQ(settings.get_value("dfnt2"), "");
    EXPECT_EQ(settings.get_default_font_name(2), u"");
    EXPECT_TRUE(settings.is_dirty());
    settings.set_default_font_name(1033, u"Arial");
    EXPECT_EQ(settings.get_value("dfnt1033"), "Arial");
}

TEST_F(SettingsStoreTest, KeysAreWrittenCompactInByteOrder) {
    CSettingsStore settings;
    // Set out of order on purpose. Byte order puts "auto_login" before "autosave", since '_' is
    // 0x5F and 's' is 0x73. The nested JSON is kept as a plain string, with its quotes and its
    // slash escaped.
    settings.set_value("autosave", "1");
    settings.set_value("auto_login", "0");
    settings.set_value("auto_completion", "0");
    settings.set_value("translation_settings", R"({"a":"b/c"})");
    ASSERT_EQ(settings.save(), "");
    EXPECT_EQ(stored_text(),
              R"({"auto_completion":"0","auto_login":"0","autosave":"1","translation_settings":"{\"a\":\"b\/c\"}"})");
}

TEST_F(SettingsStoreTest, MembersThatAreNotStringsLoadAsEmptyValues) {
    ASSERT_EQ(write_registry_blob(R"({"font_scale":125,"account":"li","list":[1]})", "Settings"), "");
    CSettingsStore settings;
    // The number does not become "125": the key is present with an empty value, unlike an absent
    // key, which gives no value.
    EXPECT_EQ(settings.get_value("font_scale"), "");
    EXPECT_EQ(settings.get_value("account"), "li");
    EXPECT_EQ(settings.get_value("list"), "");
    EXPECT_FALSE(settings.is_dirty());
}

TEST_F(SettingsStoreTest, UnreadableStoresStartEmpty) {
    // These are valid JSON but not objects, so there are no members to take over.
    for (const std::string_view text : {std::string_view("[1,2]"), std::string_view("55"), std::string_view("\"x\"")}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(write_registry_blob(text, "Settings"), "");
        CSettingsStore settings;
        EXPECT_FALSE(settings.get_value("account"));
    }
    ASSERT_EQ(platform::CValueStore().write_binary(program_value_key, "Settings", std::vector<std::uint8_t>{1, 2, 3, 4, 5}), "");
    CSettingsStore settings;
    // Bytes that cannot be unpacked make load() itself report failure, yet the store is not marked
    // as changed.
    EXPECT_FALSE(settings.load());
    EXPECT_FALSE(settings.is_dirty());
}

TEST_F(SettingsStoreTest, PasswordIsStoredProtectedOnlyWhileAutoLoginIsOn) {
    const std::string password = "s3cret-口令";
    {
        CSettingsStore settings;
        settings.set_value("account", "li");
        settings.set_value("password", password);
        ASSERT_EQ(settings.save(), "");
        // The account made this save write, but the password stayed in memory only, because
        // auto-login was not on.
        EXPECT_EQ(stored_members().count("password"), 0u);

        // Switching auto-login on is enough to store the password set earlier; it need not be set
        // again.
        settings.set_value("auto_login", "1");
        ASSERT_EQ(settings.save(), "");
    }
    const std::string stored = stored_members().at("password").string();
    EXPECT_EQ(stored_text().find(password), std::string::npos);
    // The member holds the protected bytes as Base64, since JSON text cannot carry raw bytes.
    const auto blob = decode_base64(stored);
    ASSERT_TRUE(blob);
    std::string opened;
    ASSERT_EQ(platform::unprotect_secret(*blob, opened), "");
    EXPECT_EQ(opened, password);

    CSettingsStore reloaded;
    EXPECT_EQ(reloaded.get_value("password"), password);
    reloaded.set_value("auto_login", "0");
    ASSERT_EQ(reloaded.save(), "");
    EXPECT_EQ(stored_members().count("password"), 0u);
    // Switching auto-login off removes the password from the store, while the running object keeps
    // it for its own use.
    EXPECT_EQ(reloaded.get_value("password"), password);
}

// A stored password that does not open is never handed out as the password, and the next write
// removes it from the store instead of protecting its text again.
TEST_F(SettingsStoreTest, PasswordThatDoesNotOpenIsDropped) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& key_file)> damage;
    };
    const Case cases[] = {
        {"stored in the clear",
         [](auto&) {
             ASSERT_EQ(write_registry_blob(R"({"account":"li","auto_login":"1","password":"plain"})", "Settings"), "");
         }},
        {"key deleted", [](const auto& key_file) { std::filesystem::remove(key_file); }},
        {"key replaced by other bytes", [](const auto& key_file) { testing::write_file_bytes(key_file, std::string(32, 'k')); }},
        {"key cut short", [](const auto& key_file) { std::filesystem::resize_file(key_file, 16); }},
        {"key readable by others", [](const auto& key_file) {
             std::filesystem::permissions(key_file, std::filesystem::perms::others_read, std::filesystem::perm_options::add);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh home for each case, so a damaged key does not carry over into the next one. It
        // must exist before config_folder() is asked for the key's path.
        testing::TestHome case_home;
        {
            CSettingsStore settings;
            settings.set_value("auto_login", "1");
            settings.set_value("account", "li");
            settings.set_value("password", "plain");
            ASSERT_EQ(settings.save(), "");
        }
        c.damage(platform::config_folder() / "secret.key");
        {
            CSettingsStore settings;
            EXPECT_FALSE(settings.get_value("password"));
            EXPECT_EQ(settings.get_value("account"), "li");
            // Dropping the password marks the store dirty, and that makes the end of this scope
            // write it without the password. No explicit save() is needed.
            EXPECT_TRUE(settings.is_dirty());
        }
        EXPECT_EQ(stored_members().count("password"), 0u);
        CSettingsStore reloaded;
        EXPECT_FALSE(reloaded.get_value("password"));
        // The cleanup happens once: the next load finds no password to refuse and so has nothing
        // to write.
        EXPECT_FALSE(reloaded.is_dirty());
    }
}

// After a key was refused the user signs in again, and that password is stored under a fresh key.
TEST_F(SettingsStoreTest, SigningInAgainAfterARefusedKeyStoresUnderAFreshKey) {
    const auto key_file = platform::config_folder() / "secret.key";
    {
        CSettingsStore settings;
        settings.set_value("auto_login", "1");
        settings.set_value("password", "old");
        ASSERT_EQ(settings.save(), "");
    }
    // Read access for group and others is what gets the key refused, though its bytes are
    // unchanged.
    std::filesystem::permissions(key_file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                               std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    {
        CSettingsStore settings;
        ASSERT_FALSE(settings.get_value("password"));
        // Auto-login was loaded as "1" and survives the refusal, so this password is stored
        // without switching it on again.
        settings.set_value("password", "new");
        ASSERT_EQ(settings.save(), "");
    }
    // The key file ends up readable and writable by its owner alone, which the loosened file was
    // not.
    EXPECT_EQ(std::filesystem::status(key_file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    CSettingsStore reloaded;
    EXPECT_EQ(reloaded.get_value("password"), "new");
}

TEST_F(SettingsStoreTest, ReadStoredSettings) {
    std::vector<std::uint8_t> blob;
    ASSERT_EQ(platform::protect_secret("opened", blob), "");
    const std::string protected_password = encode_base64(blob);
    struct Case {
        const char* name;
        std::string text;
        bool read;
        SETTINGS_MAP values;
        // Tells a password that was present but could not be opened from one that was never
        // stored; in both cases the values have no "password".
        bool unopened_password;
    };
    // "AAAA" is valid Base64 for three zero bytes, so it fails at opening and not at decoding. An
    // array counts as read but yields nothing, while text that is not JSON makes the read fail.
    const Case cases[] = {
        {"strings and other kinds", R"({"a":"x","n":5,"o":{"p":"q"}})", true, {{"a", "x"}, {"n", ""}, {"o", ""}}, false},
        {"protected password", R"({"password":")" + protected_password + R"("})", true, {{"password", "opened"}}, false},
        {"plain password", R"({"password":"plain"})", true, {}, true},
        {"base64 that does not open", R"({"password":"AAAA"})", true, {}, true},
        {"not an object", "[1,2]", true, {}, false},
        {"not JSON", "x!", false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        STORED_SETTINGS settings;
        EXPECT_EQ(read_stored_settings(c.text, settings), c.read);
        EXPECT_EQ(settings.values, c.values);
        EXPECT_EQ(settings.unopened_password, c.unopened_password);
    }
}

TEST_F(SettingsStoreTest, PasswordThatCannotBeProtectedIsLeftOut) {
    CSettingsStore settings;
    settings.set_value("auto_login", "1");
    settings.set_value("password", "pw");
    settings.set_value("account", "li");
    // A folder where the key file belongs is not ours to replace, so nothing can be protected.
    std::filesystem::create_directories(platform::config_folder() / "secret.key");
    // Saving still succeeds: a password that cannot be protected is left out and does not hold
    // back the other settings.
    ASSERT_EQ(settings.save(), "");
    const CJsonValue::Object members = stored_members();
    EXPECT_EQ(members.count("password"), 0u);
    EXPECT_EQ(members.at("account").string(), "li");
    EXPECT_EQ(stored_text().find("pw"), std::string::npos);
}

// The error names what stood in the way and, where the system gave one, its reason.
TEST_F(SettingsStoreTest, FailedWriteReportsWhyAndKeepsTheChanges) {
    const std::filesystem::path folder = platform::config_folder();
    const std::filesystem::path store_file = folder / "values.dat";
    struct Case {
        const char* name;
        std::filesystem::path in_the_way;
        bool plain_file;
        // The whole message is compared, path included. The folder case ends with the system's
        // text for EISDIR, and the plain file case has no system reason.
        std::string error;
    };
    const Case cases[] = {
        {"a plain file stands in for the folder", folder, true, "不是文件夹：“" + folder.string() + "”"},
        {"a folder stands in for the store's file", store_file, false,
         "无法读取文件“" + store_file.string() + "”：" + std::strerror(EISDIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSettingsStore settings;
        settings.set_value("account", c.name);  // a change in every case, over what the last one stored
        // Removes what the previous case left at this path, so that the obstacle can take its
        // place.
        std::filesystem::remove_all(c.in_the_way);
        std::filesystem::create_directories(c.plain_file ? c.in_the_way.parent_path() : c.in_the_way);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // save() meets it.
        if (c.plain_file) std::ofstream(c.in_the_way) << "in the way";
        EXPECT_EQ(settings.save(), c.error);
        EXPECT_TRUE(settings.is_dirty());
        std::filesystem::remove_all(c.in_the_way);
        // The same object saves once the way is clear: the failed attempt kept both the change and
        // the dirty flag.
        EXPECT_EQ(settings.save(), "");
        EXPECT_FALSE(settings.is_dirty());
    }
}

TEST_F(SettingsStoreTest, LargeSettingsSurviveARestart) {
    std::mt19937 random(3);
    std::string value;
    // Gives characters from '!' to 'z', which include the quote, the slash and the backslash, so
    // escaping is exercised at this length too.
    for (int i = 0; i < 30000; ++i) value += static_cast<char>('!' + random() % 90);
    {
        CSettingsStore settings;
        // There is no save() call: the destructor at the end of this scope writes the value.
        settings.set_value("translation_settings", value);
    }
    CSettingsStore settings;
    EXPECT_EQ(settings.get_value("translation_settings"), value);
}

// Each run is its own process: the first writes at exit, the second reads at start.
TEST_F(SettingsStoreTest, SettingsSurviveTwoRuns) {
    const int first = platform::run_child([] {
        CSettingsStore settings;
        settings.set_value("account", "用户");
        settings.set_value("auto_login", "1");
        settings.set_value("password", "pw");
        settings.set_value("font_scale", "150");
        return 0;
    });
    ASSERT_EQ(first, 0);
    const int second = platform::run_child([] {
        CSettingsStore settings;
        const bool right = settings.get_value("account") == "用户" && settings.get_value("password") == "pw" &&
                           settings.get_value("font_scale") == "150" && !settings.is_dirty();
        // The outcome comes back to the parent as the child's return value, 0 when every setting
        // was right.
        return right ? 0 : 1;
    });
    EXPECT_EQ(second, 0);
}

TEST_F(SettingsStoreTest, ThreadsChangingKeysAtOnceLoseNothing) {
    CSettingsStore settings;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The store
        // is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&settings, t] {
            for (int i = 0; i < 200; ++i) {
                settings.set_value("k" + std::to_string(t) + "_" + std::to_string(i), std::to_string(i));
                // Saves at i = 0, 50, 100 and 150, so writing the store overlaps with other
                // threads changing it.
                if (i % 50 == 0) settings.save();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_EQ(settings.save(), "");
    CSettingsStore reloaded;
    for (int t = 0; t < 4; ++t) {
        // Checks the last key of each thread, set after that thread's own final save at i = 150.
        EXPECT_EQ(reloaded.get_value("k" + std::to_string(t) + "_199"), "199");
    }
}

}  // namespace
}  // namespace qelt

namespace qelt {
namespace {

TEST_F(SettingsStoreTest, IntegerReadsLikeStrtolWithADefault) {
    struct Case {
        const char* value;  // null: absent
        std::int32_t expected;
    };
    // Leading spaces and a sign are accepted and text after the digits is ignored, so "12ab" gives
    // 12. Unlike strtol, having no digits gives the default and not 0, and a number outside 32
    // bits gives the default and not the nearest limit: 2147483648 gives 5.
    const Case cases[] = {
        {nullptr, 5},       {"12", 12},          {"12ab", 12},         {"  7", 7},
        {"-3", -3},         {"+4", 4},           {"", 5},              {"ab12", 5},
        {"-", 5},           {" ", 5},            {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},               {"2147483648", 5},    {"-2147483649", 5},
        {"99999999999999999999999", 5},           {"0", 0},             {"007x", 7},
    };
    CSettingsStore settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        // One store serves all the cases, so an absent value has to be removed explicitly or the
        // previous case's text would remain.
        if (c.value)
            settings.set_value("autosave_timer", c.value);
        else
            settings.remove_value("autosave_timer");
        EXPECT_EQ(settings.get_int("autosave_timer", 5), c.expected);
    }
}

TEST_F(SettingsStoreTest, FlagIsFalseOnlyForZero) {
    struct Case {
        const char* value;  // null: absent
        bool default_value;
        bool expected;
    };
    // The default applies only to an absent key. The text is compared as it stands, so " 0" and
    // "false" are both true, although get_int would skip the leading space.
    const Case cases[] = {
        {nullptr, true, true}, {nullptr, false, false}, {"0", true, false}, {"1", false, true},
        {"false", false, true}, {"", false, true},       {"00", false, true}, {" 0", false, true},
    };
    CSettingsStore settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        if (c.value)
            settings.set_value("auto_completion", c.value);
        else
            settings.remove_value("auto_completion");
        EXPECT_EQ(settings.get_bool("auto_completion", c.default_value), c.expected);
    }
}

}  // namespace
}  // namespace qelt
