/*
 * Drives the grid models without a window, using fake editors, a fake text measurer and record
 * interfaces that write into plain structs. A click and begin_edit load a cell's bytes into an
 * editor, type() marks it modified, and end_edit reads the text back and hands it to
 * set_record_value. A failed read or a refusal text makes end_edit return false. The fixture works
 * with one editor shared by the columns or, after use_row_editors, with an editor per column and
 * the whole row open. The last test takes rich-text columns through the same cycle with a model of
 * its own.
 */
#include "grid/scintilla_grid_model.h"

#include "grid/edit_target.h"
#include "grid/fake_text_measurer.h"
#include "textcore/utf8.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qelt::grid {
namespace {

// A styled-text editor that holds bytes as the grid loads them and records the loads.
class CFakeTextEditor : public CGridInplaceEditor {
public:
    void set_wide_text(const CGridColumn&, const std::optional<std::u16string>&, int) override {}
    // The model has to set wide_value before it loads, because the flag decides how the bytes are
    // read. Two bytes make one unit, so 4 bytes become two characters; the fake keeps the result
    // as UTF-8 either way.
    void set_text(const CGridColumn&, std::string_view bytes) override {
        text = wide_value ? wide_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(bytes.data()),
                                                             bytes.size() / 2))
                          : std::string(bytes);
        // A load is not an edit. Clearing the flag here leaves type() as the one way to give
        // end_edit something to write.
        modified = false;
        ++loads;
    }
    // No value means the read failed, which must stay distinct from an empty string: the empty
    // text is stored, the failed read is refused.
    std::optional<std::string> get_utf8_text() const override {
        if (unreadable)
            return std::nullopt;
        return text;
    }
    void move_to_cell(const GRID_RECT& rect) override { cell_rect = rect; }
    void show(bool on) override { shown = on; }
    void set_focus() override { ++focus_count; }
    void post_delete() override {}
    void post_char(char32_t) override {}

    // Stands for the user's typing: it replaces the whole text and, unlike set_text, sets modified
    // and does not count as a load.
    void type(std::string new_text) {
        text = std::move(new_text);
        modified = true;
    }

    std::string text;
    bool shown = false;
    bool unreadable = false;
    int loads = 0;
    int focus_count = 0;
};

// Rows of three styled columns: 1 UTF-8, 2 UTF-16, 3 UTF-8 that the record upper-cases and
// refuses when it is "坏".
struct SCINTILLA_ROW {
    std::string narrow;
    std::u16string wide;
    std::string other;
};

