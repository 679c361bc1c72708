#pragma once
// Attribute lookups of the slide preview's writers, which read the first attribute of a name and
// treat an absent element like an element without the attribute.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qelt {

struct XML_NODE;

// The first attribute named `name` as written (undecoded); none for an absent element or attribute.
std::optional<std::string_view> attribute_text(const XML_NODE* element, std::string_view name);
// Its 32-bit integer; none also when the text holds no number or one out of range.
std::optional<std::int32_t> attribute_int(const XML_NODE* element, std::string_view name);

}  // namespace qelt
