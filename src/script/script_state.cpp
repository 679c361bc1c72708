/*
 * Runs Lua text chunks and calls of named globals in a state with a memory cap, an instruction
 * budget and a deadline. Loading, calling and testing a global all go through run_protected, which
 * arms the limits and enters a small C function by lua_pcall; that function gets a context struct
 * as light userdata and sends its results back through it. The count hook and charge_library_work
 * add to one instruction count, and whichever finds the limits spent raises the error. The
 * allocator enforces the memory cap by itself.
 */
#include "script/script_state.h"

#include "script/script_patterns.h"

#include <lua5.4/lua.hpp>

#include <cstdlib>
#include <cstring>
#include <new>

namespace qelt {

namespace {

// How often the hook looks at the budget and the clock.
constexpr int hook_interval = 1000;
// luaL_error takes this as its format string, so it must not contain a percent sign.
constexpr const char* limit_text = "script exceeded its time or instruction limit";

// `load` as scripts see it: text chunks only, whatever mode they ask for, so no one can hand the
// interpreter crafted bytecode.
int load_text_only(lua_State* L) {
    lua_settop(L, 4);
    lua_pushliteral(L, "t");
    // Overwrites the mode in slot 3, so the original `load`, kept as the closure's upvalue,
    // refuses a binary chunk with its usual nil and message.
    lua_replace(L, 3);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 4, LUA_MULTRET);
    return lua_gettop(L);
}

int print_nowhere(lua_State*) { return 0; }

// `setmetatable` without finalizers: the interpreter runs them with hooks off, so the limits could
// not stop one that never ends.
int setmetatable_without_finalizer(lua_State* L) {
    // Lua marks an object for finalization only if the metatable has `__gc` at the moment it is
    // set, so the field is looked for here; one added afterwards has no effect. The read is raw,
    // and even `__gc = false` is refused, since only nil passes.
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        if (lua_rawget(L, 2) != LUA_TNIL) return luaL_error(L, "finalizers are not available to scripts");
        lua_pop(L, 1);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// `table` must not be relative to the top: the nil is pushed first, so -1 would then name the nil
// and not the table.
void remove_field(lua_State* L, int table, const char* name) {
    lua_pushnil(L);
    lua_setfield(L, table, name);
}

int open_sandbox(lua_State* L) {
    static const luaL_Reg libraries[] = {{LUA_GNAME, luaopen_base},          {LUA_COLIBNAME, luaopen_coroutine},
                                         {LUA_TABLIBNAME, luaopen_table},    {LUA_STRLIBNAME, luaopen_string},
                                         {LUA_MATHLIBNAME, luaopen_math},    {LUA_UTF8LIBNAME, luaopen_utf8}};
    for (const auto& library : libraries) {
        luaL_requiref(L, library.name, library.func, 1);
        lua_pop(L, 1);
    }
    lua_pushglobaltable(L);
    const int globals = lua_gettop(L);
    remove_field(L, globals, "dofile");
    remove_field(L, globals, "loadfile");
    lua_pushcfunction(L, print_nowhere);
    lua_setfield(L, globals, "print");
    // The wrapper holds the original as its upvalue and then takes over its global name;
    // `setmetatable` below is replaced the same way.
    lua_getfield(L, globals, "load");
    lua_pushcclosure(L, load_text_only, 1);
    lua_setfield(L, globals, "load");
    lua_getfield(L, globals, "setmetatable");
    lua_pushcclosure(L, setmetatable_without_finalizer, 1);
    lua_setfield(L, globals, "setmetatable");
    lua_getfield(L, globals, LUA_STRLIBNAME);
    remove_field(L, lua_gettop(L), "dump");
    install_bounded_patterns(L, lua_gettop(L));
    lua_pop(L, 1);

    // debug holds traceback and nothing else: the rest reaches the registry, other functions'
    // locals and the hook that enforces the limits.
    luaL_requiref(L, LUA_DBLIBNAME, luaopen_debug, 0);
    lua_getfield(L, -1, "traceback");
    lua_createtable(L, 0, 1);
    lua_insert(L, -2);
    lua_setfield(L, -2, "traceback");
    lua_pushvalue(L, -1);
    lua_setfield(L, globals, LUA_DBLIBNAME);
    // luaL_requiref also recorded the full debug table among the loaded modules, so that entry is
    // overwritten with the reduced table.
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
    lua_insert(L, -2);
    lua_setfield(L, -2, LUA_DBLIBNAME);
    lua_settop(L, 0);
    return 0;
}

// The message handler of a chunk's run: the message with a traceback when the script's
// debug.traceback is still a function, else the message as it is.
int traceback_handler(lua_State* L) {
    if (lua_getglobal(L, LUA_DBLIBNAME) != LUA_TTABLE) {
        lua_settop(L, 1);
        return 1;
    }
    if (lua_getfield(L, -1, "traceback") != LUA_TFUNCTION) {
        lua_settop(L, 1);
        return 1;
    }
    lua_pushvalue(L, 1);
    // Level 1 would be this handler itself; level 2 starts the trace at the function that was
    // running when the error came. debug.traceback returns a message that is neither a string nor
    // nil unchanged.
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

struct LOAD_CONTEXT {
    const char* text;
    std::size_t size;
};

// The message handler stays in slot 1, the index lua_pcall is given for it. A syntax error is
// raised before that inner call and so carries no traceback; a runtime error gets one there, and
// lua_error passes either on to run_protected.
int load_chunk(lua_State* L) {
    const auto* context = static_cast<const LOAD_CONTEXT*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_pushcfunction(L, traceback_handler);
    if (luaL_loadbufferx(L, context->text, context->size, "=script", "t") != LUA_OK) return lua_error(L);
    if (lua_pcall(L, 0, 0, 1) != LUA_OK) return lua_error(L);
    return 0;
}

struct CALL_CONTEXT {
    std::string_view name;
    std::span<const SCRIPT_ARG> args;
    std::optional<std::int64_t> list_length;
    SCRIPT_OUTCOME* outcome;
};

// Copies out of the interpreter without letting an exception cross its frames.
bool copy_text(std::string& target, const char* data, std::size_t size) noexcept {
    try {
        target.assign(data, size);
        return true;
    } catch (...) {
        return false;
    }
}

bool append_text(std::vector<std::string>& list, const char* data, std::size_t size) noexcept {
    try {
        list.emplace_back(data, size);
        return true;
    } catch (...) {
        return false;
    }
}

bool add_value(SCRIPT_OUTCOME& outcome) noexcept {
    try {
        outcome.values.emplace_back();
        return true;
    } catch (...) {
        return false;
    }
}

int out_of_memory(lua_State* L) { return luaL_error(L, "not enough memory"); }

// Pushes exactly one value for each alternative, so the arguments keep their positions. A list
// pointer must not be null.
void push_argument(lua_State* L, const SCRIPT_ARG& argument) {
    switch (argument.index()) {
    case 1: {
        const auto text = std::get<1>(argument);
        lua_pushlstring(L, text.data(), text.size());
        return;
    }
    case 2:
        lua_pushinteger(L, std::get<2>(argument));
        return;
    case 3: {
        const auto* list = std::get<3>(argument);
        lua_createtable(L, static_cast<int>(list->size()), 0);
        lua_Integer index = 0;
        for (const auto& text : *list) {
            lua_pushlstring(L, text.data(), text.size());
            lua_rawseti(L, -2, ++index);
        }
        return;
    }
    default:
        lua_pushnil(L);
    }
}

SCRIPT_KIND kind_of(int type) {
    switch (type) {
    case LUA_TNIL:
    case LUA_TNONE:
        return SCRIPT_KIND::nil;
    case LUA_TBOOLEAN:
        return SCRIPT_KIND::boolean;
    case LUA_TNUMBER:
        return SCRIPT_KIND::number;
    case LUA_TSTRING:
        return SCRIPT_KIND::string;
    case LUA_TTABLE:
        return SCRIPT_KIND::table;
    case LUA_TFUNCTION:
        return SCRIPT_KIND::function;
    default:
        return SCRIPT_KIND::other;
    }
}

std::optional<std::int32_t> integer_of(lua_State* L, int index) {
    // The type test comes first because lua_tointegerx would also convert a string such as "7". Of
    // the numbers, 3.0 gives 3, while 3.5 and 2147483648 give nothing.
    if (lua_type(L, index) != LUA_TNUMBER) return std::nullopt;
    int exact = 0;
    const lua_Integer value = lua_tointegerx(L, index, &exact);
    if (!exact || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Reads the list a caller asked for; an unreadable length raises, like a failed call.
int read_list(lua_State* L, int index, std::int64_t wanted, SCRIPT_VALUE& value) {
    const lua_Integer length = luaL_len(L, index);
    value.length = length;
    // The length is recorded even when it is not the wanted one, so the caller can see what the
    // script returned. Past this test the loop is bounded by what the caller asked for.
    if (length != wanted) return 0;
    for (lua_Integer i = 1; i <= length; ++i) {
        const bool is_text = lua_geti(L, index, i) == LUA_TSTRING;
        if (is_text) {
            std::size_t size = 0;
            const char* data = lua_tolstring(L, -1, &size);
            if (!append_text(value.texts, data, size)) return out_of_memory(L);
        }
        lua_pop(L, 1);
        // With {"a", 5, "b"} and 3 wanted, `length` is 3 but `texts` holds just "a": the number
        // ends the reading.
        if (!is_text) break;
    }
    return 0;
}

int call_global(lua_State* L) {
    auto* context = static_cast<CALL_CONTEXT*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    // The two extra slots are for the function and for the text being stored while push_argument
    // fills a list given as the last argument.
    luaL_checkstack(L, static_cast<int>(context->args.size()) + 2, "too many arguments");
    lua_pushglobaltable(L);
    lua_pushlstring(L, context->name.data(), context->name.size());
    lua_gettable(L, 1);
    lua_remove(L, 1);
    for (const auto& argument : context->args) push_argument(L, argument);
    lua_call(L, static_cast<int>(context->args.size()), LUA_MULTRET);

    SCRIPT_OUTCOME& outcome = *context->outcome;
    const int count = lua_gettop(L);
    for (int index = 1; index <= count; ++index) {
        if (!add_value(outcome)) return out_of_memory(L);
        // This reference holds only until the next add_value, which may move the vector's storage.
        SCRIPT_VALUE& value = outcome.values.back();
        value.kind = kind_of(lua_type(L, index));
        value.integer = integer_of(L, index);
        if (value.kind == SCRIPT_KIND::string) {
            std::size_t size = 0;
            const char* data = lua_tolstring(L, index, &size);
            if (!copy_text(value.text, data, size)) return out_of_memory(L);
        }
    }
    if (context->list_length && count == 1 && lua_type(L, 1) == LUA_TTABLE)
        read_list(L, 1, *context->list_length, outcome.values.front());
    lua_settop(L, 0);
    return 0;
}

struct CALLABLE_CONTEXT {
    std::string_view name;
    bool callable = false;
};

int test_callable(lua_State* L) {
    auto* context = static_cast<CALLABLE_CONTEXT*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_pushglobaltable(L);
    lua_pushlstring(L, context->name.data(), context->name.size());
    lua_gettable(L, 1);
    // luaL_getmetafield pushes nothing when the field is absent, and && then skips the second
    // lua_type, which looks at the pushed metamethod. A `__call` that is itself a callable table
    // does not count.
    context->callable = lua_type(L, -1) == LUA_TFUNCTION ||
                        (luaL_getmetafield(L, -1, "__call") != LUA_TNIL && lua_type(L, -1) == LUA_TFUNCTION);
    lua_settop(L, 0);
    return 0;
}

int push_one_text(lua_State* L) {
    const auto* text = static_cast<const std::string_view*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_pushlstring(L, text->data(), text->size());
    return 1;
}

}  // namespace

// The cap is set before create calls lua_newstate, because that call already allocates through it.
CScriptState::CScriptState(const SCRIPT_LIMITS& limits) : limits_(limits) { allocator_.limit = limits.memory; }

std::unique_ptr<CScriptState> CScriptState::create(LIBRARIES libraries, const SCRIPT_LIMITS& limits) {
    std::unique_ptr<CScriptState> state(new CScriptState(limits));
    state->state_ = lua_newstate(&CScriptState::allocate, &state->allocator_);
    if (!state->state_) return nullptr;
    *static_cast<CScriptState**>(lua_getextraspace(state->state_)) = state.get();
    if (libraries == LIBRARIES::sandbox && !state->run_protected(open_sandbox, nullptr)) return nullptr;
    return state;
}

CScriptState::~CScriptState() {
    if (!state_) return;
    // Finalizers of the script run while the state closes; they get one more call's allowance.
    arm();
    lua_close(state_);
}

// Lua copies the main thread's extra space into each new coroutine, so the same object is found
// from inside one.
CScriptState& CScriptState::of(lua_State* L) { return **static_cast<CScriptState**>(lua_getextraspace(L)); }

void* CScriptState::allocate(void* context, void* block, std::size_t old_size, std::size_t new_size) noexcept {
    auto& allocator = *static_cast<ALLOCATOR*>(context);
    // For a new block the old size is a type tag, not a size.
    const std::size_t held = block ? old_size : 0;
    if (new_size == 0) {
        std::free(block);
        allocator.used -= held;
        return nullptr;
    }
    // `used` never exceeds `limit`, so the subtraction cannot wrap. With a limit of 100 and 90
    // used, growing a block from 20 to 35 needs 15 more where 10 are free: the result is null and
    // the old block stays valid.
    if (new_size > held && new_size - held > allocator.limit - allocator.used) return nullptr;
    void* moved = std::realloc(block, new_size);
    if (moved) allocator.used = allocator.used - held + new_size;
    return moved;
}

void CScriptState::count_hook(lua_State* L, lua_Debug*) {
    if (!of(L).over_limit(hook_interval)) return;
    fail_over_limit(L);
}

void CScriptState::charge_library_work(lua_State* L, std::uint64_t steps) {
    if (of(L).over_limit(steps)) fail_over_limit(L);
}

void CScriptState::fail_over_limit(lua_State* L) {
    // From now on every instruction fails, so a script that catches the error with pcall and
    // carries on meets it again at once, wherever it runs.
    lua_sethook(L, &CScriptState::count_hook, LUA_MASKCOUNT, 1);
    luaL_error(L, limit_text);
}

// Also undoes the interval of 1 that fail_over_limit sets on this thread. `interrupt_` is left
// alone, so a flag that is still set fails later calls too.
void CScriptState::arm() {
    lua_sethook(state_, &CScriptState::count_hook, LUA_MASKCOUNT, hook_interval);
    instructions_ = 0;
    paused_ = 0;
    started_ = tick_source().now();
}

bool CScriptState::over_limit(std::uint64_t instructions) {
    instructions_ += instructions;
    if (instructions_ > limits_.instructions) return true;
    if (interrupt_ != nullptr && interrupt_->load()) return true;
    const TICK spent = ticks_between(started_, tick_source().now());
    // With 900 ms spent, 700 of them paused and a limit of 300, only 200 count and the call goes
    // on. The first comparison keeps the difference from going below zero.
    return spent > paused_ && spent - paused_ > limits_.milliseconds;
}

// Resets the counters and clears the stack on entry, so a nested use from inside a body would hand
// the running call a new allowance.
bool CScriptState::run_protected(int (*body)(lua_State*), void* context, std::string* error) {
    arm();
    lua_settop(state_, 0);
    // Neither push allocates, so no Lua error can arise before lua_pcall guards the run.
    lua_pushcfunction(state_, body);
    lua_pushlightuserdata(state_, context);
    if (lua_pcall(state_, 1, 0, 0) == LUA_OK) return true;
    if (error) {
        std::size_t size = 0;
        const char* data = lua_type(state_, -1) == LUA_TSTRING ? lua_tolstring(state_, -1, &size) : nullptr;
        *error = data ? std::string(data, size) : std::string("script error");
    }
    lua_settop(state_, 0);
    // Collects the garbage of the failed run, which would otherwise still count against the memory
    // cap when the next call starts.
    lua_gc(state_, LUA_GCCOLLECT);
    return false;
}

bool CScriptState::load(std::string_view text, std::string* error) {
    const auto end = text.find('\0');
    LOAD_CONTEXT context{text.data(), end == std::string_view::npos ? text.size() : end};
    return run_protected(load_chunk, &context, error);
}

SCRIPT_OUTCOME CScriptState::call(std::string_view name, std::span<const SCRIPT_ARG> args,
                                  std::optional<std::int64_t> list_length) {
    SCRIPT_OUTCOME outcome;
    CALL_CONTEXT context{name, args, list_length, &outcome};
    std::string error;
    if (run_protected(call_global, &context, &error)) return outcome;
    // A fresh outcome drops the values call_global had added before it failed, for example the
    // first of two results when copying the second ran out of memory.
    SCRIPT_OUTCOME failed;
    failed.failed = true;
    failed.error = std::move(error);
    return failed;
}

bool CScriptState::is_callable(std::string_view name) {
    CALLABLE_CONTEXT context{name};
    return run_protected(test_callable, &context) && context.callable;
}

CScriptState::CClockPause::CClockPause(CScriptState& state) : state_(state), started_(tick_source().now()) {}

// The pause reaches `paused_` only here, at its end. Two pauses alive at once would count their
// shared time twice.
CScriptState::CClockPause::~CClockPause() { state_.paused_ += ticks_between(started_, tick_source().now()); }

// Leaves one new value on the stack either way, the text or the error. It does not arm the limits,
// so a running call keeps its budget and clock.
bool push_text_protected(lua_State* L, std::string_view text) {
    lua_pushcfunction(L, push_one_text);
    lua_pushlightuserdata(L, &text);
    return lua_pcall(L, 1, 1, 0) == LUA_OK;
}

}  // namespace qelt
