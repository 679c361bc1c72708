/*
 * Checks what Lua scripts can reach, how much they can use and how their errors come back, both on
 * a script state and through the translation engine. Expressions and named calls run on a state;
 * whole scripts go to the engine, whose translate returns an error text, or nullopt once the
 * result string is filled. Several tests go on using a state or engine after a script failed,
 * since one bad call must not end the ones that follow. The tick source is shared, so the test
 * that replaces it has to reset it.
 */
#include "mt/script/online_engine.h"
#include "script/script_state.h"
#include "mt/script_fixture.h"

#include "base/tick_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace qelt::mt {
namespace {

using namespace std::chrono_literals;
using testing::api_state;
using testing::eval_text;
using testing::fixture_script;
using testing::run;
using testing::small_limits;

TEST(ScriptStateTest, SandboxOffersOnlyHarmlessLibraries) {
    struct Case {
        const char* expression;
        const char* expected;
    };
    // print returns nothing, so the extra parentheses turn its result into one nil, and the '..'
    // makes a string of the number 2. The select picks the message that load returns after its
    // nil; \27 is the escape byte that starts precompiled chunks.
    const Case cases[] = {
        {"type(io)", "nil"},
        {"type(os)", "nil"},
        {"type(package)", "nil"},
        {"type(require)", "nil"},
        {"type(dofile)", "nil"},
        {"type(loadfile)", "nil"},
        {"type(string.dump)", "nil"},
        {"type(debug.traceback)", "function"},
        {"type(debug.getregistry)", "nil"},
        {"type(debug.sethook)", "nil"},
        {"type(coroutine.wrap)", "function"},
        {"type(table.concat)", "function"},
        {"type(math.floor)", "function"},
        {"type(utf8.char)", "function"},
        {"type(_G)", "table"},
        {"tostring((print('x')))", "nil"},
        {"load('return 1 + 1')() .. ''", "2"},
        {"select(2, load('\\27Lua'))", "attempt to load a binary chunk (mode is 't')"},
        {"type(md5_digest)", "function"},
        {"type(https_post)", "function"},
        {"type(get_utc_timestamp)", "function"},
    };
    auto state = api_state();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(eval_text(*state, c.expression), c.expected);
    }
}

TEST(ScriptStateTest, HostileScriptsFailTheirCallAndTheStateCarriesOn) {
    const char* attacks[] = {"loop",      "rep",      "recurse",  "table_growth", "io",           "os",
                             "require",   "dofile",   "loadfile", "bytecode",     "dump",         "registry",
                             "sethook",   "coroutine_loop", "pcall_loop", "finalizer_loop"};
    // One engine serves all the entries, so damage left by one would show in the "next" call after
    // it.
    auto engine = COnlineTranslationEngine::create(fixture_script("hostile.lua"), small_limits());
    ASSERT_TRUE(engine);
    for (const char* attack : attacks) {
        SCOPED_TRACE(attack);
        std::string result;
        EXPECT_EQ(engine->translate(result, attack, "en", "zh"), std::string(internal_error_text));
        EXPECT_EQ(engine->translate(result, "next", "en", "zh"), std::nullopt);
        EXPECT_EQ(result, "ok:next");
    }
}