class CScintillaRows : public CDataAcessInterface {
public:
    // Column 2 hands out its UTF-16 units as raw bytes, so the length is twice the unit count. The
    // type tells the reader which of the two forms it gets.
    std::optional<CELL_VALUE> get_record_value(std::uint32_t id, const void* record) override {
        const SCINTILLA_ROW& row = *static_cast<const SCINTILLA_ROW*>(record);
        if (id == 2)
            return CELL_VALUE{VALUE_WIDE_TEXT, std::string_view(reinterpret_cast<const char*>(row.wide.data()),
                                                                row.wide.size() * 2)};
        return CELL_VALUE{VALUE_NARROW_TEXT, id == 1 ? row.narrow : row.other};
    }
    // Returns no value when the record took the text, or the message to show when it refused. In
    // that case neither the record nor changed is touched.
    std::optional<std::u16string> set_record_value(std::uint32_t id, void* record, const CELL_VALUE& value,
                                                   bool& changed) override {
        SCINTILLA_ROW& row = *static_cast<SCINTILLA_ROW*>(record);
        // Logged before the value is judged, so a refused write counts in written as well.
        written.push_back({id, value.type, std::string(value.bytes)});
        if (id == 2) {
            row.wide.assign(reinterpret_cast<const char16_t*>(value.bytes.data()), value.bytes.size() / 2);
        } else if (id == 3) {
            if (value.bytes == "坏")
                return u"这个值不能接受。";
            // Column 3 stores something other than what was typed, which lets a test see whether
            // the editor was loaded again from the record after the commit.
            row.other = value.bytes;
            // The bytes of Chinese characters can be negative as char, and toupper is undefined
            // for such values, hence the cast to unsigned char first.
            for (char& c : row.other)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else {
            row.narrow = value.bytes;
        }
        changed = true;
        return std::nullopt;
    }
    struct WRITE {
        std::uint32_t id;
        int type;
        std::string bytes;
        bool operator==(const WRITE&) const = default;
    };
    std::vector<WRITE> written;
};

constexpr std::uint32_t styled = COLUMN_EDITING | COLUMN_STYLED_TEXT | COLUMN_AUTO_HEIGHT;

class ScintillaGridFixture : public ::testing::Test {
protected:
    ScintillaGridFixture() {
        // Row 1, for example, holds "row 1", the two units 行1 and "note".
        for (int i = 0; i < 5; ++i)
            source.rows.push_back({"row " + std::to_string(i), u"行" + std::u16string(1, u'0' + i), "note"});
        model.header.set_metrics({13, 0});
        // Section id 9 has no column bound to it but still takes position 0. Columns 1 to 3
        // therefore sit at positions 1 to 3, and in these tests id and position are the same
        // number.
        model.header.add_sections({{u"序号", 9, 50}, {u"一", 1, 100}, {u"二", 2, 100}, {u"三", 3, 100}});
        model.header.refresh_sections();
        // Position 0 shows no column of its own: its section id is bound to nothing editable.
        model.set_columns({CGridColumn(1, styled, proxy()), CGridColumn(2, styled, proxy()),
                           CGridColumn(3, styled, proxy())});
        model.set_data_source(&source);
        model.set_font_metrics(-12, &measurer);
        // The model asks for a shared styled editor through this hook. Each call adds to editors,
        // so the size of that vector tells how many were made.
        model.make_styled_editor = [this] { return add_editor(); };
        model.editor_hooks.show_refusal = [this](const std::u16string& text) { refusals.push_back(text); };
        model.create_rows();
        model.set_client_size(400, 300, 319);
        model.update_scroll_bars();
    }

    // Each column owns a proxy of its own, but they all lead to the one data object, so written
    // collects the writes of all columns in order.
    std::unique_ptr<CDataAcessInterface> proxy() { return std::make_unique<CDataAcessInterfaceProxy>(&data); }
    // The fixture owns the editors and the model gets bare pointers. Holding them by unique_ptr
    // keeps those pointers valid when the vector grows.
    CFakeTextEditor* add_editor() {
        editors.push_back(std::make_unique<CFakeTextEditor>());
        return editors.back().get();
    }
    // The row editor set of the sentence editor: one editor of its own per column.
    void use_row_editors() {
        model.row_mode = true;
        for (int position = 1; position <= 3; ++position) {
            CFakeTextEditor* editor = add_editor();
            editor->column = position;
            own[position] = editor;
            model.add_editor(editor);
        }
        // Finds the editor by the position of the column. Position 0 and unknown columns give
        // null, and own[0] stays unused.
        model.own_editor = [this](const CGridColumn& binding) -> CGridInplaceEditor* {
            const int position = model.get_column_index(&binding);
            return position >= 1 && position <= 3 ? own[position] : nullptr;
        };
    }
    // A click on the cell makes it current; the first column is 50 pixels wide.
    void open_row(int row, int position = 2) {
        GRID_RECT rect;
        // Scrolls back to the top first, so that the cell's rectangle does not depend on what an
        // earlier step scrolled to.
        model.set_vertical_scroll_pos(0);
        // ASSERT_TRUE needs a function that returns void and leaves just this helper when it
        // fails; the calling test carries on.
        ASSERT_TRUE(model.get_cell_rect(rect, static_cast<std::size_t>(row), position));
        model.on_click_cell({rect.left + 5, rect.top + 5}, {});
        model.begin_edit(row, position, true, true);
    }

