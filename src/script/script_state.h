#pragma once
// One sandboxed script state. Scripts come from a server, so a state offers only the libraries
// that cannot reach the machine (base without file loading, coroutine, table, string, math, utf8
// and debug.traceback), or none at all for the engine-choice script, and every state runs under a
// memory cap and, for each call, an instruction budget and a deadline. A script that runs past
// them fails that call; the state stays usable.
//
// The interpreter reports errors by longjmp, which skips C++ destructors. So no frame that the
// interpreter may unwind holds a C++ object with a destructor: the host reaches the interpreter
// only through protected calls of small functions that use plain pointers, and copies what it
// needs out before the call returns.

#include "base/tick_source.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct lua_State;
struct lua_Debug;

namespace qelt {

struct SCRIPT_LIMITS {
    std::size_t memory = 0;         // bytes the state may hold at once
    std::uint64_t instructions = 0; // per call
    TICK milliseconds = 0;          // per call; time blocked in the HTTP functions does not count
};

// An argument of a named call: nil, a text, an integer, or a list of texts (a table under 1..n).
using SCRIPT_ARG = std::variant<std::monostate, std::string_view, std::int32_t, const std::vector<std::string>*>;

enum class SCRIPT_KIND : std::uint8_t { nil, boolean, number, string, table, function, other };

struct SCRIPT_VALUE {
    SCRIPT_KIND kind = SCRIPT_KIND::nil;
    std::string text;                    // a string's bytes
    std::optional<std::int32_t> integer; // a number with an exact 32-bit integer value
    // For a table when the caller asked for a list: its length by the length operator, and its
    // leading string elements (up to the first that is not a string), read only when the length
    // is the one asked for.
    std::optional<std::int64_t> length;
    std::vector<std::string> texts;
};

struct SCRIPT_OUTCOME {
    bool failed = false;
    std::string error;  // the script's error message, when it was a string
    std::vector<SCRIPT_VALUE> values;
};

class CScriptState {
public:
    enum class LIBRARIES : std::uint8_t { none, sandbox };

    // Null when the state cannot even be set up within its memory cap.
    static std::unique_ptr<CScriptState> create(LIBRARIES libraries, const SCRIPT_LIMITS& limits);
    ~CScriptState();
    CScriptState(const CScriptState&) = delete;
    CScriptState& operator=(const CScriptState&) = delete;

    // Compiles the text up to its first NUL as the chunk "script" (text only, never bytecode) and
    // runs it once. A failed run ends with the message and its traceback, in `error` if given.
    bool load(std::string_view text, std::string* error = nullptr);
    // Calls the global `name` with `args`. With `list_length`, a single table result is read as a
    // list of that many texts (see SCRIPT_VALUE).
    SCRIPT_OUTCOME call(std::string_view name, std::span<const SCRIPT_ARG> args,
                        std::optional<std::int64_t> list_length = std::nullopt);
    // Whether the global is a function or has a "__call" metamethod.
    bool is_callable(std::string_view name);

    // Runs `body` (a function that never holds C++ objects across interpreter calls) in protected
    // mode with the limits armed; `context` reaches it as its one light userdata argument. False
    // on failure, with the error message (or a fixed text when it was not a string) in `error`.
    bool run_protected(int (*body)(lua_State*), void* context, std::string* error = nullptr);

    // The state of the running call, for the API functions.
    static CScriptState& of(lua_State* L);
    // Charges work done inside a library function (pattern matching) to the running call, as so
    // many instructions; raises the limit error when the call's budget or time is spent.
    static void charge_library_work(lua_State* L, std::uint64_t steps);

    // While the flag is set, every call of this state fails at its next look at its limits, as if
    // its time were up: how an owner that is shutting down stops a busy script. The flag must
    // outlive the state or be unset first.
    void set_interrupt(const std::atomic<bool>* flag) { interrupt_ = flag; }
    // The same flag, for work that waits outside the interpreter (a network call) to watch.
    const std::atomic<bool>* interrupt() const { return interrupt_; }
    lua_State* native() const { return state_; }

    // While one lives, the call's clock stands still: the HTTP functions block on the network,
    // and a slow service must not use up the script's time.
    class CClockPause {
    public:
        explicit CClockPause(CScriptState& state);
        ~CClockPause();
        CClockPause(const CClockPause&) = delete;
        CClockPause& operator=(const CClockPause&) = delete;

    private:
        CScriptState& state_;
        TICK started_;
    };

private:
    struct ALLOCATOR {
        std::size_t used = 0;
        std::size_t limit = 0;
    };

    explicit CScriptState(const SCRIPT_LIMITS& limits);
    static void* allocate(void* context, void* block, std::size_t old_size, std::size_t new_size) noexcept;
    static void count_hook(lua_State* L, lua_Debug* debug);
    static void fail_over_limit(lua_State* L);
    void arm();
    bool over_limit(std::uint64_t instructions);

    SCRIPT_LIMITS limits_;
    ALLOCATOR allocator_;
    lua_State* state_ = nullptr;
    std::uint64_t instructions_ = 0;
    TICK started_ = 0;
    TICK paused_ = 0;
    const std::atomic<bool>* interrupt_ = nullptr;
};

// Pushes a text inside a protected call from a frame that holds C++ objects: false with the
// error on top of the stack when the interpreter could not take it.
bool push_text_protected(lua_State* L, std::string_view text);

}  // namespace qelt
