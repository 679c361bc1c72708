/*
 * Turns the cairo clip of the paint under way into a region of whole pixels, or falls back to the
 * window's update region.
 */
#include "projectview/repaint_region.h"

#include <cmath>

#include <cairo.h>
#include <wx/window.h>

namespace qelt {

wxRegion repainted_region(const wxWindow& window) {
    cairo_t* cairo = window.GTKPaintContext();
    // The clip is in the display's left-to-right coordinates, which a right-to-left window mirrors.
    if (!cairo || window.GetLayoutDirection() == wxLayout_RightToLeft) return window.GetUpdateRegion();
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cairo);
    wxRegion region;
    if (list->status == CAIRO_STATUS_SUCCESS) {
        for (int i = 0; i < list->num_rectangles; ++i) {
            const cairo_rectangle_t& box = list->rectangles[i];
            // Edges round outward so that partly covered pixels count: x 10.4 with width 5.2 gives
            // left 10, right 16.
            const int left = static_cast<int>(std::floor(box.x));
            const int top = static_cast<int>(std::floor(box.y));
            const int right = static_cast<int>(std::ceil(box.x + box.width));
            const int bottom = static_cast<int>(std::ceil(box.y + box.height));
            region.Union(wxRect(left, top, right - left, bottom - top));
        }
    } else {
        region = window.GetUpdateRegion();
    }
    // Needed on failure too, since cairo reports errors in the list's status rather than by
    // returning null.
    cairo_rectangle_list_destroy(list);
    return region;
}

}  // namespace qelt
