#pragma once
// The text layout of the cells on a device context: measuring with the cell font (and its bold
// twin for styled runs) and painting a laid-out text line by line, so that what is measured is
// what is painted.

#include "grid/recent_cache.h"
#include "grid/shaped_text.h"
#include "grid/text_layout.h"

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/font.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::grid {

// A text laid out in the regular style, with the glyphs it paints from.
struct SHAPED_LAYOUT {
    TEXT_LAYOUT layout;
    std::shared_ptr<const CShapedText> shaped;
};

// Measures on one device context with one font (and its bold twin for styled runs). Texts
// shaped lately are remembered (a bounded number, the least recently used going first), and so
// are the texts laid out lately, since a row is laid out once to find its height and again at
// every paint of it.
class CDcTextMeasurer : public ITextMeasurer {
public:
    CDcTextMeasurer(wxDC& dc, const wxFont& font);
    // Measures as a memory DC of the screen does, for painters that keep their texts between paints.
    explicit CDcTextMeasurer(const wxFont& font);
    void measure(std::u16string_view text, std::uint8_t style, std::vector<int>& advances) const override;
    int line_height() const override { return line_height_; }
    std::shared_ptr<const TEXT_LAYOUT> layout(std::u16string_view text, int width, bool wrap) const override;
    // The text shaped in the style (0 regular, 1 bold), shaped now unless remembered.
    std::shared_ptr<const CShapedText> shaped(std::u16string_view text, std::uint8_t style) const;
    // The text laid out at the width in the regular style, laid out now unless remembered.
    std::shared_ptr<const SHAPED_LAYOUT> shaped_layout(std::u16string_view text, int width, bool wrap) const;
    // How many shaped texts are remembered.
    std::size_t remembered() const { return recent_.size(); }
    // How many layouts are remembered.
    std::size_t remembered_layouts() const { return layouts_.size(); }

private:
    CTextShaper regular_;
    CTextShaper bold_;
    int line_height_ = 0;
    // By the text with its style unit appended.
    mutable CRecentCache<char16_t, std::shared_ptr<const CShapedText>> recent_{2048};
    // By the text with its wrapping width appended as two units (0 for none); room for the cells
    // of a few pages in every column the measurer serves.
    mutable CRecentCache<char16_t, std::shared_ptr<const SHAPED_LAYOUT>> layouts_{1024};
    mutable std::u16string key_;  // reused, so that a lookup allocates nothing
};

// The colour of a unit when painting; the normal colour where it answers nothing.
using UNIT_COLOR = std::function<const wxColour*(std::size_t unit)>;

enum class TEXT_ALIGN { left, center, right };

// Paints a laid-out text, measured by the measurer, with its top-left corner at (x, y): pieces of
// one style and colour (the unit's, else the normal one) at the positions of the layout, tabs as
// gaps; each line aligned inside box_width.
void draw_text_layout(wxDC& dc, std::u16string_view text, const TEXT_LAYOUT& layout, int x, int y,
                      const std::vector<std::uint8_t>& styles, const CDcTextMeasurer& measurer,
                      const wxColour& normal, const UNIT_COLOR& color = {}, TEXT_ALIGN align = TEXT_ALIGN::left,
                      int box_width = 0);
// The same for a text of one style and colour, from the glyphs it was laid out with.
void draw_text_layout(wxDC& dc, std::u16string_view text, const SHAPED_LAYOUT& layout, int x, int y,
                      const wxColour& color, TEXT_ALIGN align = TEXT_ALIGN::left, int box_width = 0);

}  // namespace qelt::grid
