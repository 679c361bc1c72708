#include "grid/grid_editor_ctrl.h"
#include "grid/grid_resources.h"

#include "testing/cell_ink.h"
#include "testing/ui.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qelt::grid {
namespace {

struct UNIT {
    std::string rich;  // the RTF of the styled-run cell
    std::u16string target;
    std::uint32_t state = 0;
};

enum COLUMN_ID : std::uint32_t { ID_NUMBER = 1, ID_SOURCE = 2, ID_TARGET = 3, ID_STATE = 4, ID_SENTENCE = 9 };

// The rich-text cell documents as the cell builder writes them: one grey colour, UTF-8 bytes.
std::string rich_cell(const std::string& body) {
    return "{\\rtf1\\cpg65001{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n{\\colortbl; "
           "\\red128\\green128\\blue128;}\n\\f0\\fs18" +
           body + "}";
}

class CUnitInterface : public CDataAcessInterface {
public:
    std::optional<std::u16string> get_text(const CGridDataSource& source, std::size_t row, std::uint32_t id,
                                           bool for_display) override {
        if (id == ID_NUMBER)
            return row < source.get_count() ? std::optional(utf8_text(std::to_string(row + 1))) : std::nullopt;
        return CDataAcessInterface::get_text(source, row, id, for_display);
    }
    std::optional<std::u16string> get_record_text(std::uint32_t id, const void* record, bool) override {
        return id == ID_TARGET ? std::optional(static_cast<const UNIT*>(record)->target) : std::nullopt;
    }
    std::optional<CELL_VALUE> get_record_value(std::uint32_t id, const void* record) override {
        const UNIT& unit = *static_cast<const UNIT*>(record);
        if (id == ID_SOURCE)
            return CELL_VALUE{VALUE_NARROW_TEXT, unit.rich};
        if (id == ID_STATE)
            return CELL_VALUE{VALUE_U32, std::string_view(reinterpret_cast<const char*>(&unit.state), 4)};
        return std::nullopt;
    }
    std::optional<std::u16string> set_record_text(std::uint32_t, void* record, std::u16string_view text,
                                                  bool& changed) override {
        if (text == u"坏")
            return u"译文不能是“坏”。";
        static_cast<UNIT*>(record)->target = text;
        changed = true;
        return std::nullopt;
    }
    std::optional<std::u16string> set_record_value(std::uint32_t, void* record, const CELL_VALUE& value,
                                                   bool& changed) override {
        std::memcpy(&static_cast<UNIT*>(record)->state, value.bytes.data(), 4);
        changed = true;
        return std::nullopt;
    }

private:
    static std::u16string utf8_text(const std::string& digits) { return std::u16string(digits.begin(), digits.end()); }
};

// Counts the message boxes and answers them with OK.
class CMessageBoxHook : public wxModalDialogHook {
public:
    int shown = 0;
    std::string last_message;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            ++shown;
            last_message = box->GetMessage().ToStdString(wxConvUTF8);
        }
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

class GridWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 1000; ++i) {
            UNIT unit;
            if (i % 3 == 0)
                unit.rich = rich_cell("翻译记忆库中的\\b 匹配\\b0 句子，\\cf1 灰色的提示\\cf0 和 plain English words " +
                                      std::to_string(i));
            else
                unit.rich = rich_cell("短句 " + std::to_string(i));
            unit.target = i % 2 ? u"这是一段比较长的中文译文，用来检查自动换行是否正确，以及行高是否跟着文本变化。"
                                : u"短译文";
            unit.state = static_cast<std::uint32_t>(i % 3);
            source_.rows.push_back(unit);
        }
        frame_ = new wxFrame(nullptr, wxID_ANY, "grid", wxDefaultPosition, wxSize(900, 600));
        grid_ = show_grid(*frame_);
    }

    // The grid of the units filling the frame, shown; in the font when one is given.
    CGridEditorCtrl* show_grid(wxFrame& frame, const wxFont& font = wxNullFont) {
        auto* grid = new CGridEditorCtrl(&frame);
        if (font.IsOk())
            grid->set_font(font);
        CHeaderSection sentence(u"句子", ID_SENTENCE, 0);
        sentence.children.push_back(CHeaderSection(u"原文", ID_SOURCE, 300, SECTION_CLICKABLE));
        sentence.children.push_back(CHeaderSection(u"译文", ID_TARGET, 300, SECTION_CLICKABLE));
        sentence.set_parent(nullptr);
        grid->add_sections({{u"序号", ID_NUMBER, 50, SECTION_FIXED}, sentence, {u"状态", ID_STATE, 100}});
        const auto proxy = [this] { return std::make_unique<CDataAcessInterfaceProxy>(&data_); };
        grid->set_columns({CGridColumn(ID_NUMBER, COLUMN_ALIGN_RIGHT, proxy()),
                           CGridColumn(ID_SOURCE, COLUMN_RICH_TEXT | COLUMN_ACTIVE, proxy()),
                           CGridColumn(ID_TARGET, COLUMN_EDITING | COLUMN_AUTO_HEIGHT, proxy()),
                           CGridColumn(ID_STATE, COLUMN_EDITING | COLUMN_VALUE_LIST, proxy(),
                                       {u"未翻译", u"已翻译", u"已审校"})});
        grid->model().set_data_source(&source_);
        frame.Show();
        testing::pump_events();
        grid->refresh_rows();
        testing::pump_events();
        return grid;
    }

    void TearDown() override {
        frame_->Destroy();
        testing::pump_events();
    }

    CGridEditorModel& model() { return grid_->editor_model(); }

    void send_key(wxWindow& target, int key_code, bool shift = false) { testing::send_key(target, key_code, shift); }
    void send_char(wxWindow& target, wxChar code) { testing::send_char(target, code); }
    void send_mouse(wxWindow& target, wxEventType type, int x, int y, int wheel = 0) {
        testing::send_mouse(target, type, x, y, wheel, left_held_);
    }

    // A point inside the cell of a row on screen and a display position.
    wxPoint cell_point(int row, int position) {
        GRID_RECT rect;
        EXPECT_TRUE(model().get_cell_rect(rect, static_cast<std::size_t>(row), position));
        return {rect.left + 10, rect.top + 5};
    }

    void click_cell(int row, int position) {
        const wxPoint point = cell_point(row, position);
        send_mouse(grid_->body(), wxEVT_LEFT_DOWN, point.x, point.y);
        send_mouse(grid_->body(), wxEVT_LEFT_UP, point.x, point.y);
        testing::pump_events();
    }

    // Opens the editor of row 3's state cell, whose list offers three labels.
    CDefaultGridInplaceEditor* edit_state_cell() {
        click_cell(3, 3);
        send_key(grid_->body(), WXK_F2);
        return dynamic_cast<CDefaultGridInplaceEditor*>(model().open_editor());
    }

    std::vector<std::uint32_t> column_ids() {
        std::vector<std::uint32_t> ids;
        for (const CHeaderSection* leaf : model().header.visible_leaves())
            ids.push_back(leaf->id);
        return ids;
    }

    CUnitInterface data_;
    CVectorDataSource<UNIT> source_;
    wxFrame* frame_ = nullptr;
    CGridEditorCtrl* grid_ = nullptr;
    bool left_held_ = false;
};

