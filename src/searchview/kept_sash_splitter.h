#pragma once
// A splitter that draws its sash from a kept picture. The theme strokes the sash afresh at every
// paint that reaches it, and a click in the quality-check window repaints both of its splitters
// nearly whole, sashes included: the picture is drawn by the theme once for each size, scale and
// hover state, and again after a theme change.

#include <wx/bitmap.h>
#include <wx/splitter.h>

namespace qelt {

class CKeptSashSplitter : public wxSplitterWindow {
public:
    explicit CKeptSashSplitter(wxWindow* parent);

protected:
    void DrawSash(wxDC& dc) override;

private:
    wxBitmap sash_;
    bool sash_hot_ = false;
};

}  // namespace qelt
