/*
 * Drives in-place cell editing without real windows. The fixture wires a grid model to ten
 * identical rows, fake editors and counting hooks; clicks, keys and characters go in through the
 * model's event methods. A changed editor value travels through the column's proxy into
 * CRowInterface, which stores or refuses it, and the tests read the outcome from the rows, the
 * current cell and the recorded refusals. A click has to come first in these tests, because keys
 * act on the current cell. Pick list placement and type-ahead are checked separately as plain
 * calculations.
 */
#include "grid/grid_editor_model.h"

#include "grid/fake_text_measurer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qelt::grid {
namespace {

// An editor that keeps its text and records what the grid asked of it.
class CFakeEditor : public CGridInplaceEditor {
public:
    // An index of -1 means that nothing is chosen; it is reported as 0 because the return type is
    // unsigned.
    std::uint32_t get_selected_index() const override { return index < 0 ? 0 : static_cast<std::uint32_t>(index); }
    std::u16string get_text() const override { return text; }
    void set_wide_text(const CGridColumn& column, const std::optional<std::u16string>& loaded, int loaded_index) override {
        // Plain columns load text and value lists load an index. An index outside the labels shows
        // empty text but is still remembered as given.
        if (loaded) {
            text = *loaded;
            index = -1;
        } else {
            text = loaded_index >= 0 && static_cast<std::size_t>(loaded_index) < column.labels.size()
                       ? column.labels[static_cast<std::size_t>(loaded_index)]
                       : u"";
            index = loaded_index;
        }
        // Loading is not an edit. Clearing the flag is what lets an untouched editor close without
        // a write.
        modified = false;
    }
    void move_to_cell(const GRID_RECT& rect) override { cell_rect = rect; }
    void show(bool on) override { shown = on; }
    void set_focus() override { ++focus_count; }
    // Delete is recorded as U+007F, so one string shows the order of keys and characters posted to
    // the editor.
    void post_delete() override { posted.push_back(U'\x7f'); }
    void post_char(char32_t code) override { posted.push_back(code); }

    // What the user does in the editor.
    void type(std::u16string new_text) {
        text = std::move(new_text);
        // The model commits only a modified editor, so a test that set the text alone would see no
        // write.
        modified = true;
    }

