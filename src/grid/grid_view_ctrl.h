#pragma once
// The grid window every list view stands on: a header over a scrolling body, painting the rows
// that are on screen and handing keys, clicks, wheel and scroll bars to its model.

#include "grid/cairo_drawing.h"
#include "grid/cell_renderers.h"
#include "grid/dc_text_measurer.h"
#include "grid/grid_body.h"
#include "grid/grid_header_ctrl.h"
#include "grid/grid_keys.h"
#include "grid/grid_model.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/window.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qelt::grid {

enum GRID_LINES : std::uint32_t {
    GRID_LINES_HORIZONTAL = 1,
    GRID_LINES_VERTICAL = 2,
    GRID_LINES_DOTTED = 4,
};

class CGridViewCtrl : public wxWindow {
public:
    CGridViewCtrl(wxWindow* parent, std::unique_ptr<CGridModel> model = std::make_unique<CGridModel>());

    CGridModel& model() { return *model_; }
    CGridHeaderCtrl& header() { return *header_; }
    CGridContentViewCtrl& body() { return *body_; }

    // The sections and bindings of a view; the model measures rows once a binding wraps its text.
    void add_sections(const std::vector<CHeaderSection>& sections);
    void set_columns(const std::vector<CGridColumn>& bindings);
    // The cell font (the header keeps its own).
    void set_font(const wxFont& font);
    // A column whose cells are measured, painted and edited in a font of their own (a language's
    // text); cell margins and the smallest row follow the tallest of the fonts.
    void set_column_font(std::uint32_t id, const wxFont& font);
    // The font a column's cells are painted in, and what lays their text out.
    const wxFont& cell_font(std::uint32_t id) const;
    const CDcTextMeasurer& measurer_of(std::uint32_t id) const;
    // After the rows changed: heights measured again, scroll bars updated, body repainted.
    void refresh_rows();
    void invalidate_body();
    // Paints the rows that meet rect (body coordinates) onto dc; the body paints through it.
    void paint_rows(wxDC& dc, const wxRect& rect);
    // The same where nothing shows (see paint_unseen): a later paint of those rows, the first
    // show of a hidden grid among them, finds their glyphs made.
    void paint_rows_unseen(const wxRect& rect);

    // A view's own cell painter; false leaves the cell to the grid.
    std::function<bool(wxDC& dc, int row, int position, std::uint32_t id, const wxRect& rect)> draw_cell;
    // A double click on the current row of a read-only grid.
    std::function<void(int row)> activate_row;

    std::uint32_t grid_lines = GRID_LINES_HORIZONTAL | GRID_LINES_VERTICAL | GRID_LINES_DOTTED;
    bool show_focus_rect = true;
    // The selection band covers this many visible columns from the left; 0 covers the whole row.
    int band_columns = 0;
    wxColour back_color;
    wxColour select_color;
    wxColour highlight_color;
    wxColour highlight_text_color;

    // The column-resize tracking line, -1 while none is shown.
    int tracking_line_x() const { return tracking_x_; }

protected:
    // Scroll bars asked for while frozen are handed to the toolkit once, here.
    void DoThaw() override;
    virtual void handle_key(wxKeyEvent& event);
    // Tab takes the keyboard on to the window's next control (Shift+Tab: the one before).
    void leave_by_tab(bool backward);
    virtual void handle_char(wxKeyEvent& event) { event.Skip(); }
    virtual void handle_left_down(wxMouseEvent& event);
    virtual void handle_double_click(wxMouseEvent& event);
    virtual void handle_set_focus() {}
    // Paints one cell: the view's painter, else the cell's text.
    virtual void paint_cell(wxDC& dc, std::size_t row, int position, std::uint32_t id, const wxRect& rect);
    void draw_cell_text(wxDC& dc, std::size_t row, std::uint32_t id, const wxRect& rect);
    // The value a rich-text or styled-text cell is measured and painted from.
    virtual std::optional<CELL_VALUE> special_cell_value(const CGridColumn& column, std::size_t row);

    std::unique_ptr<CGridModel> model_;
    CGridHeaderCtrl* header_;
    CGridContentViewCtrl* body_;
    wxFont font_;

private:
    void bind_model_hooks();
    void on_size(wxSizeEvent& event);
    void layout_children();
    void apply_scroll_bars();
    bool scroll_bars_shown_as(const SCROLL_BAR& vertical, const SCROLL_BAR& horizontal, bool disabled_shown) const;
    void on_scroll(wxScrollWinEvent& event);
    void on_mouse(wxMouseEvent& event);
    // Rows under the selection band: the selected rows, or the current row.
    bool is_banded(std::size_t row) const;
    void draw_selection_background(wxDC& dc, const PAINT_RANGE& range);
    void draw_cells(wxDC& dc, const PAINT_RANGE& range);
    void draw_focus(wxDC& dc, const PAINT_RANGE& range);
    // The theme's focus rectangle of a row of the size over a clear ground, drawn now unless kept.
    struct FOCUS_PICTURE {
        wxSize size;
        double scale = 1;
        wxBitmap bitmap;
        std::optional<CKeptPicture> picture;  // on a screen of one pixel a point
    };
    FOCUS_PICTURE& focus_picture(const wxSize& size, double scale);
    void draw_grid_lines(wxDC& dc, const PAINT_RANGE& range);
    CKeptPicture& dot_picture();
    void redraw_rows(int row, int other_row);
    std::optional<int> measure_special_cell(const CGridColumn& column, std::size_t row, int width);
    void apply_font_metrics();
    void load_special_cell(const CGridColumn& column, std::size_t row);

    // Rows are measured on a memory DC with the cell font, painted on the body's.
    wxBitmap measure_bitmap_;
    wxMemoryDC measure_dc_;
    std::unique_ptr<CDcTextMeasurer> measurer_;
    struct OWN_COLUMN_FONT {
        wxFont font;
        std::unique_ptr<CDcTextMeasurer> measurer;
    };
    std::map<std::uint32_t, OWN_COLUMN_FONT> column_fonts_;
    std::unique_ptr<CScintillaRenderer> styled_renderer_;
    std::unique_ptr<CRichTextRenderer> rich_renderer_;
    std::optional<CKeptPicture> dot_picture_;
    // The focus rectangles of the current row at the sizes it had lately, the latest last.
    std::vector<FOCUS_PICTURE> focus_pictures_;
    // The bars as last handed to the toolkit, with the thumb positions it took.
    struct SHOWN_SCROLL_BARS {
        SCROLL_BAR vertical;
        SCROLL_BAR horizontal;
        bool disabled_shown = false;
        int vertical_position = 0;
        int horizontal_position = 0;
    };
    std::optional<SHOWN_SCROLL_BARS> shown_bars_;
    bool scroll_bars_pending_ = false;
    int tracking_x_ = -1;
    bool laying_out_ = false;
};

// The interface font for a grid's cells, and for its source and target columns the fonts chosen
// for the two languages.
void set_language_fonts(CGridViewCtrl& grid, std::uint32_t source_column, std::uint16_t source_language,
                        std::uint32_t target_column, std::uint16_t target_language);

}  // namespace qelt::grid
