// The splitters of the quality-check window draw their sash from a kept picture: it must be what
// the theme draws in its place, as the sash moves, the window resizes and the pointer hovers.

#include "searchview/kept_sash_splitter.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/renderer.h>

#include <functional>

#include "testing/cell_ink.h"
#include "testing/ui.h"

namespace qelt {
namespace {

// DrawSash and m_isHot are protected in wxSplitterWindow. Opening them up lets the test draw into
// its own DC and set the hover state without moving a real pointer.
class CShownSashSplitter final : public CKeptSashSplitter {
public:
    using CKeptSashSplitter::CKeptSashSplitter;
    using CKeptSashSplitter::DrawSash;
    void set_hot(bool hot) { m_isHot = hot; }
    bool hot() const { return m_isHot; }
};

// The splitter's whole client area drawn over a plain colour.
wxImage drawn(wxWindow& window, const std::function<void(wxDC& dc)>& draw) {
    wxBitmap bitmap(window.GetClientSize(), 24);
    {
        // The block ends the DC before the conversion: a bitmap should not be read while it is
        // still selected into a memory DC.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(200, 120, 40)));
        dc.Clear();
        draw(dc);
    }
    return bitmap.ConvertToImage();
}

TEST(KeptSashSplitterTest, DrawsWhatTheThemeDrawsInItsPlace) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "sash", wxDefaultPosition, wxSize(600, 400));
    for (const wxSplitMode mode : {wxSPLIT_VERTICAL, wxSPLIT_HORIZONTAL}) {
        SCOPED_TRACE(mode == wxSPLIT_VERTICAL ? "side by side" : "one above the other");
        auto* splitter = new CShownSashSplitter(frame);
        if (mode == wxSPLIT_VERTICAL)
            splitter->SplitVertically(new wxPanel(splitter), new wxPanel(splitter), 150);
        else
            splitter->SplitHorizontally(new wxPanel(splitter), new wxPanel(splitter), 150);
        frame->SetClientSize(600, 400);
        // In the second round the frame already has this size, so the splitter is sized directly
        // instead of relying on a resize event.
        splitter->SetSize(frame->GetClientSize());
        frame->Show();
        testing::pump_events();
        // The background with nothing drawn on it. Without it, a sash that neither side painted
        // would pass as a match.
        const wxImage plain = drawn(*splitter, [](wxDC&) {});
        // Each step changes what the kept picture was drawn for.
        const struct {
            const char* what;
            std::function<void()> change;
        } steps[] = {
            {"first paint", [] {}},
            {"sash moved", [&] { splitter->SetSashPosition(220); }},
            {"pointer over the sash", [&] { splitter->set_hot(true); }},
            {"pointer gone", [&] { splitter->set_hot(false); }},
            {"window resized", [&] { splitter->SetSize(500, 300); }},
        };
        for (const auto& [what, change] : steps) {
            SCOPED_TRACE(what);
            change();
            testing::pump_events();
            // Drawn afresh after each change from the splitter's current size, sash position and
            // hover state. A kept picture that was not renewed would differ from it.
            const wxImage theme = drawn(*splitter, [&](wxDC& dc) {
                wxRendererNative::Get().DrawSplitterSash(splitter, dc, splitter->GetClientSize(),
                                                         splitter->GetSashPosition(),
                                                         mode == wxSPLIT_VERTICAL ? wxVERTICAL : wxHORIZONTAL,
                                                         splitter->hot() ? static_cast<int>(wxCONTROL_CURRENT) : 0);
            });
            EXPECT_FALSE(testing::same_pixels(theme, plain));
            EXPECT_TRUE(testing::same_pixels(drawn(*splitter, [&](wxDC& dc) { splitter->DrawSash(dc); }), theme));
        }
        // Empties the frame for the splitter of the other orientation.
        splitter->Destroy();
    }
    frame->Destroy();
    testing::pump_events();
}

}  // namespace
}  // namespace qelt
