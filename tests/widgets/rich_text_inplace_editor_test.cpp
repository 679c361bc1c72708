/*
 * Tests an in-place rich-text editor at two levels. One fixture puts the editor alone on a panel,
 * loads RTF cells, sends it keys and counts what its hooks report. The other puts it in a grid,
 * where a click and F2 open it and Return writes the edit through a data interface into a vector
 * of records. Both compare text and style runs parsed back from RTF, not raw markup. Input goes in
 * as simulated window events, so event pumping is needed between acting and checking wherever the
 * result arrives through the queue.
 */
#include "widgets/rich_text_inplace_editor.h"

#include "grid/cell_renderers.h"
#include "grid/rich_text_grid.h"
#include "grid/rtf_reader.h"

#include "testing/ui.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <string>
#include <vector>

namespace qelt::widgets {
namespace {

using grid::GRID_KEY;
using grid::RGB_COLOR;
using grid::STYLED_RUN;
using grid::STYLED_TEXT;

constexpr RGB_COLOR grey{128, 128, 128};

// A cell document as the cell builders write it around a body.
std::string cell(const std::string& body) {
    // Colour 0 is the empty entry before the first semicolon and colour 1 is the grey, so a body
    // uses \cf1 for grey and \cf0 for the default. The body follows \fs18 directly: one that began
    // with a digit would be read as part of the font size, which is why such text is put after
    // "\cf0 ".
    return "{\\rtf1\\cpg65001{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\n"
           "{\\colortbl; \\red128\\green128\\blue128;}\n\\f0\\fs18" +
           body + "}";
}

// Holds a shown, focused editor with no grid behind it. The hooks stand in for the grid and record
// into the fixture, so a test sees what would have been passed on.
class RichTextEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "editor", wxDefaultPosition, wxSize(600, 300));
        body_ = new wxPanel(frame_);
        editor_ = new CRichTextInplaceEditor(body_, grid::cell_metrics_for_font_height(16));
        // The hooks capture the fixture, which has to outlive the editor. TearDown sees to that by
        // destroying the frame while the fixture still exists.
        editor_->hooks.post_key = [this](GRID_KEY key, grid::KEY_MODIFIERS) { posted_keys_.push_back(key); };
        editor_->hooks.post_wheel = [this](int delta, grid::KEY_MODIFIERS) { wheel_ += delta; };
        editor_->hooks.text_grown = [this] { ++resizes_; };
        frame_->Show();
        editor_->move_to_cell({10, 10, 310, 60});
        editor_->show(true);
        editor_->set_focus();
        testing::pump_events();
    }
    void TearDown() override {
        // Destroy on a top-level window only schedules the deletion. The pump lets it happen here,
        // and the panel and editor go with the frame as its children, so the raw pointers need no
        // delete.
        frame_->Destroy();
        testing::pump_events();
    }
    void load(const std::string& rtf) {
        editor_->set_text(column_, rtf);
        testing::pump_events();
    }
    void type_at_end(std::u16string_view text) {
        editor_->SetInsertionPointEnd();
        // Sends one event per UTF-16 unit. A character outside the basic plane would arrive as two
        // halves, so keep to text without surrogate pairs.
        for (const char16_t c : text)
            testing::send_char(*editor_, static_cast<wxChar>(c));
    }
    // Parses what the editor would hand to the grid. Missing text becomes an empty string, so it
    // shows up as a failed comparison instead of an exception.
    STYLED_TEXT written() { return grid::read_rtf(editor_->get_utf8_text().value_or(std::string())); }

    grid::CGridColumn column_{2, grid::COLUMN_EDITING | grid::COLUMN_RICH_TEXT | grid::COLUMN_AUTO_HEIGHT, nullptr};
    wxFrame* frame_ = nullptr;
    wxPanel* body_ = nullptr;
    CRichTextInplaceEditor* editor_ = nullptr;
    std::vector<GRID_KEY> posted_keys_;
    int wheel_ = 0;
    int resizes_ = 0;
};