TEST_F(GridWindowTest, ShowsRowsOfMeasuredHeightUnderAGroupHeader) {
    EXPECT_EQ(model().row_count(), 1000u);
    EXPECT_FALSE(model().uniform_rows());
    EXPECT_EQ(model().header.height() % 2, 0);
    EXPECT_EQ(model().header.find_section(ID_SOURCE)->rect.top, model().header.height() / 2);
    // The columns share the window: the fixed number column keeps its width.
    EXPECT_EQ(model().header.find_section(ID_NUMBER)->width, 50);
    EXPECT_GT(model().header.find_section(ID_SOURCE)->width, 300);
    // Long wrapped rows are taller than short ones.
    EXPECT_GT(model().get_row_height(1), model().get_row_height(2));
    EXPECT_GE(model().get_row_height(2), model().metrics().row_height);
    EXPECT_TRUE(model().vertical_bar().enabled);
    EXPECT_EQ(model().vertical_bar().maximum, 999);
    EXPECT_LE(model().row_heights().stored_count(), 1024u);
    EXPECT_FALSE(testing::save_screenshot(*frame_, "grid").empty());
}

TEST_F(GridWindowTest, AColumnFontMeasuresPaintsAndEditsThatColumnAlone) {
    // Row 1 wraps its long target over several lines; row 2 has a short one.
    const int wrapped_before = model().get_row_height(1);
    const int short_before = model().get_row_height(2);
    const int ink_before = testing::painted_ink_height(*grid_, 1, ID_TARGET);
    const int number_ink = testing::painted_ink_height(*grid_, 1, ID_NUMBER);
    ASSERT_GT(ink_before, 0);
    wxFont large = grid_->cell_font(ID_TARGET);
    large.SetFractionalPointSize(large.GetFractionalPointSize() * 3);
    grid_->set_column_font(ID_TARGET, large);
    testing::pump_events();

    EXPECT_EQ(grid_->cell_font(ID_TARGET), large);
    EXPECT_NE(grid_->cell_font(ID_NUMBER), large);
    EXPECT_GT(model().get_row_height(1), 2 * wrapped_before);
    EXPECT_GT(model().get_row_height(2), 2 * short_before);
    // Margins and the smallest row follow the tallest font.
    EXPECT_EQ(model().metrics().row_height, cell_metrics_for_font_height(font_pixel_height(large)).row_height);
    EXPECT_GT(testing::painted_ink_height(*grid_, 1, ID_TARGET), 2 * ink_before);
    EXPECT_EQ(testing::painted_ink_height(*grid_, 1, ID_NUMBER), number_ink);

    // The editor types in the font of the column it opens on, and in the grid's again elsewhere.
    click_cell(2, 2);
    send_key(grid_->body(), WXK_F2);
    auto* editor = dynamic_cast<CDefaultGridInplaceEditor*>(model().open_editor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetFont(), large);
    send_key(*editor, WXK_ESCAPE);
    auto* state = edit_state_cell();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetFont(), grid_->cell_font(ID_STATE));
}

// Rich-text and plain cells keep their layouts between paints. Paging away and back, edited cells,
// a new font and a new width paint each column exactly as a grid that kept nothing paints it.
TEST_F(GridWindowTest, KeptLayoutsPaintAsAFreshGridAfterAnEditAFontAndAResize) {
    wxFont font = grid_->cell_font(ID_SOURCE);
    // The columns down to the bottom of the body; whether a vertical bar narrows the body is not
    // the cells' business.
    const auto columns = [](CGridEditorCtrl& grid) {
        const wxImage body = testing::painted_body(grid);
        std::vector<wxImage> pictures;
        for (const std::uint32_t id : {ID_NUMBER, ID_SOURCE, ID_TARGET}) {
            const wxRect cell = testing::grid_cell_rect(grid, grid.model().top_row(), id);
            pictures.push_back(body.GetSubImage(wxRect(cell.x, 0, cell.width, body.GetHeight())));
        }
        return pictures;
    };
    const auto fresh_columns = [&] {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "fresh", wxDefaultPosition, frame_->GetSize());
        const std::vector<wxImage> pictures = columns(*show_grid(*frame, font));
        frame->Destroy();
        testing::pump_events();
        return pictures;
    };
    const auto same = [](const std::vector<wxImage>& a, const std::vector<wxImage>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const wxImage& x, const wxImage& y) { return testing::same_pixels(x, y); });
    };
    const std::vector<wxImage> first = columns(*grid_);
    EXPECT_TRUE(same(first, fresh_columns()));
    send_key(grid_->body(), WXK_PAGEDOWN);
    testing::painted_body(*grid_);
    send_key(grid_->body(), WXK_PAGEUP);
    EXPECT_TRUE(same(columns(*grid_), first));

    source_.rows[0].rich = rich_cell("改过的\\b 文字\\b0 ，\\cf1 新的提示\\cf0");
    source_.rows[3].rich = rich_cell("短句 3");
    source_.rows[1].target = u"短";
    source_.rows[2].target = u"改过的译文也比原来的长了很多，要在这一格里换行才能放得下全部的文字。";
    grid_->refresh_rows();
    const std::vector<wxImage> edited = columns(*grid_);
    for (std::size_t i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(testing::same_pixels(edited[i], first[i]));
    }
    EXPECT_TRUE(same(edited, fresh_columns()));

    font.SetFractionalPointSize(font.GetFractionalPointSize() * 1.5);
    grid_->set_font(font);
    grid_->refresh_rows();
    const std::vector<wxImage> larger = columns(*grid_);
    for (std::size_t i : {0, 1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(testing::same_pixels(larger[i], edited[i]));
    }
    EXPECT_TRUE(same(larger, fresh_columns()));

    frame_->SetSize(wxSize(640, 600));
    testing::pump_events();
    const std::vector<wxImage> narrower = columns(*grid_);
    EXPECT_LT(narrower[1].GetWidth(), larger[1].GetWidth());
    EXPECT_LT(narrower[2].GetWidth(), larger[2].GetWidth());
    EXPECT_TRUE(same(narrower, fresh_columns()));
}

