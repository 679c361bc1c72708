#pragma once
// Colours, rectangles and points of the grid model, in pixels; right and bottom are exclusive.

#include <cstdint>

namespace qelt::grid {

struct RGB_COLOR {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const RGB_COLOR&) const = default;
};

struct GRID_RECT {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const GRID_RECT&) const = default;
};

struct GRID_POINT {
    int x = 0;
    int y = 0;
    bool operator==(const GRID_POINT&) const = default;
};

// What the layout needs of a font: its text height and external leading.
struct TEXT_METRICS {
    int height = 0;
    int external_leading = 0;
};

}  // namespace qelt::grid
