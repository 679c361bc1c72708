#pragma once
// The windows a run opens stand over the window active at the time, else over the owner.

#include <wx/window.h>

namespace qelt {

inline wxWindow* parent_of_run(wxWindow* owner) {
    wxWindow* active = wxGetActiveWindow();
    return active != nullptr ? active : owner;
}

}  // namespace qelt
