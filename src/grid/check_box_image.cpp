/*
 * Paints list check boxes from a static map of bitmaps, filling an entry the first time its size
 * and state are asked for.
 */
#include "grid/check_box_image.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/renderer.h>

#include <cstring>
#include <map>
#include <tuple>

namespace qelt::grid {

void draw_cell_check_box(wxWindow& window, wxDC& dc, const wxRect& box, bool checked) {
    if (box.width <= 0 || box.height <= 0) return;
    // Kept for the whole run, never destroyed: the pictures must not outlive the toolkit.
    static auto* drawn = new std::map<std::tuple<int, int, bool>, wxBitmap>();
    // The lookup inserts an empty bitmap for a new key, and its failing IsOk marks it as not drawn
    // yet.
    wxBitmap& picture = (*drawn)[{box.width, box.height, checked}];
    if (!picture.IsOk()) {
        wxImage image(box.width, box.height);
        image.InitAlpha();
        std::memset(image.GetAlpha(), 0, static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height));
        picture = wxBitmap(image, 32);
        // Ends with this block, so the bitmap is deselected before DrawBitmap reads it.
        wxMemoryDC memory(picture);
        wxRendererNative::Get().DrawCheckBox(&window, memory, wxRect(0, 0, box.width, box.height),
                                             checked ? static_cast<int>(wxCONTROL_CHECKED) : 0);
    }
    dc.DrawBitmap(picture, box.GetTopLeft(), true);
}

}  // namespace qelt::grid
