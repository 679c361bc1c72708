#include "grid/shaped_text.h"

#include "grid/cairo_drawing.h"
#include "textcore/utf8.h"

#include <wx/fontutil.h>

#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace qelt::grid {
namespace {

struct FONT_RELEASE {
    void operator()(PangoFont* font) const { g_object_unref(font); }
};

// UTF-8 for the engine, with the UTF-16 unit that each byte came from.
struct UTF8_TEXT {
    std::string bytes;
    std::vector<int> unit_of_byte;
};

// Lone surrogates and NUL, which the engine refuses inside a text, become U+FFFD as the
// toolkit's own text drawing shows them.
UTF8_TEXT to_utf8(std::u16string_view text) {
    UTF8_TEXT out;
    out.bytes.reserve(text.size() * 3);
    out.unit_of_byte.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        char32_t code = c;
        const int unit = static_cast<int>(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c == 0) {
            code = 0xFFFD;
        }
        const std::size_t before = out.bytes.size();
        append_utf8(out.bytes, code);
        out.unit_of_byte.insert(out.unit_of_byte.end(), out.bytes.size() - before, unit);
    }
    return out;
}

// The top (y, from the baseline) and height of glyphs' logical boxes, as the engine's extents of
// a glyph string give them. The engine gives each glyph a font has the font's own box, and only a
// missing glyph's box (drawn as its code) one of its own: asking for every glyph's box looked each
// up in the font and loaded the glyphs the font's cache had let go, a seventh of laying out a
// page of texts not seen before.
struct VERTICAL_EXTENT {
    int y = 0;
    int height = 0;
};

VERTICAL_EXTENT logical_extent(const PangoGlyphString& glyphs, PangoFont* font) {
    std::optional<PangoRectangle> font_box;
    std::optional<VERTICAL_EXTENT> extent;
    for (int i = 0; i < glyphs.num_glyphs; ++i) {
        const PangoGlyph glyph = glyphs.glyphs[i].glyph;
        PangoRectangle box;
        if (glyph & PANGO_GLYPH_UNKNOWN_FLAG) {
            pango_font_get_glyph_extents(font, glyph, nullptr, &box);
        } else {
            if (!font_box)
                pango_font_get_glyph_extents(font, PANGO_GLYPH_EMPTY, nullptr, &font_box.emplace());
            box = *font_box;
        }
        if (!extent) {
            extent = VERTICAL_EXTENT{box.y, box.height};
            continue;
        }
        const int top = std::min(extent->y, box.y);
        extent->height = std::max(extent->y + extent->height, box.y + box.height) - top;
        extent->y = top;
    }
    return extent.value_or(VERTICAL_EXTENT{});
}

// The font as the engine is given it: its size in pixels, moved to size_without_transform.
PangoFontDescription* drawn_font(const wxFont& font, PangoContext* context) {
    PangoFontDescription* description = pango_font_description_copy(font.GetNativeFontInfo()->description);
    double units = pango_font_description_get_size(description);
    if (!pango_font_description_get_size_is_absolute(description)) {
        double resolution = pango_cairo_context_get_resolution(context);
        if (resolution <= 0)
            resolution = pango_cairo_font_map_get_resolution(PANGO_CAIRO_FONT_MAP(pango_context_get_font_map(context)));
        units = units * resolution / 72.0;
    }
    if (units > 0)
        pango_font_description_set_absolute_size(description, size_without_transform(units));
    return description;
}

bool is_paragraph_end(char c) {
    return c == '\n' || c == '\r';
}

// Where a run's font puts a baseline of the script's kind, in the engine's units: a line sets its
// runs on the baseline that its first run's script uses (ideographic for Chinese), each font's own
// position of it, so that the engine's laid-out lines move a fallback font's run by a fraction of
// a pixel. Measured and painted here as the engine lays lines out.
class CLineBaseline {
public:
    // How far the item's run rises above the line's baseline.
    int rise_of(const PangoItem& item) {
        hb_font_t* font = pango_font_get_hb_font(item.analysis.font);
        const auto unicode_script = static_cast<GUnicodeScript>(item.analysis.script);
        const auto script = static_cast<hb_script_t>(g_unicode_script_to_iso15924(unicode_script));
        const hb_language_t language = hb_language_from_string(pango_language_to_string(item.analysis.language), -1);
        hb_tag_t script_tags[HB_OT_MAX_TAGS_PER_SCRIPT];
        hb_tag_t language_tags[HB_OT_MAX_TAGS_PER_LANGUAGE];
        unsigned script_count = HB_OT_MAX_TAGS_PER_SCRIPT;
        unsigned language_count = HB_OT_MAX_TAGS_PER_LANGUAGE;
        hb_ot_tags_from_script_and_language(script, language, &script_count, script_tags, &language_count,
                                            language_tags);
        const hb_tag_t script_tag = script_count > 0 ? script_tags[script_count - 1] : HB_OT_TAG_DEFAULT_SCRIPT;
        const hb_tag_t language_tag =
            language_count > 0 ? language_tags[language_count - 1] : HB_OT_TAG_DEFAULT_LANGUAGE;
        const bool first = tag_ == 0;
        if (first)
            tag_ = hb_ot_layout_get_horizontal_baseline_tag_for_script(script);
        hb_position_t position = 0;
        hb_ot_layout_get_baseline_with_fallback(font, tag_, HB_DIRECTION_LTR, script_tag, language_tag, &position);
        if (first)
            baseline_ = position;
        return baseline_ - position;
    }

private:
    hb_ot_layout_baseline_tag_t tag_ = static_cast<hb_ot_layout_baseline_tag_t>(0);
    hb_position_t baseline_ = 0;
};

}  // namespace

