/*
 * Checks how Lua scripts become online dictionaries, from the escaping of a single URL up to
 * scripts handed out by an account server. Most tests build a script text, run it in a
 * COnlineDictionaryScript and compare either the dictionaries it lists or the requests its
 * get_request function answers through make_request. The fixture at the end writes script files,
 * starts a server process that serves them, connects a client and gives the client's fetch call to
 * a CReferenceDictionaryManager as its online source. A language has to be prepared in the manager
 * before its online entries can be read, and the server's log of received requests shows how often
 * a script was really fetched.
 */
#include "dictionary/online_dictionary.h"

#include <gtest/gtest.h>

#include "base/settings_store.h"
#include "server/account_client.h"
#include "testing/peer_process.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"

#include <thread>

namespace qelt {
namespace {

// These ids are not mask values to compare directly: a target mask of 3 covers the languages 1 and
// 2 but not 3.
constexpr std::uint16_t chinese = 1;
constexpr std::uint16_t english = 2;

// A script whose list is `list` (a Lua expression) and whose requests answer `request` (a Lua
// function body over address, word and language).
std::string dictionary_script(std::string_view list, std::string_view request = "return address .. word") {
    // Both pieces are pasted in as Lua source. A list given as text therefore needs its own Lua
    // quotes, and it may hold several values, as in '[]', '[]', because it follows a return. The
    // request is a whole function body and must contain its own return.
    return "function get_dict_list() return " + std::string(list) +
           " end\nfunction get_request(address, word, language) " + std::string(request) + " end\n";
}

std::vector<REFERENCE_DICTIONARY_INFO> infos_of(const COnlineDictionaryScript& script) {
    std::vector<REFERENCE_DICTIONARY_INFO> infos;
    // Keeps the script's order, so comparing with an expected vector checks the order as well as
    // the values.
    for (const auto& dictionary : script.dictionaries()) infos.push_back(dictionary->info());
    return infos;
}

REFERENCE_DICTIONARY_INFO online(std::u16string name, std::string address, std::uint16_t mask,
                                 std::uint16_t language = english) {
    // The flags hold only the online bit, so an expected value built here also demands that the
    // dictionary is not disabled. The language is the one the script was run for, while the mask
    // comes from the entry's target.
    return {REFERENCE_DICTIONARY_ONLINE, language, mask, std::move(name), std::move(address)};
}

TEST(ScriptEncodeUrlTest, EachKindEscapesItsOwnWay) {
    // 2083 bytes is the longest result the cases accept for kind 1. One byte more gives an empty
    // string there, while kind 2 returns the same 2084 bytes unchanged.
    const std::string long_text(2083, 'a');
    // Kind 1 escapes a space only before the first "?" or "#", and writes lowercase hex for UTF-8
    // bytes. Kind 2 escapes reserved characters too, in uppercase. Kind 3 writes each UTF-16 unit
    // as %uXXXX, even plain letters, so a character beyond 16 bits takes two: F0 9F 98 80 becomes
    // %uD83D%uDE00. Kind 4 escapes the bytes of the Chinese code page, so E4 B8 AD becomes %D6%D0.
    // Kinds outside 1 to 4 give an empty string.
    struct Case {
        std::string text;
        std::int32_t kind;
        std::string encoded;
    } cases[] = {
        {"a b", 1, "a%20b"},
        {"a b", 2, "a%20b"},
        {"a b?c d", 1, "a%20b?c d"},
        {"a%b#c d", 1, "a%b#c d"},
        {"\xe4\xb8\xad", 1, "%e4%b8%ad"},
        {"\xe4\xb8\xad", 2, "%E4%B8%AD"},
        {"\xe4\xb8\xad", 3, "%u4E2D"},
        {"\xe4\xb8\xad", 4, "%D6%D0"},
        {"ab", 3, "%u0061%u0062"},
        {"\xf0\x9f\x98\x80", 3, "%uD83D%uDE00"},
        {"%#?&=+,;@[]^`{|}\"<>\\$ ~-_.!*'()/:", 2,
         "%25%23%3F%26%3D%2B%2C%3B%40%5B%5D%5E%60%7B%7C%7D%22%3C%3E%5C%24%20~-_.!*'()/:"},
        {"\t\x7f", 2, "%09%7F"},
        // Characters the Chinese code page has no bytes for become "?", which is escaped like any other.
        {"\xe2\x82\xac\xc3\xa9 \xf0\x9f\x98\x80x", 4, "%80%A8%A6%20%3Fx"},
        {"\xff", 4, "%3F"},
        {long_text, 1, long_text},
        {long_text + "b", 1, ""},
        {long_text + "b", 2, long_text + "b"},
        {"a b", 5, ""},
        {"a b", 0, ""},
        {"a b", -1, ""},
        {"", 1, ""},
        {"", 2, ""},
        {"", 3, ""},
        {"", 4, ""},
    };
    for (const Case& c : cases) {
        // Only the first 40 bytes go into the trace, which keeps the 2083-byte cases from flooding
        // a failure message.
        SCOPED_TRACE(c.text.substr(0, 40) + " kind " + std::to_string(c.kind));
        EXPECT_EQ(script_encode_url(c.text, c.kind), c.encoded);
    }
}

TEST(OnlineDictionaryScriptTest, ListsTheWellFormedEntries) {
    // An entry counts only with a string address and an integer target: "3" and 3.0 are both
    // skipped, while an empty address and a target of 0 pass. The target is cut to 16 bits, so
    // 65538 = 65536 + 2 becomes 2. With several keys in one entry the first in sorted order wins,
    // which is why "A" is taken although "B" is written first.
    struct Case {
        const char* name;
        std::string script;
        // Tells whether the script gave one string holding a JSON array, not whether any entry
        // survived: '[]' is listed with no dictionaries. An error later in the chunk does not
        // matter once get_dict_list is defined, but a list function that never returns has to be
        // cut off and counts as a failure.
        bool listed;
        std::vector<REFERENCE_DICTIONARY_INFO> infos;
    } cases[] = {
        {"two dictionaries in order",
         dictionary_script(R"([[ [{"\u8bcd\u5178":{"address":"d1","target":3}},{"B":{"address":"b","target":1}}] ]])"),
         true,
         {online(u"\u8bcd\u5178", "d1", 3), online(u"B", "b", 1)}},
        {"the first key of an entry names it", dictionary_script(R"('[{"B":{"address":"b","target":1},"A":{"address":"a","target":2}}]')"),
         true, {online(u"A", "a", 2)}},
        {"target keeps its low 16 bits", dictionary_script(R"('[{"T":{"address":"t","target":65538}}]')"), true,
         {online(u"T", "t", 2)}},
        {"malformed entries are skipped",
         dictionary_script(R"('[{"S":{"address":"s","target":"3"}},{"R":{"address":"r","target":3.0}},)"
                           R"({"N":{"address":5,"target":3}},{"M":{"target":3}},{"K":{"address":"k"}},)"
                           R"({"V":"x"},{},"text",7,{"ok":{"address":"","target":0}}]')"),
         true, {online(u"ok", "", 0)}},
        {"an array without entries lists nothing", dictionary_script("'[]'"), true, {}},
        {"a chunk that fails after defining the list still lists",
         dictionary_script(R"('[{"A":{"address":"a","target":1}}]')") + "error('late')", true, {online(u"A", "a", 1)}},
        {"two strings", dictionary_script(R"('[]', '[]')"), false, {}},
        {"a table", dictionary_script("{}"), false, {}},
        {"nothing", dictionary_script("nil"), false, {}},
        {"a JSON object", dictionary_script(R"('{"A":{"address":"a","target":1}}')"), false, {}},
        {"not JSON", dictionary_script("' '"), false, {}},
        {"a failing list", dictionary_script("error('no list')"), false, {}},
        {"no list function", "x = 1", false, {}},
        {"a chunk that does not compile", "function get_dict_list(", false, {}},
        {"an endless list", dictionary_script("(function() while true do end end)()"), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case keeps Lua globals and listed dictionaries from leaking into
        // the next one.
        COnlineDictionaryScript script;
        EXPECT_EQ(script.run(english, c.script), c.listed);
        EXPECT_EQ(infos_of(script), c.infos);
        // The script text never names its own language, so this value can only come from the
        // argument of run.
        for (const auto& dictionary : script.dictionaries()) EXPECT_EQ(dictionary->language(), english);
    }
}

TEST(OnlineDictionaryScriptTest, ServedLanguagesFollowTheTargetMask) {
    COnlineDictionaryScript script;
    ASSERT_TRUE(script.run(english, dictionary_script(R"('[{"A":{"address":"a","target":3}}]')")));
    const REFERENCE_DICTIONARY_INFO info = script.dictionaries().at(0)->info();
    EXPECT_TRUE(info.serves_language(1));
    EXPECT_TRUE(info.serves_language(2));
    // Testing the id against the mask with a plain "and" would wrongly accept this, since 3 & 3 is
    // not zero. Language 0 has no bit at all.
    EXPECT_FALSE(info.serves_language(3));
    EXPECT_FALSE(info.serves_language(0));
}

TEST(OnlineDictionaryScriptTest, RequestsAreWhatTheScriptAnswers) {
    using REQUEST = std::optional<REFERENCE_DICTIONARY_REQUEST>;
    struct Case {
        const char* name;
        std::string request;
        // The first value must be a Lua string, so even 42, which Lua would readily turn into
        // text, gives no request. The second value is optional: anything but a string leaves the
        // script part empty and the URL still counts.
        REQUEST answer;
    } cases[] = {
        {"address and script", "return 'https://d/' .. address .. '?q=' .. word .. '&t=' .. language, 'go()'",
         REFERENCE_DICTIONARY_REQUEST{"https://d/a1?q=w x&t=1", "go()"}},
        {"a URL and nil", "return 'u', nil", REFERENCE_DICTIONARY_REQUEST{"u", ""}},
        {"a URL and a number", "return 'u', 5", REFERENCE_DICTIONARY_REQUEST{"u", ""}},
        {"only a number", "return 42", std::nullopt},
        {"nothing", "return", std::nullopt},
        {"an error", "error('offline')", std::nullopt},
        {"escaped words", "return encode_url(word, 2) .. '|' .. encode_url(word, 1) .. '|' .. encode_url(nil, 2)",
         REFERENCE_DICTIONARY_REQUEST{"w%20x|w%20x|", ""}},
        {"an integral float kind", "return encode_url('a b', 2.0)", REFERENCE_DICTIONARY_REQUEST{"a%20b", ""}},
        {"a number to encode", "return encode_url(12, 2)", std::nullopt},
        {"a fractional kind", "return encode_url('x', 2.5)", std::nullopt},
        {"a kind past 32 bits", "return encode_url('x', 4294967298)", std::nullopt},
        {"no kind", "return encode_url('x')", std::nullopt},
        {"a text kind", "return encode_url('x', '2')", std::nullopt},
        {"the words past a NUL", "return encode_url('a\\0b', 2)", REFERENCE_DICTIONARY_REQUEST{"a", ""}},
        // What could reach the machine is not there.
        {"the sandbox", "return tostring(io) .. tostring(os) .. tostring(package) .. tostring(debug.getinfo)",
         REFERENCE_DICTIONARY_REQUEST{"nilnilnilnil", ""}},
        {"an endless request", "while true do end", std::nullopt},
    };
    // The kind passed to encode_url must be an integer that fits 32 bits: 2.0 passes as 2, but
    // 4294967298 = 2^32 + 2 is an error rather than being cut down to 2. A nil text encodes to an
    // empty string, whereas a number as text is an error, and an uncaught error means no request.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COnlineDictionaryScript script;
        ASSERT_TRUE(script.run(english, dictionary_script(R"('[{"A":{"address":"a1","target":3}}]')", c.request)));
        const auto& dictionary = script.dictionaries().at(0);
        // The word reaches the script unescaped, as "q=w x" in the first case shows, so a script
        // has to call encode_url itself. The first argument appears in none of the answers.
        EXPECT_EQ(dictionary->make_request("client://ignored/", chinese, "w x"), c.answer);
    }
}

TEST(OnlineDictionaryScriptTest, ArgumentErrorsNameTheArgument) {
    COnlineDictionaryScript script;
    // The pcall catches the error and the script returns its message as the URL, which makes the
    // message readable here. For "one" both arguments are bad, 12 and 2.5, and the first is the
    // one reported; for "two" the text is valid, so the kind is reported.
    ASSERT_TRUE(script.run(english, dictionary_script(R"('[{"A":{"address":"a","target":3}}]')",
                                                      "local ok, e = pcall(encode_url, word == 'one' and 12 or 'x', 2.5)"
                                                      " return e")));
    const auto& dictionary = script.dictionaries().at(0);
    const auto first = dictionary->make_request("", 1, "one");
    const auto second = dictionary->make_request("", 1, "two");
    // Both optionals must hold a value before they are dereferenced below.
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->url.find("Error decoding argument #1: "), std::string::npos) << first->url;
    EXPECT_NE(second->url.find("Error decoding argument #2: "), std::string::npos) << second->url;
}

TEST(OnlineDictionaryScriptTest, StateLastsAcrossCallsAndSurvivesAFailedOne) {
    COnlineDictionaryScript script;
    ASSERT_TRUE(script.run(english, "count = 0\n" + dictionary_script(R"('[{"A":{"address":"a","target":3}}]')",
                                                                      "count = count + 1 "
                                                                      "if word == 'loop' then while true do end end "
                                                                      "return tostring(count)")));
    const auto& dictionary = script.dictionaries().at(0);
    EXPECT_EQ(dictionary->make_request("", 1, "w")->url, "1");
    // This call raises count from 1 to 2 before it loops and is cut off. The global keeps that
    // step, so the next lookup answers 3: a stopped call is not rolled back and the Lua state
    // stays usable.
    EXPECT_FALSE(dictionary->make_request("", 1, "loop"));
    EXPECT_EQ(dictionary->make_request("", 1, "w")->url, "3");
}

TEST(OnlineDictionaryScriptTest, WindowsSharingAScriptTakeTurns) {
    COnlineDictionaryScript script;
    // The script reads count, spends 1000 steps, then writes back the old value plus one. If two
    // calls could interleave, one would write a stale value and the final count would come out too
    // low.
    ASSERT_TRUE(script.run(english, "count = 0\n" + dictionary_script(R"('[{"A":{"address":"a","target":3}}]')",
                                                                      "local before = count "
                                                                      "for i = 1, 1000 do count = count + 0 end "
                                                                      "count = before + 1 return tostring(count)")));
    const auto dictionary = script.dictionaries().at(0);
    std::vector<std::thread> windows;
    for (int window = 0; window < 4; ++window)
        windows.emplace_back([&dictionary] {
            for (int lookup = 0; lookup < 50; ++lookup) dictionary->make_request("", 1, "w");
        });
    // The threads use the local dictionary by reference, so they must all end before it goes out
    // of scope and before the total is read.
    for (auto& window : windows) window.join();
    // 4 threads with 50 lookups each make 200, and this call is the 201st.
    EXPECT_EQ(dictionary->make_request("", 1, "w")->url, "201");
}

TEST(OnlineDictionaryScriptTest, LoadRunsOnlyAFetchedScript) {
    std::vector<std::uint16_t> asked;
    const std::string text = dictionary_script(R"('[{"A":{"address":"a","target":3}}]')");
    // The fetch reports success by returning an empty string and filling the script; any other
    // return is an error message. In that case load must not run anything, so the dictionaries
    // stay empty.
    const ONLINE_DICTIONARY_FETCH fetch = [&](std::uint16_t language, std::string& script) {
        asked.push_back(language);
        if (language != english) return std::string("无法获取在线词典信息。");
        script = text;
        return std::string();
    };
    COnlineDictionaryScript fetched;
    EXPECT_TRUE(fetched.load(english, fetch));
    EXPECT_EQ(infos_of(fetched), std::vector{online(u"A", "a", 3)});
    COnlineDictionaryScript failed;
    EXPECT_FALSE(failed.load(chinese, fetch));
    EXPECT_TRUE(failed.dictionaries().empty());
    EXPECT_EQ(asked, (std::vector<std::uint16_t>{english, chinese}));
}

// The account server hands out the scripts: a real one on 127.0.0.1, through the account client.
class OnlineDictionaryServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Y is listed before X on purpose: the order test configures X, so the result can be told
        // apart from plain script order.
        write_script("english.lua", dictionary_script(R"('[{"Y":{"address":"y","target":3}},{"X":{"address":"x","target":1}}]')",
                                                      "return 'https://' .. address .. '/' .. encode_url(word, 2)"));
        write_script("broken.lua", dictionary_script("{}"));
        // Language 2 gets the good script, language 3 one whose list is a Lua table instead of
        // text, and language 1 the reply 404. The account given here has to match the settings
        // stored below, or the login would not succeed.
        peer_ = std::make_unique<testing::CPeerProcess>(
            "qelt_account_server",
            std::vector<std::string>{"--account", "ann:secret", "--framed-file",
                                     "get_online_dictionary 2=" + (folder_.path() / "english.lua").string(),
                                     "--framed-file", "get_online_dictionary 3=" + (folder_.path() / "broken.lua").string(),
                                     "--reply", "get_online_dictionary 1=404"},
            2);
        settings_.set_value("account", "ann");
        settings_.set_value("password", "secret");
        client_ = std::make_unique<server::CQELTClientManager>(settings_, nullptr);
        ASSERT_TRUE(client_->connect_account_server({"127.0.0.1", peer_->port()}, nullptr));
        // The lambda holds a bare pointer to the client, so the client must outlive the manager
        // that owns this source.
        manager_.set_online_source(std::make_shared<COnlineDictionaryScripts>(
            [client = client_.get()](std::uint16_t language, std::string& script) {
                return client->get_online_dictionary(script, language);
            }));
    }

    void write_script(const char* name, const std::string& text) const {
        testing::write_file_bytes(folder_.path() / name, text);
    }

    std::vector<std::string> requests() const {
        std::vector<std::string> asked;
        // The log holds every line the server received, so other commands have to be filtered out
        // before requests are compared.
        for (const std::string& line : peer_->lines_after("recv"))
            if (line.starts_with("get_online_dictionary")) asked.push_back(line);
        return asked;
    }

    testing::TestHome home_;
    testing::TempDir folder_;
    CSettingsStore settings_;
    std::unique_ptr<testing::CPeerProcess> peer_;
    std::unique_ptr<server::CQELTClientManager> client_;
    // Declared last and therefore destroyed first, while the client its online source points to
    // still exists.
    CReferenceDictionaryManager manager_;
};

