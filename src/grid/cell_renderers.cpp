/*
 * Converts font sizes between pixels, points, twips and half points, and renders plain and rich
 * text cells without a window. Each renderer is given a font and a text, then measures and paints
 * through one private layout lookup, so both use the same layout at a given width. Plain text
 * relies on its measurer to keep layouts; rich text keeps parsed documents in a cache of its own,
 * their layouts beside them, and drops those layouts once the font generation has moved on.
 * Changing the font replaces the measurer but leaves the current text in place.
 */
#include "grid/cell_renderers.h"

#include "grid/cairo_drawing.h"
#include "grid/dc_text_measurer.h"
#include "grid/wx_text.h"
#include "textcore/utf8.h"

#include <wx/dcscreen.h>
#include <wx/settings.h>

#include <cmath>
#include <cstdlib>

namespace qelt::grid {
namespace {

// a × b / c rounded half away from zero.
int mul_div(int a, int b, int c) {
    // The product is taken in double, so a large a × b cannot overflow int.
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

// Room for the rows of a page and of the last page in every column a renderer serves; past it
// texts scrolled away long ago are not kept.
constexpr std::size_t kMaxLayouts = 1024;

}  // namespace

int screen_dpi() {
    return wxScreenDC().GetPPI().GetHeight();
}

int font_pixel_height(const wxFont& font) {
    return static_cast<int>(std::lround(font.GetFractionalPointSize() * screen_dpi() / 72.0));
}

// Integer division cuts the fraction off; 13 pixels at 96 dpi give exactly 975. A negative height
// counts by its size.
int point_hundredths(int pixel_height, int dpi) {
    return std::abs(pixel_height) * 7200 / dpi;
}

// 13 pixels at 96 dpi are 9.75 points, rounded to 10, so 200 twips. Rounding before the
// multiplication keeps the result a multiple of 20.
int rich_text_twips(int pixel_height, int dpi) {
    return std::abs(mul_div(-std::abs(pixel_height), 72, dpi)) * 20;
}

// Rounds to half points, not whole ones: 14 pixels at 96 dpi give 21 here, while rich_text_twips
// gives 220, which is 11 points.
int rtf_half_points(int pixel_height, int dpi) {
    return std::abs(mul_div(std::abs(pixel_height), 144, dpi));
}

wxFont rich_text_font(const wxFont& font) {
    wxFont rich = font;
    rich.SetFractionalPointSize(rich_text_twips(font_pixel_height(font), screen_dpi()) / 20.0);
    return rich;
}

CScintillaRenderer::CScintillaRenderer()
    : measure_bitmap_(1, 1), font_(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)),
      text_color_(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)),
      back_color_(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)) {
    // The bitmap must be selected before set_font, which builds the measurer on this DC.
    measure_dc_.SelectObject(measure_bitmap_);
    set_font(font_);
}

void CScintillaRenderer::set_font(const wxFont& font) {
    font_ = font;
    size_hundredths_ = point_hundredths(font_pixel_height(font), screen_dpi());
    // A new measurer starts with empty caches, so no layout in the old font can come back.
    measurer_ = std::make_unique<CDcTextMeasurer>(measure_dc_, font_);
}

void CScintillaRenderer::set_text(std::string_view utf8) {
    text_ = utf8_to_wide_replacing(utf8);
}

void CScintillaRenderer::set_wide_text(std::u16string_view text) {
    text_ = text;
}

std::shared_ptr<const SHAPED_LAYOUT> CScintillaRenderer::layout_at(int width) const {
    return measurer_->shaped_layout(text_, width, wrap_);
}

int CScintillaRenderer::measure_height(int width, int wrap) {
    // The mode stays set, so a later draw with a negative wrap uses it too.
    apply_wrap(wrap);
    return layout_at(width)->layout.height();
}

int CScintillaRenderer::get_line_height() {
    return measurer_->line_height();
}

