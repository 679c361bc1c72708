/*
 * Makes a bare panel with a themed border, owned by its parent.
 */
#include "editor/empty_pane.h"

#include <wx/panel.h>

namespace qelt {

wxWindow* make_empty_pane(wxWindow* parent) {
    return new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_THEME | wxCLIP_CHILDREN);
}

}  // namespace qelt
