/*
 * Checks the memory match list, the term list and the term editor as live widgets in a frame,
 * mainly by reading the cell texts the grid model would display. Activation is tested by setting
 * the model's current row, double-clicking and recording what the callback receives. The layout of
 * the term editor is checked separately as a plain function of sizes.
 */
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/grid_clicks.h"
#include "editor/memory_match_view.h"
#include "editor/term_panel.h"
#include "testing/ui.h"

namespace qelt {
namespace {

using testing::double_click_row;

CReferenceSentenceRecord match_of(double similarity, int origin, std::string source, std::string target,
                                  std::string note = {}) {
    CReferenceSentenceRecord match;
    match.similarity = similarity;
    match.origin = origin;
    match.source = std::move(source);
    match.target = std::move(target);
    match.note = std::move(note);
    return match;
}

// Returns what a cell would display. A missing column gives a text of its own, so a wrong column
// number does not pass for an empty cell.
std::u16string cell_text(grid::CGridViewCtrl& view, std::uint32_t column, int row) {
    grid::CGridColumn* binding = view.model().find_column(column);
    if (binding == nullptr)
        return u"(no column)";
    return view.model().get_cell_display_text(*binding, static_cast<std::size_t>(row)).value_or(u"");
}

class LookupViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "lookups", wxDefaultPosition, wxSize(900, 420));
        frame_->Show();
        testing::pump_events();
    }
    void TearDown() override {
        // Destroying the frame takes the child views with it, which is why the tests create them
        // with new and never delete them. The deletion itself happens while events are pumped.
        frame_->Destroy();
        testing::pump_events();
    }

    wxFrame* frame_ = nullptr;
};

TEST_F(LookupViewsTest, MemoryMatchViewShowsMarkersPercentagesAndHandsOverTheFocusedRow) {
    auto* view = new CTranslationMemoryView(frame_);
    // A frame without a sizer stretches its only child over the client area when it gets a size
    // event, which gives the view its real size.
    frame_->SendSizeEvent();
    const std::vector<CReferenceSentenceRecord> matches = {
        match_of(1.0, 12, "The bank opens at nine.", "银行九点开门。", "document.docx"),
        match_of(1.0, 10, "The bank opens at nine.", "银行在九点开门。"),
        match_of(0.95, 12, "The bank opens at ten.", "银行十点开门。"),
        match_of(0.5, 1000, "A bank opened late.", "一家银行开门很晚。", "项目记忆库"),
    };
    // The view is given pointers to the records, so matches must stay unchanged while the rows are
    // in use.
    std::vector<const CReferenceSentenceRecord*> rows;
    for (const CReferenceSentenceRecord& match : matches)
        rows.push_back(&match);
    view->set_rows(rows);
    view->refresh();
    testing::pump_events();

    struct Row {
        std::u16string marker;
        std::u16string similarity;
    };
    // Only the first row is expected to carry the marker, although row 1 is an exact match too and
    // row 2 has the same origin value as row 0.
    const Row expected[] = {{u"\u25BC", u"100%"}, {u"", u"100%"}, {u"", u"95%"}, {u"", u"50%"}};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell_text(*view, 1, row), expected[row].marker);
        EXPECT_EQ(cell_text(*view, 2, row), expected[row].similarity);
    }
    EXPECT_EQ(cell_text(*view, 3, 0), u"The bank opens at nine.");
    EXPECT_EQ(cell_text(*view, 4, 0), u"银行九点开门。");
    EXPECT_EQ(cell_text(*view, 5, 0), u"document.docx");
    EXPECT_EQ(cell_text(*view, 5, 1), u"");
    EXPECT_FALSE(testing::save_screenshot(*view, "memory_match_view").empty());

    // The records are kept by address, so the comparisons below check that the very same record is
    // handed over and not an equal copy.
    std::vector<std::pair<const CReferenceSentenceRecord*, bool>> applied;
    view->apply_first_match();  // no callback yet: nothing
    view->activation_callback = [&](const CReferenceSentenceRecord* match, bool replace) {
        applied.emplace_back(match, replace);
    };
    view->model().set_current_row(0, false, true, true);
    // Row 0 is current while row 2 is double-clicked, so nothing may be applied.
    double_click_row(*view, 2, false);  // not the focused row
    EXPECT_TRUE(applied.empty());
    view->model().set_current_row(2, false, true, true);
    double_click_row(*view, 2, false);
    double_click_row(*view, 2, true);
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0], std::make_pair(&matches[2], true));
    EXPECT_EQ(applied[1], std::make_pair(&matches[2], false));  // Ctrl: no replacement
    // This takes row 0 although row 2 is still the current one, and it asks for replacement.
    view->apply_first_match();
    ASSERT_EQ(applied.size(), 3u);
    EXPECT_EQ(applied[2], std::make_pair(&matches[0], true));

    view->clear_rows();
    EXPECT_EQ(view->row_count(), 0u);
    EXPECT_EQ(view->model().current_row(), -1);
    // The callback is still set here; it is the empty list that keeps the count at three.
    view->apply_first_match();
    EXPECT_EQ(applied.size(), 3u);
}

