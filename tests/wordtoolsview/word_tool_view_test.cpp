/*
 * Paints the same text twice into equal bitmaps, once with plain wxDC calls and once with
 * paint_line_cell, and requires identical pixels. The expected position is worked out here from
 * the cell rectangle, the list's margin and the text extent, so a change to the cell's layout must
 * be matched in this test. The list is needed only for its columns' alignment and its metrics.
 */
#include "wordtoolsview/word_tool_view.h"

#include "grid/grid_view_ctrl.h"
#include "grid/wx_text.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include <algorithm>
#include <string>

namespace qelt {
namespace {

// A list cell paints the pixels that the toolkit's own text drawing gives its text in the cell's
// face, bold on a term's row, centred in the row and aligned as its column says.
TEST(WordToolListCell, PaintsAsTheToolkitDrawsTheText) {
    enum : std::uint32_t { left_column = 1, centred_column, right_column };
    wxFrame frame(nullptr, wxID_ANY, "cells", wxDefaultPosition, wxSize(600, 200));
    // The frame owns the list as its child window and deletes it, so the test must not.
    auto* list = new grid::CGridViewCtrl(&frame);
    list->add_sections({grid::CHeaderSection(u"左", left_column, 180), grid::CHeaderSection(u"中", centred_column, 180),
                        grid::CHeaderSection(u"右", right_column, 180)});
    list->set_columns({grid::CGridColumn(left_column, grid::COLUMN_ACTIVE, nullptr),
                       grid::CGridColumn(centred_column, grid::COLUMN_ACTIVE | grid::COLUMN_ALIGN_CENTER, nullptr),
                       grid::CGridColumn(right_column, grid::COLUMN_ACTIVE | grid::COLUMN_ALIGN_RIGHT, nullptr)});
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const grid::CDcTextMeasurer measurer(font);
    struct Case {
        std::u16string text;
        std::uint32_t column;
        bool bold;
    };
    // Each alignment gets one regular and one bold text, with Latin, Chinese and mixed runs among
    // them.
    const Case cases[] = {
        {u"translation memory", left_column, false}, {u"翻译记忆库", left_column, true},
        {u"术语 term", centred_column, false},       {u"AVAToWa 中文", centred_column, true},
        {u"12345", right_column, false},             {u"报告", right_column, true},
    };
    // As wide as the columns, and inside the 200 by 30 bitmap with white left around it, so paint
    // that strays past the cell also breaks the comparison.
    const wxRect rect(3, 2, 180, 26);
    const int margin = list->model().metrics().margin_x;
    for (const Case& c : cases) {
        SCOPED_TRACE(grid::to_wx(c.text).utf8_string() + (c.bold ? " bold" : ""));
        const auto paint = [&](bool toolkit) {
            wxBitmap bitmap(200, 30);
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            dc.SetTextForeground(wxColour(20, 40, 160));
            if (toolkit) {
                dc.SetFont(c.bold ? font.Bold() : font);
                const wxSize size = dc.GetTextExtent(grid::to_wx(c.text));
                int x = rect.x + margin;
                if (c.column == right_column) x = rect.GetRight() - margin - size.x;
                // A text 60 wide starts at 3 + (180 - 60) / 2 = 63.
                if (c.column == centred_column) x = rect.x + (rect.width - size.x) / 2;
                dc.DrawText(grid::to_wx(c.text), x, rect.y + (rect.height - size.y) / 2);
            } else {
                paint_line_cell(dc, *list, c.column, c.text, measurer, c.bold, rect);
            }
            // The bitmap must leave the DC before its pixels are read.
            dc.SelectObject(wxNullBitmap);
            return bitmap.ConvertToImage();
        };
        const wxImage expected = paint(true);
        const wxImage painted = paint(false);
        const unsigned char* pixels = expected.GetData();
        const std::size_t bytes = 3u * static_cast<std::size_t>(expected.GetWidth() * expected.GetHeight());
        // Two blank images would be equal too, so some components must be darker than the white
        // ground.
        EXPECT_GT(std::count_if(pixels, pixels + bytes, [](unsigned char value) { return value < 200; }), 20);
        EXPECT_TRUE(std::equal(pixels, pixels + bytes, painted.GetData()));
    }
}

}  // namespace
}  // namespace qelt
