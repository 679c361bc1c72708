#include "searchview/kept_sash_splitter.h"

#include <wx/dcmemory.h>
#include <wx/renderer.h>

namespace qelt {

CKeptSashSplitter::CKeptSashSplitter(wxWindow* parent)
    : wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3DSASH) {
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
        sash_ = wxBitmap();
        event.Skip();
    });
}

void CKeptSashSplitter::DrawSash(wxDC& dc) {
    // Before the window is on screen the theme draws nothing, which must not be kept.
    if (!IsShownOnScreen() || !IsSplit() || GetSashPosition() == 0 || HasFlag(wxSP_3DBORDER) ||
        HasFlag(wxSP_NOSASH))
        return wxSplitterWindow::DrawSash(dc);
    const bool vertical = GetSplitMode() == wxSPLIT_VERTICAL;
    const wxSize client = GetClientSize();
    const wxSize size = vertical ? wxSize(GetSashSize(), client.y) : wxSize(client.x, GetSashSize());
    if (size.x <= 0 || size.y <= 0)
        return;
    const double scale = dc.GetContentScaleFactor();
    if (!sash_.IsOk() || sash_.GetLogicalSize() != size || sash_.GetScaleFactor() != scale || sash_hot_ != m_isHot) {
        // Drawn at the picture's start on a clear picture of the sash's size; the theme draws a
        // sash the same wherever it lies.
        sash_.CreateWithDIPSize(size, scale, 32);
        wxMemoryDC sash_dc(sash_);
        sash_dc.SetBackground(wxBrush(wxColour(0, 0, 0, wxALPHA_TRANSPARENT)));
        sash_dc.Clear();
        wxRendererNative::Get().DrawSplitterSash(this, sash_dc, size, 0, vertical ? wxVERTICAL : wxHORIZONTAL,
                                                 m_isHot ? static_cast<int>(wxCONTROL_CURRENT) : 0);
        sash_hot_ = m_isHot;
    }
    dc.DrawBitmap(sash_, vertical ? GetSashPosition() : 0, vertical ? 0 : GetSashPosition(), true);
}

}  // namespace qelt
