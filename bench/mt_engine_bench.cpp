// The shared parts of machine translation: the result cache, a script engine's call with the
// sandbox's hook armed against the same call in a bare interpreter, and json_decode of a large
// service reply.
#include "mt/mt_result_cache.h"
#include "mt/script/online_engine.h"
#include "mt/script/script_api.h"
#include "script/script_state.h"

#include <benchmark/benchmark.h>
#include <lua5.4/lua.hpp>

#include <string>

namespace {

using namespace qelt;
using namespace qelt::mt;

// The script splits the text on whitespace, upper-cases the words and joins them with single
// spaces. Both interpreter benchmarks run it, which keeps their times comparable. The function has
// to stay a global named translate, since the bare interpreter looks it up by that name.
constexpr const char* echo_script = R"(
function translate(text, source, target)
  local words = {}
  for word in text:gmatch("%S+") do words[#words + 1] = word:upper() end
  return table.concat(words, " ")
end
)";
constexpr const char* sentence = "The quick brown fox jumps over the lazy dog near the river bank today";

std::string text_of(std::size_t i) { return "Sentence number " + std::to_string(i) + " of the document."; }

void BM_CacheFind(benchmark::State& state) {
    MT_RESULT_CACHE cache;
    for (std::size_t i = 0; i < MT_RESULT_CACHE::capacity; ++i) cache.put(text_of(i), "translation");
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.find(text_of(i)));
        // Steps through 0, 7, 14 and so on, wrapped below capacity, so the lookups ask for texts
        // that were put in before timing. Building the key is part of the measured time.
        i = (i + 7) % MT_RESULT_CACHE::capacity;
    }
}
BENCHMARK(BM_CacheFind);

void BM_CachePut(benchmark::State& state) {
    MT_RESULT_CACHE cache;
    for (std::size_t i = 0; i < MT_RESULT_CACHE::capacity; ++i) cache.put(text_of(i), "translation");
    // Numbers 0 to capacity - 1 are already in, so counting on from capacity gives a new text for
    // each put.
    std::size_t i = MT_RESULT_CACHE::capacity;
    for (auto _ : state) cache.put(text_of(i++), "translation");  // every put evicts
}
BENCHMARK(BM_CachePut);

void BM_TranslateInSandbox(benchmark::State& state) {
    auto engine = COnlineTranslationEngine::create(echo_script);
    std::string result;
    for (auto _ : state) benchmark::DoNotOptimize(engine->translate(result, sentence, "en", "zh"));
}
BENCHMARK(BM_TranslateInSandbox);

// The same call in an interpreter without limits, hook or host layer.
void BM_TranslateInBareInterpreter(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, echo_script);
    std::string result;
    for (auto _ : state) {
        lua_getglobal(L, "translate");
        lua_pushstring(L, sentence);
        lua_pushstring(L, "en");
        lua_pushstring(L, "zh");
        lua_pcall(L, 3, LUA_MULTRET, 0);
        std::size_t size = 0;
        const char* text = lua_tolstring(L, -1, &size);
        // Lua owns the bytes behind text, so they are copied before lua_settop drops the string.
        // That reset also keeps the stack from growing by a result per iteration.
        result.assign(text, size);
        lua_settop(L, 0);
    }
    lua_close(L);
}
BENCHMARK(BM_TranslateInBareInterpreter);

std::string big_reply() {
    std::string json = "{\"results\": [";
    // The size is tested before an entry is added, so the reply ends slightly over 1 MiB.
    for (int i = 0; json.size() < (1u << 20); ++i) {
        if (i) json += ", ";
        // The doubled backslashes leave JSON escapes in src for the decoder to resolve, while dst
        // carries raw UTF-8.
        json += "{\"src\": \"Sentence " + std::to_string(i) + " \\u00e9\\n\", \"dst\": \"译文 " + std::to_string(i) +
                "\", \"score\": 0." + std::to_string(i % 10) + ", \"id\": " + std::to_string(i) + ", \"ok\": true}";
    }
    return json + "]}";
}

void BM_JsonDecodeOneMegabyte(benchmark::State& state) {
    auto script_state = CScriptState::create(CScriptState::LIBRARIES::sandbox, script::engine_script_limits());
    script::register_script_api(*script_state);
    // Returns only the number of results, so handing the decoded table back to C++ is not part of
    // the time.
    script_state->load("function decode(text) return #json_decode(text).results end");
    const std::string reply = big_reply();
    const SCRIPT_ARG args[] = {std::string_view(reply)};
    for (auto _ : state) benchmark::DoNotOptimize(script_state->call("decode", args));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_JsonDecodeOneMegabyte);

}  // namespace
