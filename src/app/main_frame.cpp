#include "app/main_frame.h"

namespace qelt::app {

CMainFrame::CMainFrame()
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(kProgramName), wxDefaultPosition, wxSize(1024, 720)) {
    SetName("QELT_MainFrame");
}

}  // namespace qelt::app
