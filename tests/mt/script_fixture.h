#pragma once
// Small helpers of the script tests: fixture scripts and one-line evaluation in a sandboxed state.

#include "mt/script/script_state.h"

#include <memory>
#include <string>
#include <string_view>

namespace qelt::mt::testing {

// The text of tests/data/mt/<name>.
std::string fixture_script(std::string_view name);

// Limits small enough that hostile scripts fail within a fraction of a second.
script::SCRIPT_LIMITS small_limits();

// A sandboxed state with the script API.
std::unique_ptr<script::CScriptState> api_state(const script::SCRIPT_LIMITS& limits = small_limits());

// Runs `body` (statements ending in a return) as a function in the state.
script::SCRIPT_OUTCOME run(script::CScriptState& state, std::string_view body);
// The one string that `expression` gives, or "<failed: message>" / "<kind n>" otherwise.
std::string eval_text(script::CScriptState& state, std::string_view expression);

}  // namespace qelt::mt::testing
