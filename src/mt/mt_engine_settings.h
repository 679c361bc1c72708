#pragma once
// The engine list as the choice script gives it, and the user's settings as they are stored:
// both JSON arrays of one-member objects named by the engine key.

#include "mt/mt_engine_manager.h"

#include <string>
#include <string_view>
#include <vector>

namespace qelt::mt {

// The engines of the script's list; elements of the wrong shape, or without a text "name", are
// skipped, and so are parameters whose default is neither a text nor an integer. An engine may list
// its secret parameters by name under "secret"; without that list the name rule decides
// (base/secret_parameters.h).
std::vector<MT_ENGINE_SETTINGS> parse_engine_list(std::string_view json);

// Lays stored settings over the script's list: the stored order first, then the engines the
// stored text does not name; stored values replace the defaults (taking their kind) and any
// "disabled" member switches an engine off. Engines and parameters the list lacks are ignored;
// stored text that is not an array changes nothing.
void overlay_stored_settings(std::vector<MT_ENGINE_SETTINGS>& list, std::string_view stored);

// The stored form, without whitespace.
std::string write_engine_settings(const std::vector<MT_ENGINE_SETTINGS>& list);

}  // namespace qelt::mt
