/*
 * Installs the five groups of globals inside one run_protected call, so that a Lua error while
 * installing comes back as false instead of escaping.
 */
#include "mt/script/script_api.h"

#include "script/script_state.h"

#include <lua5.4/lua.hpp>

namespace qelt::mt::script {

namespace {

int install_all(lua_State* L) {
    install_json_functions(L);
    install_xml_functions(L);
    install_digest_functions(L);
    install_http_functions(L);
    install_timestamp_function(L);
    return 0;
}

}  // namespace

bool register_script_api(CScriptState& state) { return state.run_protected(install_all, nullptr); }

}  // namespace qelt::mt::script
