#pragma once
// Window-less renderers of the grid's styled cells. Both lay their text out with the grid's own
// text layout, so a cell measures exactly what it paints: the styled-text renderer shows plain
// text wrapped by words with tabs at four characters, the rich-text renderer shows the styled
// runs of a cell's RTF document.

#include "grid/dc_text_measurer.h"
#include "grid/grid_geometry.h"
#include "grid/recent_cache.h"
#include "grid/rtf_reader.h"
#include "grid/text_layout.h"

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/font.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelt::grid {

// The vertical resolution of the screen in dots per inch.
int screen_dpi();
// The character height in pixels of a font on the screen: its point size at the screen's resolution.
int font_pixel_height(const wxFont& font);

// The size of a font in hundredths of a point for a font of the given pixel height on a screen
// of the given resolution.
int point_hundredths(int pixel_height, int dpi);
// The character height of rich text in twips (twentieths of a point): the font's height in
// whole points, rounded to the nearest, times twenty.
int rich_text_twips(int pixel_height, int dpi);
// The size a rich-text document gives a font of the given pixel height, in half points.
int rtf_half_points(int pixel_height, int dpi);
// The font rich text is measured and painted in: the font at its size in whole points.
wxFont rich_text_font(const wxFont& font);

class CScintillaRenderer {
public:
    CScintillaRenderer();

    void set_font(const wxFont& font);
    void set_text(std::string_view utf8);
    void set_wide_text(std::u16string_view text);
    void set_text_color(const wxColour& color) { text_color_ = color; }
    void set_back_color(const wxColour& color) { back_color_ = color; }
    // The height of the text laid out at width; wrap 1 wraps by words, 0 does not, a negative
    // value keeps the last mode.
    int measure_height(int width, int wrap);
    int get_line_height();
    // Paints the text into the rectangle (background first) and returns its laid-out height.
    int draw(wxDC& dc, const GRID_RECT& rect, int wrap);

    const wxFont& font() const { return font_; }
    int size_hundredths() const { return size_hundredths_; }

private:
    void apply_wrap(int wrap) {
        if (wrap >= 0)
            wrap_ = wrap != 0;
    }
    // The text laid out at the width in the current wrap mode, kept by the measurer: a row's
    // height, its painting and the next measuring of the same text (rows move as cells shift)
    // share one layout, which is also what makes the painted text exactly the measured one.
    std::shared_ptr<const SHAPED_LAYOUT> layout_at(int width) const;

    wxBitmap measure_bitmap_;
    wxMemoryDC measure_dc_;
    wxFont font_;
    // Measures and paints in the font: a text laid out to find a row's height paints from the
    // same layout and glyphs, and a repainted page is not laid out again.
    std::unique_ptr<CDcTextMeasurer> measurer_;
    int size_hundredths_ = 0;
    std::u16string text_;
    wxColour text_color_;
    wxColour back_color_;
    bool wrap_ = false;
};

// Cells are read and laid out once: each RTF text met lately is kept read, with its layouts at
// the last few widths in the current font, so that a row measured for its height paints from the
// same layout and a page that comes back lays nothing out again.
class CRichTextRenderer {
public:
    CRichTextRenderer();

    // The default character format from the font: its face, its size in twips, the button-text
    // colour. False for a font that is not valid.
    bool set_font(const wxFont& font);
    void set_rtf_text(std::string_view rtf);
    // Sets the rectangle's bottom to its top plus the height of the text at the rectangle's width.
    void measure(GRID_RECT& rect);
    void draw(wxDC& dc, const GRID_RECT& rect);

    int height_twips() const { return height_twips_; }
    const STYLED_TEXT& text() const { return cell_->text; }
    // How many RTF texts are kept read.
    std::size_t kept_cells() const { return cells_.size(); }

private:
    struct RICH_CELL {
        STYLED_TEXT text;
        std::vector<std::uint8_t> styles;
        std::vector<wxColour> run_colors;
        std::vector<int> unit_colors;  // an index into run_colors, -1 for the default colour
        unsigned font_generation = 0;  // of the layouts
        std::vector<std::pair<int, TEXT_LAYOUT>> layouts;  // by width, the newest last
    };
    static RICH_CELL read_cell(std::string_view rtf);
    const TEXT_LAYOUT& layout_at(int width);

    wxFont font_;
    int height_twips_ = 0;
    wxColour color_;
    std::unique_ptr<CDcTextMeasurer> measurer_;
    unsigned font_generation_ = 0;
    CRecentCache<char, RICH_CELL> cells_;
    RICH_CELL* cell_ = nullptr;
};

}  // namespace qelt::grid
