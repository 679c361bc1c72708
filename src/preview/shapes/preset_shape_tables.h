#pragma once
// Which preset names are drawn, and by which generator: 120 names have a generator of their own,
// 50 more are drawn by the generator of a related shape under their own name. Built on first use
// (before the first preview) and only read afterwards, from any thread.

#include "preview/shapes/preset_shape.h"

#include <functional>
#include <map>
#include <string>

namespace qelt {

// Keys compare as bytes: exact and case-sensitive.
const std::map<std::string, PresetShapeGenerator, std::less<>>& preset_shape_generators();
// Name → the registered name of the generator that draws it.
const std::map<std::string, std::string, std::less<>>& preset_shape_aliases();

}  // namespace qelt
