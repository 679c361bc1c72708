#include "grid/cairo_drawing.h"

#include <wx/graphics.h>

#include <cairo.h>

namespace qelt::grid {

cairo_t* cairo_of(wxDC& dc) {
    wxGraphicsContext* graphics = dc.GetGraphicsContext();
    return graphics ? static_cast<cairo_t*>(graphics->GetNativeContext()) : nullptr;
}

CCellClip::CCellClip(wxDC& dc, const wxRect& cell) : cairo_(cairo_of(dc)) {
    if (!cairo_) {
        clipper_.emplace(dc, cell);
        return;
    }
    cairo_save(cairo_);
    cairo_rectangle(cairo_, cell.x, cell.y, cell.width, cell.height);
    cairo_clip(cairo_);
}

CCellClip::~CCellClip() {
    if (cairo_)
        cairo_restore(cairo_);
}

void fill_rectangle(wxDC& dc, const wxRect& rect, const wxColour& color) {
    cairo_t* cairo = cairo_of(dc);
    if (!cairo) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(color));
        dc.DrawRectangle(rect);
        return;
    }
    cairo_save(cairo);
    cairo_set_source_rgba(cairo, color.Red() / 255.0, color.Green() / 255.0, color.Blue() / 255.0,
                          color.Alpha() / 255.0);
    cairo_rectangle(cairo, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(cairo);
    cairo_restore(cairo);
}

}  // namespace qelt::grid
