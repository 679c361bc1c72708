/*
 * Shapes, measures, lays out and paints cell text in a font and its bold twin. Layout calls back
 * into measure, which shapes through a cache, so the glyphs that gave the widths are at hand for
 * painting. A second cache keeps whole layouts together with their glyphs. Both draw_text_layout
 * overloads share one line painter and differ only in where it gets the glyphs of a piece. The
 * const methods change the caches and a shared key buffer, so one measurer must not serve two
 * threads at once.
 */
#include "grid/dc_text_measurer.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <utility>

namespace qelt::grid {
namespace {

// A memory DC of the screen, for as long as a measurer is being made on it.
class CScreenMemoryDc {
public:
    CScreenMemoryDc() { dc_.SelectObject(bitmap_); }
    wxDC& dc() { return dc_; }

private:
    // Declared before the DC so that it is destroyed after it; the DC has it selected to the end.
    wxBitmap bitmap_{1, 1};
    wxMemoryDC dc_;
};

}  // namespace

// The temporary DC lives until the delegated constructor has returned.
CDcTextMeasurer::CDcTextMeasurer(const wxFont& font) : CDcTextMeasurer(CScreenMemoryDc().dc(), font) {}

CDcTextMeasurer::CDcTextMeasurer(wxDC& dc, const wxFont& font)
    : regular_(dc, font), bold_(dc, font.Bold()) {
    const wxFont previous = dc.GetFont();
    dc.SetFont(font);
    line_height_ = dc.GetCharHeight();
    dc.SetFont(font.Bold());
    // The taller of the two fonts sets the height, so a line mixing regular and bold fits: 15 and
    // 16 give 16.
    line_height_ = std::max(line_height_, dc.GetCharHeight());
    // Puts the caller's font back; a DC that had no valid font is left with the regular one.
    dc.SetFont(previous.IsOk() ? previous : font);
}

void CDcTextMeasurer::measure(std::u16string_view text, std::uint8_t style, std::vector<int>& advances) const {
    advances = shaped(text, style)->advances();
}

std::shared_ptr<const CShapedText> CDcTextMeasurer::shaped(std::u16string_view text, std::uint8_t style) const {
    std::u16string key(text);
    // The style is always the last unit, so "ab" in regular and in bold have different keys of the
    // same length. Any style other than 1 is shaped as regular.
    key.push_back(static_cast<char16_t>(style));
    if (const auto* found = recent_.find(key))
        return *found;
    return recent_.insert(key, std::make_shared<const CShapedText>((style == 1 ? bold_ : regular_).shape(text)));
}

std::shared_ptr<const SHAPED_LAYOUT> CDcTextMeasurer::shaped_layout(std::u16string_view text, int width,
                                                                    bool wrap) const {
    // Without wrapping the width changes nothing, and one layout serves every width.
    if (!wrap || width < 1)
        width = 0;
    key_.assign(text);
    // The width takes two 16-bit units, low half first: 300 becomes 300 and 0, 70000 becomes 4464
    // and 1.
    key_.push_back(static_cast<char16_t>(width & 0xFFFF));
    key_.push_back(static_cast<char16_t>(static_cast<unsigned>(width) >> 16));
    if (const auto* found = layouts_.find(key_))
        return *found;
    auto made = std::make_shared<SHAPED_LAYOUT>();
    // Measuring goes through shaped, which builds a key of its own, so key_ still holds this text
    // and width at the insert below.
    made->layout = layout_text(text, {}, width, wrap, *this);
    made->shaped = shaped(text, 0);
    return layouts_.insert(key_, std::move(made));
}

std::shared_ptr<const TEXT_LAYOUT> CDcTextMeasurer::layout(std::u16string_view text, int width, bool wrap) const {
    std::shared_ptr<const SHAPED_LAYOUT> laid_out = shaped_layout(text, width, wrap);
    const TEXT_LAYOUT* layout = &laid_out->layout;
    // The result points at the layout member but shares ownership of the whole SHAPED_LAYOUT, so
    // it stays valid after the cache drops the entry.
    return {std::move(laid_out), layout};
}

namespace {

// The stretch of one style around a unit, as the layout measured it.
std::pair<std::size_t, std::size_t> style_run(const std::vector<std::uint8_t>& styles, std::size_t size,
                                              std::size_t unit) {
    // Without styles the whole text is one run. With styles 0, 0, 1, 1, 0, unit 3 gives start 2
    // and end 4, the end excluded.
    if (styles.empty())
        return {0, size};
    std::size_t start = unit;
    while (start > 0 && styles[start - 1] == styles[unit])
        --start;
    std::size_t end = unit + 1;
    while (end < size && styles[end] == styles[unit])
        ++end;
    return {start, end};
}

// Paints the lines piece by piece, in the colour of each unit or else the normal one;
// shaped_run(unit) gives the glyphs of the stretch of one style around a unit and where that
// stretch starts. The colours go to the glyphs, never to the DC: a new text colour on the DC
// makes it build its font again.
template <typename SHAPED_RUN>
void draw_lines(wxDC& dc, std::u16string_view text, const TEXT_LAYOUT& layout, int x, int y,
                const std::vector<std::uint8_t>& styles, const wxColour& normal, const UNIT_COLOR& color,
                TEXT_ALIGN align, int box_width, const SHAPED_RUN& shaped_run) {
    const auto style_of = [&](std::size_t i) { return styles.empty() ? 0 : styles[i]; };
    const auto color_of = [&](std::size_t i) -> const wxColour* { return color ? color(i) : nullptr; };
    int line_top = y;
    for (const TEXT_LINE& line : layout.lines) {
        int line_x = x;
        // In a box 100 wide, a line of 60 moves by 40 when right-aligned and by 20 when centred;
        // left alignment ignores box_width.
        if (align == TEXT_ALIGN::right)
            line_x += box_width - line.width;
        else if (align == TEXT_ALIGN::center)
            line_x += (box_width - line.width) / 2;
        std::size_t start = line.start;
        while (start < line.end) {
            if (text[start] == u'\t') {
                ++start;
                continue;
            }
            std::size_t end = start + 1;
            // Colours are compared by pointer, so equal colours stored at two addresses make two
            // pieces.
            while (end < line.end && text[end] != u'\t' && style_of(end) == style_of(start) &&
                   color_of(end) == color_of(start))
                ++end;
            const wxColour* piece_color = color_of(start);
            const auto [shaped, run_start] = shaped_run(start);
            // Glyph offsets count from the start of the shaped run, and the positions are shifted
            // to match: for a run starting at 5, the piece 7 to 9 is passed as 2 to 4, with
            // positions from x[5] on.
            shaped.paint(dc, start - run_start, end - run_start, line_x, layout.x.data() + run_start, line_top,
                         piece_color ? *piece_color : normal);
            start = end;
        }
        line_top += layout.line_height;
    }
}

}  // namespace

void draw_text_layout(wxDC& dc, std::u16string_view text, const TEXT_LAYOUT& layout, int x, int y,
                      const std::vector<std::uint8_t>& styles, const CDcTextMeasurer& measurer,
                      const wxColour& normal, const UNIT_COLOR& color, TEXT_ALIGN align, int box_width) {
    // Lives outside the lambda because the lambda returns a reference to the glyphs; this keeps
    // them alive while the piece is painted, until the next one replaces them.
    std::shared_ptr<const CShapedText> shaped;
    draw_lines(dc, text, layout, x, y, styles, normal, color, align, box_width, [&](std::size_t unit) {
        const auto [run_start, run_end] = style_run(styles, text.size(), unit);
        shaped = measurer.shaped(text.substr(run_start, run_end - run_start), styles.empty() ? 0 : styles[unit]);
        return std::pair<const CShapedText&, std::size_t>(*shaped, run_start);
    });
}

void draw_text_layout(wxDC& dc, std::u16string_view text, const SHAPED_LAYOUT& layout, int x, int y,
                      const wxColour& color, TEXT_ALIGN align, int box_width) {
    // With no styles and no unit colours, pieces break only at tabs and line ends. The text must
    // be the one the layout was made from, since its units index the stored glyphs.
    draw_lines(dc, text, layout.layout, x, y, {}, color, {}, align, box_width, [&](std::size_t) {
        return std::pair<const CShapedText&, std::size_t>(*layout.shaped, 0);
    });
}

}  // namespace qelt::grid
