#pragma once
// The pattern functions of the string library (find, match, gmatch, gsub) as scripts see them:
// the interpreter's own matching rules, with the matching work charged to the running call's
// instruction budget and deadline. The interpreter's count hook runs only between instructions,
// so its own matcher could backtrack for hours inside one call; this one stops when the call's
// limits are spent, with the error every other limit gives.

struct lua_State;

namespace qelt {

// Replaces find, match, gmatch and gsub in the string library table at `string_table` (also what
// string methods reach). Call inside a protected call.
void install_bounded_patterns(lua_State* L, int string_table);

}  // namespace qelt