    std::u16string text;
    int index = -1;
    bool shown = false;
    int focus_count = 0;
    std::u32string posted;
};

struct ROW {
    std::u16string a, b, c;
    std::uint32_t choice = 0;
};

// Columns 1 (read-only but active), 2 and 3 editable, 4 a value list; "坏" is refused with a
// message, "空" silently.
class CRowInterface : public CDataAcessInterface {
public:
    std::optional<std::u16string> get_record_text(std::uint32_t id, const void* record, bool) override {
        const ROW& row = *static_cast<const ROW*>(record);
        // Every id other than 1 and 2 reads c, which includes the value list column 4.
        return id == 1 ? row.a : id == 2 ? row.b : row.c;
    }
    std::optional<CELL_VALUE> get_record_value(std::uint32_t, const void* record) override {
        const ROW& row = *static_cast<const ROW*>(record);
        // Passes the four bytes of choice as they lie in memory, matching the size of VALUE_U32.
        // The setter below copies four bytes back and so needs a value of at least that length.
        return CELL_VALUE{VALUE_U32, std::string_view(reinterpret_cast<const char*>(&row.choice), 4)};
    }
    std::optional<std::u16string> set_record_text(std::uint32_t id, void* record, std::u16string_view text,
                                                  bool& changed) override {
        // Refusals come before the assignment and the counter, so writes counts accepted values
        // only.
        if (text == u"坏")
            return u"这个值不能接受。";
        if (text == u"空")
            return u"";
        ROW& row = *static_cast<ROW*>(record);
        (id == 2 ? row.b : row.c) = text;
        changed = true;
        ++writes;
        return std::nullopt;
    }
    std::optional<std::u16string> set_record_value(std::uint32_t, void* record, const CELL_VALUE& value,
                                                   bool& changed) override {
        std::memcpy(&static_cast<ROW*>(record)->choice, value.bytes.data(), 4);
        changed = true;
        ++writes;
        return std::nullopt;
    }
    int writes = 0;
};

class EditorFixture : public ::testing::Test {
protected:
    EditorFixture() {
        // The last row is 9, and ten rows of 23 pixels fit the 300-pixel body, so nothing scrolls
        // unless a test asks for it.
        source.rows = std::vector<ROW>(10, ROW{u"甲", u"乙", u"丙", 1});
        model.header.set_metrics({13, 0});
        // The section ids run from 1 to 4 while the model's column indexes run from 0 to 3. With
        // widths of 100, index 1 has id 2 and covers x from 100 to 199. The tests use both
        // numbers: clicks take indexes, model.columns takes ids.
        model.header.add_sections({{u"只读", 1, 100}, {u"一", 2, 100}, {u"二", 3, 100}, {u"选项", 4, 100}});
        model.header.refresh_sections();
        model.set_columns({CGridColumn(1, COLUMN_ACTIVE, proxy()), CGridColumn(2, COLUMN_EDITING, proxy()),
                           CGridColumn(3, COLUMN_EDITING | COLUMN_AUTO_HEIGHT, proxy()),
                           CGridColumn(4, COLUMN_EDITING | COLUMN_VALUE_LIST, proxy(), {u"否", u"是", u"也许"})});
        model.set_data_source(&source);
        model.set_font_metrics(-12, &measurer);
        // Column 3 grows with its text and gets the multi-line editor; columns 2 and 4 share the
        // single-line one. The fixture owns the editors through pointers, so the raw pointers in
        // single and multi stay valid when the vector grows.
        model.editor_hooks.make_editor = [this](bool multi_line) {
            editors.push_back(std::make_unique<CFakeEditor>());
            (multi_line ? multi : single) = editors.back().get();
            return editors.back().get();
        };
        model.editor_hooks.show_refusal = [this](const std::u16string& text) { refusals.push_back(text); };
        model.editor_hooks.focus_body = [this] { ++body_focus; };
        model.create_rows();
        // The last number is the height of the whole grid, body and header together. The size is
        // set before the scroll bars, which are worked out from it.
        model.set_client_size(400, 300, 319);
        model.update_scroll_bars();
    }

    // The columns get separate proxies that reach the same view_data, so its write counter covers
    // the whole grid.
    std::unique_ptr<CDataAcessInterface> proxy() { return std::make_unique<CDataAcessInterfaceProxy>(&view_data); }
    // Rows are 23 pixels: one line of the auto-height column.
    GRID_POINT cell_point(int row, int column) const { return {column * 100 + 50, row * 23 + 5}; }
    void click(int row, int column) { model.on_click_cell(cell_point(row, column), {}); }
    CFakeEditor* open() const { return static_cast<CFakeEditor*>(model.open_editor()); }