TEST_F(LookupViewsTest, TheSimilarityColumnKeepsRoomForItsTitleAndValuesWhenTheViewIsNarrow) {
    auto* view = new CTranslationMemoryView(frame_);
    const CReferenceSentenceRecord exact = match_of(1.0, 12, "The bank opens at nine.", "银行九点开门。");
    const CReferenceSentenceRecord fuzzy = match_of(0.5, 1000, "A bank opened late.", "一家银行开门很晚。");
    view->set_rows({&exact, &fuzzy});
    // The header's renderer keeps a margin on either side of a title.
    const int title_room = view->header().GetTextExtent(wxString::FromUTF8("相似度")).x + 2;
    // A value needs its text width plus the cell margin on both sides; "100%" is the widest value
    // the column shows here.
    const int value_room = view->body().GetTextExtent("100%").x + 2 * view->model().metrics().margin_x;
    // As wide as the side panel of a default window, and narrower still.
    for (const int width : {900, 380, 200}) {
        SCOPED_TRACE(width);
        frame_->SetClientSize(width, 300);
        frame_->SendSizeEvent();
        view->refresh();
        testing::pump_events();
        const grid::CHeaderSection* similarity = view->model().header.find_section(2);
        ASSERT_NE(similarity, nullptr);
        EXPECT_GT(similarity->rect.width(), title_room);
        EXPECT_GE(similarity->rect.width(), value_room);
        EXPECT_EQ(cell_text(*view, 2, 0), u"100%");
    }
    // The loop ended at a width of 200, so the frame goes back to 380 for the picture.
    frame_->SetClientSize(380, 300);
    frame_->SendSizeEvent();
    testing::pump_events();
    EXPECT_FALSE(testing::save_screenshot(*view, "memory_match_view_narrow").empty());
}

// Makes items with numbered letters: item 1 is "term b" / "术语乙". The count must be from 3 to 12,
// because items 1 and 2 are changed afterwards and the literal holds twelve characters.
std::vector<TERM_LIST_ITEM> term_items(int count) {
    std::vector<TERM_LIST_ITEM> items;
    for (int i = 0; i < count; ++i) {
        TERM_LIST_ITEM item;
        item.flags = 0x8000;
        item.term = u"term " + std::u16string(1, char16_t(u'a' + i));
        item.translation = u"术语" + std::u16string(1, u"甲乙丙丁戊己庚辛壬癸子丑"[i]);
        items.push_back(item);
    }
    items[1].note = u"银行业务用语";
    // Item 2 differs from the others in its flags and also has a note, so the test can see which
    // of the two marks wins.
    items[2].flags = 0x9000;
    items[2].note = u"未确认";
    return items;
}

// Each term takes two rows, the term at 2 × n and its translation at 2 × n + 1. Twelve terms
// therefore fill rows 0 to 23, and row 3 is the translation of term 1.
TEST_F(LookupViewsTest, TermListNumbersTermsAndInsertsTheFocusedRow) {
    auto* panel = new CTermPanel(frame_);
    frame_->SendSizeEvent();
    CTermListView& list = panel->list();
    list.set_terms(term_items(12));
    testing::pump_events();
    EXPECT_EQ(list.model().current_row(), 0);
    EXPECT_GT(list.model().header.find_section(2)->width, 100);  // the term column fills the list
    // The first nine terms are numbered 1 to 9, the tenth gets 0, and later ones share "#".
    const std::u16string numbers[] = {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"0", u"#", u"#"};
    for (int term = 0; term < 12; ++term) {
        SCOPED_TRACE(term);
        EXPECT_EQ(cell_text(list, 1, 2 * term), numbers[term]);
    }
    // The mark for a note stands in the number column of the translation row.
    EXPECT_EQ(cell_text(list, 1, 3), u"*");
    EXPECT_EQ(cell_text(list, 1, 5), u"?");  // unconfirmed, even with a note
    EXPECT_EQ(cell_text(list, 2, 2), u"term b");
    EXPECT_EQ(cell_text(list, 2, 3), u"术语乙");
    EXPECT_FALSE(testing::save_screenshot(*panel, "term_panel").empty());

    std::vector<std::u16string> inserted;
    // The callback receives a view of the text, so it is copied into a string that lasts beyond
    // the call.
    list.activation_callback = [&](std::u16string_view text) { inserted.emplace_back(text); };
    double_click_row(list, 3, false);  // not the focused row
    EXPECT_TRUE(inserted.empty());
    list.model().set_current_row(3, false, true, true);
    double_click_row(list, 3, false);
    list.model().set_current_row(2, false, true, true);
    double_click_row(list, 2, false);
    // What is inserted is the text of the focused row itself: row 3 gives the translation and row
    // 2 the term.
    EXPECT_EQ(inserted, (std::vector<std::u16string>{u"术语乙", u"term b"}));

    // The note of the term under the mouse becomes the tool tip; a term without one shows none.
    grid::GRID_RECT rect;
    ASSERT_TRUE(list.model().get_row_rect(rect, 3));
    testing::send_mouse(list.body(), wxEVT_MOTION, 10, (rect.top + rect.bottom) / 2);
    // The result is an index of terms, not of rows: row 3 belongs to term 1. Without a note it is
    // −1.
    EXPECT_EQ(list.shown_note(), 1);
    ASSERT_TRUE(list.model().get_row_rect(rect, 0));
    testing::send_mouse(list.body(), wxEVT_MOTION, 10, (rect.top + rect.bottom) / 2);
    EXPECT_EQ(list.shown_note(), -1);

    TEMPLATE_VARIABLES variables;
    list.set_terms({});
    // An empty list must not add a variable at all, not even one with an empty value.
    add_term_list_variable(list.items(), variables);
    EXPECT_TRUE(variables.empty());
}

