/*
 * Draws on the cairo context behind a wxDC where there is one and falls back to wx calls
 * otherwise. Clipping and filling leave the cairo state as they found it. A kept picture owns its
 * image and, for targets with a device, a copy that is reused until another device asks.
 */
#include "grid/cairo_drawing.h"

#include <wx/graphics.h>

#include <cairo.h>

#include <utility>

namespace qelt::grid {

// The context still belongs to the graphics context; callers must not destroy it.
cairo_t* cairo_of(wxDC& dc) {
    wxGraphicsContext* graphics = dc.GetGraphicsContext();
    return graphics ? static_cast<cairo_t*>(graphics->GetNativeContext()) : nullptr;
}

CCellClip::CCellClip(wxDC& dc, const wxRect& cell) : cairo_(cairo_of(dc)) {
    if (!cairo_) {
        clipper_.emplace(dc, cell);
        return;
    }
    // A cairo clip can only shrink, so the destructor undoes it by restoring this saved state.
    cairo_save(cairo_);
    cairo_rectangle(cairo_, cell.x, cell.y, cell.width, cell.height);
    cairo_clip(cairo_);
}

CCellClip::~CCellClip() {
    if (cairo_)
        cairo_restore(cairo_);
}

// Takes over the caller's reference, which the destructor releases.
CKeptPicture::CKeptPicture(cairo_surface_t* image) : image_(image) {}

CKeptPicture::~CKeptPicture() {
    drop_copy();
    if (image_)
        cairo_surface_destroy(image_);
}

CKeptPicture::CKeptPicture(CKeptPicture&& other) noexcept
    : image_(std::exchange(other.image_, nullptr)), copy_(std::exchange(other.copy_, nullptr)),
      device_(std::exchange(other.device_, nullptr)) {}

// Swapping hands the old surfaces to the other object, whose destructor releases them.
CKeptPicture& CKeptPicture::operator=(CKeptPicture&& other) noexcept {
    std::swap(image_, other.image_);
    std::swap(copy_, other.copy_);
    std::swap(device_, other.device_);
    return *this;
}

void CKeptPicture::drop_copy() {
    if (copy_)
        cairo_surface_destroy(std::exchange(copy_, nullptr));
    if (device_)
        cairo_device_destroy(std::exchange(device_, nullptr));
}

// The result stays owned by this object, and a copy lasts only until the next one replaces it.
cairo_surface_t* CKeptPicture::surface_for(cairo_t* cairo) {
    cairo_surface_t* target = cairo_get_target(cairo);
    cairo_device_t* device = cairo_surface_get_device(target);
    double scale_x = 1;
    double scale_y = 1;
    cairo_surface_get_device_scale(target, &scale_x, &scale_y);
    if (!device || scale_x != 1 || scale_y != 1)
        return image_;
    // The held reference keeps the old device alive, so a new device cannot share its address and
    // match by mistake.
    if (copy_ && device == device_)
        return copy_;
    drop_copy();
    copy_ = cairo_surface_create_similar(target, cairo_surface_get_content(image_), cairo_image_surface_get_width(image_),
                                         cairo_image_surface_get_height(image_));
    cairo_t* copying = cairo_create(copy_);
    // Copies pixels with their alpha instead of blending them.
    cairo_set_operator(copying, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(copying, image_, 0, 0);
    cairo_paint(copying);
    cairo_destroy(copying);
    device_ = cairo_device_reference(device);
    return copy_;
}

void fill_rectangle(wxDC& dc, const wxRect& rect, const wxColour& color) {
    cairo_t* cairo = cairo_of(dc);
    if (!cairo) {
        // Without this the rectangle would get an outline.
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
