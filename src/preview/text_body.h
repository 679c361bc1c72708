#pragma once
// The paragraph-level CSS of slide text: line height and the space before and after.

#include <map>
#include <string>

namespace qelt {

// CSS property name → value, in name order.
using PARAGRAPH_PROPERTIES = std::map<std::string, std::string, std::less<>>;

// "name:value;" for each property in name order, without spaces.
std::string format_css_properties(const PARAGRAPH_PROPERTIES& properties);

}  // namespace qelt