    testing::CFakeTextMeasurer measurer;
    CScintillaRows data;
    CVectorDataSource<SCINTILLA_ROW> source;
    CScintillaTextGridModel model;
    std::vector<std::unique_ptr<CFakeTextEditor>> editors;
    CFakeTextEditor* own[4] = {};
    std::vector<std::u16string> refusals;
};

TEST_F(ScintillaGridFixture, OneSharedEditorLoadsEachTypeAndWritesItBackInTheSameForm) {
    open_row(1, 1);
    ASSERT_EQ(editors.size(), 1u);
    CFakeTextEditor& editor = *editors[0];
    EXPECT_EQ(editor.text, "row 1");
    EXPECT_FALSE(editor.wide_value);
    editor.type("changed");
    ASSERT_TRUE(model.end_edit());
    // A successful commit clears the flag, so ending the edit again would have nothing to write.
    EXPECT_FALSE(editor.modified);
    EXPECT_EQ(data.written.back(), (CScintillaRows::WRITE{1, VALUE_NARROW_TEXT, "changed"}));

    // The second column gets the same editor object. Its wide_value has to flip before the load,
    // or the UTF-16 bytes would be taken for UTF-8.
    open_row(1, 2);
    EXPECT_EQ(editors.size(), 1u);
    EXPECT_TRUE(editor.wide_value);
    EXPECT_EQ(editor.text, "行1");  // 4 bytes of UTF-16 give two units
    editor.type("新的");
    ASSERT_TRUE(model.end_edit());
    const CScintillaRows::WRITE& write = data.written.back();
    EXPECT_EQ(write.type, VALUE_WIDE_TEXT);
    EXPECT_EQ(write.bytes.size(), 4u);  // twice the character count
    EXPECT_EQ(source.rows[1].wide, u"新的");
}

TEST_F(ScintillaGridFixture, EmptiedEditorStoresTheEmptyTextAndUnreadableOneIsRefused) {
    open_row(0, 1);
    CFakeTextEditor& editor = *editors[0];
    editor.type("");
    ASSERT_TRUE(model.end_edit());
    EXPECT_EQ(data.written.back(), (CScintillaRows::WRITE{1, VALUE_NARROW_TEXT, ""}));
    EXPECT_EQ(source.rows[0].narrow, "");

    // The editor is still open on the cell after the commit, so this is a second edit of the same
    // cell.
    editor.type("lost?");
    editor.unreadable = true;
    // Taken before the failing commit: an unreadable editor must not lead to a write, not even of
    // an empty text.
    const std::size_t writes = data.written.size();
    EXPECT_FALSE(model.end_edit());
    EXPECT_EQ(data.written.size(), writes);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], utf8_view_to_wide(EDITOR_READ_ERROR));
    EXPECT_TRUE(editor.modified);
    EXPECT_EQ(editor.focus_count, 2);  // opened with the focus, given it back after the refusal
}

TEST_F(ScintillaGridFixture, RowModeCommitsEveryModifiedEditorOfTheRowAndReloadsIt) {
    use_row_editors();
    open_row(2);
    // Opening one cell in row mode shows the editors of all three columns and gives each the row
    // number.
    for (int position = 1; position <= 3; ++position) {
        EXPECT_TRUE(own[position]->visible);
        EXPECT_EQ(own[position]->row, 2);
    }
    own[1]->type("first");
    own[3]->type("third");
    ASSERT_TRUE(model.end_edit());
    EXPECT_EQ(data.written.size(), 2u);  // the unmodified middle editor writes nothing
    EXPECT_EQ(source.rows[2].other, "THIRD");
    EXPECT_EQ(own[3]->text, "THIRD");  // shows what the record kept
    EXPECT_FALSE(own[3]->modified);
}

TEST_F(ScintillaGridFixture, RowModeStopsAtTheFirstRefusal) {
    use_row_editors();
    open_row(2);
    own[3]->type("坏");
    // Two columns are bad at once. The first one cannot be read, so end_edit stops before it
    // writes anything and the third column keeps its edit.
    own[1]->type("kept open");
    own[1]->unreadable = true;
    EXPECT_FALSE(model.end_edit());
    EXPECT_TRUE(data.written.empty());
    EXPECT_TRUE(own[3]->modified);
    own[1]->unreadable = false;
    EXPECT_FALSE(model.end_edit());  // now the third column refuses
    // The accepted write of the first column and the refused one of the third. A row is not all or
    // nothing: the first value is already in the record when the third is turned down.
    EXPECT_EQ(data.written.size(), 2u);
    EXPECT_EQ(refusals.back(), u"这个值不能接受。");

    // A refused row does not move.
    model.on_key_down(GRID_KEY::down, {});
    EXPECT_EQ(model.current_row(), 2);
}

