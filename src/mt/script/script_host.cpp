/*
 * Lets a script call a plain C++ function as a global. set_host_global ties a HOST_BINDING to a
 * closure; call_binding reads the text arguments, run_binding calls the function and catches what
 * it throws, and push_values hands over the answer or the message inside lua_pcall. The order
 * matters: the objects with destructors are local to run_binding, which has returned before
 * call_binding raises the error.
 */
#include "mt/script/script_host.h"

#include "script/script_state.h"

#include <lua5.4/lua.hpp>

#include <exception>

namespace qelt::mt::script {

namespace {

struct PUSH_CONTEXT {
    const std::vector<HOST_VALUE>* values;
    const std::string* error;  // set when the binding failed: pushed with the script position
};

int push_values(lua_State* L) {
    const auto* context = static_cast<const PUSH_CONTEXT*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    if (context->error) {
        // Level 0 is push_values, level 1 call_binding and level 2 the script code that called it.
        luaL_where(L, 2);
        lua_pushlstring(L, context->error->data(), context->error->size());
        lua_concat(L, 2);
        return 1;
    }
    luaL_checkstack(L, static_cast<int>(context->values->size()), "too many results");
    for (const HOST_VALUE& value : *context->values) {
        if (const auto* text = std::get_if<std::string>(&value))
            lua_pushlstring(L, text->data(), text->size());
        else if (const auto* number = std::get_if<std::int64_t>(&value))
            lua_pushinteger(L, *number);
        else
            lua_pushnil(L);
    }
    return static_cast<int>(context->values->size());
}

// Runs the binding and leaves its results (a count) or an error message (-1) on the stack.
int run_binding(lua_State* L, const HOST_BINDING& binding, std::span<const std::string_view> args) noexcept {
    std::vector<HOST_VALUE> values;
    std::string error;
    bool failed = false;
    try {
        binding.function(CScriptState::of(L), args, values);
    } catch (const std::exception& e) {
        failed = true;
        try {
            // Copying the message can itself throw; `error` then stays empty and the script sees
            // only the position.
            error = e.what();
        } catch (...) {
        }
    } catch (...) {
        failed = true;
    }
    PUSH_CONTEXT context{&values, failed ? &error : nullptr};
    const int top = lua_gettop(L);
    // Neither push allocates, so nothing raises outside lua_pcall while `values` and `error` are
    // alive.
    lua_pushcfunction(L, push_values);
    lua_pushlightuserdata(L, &context);
    // When `failed` is set, a successful call has left the message on top, just where lua_pcall
    // puts its own error.
    if (lua_pcall(L, 1, LUA_MULTRET, 0) != LUA_OK || failed) return -1;
    return lua_gettop(L) - top;
}

// Holds nothing with a destructor: the argument checks may raise.
int call_binding(lua_State* L) {
    const auto* binding = static_cast<const HOST_BINDING*>(lua_touserdata(L, lua_upvalueindex(1)));
    // The views point into strings held in this function's stack slots, or at the empty literal,
    // so they are valid until it returns.
    std::string_view args[max_host_arguments];
    int count = 0;
    for (; count < binding->required_texts; ++count) {
        std::size_t size = 0;
        const char* data = luaL_checklstring(L, count + 1, &size);
        args[count] = {data, size};
    }
    for (int optional = 0; optional < binding->optional_texts; ++optional, ++count) {
        std::size_t size = 0;
        const char* data = luaL_optlstring(L, count + 1, "", &size);
        args[count] = {data, size};
    }
    const int results = run_binding(L, *binding, std::span<const std::string_view>(args, count));
    if (results < 0) return lua_error(L);
    return results;
}

}  // namespace

void set_host_global(lua_State* L, const HOST_BINDING& binding) {
    lua_pushlightuserdata(L, const_cast<HOST_BINDING*>(&binding));
    lua_pushcclosure(L, call_binding, 1);
    lua_setglobal(L, binding.name);
}

}  // namespace qelt::mt::script
