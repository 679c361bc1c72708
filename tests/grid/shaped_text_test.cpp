#include "grid/shaped_text.h"

#include "grid/dc_text_measurer.h"
#include "grid/wx_text.h"

#include <cairo-ft.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <cmath>
#include <string>
#include <vector>

namespace qelt::grid {
namespace {

// The advances the toolkit's own measuring gives, one per code point, spread over the units.
std::vector<int> toolkit_advances(wxDC& dc, std::u16string_view text) {
    wxArrayInt extents;
    dc.GetPartialTextExtents(to_wx(text), extents);
    std::vector<int> advances(text.size(), 0);
    int left = 0;
    std::size_t unit = 0;
    for (std::size_t i = 0; i < extents.size() && unit < text.size(); ++i) {
        advances[unit] = extents[i] - left;
        left = extents[i];
        unit += text[unit] >= 0xD800 && text[unit] <= 0xDBFF ? 2 : 1;
    }
    return advances;
}

const std::u16string single_paragraphs[] = {
    u"AVAToWa Ty.,",                            // kerning pairs
    u"翻译记忆库translation memory，术语。",    // fallback font for the Chinese
    u"中文句子的长度不同，the quick brown fox 12345 ",
    u"\U00020000\U0002A6D6 a",                  // characters beyond the basic plane
    u"a\u0378b\U000F0000 c",                     // code points no font has, drawn as their codes
    u"   leading and trailing   ",
    u"x",
};

TEST(ShapedText, MeasuresEachUnitAsTheToolkitDoes) {
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    for (const wxFont& font : {wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT),
                               wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold().Scaled(1.5f)}) {
        dc.SetFont(font);
        const CTextShaper shaper(dc, font);
        for (const std::u16string& text : single_paragraphs) {
            SCOPED_TRACE(to_wx(text).utf8_string());
            const CShapedText shaped = shaper.shape(text);
            EXPECT_EQ(shaped.advances(), toolkit_advances(dc, text));
            const wxSize extent = dc.GetTextExtent(to_wx(text));
            EXPECT_EQ(shaped.width(), extent.x);
            EXPECT_EQ(shaped.height(), extent.y);
        }
    }
}

TEST(ShapedText, EdgeTexts) {
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    dc.SetFont(font);
    const CTextShaper shaper(dc, font);
    EXPECT_TRUE(shaper.shape(u"").advances().empty());
    // Line ends take no room; each paragraph measures as it would alone.
    const std::vector<int> two = shaper.shape(u"ab\ncd").advances();
    const std::vector<int> first = shaper.shape(u"ab").advances();
    const std::vector<int> second = shaper.shape(u"cd").advances();
    ASSERT_EQ(two.size(), 5u);
    EXPECT_EQ(two[2], 0);
    EXPECT_EQ(two[0] + two[1], first[0] + first[1]);
    EXPECT_EQ(two[3] + two[4], second[0] + second[1]);
    // A lone surrogate is shown as a replacement character and keeps its place.
    const std::vector<int> lone = shaper.shape(std::u16string(u"a") + char16_t(0xD800) + u"b").advances();
    ASSERT_EQ(lone.size(), 3u);
    EXPECT_GT(lone[1], 0);
    const std::vector<int> nul = shaper.shape(std::u16string(u"a\0b", 3)).advances();
    ASSERT_EQ(nul.size(), 3u);
    EXPECT_EQ(nul[1], lone[1]);
    // A ligature is one cluster too: its width goes on its first letter, and the units after it
    // keep their own widths (the toolkit's per-cluster list shifts them onto their neighbours).
    const std::u16string ligatures = u"fi ff x";
    const std::vector<int> joined = shaper.shape(ligatures).advances();
    ASSERT_EQ(joined.size(), 7u);
    EXPECT_EQ(joined[1], 0);
    EXPECT_EQ(joined[4], 0);
    EXPECT_EQ(joined[6], shaper.shape(u"x").advances()[0]);
    int total = 0;
    for (const int advance : joined)
        total += advance;
    EXPECT_EQ(total, dc.GetTextExtent(to_wx(ligatures)).x);
    // A base letter with a combining mark is one cluster: the width goes on the letter.
    const std::vector<int> combined = shaper.shape(u"e\u0301x").advances();
    ASSERT_EQ(combined.size(), 3u);
    EXPECT_GT(combined[0], 0);
    EXPECT_EQ(combined[1], 0);
}

// The transform cairo gives FreeType's face of the desktop's "Sans" at a size in engine units.
FT_Matrix face_transform_at(double units) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    PangoFontDescription* description = pango_font_description_from_string("Sans");
    pango_font_description_set_absolute_size(description, units);
    PangoFont* font = pango_font_map_load_font(map, context, description);
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    FT_Matrix matrix{};
    FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
    FT_Get_Transform(face, &matrix, nullptr);
    cairo_ft_scaled_font_unlock_face(scaled);
    g_object_unref(font);
    pango_font_description_free(description);
    g_object_unref(context);
    return matrix;
}