// The grid lines run along the bottom of every row on screen and the right edge of every column,
// across the rows; dotted lines alternate the shadow and window colours pixel by pixel in the
// display's own checkerboard, crossings included, and solid lines have the scroll bar's colour.
TEST_F(GridWindowTest, GridLinesRunAlongEveryRowAndColumnEdge) {
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    const wxColour solid = wxSystemSettings::GetColour(wxSYS_COLOUR_SCROLLBAR);
    struct Case {
        const char* name;
        std::uint32_t lines;
    };
    const Case cases[] = {
        {"dotted", GRID_LINES_HORIZONTAL | GRID_LINES_VERTICAL | GRID_LINES_DOTTED},
        {"solid", GRID_LINES_HORIZONTAL | GRID_LINES_VERTICAL},
    };
    model().set_current_row(1, false, true, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid_->grid_lines = c.lines;
        const wxImage body = testing::painted_body(*grid_);
        const auto expected = [&](int x, int y) {
            if (!(c.lines & GRID_LINES_DOTTED))
                return solid;
            return (x + y) % 2 == 0 ? shadow : grid_->back_color;
        };
        const auto matches = [&](int x, int y) {
            const wxColour want = expected(x, y);
            return body.GetRed(x, y) == want.Red() && body.GetGreen(x, y) == want.Green() &&
                   body.GetBlue(x, y) == want.Blue();
        };
        // A cell's rectangle ends before the lines at its right and bottom.
        const wxRect first = testing::grid_cell_rect(*grid_, model().top_row(), ID_NUMBER);
        const wxRect last = testing::grid_cell_rect(*grid_, model().top_row(), ID_STATE);
        int rows_bottom = 0;
        int wrong = 0;
        for (std::size_t row = model().top_row(); row < model().row_count(); ++row) {
            GRID_RECT rect;
            if (!model().get_row_rect(rect, row) || rect.bottom > body.GetHeight())
                break;
            rows_bottom = rect.bottom - 1;
            for (int x = first.x; x <= last.GetRight() + 1; ++x)
                wrong += matches(x, rows_bottom) ? 0 : 1;
        }
        ASSERT_GT(rows_bottom, 0);
        for (const std::uint32_t id : {ID_NUMBER, ID_SOURCE, ID_TARGET, ID_STATE}) {
            const int x = testing::grid_cell_rect(*grid_, model().top_row(), id).GetRight() + 1;
            for (int y = first.y; y <= rows_bottom; ++y)
                wrong += matches(x, y) ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A cell paints inside itself: a text too long for a column that does not wrap stops at the
// cell's edge, and the cell beside it keeps its own background.
TEST_F(GridWindowTest, ATextTooLongForItsCellStopsAtTheCellsEdge) {
    const auto proxy = [this] { return std::make_unique<CDataAcessInterfaceProxy>(&data_); };
    grid_->set_columns({CGridColumn(ID_NUMBER, COLUMN_ALIGN_RIGHT, proxy()), CGridColumn(ID_TARGET, 0, proxy())});
    grid_->refresh_rows();
    testing::pump_events();
    const wxImage body = testing::painted_body(*grid_);
    // Dark pixels two in from a cell's edges, where no grid line runs.
    const auto ink = [&](const wxRect& cell) {
        int dark = 0;
        for (int y = cell.y + 2; y < cell.GetBottom() - 1; ++y)
            for (int x = cell.x + 2; x < cell.GetRight() - 1; ++x)
                dark += body.GetRed(x, y) + body.GetGreen(x, y) + body.GetBlue(x, y) < 3 * 110 ? 1 : 0;
        return dark;
    };
    const std::size_t long_row = 1;
    const wxRect cell = testing::grid_cell_rect(*grid_, long_row, ID_TARGET);
    ASSERT_GT(cell.width, 0);
    EXPECT_GT(ink(cell), 0);
    // The state column, unbound now, and what lies right of it.
    const wxRect beside(cell.GetRight() + 1, cell.y, body.GetWidth() - cell.GetRight() - 1, cell.height);
    ASSERT_GT(beside.width, 4);
    EXPECT_EQ(ink(beside), 0);

}

// Whether two pictures of one size differ by at most a level in any colour.
bool within_a_level(const wxImage& a, const wxImage& b) {
    if (a.GetSize() != b.GetSize())
        return false;
    const unsigned char* left = a.GetData();
    const unsigned char* right = b.GetData();
    return std::equal(left, left + 3 * a.GetWidth() * a.GetHeight(), right,
                      [](unsigned char x, unsigned char y) { return std::abs(int(x) - int(y)) <= 1; });
}

// The focus rectangle is drawn once for a row's size and kept for the sizes met lately: it must be
// the picture the theme draws over the current row, at the first paint, at the next, on a row of
// another height and back, and once a new width changes the rows' sizes. Blended twice, once onto
// a clear ground and then onto the row, a pixel may round one level away.
TEST_F(GridWindowTest, TheKeptFocusRectangleIsTheOneTheThemeDraws) {
    // The grid lines go over the focus rectangle; without them the theme's rectangle is drawn last.
    grid_->grid_lines = 0;
    const auto theme_drawn = [this](int current) {
        wxBitmap bitmap(grid_->body().GetClientSize());
        {
            wxMemoryDC dc(bitmap);
            grid_->show_focus_rect = false;
            grid_->paint_rows(dc, wxRect(bitmap.GetSize()));
            grid_->show_focus_rect = true;
            GRID_RECT row;
            EXPECT_TRUE(model().get_row_rect(row, static_cast<std::size_t>(current)));
            wxRendererNative::Get().DrawFocusRect(&grid_->body(), dc,
                                                  wxRect(row.left, row.top, row.width() - 1, row.height() - 1));
        }
        return bitmap.ConvertToImage();
    };
    for (const int width : {0, 640}) {
        SCOPED_TRACE(width);
        if (width != 0) {
            frame_->SetSize(wxSize(width, 600));
            testing::pump_events();
        }
        // A row whose height differs from row 2's.
        int other = 0;
        while (other < 4 && model().get_row_height(static_cast<std::size_t>(other)) == model().get_row_height(2))
            ++other;
        ASSERT_LT(other, 4);
        for (const int current : {2, other, 2}) {
            SCOPED_TRACE(current);
            model().set_current_row(current, false, true, false);
            const wxImage expected = theme_drawn(current);
            grid_->show_focus_rect = false;
            EXPECT_FALSE(within_a_level(testing::painted_body(*grid_), expected));
            grid_->show_focus_rect = true;
            EXPECT_TRUE(within_a_level(testing::painted_body(*grid_), expected));
            EXPECT_TRUE(within_a_level(testing::painted_body(*grid_), expected));
        }
    }
}

TEST_F(GridWindowTest, KeysAndWheelMoveRowsAndPage) {
    click_cell(0, 2);
    EXPECT_EQ(model().current_row(), 0);
    EXPECT_EQ(model().current_column(), 2);
    send_key(grid_->body(), WXK_DOWN);
    EXPECT_EQ(model().current_row(), 1);
    send_key(grid_->body(), WXK_PAGEDOWN);
    const int after_page = model().current_row();
    EXPECT_GT(after_page, 2);
    EXPECT_GT(model().top_row(), 0u);
    send_key(grid_->body(), WXK_END, false);
    send_key(grid_->body(), WXK_HOME);
    EXPECT_EQ(model().current_row(), static_cast<int>(model().top_row()));
    const std::size_t top = model().top_row();
    send_mouse(grid_->body(), wxEVT_MOUSEWHEEL, 100, 100, -120);
    EXPECT_EQ(model().top_row(), top + 3);
    for (int i = 0; i < 3; ++i)
        send_mouse(grid_->body(), wxEVT_MOUSEWHEEL, 100, 100, 40);
    EXPECT_EQ(model().top_row(), top);
    EXPECT_EQ(grid_->body().GetScrollPos(wxVERTICAL), static_cast<int>(top));
}

TEST_F(GridWindowTest, ResizeAColumnByItsEdge) {
    CGridHeaderCtrl& header = grid_->header();
    const CHeaderSection& target = *model().header.find_section(ID_TARGET);
    const int width = target.width;
    const int edge = target.rect.right + model().header.origin_x;
    const int y = model().header.height() - 3;
    send_mouse(header, wxEVT_MOTION, edge, y);
    send_mouse(header, wxEVT_LEFT_DOWN, edge, y);
    left_held_ = true;
    send_mouse(header, wxEVT_MOTION, edge - 60, y);
    left_held_ = false;
    send_mouse(header, wxEVT_LEFT_UP, edge - 60, y);
    testing::pump_events();
    EXPECT_EQ(model().header.find_section(ID_TARGET)->width, width - 60);
    EXPECT_EQ(model().header.find_section(ID_STATE)->rect.left, target.rect.right);
}

TEST_F(GridWindowTest, DragAColumnToANewPlace) {
    CGridHeaderCtrl& header = grid_->header();
    const CHeaderSection& source = *model().header.find_section(ID_SOURCE);
    const int y = model().header.height() - 5;
    const int x = source.rect.left + 40;
    send_mouse(header, wxEVT_MOTION, x, y);
    send_mouse(header, wxEVT_LEFT_DOWN, x, y);
    left_held_ = true;
    send_mouse(header, wxEVT_MOTION, x + 30, y);
    EXPECT_TRUE(header.is_dragging());
    const int drop_x = model().header.find_section(ID_TARGET)->rect.left + 50;
    send_mouse(header, wxEVT_MOTION, drop_x, y);
    left_held_ = false;
    send_mouse(header, wxEVT_LEFT_UP, drop_x, y);
    testing::pump_events();
    EXPECT_EQ(column_ids(), (std::vector<std::uint32_t>{ID_NUMBER, ID_TARGET, ID_SOURCE, ID_STATE}));
}

TEST_F(GridWindowTest, TypeToEditEscapeAndCommit) {
    click_cell(4, 2);
    send_char(grid_->body(), 'x');
    auto* editor = dynamic_cast<CDefaultGridInplaceEditor*>(model().open_editor());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->IsShown());
    EXPECT_EQ(editor->GetValue(), "x");
    EXPECT_TRUE(editor->modified);
    EXPECT_EQ(editor->get_edit_kind(), TEXT_CONTROL_KIND::edit);
    send_key(*editor, WXK_ESCAPE);
    EXPECT_EQ(editor->get_text(), u"短译文");
    EXPECT_FALSE(editor->modified);
    editor->SetValue(wxString::FromUTF8("新的译文"));
    send_key(*editor, WXK_TAB);
    EXPECT_EQ(source_.rows[4].target, u"新的译文");
    EXPECT_EQ(model().open_editor(), nullptr);
    EXPECT_EQ(model().current_column(), 3);
}

TEST_F(GridWindowTest, RefusedValueShowsItsBoxOnceAndKeepsTheEditor) {
    CMessageBoxHook hook;
    hook.Register();
    click_cell(6, 2);
    send_key(grid_->body(), WXK_F2);
    auto* editor = dynamic_cast<CDefaultGridInplaceEditor*>(model().open_editor());
    ASSERT_NE(editor, nullptr);
    editor->SetValue(wxString::FromUTF8("坏"));
    send_key(*editor, WXK_TAB);
    hook.Unregister();
    EXPECT_EQ(hook.shown, 1);
    EXPECT_EQ(hook.last_message, "译文不能是“坏”。");
    EXPECT_EQ(model().open_editor(), editor);
    EXPECT_EQ(editor->GetValue(), wxString::FromUTF8("坏"));
    EXPECT_EQ(model().current_column(), 2);
    EXPECT_EQ(source_.rows[6].target, u"短译文");
}

TEST_F(GridWindowTest, PickListChoosesALabel) {
    CDefaultGridInplaceEditor* editor = edit_state_cell();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetValue(), wxString::FromUTF8("未翻译"));
    ASSERT_TRUE(editor->show_pick_list());
    CSimplePickListCtrl* list = editor->pick_list();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 3u);
    EXPECT_EQ(list->GetSelection(), 0);
    EXPECT_EQ(list->drop_rect.height(), 3 * (list->GetCharHeight() + 4) + 6);
    testing::pump_events();
    EXPECT_FALSE(testing::save_screenshot(*frame_, "grid_pick_list").empty());
    list->SetSelection(2);
    send_key(*list, WXK_RETURN);
    EXPECT_FALSE(list->IsShown());
    EXPECT_EQ(editor->GetValue(), wxString::FromUTF8("已审校"));
    EXPECT_TRUE(editor->modified);
    send_key(*editor, WXK_RETURN);
    EXPECT_EQ(source_.rows[3].state, 2u);
}

