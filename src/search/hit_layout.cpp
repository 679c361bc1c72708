/*
 * Cuts text into views of the caller's buffer and computes where their measured widths go.
 */
#include "search/hit_layout.h"

namespace qelt {

SPLIT_TEXT split_at_span(std::u16string_view text, std::uint64_t offset, std::uint64_t length) {
    if (length == 0) return {};
    if (offset >= text.size()) return {text, {}, {}};
    const std::size_t start = static_cast<std::size_t>(offset);
    // Subtracting first keeps a huge length from wrapping start + length.
    const std::size_t end = length >= text.size() - start ? text.size() : start + static_cast<std::size_t>(length);
    return {text.substr(0, start), text.substr(start, end - start), text.substr(end)};
}

HIT_TEXT_LAYOUT centre_hit_text(int cell_width, int before, int middle, int after) {
    // Width 200 with parts 30, 40, 50 gives edges 50, 80, 120; a wide before part makes h
    // negative.
    const int h = middle == 0 && after == 0 ? 0 : cell_width / 2 - middle / 2 - before;
    return {h, h + before, h + before + middle};
}

}  // namespace qelt
