#pragma once
// Drawing on a device context's own cairo context: the toolkit's clip, fill and text-colour calls
// do work at each call (a clip built as a path in a context of its own, a font made again for a
// new text colour) that the cells of a repaint repeat by the hundred.

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/gdicmn.h>

#include <optional>

typedef struct _cairo cairo_t;
typedef struct _cairo_device cairo_device_t;
typedef struct _cairo_surface cairo_surface_t;

namespace qelt::grid {

// The DC's cairo context; null where it has none.
cairo_t* cairo_of(wxDC& dc);

// Clips the drawing to a rectangle while it lives: on the DC's cairo context a save, one
// rectangle and a restore; wxDCClipper asks for the clip box, clips, and at the end resets the
// clip and sets the box again, which at every cell of a repaint came to a sixth of its work, and
// the graphics context's own clip builds the rectangle as a path in a context of its own first,
// a twentieth of the work of opening a page of rows.
class CCellClip {
public:
    CCellClip(wxDC& dc, const wxRect& cell);
    ~CCellClip();
    CCellClip(const CCellClip&) = delete;
    CCellClip& operator=(const CCellClip&) = delete;

private:
    cairo_t* cairo_;
    std::optional<wxDCClipper> clipper_;
};

// A picture painted at every paint of a window (a pattern, a focus rectangle): kept as an image,
// and as a copy on the display of the target last painted on, which an image painted from memory
// was sent to again at every paint, six requests and its bytes.
class CKeptPicture {
public:
    explicit CKeptPicture(cairo_surface_t* image);  // takes the image
    ~CKeptPicture();
    CKeptPicture(CKeptPicture&& other) noexcept;
    CKeptPicture& operator=(CKeptPicture&& other) noexcept;

    // The picture for painting on the context's target at its own size: the copy on the target's
    // display, made now unless kept; the image itself for a target in memory or one whose pixels
    // are not the picture's (a scaled screen).
    cairo_surface_t* surface_for(cairo_t* cairo);

private:
    void drop_copy();

    cairo_surface_t* image_;
    cairo_surface_t* copy_ = nullptr;
    cairo_device_t* device_ = nullptr;  // the copy's, held
};

// Fills the rectangle with the colour, as the DC's rectangle with a solid brush and no pen does.
void fill_rectangle(wxDC& dc, const wxRect& rect, const wxColour& color);

}  // namespace qelt::grid