// The returned height is that of the whole text, even where the clip cuts it off at the
// rectangle's bottom.
int CScintillaRenderer::draw(wxDC& dc, const GRID_RECT& rect, int wrap) {
    apply_wrap(wrap);
    const std::shared_ptr<const SHAPED_LAYOUT> laid_out = layout_at(rect.width());
    const wxRect box(rect.left, rect.top, rect.width(), rect.height());
    fill_rectangle(dc, box, back_color_);
    const CCellClip clip(dc, box);
    draw_text_layout(dc, text_, *laid_out, rect.left, rect.top, text_color_);
    return laid_out->layout.height();
}

CRichTextRenderer::CRichTextRenderer() : cells_(kMaxLayouts) {
    set_font(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // Gives cell_ a target from the start, which layout_at, draw and text() rely on.
    set_rtf_text({});
}

bool CRichTextRenderer::set_font(const wxFont& font) {
    if (!font.IsOk())
        return false;
    height_twips_ = rich_text_twips(font_pixel_height(font), screen_dpi());
    font_ = rich_text_font(font);
    color_ = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    measurer_ = std::make_unique<CDcTextMeasurer>(font_);
    // The texts stay read; their layouts are made again in the new font as they are asked for.
    ++font_generation_;
    return true;
}

CRichTextRenderer::RICH_CELL CRichTextRenderer::read_cell(std::string_view rtf) {
    RICH_CELL cell;
    cell.text = read_rtf(rtf);
    cell.styles = cell.text.unit_styles();
    // One colour per run: the units of a run share the colour the document gave it.
    cell.unit_colors.assign(cell.text.text.size(), -1);
    for (const STYLED_RUN& run : cell.text.runs) {
        if (!run.color)
            continue;
        const int index = static_cast<int>(cell.run_colors.size());
        // One entry for each coloured run, so its units all yield the same pointer at painting,
        // where pieces are joined by comparing pointers. If the first coloured run covers units 3
        // and 4, both get index 0.
        cell.run_colors.emplace_back(run.color->red, run.color->green, run.color->blue);
        for (std::size_t i = run.start; i < run.end && i < cell.unit_colors.size(); ++i)
            cell.unit_colors[i] = index;
    }
    return cell;
}

void CRichTextRenderer::set_rtf_text(std::string_view rtf) {
    // cell_ points into the cache, which only this method changes, and each call sets the pointer
    // anew.
    cell_ = cells_.find(rtf);
    if (!cell_)
        cell_ = &cells_.insert(rtf, read_cell(rtf));
}

const TEXT_LAYOUT& CRichTextRenderer::layout_at(int width) {
    // A column being dragged wider meets many widths; the last few are enough for the widths a
    // cell is measured and painted at.
    constexpr std::size_t kept_widths = 4;
    RICH_CELL& cell = *cell_;
    // set_font only raises the generation; a kept cell sheds its old layouts here, when it is next
    // asked for one.
    if (cell.font_generation != font_generation_) {
        cell.layouts.clear();
        cell.font_generation = font_generation_;
    }
    for (const auto& [kept_width, layout] : cell.layouts)
        if (kept_width == width)
            return layout;
    // The oldest made goes first, and a hit does not renew its place: with widths 100, 101, 102
    // and 103 kept, 104 drops 100.
    if (cell.layouts.size() >= kept_widths)
        cell.layouts.erase(cell.layouts.begin());
    cell.layouts.emplace_back(width, layout_text(cell.text.text, cell.styles, width, true, *measurer_));
    return cell.layouts.back().second;
}

void CRichTextRenderer::measure(GRID_RECT& rect) {
    rect.bottom = rect.top + layout_at(rect.width()).height();
}

// Fills no background, unlike the plain-text renderer. The layout reference stays good because
// nothing below calls layout_at again.
void CRichTextRenderer::draw(wxDC& dc, const GRID_RECT& rect) {
    const TEXT_LAYOUT& layout = layout_at(rect.width());
    const RICH_CELL& cell = *cell_;
    const CCellClip clip(dc, wxRect(rect.left, rect.top, rect.width(), rect.height()));
    draw_text_layout(dc, cell.text.text, layout, rect.left, rect.top, cell.styles, *measurer_, color_,
                     [&](std::size_t unit) -> const wxColour* {
                         const int index = cell.unit_colors[unit];
                         return index < 0 ? nullptr : &cell.run_colors[static_cast<std::size_t>(index)];
                     });
}

}  // namespace qelt::grid