TEST_F(RichTextEditorTest, LoadsTheRunsOfTheCellAndWritesThemBack) {
    struct Case {
        const char* name;
        std::string body;
        std::u16string text;
        std::vector<STYLED_RUN> runs;
    };
    // Runs are half-open ranges of UTF-16 units that join without gaps. In the bold case the
    // two-character pieces give 0-2, 2-4 and 4-6. A paragraph break counts as one unit, so 3 + 1 +
    // 3 gives 7, and an escaped brace or backslash counts as one too.
    const Case cases[] = {
        {"empty", "", u"", {}},
        {"bold phrase in a Chinese source", "\\cf0 \\b0 我们\\b 翻译\\b0 记忆", u"我们翻译记忆",
         {{0, 2, false, {}}, {2, 4, true, {}}, {4, 6, false, {}}}},
        {"grey text", "\\cf1 提示\\cf0 正文", u"提示正文", {{0, 2, false, grey}, {2, 4, false, {}}}},
        {"paragraphs", "第一段\\par 第二段", u"第一段\n第二段", {{0, 7, false, {}}}},
        {"escapes and a leading digit", "\\cf0 2 \\\\ \\{x\\}", u"2 \\ {x}", {{0, 7, false, {}}}},
    };
    // The same editor is reused, so each load after the first also has to replace the text and
    // styles of the case before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(cell(c.body));
        EXPECT_EQ(editor_->styled_text().text, c.text);
        EXPECT_EQ(editor_->styled_text().runs, c.runs);
        const STYLED_TEXT back = written();
        EXPECT_EQ(back.text, c.text);
        EXPECT_EQ(back.runs, c.runs);
        // The loaded source must come back byte for byte, while the written RTF may differ in form
        // and is compared only after parsing.
        EXPECT_EQ(editor_->loaded_rtf(), cell(c.body));
    }
}

