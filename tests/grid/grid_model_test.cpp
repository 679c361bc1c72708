/*
 * Checks the grid's geometry, scrolling, keyboard and wheel movement and row selection without a
 * window. The fixture's build makes a fresh model whose row heights come from a list, fed in
 * through the measuring hook, so expected positions can be worked out by hand. Input goes through
 * the model's event methods, and results are read from the top row, the current row, the scroll
 * bars and the repaint calls recorded by the hooks. A derived fixture adds a selection manager,
 * which has to be in place before the model is built.
 */
#include "grid/grid_model.h"

#include "grid/fake_text_measurer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace qelt::grid {
namespace {

// Rows whose heights the test chooses: the one column is measured by the special-cell hook,
// which answers each row's height less the cell margins.
class ModelFixture : public ::testing::Test {
protected:
    void build(std::vector<int> heights, int body_height, std::vector<CHeaderSection> sections = {{u"文本", 1, 100}},
               int body_width = 400) {
        // A new model drops the scroll position, current row and measured heights of an earlier
        // build, so one test can build several grids. The counters and recorded redraws are not
        // reset here.
        model = std::make_unique<CGridModel>();
        model->set_selection(selection);
        source.rows = std::move(heights);
        model->header.set_metrics({13, 0});
        model->header.add_sections(sections);
        model->header.refresh_sections();
        std::vector<CGridColumn> bindings;
        // Only visible sections get a column, so a grid with every section hidden ends up with no
        // columns at all.
        for (const CHeaderSection* leaf : model->header.visible_leaves())
            bindings.emplace_back(leaf->id, COLUMN_AUTO_HEIGHT | COLUMN_STYLED_TEXT | COLUMN_ACTIVE, nullptr);
        model->set_columns(bindings);
        model->set_data_source(&source);
        model->set_font_metrics(-12, &measurer);
        model->hooks.measure_special_cell = [this](const CGridColumn&, std::size_t row, int) -> std::optional<int> {
            // The model adds two vertical margins less one pixel to the measured height, and the
            // hook takes the same amount off. With a margin of 4, a wanted row of 20 is reported
            // as 13 and comes out as 13 + 7 = 20.
            return source.rows[row] - (2 * model->metrics().margin_y - 1);
        };
        model->hooks.invalidate_body = [this] { ++invalidations; };
        // Records which rows were asked to repaint; -1 in the second place means no other row.
        model->hooks.redraw_rows = [this](int row, int other) { redraws.push_back({row, other}); };
        model->create_rows();
        // The third number includes the header, so the grid is taller than its body. Some hit
        // tests below depend on that difference.
        model->set_client_size(body_width, body_height, body_height + model->header.height());
        model->update_scroll_bars();
    }

    static std::vector<int> same(std::size_t count, int height) { return std::vector<int>(count, height); }

