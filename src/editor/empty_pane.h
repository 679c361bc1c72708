#pragma once
// The pane that stands where a view of the work panel will go (preview, term panel, side pages)
// until that view exists, so the layout around it is already the final one.

class wxWindow;

namespace qelt {

wxWindow* make_empty_pane(wxWindow* parent);

}  // namespace qelt
