#include "grid/cell_renderers.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <string>

namespace qelt::grid {
namespace {

TEST(CellRendererSizes, PointsAndTwipsFromFontHeightAndResolution) {
    struct Case {
        int pixel_height;
        int dpi;
        int hundredths;
        int twips;
        int half_points;
    };
    const Case cases[] = {
        {-12, 96, 900, 180, 18},   // 9 points
        {-15, 120, 900, 180, 18},  // the same 9 points on a denser screen
        {-16, 96, 1200, 240, 24},
        {-16, 144, 800, 160, 16},
        {13, 96, 975, 200, 20},    // 9.75 points: 19.5 half points round away from zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixel_height);
        EXPECT_EQ(point_hundredths(c.pixel_height, c.dpi), c.hundredths);
        EXPECT_EQ(rich_text_twips(c.pixel_height, c.dpi), c.twips);
        EXPECT_EQ(rtf_half_points(c.pixel_height, c.dpi), c.half_points);
    }
}

TEST(ScintillaRenderer, MeasuresLinesAndWrappedPieces) {
    CScintillaRenderer renderer;
    const int line = renderer.get_line_height();
    ASSERT_GT(line, 0);
    renderer.set_text("");
    EXPECT_EQ(renderer.measure_height(200, 1), line);
    renderer.set_text("one\ntwo\nthree");
    EXPECT_EQ(renderer.measure_height(1000, 0), 3 * line);
    renderer.set_wide_text(u"这是一段需要在很窄的格子里换行的中文文字");
    const int wrapped = renderer.measure_height(60, 1);
    EXPECT_GT(wrapped, 2 * line);
    EXPECT_EQ(renderer.measure_height(60, -1), wrapped);  // the last wrap mode stays
    EXPECT_EQ(renderer.measure_height(60, 0), line);
}

// Layouts are kept per text, width and wrap mode: whatever was laid out before, a text measures
// as it does fresh, also after a new font and after more texts than are kept.
TEST(ScintillaRenderer, KeptLayoutsNeverOutliveTheirTextWidthOrFont) {
    const std::u16string wrapping = u"这是一段需要在很窄的格子里换行的中文文字";
    CScintillaRenderer fresh;
    fresh.set_wide_text(wrapping);
    const int narrow = fresh.measure_height(60, 1);
    const int wide = fresh.measure_height(400, 1);
    ASSERT_GT(narrow, wide);

    CScintillaRenderer renderer;
    renderer.set_wide_text(wrapping);
    EXPECT_EQ(renderer.measure_height(400, 1), wide);
    EXPECT_EQ(renderer.measure_height(60, 1), narrow);
    renderer.set_text("short");
    EXPECT_EQ(renderer.measure_height(60, 1), renderer.get_line_height());
    for (int i = 0; i < 1100; ++i) {
        renderer.set_text("text " + std::to_string(i));
        renderer.measure_height(60, 1);
    }
    renderer.set_wide_text(wrapping);
    EXPECT_EQ(renderer.measure_height(60, 1), narrow);

    wxFont larger = renderer.font();
    larger.SetFractionalPointSize(renderer.font().GetFractionalPointSize() * 2);
    renderer.set_font(larger);
    EXPECT_GT(renderer.measure_height(60, 1), narrow);
}

TEST(ScintillaRenderer, DrawsAtTheRectangleAndLeavesTheOriginAlone) {
    CScintillaRenderer renderer;
    renderer.set_text("abc\ndef");
    wxBitmap bitmap(200, 100);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    renderer.set_back_color(*wxWHITE);
    renderer.set_text_color(*wxBLACK);
    const int height = renderer.draw(dc, {50, 30, 150, 90}, 1);
    EXPECT_EQ(height, 2 * renderer.get_line_height());
    EXPECT_EQ(dc.GetDeviceOrigin(), wxPoint(0, 0));
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    bool ink_inside = false;
    for (int y = 30; y < 30 + height; ++y)
        for (int x = 50; x < 150; ++x)
            ink_inside = ink_inside || image.GetRed(x, y) < 128;
    bool ink_outside = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
            ink_outside = ink_outside || image.GetRed(x, y) < 128;
    EXPECT_TRUE(ink_inside);
    EXPECT_FALSE(ink_outside);
}

TEST(RichTextRenderer, MeasuresStyledRunsAtTheCellWidth) {
    CRichTextRenderer renderer;
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    EXPECT_TRUE(renderer.set_font(font));
    EXPECT_FALSE(renderer.set_font(wxNullFont));
    renderer.set_rtf_text("{\\rtf1\\cpg65001 \\b 粗体\\b0 普通的文字 and words\\par 第二段}");
    EXPECT_EQ(renderer.text().text, u"粗体普通的文字 and words\n第二段");
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    GRID_RECT wide{5, 7, 2000, 7};
    renderer.measure(dc, wide);
    GRID_RECT narrow{5, 7, 45, 7};
    renderer.measure(dc, narrow);
    EXPECT_EQ(wide.left, 5);
    EXPECT_EQ(wide.right, 2000);
    EXPECT_EQ(wide.top, 7);
    EXPECT_GT(wide.height(), 0);
    EXPECT_GT(narrow.height(), wide.height());
}

}  // namespace
}  // namespace qelt::grid