    testing::CFakeTextMeasurer measurer;
    CVectorDataSource<int> source;
    std::unique_ptr<CGridModel> model = std::make_unique<CGridModel>();
    // Null means single selection. A derived fixture sets the pointer before calling build, which
    // passes it on to the model.
    CVectorSelectionManager* selection = nullptr;
    int invalidations = 0;
    std::vector<std::pair<int, int>> redraws;
};

TEST(GridMetrics, MarginsAndRowHeightFromTheFont) {
    struct Case {
        int pixel_height;
        CELL_METRICS metrics;
    };
    // The sign of the font height does not matter. The cases fit a horizontal margin of a quarter
    // of the height, rounded down, a vertical margin one pixel larger, and a row of the height
    // plus two vertical margins less one: 15 gives 3, 4 and 15 + 8 - 1 = 22.
    const Case cases[] = {{-12, {3, 4, 19}}, {12, {3, 4, 19}}, {-16, {4, 5, 25}}, {-15, {3, 4, 22}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixel_height);
        const CELL_METRICS m = cell_metrics_for_font_height(c.pixel_height);
        EXPECT_EQ(m.margin_x, c.metrics.margin_x);
        EXPECT_EQ(m.margin_y, c.metrics.margin_y);
        EXPECT_EQ(m.row_height, c.metrics.row_height);
    }
    // The result is four fifths of the first colour and one fifth of the second: for green, 204 +
    // 24 = 228.
    EXPECT_EQ(selection_color({255, 255, 255}, {0, 120, 215}), (RGB_COLOR{204, 228, 247}));
    EXPECT_EQ(selection_color({0, 0, 0}, {255, 255, 255}), (RGB_COLOR{51, 51, 51}));
}

TEST_F(ModelFixture, UniformRowsKeepNoCache) {
    CGridModel plain;
    plain.header.add_sections({{u"a", 1, 100}});
    plain.header.refresh_sections();
    plain.set_columns({CGridColumn(1, COLUMN_ACTIVE, nullptr)});
    plain.create_rows();
    EXPECT_TRUE(plain.uniform_rows());
    EXPECT_EQ(plain.row_heights().node_count(), 0u);
    // Uniform rows need no measuring, so even a row without a data source behind it has the
    // default height.
    EXPECT_EQ(plain.get_row_height(5), 19);

    build(same(3, 40), 100);
    EXPECT_FALSE(model->uniform_rows());
    // An auto-height column brings in the height cache at its full size of 1024 nodes, although
    // there are only three rows.
    EXPECT_EQ(model->row_heights().node_count(), 1024u);
    EXPECT_EQ(model->get_row_height(1), 40);
}

TEST_F(ModelFixture, DuplicateColumnIdsBindTheFirst) {
    build(same(1, 20), 100);
    // Id 1 appears twice and the first binding wins. Id 4 has no section in the header: its column
    // can be found by id but has no visible position.
    model->set_columns({CGridColumn(1, COLUMN_ACTIVE, nullptr), CGridColumn(1, COLUMN_EDITING, nullptr),
                       CGridColumn(4, 0, nullptr)});
    EXPECT_EQ(model->columns.size(), 2u);
    EXPECT_EQ(model->find_column(1)->flags, COLUMN_ACTIVE);
    EXPECT_EQ(model->get_column(0), model->find_column(1));
    EXPECT_EQ(model->get_column(1), nullptr);
    EXPECT_EQ(model->get_column_index(model->find_column(4)), -1);
}

TEST_F(ModelFixture, LastPageTopRow) {
    build({20, 20, 20}, 100);
    // Rows are counted upwards from the last one. A page of 40 holds exactly two rows of 20, so it
    // starts at row 1; one pixel less leaves room for the last row only.
    EXPECT_EQ(model->get_last_page_top_row(40), 1u);
    EXPECT_EQ(model->get_last_page_top_row(39), 2u);
    EXPECT_EQ(model->get_last_page_top_row(60), 0u);
    EXPECT_EQ(model->get_average_row_height(40), 20);

    // A last row taller than the page: the page starts on it, not past the rows.
    build({20, 20, 200}, 100);
    EXPECT_EQ(model->get_last_page_top_row(100), 2u);
    model->on_mouse_wheel(-1200, {});
    EXPECT_EQ(model->top_row(), 2u);
}

TEST_F(ModelFixture, LastVisibleRow) {
    build({150, 20, 20}, 100);
    // A top row that does not fit still counts as the last fully visible one, so the answer is 0
    // and not -1.
    EXPECT_EQ(model->get_last_visible_row(true), 0);  // the top row alone is taller than the body
    EXPECT_EQ(model->get_last_visible_row(false), 0);
    model->set_top_row(1);
    EXPECT_EQ(model->get_last_visible_row(true), 2);

    build(same(10, 30), 100);
    // Three rows of 30 fit into 100 and a fourth is cut. True asks for rows shown in full, false
    // also accepts the cut one.
    EXPECT_EQ(model->get_last_visible_row(true), 2);
    EXPECT_EQ(model->get_last_visible_row(false), 3);
}

TEST_F(ModelFixture, RowAndCellRectangles) {
    build(same(10, 30), 80, {{u"a", 1, 100}, {u"b", 2, 50}});
    GRID_RECT rect;
    ASSERT_TRUE(model->get_row_rect(rect, 2));
    // A row rectangle spans both columns, 100 + 50, and ends on the next row's top, while a cell
    // rectangle stops one pixel earlier.
    EXPECT_EQ(rect, (GRID_RECT{0, 60, 150, 90}));
    ASSERT_TRUE(model->get_cell_rect(rect, 3, 1));
    // Cut at the body's bottom but never below one default row.
    EXPECT_EQ(rect, (GRID_RECT{100, 90, 149, 109}));
    // Rows whose top still lies inside the grid's client height (header included) have a rectangle.
    EXPECT_TRUE(model->get_row_rect(rect, 3));
    EXPECT_FALSE(model->get_row_rect(rect, 4));
    EXPECT_FALSE(model->get_cell_rect(rect, 0, 2));
    model->set_top_row(3);
    EXPECT_FALSE(model->get_row_rect(rect, 2));
    EXPECT_FALSE(model->get_row_rect(rect, 10));
}

TEST_F(ModelFixture, GridWithEverySectionHiddenHasNoRowRectangle) {
    build(same(5, 20), 100, {{u"a", 1, 100, SECTION_HIDDEN}});
    GRID_RECT rect;
    EXPECT_FALSE(model->get_row_rect(rect, 0));
    EXPECT_FALSE(model->get_cell_rect(rect, 0, 0));
    PAINT_RANGE range;
    EXPECT_FALSE(model->get_paint_range(range, {0, 0, 400, 100}));
}

TEST_F(ModelFixture, RowFromPoint) {
    build(same(10, 30), 100, {{u"a", 1, 100}});
    EXPECT_EQ(model->row_from_point({10, 0}), 0);
    // Rows are 30 high, so y 95 is in row 3, which spans 90 to 119.
    EXPECT_EQ(model->row_from_point({10, 95}), 3);
    EXPECT_EQ(model->row_from_point({-50, 95}), 3);  // left of the first column is not rejected
    EXPECT_EQ(model->row_from_point({10, 105}), 3);  // below the body, inside the grid
    // The first y past the whole grid, header height included, hits no row.
    EXPECT_EQ(model->row_from_point({10, 100 + model->header.height()}), -1);
    EXPECT_EQ(model->row_from_point({101, 10}), -1);
    EXPECT_EQ(model->row_from_point({10, -1}), -1);
    build(same(2, 30), 100);
    // Two rows end at y 60, so a point at 70 is inside the body but on no row.
    EXPECT_EQ(model->row_from_point({10, 70}), -1);
}

TEST_F(ModelFixture, PaintRangeOfAClip) {
    build(same(20, 30), 100, {{u"a", 1, 100}, {u"b", 2, 50}, {u"c", 3, 80}});
    PAINT_RANGE range;
    // The clip touches y 35 to 70, which is rows 1 and 2, and x 120 to 160, which is columns 1 and
    // 2. Both ends of the range are exclusive, so they are 3. The offset is the corner of the
    // first cell in the range, not of the clip.
    ASSERT_TRUE(model->get_paint_range(range, {120, 35, 160, 70}));
    EXPECT_EQ(range.first_row, 1);
    EXPECT_EQ(range.row_end, 3);
    EXPECT_EQ(range.first_column, 1);
    EXPECT_EQ(range.column_end, 3);
    EXPECT_EQ(range.offset, (GRID_POINT{100, 30}));
    CGridModel empty;
    EXPECT_FALSE(empty.get_paint_range(range, {0, 0, 100, 100}));
}

TEST_F(ModelFixture, ScrollBarsWhenEverythingFits) {
    build(same(3, 20), 100);
    // A top row left over from a longer list has to return to 0 once everything fits, or the first
    // rows would be out of reach with no scroll bar to bring them back.
    model->set_top_row(2);
    model->update_scroll_bars();
    EXPECT_EQ(model->top_row(), 0u);
    EXPECT_EQ(model->vertical_bar(), (SCROLL_BAR{0, 0, 0, false}));
    // Rows exactly as tall as the page fit; a pixel more does not, and the top row stays.
    for (const auto& [heights, top] : {std::pair{std::vector<int>{20, 20, 20, 20, 20}, 0u},
                                       std::pair{std::vector<int>{20, 20, 20, 20, 21}, 1u},
                                       std::pair{std::vector<int>{140}, 0u}}) {
        SCOPED_TRACE(heights.size());
        build(heights, 100);
        model->set_top_row(1);
        model->update_scroll_bars();
        EXPECT_EQ(model->top_row(), top);
    }

    build(same(50, 20), 100);
    // The maximum is the last row's index, and the page is 100 / 20 = 5 rows.
    EXPECT_EQ(model->vertical_bar(), (SCROLL_BAR{49, 5, 0, true}));
    EXPECT_EQ(model->horizontal_bar(), SCROLL_BAR{});
}

TEST_F(ModelFixture, EnsureVisibleAlignsAWideColumnLeft) {
    build(same(50, 20), 100, {{u"a", 1, 100}, {u"b", 2, 500}}, 300);
    EXPECT_EQ(model->horizontal_bar().maximum, 600);
    model->ensure_cell_visible(0, 1);
    // Column 1 is 500 wide in a body of 300 and cannot be shown whole, so its left edge at x 100
    // is brought to the body's left.
    EXPECT_EQ(model->header.origin_x, -100);
    model->ensure_cell_visible(0, 0);
    EXPECT_EQ(model->header.origin_x, 0);
    model->ensure_cell_visible(30, 0);
    // Five rows fit, so row 30 is the last of the page when row 26 is on top. Row 3 is above the
    // view and becomes the top row itself.
    EXPECT_EQ(model->top_row(), 26u);  // the row becomes the last of the page
    model->ensure_cell_visible(3, 0);
    EXPECT_EQ(model->top_row(), 3u);
}

struct KEY_CASE {
    const char* name;
    std::vector<int> heights;
    int body_height;
    int current;
    std::size_t top;
    GRID_KEY key;
    KEY_MODIFIERS modifiers;
    int expected_row;
    std::size_t expected_top;
};

TEST_F(ModelFixture, NavigationKeys) {
    const std::vector<int> rows30 = same(30, 20);
    // A body of 100 shows five rows of 20, so the last page of 30 rows starts at row 25. In a body
    // of 90 only four rows are whole: End stops at row 3, and Down from there needs the top at 1
    // to show row 4 completely. Rows taller than the body still move by one per page key, or
    // paging would get stuck.
    const KEY_CASE cases[] = {
        {"Page Down keeps the screen place", rows30, 100, 0, 0, GRID_KEY::page_down, {}, 5, 5},
        {"Page Up back", rows30, 100, 5, 5, GRID_KEY::page_up, {}, 0, 0},
        {"Page Up on row 0", rows30, 100, 0, 0, GRID_KEY::page_up, {}, 0, 0},
        {"Page Down on the second-to-last row", rows30, 100, 28, 25, GRID_KEY::page_down, {}, 29, 25},
        {"Home goes to the top row", rows30, 100, 12, 10, GRID_KEY::home, {}, 10, 10},
        {"Ctrl+Home goes to row 0", rows30, 100, 12, 10, GRID_KEY::home, {false, true}, 0, 0},
        {"End goes to the last full row", rows30, 90, 1, 0, GRID_KEY::end, {}, 3, 0},
        {"Ctrl+End goes to the last row", rows30, 100, 0, 0, GRID_KEY::end, {false, true}, 29, 25},
        {"End on the last row", rows30, 100, 29, 25, GRID_KEY::end, {}, 29, 25},
        {"Down onto the partly shown row", rows30, 90, 3, 0, GRID_KEY::down, {}, 4, 1},
        {"Up above the top", rows30, 100, 10, 10, GRID_KEY::up, {}, 9, 9},
        {"one tall row: Page Down", same(5, 200), 100, 0, 0, GRID_KEY::page_down, {}, 1, 1},
        {"one tall row: Page Up", same(5, 200), 100, 1, 1, GRID_KEY::page_up, {}, 0, 0},
    };
    for (const KEY_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.heights, c.body_height);
        model->set_vertical_scroll_pos(c.top);
        model->set_current_row(c.current, false, true, false);
        // Making the row current must not have scrolled, or the case would start from another
        // position than it names.
        ASSERT_EQ(model->top_row(), c.top);
        EXPECT_TRUE(model->on_navigation_key(c.key, c.modifiers));
        EXPECT_EQ(model->current_row(), c.expected_row);
        EXPECT_EQ(model->top_row(), c.expected_top);
    }
}

