#pragma once
// The functions that engine scripts call: JSON and XML readers, digests, signatures, clocks,
// encodings and the HTTP(S) requests to their services.

#include "base/http_client.h"

struct lua_State;

namespace qelt {
class CScriptState;
}

namespace qelt::mt::script {

// Installs every API global into a sandboxed state. False when the state ran out of memory.
bool register_script_api(CScriptState& state);

// How the HTTP functions of every script connect: a deadline of 5 s per step and the extra CA
// file of the settings. Tests shorten the deadline and trust their own CA.
HTTP_CLIENT_OPTIONS script_http_options();
void set_script_http_options(const HTTP_CLIENT_OPTIONS& options);

// Installers of the groups of globals, in the order the API lists them.
void install_json_functions(lua_State* L);
void install_xml_functions(lua_State* L);
void install_digest_functions(lua_State* L);
void install_http_functions(lua_State* L);
void install_timestamp_function(lua_State* L);

}  // namespace qelt::mt::script
