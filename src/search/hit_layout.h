#pragma once
// Where the hit grid of "查找和替换" draws a hit's text in a cell: the matched part (or its pending
// replacement) stands in the middle of the cell, the text before it runs off to the left and the
// text after it to the right.

#include <cstdint>
#include <string>
#include <string_view>

namespace qelt {

// A text cut at a span of UTF-16 units. A span of length 0 cuts nothing: all three parts are
// empty. A span starting at or beyond the end leaves the whole text before it.
struct SPLIT_TEXT {
    std::u16string_view before;
    std::u16string_view span;
    std::u16string_view after;
};
SPLIT_TEXT split_at_span(std::u16string_view text, std::uint64_t offset, std::uint64_t length);

// The left edges, in pixels from the cell's left edge, of the three parts of a cell of the given
// width whose parts measure before, middle and after pixels: the middle part is centred, the part
// before it ends where it begins. Without a middle and an after part the before part starts at the
// left edge.
struct HIT_TEXT_LAYOUT {
    int before_left = 0;
    int middle_left = 0;
    int after_left = 0;
};
HIT_TEXT_LAYOUT centre_hit_text(int cell_width, int before, int middle, int after);

}  // namespace qelt
