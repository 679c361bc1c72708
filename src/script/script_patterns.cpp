/*
 * Runs Lua's pattern matching for find, match, gmatch and gsub while charging the work to the
 * running script, so that a pattern that backtracks heavily can be stopped. Each entry point fills
 * a MATCH_STATE and tries match() at successive subject positions, unless find can compare plain
 * bytes. match() recurses for captures and repetitions, and a failed branch undoes its capture
 * changes on the way back. Results are pushed from the captures the successful attempt left, so
 * they must be read before restart_state() clears the level.
 */
#include "script/script_patterns.h"

#include "script/script_state.h"

#include <lua5.4/lua.hpp>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The interpreter raises errors by longjmp through these functions, so no frame here holds an
// object with a destructor: the state of a match is one plain record.

namespace qelt {

namespace {

constexpr int max_captures = 32;     // as the interpreter's own library
constexpr int max_match_depth = 200; // recursion of one match, as the interpreter's own library
// Both marks are negative, so they cannot collide with a real length.
constexpr std::ptrdiff_t capture_unfinished = -1;
constexpr std::ptrdiff_t capture_position = -2;
constexpr char escape = '%';
constexpr const char* specials = "^$*+?.([%-";
// Matching steps between two looks at the call's limits.
constexpr std::uint64_t charge_interval = 4096;

// The pointers lead into strings owned by Lua, which must stay reachable while the state is in
// use. Capture slots at `level` and above hold no valid data.
struct MATCH_STATE {
    const char* subject_begin;
    const char* subject_end;
    const char* pattern_end;
    lua_State* L;
    int depth_left;
    int level;  // captures opened or closed so far
    // Steps not yet charged; count_steps() empties this once it reaches charge_interval.
    std::uint64_t steps;
    struct {
        const char* start;
        std::ptrdiff_t length;
    } captures[max_captures];
};

// The <cctype> functions need an unsigned char value; a byte such as 0xE9 is negative where char
// is signed.
unsigned char byte_of(char c) { return static_cast<unsigned char>(c); }

// Charges the steps to the running call; raises the limit error when its budget or time is spent.
void count_steps(MATCH_STATE& state, std::uint64_t steps) {
    state.steps += steps;
    if (state.steps < charge_interval) return;
    const std::uint64_t charged = state.steps;
    // Cleared before the charge, which may raise an error and not return here; a gmatch state
    // outlives such an error.
    state.steps = 0;
    CScriptState::charge_library_work(state.L, charged);
}

const char* match(MATCH_STATE& state, const char* s, const char* p);

int check_capture(MATCH_STATE& state, int l) {
    // '1' becomes index 0. "%0" gives -1 and is refused, and so is a capture that is still open,
    // as in "(a%1)".
    l -= '1';
    if (l < 0 || l >= state.level || state.captures[l].length == capture_unfinished)
        return luaL_error(state.L, "invalid capture index %%%d", l + 1);
    return l;
}

int capture_to_close(MATCH_STATE& state) {
    // Searching from the newest capture down pairs each ')' with the innermost open '(': in
    // "((a)b)" the first ')' closes index 1, the second index 0.
    for (int level = state.level - 1; level >= 0; --level) {
        if (state.captures[level].length == capture_unfinished) return level;
    }
    return luaL_error(state.L, "invalid pattern capture");
}

// The end of the single-character class that starts at `p`.
const char* class_end(MATCH_STATE& state, const char* p) {
    switch (*p++) {
    case escape:
        if (p == state.pattern_end) luaL_error(state.L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^') p++;
        // The body runs once before ']' is tested, so a ']' directly after '[' or "[^" is a
        // member: the set "[]]" ends at its second ']'.
        do {
            if (p == state.pattern_end) luaL_error(state.L, "malformed pattern (missing ']')");
            // An escaped character is skipped with its '%', so "%]" does not end the set; the
            // bound keeps `p` from passing the pattern's end.
            if (*(p++) == escape && p < state.pattern_end) p++;
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

// The lower-case letter picks the test and an upper-case one inverts it: %D holds for 'x' but not
// for '7'. A character that names no class stands for itself, so "%." matches a dot. The tests
// follow the current C locale.
bool match_class(int c, int class_letter) {
    int result = 0;
    switch (std::tolower(class_letter)) {
    case 'a': result = std::isalpha(c); break;
    case 'c': result = std::iscntrl(c); break;
    case 'd': result = std::isdigit(c); break;
    case 'g': result = std::isgraph(c); break;
    case 'l': result = std::islower(c); break;
    case 'p': result = std::ispunct(c); break;
    case 's': result = std::isspace(c); break;
    case 'u': result = std::isupper(c); break;
    case 'w': result = std::isalnum(c); break;
    case 'x': result = std::isxdigit(c); break;
    case 'z': result = c == 0; break;  // kept by the interpreter for old scripts
    default: return class_letter == c;
    }
    if (std::isupper(class_letter)) return result == 0;
    return result != 0;
}

// A set "[...]" from `p` (its '[') to `last` (its ']').
bool match_bracket_class(int c, const char* p, const char* last) {
    // The answer for a hit; running through the whole set without one gives the opposite, which is
    // how "[^...]" is served by the same loop.
    bool inside = true;
    if (*(p + 1) == '^') {
        inside = false;
        p++;
    }
    while (++p < last) {
        if (*p == escape) {
            p++;
            if (match_class(c, byte_of(*p))) return inside;
        } else if (*(p + 1) == '-' && p + 2 < last) {
            // A range needs a character on both sides: in "[a-]" p + 2 equals `last`, so 'a' and
            // '-' count as separate members. Both bounds are included and compared as unsigned
            // bytes.
            p += 2;
            if (byte_of(*(p - 2)) <= c && c <= byte_of(*p)) return inside;
        } else if (byte_of(*p) == c) {
            return inside;
        }
    }
    return !inside;
}

bool single_match(MATCH_STATE& state, const char* s, const char* p, const char* class_after) {
    // Tested before the subject is read, so the expanding loops may step up to the end without a
    // check of their own.
    if (s >= state.subject_end) return false;
    const int c = byte_of(*s);
    switch (*p) {
    case '.': return true;
    case escape: return match_class(c, byte_of(*(p + 1)));
    case '[': return match_bracket_class(c, p, class_after - 1);
    default: return byte_of(*p) == c;
    }
}

// `p` points at the two delimiters. For "%b()" on "(a(b)c)d" the depth goes 1, 2, 1, 0 and the
// result points at 'd'.
const char* match_balance(MATCH_STATE& state, const char* s, const char* p) {
    if (p >= state.pattern_end - 1) luaL_error(state.L, "malformed pattern (missing arguments to '%%b')");
    if (s >= state.subject_end || *s != *p) return nullptr;
    const char open = *p;
    const char close = *(p + 1);
    int depth = 1;
    const char* start = s;
    while (++s < state.subject_end) {
        // The closing character is tested first, so with two equal delimiters the next one closes
        // instead of nesting.
        if (*s == close) {
            if (--depth == 0) {
                count_steps(state, static_cast<std::uint64_t>(s - start));
                return s + 1;
            }
        } else if (*s == open) {
            depth++;
        }
    }
    // An unclosed opening has scanned to the subject's end without passing through match(), so
    // that length is charged here.
    count_steps(state, static_cast<std::uint64_t>(s - start));
    return nullptr;
}

// Takes as many characters as fit, then gives them back one by one until the rest matches. For
// "a*ab" on "aaab", `i` reaches 3, the rest "ab" fails at 'b' and then matches with `i` at 2.
const char* max_expand(MATCH_STATE& state, const char* s, const char* p, const char* class_after) {
    std::ptrdiff_t i = 0;
    while (single_match(state, s + i, p, class_after)) i++;
    count_steps(state, static_cast<std::uint64_t>(i));
    while (i >= 0) {
        if (const char* result = match(state, s + i, class_after + 1)) return result;
        i--;
    }
    return nullptr;
}

// Tries the rest of the pattern first and takes one more character when that fails, so the
// shortest repetition wins.
const char* min_expand(MATCH_STATE& state, const char* s, const char* p, const char* class_after) {
    for (;;) {
        if (const char* result = match(state, s, class_after + 1)) return result;
        if (!single_match(state, s, p, class_after)) return nullptr;
        s++;
    }
}

// The capture is recorded before the rest is matched, because the rest closes it or refers to it.
// On failure the slot is given up, so another branch can use it again.
const char* start_capture(MATCH_STATE& state, const char* s, const char* p, std::ptrdiff_t what) {
    const int level = state.level;
    if (level >= max_captures) luaL_error(state.L, "too many captures");
    state.captures[level].start = s;
    state.captures[level].length = what;
    state.level = level + 1;
    const char* result = match(state, s, p);
    if (result == nullptr) state.level--;
    return result;
}

const char* end_capture(MATCH_STATE& state, const char* s, const char* p) {
    const int l = capture_to_close(state);
    state.captures[l].length = s - state.captures[l].start;
    const char* result = match(state, s, p);
    // Reopened rather than dropped, so a different length can be tried: "(a*)ab" on "aab" first
    // closes with length 2, fails, and closes again with length 1.
    if (result == nullptr) state.captures[l].length = capture_unfinished;
    return result;
}

const char* match_capture(MATCH_STATE& state, const char* s, int l) {
    l = check_capture(state, l);
    const auto length = static_cast<std::size_t>(state.captures[l].length);
    // The length is compared first, so memcmp stays within the subject. A position capture's -2
    // turns into a huge unsigned value here and therefore does not match.
    if (static_cast<std::size_t>(state.subject_end - s) >= length &&
        std::memcmp(state.captures[l].start, s, length) == 0)
        return s + length;
    return nullptr;
}

// A pattern item that matches one character, possibly repeated: the default case of match().
// Sets `s` and `p` and returns true when matching goes on from there with the rest of the pattern.
bool match_single_item(MATCH_STATE& state, const char*& s, const char*& p) {
    // At the pattern's end `class_after` points at the NUL that Lua keeps behind its strings,
    // which counts as no suffix.
    const char* class_after = class_end(state, p);
    if (!single_match(state, s, p, class_after)) {
        if (*class_after == '*' || *class_after == '?' || *class_after == '-') {
            // These suffixes accept zero repetitions, so matching goes on behind the suffix with
            // `s` unmoved; '+' or no suffix makes the item fail.
            p = class_after + 1;
            return true;
        }
        s = nullptr;
        return false;
    }
    switch (*class_after) {
    case '?':
        if (const char* result = match(state, s + 1, class_after + 1)) {
            // The recursion has matched all that follows, so `s` is already the end of the match
            // and false stops the caller's loop.
            s = result;
            return false;
        }
        p = class_after + 1;
        return true;
    case '+':
        // One repetition is matched already, so the greedy count starts behind it and may be zero.
        s = max_expand(state, s + 1, p, class_after);
        return false;
    case '*':
        s = max_expand(state, s, p, class_after);
        return false;
    case '-':
        s = min_expand(state, s, p, class_after);
        return false;
    default:
        s++;
        p = class_after;
        return true;
    }
}

// Where the pattern from `p` matches the subject from `s` to, or null.
const char* match(MATCH_STATE& state, const char* s, const char* p) {
    // Plain items are handled by the loop below; captures and repetitions take a level each. Entry
    // 201 of a nested chain finds the counter at 0 and raises the error.
    if (state.depth_left-- == 0) luaL_error(state.L, "pattern too complex");
    bool going_on = true;
    while (going_on && p != state.pattern_end) {
        count_steps(state, 1);
        // Cases that recurse have already matched the rest of the pattern and leave this false;
        // cases that consume one item set it to go round again.
        going_on = false;
        switch (*p) {
        case '(':
            s = *(p + 1) == ')' ? start_capture(state, s, p + 2, capture_position)
                                : start_capture(state, s, p + 1, capture_unfinished);
            break;
        case ')':
            s = end_capture(state, s, p + 1);
            break;
        case '$':
            // '$' is an anchor only as the pattern's last character; in "a$b" it is matched as an
            // ordinary character.
            if (p + 1 == state.pattern_end) {
                s = s == state.subject_end ? s : nullptr;
                break;
            }
            going_on = match_single_item(state, s, p);
            break;
        case escape:
            switch (*(p + 1)) {
            case 'b':
                s = match_balance(state, s, p + 2);
                if (s != nullptr) {
                    // Skips '%', 'b' and the two delimiters.
                    p += 4;
                    going_on = true;
                }
                break;
            case 'f': {
                p += 2;
                if (*p != '[') luaL_error(state.L, "missing '[' after '%%f' in pattern");
                const char* class_after = class_end(state, p);
                // A frontier consumes nothing: it holds where the previous character is outside
                // the set and the current one inside. "%f[%w]" on "a bc" holds before 'a' and
                // before 'b', the subject's start counting as a NUL.
                const char previous = s == state.subject_begin ? '\0' : *(s - 1);
                // At the subject's end the interpreter's strings read their terminating NUL.
                const char current = s < state.subject_end ? *s : '\0';
                if (!match_bracket_class(byte_of(previous), p, class_after - 1) &&
                    match_bracket_class(byte_of(current), p, class_after - 1)) {
                    p = class_after;
                    going_on = true;
                } else {
                    s = nullptr;
                }
                break;
            }
            case '0': case '1': case '2': case '3': case '4':
            case '5': case '6': case '7': case '8': case '9':
                s = match_capture(state, s, byte_of(*(p + 1)));
                if (s != nullptr) {
                    p += 2;
                    going_on = true;
                }
                break;
            default:
                going_on = match_single_item(state, s, p);
                break;
            }
            break;
        default:
            going_on = match_single_item(state, s, p);
            break;
        }
        if (s == nullptr) going_on = false;
    }
    // The level taken at entry is given back on success and failure, so the successive tries of
    // max_expand() all have the same depth to use.
    state.depth_left++;
    return s;
}

// The capture's text or position pushed, or its length with `capture` set; the whole match when
// the pattern has no captures.
std::ptrdiff_t get_one_capture(MATCH_STATE& state, int i, const char* s, const char* e, const char** capture) {
    // Without captures, index 0 stands for the whole match, which lets "%1" work in a replacement
    // for a pattern without parentheses.
    if (i >= state.level) {
        if (i != 0) luaL_error(state.L, "invalid capture index %%%d", i + 1);
        *capture = s;
        return e - s;
    }
    const std::ptrdiff_t length = state.captures[i].length;
    *capture = state.captures[i].start;
    if (length == capture_unfinished) luaL_error(state.L, "unfinished capture");
    else if (length == capture_position)
        lua_pushinteger(state.L, (state.captures[i].start - state.subject_begin) + 1);
    // For a position capture the number is already on the Lua stack, so the caller must use that
    // value and not the length.
    return length;
}

void push_one_capture(MATCH_STATE& state, int i, const char* s, const char* e) {
    const char* capture = nullptr;
    const std::ptrdiff_t length = get_one_capture(state, i, s, e, &capture);
    if (length != capture_position) lua_pushlstring(state.L, capture, static_cast<std::size_t>(length));
}

int push_captures(MATCH_STATE& state, const char* s, const char* e) {
    // find passes a null `s` because it returns the match's bounds itself; without captures
    // nothing is added to them. The other callers get the whole match as one value.
    const int count = state.level == 0 && s != nullptr ? 1 : state.level;
    luaL_checkstack(state.L, count, "too many captures");
    for (int i = 0; i < count; i++) push_one_capture(state, i, s, e);
    return count;
}

// Whether the pattern (with embedded NULs) holds none of the special characters.
bool has_no_specials(const char* p, std::size_t length) {
    std::size_t upto = 0;
    do {
        // strpbrk stops at a NUL, so the search resumes behind each one: in "a\0%d" the second
        // pass finds the '%'.
        if (std::strpbrk(p + upto, specials) != nullptr) return false;
        upto += std::strlen(p + upto) + 1;
    } while (upto <= length);
    return true;
}

// Leaves `level` unset, so restart_state() must run before the first match(); find_plain() uses
// just the step count and `L`.
void prepare_state(MATCH_STATE& state, lua_State* L, const char* s, std::size_t subject_length, const char* p,
                   std::size_t pattern_length) {
    state.L = L;
    state.depth_left = max_match_depth;
    state.subject_begin = s;
    state.subject_end = s + subject_length;
    state.pattern_end = p + pattern_length;
    state.steps = 0;
}

void restart_state(MATCH_STATE& state) { state.level = 0; }

// A relative initial position turned into an absolute one from 1.
std::size_t absolute_position(lua_Integer position, std::size_t length) {
    if (position > 0) return static_cast<std::size_t>(position);
    if (position == 0) return 1;
    if (position < -static_cast<lua_Integer>(length)) return 1;
    // The unsigned sum wraps to the wanted value: with length 5, position -2 gives 4. Positions
    // beyond the end are returned as they are, for the callers to check.
    return length + static_cast<std::size_t>(position) + 1;
}

// The first occurrence of the pattern's bytes; each place tried is charged, as a long pattern
// that nearly matches everywhere costs its length at every place.
const char* find_plain(MATCH_STATE& state, const char* subject, std::size_t subject_length, const char* pattern,
                       std::size_t pattern_length) {
    if (pattern_length == 0) return subject;
    if (pattern_length > subject_length) return nullptr;
    // One past the last place where the whole pattern fits: 5 bytes searched for 2 give offset 4,
    // so the last start is 3.
    const char* end = subject + (subject_length - pattern_length) + 1;
    for (const char* at = subject; at < end; ++at) {
        at = static_cast<const char*>(std::memchr(at, *pattern, static_cast<std::size_t>(end - at)));
        if (at == nullptr) return nullptr;
        count_steps(state, pattern_length);
        if (std::memcmp(at + 1, pattern + 1, pattern_length - 1) == 0) return at;
    }
    return nullptr;
}

int find_or_match(lua_State* L, bool find) {
    std::size_t subject_length = 0;
    std::size_t pattern_length = 0;
    const char* s = luaL_checklstring(L, 1, &subject_length);
    const char* p = luaL_checklstring(L, 2, &pattern_length);
    const std::size_t init = absolute_position(luaL_optinteger(L, 3, 1), subject_length) - 1;
    // A start equal to the length is still valid, as an empty pattern matches there: find("abc",
    // "", 4) returns 4 and 3.
    if (init > subject_length) {
        luaL_pushfail(L);
        return 1;
    }
    MATCH_STATE state;
    prepare_state(state, L, s, subject_length, p, pattern_length);
    if (find && (lua_toboolean(L, 4) || has_no_specials(p, pattern_length))) {
        if (const char* found = find_plain(state, s + init, subject_length - init, p, pattern_length)) {
            lua_pushinteger(L, (found - s) + 1);
            // Positions count from 1 and the end is inclusive: "lo" in "hello" is found at offset
            // 3 and gives 4 and 5.
            lua_pushinteger(L, static_cast<lua_Integer>(found - s) + static_cast<lua_Integer>(pattern_length));
            return 2;
        }
    } else {
        const char* start = s + init;
        const bool anchored = *p == '^';
        if (anchored) {
            p++;
            pattern_length--;
        }
        prepare_state(state, L, s, subject_length, p, pattern_length);
        // The subject's end is tried too, since an empty match or '$' can hold there. An anchored
        // pattern gets one try, at the initial position rather than the subject's start.
        do {
            restart_state(state);
            if (const char* end = match(state, start, p)) {
                if (find) {
                    lua_pushinteger(L, (start - s) + 1);
                    lua_pushinteger(L, end - s);
                    return push_captures(state, nullptr, nullptr) + 2;
                }
                return push_captures(state, start, end);
            }
        } while (start++ < state.subject_end && !anchored);
    }
    luaL_pushfail(L);
    return 1;
}

int bounded_find(lua_State* L) { return find_or_match(L, true); }

int bounded_match(lua_State* L) { return find_or_match(L, false); }

// Lives in Lua userdata without a finalizer, so it must remain a record that needs no destructor.
struct GMATCH_STATE {
    const char* next;
    const char* pattern;
    const char* last_match;
    MATCH_STATE match;
};

int gmatch_step(lua_State* L) {
    auto* iteration = static_cast<GMATCH_STATE*>(lua_touserdata(L, lua_upvalueindex(3)));
    // The iterator may be called from another coroutine than the one that created it; results and
    // errors belong to the caller's state.
    iteration->match.L = L;
    for (const char* from = iteration->next; from <= iteration->match.subject_end; from++) {
        restart_state(iteration->match);
        const char* end = match(iteration->match, from, iteration->pattern);
        // An empty match at the previous match's end is passed over. "a*" on "ab" first ends at
        // offset 1, skips the empty match there and then yields the one at offset 2.
        if (end != nullptr && end != iteration->last_match) {
            iteration->next = iteration->last_match = end;
            return push_captures(iteration->match, from, end);
        }
    }
    return 0;
}

int bounded_gmatch(lua_State* L) {
    std::size_t subject_length = 0;
    std::size_t pattern_length = 0;
    const char* s = luaL_checklstring(L, 1, &subject_length);
    const char* p = luaL_checklstring(L, 2, &pattern_length);
    std::size_t init = absolute_position(luaL_optinteger(L, 3, 1), subject_length) - 1;
    // The strings stay on the closure, so they live as long as the iteration.
    lua_settop(L, 2);
    auto* iteration = static_cast<GMATCH_STATE*>(lua_newuserdatauv(L, sizeof(GMATCH_STATE), 0));
    // One past the end keeps the loop in gmatch_step() from running, so the iteration yields
    // nothing.
    if (init > subject_length) init = subject_length + 1;
    prepare_state(iteration->match, L, s, subject_length, p, pattern_length);
    iteration->next = s + init;
    iteration->pattern = p;
    iteration->last_match = nullptr;
    // Subject, pattern and record become upvalues 1 to 3, in stack order; gmatch_step() relies on
    // the record being the third.
    lua_pushcclosure(L, gmatch_step, 3);
    return 1;
}

// Appends the replacement text of one match, with its %0 to %9 and %%.
void add_replacement_text(MATCH_STATE& state, luaL_Buffer* buffer, const char* s, const char* e) {
    lua_State* L = state.L;
    std::size_t length = 0;
    // A number given as the replacement is converted to a string in place at index 3.
    const char* text = lua_tolstring(L, 3, &length);
    const char* at = nullptr;
    while ((at = static_cast<const char*>(std::memchr(text, escape, length))) != nullptr) {
        luaL_addlstring(buffer, text, static_cast<std::size_t>(at - text));
        at++;
        if (*at == escape) {
            luaL_addchar(buffer, *at);
        } else if (*at == '0') {
            luaL_addlstring(buffer, s, static_cast<std::size_t>(e - s));
        } else if (std::isdigit(byte_of(*at))) {
            const char* capture = nullptr;
            const std::ptrdiff_t capture_length = get_one_capture(state, *at - '1', s, e, &capture);
            // get_one_capture() has pushed the position, and luaL_addvalue() pops it and appends
            // it as text.
            if (capture_length == capture_position) luaL_addvalue(buffer);
            else luaL_addlstring(buffer, capture, static_cast<std::size_t>(capture_length));
        } else {
            luaL_error(L, "invalid use of '%c' in replacement string", escape);
        }
        // Drops the copied text and the two-byte escape: for "x%1y" the length falls from 4 to 1,
        // leaving "y".
        length -= static_cast<std::size_t>(at + 1 - text);
        text = at + 1;
    }
    luaL_addlstring(buffer, text, length);
}

// Appends what replaces one match; true when that differs from the match itself.
bool add_replacement(MATCH_STATE& state, luaL_Buffer* buffer, const char* s, const char* e, int kind) {
    lua_State* L = state.L;
    switch (kind) {
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        const int count = push_captures(state, s, e);
        lua_call(L, count, 1);
        break;
    }
    case LUA_TTABLE:
        push_one_capture(state, 0, s, e);
        lua_gettable(L, 3);
        break;
    default:
        add_replacement_text(state, buffer, s, e);
        return true;
    }
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        // A nil or false result keeps the match; its text is still appended, because another match
        // may change the string and the buffer must then be complete.
        luaL_addlstring(buffer, s, static_cast<std::size_t>(e - s));
        return false;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(buffer);
    return true;
}

int bounded_gsub(lua_State* L) {
    std::size_t subject_length = 0;
    std::size_t pattern_length = 0;
    const char* source = luaL_checklstring(L, 1, &subject_length);
    const char* p = luaL_checklstring(L, 2, &pattern_length);
    const char* last_match = nullptr;
    const int kind = lua_type(L, 3);
    // The default is the largest possible number of matches, one at each position and one at the
    // end: an empty pattern on "ab" replaces 3 times.
    const lua_Integer max_replacements = luaL_optinteger(L, 4, static_cast<lua_Integer>(subject_length) + 1);
    const bool anchored = *p == '^';
    lua_Integer replaced = 0;
    bool changed = false;
    MATCH_STATE state;
    luaL_Buffer buffer;
    luaL_argexpected(L, kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE, 3,
                     "string/function/table");
    luaL_buffinit(L, &buffer);
    if (anchored) {
        p++;
        pattern_length--;
    }
    prepare_state(state, L, source, subject_length, p, pattern_length);
    while (replaced < max_replacements) {
        restart_state(state);
        const char* end = match(state, source, p);
        if (end != nullptr && end != last_match) {
            replaced++;
            // The call stands left of || so that it runs even when `changed` is already true.
            changed = add_replacement(state, &buffer, source, end, kind) || changed;
            source = last_match = end;
        } else if (source < state.subject_end) {
            // No match, or an empty one where the last match ended: one character is copied
            // unchanged, which also guarantees progress.
            luaL_addchar(&buffer, *source++);
        } else {
            break;
        }
        if (anchored) break;
    }
    // When no replacement changed anything, the original string is returned and the buffer's
    // content is dropped.
    if (!changed) {
        lua_pushvalue(L, 1);
    } else {
        luaL_addlstring(&buffer, source, static_cast<std::size_t>(state.subject_end - source));
        luaL_pushresult(&buffer);
    }
    lua_pushinteger(L, replaced);
    return 2;
}

}  // namespace

void install_bounded_patterns(lua_State* L, int string_table) {
    static const luaL_Reg functions[] = {
        {"find", bounded_find}, {"match", bounded_match}, {"gmatch", bounded_gmatch}, {"gsub", bounded_gsub}};
    // Each push below shifts relative indexes, so -1 would no longer name the table once a
    // function lies above it.
    string_table = lua_absindex(L, string_table);
    for (const luaL_Reg& function : functions) {
        lua_pushcfunction(L, function.func);
        lua_setfield(L, string_table, function.name);
    }
}

}  // namespace qelt
