#pragma once
// Text shaped once by the font engine: the advance of each UTF-16 unit, for laying it out, and
// its glyphs, so that any stretch of it paints without being shaped again. Painting a wrapped
// cell line by line through the toolkit's text drawing shaped every line a second time, which
// cost more than measuring it.

#include <wx/dc.h>
#include <wx/font.h>

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

typedef struct _PangoContext PangoContext;
typedef struct _PangoFont PangoFont;

namespace qelt::grid {

class CShapedText {
public:
    CShapedText();
    ~CShapedText();
    CShapedText(CShapedText&&) noexcept;
    CShapedText& operator=(CShapedText&&) noexcept;

    // The advance of each unit in whole pixels; the second unit of a surrogate pair and the
    // later characters of a cluster advance 0.
    const std::vector<int>& advances() const { return advances_; }
    // The width of the whole text and the height of one line of it, in whole pixels, as the
    // toolkit measures the text.
    int width() const;
    int height() const;
    // Paints units [from, to) in the colour: the glyphs of each unit at x + unit_x[unit], the top
    // of the text at top.
    void paint(wxDC& dc, std::size_t from, std::size_t to, int x, const int* unit_x, int top,
               const wxColour& color) const;
    // Paints the whole text as one line in the DC's text colour, each unit after the one before it.
    void paint_line(wxDC& dc, int x, int top) const;

private:
    friend class CTextShaper;
    struct RUN;
    std::vector<int> advances_;
    std::vector<RUN> runs_;
    int ascent_ = 0;  // font units of the engine
    int descent_ = 0;
};

// The size, in the text engine's units (PANGO_SCALE a pixel), at which a font of `units` is
// shaped and drawn: the nearest, within two units, whose scale cairo normalises exactly, so that
// FreeType loads its glyphs without a transform.
double size_without_transform(double units);

// Shapes texts in one font as a device context would draw them, at size_without_transform.
class CTextShaper {
public:
    CTextShaper(wxDC& dc, const wxFont& font);
    ~CTextShaper();
    CTextShaper(const CTextShaper&) = delete;
    CTextShaper& operator=(const CTextShaper&) = delete;

    CShapedText shape(std::u16string_view text) const;

private:
    // Holds on to every font the engine chose: once the last shaped text that used a font went,
    // the engine dropped it and built it again for the next text, a frame's worth of work each
    // time a generation of remembered texts was let go.
    void keep_font(PangoFont* font) const;

    PangoContext* context_ = nullptr;
    mutable std::vector<PangoFont*> fonts_;
};

}  // namespace qelt::grid