struct CShapedText::RUN {
    std::unique_ptr<PangoFont, FONT_RELEASE> font;
    std::size_t first_unit = 0;  // the smallest and one past the largest unit of its glyphs
    std::size_t end_unit = 0;
    std::vector<PangoGlyphInfo> glyphs;
    std::vector<int> units;  // the unit each glyph's cluster starts at, one per glyph
    int rise = 0;            // above the line's baseline, in the engine's units
};

// The engine sizes a font in whole units, and cairo normalises the font's scale by multiplying it
// with its inverse. At the toolkit's 10 points (13,653 units) that product is one rounding short of
// 1: FreeType got a transform of 65535/65536, and every glyph it loaded went through an outline
// transform that moved no point, a third of loading a glyph and an eighth of painting a page of
// text not seen before. Two units are a seven-thousandth of the size; at 10 points no glyph of the
// desktop's Latin and Chinese faces rounds to another whole-pixel advance for it, and the tests
// hold the advances and pixels to the toolkit's.
double size_without_transform(double units) {
    // The engine rounds a size to whole units as it loads the font.
    const double natural = std::floor(units + 0.5);
    for (const double offset : {0.0, 1.0, -1.0, 2.0, -2.0}) {
        const double scale = (natural + offset) / PANGO_SCALE;
        if (scale * (1.0 / scale) == 1.0)
            return natural + offset;
    }
    return natural;
}

CShapedText::CShapedText() = default;
CShapedText::~CShapedText() = default;
CShapedText::CShapedText(CShapedText&&) noexcept = default;
CShapedText& CShapedText::operator=(CShapedText&&) noexcept = default;

int CShapedText::width() const {
    int total = 0;
    for (const int advance : advances_)
        total += advance;
    return total;
}

// Rounded outwards, as the toolkit's measuring rounds the extents of a laid-out line.
int CShapedText::height() const {
    if (runs_.empty())
        return 0;
    return PANGO_PIXELS_CEIL(descent_) - PANGO_PIXELS_FLOOR(-ascent_);
}

void CShapedText::paint_line(wxDC& dc, int x, int top) const {
    std::vector<int> unit_x(advances_.size());
    int left = 0;
    for (std::size_t unit = 0; unit < advances_.size(); ++unit) {
        unit_x[unit] = left;
        left += advances_[unit];
    }
    paint(dc, 0, advances_.size(), x, unit_x.data(), top, dc.GetTextForeground());
}

void CShapedText::paint(wxDC& dc, std::size_t from, std::size_t to, int x, const int* unit_x, int top,
                        const wxColour& color) const {
    cairo_t* cairo = cairo_of(dc);
    if (!cairo)
        return;
    cairo_save(cairo);
    cairo_set_source_rgba(cairo, color.Red() / 255.0, color.Green() / 255.0, color.Blue() / 255.0,
                          color.Alpha() / 255.0);
    const double baseline = top + static_cast<double>(ascent_) / PANGO_SCALE;
    for (const RUN& run : runs_) {
        if (run.end_unit <= from || run.first_unit >= to)
            continue;
        // The glyphs of a range of units lie together in a run (in visual order).
        std::size_t first = run.units.size();
        std::size_t last = 0;
        std::size_t leftmost = to;
        for (std::size_t i = 0; i < run.units.size(); ++i) {
            const std::size_t unit = static_cast<std::size_t>(run.units[i]);
            if (unit < from || unit >= to)
                continue;
            first = std::min(first, i);
            last = i + 1;
            leftmost = std::min(leftmost, unit);
        }
        if (first >= last)
            continue;
        PangoGlyphString glyphs{};
        glyphs.num_glyphs = static_cast<gint>(last - first);
        glyphs.glyphs = const_cast<PangoGlyphInfo*>(run.glyphs.data() + first);
        glyphs.log_clusters = const_cast<int*>(run.units.data() + first);
        cairo_move_to(cairo, x + unit_x[leftmost], baseline - static_cast<double>(run.rise) / PANGO_SCALE);
        pango_cairo_show_glyph_string(cairo, run.font.get(), &glyphs);
    }
    cairo_restore(cairo);
}

