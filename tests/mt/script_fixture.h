#pragma once
// Small helpers of the script tests: fixture scripts and one-line evaluation in a sandboxed state.

#include "script/script_state.h"

#include <memory>
#include <string>
#include <string_view>

namespace qelt::mt::testing {

// The text of tests/data/mt/<name>.
std::string fixture_script(std::string_view name);

// Limits small enough that hostile scripts fail within a fraction of a second.
SCRIPT_LIMITS small_limits();

// A sandboxed state with the script API.
std::unique_ptr<CScriptState> api_state(const SCRIPT_LIMITS& limits = small_limits());

// Runs `body` (statements ending in a return) as a function in the state.
SCRIPT_OUTCOME run(CScriptState& state, std::string_view body);
// The one string that `expression` gives, or "<failed: message>" / "<kind n>" otherwise.
std::string eval_text(CScriptState& state, std::string_view expression);

}  // namespace qelt::mt::testing