TEST_F(ScintillaGridFixture, EnterMovesDownAndCtrlEnterDoesNothing) {
    use_row_editors();
    open_row(3);
    own[2]->type("typed");
    model.on_key_down(GRID_KEY::enter, {false, true});
    EXPECT_EQ(model.current_row(), 3);
    EXPECT_TRUE(own[2]->modified);  // not even committed

    // Enter commits before it moves: row 3 receives the typed text, then all three editors go
    // along to row 4.
    model.on_key_down(GRID_KEY::enter, {});
    EXPECT_EQ(model.current_row(), 4);
    EXPECT_EQ(source.rows[3].wide, u"typed");
    for (int position = 1; position <= 3; ++position)
        EXPECT_EQ(own[position]->row, 4);
    model.on_key_down(GRID_KEY::enter, {});
    EXPECT_EQ(model.current_row(), 4);  // the last row stays
}

// With the shared editor Enter goes sideways, from position 1 to 2 in the same row, where row mode
// goes down.
TEST_F(ScintillaGridFixture, EnterWithoutRowModeMovesToTheNextColumn) {
    open_row(1, 1);
    model.on_key_down(GRID_KEY::enter, {});
    EXPECT_EQ(model.current_row(), 1);
    EXPECT_EQ(model.current_column(), 2);
}

TEST_F(ScintillaGridFixture, CellValueOfTheCurrentRowIsTheOpenEditorsText) {
    use_row_editors();
    open_row(1);
    own[1]->type("being typed");
    // Nothing has been committed yet, so the record still holds "row 1" and the typed text can
    // come from the open editor alone. For row 0 the values come from the record.
    const std::optional<CELL_VALUE> value = model.styled_cell_value(*model.find_column(1), 1);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->bytes, "being typed");
    EXPECT_EQ(model.styled_cell_value(*model.find_column(1), 0)->bytes, "row 0");
    EXPECT_EQ(model.styled_cell_value(*model.find_column(2), 0)->type, VALUE_WIDE_TEXT);
}

TEST_F(ScintillaGridFixture, RefreshKinds) {
    struct Case {
        int kind;
        int current_before;
        int column_before;
        int current_after;
        int column_after;
        bool editors_open;
    };
    // Replaced records move to row 0 and close the editors, removed ones leave no current row, and
    // the other two kinds keep the cell and its editors. The last case has no cell to keep.
    const Case cases[] = {
        {REFRESH_REPLACED, 3, 2, 0, 2, false},
        {REFRESH_REMOVED, 3, 2, -1, 2, false},
        {REFRESH_CHANGED, 3, 2, 3, 2, true},
        {REFRESH_EDITING, 3, 1, 3, 1, true},
        {REFRESH_EDITING, -1, -1, -1, -1, false},
    };
    use_row_editors();
    int text_height = 16;
    // Captures text_height by reference, so raising the variable later acts like records whose
    // text has grown.
    model.hooks.measure_special_cell = [&](const CGridColumn&, std::size_t, int) { return text_height; };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " from " << c.current_before << "/" << c.column_before);
        // Puts each case on the same footing: no open editor and no current row left from the case
        // before.
        model.hide_editors();
        model.set_current_row(-1, false, true, false);
        if (c.current_before >= 0)
            open_row(c.current_before, c.column_before);
        std::vector<int> reports;
        model.hooks.current_row_changed = [&](int row) { reports.push_back(row); };
        // Has the height worked out before the text grows. If refresh kept that old height, the
        // check below would catch it.
        model.get_row_height(0);
        text_height += 16;  // the records grew underneath
        model.refresh(c.kind);
        EXPECT_EQ(model.current_row(), c.current_after);
        if (c.kind == REFRESH_EDITING) {
            // An editing refresh may report the row once or not at all, but not a different row
            // and not twice.
            EXPECT_TRUE(reports.empty() || reports == std::vector<int>{c.current_after});
            if (c.current_after >= 0) {
                // The column is compared for this kind alone, and when a row is current.
                EXPECT_EQ(model.current_column(), c.column_after);
            }
        }
        EXPECT_EQ(own[1]->visible, c.editors_open);
        // The text plus a margin above and below, less one pixel. In the first case the text has
        // grown from 16 to 32, so the row is 31 plus two margins.
        EXPECT_EQ(model.get_row_height(0), text_height + 2 * model.metrics().margin_y - 1);
        // The hook refers to reports, which ends with this pass of the loop, so it must be gone
        // before the next pass changes the current row.
        model.hooks.current_row_changed = nullptr;
    }
}

