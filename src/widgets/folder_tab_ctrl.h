#pragma once
// The strip of folder tabs along the bottom of a side panel. It draws the tabs in the system's
// button colours with the tab under the mouse highlighted, selects a tab on a click and tells
// its parent before (the parent may veto) and after the selection changes.

#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/control.h>

namespace qelt {

wxDECLARE_EVENT(EVT_FOLDER_TAB_CHANGING, wxBookCtrlEvent);
wxDECLARE_EVENT(EVT_FOLDER_TAB_CHANGED, wxBookCtrlEvent);

class CFolderTabCtrl : public wxControl {
public:
    explicit CFolderTabCtrl(wxWindow* parent);

    // Appends a tab; the first one becomes the selected tab. Returns its index.
    int add_tab(const wxString& text);
    int tab_count() const { return static_cast<int>(tabs_.size()); }
    wxString tab_text(int index) const { return tabs_.at(index).text; }
    // -1 before the first tab.
    int selection() const { return selection_; }
    int hot_tab() const { return hot_; }
    // Selects a tab as a click does, with both notices; false when the index is out of range or
    // the parent vetoed the change. Selecting the selected tab changes nothing and is true.
    bool select(int index);
    // The tab's rectangle in the strip's client area.
    wxRect tab_rect(int index) const;
    // The tab at a point of the client area, -1 for none.
    int hit_test(wxPoint point) const;
    // The height of a line of the strip's text. Tabs are measured on the screen, which takes up a
    // new desktop font or resolution at once; the strip's own window does so only when it is next
    // laid out, after the desktop's notice has gone round.
    int line_height() const;
    // The keyboard stays with the pages: a click on the strip never takes it.
    bool AcceptsFocus() const override { return false; }

private:
    struct TAB {
        wxString text;
        int width = 0;
    };

    // A tab is as wide as its text in the strip's font, which follows the desktop's.
    int tab_width(const wxString& text) const;
    void on_paint(wxPaintEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_leave(wxMouseEvent& event);
    void set_hot(int index);
    void draw_tab(wxDC& dc, int index) const;
    bool notify(wxEventType type, int old_selection, int new_selection);

    std::vector<TAB> tabs_;
    int selection_ = -1;
    int hot_ = -1;
};

}  // namespace qelt
