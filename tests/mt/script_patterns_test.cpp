/*
 * Checks that the sandbox's own pattern functions answer like the stock Lua string library and
 * that a long match can be stopped from outside the script. For the comparison, results_chunk
 * turns an expression into a chunk that with_stock_library and in_sandbox both run, and the two
 * texts must be equal. The other tests run costly searches until the instruction budget, the
 * deadline or the interrupt flag ends them, and all three must give the message in limit_text.
 * Tests that install their own tick source must remove it before that clock is destroyed.
 */
#include "script/script_patterns.h"
#include "script/script_state.h"
#include "mt/script_fixture.h"

#include "base/tick_source.h"

#include <gtest/gtest.h>
#include <lua5.4/lua.hpp>

#include <atomic>
#include <memory>
#include <string>

namespace qelt::mt {
namespace {

using testing::api_state;
using testing::run;
using testing::small_limits;

constexpr const char* limit_text = "script exceeded its time or instruction limit";

// The expression's results (or its error) as one text: "true|a|b|..." or "false|message".
std::string results_chunk(std::string_view expression) {
    // The pcall puts true or false first, and r.n counts nil results that the # operator could
    // miss. Each value goes through tostring because table.concat rejects nil and booleans. For
    // example, ('hello'):find('l+') gives "true|3|4".
    return "local r = table.pack(pcall(function() return " + std::string(expression) +
           " end)) for i = 1, r.n do r[i] = tostring(r[i]) end return table.concat(r, '|', 1, r.n)";
}

// What the interpreter's own string library gives.
std::string with_stock_library(std::string_view expression) {
    // A fresh interpreter for each expression, closed by the deleter on either return. The
    // returned string is copied out of the Lua state before that happens.
    const std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
    luaL_openlibs(L.get());
    const std::string chunk = results_chunk(expression);
    // Named as the sandbox names its chunks, so that error positions read the same.
    if (luaL_loadbuffer(L.get(), chunk.data(), chunk.size(), "=script") != LUA_OK || lua_pcall(L.get(), 0, 1, 0) != LUA_OK)
        return "<chunk failed>";
    return lua_tostring(L.get(), -1);
}

std::string in_sandbox(CScriptState& state, std::string_view expression) {
    const SCRIPT_OUTCOME outcome = run(state, results_chunk(expression));
    // Errors raised by the expression itself are caught by the chunk's pcall and come back as
    // "false|message". This branch is for a chunk that did not compile or that was stopped as a
    // whole.
    if (outcome.failed || outcome.values.empty()) return "<failed: " + outcome.error + ">";
    return outcome.values[0].text;
}

// The sandbox's pattern functions answer as the interpreter's own, results and errors alike.
TEST(ScriptPatternsTest, AnswerAsTheInterpretersOwn) {
    // The table holds no expected results, since the linked interpreter supplies them. Many
    // entries sit on an edge: in 'abc' a start of -10 is moved to 1, a start of 4 still finds the
    // empty pattern just past the end, and 10 finds nothing. Among the errors, 40 open captures
    // exceed Lua's limit of 32, and 300 optional items recurse deeper than the matcher allows.
    const char* expressions[] = {
        // find
        "('hello world'):find('o w')",
        "('hello'):find('l+')",
        "('a.b'):find('.', 1, true)",
        "('a.b'):find('.')",
        "('abc'):find('b', -1)",
        "('abc'):find('b', -2)",
        "('abc'):find('b', -10)",
        "('abc'):find('', 10)",
        "('abc'):find('', 4)",
        "('abc'):find('^b')",
        "('abc'):find('^a')",
        "('abc'):find('()b()')",
        "('a\\0b'):find('\\0')",
        "('a\\0b'):find('%z')",
        "('aab'):find('a\\0b', 1, true)",
        "('xyz'):find('y', 0)",
        // match
        "('key = value'):match('(%w+)%s*=%s*(%w+)')",
        "('x [[y]] z'):match('%b[]')",
        "('x ((y) z'):match('%b()')",
        "('THE (quick) fox'):match('%f[%a]%a+', 5)",
        "('hello'):match('%f[%l]')",
        "('end'):match('%f[%z]')",
        "('abcabc'):match('(a)(b)c%1%2')",
        "('2024-01-05'):match('(%d+)-(%d+)-(%d+)')",
        "('  x y  '):match('^%s*(.-)%s*$')",
        "('a+b'):match('[%+%-]')",
        "('x]'):match('[]]')",
        "('a-z'):match('[a%-z]+')",
        "('hello'):match('[^aeiou]+')",
        "('Hello'):match('[A-Z]%l*')",
        "('hello'):match('.-l')",
        "('hello'):match('l*')",
        "('abc'):match('a?b?c?d?')",
        "('aaa'):match('a-$')",
        "('a$b'):match('$b')",
        "('x'):match('()')",
        "('abc'):match('(a)(b)(c)')",
        "('\\1\\2 \\t'):match('%c+')",
        "('ab12 ,.'):match('%W+')",
        "('abc'):match('.', 4)",
        // gmatch
        "(function() local t = {} for k, v in ('a=1, b=2'):gmatch('(%w+)=(%w+)') do t[#t + 1] = k .. v end return table.concat(t, ',') end)()",
        "(function() local t = {} for m in ('abc'):gmatch('') do t[#t + 1] = '[' .. m .. ']' end return table.concat(t) end)()",
        "(function() local t = {} for m in ('abcabc'):gmatch('b', 3) do t[#t + 1] = m end return #t end)()",
        "(function() local t = {} for m in ('abc'):gmatch('x*') do t[#t + 1] = '<' .. m .. '>' end return table.concat(t) end)()",
        "(function() local t = {} for p in ('aXbX'):gmatch('()X') do t[#t + 1] = p end return table.concat(t, ',') end)()",
        // gsub
        "('hello world'):gsub('o', '0')",
        "('hello'):gsub('', '-')",
        "('abc'):gsub('%w', '%0%0')",
        "('abc'):gsub('(b)', '[%1]')",
        "('abc'):gsub('b', {b = 'B'})",
        "('abc'):gsub('%w', {a = false, b = 'B'})",
        "('abc'):gsub('%w', function(c) return c:upper() end)",
        "('abc'):gsub('%w', function(c) if c == 'b' then return nil end return 1 end)",
        "('abc'):gsub('^a', 'x')",
        "('aaa'):gsub('a', 'b', 2)",
        "('abc'):gsub('()', '%1')",
        "('abc'):gsub('b', '%%')",
        "('x x'):gsub('x*', '-')",
        "('abc'):gsub('b', 5)",
        // errors
        "('a'):find('[a')",
        "('a'):find('%')",
        "('a'):match('(()')",
        "('a'):match('%1')",
        "('a'):match('a)')",
        "('a'):match('%b')",
        "('a'):match('%fx')",
        "('a'):match(string.rep('(', 40))",
        "('x'):gsub('x', '%2')",
        "('x'):gsub('x', '%')",
        "('x'):gsub('x', '%y')",
        "('x'):gsub('x', true)",
        "('x'):gsub('x', {x = {}})",
        "('x'):find({})",
        "string.rep('a', 300):match(string.rep('(a)', 300))",
        "string.rep('a', 300):match(string.rep('a?', 300) .. 'b')",
    };
    auto state = api_state();
    for (const char* expression : expressions) {
        SCOPED_TRACE(expression);
        EXPECT_EQ(in_sandbox(*state, expression), with_stock_library(expression));
    }
}

// Matching that backtracks for hours, or a plain search as long, stops when the call's budget is
// spent, with the message of every limit; the state carries on.
TEST(ScriptPatternsTest, BacktrackingStopsAtTheInstructionBudget) {
    // With '.-b' on 300000 letters, each start scans to the end before it fails, about 45 billion
    // steps against a budget of 5 million. The plain search compares 100000 letters at each of
    // some 100000 starts. The strings themselves are short enough for the state's first limit, so
    // it is the matching that runs out.
    const char* attacks[] = {
        "string.find(string.rep('a', 300000), '.-b')",
        "string.find(('a'):rep(60), ('a*'):rep(12) .. 'b')",
        "('a'):rep(60):match(('a-'):rep(12) .. 'b')",
        "select(2, string.gsub(string.rep('a', 300000), '.-b', ''))",
        "(function() for m in string.rep('a', 300000):gmatch('.-b') do end end)()",
        "string.find(string.rep('a', 200000), string.rep('a', 100000) .. 'b', 1, true)",
        "string.find(string.rep('(', 100000), '%b()')",
    };
    auto state = api_state(small_limits());
    for (const char* attack : attacks) {
        SCOPED_TRACE(attack);
        // There is no pcall around the attack, so the error reaches the outcome itself.
        const SCRIPT_OUTCOME outcome = run(*state, std::string("return ") + attack);
        EXPECT_TRUE(outcome.failed);
        EXPECT_NE(outcome.error.find(limit_text), std::string::npos) << outcome.error;
        // The same state is used again after each attack, which shows that the spent budget
        // belonged to that one call.
        EXPECT_EQ(in_sandbox(*state, "('after'):match('a(f)')"), "true|f");
    }
}

// A clock that moves one millisecond each time it is read, so a deadline passes after so many
// looks at it, whatever the machine's speed.
class CReadCountingClock final : public ITickSource {
public:
    // fetch_add returns the value before the addition, so the reads give 0, 1, 2 and so on. The
    // counter is mutable because now is const.
    TICK now() const override { return reads_.fetch_add(1); }

private:
    mutable std::atomic<TICK> reads_{0};
};

TEST(ScriptPatternsTest, BacktrackingStopsAtTheDeadline) {
    CReadCountingClock clock;
    set_tick_source(&clock);
    // The instruction budget is out of reach, so only the limit of 1000 ticks can end the call. As
    // the clock moves only when read, the matcher has to look at it again and again within a
    // single find.
    auto state = api_state({16u << 20, UINT64_MAX, 1000});
    const SCRIPT_OUTCOME outcome = run(*state, "return string.find(string.rep('a', 300000), '.-b')");
    // Removed right after the run, while the clock still exists.
    set_tick_source(nullptr);
    EXPECT_TRUE(outcome.failed);
    EXPECT_NE(outcome.error.find(limit_text), std::string::npos) << outcome.error;
}

// An owner that shuts down stops a busy call through the flag, in a loop or inside a match; once
// the flag is down again the state works as before.
TEST(ScriptPatternsTest, TheInterruptFlagStopsBusyCalls) {
    auto state = api_state({16u << 20, UINT64_MAX, 1'000'000});
    // The flag is up before the first call starts, so no second thread is needed. The limits of
    // this state are far too high to end the calls first.
    std::atomic<bool> stop = true;
    state->set_interrupt(&stop);
    for (const char* busy : {"while true do end", "return string.find(string.rep('a', 300000), '.-b')"}) {
        SCOPED_TRACE(busy);
        const SCRIPT_OUTCOME outcome = run(*state, busy);
        EXPECT_TRUE(outcome.failed);
        EXPECT_NE(outcome.error.find(limit_text), std::string::npos) << outcome.error;
    }
    // The state does not lower the flag itself; as long as it is up, further calls would be
    // stopped as well.
    stop = false;
    EXPECT_EQ(in_sandbox(*state, "('after'):match('a(f)')"), "true|f");
    // The state holds a pointer to the local flag, which is destroyed before the state is, so the
    // pointer is taken back first.
    state->set_interrupt(nullptr);
}

}  // namespace
}  // namespace qelt::mt
