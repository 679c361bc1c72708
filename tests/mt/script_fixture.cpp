/*
 * Builds sandboxed script states with the script API registered and evaluates Lua text in them,
 * turning failures into values or marked strings that a test can compare, while a broken setup
 * throws.
 */
#include "mt/script_fixture.h"

#include "mt/script/script_api.h"
#include "testing/temp_dir.h"

#include <stdexcept>

namespace qelt::mt::testing {

std::string fixture_script(std::string_view name) {
    std::string text = qelt::testing::read_file_bytes(qelt::testing::test_data_dir() / "mt" / name);
    // An empty file counts as missing too, so a fixture script must have some content.
    if (text.empty()) throw std::runtime_error("missing fixture script " + std::string(name));
    return text;
}

// The second value is the instruction budget, which some tests lift with UINT64_MAX, and the third
// is the time limit in ticks.
SCRIPT_LIMITS small_limits() { return {16u << 20, 5'000'000, 10'000}; }

std::unique_ptr<CScriptState> api_state(const SCRIPT_LIMITS& limits) {
    auto state = CScriptState::create(CScriptState::LIBRARIES::sandbox, limits);
    if (!state || !script::register_script_api(*state)) throw std::runtime_error("no script state");
    return state;
}

SCRIPT_OUTCOME run(CScriptState& state, std::string_view body) {
    // Everything stays on one line, so error positions read "script:1:". Each run redefines the
    // global test_body and leaves other globals alone. The closing end follows the body directly,
    // so a trailing Lua line comment would swallow it.
    if (!state.load("function test_body() " + std::string(body) + " end")) {
        SCRIPT_OUTCOME failed;
        failed.failed = true;
        failed.error = "does not compile";
        return failed;
    }
    return state.call("test_body", {});
}

std::string eval_text(CScriptState& state, std::string_view expression) {
    const auto outcome = run(state, "return " + std::string(expression));
    if (outcome.failed) return "<failed: " + outcome.error + ">";
    // The number in "<kind n>" is how many values came back: one table or integer gives "<kind
    // 1>", two strings give "<kind 2>".
    if (outcome.values.size() != 1 || outcome.values[0].kind != SCRIPT_KIND::string)
        return "<kind " + std::to_string(outcome.values.size()) + ">";
    return outcome.values[0].text;
}

}  // namespace qelt::mt::testing