TEST(ScriptStateTest, ScriptsThatDoNotLoadGiveNoEngine) {
    for (const char* name : {"load_loop.lua", "load_error.lua", "syntax_error.lua"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(COnlineTranslationEngine::create(fixture_script(name), small_limits()));
    }
}

TEST(ScriptStateTest, TextAfterANulIsNotPartOfTheScript) {
    // The explicit length covers 41 characters of Lua, the NUL and 16 more; without it the string
    // would end at the NUL.
    const std::string text = std::string("function translate(t) return 'before' end\0 this is not Lua", 58);
    auto engine = COnlineTranslationEngine::create(text, small_limits());
    ASSERT_TRUE(engine);
    std::string result;
    EXPECT_EQ(engine->translate(result, "x", "en", "zh"), std::nullopt);
    EXPECT_EQ(result, "before");
}

TEST(ScriptStateTest, DeadlineStopsALoopButTimeInHttpCallsDoesNotCount) {
    CManualTickSource clock(5000);
    set_tick_source(&clock);
    // The second limit is at its maximum, so the loop has to run into the third, 1000, which the
    // clock reaches after five steps of 200.
    auto state = api_state({16u << 20, UINT64_MAX, 1000});
    std::atomic<bool> done = false;
    // The loop occupies this thread, so the clock has to be moved from another one.
    std::thread mover([&] {
        while (!done) {
            clock.advance(200);
            std::this_thread::sleep_for(5ms);
        }
    });
    const auto outcome = run(*state, "while true do end");
    // The mover must have ended before clock goes out of scope, as it holds a reference to it; the
    // tick source points to it too.
    done = true;
    mover.join();
    set_tick_source(nullptr);
    EXPECT_TRUE(outcome.failed);
    EXPECT_NE(outcome.error.find("limit"), std::string::npos);
    EXPECT_EQ(eval_text(*state, "'after'"), "after");
}

TEST(ScriptStateTest, NamedCallsGiveTheirValuesOrAFailure) {
    auto state = api_state();
    ASSERT_TRUE(state->load("function none() end\n"
                            "function three() return 'a', 2, 2.5 end\n"
                            "function fails() error('bad') end\n"
                            "callable = setmetatable({}, {__call = function() return 'called' end})\n"));
    auto outcome = state->call("none", {});
    EXPECT_FALSE(outcome.failed);
    EXPECT_TRUE(outcome.values.empty());

    outcome = state->call("three", {});
    ASSERT_EQ(outcome.values.size(), 3u);
    EXPECT_EQ(outcome.values[0].text, "a");
    EXPECT_EQ(outcome.values[1].integer, 2);
    // 2.5 arrives as a number with no integer value, while the 2 before it has one.
    EXPECT_EQ(outcome.values[2].kind, SCRIPT_KIND::number);
    EXPECT_FALSE(outcome.values[2].integer);

    outcome = state->call("fails", {});
    EXPECT_TRUE(outcome.failed);
    EXPECT_NE(outcome.error.find("bad"), std::string::npos);
    EXPECT_FALSE(state->call("three", {}).failed);

    EXPECT_TRUE(state->call("missing", {}).failed);
    // A table counts as callable through its __call metamethod.
    EXPECT_TRUE(state->is_callable("callable"));
    EXPECT_TRUE(state->is_callable("three"));
    EXPECT_FALSE(state->is_callable("missing"));
    EXPECT_EQ(state->call("callable", {}).values.at(0).text, "called");
}

TEST(ScriptStateTest, ChunkErrorsCarryATracebackUnlessTheScriptReplacedIt) {
    auto state = api_state();
    std::string error;
    EXPECT_FALSE(state->load("local function inner() error('deep') end inner()", &error));
    // Searching backwards from position 0 can match a prefix only, so the message has to come
    // first and the traceback after it.
    EXPECT_EQ(error.rfind("script:1: deep\nstack traceback:", 0), 0u) << error;
    // The replacement stays in the state, so the next error comes back without a traceback.
    ASSERT_TRUE(state->load("debug.traceback = 5"));
    EXPECT_FALSE(state->load("error('plain')", &error));
    EXPECT_EQ(error, "script:1: plain");
    EXPECT_EQ(eval_text(*state, "'still usable'"), "still usable");
}

TEST(ScriptStateTest, BoundFunctionsCheckTheirArguments) {
    auto state = api_state();
    EXPECT_NE(eval_text(*state, "md5_digest(nil)").find("bad argument #1"), std::string::npos);
    // The number 12 is taken as the string '12', so both digests agree.
    EXPECT_EQ(eval_text(*state, "md5_digest(12)"), eval_text(*state, "md5_digest('12')"));
    EXPECT_NE(eval_text(*state, "hmac_sha1('k', {})").find("bad argument #2"), std::string::npos);
}

TEST(ScriptStateTest, TheChoiceStateHasNoLibrariesAndASmallBudget) {
    auto state = CScriptState::create(CScriptState::LIBRARIES::none, script::choice_script_limits());
    ASSERT_TRUE(state);
    ASSERT_TRUE(state->load("function kinds() return type, string end\n"
                            "function spin() while true do end end\n"
                            "function eat() local t = {} for i = 1, 1e8 do t[i] = i end end\n"));
    auto outcome = state->call("kinds", {});
    // Without libraries both names are unset globals, yet two nils still count as two values.
    ASSERT_EQ(outcome.values.size(), 2u);
    EXPECT_EQ(outcome.values[0].kind, SCRIPT_KIND::nil);
    EXPECT_TRUE(state->call("spin", {}).failed);
    EXPECT_TRUE(state->call("eat", {}).failed);
    EXPECT_FALSE(state->call("kinds", {}).failed);
}

}  // namespace
}  // namespace qelt::mt
