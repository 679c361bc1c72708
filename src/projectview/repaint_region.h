#pragma once
// What a paint under way repaints, rectangle by rectangle: the toolkit hands a window only the
// box around it, which for a frame that repaints two tree rows and the work area spans every row
// between them and the bar beside the tree.

#include <wx/region.h>

class wxWindow;

namespace qelt {

// In the window's coordinates; the toolkit's box when the rectangles cannot be listed.
wxRegion repainted_region(const wxWindow& window);

}  // namespace qelt
