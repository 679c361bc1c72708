#pragma once
// The element ids that a preview page and the editor exchange for a run: "r" followed by the
// run's id in lower-case hexadecimal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qelt {

std::string run_element_name(std::uint32_t id);

// The id of a name written by run_element_name; none for any other text.
std::optional<std::uint32_t> parse_run_element_id(std::string_view element_id);

}  // namespace qelt
