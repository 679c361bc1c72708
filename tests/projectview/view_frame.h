#pragma once
// A project view shown in a frame of its own, as the main window shows it.

#include <wx/frame.h>
#include <wx/sizer.h>

#include "projectview/view.h"
#include "testing/ui.h"

namespace qelt::testing {

// Makes the view's window in a new shown frame and lets the toolkit lay it out; the caller
// destroys the frame.
inline wxFrame* show_in_frame(CView& view, wxSize size) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "project", wxDefaultPosition, size);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view.create_window(frame), 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    pump_events();
    return frame;
}

}  // namespace qelt::testing