// Presses the drop button of the state cell's editor, which opens its list of three labels.
CSimplePickListCtrl* press_drop_button(CDefaultGridInplaceEditor& editor, bool& left_held) {
    wxWindow* button = editor.drop_button();
    EXPECT_NE(button, nullptr);
    if (!button)
        return nullptr;
    testing::send_mouse(*button, wxEVT_LEFT_DOWN, 3, 3, 0, false);
    left_held = true;
    // The toolkit lays the list's items out before the pointer can reach them.
    testing::pump_events();
    CSimplePickListCtrl* list = editor.pick_list();
    EXPECT_TRUE(list && list->IsShown());
    EXPECT_TRUE(button->HasCapture());
    return list;
}

// A point of the list (in its own coordinates) over the item; the toolkit decides how tall items are.
wxPoint point_on_item(const CSimplePickListCtrl& list, int item) {
    for (int y = 0; y < list.GetSize().y; ++y)
        if (list.HitTest(wxPoint(10, y)) == item)
            return {10, y + 3};
    ADD_FAILURE() << "no item " << item << " in the list";
    return {};
}

TEST_F(GridWindowTest, DraggingFromTheDropButtonIntoTheListPicksLikeAClick) {
    CDefaultGridInplaceEditor* editor = edit_state_cell();
    ASSERT_NE(editor, nullptr);
    CSimplePickListCtrl* list = press_drop_button(*editor, left_held_);
    ASSERT_NE(list, nullptr);
    wxWindow& button = *editor->drop_button();
    // Moving over the button itself keeps the press there.
    send_mouse(button, wxEVT_MOTION, 4, 4);
    EXPECT_TRUE(button.HasCapture());
    // Into the list, over its third label: the press moves to the list and selects there.
    const wxPoint third = list->GetPosition() + point_on_item(*list, 2) - button.GetPosition();
    send_mouse(button, wxEVT_MOTION, third.x, third.y);
    EXPECT_FALSE(button.HasCapture());
    EXPECT_TRUE(list->HasCapture());
    EXPECT_EQ(list->GetSelection(), 2);
    // The list follows the held button; releasing over a label picks it.
    const wxPoint second = point_on_item(*list, 1);
    send_mouse(*list, wxEVT_MOTION, second.x, second.y);
    EXPECT_EQ(list->GetSelection(), 1);
    left_held_ = false;
    send_mouse(*list, wxEVT_LEFT_UP, second.x, second.y);
    testing::pump_events();
    EXPECT_FALSE(list->HasCapture());
    EXPECT_FALSE(list->IsShown());
    EXPECT_EQ(editor->GetValue(), wxString::FromUTF8("已翻译"));
    EXPECT_TRUE(editor->modified);
}

