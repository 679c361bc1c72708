#include "grid/dc_text_measurer.h"

#include "grid/wx_text.h"

#include <wx/arrstr.h>
#include <wx/graphics.h>

namespace qelt::grid {

CDcTextMeasurer::CDcTextMeasurer(wxDC& dc, const wxFont& font) : dc_(dc), font_(font), bold_(font.Bold()) {
    const wxFont previous = dc_.GetFont();
    dc_.SetFont(font_);
    line_height_ = dc_.GetCharHeight();
    dc_.SetFont(bold_);
    line_height_ = std::max(line_height_, dc_.GetCharHeight());
    dc_.SetFont(previous.IsOk() ? previous : font_);
}

void CDcTextMeasurer::measure(std::u16string_view text, std::uint8_t style, std::vector<int>& advances) const {
    // Two generations: when the recent one is full it becomes the older one, so the texts on
    // screen stay remembered instead of all being forgotten at once.
    constexpr std::size_t generation_limit = 4096;
    std::u16string key(text);
    key.push_back(static_cast<char16_t>(style));
    if (const auto found = remembered_.find(key); found != remembered_.end()) {
        advances = found->second;
        return;
    }
    if (const auto older = older_.find(key); older != older_.end()) {
        advances = older->second;
    } else {
        measure_on_dc(text, style, advances);
    }
    if (remembered_.size() >= generation_limit) {
        older_ = std::move(remembered_);
        remembered_.clear();
    }
    remembered_.emplace(std::move(key), advances);
}

void CDcTextMeasurer::measure_on_dc(std::u16string_view text, std::uint8_t style, std::vector<int>& advances) const {
    advances.assign(text.size(), 0);
    if (text.empty())
        return;
    const wxFont previous = dc_.GetFont();
    dc_.SetFont(style == 1 ? bold_ : font_);
    // The toolkit's string holds code points; their extents map back to the UTF-16 units.
    const wxString wide = to_wx(text);
    wxArrayInt extents;
    dc_.GetPartialTextExtents(wide, extents);
    dc_.SetFont(previous.IsOk() ? previous : font_);
    std::size_t unit = 0;
    int left = 0;
    for (std::size_t i = 0; i < extents.size() && unit < text.size(); ++i) {
        advances[unit] = extents[i] - left;
        left = extents[i];
        const bool pair = text[unit] >= 0xD800 && text[unit] <= 0xDBFF && unit + 1 < text.size();
        unit += pair ? 2 : 1;
    }
}

namespace {

// Straight to the graphics context where the DC has one: the DC's own text drawing measures
// every piece first, which costs as much as drawing it. The context carries the DC's font,
// colour and origin.
void draw_piece(wxDC& dc, const wxString& piece, int x, int y) {
    if (wxGraphicsContext* context = dc.GetGraphicsContext())
        context->DrawText(piece, x, y);
    else
        dc.DrawText(piece, x, y);
}

}  // namespace

void draw_text_layout(wxDC& dc, std::u16string_view text, const TEXT_LAYOUT& layout, int x, int y,
                      const std::vector<std::uint8_t>& styles, const wxFont& font, const UNIT_COLOR& color,
                      TEXT_ALIGN align, int box_width) {
    // Fonts and colours change only where a piece needs it: each change costs the toolkit a
    // new font object.
    const wxFont bold = styles.empty() ? wxFont() : font.Bold();
    const wxColour normal = dc.GetTextForeground();
    const auto style_of = [&](std::size_t i) { return styles.empty() ? 0 : styles[i]; };
    const auto color_of = [&](std::size_t i) -> const wxColour* { return color ? color(i) : nullptr; };
    std::uint8_t dc_style = 0;
    const wxColour* dc_color = nullptr;
    if (!dc.GetFont().IsSameAs(font))
        dc.SetFont(font);
    int line_top = y;
    for (const TEXT_LINE& line : layout.lines) {
        int line_x = x;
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
            while (end < line.end && text[end] != u'\t' && style_of(end) == style_of(start) &&
                   color_of(end) == color_of(start))
                ++end;
            if (style_of(start) != dc_style) {
                dc_style = style_of(start);
                dc.SetFont(dc_style == 1 ? bold : font);
            }
            if (color_of(start) != dc_color) {
                dc_color = color_of(start);
                dc.SetTextForeground(dc_color ? *dc_color : normal);
            }
            draw_piece(dc, to_wx(text.substr(start, end - start)), line_x + layout.x[start], line_top);
            start = end;
        }
        line_top += layout.line_height;
    }
    if (dc_style != 0)
        dc.SetFont(font);
    if (dc_color)
        dc.SetTextForeground(normal);
}

}  // namespace qelt::grid