TEST_F(OnlineDictionaryServerTest, ConfiguredOrderComesFirstThenTheScriptsOthers) {
    // The mask is 0 here although the script says 1, so the test can see that preparing fills it
    // in from the script.
    const REFERENCE_DICTIONARY_INFO configured_x{REFERENCE_DICTIONARY_ONLINE | REFERENCE_DICTIONARY_DISABLED, english,
                                                 0, u"X", "x"};
    const REFERENCE_DICTIONARY_INFO archive{REFERENCE_DICTIONARY_STARDICT, english, 0, u"S",
                                            (folder_.path() / "s.tar.bz2").string()};
    // Configured as start-up reads it: from the file, nothing prepared yet.
    CReferenceDictionaryManager settings_page;
    settings_page.set_reference_dictionaries(english, {configured_x, archive}, true);
    ASSERT_EQ(settings_page.save_config(folder_.path() / "dictionary.cfg"), "");
    ASSERT_TRUE(manager_.load_config(folder_.path() / "dictionary.cfg"));
    manager_.prepare_reference_dictionaries(english);
    // The second call must not fetch again; the request log at the end of the test holds a single
    // line.
    manager_.prepare_reference_dictionaries(english);

    std::vector<REFERENCE_DICTIONARY_INFO> infos;
    ASSERT_EQ(manager_.copy_reference_dictionary_infos(english, infos), 3u);
    EXPECT_EQ(infos[0].location, "x");
    // The user's disabled bit survives the merge: the script supplies the mask, the configuration
    // keeps the flags.
    EXPECT_EQ(infos[0].flags, REFERENCE_DICTIONARY_ONLINE | REFERENCE_DICTIONARY_DISABLED);
    EXPECT_EQ(infos[0].target_mask, 1);
    EXPECT_EQ(infos[1].location, archive.location);
    // Y is known only to the script, so it follows both configured entries even though the script
    // lists it first.
    EXPECT_EQ(infos[2], online(u"Y", "y", 3));
    const auto list = manager_.prepared_dictionaries(english);
    EXPECT_EQ(list[2]->make_request("", chinese, "a b?")->url, "https://y/a%20b%3F");
    EXPECT_EQ(requests(), std::vector<std::string>{"get_online_dictionary 2"});
}

TEST_F(OnlineDictionaryServerTest, ALanguageWithoutAUsableScriptHasNoOnlineDictionaries) {
    for (const std::uint16_t language : {chinese, std::uint16_t{3}}) {
        SCOPED_TRACE(language);
        manager_.prepare_reference_dictionaries(language);
        // A failed fetch and an unusable script are remembered like a good one, so preparing again
        // sends no second request.
        manager_.prepare_reference_dictionaries(language);
        EXPECT_TRUE(manager_.prepared_dictionaries(language).empty());
    }
    EXPECT_EQ(requests(), (std::vector<std::string>{"get_online_dictionary 1", "get_online_dictionary 3"}));
}

}  // namespace
}  // namespace qelt