TEST_F(GridWindowTest, ADropButtonPressReleasedElsewhereChoosesNothing) {
    CDefaultGridInplaceEditor* editor = edit_state_cell();
    ASSERT_NE(editor, nullptr);
    // Released on the button: the list stays open for a click.
    CSimplePickListCtrl* list = press_drop_button(*editor, left_held_);
    ASSERT_NE(list, nullptr);
    wxWindow& button = *editor->drop_button();
    left_held_ = false;
    send_mouse(button, wxEVT_LEFT_UP, 3, 3);
    EXPECT_FALSE(button.HasCapture());
    EXPECT_TRUE(list->IsShown());
    // A second press closes it.
    testing::send_mouse(button, wxEVT_LEFT_DOWN, 3, 3, 0, false);
    EXPECT_FALSE(list->IsShown());
    EXPECT_FALSE(button.HasCapture());
    testing::send_mouse(button, wxEVT_LEFT_UP, 3, 3, 0, false);
    // Dragged into the list and released outside it: the list closes without a choice.
    list = press_drop_button(*editor, left_held_);
    ASSERT_NE(list, nullptr);
    const wxPoint inside = list->GetPosition() + point_on_item(*list, 0) - button.GetPosition();
    send_mouse(button, wxEVT_MOTION, inside.x, inside.y);
    ASSERT_TRUE(list->HasCapture());
    left_held_ = false;
    send_mouse(*list, wxEVT_LEFT_UP, -20, list->GetClientSize().y + 40);
    testing::pump_events();
    EXPECT_FALSE(list->IsShown());
    EXPECT_EQ(editor->GetValue(), wxString::FromUTF8("未翻译"));
    EXPECT_FALSE(editor->modified);
}