TEST_F(RichTextEditorTest, WritesInTheGridFont) {
    const wxFont& font = body_->GetFont();
    const std::string rtf = editor_->get_utf8_text().value_or(std::string());
    // The expected size is worked out from the panel font's pixel height and the screen
    // resolution, so the test does not depend on one display setting.
    const std::string size = "\\f0\\fs" + std::to_string(grid::rtf_half_points(grid::font_pixel_height(font),
                                                                                grid::screen_dpi()));
    EXPECT_NE(rtf.find("\\fcharset1 " + font.GetFaceName().utf8_string() + ";"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find(size), std::string::npos) << rtf;
}

TEST_F(RichTextEditorTest, LoadingNeverMarksModifiedNorResizesTheRow) {
    load(cell("一"));
    // Dirties the editor first; otherwise the later check on modified would pass even if loading
    // did not clear the flag.
    type_at_end(u"x");
    ASSERT_TRUE(editor_->modified);
    std::string lines;
    // Twelve paragraphs that end in \par leave an empty last line, which makes 13 lines.
    for (int i = 0; i < 12; ++i)
        lines += "第" + std::to_string(i) + "行\\par ";
    load(cell(lines));
    EXPECT_FALSE(editor_->modified);
    EXPECT_EQ(resizes_, 0);
    EXPECT_EQ(editor_->line_count(), 13);
    // Nothing of the loading can be undone.
    EXPECT_FALSE(editor_->CanUndo());
}

TEST_F(RichTextEditorTest, ALineBreakGrowsTheRowOnceAndTypingOnTheLineDoesNot) {
    load(cell("一行"));
    ASSERT_EQ(editor_->line_count(), 1);
    editor_->SetInsertionPointEnd();
    // Calls the line-break command directly, because the Return key is passed to the grid and
    // inserts nothing.
    editor_->Newline();
    testing::pump_events();
    EXPECT_TRUE(editor_->modified);
    EXPECT_EQ(editor_->line_count(), 2);
    EXPECT_EQ(resizes_, 1);
    type_at_end(u"二");
    EXPECT_EQ(resizes_, 1);
    EXPECT_EQ(editor_->styled_text().text, u"一行\n二");
}

TEST_F(RichTextEditorTest, TextThatWrapsGrowsTheRowOncePerLine) {
    load(cell(""));
    int previous = editor_->line_count();
    int changes = 0;
    // Types until the text wraps to a third line. The limit of 400 keeps the loop from running
    // forever if it does not wrap. Going from one line to three is two changes, and the resize
    // hook must have fired exactly that often.
    for (int i = 0; i < 400 && editor_->line_count() < 3; ++i) {
        type_at_end(u"字");
        if (editor_->line_count() != previous) {
            ++changes;
            previous = editor_->line_count();
        }
    }
    EXPECT_EQ(editor_->line_count(), 3);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(resizes_, changes);
}

TEST_F(RichTextEditorTest, EscapeRestoresTheLoadedTextAndClearsModified) {
    load(cell("原来\\b 粗\\b0 的"));
    editor_->SetInsertionPointEnd();
    editor_->Newline();
    type_at_end(u"加上");
    ASSERT_EQ(editor_->styled_text().text, u"原来粗的\n加上");
    // Remembers the count after growing, so that the last check isolates the one call caused by
    // Escape. The hook reports a change of line count in either direction, in spite of its name.
    const int grown = resizes_;
    testing::send_key(*editor_, WXK_ESCAPE);
    EXPECT_EQ(editor_->styled_text().text, u"原来粗的");
    EXPECT_EQ(editor_->styled_text().runs, (std::vector<STYLED_RUN>{{0, 2, false, {}}, {2, 3, true, {}}, {3, 4, false, {}}}));
    EXPECT_FALSE(editor_->modified);
    EXPECT_EQ(editor_->GetStringSelection(), wxString::FromUTF8("原来粗的"));
    // The row shrinks back to the one line.
    EXPECT_EQ(editor_->line_count(), 1);
    EXPECT_EQ(resizes_, grown + 1);
}

TEST_F(RichTextEditorTest, TabAndEnterGoToTheGridAndInsertNothing) {
    load(cell("一行"));
    for (const int key : {WXK_RETURN, WXK_TAB, WXK_NUMPAD_ENTER}) {
        testing::send_key(*editor_, key);
        // A real key press gives a key event and then a character event. Six events must lead to
        // three posted keys, so the character event has to be swallowed without inserting or
        // posting again. The keypad Enter is reported as plain enter.
        testing::send_char(*editor_, key == WXK_TAB ? '\t' : '\r');
    }
    EXPECT_EQ(posted_keys_, (std::vector<GRID_KEY>{GRID_KEY::enter, GRID_KEY::tab, GRID_KEY::enter}));
    EXPECT_EQ(editor_->styled_text().text, u"一行");
    EXPECT_FALSE(editor_->modified);
}

TEST_F(RichTextEditorTest, WheelScrollsTheGridAndTheKindIsRichText) {
    load(cell("x"));
    testing::send_mouse(*editor_, wxEVT_MOUSEWHEEL, 20, 10, -120);
    testing::pump_events();
    // The wheel delta must reach the hook unchanged, sign included.
    EXPECT_EQ(wheel_, -120);
    EXPECT_EQ(editor_->get_edit_kind(), grid::TEXT_CONTROL_KIND::rich_text);
    EXPECT_EQ(static_cast<int>(editor_->get_edit_kind()), 17);
    EXPECT_EQ(editor_->get_text(), u"");
}

TEST(RtfFontEntry, FaceAndSizeOfAWindowFont) {
    struct Case {
        const char* face;
        const char* entry;
    };
    // A plain ASCII face is written as it is. Other characters become their UTF-8 bytes as \'hh
    // escapes, here three bytes for each of the two characters.
    const Case cases[] = {
        {"DejaVu Sans", "\\f0\\fnil\\fcharset1 DejaVu Sans;"},
        {"宋体", "\\f0\\fnil\\fcharset1 \\'e5\\'ae\\'8b\\'e4\\'bd\\'93;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        wxFont font(wxFontInfo(12).FaceName(wxString::FromUTF8(c.face)));
        CRtfBuilder builder;
        set_rtf_font(builder, font);
        EXPECT_EQ(builder.font_table, c.entry);
        // Twelve points are 24 half points at any resolution.
        EXPECT_EQ(builder.prefix, "\\f0\\fs24");
    }
}

// A grid with an editable rich-text column, as the memory-search list has.
struct HIT {
    std::string source;
};

// Connects the grid to HIT records. It ignores the number passed in and casts the record pointer
// unchecked, so it fits only a source whose rows are HIT.
class CHitInterface : public grid::CDataAcessInterface {
public:
    std::optional<grid::CELL_VALUE> get_record_value(std::uint32_t, const void* record) override {
        return grid::CELL_VALUE{grid::VALUE_NARROW_TEXT, static_cast<const HIT*>(record)->source};
    }
    std::optional<std::u16string> set_record_value(std::uint32_t, void* record, const grid::CELL_VALUE& value,
                                                   bool& changed) override {
        static_cast<HIT*>(record)->source = value.bytes;
        // Counts calls, whether or not the value differs, so a count of zero proves that no write
        // was attempted.
        ++commits;
        changed = true;
        return std::nullopt;
    }
    int commits = 0;
};

// Builds a grid of 30 rows over data_ and source_. The grid is given the addresses of both, so
// they must live until TearDown has destroyed the frame.
class RichTextGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 30; ++i)
            source_.rows.push_back({cell("\\cf0 \\b0 第" + std::to_string(i) + "句\\b 粗体\\b0 结尾")});
        frame_ = new wxFrame(nullptr, wxID_ANY, "grid", wxDefaultPosition, wxSize(700, 500));
        grid_ = new grid::CRichTextGridCtrl(frame_);
        use_rich_text_editor(*grid_);
        grid_->add_sections({{u"原文", 2, 400}});
        grid_->set_columns({grid::CGridColumn(
            2, grid::COLUMN_EDITING | grid::COLUMN_RICH_TEXT | grid::COLUMN_AUTO_HEIGHT,
            std::make_unique<grid::CDataAcessInterfaceProxy>(&data_))});
        grid_->model().set_data_source(&source_);
        frame_->Show();
        testing::pump_events();
        grid_->refresh_rows();
        testing::pump_events();
    }
    void TearDown() override {
        frame_->Destroy();
        testing::pump_events();
    }
    // Clicks just inside the cell, then presses F2. The result is null if no editor opened or it
    // is of another class, so callers assert on it before use. The rectangle check is an EXPECT
    // because gtest's ASSERT macros need a function that returns void.
    CRichTextInplaceEditor* open(int row) {
        grid::GRID_RECT rect;
        EXPECT_TRUE(grid_->model().get_cell_rect(rect, static_cast<std::size_t>(row), 0));
        testing::send_mouse(grid_->body(), wxEVT_LEFT_DOWN, rect.left + 10, rect.top + 5);
        testing::send_mouse(grid_->body(), wxEVT_LEFT_UP, rect.left + 10, rect.top + 5);
        testing::pump_events();
        testing::send_key(grid_->body(), WXK_F2);
        return dynamic_cast<CRichTextInplaceEditor*>(grid_->editor_model().open_editor());
    }

    CHitInterface data_;
    grid::CVectorDataSource<HIT> source_;
    wxFrame* frame_ = nullptr;
    grid::CRichTextGridCtrl* grid_ = nullptr;
};

