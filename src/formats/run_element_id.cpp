/*
 * Turns a run id into an element name and back, refusing names with leftover characters or a
 * number too large for 32 bits.
 */
#include "formats/run_element_id.h"

#include <charconv>

namespace qelt {

std::string run_element_name(std::uint32_t id) {
    // Eight digits are enough for the largest id, ffffffff.
    char hex[9] = {};
    const auto end = std::to_chars(hex, hex + sizeof hex - 1, id, 16).ptr;
    return "r" + std::string(hex, end);
}

std::optional<std::uint32_t> parse_run_element_id(std::string_view element_id) {
    if (!element_id.starts_with('r'))
        return std::nullopt;
    element_id.remove_prefix(1);
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(element_id.data(), element_id.data() + element_id.size(), id, 16);
    if (error != std::errc() || end != element_id.data() + element_id.size())
        return std::nullopt;
    return id;
}

}  // namespace qelt