TEST(ShapedText, FontsAreDrawnAtASizeFreeTypeLoadsWithoutATransform) {
    for (const double resolution : {96.0, 120.0, 144.0}) {
        for (const double points : {7.5, 8.0, 9.0, 10.0, 10.5, 11.0, 12.0, 14.0, 18.0, 24.0}) {
            const double units = points * resolution / 72.0 * PANGO_SCALE;
            SCOPED_TRACE(std::to_string(points) + " pt at " + std::to_string(resolution) + " dpi");
            const double drawn = size_without_transform(units);
            EXPECT_LE(std::abs(drawn - units), 2.5);
            const FT_Matrix transform = face_transform_at(drawn);
            EXPECT_EQ(transform.xx, 0x10000);
            EXPECT_EQ(transform.yy, 0x10000);
            EXPECT_EQ(transform.xy, 0);
            EXPECT_EQ(transform.yx, 0);
        }
    }
}

// Pixels of one line painted by the toolkit's own text drawing and from the shaped glyphs, as a
// laid-out text, as a layout the measurer keeps and as a line of its own.
TEST(ShapedText, PaintsTheSamePixelsAsTheToolkit) {
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    enum class PAINTER { toolkit, layout, kept, line };
    for (const std::u16string text :
         {u"Quick brown fox, AVAToWa 12345", u"翻译记忆库中的匹配结果", u"翻译记忆库translation memory，术语。"}) {
        for (const PAINTER painter : {PAINTER::layout, PAINTER::kept, PAINTER::line}) {
            SCOPED_TRACE(to_wx(text).utf8_string() + (painter == PAINTER::line   ? " as a line"
                                                      : painter == PAINTER::kept ? " kept laid out"
                                                                                 : " laid out"));
            const auto paint = [&](PAINTER how) {
                wxBitmap bitmap(400, 40);
                wxMemoryDC dc(bitmap);
                dc.SetBackground(*wxWHITE_BRUSH);
                dc.Clear();
                dc.SetFont(font);
                dc.SetTextForeground(wxColour(20, 40, 160));
                if (how == PAINTER::toolkit) {
                    dc.DrawText(to_wx(text), 7, 5);
                } else if (how == PAINTER::line) {
                    const CDcTextMeasurer measurer(font);
                    measurer.shaped(text, 0)->paint_line(dc, 7, 5);
                } else if (how == PAINTER::kept) {
                    const CDcTextMeasurer measurer(dc, font);
                    draw_text_layout(dc, text, *measurer.shaped_layout(text, 0, false), 7, 5, dc.GetTextForeground());
                } else {
                    const CDcTextMeasurer measurer(dc, font);
                    const TEXT_LAYOUT layout = layout_text(text, {}, 0, false, measurer);
                    draw_text_layout(dc, text, layout, 7, 5, {}, measurer, dc.GetTextForeground());
                }
                dc.SelectObject(wxNullBitmap);
                return bitmap.ConvertToImage();
            };
            const wxImage expected = paint(PAINTER::toolkit);
            const wxImage painted = paint(painter);
            int differing = 0;
            int ink = 0;
            for (int y = 0; y < expected.GetHeight(); ++y)
                for (int x = 0; x < expected.GetWidth(); ++x) {
                    ink += expected.GetRed(x, y) < 200;
                    differing += expected.GetRed(x, y) != painted.GetRed(x, y) ||
                                 expected.GetBlue(x, y) != painted.GetBlue(x, y);
                }
            EXPECT_GT(ink, 50);
            EXPECT_EQ(differing, 0);
        }
    }
}

// The measurer keeps a bounded number of shaped texts: a text in use stays shaped while others
// come and go, one left alone is let go once 2,048 newer ones were shaped, and a style is part of
// what is remembered.
TEST(ShapedText, TheMeasurerForgetsTheLeastRecentlyUsedTexts) {
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const CDcTextMeasurer measurer(dc, font);
    const auto kept = measurer.shaped(u"kept", 0);
    const auto left = measurer.shaped(u"left", 0);
    EXPECT_NE(measurer.shaped(u"kept", 1), kept);
    for (int i = 0; i < 3000; ++i) {
        measurer.shaped(u"row " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                            std::u16string(1, static_cast<char16_t>(0x4E00 + i)),
                        0);
        if (i % 1000 == 0) {
            EXPECT_EQ(measurer.shaped(u"kept", 0), kept);
        }
    }
    EXPECT_EQ(measurer.shaped(u"kept", 0), kept);
    EXPECT_NE(measurer.shaped(u"left", 0), left);
}

}  // namespace
}  // namespace qelt::grid
