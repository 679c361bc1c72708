#pragma once
// The program's main window.

#include <wx/frame.h>

namespace qelt::app {

// The program's name as the user sees it in titles and messages.
inline constexpr const char* kProgramName = "OrvaneCAT";

class CMainFrame : public wxFrame {
public:
    CMainFrame();
};

}  // namespace qelt::app