TEST(GridResources, CursorsImagesAndTheDragFormat) {
    struct Case {
        GRID_CURSOR kind;
        const wxCursor& cursor;
        wxPoint hot_spot;
    };
    const Case cases[] = {
        {GRID_CURSOR::resize, grid_resize_cursor(), {16, 9}},
        {GRID_CURSOR::drag_move, grid_drag_move_cursor(), {9, 3}},
        {GRID_CURSOR::no_drop, grid_no_drop_cursor(), {16, 9}},
        {GRID_CURSOR::drag_copy, grid_drag_copy_cursor(), {9, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hot_spot.x);
        EXPECT_TRUE(c.cursor.IsOk());
        const wxImage image = grid_cursor_image(c.kind);
        ASSERT_EQ(image.GetSize(), wxSize(32, 32));
        EXPECT_EQ(image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X), c.hot_spot.x);
        EXPECT_EQ(image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y), c.hot_spot.y);
        // The hot spot lies on the black shape; the corners are transparent.
        EXPECT_EQ(image.GetAlpha(c.hot_spot.x, c.hot_spot.y), 255);
        EXPECT_EQ(image.GetRed(c.hot_spot.x, c.hot_spot.y), 0);
        EXPECT_EQ(image.GetAlpha(0, 31), 0);
    }
    EXPECT_EQ(project_tree_image_list().GetImageCount(), 2);
    EXPECT_EQ(align_editor_icons().GetImageCount(), 7);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(align_editor_icons().GetSize(0, width, height));
    EXPECT_EQ(width, 24);
    EXPECT_EQ(height, 24);
    EXPECT_EQ(project_tree_data_format().GetId(), "QeltProjectTreeDataObjectFormat");
    destroy_grid_resources();
}

}  // namespace
}  // namespace qelt::grid

namespace qelt::grid {
namespace {

TEST_F(GridWindowTest, DeferredResizeTracksALineAndNotifiesOnceOnRelease) {
    CGridHeaderCtrl& header = grid_->header();
    header.deferred_resize = true;
    std::vector<int> lines;
    int widths_changed = 0;
    header.on_track_resize = [&](int x) { lines.push_back(x); };
    header.on_widths_changed = [&] { ++widths_changed; };
    const CHeaderSection& source = *model().header.find_section(ID_SOURCE);
    const int edge = source.rect.right + model().header.origin_x;
    const int y = model().header.height() - 3;
    send_mouse(header, wxEVT_MOTION, edge, y);
    send_mouse(header, wxEVT_LEFT_DOWN, edge, y);
    left_held_ = true;
    send_mouse(header, wxEVT_MOTION, edge + 20, y);
    send_mouse(header, wxEVT_MOTION, edge + 40, y);
    EXPECT_EQ(widths_changed, 0);
    left_held_ = false;
    send_mouse(header, wxEVT_LEFT_UP, edge + 40, y);
    EXPECT_EQ(widths_changed, 1);
    // The start, then (old, new) for each move, then the line goes.
    EXPECT_EQ(lines, (std::vector<int>{edge - 1, edge - 1, edge + 19, edge + 19, edge + 39, -1}));

    // A resize that changes nothing notifies nothing.
    lines.clear();
    const int new_edge = edge + 40;
    send_mouse(header, wxEVT_LEFT_DOWN, new_edge, y);
    send_mouse(header, wxEVT_LEFT_UP, new_edge, y);
    EXPECT_EQ(widths_changed, 1);
}

TEST_F(GridWindowTest, ClickableSectionsReportAClickOnRelease) {
    CGridHeaderCtrl& header = grid_->header();
    std::vector<std::uint32_t> clicked;
    header.on_section_click = [&](CHeaderSection* section) { clicked.push_back(section->id); };
    const int y = model().header.height() - 5;
    const int source_x = model().header.find_section(ID_SOURCE)->rect.left + 30;
    const int state_x = model().header.find_section(ID_STATE)->rect.left + 30;
    send_mouse(header, wxEVT_MOTION, source_x, y);
    send_mouse(header, wxEVT_LEFT_DOWN, source_x, y);
    EXPECT_EQ(header.pressed_section()->id, ID_SOURCE);
    send_mouse(header, wxEVT_LEFT_UP, source_x, y);
    EXPECT_EQ(clicked, (std::vector<std::uint32_t>{ID_SOURCE}));
    // Pressing a section that is not clickable captures nothing and reports nothing.
    send_mouse(header, wxEVT_MOTION, state_x, y);
    send_mouse(header, wxEVT_LEFT_DOWN, state_x, y);
    EXPECT_EQ(header.pressed_section(), nullptr);
    send_mouse(header, wxEVT_LEFT_UP, state_x, y);
    EXPECT_EQ(clicked.size(), 1u);
}

// What the display holds of a window once it painted itself again: rows of RGB bytes.
std::vector<guchar> painted_pixels(wxWindow& window) {
    window.Refresh(false);
    window.Update();
    testing::pump_events();
    const wxSize size = window.GetClientSize();
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gtk_widget_get_window(window.m_wxwindow), 0, 0, size.x, size.y);
    if (!pixbuf)
        return {};
    std::vector<guchar> pixels;
    const int row_bytes = size.x * gdk_pixbuf_get_n_channels(pixbuf);
    for (int y = 0; y < size.y; ++y) {
        const guchar* row = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf);
        pixels.insert(pixels.end(), row, row + row_bytes);
    }
    g_object_unref(pixbuf);
    return pixels;
}