TEST_F(ModelFixture, KeysWithoutRowsOrCurrentRowDoNothing) {
    build({}, 100);
    EXPECT_FALSE(model->on_navigation_key(GRID_KEY::down, {}));
    build(same(5, 20), 100);
    EXPECT_FALSE(model->on_navigation_key(GRID_KEY::down, {}));
    EXPECT_EQ(model->current_row(), -1);
    // Rows outside the five present are ignored, so the current row stays unset.
    model->set_current_row(-2, false, true, true);
    model->set_current_row(9, false, true, true);
    EXPECT_EQ(model->current_row(), -1);
}

TEST_F(ModelFixture, VisibleMovesRepaintTwoRowsOnly) {
    build(same(30, 20), 100);
    model->set_current_row(1, false, true, true);
    // The build and the first move have left repaint records of their own, so they are cleared
    // before the move under test.
    redraws.clear();
    invalidations = 0;
    model->on_navigation_key(GRID_KEY::down, {});
    // One call covers both rows: the new current row first, then the one it left.
    EXPECT_EQ(redraws, (std::vector<std::pair<int, int>>{{2, 1}}));
    EXPECT_EQ(invalidations, 0);
}

TEST_F(ModelFixture, WheelNotchesAndModifiers) {
    build(same(30, 20), 100);
    model->set_vertical_scroll_pos(10);
    // Small wheel turns are added up until they reach a notch of 120. The third turn of 40
    // completes it and scrolls three rows, from 10 to 7.
    EXPECT_TRUE(model->on_mouse_wheel(40, {}));
    EXPECT_TRUE(model->on_mouse_wheel(40, {}));
    EXPECT_EQ(model->top_row(), 10u);
    EXPECT_TRUE(model->on_mouse_wheel(40, {}));
    EXPECT_EQ(model->top_row(), 7u);
    // False tells the caller that a turn with Shift or Ctrl was not used for scrolling.
    EXPECT_FALSE(model->on_mouse_wheel(120, {true, false}));
    EXPECT_FALSE(model->on_mouse_wheel(120, {false, true}));
    EXPECT_EQ(model->top_row(), 7u);
    model->on_mouse_wheel(-360, {});
    // Three notches down are nine rows, 7 + 9 = 16. The ten notches after that would pass the end
    // and stop at row 25.
    EXPECT_EQ(model->top_row(), 16u);
    model->on_mouse_wheel(-1200, {});
    EXPECT_EQ(model->top_row(), 25u);  // never past the last page
    model->on_mouse_wheel(1200, {});
    EXPECT_EQ(model->top_row(), 0u);

    build(same(10, 60), 100);  // one fully visible row: one notch scrolls one row
    model->on_mouse_wheel(-120, {});
    EXPECT_EQ(model->top_row(), 1u);
}