CTextShaper::CTextShaper(wxDC& dc, const wxFont& font) {
    // The DC's own context, so that fonts, resolution and hinting are the ones it draws with.
    cairo_t* cairo = cairo_of(dc);
    context_ = cairo ? pango_cairo_create_context(cairo)
                     : pango_font_map_create_context(pango_cairo_font_map_get_default());
    if (font.IsOk()) {
        PangoFontDescription* description = drawn_font(font, context_);
        pango_context_set_font_description(context_, description);
        pango_font_description_free(description);
    }
}

CTextShaper::~CTextShaper() {
    for (PangoFont* font : fonts_)
        g_object_unref(font);
    g_object_unref(context_);
}

void CTextShaper::keep_font(PangoFont* font) const {
    // A handful of fonts at most: the face and its fallbacks.
    if (std::find(fonts_.begin(), fonts_.end(), font) == fonts_.end())
        fonts_.push_back(static_cast<PangoFont*>(g_object_ref(font)));
}

CShapedText CTextShaper::shape(std::u16string_view text) const {
    CShapedText shaped;
    const UTF8_TEXT utf8 = to_utf8(text);
    const int length = static_cast<int>(utf8.bytes.size());
    std::vector<int> unit_widths(text.size(), 0);  // engine units, on the first unit of a cluster
    PangoAttrList* attributes = pango_attr_list_new();
    PangoGlyphString* glyphs = pango_glyph_string_new();
    int start = 0;
    while (start < length) {
        int end = start;
        while (end < length && !is_paragraph_end(utf8.bytes[static_cast<std::size_t>(end)]))
            ++end;
        GList* items = end > start ? pango_itemize(context_, utf8.bytes.data(), start, end - start, attributes, nullptr)
                                   : nullptr;
        CLineBaseline line_baseline;
        for (GList* entry = items; entry; entry = entry->next) {
            PangoItem* item = static_cast<PangoItem*>(entry->data);
            pango_shape_with_flags(utf8.bytes.data() + item->offset, item->length, utf8.bytes.data(), length,
                                   &item->analysis, glyphs, PANGO_SHAPE_ROUND_POSITIONS);
            const VERTICAL_EXTENT logical = logical_extent(*glyphs, item->analysis.font);
            CShapedText::RUN run;
            run.rise = line_baseline.rise_of(*item);
            shaped.ascent_ = std::max(shaped.ascent_, run.rise - logical.y);
            shaped.descent_ = std::max(shaped.descent_, logical.y + logical.height - run.rise);
            keep_font(item->analysis.font);
            run.font.reset(static_cast<PangoFont*>(g_object_ref(item->analysis.font)));
            run.glyphs.assign(glyphs->glyphs, glyphs->glyphs + glyphs->num_glyphs);
            run.units.reserve(static_cast<std::size_t>(glyphs->num_glyphs));
            run.first_unit = text.size();
            for (int i = 0; i < glyphs->num_glyphs; ++i) {
                const int unit = utf8.unit_of_byte[static_cast<std::size_t>(item->offset + glyphs->log_clusters[i])];
                run.units.push_back(unit);
                unit_widths[static_cast<std::size_t>(unit)] += glyphs->glyphs[i].geometry.width;
                run.first_unit = std::min(run.first_unit, static_cast<std::size_t>(unit));
                run.end_unit = std::max(run.end_unit, static_cast<std::size_t>(unit) + 1);
            }
            shaped.runs_.push_back(std::move(run));
            pango_item_free(item);
        }
        g_list_free(items);
        start = end + 1;
    }
    pango_glyph_string_free(glyphs);
    pango_attr_list_unref(attributes);
    // Whole pixels from the running total, so rounding never adds up along a line.
    shaped.advances_.assign(text.size(), 0);
    int total = 0;
    int previous = 0;
    for (std::size_t unit = 0; unit < text.size(); ++unit) {
        total += unit_widths[unit];
        const int pixels = PANGO_PIXELS(total);
        shaped.advances_[unit] = pixels - previous;
        previous = pixels;
    }
    return shaped;
}

}  // namespace qelt::grid