// The header copies a kept picture of itself while nothing it shows changed. After each change
// it must show what a drawing from scratch shows (a new theme colour drops the picture), and
// after the change is undone what it showed before.
TEST_F(GridWindowTest, TheHeaderShowsWhatAFreshDrawingShowsAfterEachChange) {
    CGridHeaderCtrl& header = grid_->header();
    CGridHeaderModel& sections = model().header;
    const auto fresh_drawing = [&] {
        wxSysColourChangedEvent event;
        event.SetEventObject(&header);
        header.GetEventHandler()->ProcessEvent(event);
        return painted_pixels(header);
    };
    const std::vector<guchar> before = painted_pixels(header);
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(fresh_drawing() == before);

    CHeaderSection& state = *sections.find_section(ID_STATE);
    CHeaderSection& source = *sections.find_section(ID_SOURCE);
    const int state_width = state.width;
    const std::u16string source_title = source.title;
    const auto set_state_width = [&](int width) {
        state.set_width(width);
        sections.update_layout();
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"a width", [&] { set_state_width(state_width + 40); }, [&] { set_state_width(state_width); }},
        {"a title", [&] { source.title = u"原文（已排序）"; }, [&] { source.title = source_title; }},
        {"a horizontal scroll", [&] { sections.origin_x -= 30; }, [&] { sections.origin_x += 30; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const std::vector<guchar> changed = painted_pixels(header);
        // Compared whole, not printed: a header is tens of thousands of bytes.
        EXPECT_FALSE(changed == before);
        EXPECT_TRUE(fresh_drawing() == changed);
        c.undo();
        EXPECT_TRUE(painted_pixels(header) == before);
    }
}

// The colour of one pixel of the window as the display holds it.
wxColour pixel_on_screen(wxWindow& window, int x, int y) {
    GdkPixbuf* pixel = gdk_pixbuf_get_from_window(gtk_widget_get_window(window.m_wxwindow), x, y, 1, 1);
    if (!pixel)
        return wxNullColour;
    const guchar* bytes = gdk_pixbuf_get_pixels(pixel);
    const wxColour colour(bytes[0], bytes[1], bytes[2]);
    g_object_unref(pixel);
    return colour;
}

// A painting where nothing shows: on a hidden window it is not clipped away (the toolkit would
// skip the text), and on a shown window it leaves the screen as it was.
TEST(PaintUnseen, DrawsUnclippedOnAHiddenWindowAndPutsNothingOnAShownOne) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "unseen");
    frame->SetClientSize(400, 300);
    auto* shown = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(200, 100));
    shown->SetBackgroundStyle(wxBG_STYLE_PAINT);
    shown->Bind(wxEVT_PAINT, [shown](wxPaintEvent&) {
        wxPaintDC dc(shown);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
    });
    // As a grid of a hidden page: the page is hidden, its windows are not.
    auto* page = new wxWindow(frame, wxID_ANY, wxPoint(0, 120), wxSize(200, 100));
    auto* hidden = new wxWindow(page, wxID_ANY, wxPoint(0, 0), wxSize(200, 100));
    page->Hide();
    frame->Show();
    ASSERT_TRUE(testing::pump_until([&] { return pixel_on_screen(*shown, 50, 50) == *wxWHITE; },
                                    std::chrono::seconds(5)));

    struct Case {
        const char* name;
        wxWindow* window;
    };
    for (const Case& c : {Case{"hidden", hidden}, Case{"shown", shown}}) {
        SCOPED_TRACE(c.name);
        double left = 0, top = 0, right = 0, bottom = 0;
        bool drew = false;
        paint_unseen(*c.window, [&](wxDC& dc) {
            auto* cairo = static_cast<cairo_t*>(dc.GetGraphicsContext()->GetNativeContext());
            cairo_clip_extents(cairo, &left, &top, &right, &bottom);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            drew = true;
        });
        EXPECT_TRUE(drew);
        EXPECT_LE(left, 0);
        EXPECT_LE(top, 0);
        EXPECT_GE(right, 200);
        EXPECT_GE(bottom, 100);
        EXPECT_TRUE(gtk_widget_get_realized(c.window->m_wxwindow));
    }
    EXPECT_FALSE(page->IsShown());
    EXPECT_EQ(pixel_on_screen(*shown, 50, 50), *wxWHITE);
    frame->Destroy();
    testing::pump_events();
}

class ComboboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "combobox", wxDefaultPosition, wxSize(400, 300));
        frame_->Show();
        combobox_ = new CSimpleGridInplaceCombobox(frame_, cell_metrics_for_font_height(12));
        combobox_->values = {u"gpt", u"本地模型", u"其他"};
        combobox_->binding = &column_;
        combobox_->move_to_cell({10, 10, 210, 30});
        combobox_->show(true);
        testing::pump_events();
    }
    void TearDown() override {
        frame_->Destroy();
        testing::pump_events();
    }
    void send_char(wxChar code) { testing::send_char(*combobox_, code); }

    CGridColumn column_{1, COLUMN_EDITING, nullptr};
    wxFrame* frame_ = nullptr;
    CSimpleGridInplaceCombobox* combobox_ = nullptr;
};

TEST_F(ComboboxTest, LoadsByValueAndIgnoresTyping) {
    combobox_->set_wide_text(column_, u"本地模型", -1);
    EXPECT_EQ(combobox_->get_selected_index(), 1u);
    EXPECT_FALSE(combobox_->modified);
    combobox_->set_wide_text(column_, u"不在列表里", -1);
    EXPECT_EQ(combobox_->get_selected_index(), 0u);  // no match: the index is -1, read as 0
    combobox_->set_wide_text(column_, std::nullopt, 2);
    EXPECT_EQ(combobox_->get_text(), u"其他");
    send_char('x');
    combobox_->post_delete();
    testing::pump_events();
    EXPECT_EQ(combobox_->get_text(), u"其他");
    EXPECT_FALSE(combobox_->modified);
    EXPECT_EQ(combobox_->get_edit_kind(), TEXT_CONTROL_KIND::edit);
}

