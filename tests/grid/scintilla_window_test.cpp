/*
 * Runs the real wxWidgets controls in a visible frame and drives them with simulated key and mouse
 * events. The first fixture holds the in-place editor alone, with hooks that record what it passes
 * on to a grid. A separate test logs the callbacks of the plain editor, and the last fixture joins
 * grid, model, renderer and records, from the click to the stored text. Events may wait in the
 * queue, so tests pump them before they check. The frame owns its child windows, and destroying it
 * in the teardown removes them too.
 */
#include "grid/scintilla_edit.h"
#include "grid/scintilla_inplace_editor.h"
#include "grid/scintilla_text_grid.h"

#include "testing/ui.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

namespace qelt::grid {
namespace {

// Takes the length from the control instead of looking for a terminator, so zero bytes inside the
// text are kept.
std::string text_of(wxStyledTextCtrl& editor) {
    const wxCharBuffer raw = editor.GetTextRaw();
    return std::string(raw.data(), static_cast<std::size_t>(editor.GetTextLength()));
}

class ScintillaEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "editor", wxDefaultPosition, wxSize(600, 300));
        editor_ = new CScintillaInplaceEditor(frame_, cell_metrics_for_font_height(16));
        // The hooks are how the editor reaches its grid. Here they just store or count, so a test
        // can tell what was passed on from what the editor handled itself.
        editor_->hooks.post_key = [this](GRID_KEY key, KEY_MODIFIERS) { posted_keys_.push_back(key); };
        editor_->hooks.post_wheel = [this](int delta, KEY_MODIFIERS) { wheel_ += delta; };
        editor_->hooks.text_grown = [this] { ++resizes_; };
        editor_->on_text_changed = [this](CScintillaInplaceEditor*, wxStyledTextEvent&) { ++text_changes_; };
        frame_->Show();
        editor_->move_to_cell({10, 10, 310, 60});
        editor_->show(true);
        editor_->set_focus();
        testing::pump_events();
    }
    void TearDown() override {
        // wxWidgets deletes a top-level window later, from the event loop. Pumping afterwards gets
        // that done before the fixture, whose members the hooks use, goes away.
        frame_->Destroy();
        testing::pump_events();
    }
    void load(std::string_view bytes, bool wide = false) {
        // Must come before set_text, which reads the flag to decide whether the bytes are UTF-16
        // or UTF-8.
        editor_->wide_value = wide;
        editor_->set_text(column_, bytes);
        testing::pump_events();
    }
    // Sends one event per UTF-16 unit, so it suits characters of the basic plane; a surrogate pair
    // would arrive as two halves.
    void type(std::u16string_view text) {
        for (const char16_t c : text)
            testing::send_char(*editor_, static_cast<wxChar>(c));
    }

    // It has no record interface, since the tests hand the bytes to the editor directly.
    CGridColumn column_{1, COLUMN_EDITING | COLUMN_STYLED_TEXT, nullptr};
    wxFrame* frame_ = nullptr;
    CScintillaInplaceEditor* editor_ = nullptr;
    std::vector<GRID_KEY> posted_keys_;
    int wheel_ = 0;
    int resizes_ = 0;
    int text_changes_ = 0;
};

TEST_F(ScintillaEditorTest, WideValueOfTwoNBytesLoadsNUnits) {
    // Four units are 8 bytes in UTF-16 and, at 3+3+1+1, also 8 bytes in UTF-8. The length alone
    // would not tell the two loads apart, so the text is compared as well.
    const std::u16string wide = u"译文ab";
    const std::string_view bytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    load(bytes, true);
    EXPECT_EQ(text_of(*editor_), "译文ab");
    EXPECT_EQ(editor_->get_utf8_text(), "译文ab");
    // The same bytes as a UTF-8 value are taken as they are: eight bytes, zeros included.
    load(bytes, false);
    EXPECT_EQ(editor_->GetTextLength(), 8);
    EXPECT_EQ(editor_->get_text(), u"");  // read through the UTF-8 text only
    EXPECT_EQ(editor_->get_selected_index(), 0u);
}