    testing::CFakeTextMeasurer measurer;
    CRowInterface view_data;
    CVectorDataSource<ROW> source;
    CGridEditorModel model;
    std::vector<std::unique_ptr<CFakeEditor>> editors;
    CFakeEditor* single = nullptr;
    CFakeEditor* multi = nullptr;
    std::vector<std::u16string> refusals;
    int body_focus = 0;
};

TEST_F(EditorFixture, EditableColumnSearch) {
    // These are column indexes. Index 0 is active but not editable, so the search starts at 1, and
    // going back from there finds nothing and gives -1.
    EXPECT_EQ(model.get_first_editable_column(), 1);
    EXPECT_EQ(model.get_last_editable_column(), 3);
    EXPECT_EQ(model.get_next_editable_column(1), 2);
    EXPECT_EQ(model.get_previous_editable_column(1), -1);
    model.header.find_section(3)->width = 0;  // a column hidden by width is skipped
    model.header.update_layout();
    EXPECT_EQ(model.get_next_editable_column(1), 3);
}

TEST_F(EditorFixture, ClickMakesTheCellCurrentWithoutOpeningAnEditor) {
    click(2, 1);
    EXPECT_EQ(model.current_row(), 2);
    EXPECT_EQ(model.current_column(), 1);
    EXPECT_EQ(model.open_editor(), nullptr);
    EXPECT_GE(body_focus, 1);
    // A read-only but active column becomes current too.
    click(2, 0);
    EXPECT_EQ(model.current_column(), 0);
}

TEST_F(EditorFixture, ClickOutsideTheColumns) {
    model.header.origin_x = 20;  // scrolled: room left of the first column
    // Starting on column 2 makes the move to column 1 visible in the next check. With the origin
    // at 20, x 10 lies left of the first column, and y 28 is in row 1.
    click(1, 2);
    model.on_click_cell({10, 28}, {});
    EXPECT_EQ(model.current_column(), 1);  // left of all columns: the first editable one
    model.header.origin_x = 0;
    // Narrowing the last column makes the columns end at 350, so a click at x 350 falls just to
    // their right.
    model.header.find_section(4)->width = 50;
    model.header.update_layout();
    click(1, 1);
    model.on_click_cell({350, 28}, {});
    EXPECT_EQ(model.current_column(), 3);  // right of all columns: the last editable one
}

TEST_F(EditorFixture, ColumnWithoutActiveFlagIgnoresTheClickButCommits) {
    model.columns.at(1).flags = 0;
    click(1, 1);
    model.on_key_down(GRID_KEY::f2, {});
    open()->type(u"新");
    // The open editor is committed before the click is judged. The clicked column has no flags, so
    // neither the row nor the column moves.
    click(5, 0);
    EXPECT_EQ(source.rows[1].b, u"新");
    EXPECT_EQ(model.current_row(), 1);
    EXPECT_EQ(model.current_column(), 1);
}

TEST_F(EditorFixture, TabAndEnterWalkTheEditableCellsAndWrap) {
    struct Case {
        const char* name;
        int row, column;
        GRID_KEY key;
        KEY_MODIFIERS modifiers;
        int expected_row, expected_column;
    };
    // Only columns 1 to 3 are editable, so wrapping forward lands on column 1 and wrapping back on
    // column 3, skipping column 0. Shift turns Tab around but has no effect on Enter. At both ends
    // of the grid the cell stays where it is.
    const Case cases[] = {
        {"Tab to the next column", 0, 1, GRID_KEY::tab, {}, 0, 2},
        {"Enter like Tab", 0, 1, GRID_KEY::enter, {}, 0, 2},
        {"Shift+Enter like Tab", 0, 1, GRID_KEY::enter, {true, false}, 0, 2},
        {"Tab wraps to the next row", 3, 3, GRID_KEY::tab, {}, 4, 1},
        {"Shift+Tab back", 3, 2, GRID_KEY::tab, {true, false}, 3, 1},
        {"Shift+Tab wraps to the row above", 3, 1, GRID_KEY::tab, {true, false}, 2, 3},
        {"Tab on the last cell stays", 9, 3, GRID_KEY::tab, {}, 9, 3},
        {"Shift+Tab on the first cell stays", 0, 1, GRID_KEY::tab, {true, false}, 0, 1},
        {"Left stops at the first", 3, 1, GRID_KEY::left, {}, 3, 1},
        {"Right", 3, 1, GRID_KEY::right, {}, 3, 2},
        {"Down keeps the column", 3, 2, GRID_KEY::down, {}, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click(c.row, c.column);
        // A wrong starting cell would make the rest of the case meaningless, so the test stops
        // here.
        ASSERT_EQ(model.current_row(), c.row);
        model.on_key_down(c.key, c.modifiers);
        EXPECT_EQ(model.current_row(), c.expected_row);
        EXPECT_EQ(model.current_column(), c.expected_column);
        EXPECT_EQ(model.open_editor(), nullptr);
    }
}

TEST_F(EditorFixture, F2OpensWithTheWholeTextAndTabCommits) {
    click(0, 1);
    model.on_key_down(GRID_KEY::f2, {});
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(open(), single);
    EXPECT_EQ(open()->text, u"乙");
    EXPECT_TRUE(open()->shown);
    // The cell is 100 by 23 pixels; the rectangle ends one pixel short on the right and at the
    // bottom.
    EXPECT_EQ(open()->cell_rect, (GRID_RECT{100, 0, 199, 22}));
    EXPECT_EQ(model.get_cell_display_text(model.columns.at(2), 0), u"乙");
    open()->type(u"新值");
    // The row still holds the old text at this point, because nothing is written before the
    // commit.
    EXPECT_EQ(model.get_cell_display_text(model.columns.at(2), 0), u"新值");  // the editor's text is painted
    model.on_key_down(GRID_KEY::tab, {});
    EXPECT_EQ(source.rows[0].b, u"新值");
    EXPECT_EQ(model.current_column(), 2);
    EXPECT_EQ(model.open_editor(), nullptr);
    // The editor is hidden, not destroyed, and serves the next cell.
    EXPECT_FALSE(single->shown);
}

TEST_F(EditorFixture, RefusalKeepsEditorAndTextAndDropsTheKey) {
    click(4, 2);
    model.on_char(U'坏');
    ASSERT_EQ(open(), multi);
    // The character that opens the editor is posted to it. The fake does not turn posted
    // characters into text, so type() has to supply the text.
    EXPECT_EQ(multi->posted, U"坏");
    multi->type(u"坏");
    const int focus_before = multi->focus_count;
    model.on_key_down(GRID_KEY::tab, {});
    EXPECT_EQ(refusals, (std::vector<std::u16string>{u"这个值不能接受。"}));
    EXPECT_EQ(model.current_column(), 2);
    EXPECT_EQ(model.current_row(), 4);
    EXPECT_EQ(open(), multi);
    EXPECT_EQ(multi->text, u"坏");
    EXPECT_TRUE(multi->modified);
    // A refused commit hands the focus back to the editor exactly once. The value stays marked as
    // modified, so the next key tries to commit it again.
    EXPECT_EQ(multi->focus_count, focus_before + 1);
    model.on_click_cell(cell_point(7, 1), {});  // a click is dropped the same way
    EXPECT_EQ(model.current_row(), 4);
    EXPECT_EQ(refusals.size(), 2u);

    multi->type(u"空");  // refused without a message
    model.on_key_down(GRID_KEY::down, {});
    EXPECT_EQ(refusals.size(), 2u);
    EXPECT_EQ(model.current_row(), 4);

    multi->type(u"好");
    model.on_key_down(GRID_KEY::down, {});
    EXPECT_EQ(source.rows[4].c, u"好");
    EXPECT_EQ(model.current_row(), 5);
    // Three attempts on this cell were refused before this one, and none of them counts as a
    // write.
    EXPECT_EQ(view_data.writes, 1);
}

// A page that goes away drops a refused or unfinished value; the grid can be edited again after.
TEST_F(EditorFixture, ClosedEditorCommitsNothing) {
    click(4, 2);
    model.on_char(U'坏');
    multi->type(u"坏");
    // The refusal makes end_edit fail and leaves the editor open. close_editor gives up the value
    // without a commit, and after that end_edit succeeds because nothing is open.
    EXPECT_FALSE(model.end_edit());
    model.close_editor();
    EXPECT_EQ(model.open_editor(), nullptr);
    EXPECT_FALSE(multi->shown);
    EXPECT_TRUE(model.end_edit());
    EXPECT_EQ(view_data.writes, 0);
    model.on_key_down(GRID_KEY::f2, {});
    ASSERT_EQ(open(), multi);
    // Reopening loads the stored value again, so the dropped text does not come back.
    EXPECT_EQ(multi->text, source.rows[4].c);
}

TEST_F(EditorFixture, UnchangedEditorWritesNothing) {
    click(1, 1);
    model.on_key_down(GRID_KEY::f2, {});
    model.on_key_down(GRID_KEY::tab, {});
    EXPECT_EQ(view_data.writes, 0);
}

TEST_F(EditorFixture, DeleteOpensAndPostsTheKey) {
    click(1, 1);
    model.on_key_down(GRID_KEY::del, {});
    ASSERT_EQ(open(), single);
    // Delete opens the editor and is then passed on to it, so the key acts on the loaded text.
    EXPECT_EQ(single->posted, U"\x7f");
    model.on_key_down(GRID_KEY::del, {});  // with the editor open the grid leaves Delete alone
    EXPECT_EQ(single->posted, U"\x7f");
    model.on_char(U'x');
    EXPECT_EQ(single->posted, U"\x7f");
}

TEST_F(EditorFixture, ControlCharactersDoNotOpen) {
    click(1, 1);
    model.on_char(U'\t');
    EXPECT_EQ(model.open_editor(), nullptr);
    // F2 opens an editor only without Shift.
    model.on_key_down(GRID_KEY::f2, {true, false});
    EXPECT_EQ(model.open_editor(), nullptr);
}

TEST_F(EditorFixture, ValueListLoadsAndCommitsTheIndex) {
    click(2, 3);
    model.on_key_down(GRID_KEY::f2, {});
    ASSERT_NE(open(), nullptr);
    // The list is loaded by index: choice is 1, which is the second label.
    EXPECT_EQ(open()->text, u"是");
    open()->index = 2;
    // The choice is made by hand here, because type() changes only the text. Up then commits index
    // 2 before moving to row 1.
    open()->modified = true;
    model.on_key_down(GRID_KEY::up, {});
    EXPECT_EQ(source.rows[2].choice, 2u);
    EXPECT_EQ(model.current_row(), 1);
}

TEST_F(EditorFixture, DoubleClickOnAnotherCellOpensIt) {
    click(6, 1);
    click(3, 2);  // the first click of the double click
    model.on_lbutton_dblclk(cell_point(3, 2));
    ASSERT_EQ(open(), multi);
    EXPECT_EQ(multi->row, 3);
    // The open editor stays on row 3: a double click counts only on the row that the preceding
    // click made current.
    model.on_lbutton_dblclk(cell_point(5, 2));  // not the current row
    EXPECT_EQ(multi->row, 3);
}

TEST_F(EditorFixture, ReorderKeepsTheCurrentColumnAndTheEditor) {
    click(1, 1);
    model.on_key_down(GRID_KEY::f2, {});
    model.on_sections_reordering();
    // The two model calls bracket the move. Section 2 goes from index 1 to index 3, and both the
    // current column and the open editor follow it to x 300.
    ASSERT_TRUE(model.header.move_section(model.header.find_section(2), model.header.find_section(4)));
    model.on_sections_reordered();
    EXPECT_EQ(model.current_column(), 3);
    EXPECT_EQ(single->column, 3);
    EXPECT_EQ(single->cell_rect, (GRID_RECT{300, 23, 399, 45}));
}

TEST_F(EditorFixture, EditorsOutOfViewAreParked) {
    click(1, 1);
    model.on_key_down(GRID_KEY::f2, {});
    model.set_vertical_scroll_pos(5);
    // Row 1 is above the top row now, so the editor is moved far outside the body instead of being
    // closed. Its size is kept, and scrolling back restores the old rectangle.
    EXPECT_EQ(single->cell_rect.bottom, -10000);
    EXPECT_EQ(single->cell_rect.height(), 22);
    model.set_vertical_scroll_pos(0);
    EXPECT_EQ(single->cell_rect, (GRID_RECT{100, 23, 199, 45}));
}

TEST_F(EditorFixture, MultiLineTextGrowsTheRow) {
    click(1, 2);
    model.on_key_down(GRID_KEY::f2, {});
    EXPECT_EQ(model.get_row_height(1), 23);
    multi->type(u"一二三四五六七八九十");  // 200 px in a 94 px wide cell: three lines
    // The row is measured from the text in the editor before any commit. At 20 pixels a character,
    // four fit on a line of 94 pixels, so ten characters take lines of 4, 4 and 2.
    model.on_editor_resize();
    EXPECT_EQ(model.get_row_height(1), 3 * 16 + 2 * 4 - 1);
    EXPECT_EQ(multi->cell_rect.height(), 3 * 16 + 2 * 4 - 2);
}

TEST_F(EditorFixture, FocusGoesToTheOpenEditor) {
    click(1, 1);
    ASSERT_NE(single, nullptr);  // made at the first click, hidden until opened
    // The counts are compared as differences, because opening an editor may move the focus as
    // well.
    const int closed = single->focus_count;
    model.on_set_focus();
    EXPECT_EQ(single->focus_count, closed);
    model.on_key_down(GRID_KEY::f2, {});
    const int before = single->focus_count;
    model.on_set_focus();
    EXPECT_EQ(single->focus_count, before + 1);
}

TEST_F(EditorFixture, GridWithoutEditableColumnsMovesRowsOnTab) {
    for (auto& [id, column] : model.columns)
        column.flags = COLUMN_ACTIVE;
    click(2, 1);
    EXPECT_EQ(model.current_column(), 1);
    model.on_key_down(GRID_KEY::tab, {});
    EXPECT_EQ(model.current_row(), 3);
    // With no editable cell to go to, Tab moves down one row and leaves no column current.
    EXPECT_EQ(model.current_column(), -1);
    EXPECT_EQ(model.open_editor(), nullptr);
}

}  // namespace
}  // namespace qelt::grid