// Rows are measured as they come into view: moving down through many rows never measures the
// last page far below to keep the top row from passing it.
TEST_F(ModelFixture, PagingDownMeasuresOnlyTheRowsItShows) {
    build(same(10000, 20), 100);
    std::size_t lowest_measured = 0;
    model->hooks.measure_special_cell = [&](const CGridColumn&, std::size_t row, int) -> std::optional<int> {
        lowest_measured = std::max(lowest_measured, row);
        return source.rows[row] - (2 * model->metrics().margin_y - 1);
    };
    // Build has already measured rows through the old hook. Forgetting those heights makes the new
    // hook see every row that is needed from here on.
    model->reset_row_heights();
    model->set_current_row(0, false, true, false);
    for (int page = 0; page < 3; ++page)
        model->on_navigation_key(GRID_KEY::page_down, {});
    EXPECT_EQ(model->top_row(), 15u);
    model->on_mouse_wheel(-120, {});
    EXPECT_EQ(model->top_row(), 18u);
    model->on_vscroll(SCROLL_CODE::page_down, 0);
    EXPECT_EQ(model->top_row(), 23u);
    // Three pages of five rows, one notch of three and another page bring the top to 23. The last
    // page starts near row 9995, so a single look at it would break this limit.
    EXPECT_LT(lowest_measured, 30u);
}

