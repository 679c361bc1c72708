#include "grid/cell_renderers.h"

#include "grid/dc_text_measurer.h"
#include "grid/wx_text.h"
#include "textcore/utf8.h"

#include <wx/dcscreen.h>
#include <wx/settings.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace qelt::grid {
namespace {

// a × b / c rounded half away from zero.
int mul_div(int a, int b, int c) {
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

// Room for the rows of a page and of the last page in every column a renderer serves; past it the
// layouts start over rather than keep texts scrolled away long ago.
constexpr std::size_t kMaxLayouts = 1024;

}  // namespace

int screen_dpi() {
    return wxScreenDC().GetPPI().GetHeight();
}

int font_pixel_height(const wxFont& font) {
    return static_cast<int>(std::lround(font.GetFractionalPointSize() * screen_dpi() / 72.0));
}

int point_hundredths(int pixel_height, int dpi) {
    return std::abs(pixel_height) * 7200 / dpi;
}

int rich_text_twips(int pixel_height, int dpi) {
    return std::abs(mul_div(-std::abs(pixel_height), 72, dpi)) * 20;
}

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
    measure_dc_.SelectObject(measure_bitmap_);
    set_font(font_);
}

void CScintillaRenderer::set_font(const wxFont& font) {
    font_ = font;
    size_hundredths_ = point_hundredths(font_pixel_height(font), screen_dpi());
    layouts_.clear();
}

void CScintillaRenderer::set_text(std::string_view utf8) {
    text_ = utf8_to_wide_replacing(utf8);
}

void CScintillaRenderer::set_wide_text(std::u16string_view text) {
    text_ = text;
}

std::size_t CScintillaRenderer::LAYOUT_KEY_HASH::operator()(const LAYOUT_KEY& key) const {
    return std::hash<std::u16string>()(key.text) ^ (static_cast<std::size_t>(key.width) << 1) ^ (key.wrap ? 1u : 0u);
}

const TEXT_LAYOUT& CScintillaRenderer::layout_at(int width) {
    LAYOUT_KEY key{text_, width, wrap_};
    if (const auto found = layouts_.find(key); found != layouts_.end())
        return found->second;
    if (layouts_.size() >= kMaxLayouts)
        layouts_.clear();
    const CDcTextMeasurer measurer(measure_dc_, font_);
    TEXT_LAYOUT layout = layout_text(text_, {}, width, wrap_, measurer);
    return layouts_.emplace(std::move(key), std::move(layout)).first->second;
}

int CScintillaRenderer::measure_height(int width, int wrap) {
    apply_wrap(wrap);
    return layout_at(width).height();
}

int CScintillaRenderer::get_line_height() {
    return CDcTextMeasurer(measure_dc_, font_).line_height();
}

int CScintillaRenderer::draw(wxDC& dc, const GRID_RECT& rect, int wrap) {
    apply_wrap(wrap);
    const CDcTextMeasurer measurer(dc, font_);
    const TEXT_LAYOUT& layout = layout_at(rect.width());
    dc.SetBrush(wxBrush(back_color_));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect.left, rect.top, rect.width(), rect.height());
    wxDCClipper clip(dc, wxRect(rect.left, rect.top, rect.width(), rect.height()));
    const wxColour previous = dc.GetTextForeground();
    dc.SetTextForeground(text_color_);
    draw_text_layout(dc, text_, layout, rect.left, rect.top, {}, measurer);
    dc.SetTextForeground(previous);
    return layout.height();
}

CRichTextRenderer::CRichTextRenderer() {
    set_font(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
}

bool CRichTextRenderer::set_font(const wxFont& font) {
    if (!font.IsOk())
        return false;
    height_twips_ = rich_text_twips(font_pixel_height(font), screen_dpi());
    font_ = rich_text_font(font);
    color_ = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    return true;
}

void CRichTextRenderer::set_rtf_text(std::string_view rtf) {
    text_ = read_rtf(rtf);
    styles_ = text_.unit_styles();
}

void CRichTextRenderer::measure(wxDC& dc, GRID_RECT& rect) {
    const CDcTextMeasurer measurer(dc, font_);
    rect.bottom = rect.top + layout_text(text_.text, styles_, rect.width(), true, measurer).height();
}

void CRichTextRenderer::draw(wxDC& dc, const GRID_RECT& rect) {
    const CDcTextMeasurer measurer(dc, font_);
    const TEXT_LAYOUT layout = layout_text(text_.text, styles_, rect.width(), true, measurer);
    // One colour per run: the units of a run share the colour the document gave it.
    std::vector<wxColour> run_colors;
    std::vector<const wxColour*> unit_colors(text_.text.size(), nullptr);
    run_colors.reserve(text_.runs.size());
    for (const STYLED_RUN& run : text_.runs) {
        if (!run.color)
            continue;
        run_colors.emplace_back(run.color->red, run.color->green, run.color->blue);
        for (std::size_t i = run.start; i < run.end && i < unit_colors.size(); ++i)
            unit_colors[i] = &run_colors.back();
    }
    wxDCClipper clip(dc, wxRect(rect.left, rect.top, rect.width(), rect.height()));
    const wxColour previous = dc.GetTextForeground();
    dc.SetTextForeground(color_);
    draw_text_layout(dc, text_.text, layout, rect.left, rect.top, styles_, measurer,
                     [&](std::size_t unit) { return unit_colors[unit]; });
    dc.SetTextForeground(previous);
}

}  // namespace qelt::grid
