#pragma once
// A window divided into two panes by a bar the user drags. The bar keeps its share of the pane
// area when the window is resized; the share starts from a percentage of the window-layout table
// and is what "保存布局" writes back.

#include <memory>
#include <string_view>

#include <wx/eventfilter.h>
#include <wx/splitter.h>

#include "projectview/layout_keeper.h"
#include "projectview/panel_layout.h"

namespace qelt {

// The stored percentage of a splitter in the process's window-layout table, clamped to 0..100;
// the default without a table, a key or a value.
int stored_splitter_percent(const SPLITTER_LAYOUT& layout);

class CSplitterWindowImpl : public wxSplitterWindow, public CLayoutKeeper {
public:
    // A vertical bar puts the panes side by side, a horizontal one above each other.
    enum class BAR { vertical, horizontal };

    // A splitter whose share is kept under the layout's key (read from the table here); without
    // a key the share is the layout's default and is not kept.
    CSplitterWindowImpl(wxWindow* parent, BAR bar, const SPLITTER_LAYOUT& layout);
    // A splitter with a fixed share that the layout does not keep.
    CSplitterWindowImpl(wxWindow* parent, BAR bar, int percent);

    // Shows both panes (children of this window) with the bar at its share.
    void set_panes(wxWindow* first, wxWindow* second);
    // Shows only this pane; the share stays for a later set_panes.
    void set_single_pane(wxWindow* pane);

    // The extent of both panes together: the client width or height less the bar.
    int pane_area() const;
    // The first pane's share as the layout saves it: -1 while the window shows one pane or has no
    // pane area.
    int percent_to_save() const;
    // The key the share is kept under; empty for a fixed share.
    std::string_view layout_key() const { return layout_key_; }
    std::optional<int> layout_value(std::string_view key) const override;
    ~CSplitterWindowImpl() override;

private:
    // While the user drags the bar, Escape puts it back, Enter keeps it where it is and the arrow
    // keys across the bar move it by 10 pixels. The keys go to whichever window has the keyboard,
    // so a filter of the application sees them.
    class CDragKeys final : public wxEventFilter {
    public:
        explicit CDragKeys(CSplitterWindowImpl& splitter);
        ~CDragKeys() override;
        int FilterEvent(wxEvent& event) override;

    private:
        CSplitterWindowImpl& splitter_;
    };

    CSplitterWindowImpl(wxWindow* parent, BAR bar, std::string_view key, int percent);
    void on_size(wxSizeEvent& event);
    void on_paint(wxPaintEvent& event);
    void on_bar_moved(wxSplitterEvent& event);
    void on_bar_double_click(wxSplitterEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_drag_over(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    // Ends the drag from the keyboard: the bar back at its start, or kept as a release keeps it.
    void end_drag_by_key(bool keep);
    // The arrow keys' step of the dragged bar: as if the pointer dragging it had moved by step.
    void move_dragged_bar(int step);
    // A new theme, font or resolution may change the bar and the edge the panes keep: both are
    // read again and the bar is placed from its share again.
    void reread_system_settings();
    int bar_position_for_share() const;
    int min_pane_size() const;

    BAR bar_;
    std::string_view layout_key_;
    int proportion_;
    std::unique_ptr<CDragKeys> drag_keys_;
};

}  // namespace qelt