// An edit forgets every height; the bars are then set from the rows at the top and those of the
// page shown, never from the last page far below, which the user may not have seen.
TEST_F(ModelFixture, ForgottenHeightsAreMeasuredAgainOnlyAboveAndOnThePageShown) {
    build(same(10000, 20), 100);
    model->set_current_row(40, false, true, false);
    std::size_t lowest_measured = 0;
    model->hooks.measure_special_cell = [&](const CGridColumn&, std::size_t row, int) -> std::optional<int> {
        lowest_measured = std::max(lowest_measured, row);
        return source.rows[row] - (2 * model->metrics().margin_y - 1);
    };
    model->reset_row_heights();
    EXPECT_EQ(model->top_row(), 40u);
    // The bar still spans all 10000 rows and keeps its place, although only heights near the shown
    // page have been measured again.
    EXPECT_EQ(model->vertical_bar(), (SCROLL_BAR{9999, 5, 40, true}));
    EXPECT_LT(lowest_measured, 100u);
}

TEST_F(ModelFixture, ScrollBarCodes) {
    build(same(30, 20), 100);
    model->on_vscroll(SCROLL_CODE::thumb_track, 12);
    // Dragging moves only the thumb; the rows follow when it is released.
    EXPECT_EQ(model->top_row(), 0u);
    EXPECT_EQ(model->vertical_bar().position, 12);
    model->on_vscroll(SCROLL_CODE::thumb_position, 12);
    EXPECT_EQ(model->top_row(), 12u);
    model->on_vscroll(SCROLL_CODE::page_down, 0);
    EXPECT_EQ(model->top_row(), 17u);
    model->on_vscroll(SCROLL_CODE::page_up, 0);
    EXPECT_EQ(model->top_row(), 12u);
    model->on_vscroll(SCROLL_CODE::line_up, 0);
    EXPECT_EQ(model->top_row(), 11u);
    model->on_vscroll(SCROLL_CODE::thumb_position, 29);
    // Position 29 is a valid row, but the top row stops at the start of the last page.
    EXPECT_EQ(model->top_row(), 25u);
    model->on_vscroll(SCROLL_CODE::line_down, 0);
    EXPECT_EQ(model->top_row(), 25u);
}