// Records one call of the add callback. Equality lets whole vectors be compared, and the stream
// operator makes a failed comparison readable.
struct ADDED {
    std::string word;
    std::string translation;
    bool is_term;
    bool operator==(const ADDED&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const ADDED& added) {
        return out << '"' << added.word << "\" \"" << added.translation << "\" " << added.is_term;
    }
};

TEST_F(LookupViewsTest, TermEditorAddsTrimmedPairsAndRefusesEmptyFields) {
    auto* panel = new CTermPanel(frame_);
    frame_->SendSizeEvent();
    testing::pump_events();
    CTermEditView& editor = panel->editor();
    std::vector<ADDED> added;
    editor.add_callback = [&](std::string_view word, std::string_view translation, bool is_term, std::uint16_t) {
        added.push_back({std::string(word), std::string(translation), is_term});
        return true;
    };
    // Processes a button event directly, with the button as its source, so no mouse position is
    // involved.
    const auto click = [](wxButton& button) {
        wxCommandEvent event(wxEVT_BUTTON, button.GetId());
        event.SetEventObject(&button);
        button.GetEventHandler()->ProcessEvent(event);
    };
    struct Case {
        const char* word;
        const char* translation;
        bool term_button;
        bool adds;
    };
    const Case cases[] = {
        {"  bank ", "\t银行 ", true, true}, {"river", "河", false, true}, {"   ", "河", false, false},
        {"river", "", true, false},          {"", "", false, false},
    };
    // Both fields are written anew in each round, so text left from an earlier case cannot affect
    // the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const std::size_t before = added.size();
        editor.set_text(c.word, 0);
        editor.set_text(c.translation, 1);
        click(c.term_button ? editor.term_button() : editor.word_button());
        EXPECT_EQ(added.size(), before + (c.adds ? 1 : 0));
    }
    // The spaces and the tab around the first pair are gone, and the flag tells which button was
    // used. A field of blanks counts as empty, so the third case is missing here.
    EXPECT_EQ(added, (std::vector<ADDED>{{"bank", "银行", true}, {"river", "河", false}}));
    EXPECT_EQ(editor.word_button().GetLabel().utf8_string(), "定义新词");
    EXPECT_EQ(editor.term_button().GetLabel().utf8_string(), "定义术语");
    EXPECT_FALSE(testing::save_screenshot(*panel, "term_editor").empty());
}

TEST(TermEditorLayout, FieldsAndButtonsFollowTheWidth) {
    struct Case {
        int width;
        wxRect word_edit;
        wxRect term_button;
        wxRect word_button;
    };
    // Label 30 wide, button text 60, edits 20 high, buttons 24 high, label offset 3.
    const Case cases[] = {
        {400, {42, 10, 348, 20}, {8, 68, 110, 24}, {280, 68, 110, 24}},
        {100, {42, 10, 50, 20}, {8, 68, 68, 24}, {84, 68, 68, 24}},  // never narrower than 50
        {1000, {42, 10, 948, 20}, {8, 68, 110, 24}, {880, 68, 110, 24}},
    };
    // At width 400 the edit gets 400 − 42 − 10 = 348, and the word button starts at 400 − 10 − 110
    // = 280. At 100 the edit would get 48 and is raised to 50, while the word button follows the
    // other one at 8 + 68 + 8 = 84 and so runs past the right edge.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const TERM_EDITOR_LAYOUT layout = term_editor_layout(c.width, 30, 60, 20, 24, 3);
        EXPECT_EQ(layout.word_edit, c.word_edit);
        // An eighth of the button height (3) between the fields.
        EXPECT_EQ(layout.translation_edit, wxRect(c.word_edit.x, 43, c.word_edit.width, 20));
        EXPECT_EQ(layout.term_button, c.term_button);
        EXPECT_EQ(layout.word_button, c.word_button);
        // Each label sits the offset of 3 below the top of its edit: 10 + 3 and 43 + 3.
        EXPECT_EQ(layout.word_label, wxPoint(8, 13));
        EXPECT_EQ(layout.translation_label, wxPoint(8, 46));
    }
}

}  // namespace
}  // namespace qelt