TEST(RichTextGridModel, EditableRichColumnsShareOneEditorAndCommitTheirText) {
    struct CELL {
        std::string rtf;
    };
    class CCellInterface : public CDataAcessInterface {
    public:
        std::optional<CELL_VALUE> get_record_value(std::uint32_t, const void* record) override {
            return CELL_VALUE{VALUE_NARROW_TEXT, static_cast<const CELL*>(record)->rtf};
        }
        std::optional<std::u16string> set_record_value(std::uint32_t, void* record, const CELL_VALUE& value,
                                                       bool& changed) override {
            static_cast<CELL*>(record)->rtf = value.bytes;
            changed = true;
            return std::nullopt;
        }
    } data;
    CVectorDataSource<CELL> source;
    source.rows = {{"{\\rtf1 one}"}, {"{\\rtf1 two}"}};
    testing::CFakeTextMeasurer measurer;
    CGridEditorModel model;
    model.header.set_metrics({13, 0});
    model.header.add_sections({{u"原文", 1, 100}, {u"译文", 2, 100}, {u"只读", 3, 100}});
    model.header.refresh_sections();
    const auto proxy = [&] { return std::make_unique<CDataAcessInterfaceProxy>(&data); };
    // The third column is active but lacks COLUMN_EDITING, which is why create_editor gives null
    // for it below.
    model.set_columns({CGridColumn(1, COLUMN_RICH_TEXT | COLUMN_EDITING, proxy()),
                       CGridColumn(2, COLUMN_RICH_TEXT | COLUMN_EDITING, proxy()),
                       CGridColumn(3, COLUMN_RICH_TEXT | COLUMN_ACTIVE, proxy())});
    model.set_data_source(&source);
    model.set_font_metrics(-12, &measurer);
    std::vector<std::unique_ptr<CFakeTextEditor>> made;
    model.editor_hooks.make_rich_text_editor = [&] {
        made.push_back(std::make_unique<CFakeTextEditor>());
        return made.back().get();
    };
    // Whichever call runs first makes the editor and the other gets the same one, so the factory
    // hook is used once.
    EXPECT_EQ(model.create_editor(*model.find_column(1)), model.create_editor(*model.find_column(2)));
    EXPECT_EQ(model.create_editor(*model.find_column(3)), nullptr);  // not editable: no editor
    ASSERT_EQ(made.size(), 1u);

    model.set_client_size(300, 200, 220);
    model.update_scroll_bars();
    GRID_RECT rect;
    // There is no number column here, so position 1 is the second column, and row 1 is the second
    // record.
    ASSERT_TRUE(model.get_cell_rect(rect, 1, 1));
    model.on_click_cell({rect.left + 5, rect.top + 5}, {});
    model.begin_edit(1, 1, true, true);
    CFakeTextEditor& editor = *made[0];
    // The editor receives the RTF source as it is stored, not the text it displays.
    EXPECT_EQ(editor.text, source.rows[1].rtf);
    editor.type("{\\rtf1 changed}");
    ASSERT_TRUE(model.end_edit());
    EXPECT_EQ(source.rows[1].rtf, "{\\rtf1 changed}");
}

}  // namespace
}  // namespace qelt::grid