class VectorSelectionFixture : public ModelFixture {
protected:
    void SetUp() override {
        // The pointer has to be set before build, which hands it to the model.
        selection = &rows_selected;
        build(same(20, 20), 200);
    }
    // Holds only while row 0 is on top. The body of 200 shows ten rows, enough for the rows used
    // here.
    GRID_POINT row_point(int row) const { return {10, row * 20 + 5}; }
    CVectorSelectionManager rows_selected;
};

TEST_F(VectorSelectionFixture, ShiftClickExtendsFromTheAnchor) {
    model->on_row_press(row_point(2), {});
    EXPECT_EQ(rows_selected.selected, (std::vector<std::size_t>{2}));
    model->on_row_press(row_point(5), {true, false});
    EXPECT_EQ(model->current_row(), 5);
    EXPECT_EQ(rows_selected.selected, (std::vector<std::size_t>{2, 3, 4, 5}));
    model->on_row_press(row_point(0), {true, false});
    // The anchor stays on row 2 from the plain press, although the current row has moved to 5. The
    // new range replaces the old one instead of adding to it.
    EXPECT_EQ(rows_selected.selected, (std::vector<std::size_t>{0, 1, 2}));
}

TEST_F(VectorSelectionFixture, CtrlClickTogglesWithoutMovingTheCurrentRow) {
    model->on_row_press(row_point(2), {});
    redraws.clear();
    model->on_row_press(row_point(6), {false, true});
    EXPECT_EQ(model->current_row(), 2);
    EXPECT_EQ(rows_selected.selected, (std::vector<std::size_t>{2, 6}));
    // Only the toggled row needs painting, because the current row has not moved.
    EXPECT_EQ(redraws, (std::vector<std::pair<int, int>>{{6, -1}}));
    model->on_row_press(row_point(6), {false, true});
    EXPECT_EQ(rows_selected.selected, (std::vector<std::size_t>{2}));
}

TEST_F(VectorSelectionFixture, PlainClickInsideASelectionCollapsesOnRelease) {
    model->on_row_press(row_point(2), {});
    model->on_row_press(row_point(4), {true, false});
    model->on_row_press(row_point(4), {});
    // A plain press on a row that is already selected keeps the other rows for the moment; the
    // selection shrinks to one row when the button is released.
    EXPECT_EQ(rows_selected.selected.size(), 3u);
    model->on_lbutton_up(row_point(7));  // released over another row: nothing
    EXPECT_EQ(rows_selected.selected.size(), 3u);
    // The release over row 7 did not cancel the pending change, so this one over the pressed row
    // still takes effect.
    model->on_lbutton_up(row_point(4));
    EXPECT_EQ(rows_selected.selected, (std::vector<std::size_t>{4}));
}

TEST_F(VectorSelectionFixture, ShiftDownExtendsAndDownCollapses) {
    model->on_row_press(row_point(3), {});
    model->on_navigation_key(GRID_KEY::down, {true, false});
    model->on_navigation_key(GRID_KEY::down, {true, false});
    // Row 3 remains the anchor while the current row moves to 5. The next Down without Shift drops
    // the range and selects only the row it reaches.
    EXPECT_EQ(rows_selected.selected, (std::vector<std::size_t>{3, 4, 5}));
    model->on_navigation_key(GRID_KEY::down, {});
    EXPECT_EQ(model->current_row(), 6);
    EXPECT_EQ(rows_selected.selected, (std::vector<std::size_t>{6}));
}

}  // namespace
}  // namespace qelt::grid