TEST_F(ScintillaEditorTest, LoadingNeverMarksModifiedNorReportsAChange) {
    load("第一句");
    type(u"x");
    ASSERT_TRUE(editor_->modified);
    // The one typed character is the one report. The load that follows replaces the text but must
    // leave this count at 1.
    ASSERT_EQ(text_changes_, 1);
    load("第二句，比第一句长得多");
    EXPECT_FALSE(editor_->modified);
    EXPECT_EQ(text_changes_, 1);
    EXPECT_EQ(editor_->get_utf8_text(), "第二句，比第一句长得多");
    // The caret starts at the beginning after a load, which is why tests that append text move it
    // to the end first.
    EXPECT_EQ(editor_->GetCurrentPos(), 0);
}

TEST_F(ScintillaEditorTest, EnterAndTabGoToTheGridAndInsertNothing) {
    load("一行");
    // A real key press brings a key event and then a character event. Both are sent, because an
    // editor that swallowed just the first would still insert the character.
    for (const int key : {WXK_RETURN, WXK_TAB, WXK_NUMPAD_ENTER}) {
        testing::send_key(*editor_, key);
        testing::send_char(*editor_, key == WXK_TAB ? '\t' : '\r');
    }
    EXPECT_EQ(posted_keys_, (std::vector<GRID_KEY>{GRID_KEY::enter, GRID_KEY::tab, GRID_KEY::enter}));
    EXPECT_EQ(editor_->get_utf8_text(), "一行");
    EXPECT_FALSE(editor_->modified);
}

TEST_F(ScintillaEditorTest, EscapeRestoresTheLoadedTextAndUndoBringsTheEditBack) {
    load("原来的");
    // Without this the typed characters would go in front of the loaded text.
    editor_->GotoPos(editor_->GetTextLength());
    type(u"加上");
    ASSERT_EQ(editor_->get_utf8_text(), "原来的加上");
    testing::send_key(*editor_, WXK_ESCAPE);
    EXPECT_EQ(editor_->get_utf8_text(), "原来的");
    EXPECT_FALSE(editor_->modified);
    // Escape also selects the whole restored text, so typing next would replace it.
    EXPECT_EQ(editor_->GetSelectionStart(), 0);
    EXPECT_EQ(editor_->GetSelectionEnd(), editor_->GetTextLength());
    // With nothing left to restore, a second Escape must change neither the text nor the undo
    // history.
    testing::send_key(*editor_, WXK_ESCAPE);
    EXPECT_EQ(editor_->get_utf8_text(), "原来的");
    // One Undo is enough to get the whole edit back, so the restore counts as a single step, and
    // modified is set again because the text differs from the loaded one.
    editor_->Undo();
    testing::pump_events();
    EXPECT_EQ(editor_->get_utf8_text(), "原来的加上");
    EXPECT_TRUE(editor_->modified);
}

TEST_F(ScintillaEditorTest, WheelScrollsTheGridNotTheEditor) {
    std::string lines;
    // Thirty lines are far more than the small cell shows, so the editor would have room to scroll
    // if it kept the wheel event for itself.
    for (int i = 0; i < 30; ++i)
        lines += "line " + std::to_string(i) + "\n";
    load(lines);
    testing::send_mouse(*editor_, wxEVT_MOUSEWHEEL, 20, 10, -120);
    testing::pump_events();
    EXPECT_EQ(wheel_, -120);
    EXPECT_EQ(editor_->GetFirstVisibleLine(), 0);
}

TEST_F(ScintillaEditorTest, RowIsMeasuredAgainOncePerChangeOfTheLineCount) {
    load("");
    // Wrapping depends on the width, so a control without one would make the line counts
    // meaningless.
    const int width = editor_->GetClientSize().x;
    ASSERT_GT(width, 0);
    int previous = editor_->display_lines();
    int changes = 0;
    // Typing until the text wraps twice: each new line asks once, the other characters never.
    for (int i = 0; i < 400 && editor_->display_lines() < 3; ++i) {
        type(u"字");
        if (editor_->display_lines() != previous) {
            ++changes;
            previous = editor_->display_lines();
        }
    }
    EXPECT_EQ(editor_->display_lines(), 3);
    // Going from one line to three makes two changes. The counter has run since the setup, so the
    // empty load must not have asked for a new height either.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(resizes_, changes);
}