namespace qelt::grid {
namespace {

TEST(PickList, RowsAndPlace) {
    struct Case {
        const char* name;
        GRID_RECT cell;
        int text_width;
        std::size_t labels;
        int client_height;
        GRID_RECT list;
    };
    // The list overlaps the cell by one pixel and is 16 pixels per row plus 6 high, so three rows
    // from y 39 end at 93. Wider text moves the left edge while the right one stays: 199 - 150 =
    // 49. Eight rows need 134 pixels: below a cell ending at 320 they would pass 400, so the list
    // opens above. In a client height of 120 neither side has room, and it stays below.
    const Case cases[] = {
        {"three labels show three rows", {100, 20, 200, 40}, 50, 3, 400, {99, 39, 199, 39 + 3 * 16 + 6}},
        {"twenty labels show eight", {100, 20, 200, 40}, 50, 20, 400, {99, 39, 199, 39 + 8 * 16 + 6}},
        {"wider labels widen it to the left", {100, 20, 200, 40}, 150, 3, 400, {49, 39, 199, 93}},
        {"near the bottom it opens above", {100, 300, 200, 320}, 50, 8, 400, {99, 300 - 128 - 6, 199, 300}},
        {"less room above: below and cut", {100, 30, 200, 50}, 50, 8, 120, {99, 49, 199, 49 + 134}},
        {"no labels: one row", {0, 0, 100, 20}, 100, 0, 400, {-1, 19, 99, 19 + 16 + 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pick_list_rect(c.cell, c.text_width, c.labels, 8, 16, c.client_height), c.list);
    }
}

TEST(PickList, TypeAheadPrefix) {
    CTypeAhead typed;
    EXPECT_EQ(typed.type(u'a', 10000), u"a");
    // One second after the first letter the prefix grows; the next letter comes 2001 ms later and
    // starts a new one.
    EXPECT_EQ(typed.type(u'b', 11000), u"ab");
    EXPECT_EQ(typed.type(u'c', 13001), u"c");  // more than two seconds later
    for (int i = 0; i < 40; ++i)
        typed.type(u'x', 13002);
    // Forty more letters after "c" would make 41; the prefix stops at 32.
    EXPECT_EQ(typed.prefix().size(), 32u);
}

}  // namespace
}  // namespace qelt::grid

namespace qelt::grid {
namespace {

TEST_F(EditorFixture, MultiSelectionClicksKeepOrTakeTheColumn) {
    CVectorSelectionManager selection;
    model.set_selection(&selection);
    click(2, 2);
    EXPECT_EQ(model.current_column(), 2);
    model.on_click_cell(cell_point(5, 1), {false, true});  // Ctrl on another row: the column stays
    EXPECT_EQ(model.current_row(), 2);
    EXPECT_EQ(model.current_column(), 2);
    EXPECT_EQ(selection.selected, (std::vector<std::size_t>{2, 5}));
    model.on_click_cell(cell_point(2, 1), {false, true});  // Ctrl on the current row: the column moves
    EXPECT_EQ(model.current_column(), 1);
    model.on_click_cell(cell_point(6, 3), {true, false});  // Shift extends from the anchor
    EXPECT_EQ(model.current_row(), 6);
    // The range starts at row 2, the current row, and replaces the earlier selection, so row 5 is
    // in it only because it lies between.
    EXPECT_EQ(selection.selected, (std::vector<std::size_t>{2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace qelt::grid
