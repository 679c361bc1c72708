#pragma once
// The check boxes of list cells. The desktop's renderer draws each box anew and is slow enough
// that a page of boxes would keep the window from painting within a frame, so every size and
// state is drawn once, onto a transparent picture, and copied from then on.

#include <wx/gdicmn.h>

class wxDC;
class wxWindow;

namespace qelt::grid {

// Draws a check box filling `box` (in the dc's coordinates), as the renderer draws it for the window.
void draw_cell_check_box(wxWindow& window, wxDC& dc, const wxRect& box, bool checked);

}  // namespace qelt::grid