TEST_F(ComboboxTest, BrowseReplacesTheTextOnlyWhenItSaysSo) {
    combobox_->set_wide_text(column_, u"/models/a.gguf", -1);
    bool answer = false;
    combobox_->browse = [&](std::u16string& text) {
        text = u"/models/b.gguf";
        return answer;
    };
    EXPECT_FALSE(combobox_->show_pick_list());
    EXPECT_EQ(combobox_->get_text(), u"/models/a.gguf");
    EXPECT_FALSE(combobox_->modified);
    answer = true;
    EXPECT_FALSE(combobox_->show_pick_list());
    EXPECT_EQ(combobox_->get_text(), u"/models/b.gguf");
    EXPECT_TRUE(combobox_->modified);
}

TEST_F(ComboboxTest, PickingTheLoadedValueLeavesItUnmodified) {
    combobox_->set_wide_text(column_, u"gpt", -1);
    ASSERT_TRUE(combobox_->show_pick_list());
    EXPECT_EQ(combobox_->pick_list()->GetCount(), 3u);
    combobox_->pick_list()->SetSelection(0);
    combobox_->on_pick_list_closed(true);
    EXPECT_FALSE(combobox_->modified);
    ASSERT_TRUE(combobox_->show_pick_list());
    combobox_->pick_list()->SetSelection(1);
    combobox_->on_pick_list_closed(true);
    EXPECT_TRUE(combobox_->modified);
    EXPECT_EQ(combobox_->get_text(), u"本地模型");
    EXPECT_EQ(combobox_->get_selected_index(), 1u);
}

}  // namespace
}  // namespace qelt::grid

namespace qelt::grid {
namespace {

TEST_F(GridWindowTest, TrackingLineIsPaintedWhileAColumnIsResized) {
    CGridHeaderCtrl& header = grid_->header();
    header.deferred_resize = true;
    const CHeaderSection& target = *model().header.find_section(ID_TARGET);
    const int width = target.width;
    const int edge = target.rect.right + model().header.origin_x;
    const int y = model().header.height() - 3;
    send_mouse(header, wxEVT_MOTION, edge, y);
    send_mouse(header, wxEVT_LEFT_DOWN, edge, y);
    left_held_ = true;
    send_mouse(header, wxEVT_MOTION, edge - 50, y);
    testing::pump_events();
    EXPECT_EQ(grid_->tracking_line_x(), edge - 51);
    EXPECT_FALSE(testing::save_screenshot(*frame_, "grid_resize_line").empty());
    left_held_ = false;
    send_mouse(header, wxEVT_LEFT_UP, edge - 50, y);
    testing::pump_events();
    EXPECT_EQ(grid_->tracking_line_x(), -1);
    EXPECT_EQ(model().header.find_section(ID_TARGET)->width, width - 50);
}

}  // namespace
}  // namespace qelt::grid

namespace qelt::grid {
namespace {

// When every row fits, the vertical bar goes away, or stays greyed out when the grid keeps it; it
// comes back working when the rows outgrow the window again.
TEST_F(GridWindowTest, VerticalBarWhenEveryRowFits) {
    CGridContentViewCtrl& body = grid_->body();
    const auto bar_shown = [&body] { return body.GetClientSize().x < body.GetSize().x; };
    const auto bar_sensitive = [&body] {
        return gtk_widget_get_sensitive(GTK_WIDGET(body.m_scrollBar[wxWindow::ScrollDir_Vert])) != FALSE;
    };
    const std::vector<UNIT> all_rows = source_.rows;
    struct Case {
        bool hide;
        bool shown_when_all_fit;
        const char* screenshot;
    };
    const Case cases[] = {{true, false, nullptr}, {false, true, "grid_disabled_scroll_bar"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hide);
        model().hide_scroll_bar = c.hide;
        source_.rows = all_rows;
        grid_->refresh_rows();
        testing::pump_events();
        EXPECT_TRUE(model().vertical_bar().enabled);
        EXPECT_TRUE(bar_shown());
        EXPECT_TRUE(bar_sensitive());
        source_.rows.resize(3);
        grid_->refresh_rows();
        testing::pump_events();
        EXPECT_FALSE(model().vertical_bar().enabled);
        EXPECT_EQ(bar_shown(), c.shown_when_all_fit);
        if (c.shown_when_all_fit) {
            EXPECT_FALSE(bar_sensitive());
        }
        if (c.screenshot) {
            EXPECT_FALSE(testing::save_screenshot(*frame_, c.screenshot).empty());
        }
    }
    source_.rows = all_rows;
    grid_->refresh_rows();
    testing::pump_events();
    EXPECT_TRUE(bar_shown());
    EXPECT_TRUE(bar_sensitive());
}

// A frozen grid (a window being built) hands its scroll bars to the toolkit once, when it is thawed.
// A state the toolkit already shows is not handed over again, so a thumb moved behind the grid's
// back must still be put back where the rows are.
TEST_F(GridWindowTest, ScrollBarsWaitForTheThawAndFollowTheRows) {
    CGridContentViewCtrl& body = grid_->body();
    ASSERT_EQ(body.GetScrollRange(wxVERTICAL), 1000);
    frame_->Freeze();
    source_.rows.resize(500);
    grid_->refresh_rows();
    EXPECT_EQ(body.GetScrollRange(wxVERTICAL), 1000);
    frame_->Thaw();
    EXPECT_EQ(body.GetScrollRange(wxVERTICAL), 500);
    EXPECT_EQ(body.GetScrollThumb(wxVERTICAL), model().vertical_bar().page);
    EXPECT_EQ(body.GetScrollPos(wxVERTICAL), 0);

    body.SetScrollPos(wxVERTICAL, 7);
    ASSERT_EQ(body.GetScrollPos(wxVERTICAL), 7);
    grid_->refresh_rows();
    EXPECT_EQ(body.GetScrollPos(wxVERTICAL), 0);
    EXPECT_EQ(body.GetScrollRange(wxVERTICAL), 500);
}

}  // namespace
}  // namespace qelt::grid
