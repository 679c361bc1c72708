#pragma once
// Small pieces of the slide preview's HTML that the shape, picture, group and table writers share.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qelt {

struct XML_NODE;

// The element's stacking order ("order"), written as the integer it holds so that no document
// text reaches the style attribute.
std::optional<std::int32_t> stacking_order(const XML_NODE& element);
// " z-index: N;" of the element's stacking order, when it has one.
void append_z_index(std::string& out, const XML_NODE& element);
// "transform: rotate(Ndeg);" of the transform's "rot" in whole degrees, when that is not 0.
void append_rotation(std::string& out, const XML_NODE& transform);

// A raw attribute text of the document for a single-quoted HTML attribute: its apostrophes become
// "&apos;", everything else (entity references included) stays as written.
std::string quote_safe(std::string_view raw);

}  // namespace qelt
