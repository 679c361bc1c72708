#pragma once
// The bitmap a window benchmark paints on stands for the window's buffer, which the toolkit has, and
// has painted, before a step of the program paints: touched once before the timing, so that the first
// timed step does not wait for the kernel to give it the bitmap's memory (5.8 MB for a 1600 x 900 body,
// 2.5 ms of page faults).

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dcmemory.h>

namespace qelt::bench {

inline void touch_canvas(wxBitmap& canvas) {
    wxMemoryDC dc(canvas);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
}

}  // namespace qelt::bench