TEST_F(RichTextGridTest, AnEditIsCommittedAsRtfThatKeepsTheBoldRun) {
    CRichTextInplaceEditor* editor = open(2);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->styled_text().text, u"第2句粗体结尾");
    EXPECT_FALSE(editor->modified);
    editor->SetInsertionPointEnd();
    testing::send_char(*editor, u'了');
    testing::save_screenshot(*frame_, "rich_text_inplace_editor");
    // Return commits the edit. The screenshot has to come before it to show the open editor.
    testing::send_key(*editor, WXK_RETURN);
    testing::pump_events();
    EXPECT_EQ(data_.commits, 1);
    const STYLED_TEXT stored = grid::read_rtf(source_.rows[2].source);
    EXPECT_EQ(stored.text, u"第2句粗体结尾了");
    // The row number 2 is one digit, so the plain start is 3 units, the bold word covers 3-5 and
    // the ending 5-7. The typed character extends that last run to 8 instead of starting a new
    // one.
    EXPECT_EQ(stored.runs, (std::vector<STYLED_RUN>{{0, 3, false, {}}, {3, 5, true, {}}, {5, 8, false, {}}}));
    EXPECT_EQ(grid::read_rtf(source_.rows[3].source).text, u"第3句粗体结尾");
}

TEST_F(RichTextGridTest, EscapeLeavesNothingToCommit) {
    CRichTextInplaceEditor* editor = open(4);
    ASSERT_NE(editor, nullptr);
    editor->SetInsertionPointEnd();
    testing::send_char(*editor, u'x');
    testing::send_key(*editor, WXK_ESCAPE);
    // Escape restores the text but must leave the editor open, as the same pointer receives Return
    // next. With nothing modified, Return must then write nothing.
    testing::send_key(*editor, WXK_RETURN);
    testing::pump_events();
    EXPECT_EQ(data_.commits, 0);
    EXPECT_EQ(grid::read_rtf(source_.rows[4].source).text, u"第4句粗体结尾");
}

TEST_F(RichTextGridTest, OpeningACellKeepsItsRowAndALineBreakGrowsIt) {
    grid::CGridModel& model = grid_->model();
    // Measured before opening, so the test can tell a height change caused by opening from one
    // caused by the line break.
    const int before = model.get_row_height(1);
    CRichTextInplaceEditor* editor = open(1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(model.get_row_height(1), before);
    const int editor_height = editor->GetSize().y;
    editor->SetInsertionPointEnd();
    editor->Newline();
    testing::send_char(*editor, u'二');
    testing::pump_events();
    EXPECT_GT(model.get_row_height(1), before);
    EXPECT_GT(editor->GetSize().y, editor_height);
}

}  // namespace
}  // namespace qelt::widgets
