#include "grid/cell_renderers.h"

#include "grid/wx_text.h"
#include "testing/cell_ink.h"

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

// A line painted into a 400 x 60 picture at (7, 5): by the renderer, or by the toolkit's own text
// drawing in the renderer's font.
wxImage painted_line(CScintillaRenderer* renderer, const wxFont& font, const std::u16string& text) {
    wxBitmap bitmap(400, 60);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        const wxColour ink(20, 40, 160);
        if (renderer) {
            renderer->set_back_color(*wxWHITE);
            renderer->set_text_color(ink);
            renderer->set_wide_text(text);
            renderer->draw(dc, {7, 5, 400, 60}, 0);
        } else {
            dc.SetFont(font);
            dc.SetTextForeground(ink);
            dc.DrawText(to_wx(text), 7, 5);
        }
    }
    return bitmap.ConvertToImage();
}

// The renderer keeps its shaped texts from one paint to the next: whatever it measured and
// painted before, and after a new font, a text paints as the toolkit paints it in the current font.
TEST(ScintillaRenderer, PaintsKeptTextsAsTheToolkitInTheCurrentFont) {
    const std::u16string text = u"翻译记忆库translation memory，术语。";
    CScintillaRenderer renderer;
    const wxFont font = renderer.font();
    const wxImage first = painted_line(&renderer, font, text);
    EXPECT_TRUE(testing::same_pixels(first, painted_line(nullptr, font, text)));
    for (int i = 0; i < 50; ++i) {
        renderer.set_text("row " + std::to_string(i));
        renderer.measure_height(300, 1);
    }
    EXPECT_TRUE(testing::same_pixels(painted_line(&renderer, font, text), first));

    wxFont larger = font;
    larger.SetFractionalPointSize(font.GetFractionalPointSize() * 2);
    renderer.set_font(larger);
    const wxImage enlarged = painted_line(&renderer, larger, text);
    EXPECT_FALSE(testing::same_pixels(enlarged, first));
    EXPECT_TRUE(testing::same_pixels(enlarged, painted_line(nullptr, larger, text)));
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
    renderer.measure(wide);
    GRID_RECT narrow{5, 7, 45, 7};
    renderer.measure(narrow);
    EXPECT_EQ(wide.left, 5);
    EXPECT_EQ(wide.right, 2000);
    EXPECT_EQ(wide.top, 7);
    EXPECT_GT(wide.height(), 0);
    EXPECT_GT(narrow.height(), wide.height());
}

// What a renderer paints of the text into a cell of 120 x 80 pixels.
wxImage painted_cell(CRichTextRenderer& renderer, const std::string& rtf) {
    renderer.set_rtf_text(rtf);
    wxBitmap bitmap(120, 80);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        renderer.draw(dc, {0, 0, 120, 80});
    }
    return bitmap.ConvertToImage();
}

// Cells are kept read and laid out by their RTF text, width and font: whatever was measured and
// painted before, a text measures and paints as it does in a renderer that kept nothing, also
// after a new font and after more texts than are kept; and no more than 1,024 are kept.
TEST(RichTextRenderer, KeptCellsNeverOutliveTheirTextWidthOrFont) {
    const std::string wrapping = "{\\rtf1\\cpg65001 这是一段需要在\\b 很窄的\\b0 格子里换行的中文文字}";
    const std::string other = "{\\rtf1\\cpg65001 {\\colortbl;\\red200\\green0\\blue0;}\\cf1 另一段红色的文字 and more}";
    const auto height_at = [](CRichTextRenderer& renderer, const std::string& rtf, int width) {
        renderer.set_rtf_text(rtf);
        GRID_RECT rect{0, 0, width, 0};
        renderer.measure(rect);
        return rect.height();
    };
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    CRichTextRenderer renderer;
    ASSERT_TRUE(renderer.set_font(font));
    const int narrow = height_at(renderer, wrapping, 60);
    const int wide = height_at(renderer, wrapping, 400);
    ASSERT_GT(narrow, wide);
    EXPECT_EQ(height_at(renderer, wrapping, 60), narrow);
    const wxImage first = painted_cell(renderer, wrapping);
    EXPECT_TRUE(testing::same_pixels(painted_cell(renderer, wrapping), first));

    // An edited cell is another text: it is read and laid out anew, and the first one still paints
    // as before.
    const wxImage edited = painted_cell(renderer, other);
    EXPECT_FALSE(testing::same_pixels(edited, first));
    EXPECT_TRUE(testing::same_pixels(painted_cell(renderer, wrapping), first));
    CRichTextRenderer fresh;
    ASSERT_TRUE(fresh.set_font(font));
    EXPECT_TRUE(testing::same_pixels(painted_cell(fresh, other), edited));

    // Widths come and go; a cell measures at each as it did.
    for (int width = 40; width < 300; width += 7)
        height_at(renderer, wrapping, width);
    EXPECT_EQ(height_at(renderer, wrapping, 400), wide);
    EXPECT_EQ(height_at(renderer, wrapping, 60), narrow);

    // A larger font lays the kept texts out again in it.
    wxFont larger = font;
    larger.SetFractionalPointSize(font.GetFractionalPointSize() * 2);
    ASSERT_TRUE(renderer.set_font(larger));
    CRichTextRenderer fresh_larger;
    ASSERT_TRUE(fresh_larger.set_font(larger));
    EXPECT_GT(height_at(renderer, wrapping, 60), narrow);
    EXPECT_EQ(height_at(renderer, wrapping, 60), height_at(fresh_larger, wrapping, 60));
    EXPECT_TRUE(testing::same_pixels(painted_cell(renderer, wrapping), painted_cell(fresh_larger, wrapping)));

    // The rows of a long grid pass by; the renderer keeps the latest of them and no more.
    for (int i = 0; i < 100'000; ++i)
        height_at(renderer, "{\\rtf1 row " + std::to_string(i) + "}", 200);
    EXPECT_EQ(renderer.kept_cells(), 1024u);
    EXPECT_EQ(height_at(renderer, wrapping, 60), height_at(fresh_larger, wrapping, 60));
}

}  // namespace
}  // namespace qelt::grid
