#pragma once
// Host functions offered to scripts. A binding takes text arguments (strings, or numbers in their
// script text form) and answers with a list of values; it is plain C++ and may throw, which the
// script sees as an error at its calling line. The trampoline between them checks the arguments
// before any C++ object exists and pushes the answer in a protected call, so an error raised by
// the interpreter never skips a destructor.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct lua_State;

namespace qelt {
class CScriptState;
}

namespace qelt::mt::script {

// nil, a text or an integer.
using HOST_VALUE = std::variant<std::monostate, std::string, std::int64_t>;

using HOST_FUNCTION = void (*)(CScriptState& state, std::span<const std::string_view> args,
                               std::vector<HOST_VALUE>& results);

struct HOST_BINDING {
    const char* name;
    HOST_FUNCTION function;
    int required_texts;  // at most max_host_arguments in all
    int optional_texts;  // absent or nil reads as an empty text
};

inline constexpr int max_host_arguments = 4;

// Sets the global `binding.name` to a function calling the binding; the binding must outlive the
// state. Call inside a protected call.
void set_host_global(lua_State* L, const HOST_BINDING& binding);

}  // namespace qelt::mt::script