// The editor keeps what it lays the text out with between counts: a new font counts in that font.
TEST_F(ScintillaEditorTest, LinesAreCountedInTheFontSetLast) {
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "字";
    load(text);
    const int lines = editor_->display_lines();
    ASSERT_GE(lines, 1);
    wxFont large = editor_->StyleGetFont(wxSTC_STYLE_DEFAULT);
    large.SetPointSize(large.GetPointSize() * 3);
    editor_->set_font(large);
    // The same 30 characters at three times the size need more lines, provided the count no longer
    // uses the widths of the old font.
    load(text);
    EXPECT_GT(editor_->display_lines(), lines);
}

TEST_F(ScintillaEditorTest, AnswersAsASourceStyleEditor) {
    EXPECT_EQ(editor_->get_edit_kind(), TEXT_CONTROL_KIND::scintilla);
}

// The save-point and change callbacks of the plain editors.
TEST(ScintillaEditTest, ReportsSavePointsOnceAndEveryChangeAroundIt) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "edit", wxDefaultPosition, wxSize(400, 200));
    auto* edit = new CScintillaEditImpl(frame);
    frame->Show();
    std::vector<std::string> log;
    // True means the text has left its saved state, false that it is back at it.
    edit->on_save_point_changed = [&](bool modified) { log.push_back(modified ? "left" : "reached"); };
    edit->on_text_changing = [&](int sign, int position) {
        log.push_back("changing " + std::to_string(sign) + " at " + std::to_string(position));
    };
    edit->on_text_changed = [&](int sign, int position, int length, const char* text) {
        log.push_back("changed " + std::to_string(sign) + " at " + std::to_string(position) + " " +
                      std::to_string(length) + " " + text);
    };
    edit->SetFocus();
    testing::pump_events();
    testing::send_char(*edit, 'a');
    testing::send_char(*edit, 'b');
    EXPECT_TRUE(edit->buffer_modified);
    testing::send_key(*edit, WXK_BACK);
    // An Undo with an empty history does nothing, so three calls suffice whether the two typed
    // letters are undone singly or together.
    edit->Undo();
    edit->Undo();
    edit->Undo();
    testing::pump_events();
    // The sign is 1 for inserted and -1 for deleted text, followed by the position. Each change
    // reports before and after itself, and the save point is left between these two reports of the
    // first change. It is reached again after the last undo, and nothing may follow.
    const std::vector<std::string> expected = {
        "changing 1 at 0", "left", "changed 1 at 0 1 a", "changing 1 at 1", "changed 1 at 1 1 b",
        "changing -1 at 1", "changed -1 at 1 1 b",
        // Undo: the deleted b comes back, then b and a go again until the save point.
        "changing 1 at 1", "changed 1 at 1 1 b", "changing -1 at 1", "changed -1 at 1 1 b", "changing -1 at 0",
        "changed -1 at 0 1 a", "reached"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(edit->buffer_modified);
    EXPECT_EQ(edit->get_edit_kind(), TEXT_CONTROL_KIND::scintilla);
    frame->Destroy();
    testing::pump_events();
}

// A grid of two styled columns, one held as UTF-8 and one as UTF-16.
struct LINE {
    std::string narrow;
    std::u16string wide;
};

class CLineInterface : public CDataAcessInterface {
public:
    // The second column gives its UTF-16 units as bytes, two per unit, and the first gives its
    // UTF-8 text.
    std::optional<CELL_VALUE> get_record_value(std::uint32_t id, const void* record) override {
        const LINE& line = *static_cast<const LINE*>(record);
        if (id == 2)
            return CELL_VALUE{VALUE_WIDE_TEXT, std::string_view(reinterpret_cast<const char*>(line.wide.data()),
                                                                line.wide.size() * 2)};
        return CELL_VALUE{VALUE_NARROW_TEXT, line.narrow};
    }
    // Accepts whatever it is given, so a commit in the grid tests is not refused by the record.
    std::optional<std::u16string> set_record_value(std::uint32_t id, void* record, const CELL_VALUE& value,
                                                   bool& changed) override {
        LINE& line = *static_cast<LINE*>(record);
        if (id == 2)
            line.wide.assign(reinterpret_cast<const char16_t*>(value.bytes.data()), value.bytes.size() / 2);
        else
            line.narrow = value.bytes;
        changed = true;
        return std::nullopt;
    }
};

class ScintillaGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Row 3 alone has a text long enough to wrap in a column of 300 pixels; the other rows are
        // there to compare with.
        for (int i = 0; i < 50; ++i)
            source_.rows.push_back({"short " + std::to_string(i),
                                    i == 3 ? u"很长的一行译文，会在单元格里换成好几行，行高也就跟着变高了。再加一句。"
                                           : u"短"});
        frame_ = new wxFrame(nullptr, wxID_ANY, "grid", wxDefaultPosition, wxSize(700, 500));
        grid_ = new CScintillaTextGrid(frame_);
        // The renderer measures in the font of the grid body. The grid gets a pointer to this
        // member, so the frame has to be destroyed before the fixture is.
        renderer_.set_font(grid_->body().GetFont());
        grid_->get_renderer = [this](std::uint32_t) { return &renderer_; };
        grid_->add_sections({{u"原文", 1, 300}, {u"译文", 2, 300}});
        const auto proxy = [this] { return std::make_unique<CDataAcessInterfaceProxy>(&data_); };
        const std::uint32_t flags = COLUMN_EDITING | COLUMN_STYLED_TEXT | COLUMN_AUTO_HEIGHT;
        grid_->set_columns({CGridColumn(1, flags, proxy()), CGridColumn(2, flags, proxy())});
        grid_->model().set_data_source(&source_);
        frame_->Show();
        testing::pump_events();
        // The source went straight to the model, so this refresh tells the grid that its records
        // are new. It runs once the frame is on screen.
        grid_->refresh(REFRESH_REPLACED);
        testing::pump_events();
    }
    void TearDown() override {
        frame_->Destroy();
        testing::pump_events();
    }
    // A point a little inside the cell, in the coordinates of the grid body. It uses EXPECT_TRUE
    // because ASSERT_TRUE cannot stand in a function that returns a value.
    wxPoint cell_point(int row, int position) {
        GRID_RECT rect;
        EXPECT_TRUE(grid_->model().get_cell_rect(rect, static_cast<std::size_t>(row), position));
        return {rect.left + 10, rect.top + 5};
    }

    CLineInterface data_;
    CVectorDataSource<LINE> source_;
    CScintillaRenderer renderer_;
    wxFrame* frame_ = nullptr;
    CScintillaTextGrid* grid_ = nullptr;
};

TEST_F(ScintillaGridTest, WrappedCellsSetTheRowHeight) {
    CGridModel& model = grid_->model();
    const int line = renderer_.get_line_height();
    EXPECT_GE(model.get_row_height(2), model.metrics().row_height);
    // A wrapped text needs at least one line more than the short one in row 2, whatever the font
    // and its line height are.
    EXPECT_GE(model.get_row_height(3), model.get_row_height(2) + line);
}

TEST_F(ScintillaGridTest, EditsACellAndWritesItBackInItsOwnForm) {
    CScintillaTextGridModel& model = grid_->text_model();
    const wxPoint point = cell_point(5, 1);
    // Press and release together make the click that selects row 5 and the second column; F2 then
    // opens the editor there.
    testing::send_mouse(grid_->body(), wxEVT_LEFT_DOWN, point.x, point.y);
    testing::send_mouse(grid_->body(), wxEVT_LEFT_UP, point.x, point.y);
    testing::pump_events();
    ASSERT_EQ(model.current_row(), 5);
    ASSERT_EQ(model.current_column(), 1);
    testing::send_key(grid_->body(), WXK_F2);
    auto* editor = dynamic_cast<CScintillaInplaceEditor*>(model.open_editor());
    ASSERT_NE(editor, nullptr);
    // The column holds UTF-16, so the grid must have set the flag before it loaded the cell.
    EXPECT_TRUE(editor->wide_value);
    EXPECT_EQ(editor->get_utf8_text(), "短");
    editor->GotoPos(editor->GetTextLength());
    testing::send_char(*editor, u'句');
    testing::send_key(*editor, WXK_RETURN);  // to the grid: the next cell of the row
    testing::pump_events();
    // Return commits first: the text comes back as UTF-16, two units, in the row that was edited,
    // and afterwards the row below is current.
    EXPECT_EQ(source_.rows[5].wide, u"短句");
    EXPECT_EQ(model.current_row(), 6);
}

}  // namespace
}  // namespace qelt::grid
