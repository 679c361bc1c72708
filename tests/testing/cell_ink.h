#pragma once
// What a grid paints, read back from its pixels: tells the size of the font a cell's text was
// painted in, where the fonts' names alone would not show what reached the screen, and whether two
// paints are the same picture.

#include "grid/grid_view_ctrl.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace qelt::testing {

// The whole body as the grid paints it.
inline wxImage painted_body(grid::CGridViewCtrl& grid) {
    wxBitmap bitmap(grid.body().GetClientSize());
    {
        wxMemoryDC dc(bitmap);
        grid.paint_rows(dc, wxRect(bitmap.GetSize()));
    }
    return bitmap.ConvertToImage();
}

// Whether two pictures have one size and the same pixels.
inline bool same_pixels(const wxImage& a, const wxImage& b) {
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
}

// The body rectangle of a row's cell in a column; empty when the cell is not on screen.
inline wxRect grid_cell_rect(grid::CGridViewCtrl& grid, std::size_t row, std::uint32_t column) {
    grid::CGridModel& model = grid.model();
    grid::GRID_RECT rect;
    if (!model.get_cell_rect(rect, row, model.get_column_index(model.find_column(column))))
        return {};
    return {rect.left, rect.top, rect.width(), rect.height()};
}

// The height from the highest to the lowest dark pixel (the text's ink) that the grid paints
// inside a cell, two pixels in from its edges so that grid lines do not count; 0 for none. The
// cell must not be the highlighted current cell.
inline int painted_ink_height(grid::CGridViewCtrl& grid, std::size_t row, std::uint32_t column) {
    const wxRect cell = grid_cell_rect(grid, row, column);
    const wxSize size = grid.body().GetClientSize();
    if (cell.IsEmpty() || size.x <= 0 || size.y <= 0)
        return 0;
    const wxImage image = painted_body(grid);
    int top = -1;
    int bottom = -1;
    for (int y = std::max(cell.y + 2, 0); y < std::min(cell.GetBottom() - 1, size.y); ++y)
        for (int x = std::max(cell.x + 2, 0); x < std::min(cell.GetRight() - 1, size.x); ++x) {
            const int light = image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y);
            if (light >= 3 * 110)
                continue;
            top = top < 0 ? y : top;
            bottom = y;
        }
    return top < 0 ? 0 : bottom - top + 1;
}

}  // namespace qelt::testing
