/*
 * Drives the sentence editor grid through real windows and synthetic keys, clicks and pumped
 * events, then checks both what the view shows and what ends up in the records. A fixture builds a
 * project, a frame and a view for each test; the tests put a document in with set_data_file,
 * activate the view and edit in three in-place editors that move together from row to row. Edits
 * stay in the editors until the row is left or the view is deactivated, so most checks come in
 * pairs: before and after such a commit. Events must be pumped where layout, timers or window
 * deletion are awaited. Two tests need no view, since state icons and go-to commands are computed
 * from project and file alone.
 */
#include "editor/sentence_editor_view.h"

#include "editor/sentence_editors.h"
#include "editor/sentence_search.h"
#include "editor/tagged_test_processor.h"
#include "editor/translation_work_panel.h"
#include "project/data_file.h"
#include "search/row_search.h"
#include "project/project_file.h"
#include "text/language_support.h"

#include "testing/language_ids.h"
#include "testing/ui.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qelt {
namespace {

using grid::GRID_RECT;

using testing::CHINESE;
using testing::ENGLISH;
// Positions count the visible header leaves from 0, including the untitled leaf and the number
// column in front. They differ from the SENTENCE_COLUMN_ ids, which name columns to the view's
// wrap and renderer lookups.
constexpr int SOURCE_POSITION = 2;
constexpr int TARGET_POSITION = 3;
constexpr int NOTE_POSITION = 4;

// A closing tag is the opening code with one more bit set, so the same kind can be given for both
// ends of a pair.
constexpr TAG_CODE view_closing(TAG_CODE kind) { return kind | TAG_CLOSING_BIT; }

// Scintilla counts its length and positions in bytes of UTF-8, which lets the result be compared
// directly with record strings and indexed with editor positions. Tags appear in it as their
// visible text, such as "{b}".
std::string view_text_of(wxStyledTextCtrl& editor) {
    const wxCharBuffer raw = editor.GetTextRaw();
    return std::string(raw.data(), static_cast<std::size_t>(editor.GetTextLength()));
}

// A unit of the real Word documents with a bold and a font-size code: the style-code levels show
// one and not the other.
struct TAGGED_DOCUMENT {
    // Owns the document; null when no fixture had a suitable unit, so callers assert on it before
    // using the unit.
    std::unique_ptr<CDataFile> file;
    int unit = -1;
};

// Searches the fixtures in order and returns the first unit that has both kinds, together with its
// file. Callers depend on the property and not on a fixed file or row.
TAGGED_DOCUMENT word_unit_with_bold_and_size() {
    for (const std::filesystem::path& path : testing::word_fixtures()) {
        std::unique_ptr<CDataFile> file = testing::import_word_fixture(path);
        // A fixture that cannot be imported is passed over, so it does not fail the tests that
        // merely need some suitable unit.
        if (!file)
            continue;
        for (int unit = 0; unit < static_cast<int>(file->records.size()); ++unit) {
            std::vector<TAG_CODE> codes;
            file->processor->get_unit_tags(codes, unit);
            // The two kinds may come from different codes of the unit, hence flags gathered over
            // the whole list.
            bool bold = false, size = false;
            for (const TAG_CODE code : codes) {
                bold |= tag_kind(code) == TAG_BOLD;
                size |= tag_kind(code) == TAG_FONT_SIZE;
            }
            if (bold && size)
                return {std::move(file), unit};
        }
    }
    return {};
}

// Keeps one frame with one view alive per test. The helpers go through view_ each time, so they
// stay valid after a test calls make() again for other languages or another project kind.
class SentenceEditorViewTest : public ::testing::Test {
protected:
    void SetUp() override { make(PROJECT_TRANSLATION); }
    // Runs before the members are destroyed, so the view is gone while the project and file it was
    // given still exist. Destroy() on a frame only queues the deletion; pumping the events carries
    // it out.
    void TearDown() override {
        frame_->Destroy();
        testing::pump_events();
    }

    // Can be called again inside a test. The old frame is deleted first, because its view was
    // built with a reference to the project that is replaced right after.
    void make(PROJECT_KIND kind, std::uint16_t source = ENGLISH, std::uint16_t target = CHINESE) {
        if (frame_) {
            frame_->Destroy();
            testing::pump_events();
        }
        project_ = new_project_file(kind, source, target);
        // The language support is set before the view is constructed, since the wrapping of
        // columns and editors depends on the two languages.
        project_->source_language_support = get_language_support(source);
        project_->target_language_support = get_language_support(target);
        frame_ = new wxFrame(nullptr, wxID_ANY, "sentences", wxDefaultPosition, wxSize(1200, 700));
        view_ = new CSentenceEditorView(frame_, *project_);
        view_->Show();
        frame_->Show();
        testing::pump_events();
    }

    // The document imported from a real Word file, shown and activated on its first unit.
    void open_word(const char* name = "word/lo-features.docx") {
        file_ = testing::import_word_fixture(testing::test_data_dir() / "office" / name);
        ASSERT_TRUE(file_);
        // Tests using this helper go as far as row 2, so at least three units are needed.
        ASSERT_GE(file_->records.size(), 3u);
        show(*file_);
    }
    // The file is handed over before activation, because activation opens the row remembered in
    // that file. The caller keeps ownership.
    void show(CDataFile& file) {
        view_->set_data_file(&file);
        view_->activate();
        testing::pump_events();
    }

    grid::CScintillaTextGridModel& model() { return view_->text_model(); }
    CSentenceEditorView::CTargetEditor& target() { return view_->target_editor(); }
    // Gives a point slightly inside the top left corner of a cell, in the coordinates of the grid
    // body. A row and position without a rectangle fail the test.
    wxPoint cell_point(int row, int position, int dx = 10) {
        GRID_RECT rect;
        EXPECT_TRUE(model().get_cell_rect(rect, static_cast<std::size_t>(row), position));
        return {rect.left + dx, rect.top + 5};
    }
    // Sends the click to the grid body itself and not to an editor lying over it. The press is
    // built by hand to carry the Ctrl and Shift state; the release needs neither.
    void click(int row, int position, bool ctrl = false, bool shift = false) {
        const wxPoint point = cell_point(row, position);
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.m_x = point.x;
        down.m_y = point.y;
        down.m_leftDown = true;
        down.m_controlDown = ctrl;
        down.m_shiftDown = shift;
        down.SetEventObject(&view_->body());
        view_->body().GetEventHandler()->ProcessEvent(down);
        testing::send_mouse(view_->body(), wxEVT_LEFT_UP, point.x, point.y);
        testing::pump_events();
    }
    // All editors sit on the current row at once, whichever of them is open, so a single one left
    // behind on the old row is a failure.
    void expect_editors_on(int row) {
        for (grid::CGridInplaceEditor* editor : model().editors()) {
            EXPECT_TRUE(editor->visible);
            EXPECT_EQ(editor->row, row);
        }
    }

    // Declared here so that project and file outlive TearDown, in which the view using them is
    // deleted.
    std::unique_ptr<CProjectFile> project_;
    std::unique_ptr<CDataFile> file_;
    // A raw pointer because wxWidgets owns the frame, and the frame owns the view as its child.
    // Neither may be deleted directly.
    wxFrame* frame_ = nullptr;
    CSentenceEditorView* view_ = nullptr;
};

// A language written without spaces between words breaks its lines between characters; cells
// and editors of the same column must agree, or the open row would jump when it is edited.
TEST_F(SentenceEditorViewTest, ColumnsWrapByTheirLanguageInCellsAndEditors) {
    struct Case {
        std::uint16_t source;
        std::uint16_t target;
        int source_wrap;
        int target_wrap;
    };
    // Each direction is tried, so a wrap mode tied to the column instead of its language fails one
    // of the two cases.
    const Case cases[] = {
        {ENGLISH, CHINESE, grid::WRAP_WORD, grid::WRAP_CHAR},
        {CHINESE, ENGLISH, grid::WRAP_CHAR, grid::WRAP_WORD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source << " -> " << c.target);
        // The file of the previous round is still held in file_ while the old view is deleted;
        // open_word() replaces it afterwards.
        make(PROJECT_TRANSLATION, c.source, c.target);
        open_word();
        EXPECT_EQ(view_->wrap_mode(SENTENCE_COLUMN_SOURCE), c.source_wrap);
        EXPECT_EQ(view_->wrap_mode(SENTENCE_COLUMN_TARGET), c.target_wrap);
        EXPECT_EQ(view_->wrap_mode(SENTENCE_COLUMN_NOTE), grid::WRAP_WORD);
        EXPECT_EQ(view_->source_editor().GetWrapMode(), c.source_wrap);
        EXPECT_EQ(view_->target_editor().GetWrapMode(), c.target_wrap);
        const std::uint32_t columns[] = {SENTENCE_COLUMN_SOURCE, SENTENCE_COLUMN_TARGET, SENTENCE_COLUMN_NOTE};
        for (const std::uint32_t column : columns)
            EXPECT_NE(view_->get_renderer(column), nullptr) << column;
        // Source and target wrap differently in both cases, so one shared renderer could not draw
        // the two columns.
        EXPECT_NE(view_->get_renderer(SENTENCE_COLUMN_SOURCE), view_->get_renderer(SENTENCE_COLUMN_TARGET));
    }
}

TEST_F(SentenceEditorViewTest, EmptyDocumentHasNoCurrentRowAndIgnoresKeys) {
    CDataFile empty;
    show(empty);
    EXPECT_EQ(view_->shown_rows(), 0u);
    EXPECT_FALSE(view_->current_row());
    // Refreshing, Enter and a go-to command each have to cope with having no row. The key goes to
    // the body since no editor is visible to receive it.
    view_->refresh(grid::REFRESH_EDITING);
    testing::send_key(view_->body(), WXK_RETURN);
    view_->go_to_unit(GO_NEXT);
    EXPECT_FALSE(view_->current_row());
    for (grid::CGridInplaceEditor* editor : model().editors())
        EXPECT_FALSE(editor->visible);
}

TEST_F(SentenceEditorViewTest, ActivationOpensTheRememberedUnitAndDeactivationStoresIt) {
    file_ = testing::import_word_fixture(testing::test_data_dir() / "office/word/lo-features.docx");
    ASSERT_TRUE(file_);
    // Set before show(), which activates the view and thereby reads the remembered unit.
    file_->file_value = 2;
    show(*file_);
    ASSERT_EQ(view_->current_row(), 2u);
    expect_editors_on(2);
    EXPECT_EQ(model().current_column(), TARGET_POSITION);
    EXPECT_EQ(model().open_editor(), &target());
    // Three bytes are enough to recognise the source. A longer piece could be interrupted by the
    // text of a tag shown in the editor.
    EXPECT_EQ(view_text_of(view_->source_editor()).find(file_->records[2].source.substr(0, 3)) != std::string::npos,
              true);

    // Deactivation writes the current row back to file_value, then empties the grid and hides the
    // editors.
    view_->deactivate();
    EXPECT_EQ(file_->file_value, 2u);
    EXPECT_EQ(view_->shown_rows(), 0u);
    EXPECT_FALSE(target().visible);

    // A focused row beyond the records (they shrank underneath) is stored as -1.
    show(*file_);
    view_->select_and_edit(static_cast<int>(file_->records.size()) - 1);
    // With ten records the current row would be 9 while only rows 0 to 8 remain, so it no longer
    // names a record. The stored -1 reads as 0xFFFFFFFF in the unsigned field.
    file_->records.pop_back();
    view_->deactivate();
    EXPECT_EQ(file_->file_value, 0xFFFFFFFFu);
}

TEST_F(SentenceEditorViewTest, TypingAndMovingDownStoresTheTranslation) {
    open_word();
    view_->select_and_edit(0);
    ASSERT_EQ(model().open_editor(), &target());
    testing::type_text(target(), u"第一句译文");
    EXPECT_TRUE(target().modified);
    // Leaving the row is what commits it: the text reaches the record, the file becomes modified
    // and the editors open on row 1.
    testing::send_key(target(), WXK_DOWN);
    testing::pump_events();
    EXPECT_EQ(file_->records[0].target, "第一句译文");
    EXPECT_TRUE(file_->modified);
    EXPECT_EQ(view_->current_row(), 1u);
    expect_editors_on(1);

    // Enter moves like Down; Ctrl+Enter does nothing.
    testing::type_text(target(), u"第二句");
    // The flags after the key are Shift, Ctrl and Alt, in this order. The editor still being
    // modified shows that Ctrl+Enter neither moved nor committed.
    testing::send_key(target(), WXK_RETURN, false, true);
    EXPECT_EQ(view_->current_row(), 1u);
    EXPECT_TRUE(target().modified);
    testing::send_key(target(), WXK_RETURN);
    testing::pump_events();
    EXPECT_EQ(view_->current_row(), 2u);
    EXPECT_EQ(file_->records[1].target, "第二句");
}

// Text typed into the open row makes the document modified before the row is committed, so that
// the window offers Save for it; loading a row does not.
TEST_F(SentenceEditorViewTest, TypingMakesTheDocumentModifiedBeforeTheCommit) {
    open_word();
    // Cleared after the import so that the next check sees only what opening a row does to the
    // flag.
    file_->modified = false;
    view_->select_and_edit(1);
    testing::pump_events();
    EXPECT_FALSE(file_->modified);
    // The list needs a single element type, hence the casts to the common base. Target and note
    // must both raise the flag on their own, so it is cleared for each.
    for (grid::CScintillaInplaceEditor* editor : {static_cast<grid::CScintillaInplaceEditor*>(&target()),
                                                  static_cast<grid::CScintillaInplaceEditor*>(&view_->note_editor())}) {
        file_->modified = false;
        testing::type_text(*editor, u"译");
        EXPECT_TRUE(file_->modified);
    }
    // The records are still empty: the flag came from typing and not from a commit.
    EXPECT_EQ(file_->records[1].target, "");
    EXPECT_EQ(file_->records[1].note, "");
}

// In the main window the view starts a few pixels wide and only then gets its real width,
// narrower than its columns want: every column keeps its place and title, and the translation
// column, where the target editor opens, gets room.
TEST_F(SentenceEditorViewTest, ColumnsSurviveAStartNarrowerThanTheirWidths) {
    // The tiny size comes first and is laid out by pumping; without that the header would never
    // see the width that could squeeze its columns to nothing.
    frame_->SetClientSize(20, 300);
    testing::pump_events();
    frame_->SetClientSize(730, 500);
    testing::pump_events();
    open_word();
    view_->select_and_edit(0);
    testing::pump_events();
    const grid::CGridHeaderModel& header = model().header;
    std::vector<std::u16string> titles;
    for (const grid::CHeaderSection* leaf : header.visible_leaves())
        titles.push_back(leaf->title);
    // Leaf order is also what the position constants rely on: source at 2, target at 3, note at 4.
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"", u"序号", u"原文", u"译文", u"备注"}));
    const grid::CHeaderSection& number = *header.visible_leaves()[1];
    const grid::CHeaderSection& source = *header.visible_leaves()[2];
    const grid::CHeaderSection& translation = *header.visible_leaves()[TARGET_POSITION];
    EXPECT_LE(header.root().rect.width(), 730);
    EXPECT_GT(translation.width, 200);
    EXPECT_GT(translation.width, 3 * number.width);
    // Source and translation share the width evenly, apart from a few pixels of rounding.
    EXPECT_NEAR(translation.width, source.width, 10);
    ASSERT_EQ(model().open_editor(), &target());
    const wxRect editor = target().GetRect();
    // The editor has to lie within its column horizontally and still be wide enough to type in.
    EXPECT_GE(editor.x, translation.rect.left);
    EXPECT_LE(editor.GetRight(), translation.rect.right);
    EXPECT_GT(editor.width, 150);
}

TEST_F(SentenceEditorViewTest, FirstAndLastRowsDoNotMoveFurther) {
    open_word();
    const int last = static_cast<int>(file_->records.size()) - 1;
    view_->select_and_edit(last);
    // On the last row Down and Enter have nowhere to go; the row must stay and not wrap to the
    // first.
    for (const int key : {WXK_DOWN, WXK_RETURN}) {
        testing::send_key(target(), key);
        EXPECT_EQ(view_->current_row(), static_cast<std::size_t>(last));
    }
    testing::send_key(view_->body(), WXK_TAB);
    EXPECT_EQ(view_->current_row(), static_cast<std::size_t>(last));
    view_->select_and_edit(0);
    testing::send_key(target(), WXK_UP);
    EXPECT_EQ(view_->current_row(), 0u);
    // The source is the leftmost column with an editor, so Shift+Tab from here is the case that
    // could step back to a row before the first.
    model().set_current_column(SOURCE_POSITION);
    testing::send_key(view_->body(), WXK_TAB, true);
    EXPECT_EQ(view_->current_row(), 0u);
}

TEST_F(SentenceEditorViewTest, ClickOnAnotherRowsNoteMovesAllThreeEditors) {
    open_word();
    view_->select_and_edit(0);
    testing::type_text(target(), u"点击前");
    // The click leaves row 0, which commits the typed text just as a move by key does, and then
    // opens the editor of the clicked column.
    click(2, NOTE_POSITION);
    EXPECT_EQ(file_->records[0].target, "点击前");
    EXPECT_EQ(view_->current_row(), 2u);
    EXPECT_EQ(model().current_column(), NOTE_POSITION);
    EXPECT_EQ(model().open_editor(), &view_->note_editor());
    expect_editors_on(2);
    // The caret stands where the click landed (the start of the empty note), nothing selected.
    EXPECT_EQ(view_->note_editor().GetSelectionStart(), view_->note_editor().GetSelectionEnd());

    // Ctrl and Shift clicks move the single current row the same way.
    click(1, TARGET_POSITION, true, false);
    EXPECT_EQ(view_->current_row(), 1u);
    EXPECT_EQ(model().current_column(), TARGET_POSITION);
    click(0, SOURCE_POSITION, false, true);
    EXPECT_EQ(view_->current_row(), 0u);
    EXPECT_EQ(model().current_column(), SOURCE_POSITION);
    expect_editors_on(0);
}

TEST_F(SentenceEditorViewTest, ProofreadingTargetIsReadOnly) {
    make(PROJECT_PROOFREADING);
    open_word();
    view_->select_and_edit(0);
    const std::string before = view_text_of(target());
    // Both ways of changing the target are tried, typing and the F8 copy of the source; neither
    // may alter the text or mark the editor modified.
    testing::type_text(target(), u"改");
    testing::send_key(target(), WXK_F8);
    EXPECT_EQ(view_text_of(target()), before);
    EXPECT_FALSE(target().modified);
    EXPECT_TRUE(view_->source_editor().GetReadOnly());
}

// The icon follows from project kind, flags and review entry. A lock shows in a revision project,
// even over differing texts, but not in a translation project. Without a review entry a unit
// marked as same as its source gets that icon; with one, the comparison decides.
TEST_F(SentenceEditorViewTest, StateIcons) {
    struct Case {
        PROJECT_KIND kind;
        std::uint32_t flags;
        const char* target;
        const char* recorded;  // null: no review entry
        int icon;
    };
    // Comparison ignores white space at the ends: " 译文\t" against "译文\r\n" counts as kept. An
    // empty recorded text is still an entry, so "译文" against it counts as changed. For a unit
    // marked as same as source the source text is compared, so "Source" is kept.
    const Case cases[] = {
        {PROJECT_TRANSLATION, 0, "", nullptr, -1},
        {PROJECT_TRANSLATION, RECORD_TARGET_IS_SOURCE, "", nullptr, STATE_ICON_SAME_AS_SOURCE},
        {PROJECT_TRANSLATION, RECORD_LOCKED, "x", "x", -1},
        {PROJECT_REVISION, RECORD_LOCKED, "x", "y", STATE_ICON_LOCKED},
        {PROJECT_REVISION, 0, " 译文\t", "译文\r\n", STATE_ICON_REVISION_KEPT},
        {PROJECT_REVISION, 0, "新译文", "旧译文", STATE_ICON_REVISION_CHANGED},
        {PROJECT_PROOFREADING, 0, "译文", "", STATE_ICON_REVISION_CHANGED},
        {PROJECT_PROOFREADING, RECORD_TARGET_IS_SOURCE, "", "Source", STATE_ICON_REVISION_KEPT},
        {PROJECT_PROOFREADING, RECORD_TARGET_IS_SOURCE, "", nullptr, STATE_ICON_SAME_AS_SOURCE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        auto project = new_project_file(c.kind, ENGLISH, CHINESE);
        CDataFile file;
        file.records.push_back({c.flags, 1, 0, "Source", c.target, "", {}, {}});
        if (c.recorded) {
            // The map is created only when the case has an entry, because a file without one is a
            // state of its own. Entries are keyed by row, counted from 0.
            file.revisions = std::make_unique<REVISION_MAP>();
            (*file.revisions)[0].revised_translation = c.recorded;
        }
        EXPECT_EQ(sentence_state_icon(*project, file, 0), c.icon);
    }
}

// A unit marked as same as source is not empty: from row 1 the next empty is 3, and back from 3 it
// is 1, both passing row 2. Locked row 4 is skipped among the reviewed, so going forward from 3
// finds nothing and going back from 5 finds 3.
TEST(SentenceEditorGoToUnit, RowOfEachCommand) {
    // Rows: 0 translated, 1 empty, 2 same as source, 3 empty and reviewed, 4 locked and reviewed, 5 empty.
    CDataFile file;
    for (int i = 0; i < 6; ++i)
        file.records.push_back({0, static_cast<std::uint32_t>(i + 1), 0, "Source", "", "", {}, {}});
    file.records[0].target = "译文";
    file.records[2].flags = RECORD_TARGET_IS_SOURCE;
    file.records[4].flags = RECORD_LOCKED;
    // Indexing alone creates the two entries. Their existence is what makes a row reviewed; their
    // text plays no part here.
    file.revisions = std::make_unique<REVISION_MAP>();
    (*file.revisions)[3];
    (*file.revisions)[4];
    struct Case {
        PROJECT_KIND kind;
        int current;
        int command;
        int row;  // -1: nothing happens
    };
    // Reviewed units cannot be reached in a translation project, although the entries exist. An
    // unknown command such as 7, or no current row (-1), yields no row either.
    const Case cases[] = {
        {PROJECT_TRANSLATION, 0, GO_NEXT, 1},           {PROJECT_TRANSLATION, 5, GO_NEXT, -1},
        {PROJECT_TRANSLATION, 0, GO_PREVIOUS, -1},      {PROJECT_TRANSLATION, 3, GO_PREVIOUS, 2},
        {PROJECT_TRANSLATION, 1, GO_NEXT_EMPTY, 3},     {PROJECT_TRANSLATION, 5, GO_NEXT_EMPTY, -1},
        {PROJECT_TRANSLATION, 3, GO_PREVIOUS_EMPTY, 1}, {PROJECT_TRANSLATION, 0, GO_NEXT_REVIEWED, -1},
        {PROJECT_REVISION, 0, GO_NEXT_REVIEWED, 3},     {PROJECT_REVISION, 3, GO_NEXT_REVIEWED, -1},
        {PROJECT_PROOFREADING, 5, GO_PREVIOUS_REVIEWED, 3}, {PROJECT_REVISION, 0, 7, -1},
        {PROJECT_TRANSLATION, -1, GO_NEXT, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from " << c.current << " command " << c.command);
        auto project = new_project_file(c.kind, ENGLISH, CHINESE);
        EXPECT_EQ(go_to_unit_row(*project, file, c.current, c.command).value_or(-1), c.row);
    }
}

// A selection is reported at once through one callback and, once it has rested, through another.
// The test watches both to tell the immediate report from the delayed one.
TEST_F(SentenceEditorViewTest, SourceSelectionSettlesAfterHalfASecond) {
    open_word();
    std::vector<std::string> changed;
    std::vector<std::string> settled;
    view_->selection_changed = [&](const std::string& text, int editor) {
        // The callback serves several editors; number 0 is the source, and reports from the others
        // would disturb the comparison.
        if (editor == 0)
            changed.push_back(text);
    };
    view_->selection_settled = [&](const std::string& text) { settled.push_back(text); };
    view_->select_and_edit(0);
    CSentenceEditorView::CSourceEditor& source = view_->source_editor();
    source.SetSelection(0, 5);
    // One round of events delivers the immediate report but must end before the delay does, or the
    // check for an empty list would fail.
    testing::pump_events();
    EXPECT_TRUE(settled.empty());
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(changed.back(), file_->records[0].source.substr(0, 5));
    // Waits only as long as needed and gives up after eight rounds, so a missing report ends in a
    // failure and not in a hang. Exactly one settled report is expected for the selection.
    for (int i = 0; i < 8 && settled.empty(); ++i)
        testing::pump_events();
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_EQ(settled[0], changed.back());
}

TEST_F(SentenceEditorViewTest, SameAsSourceShowsTheSourceInTheTargetColumn) {
    open_word();
    view_->select_and_edit(1);
    testing::send_key(target(), WXK_F8);  // the source with every tag
    // Leaving the row finds the target equal to the source with its tags, so the record gets a
    // flag and no copy of the text.
    testing::send_key(target(), WXK_DOWN);
    testing::pump_events();
    const CTranslationRecord& record = file_->records[1];
    EXPECT_NE(record.flags & RECORD_TARGET_IS_SOURCE, 0u);
    EXPECT_TRUE(record.target.empty());
    const std::optional<std::string_view> shown = sentence_cell_value(&record, SENTENCE_COLUMN_TARGET);
    ASSERT_TRUE(shown.has_value());
    // Comparing the addresses shows that the cell refers to the source string of the record
    // itself, not to an equal copy.
    EXPECT_EQ(shown->data(), record.source.data());
    EXPECT_EQ(sentence_state_icon(*project_, *file_, 1), STATE_ICON_SAME_AS_SOURCE);

    // Back on the row, committing the unchanged editor changes nothing.
    file_->modified = false;
    // The editor is filled from the source although the stored target is empty. Committing it must
    // not turn the flag into text or mark the file as changed.
    view_->select_and_edit(1);
    testing::send_key(target(), WXK_DOWN);
    EXPECT_FALSE(file_->modified);
}

TEST_F(SentenceEditorViewTest, FontSizeTagShowsOnlyAtTheLevelOfAllTags) {
    TAGGED_DOCUMENT document = word_unit_with_bold_and_size();
    ASSERT_TRUE(document.file) << "no Word fixture has a unit with bold and font-size codes";
    file_ = std::move(document.file);
    show(*file_);
    view_->select_and_edit(document.unit);
    const std::string source = view_text_of(view_->source_editor());
    EXPECT_NE(source.find("{b}"), std::string::npos);
    EXPECT_EQ(source.find("{fs"), std::string::npos);
    // The copy brings every tag into the target, the font size included, even while the source
    // editor hides it at the current level.
    testing::send_key(target(), WXK_F8);
    EXPECT_NE(view_text_of(target()).find("{fs"), std::string::npos);
    EXPECT_NE(view_text_of(target()).find("{b}"), std::string::npos);
    // Changing the level reloads the open source editor at once, without leaving the row.
    view_->set_tag_level(TAG_LEVEL_ALL);
    EXPECT_NE(view_text_of(view_->source_editor()).find("{fs"), std::string::npos);
    // Tags are protected: the caret steps over a tag, and Backspace after one deletes nothing.
    const std::string before = view_text_of(target());
    const std::size_t tags = target().get_text_and_tags().tags.size();
    const int tag = static_cast<int>(before.find("{b}"));
    // "{b}" takes three bytes, so one press of Right from its start has to land at tag + 3, never
    // between the braces.
    target().GotoPos(tag);
    testing::send_key(target(), WXK_RIGHT);
    EXPECT_EQ(target().GetCurrentPos(), tag + 3);
    testing::send_key(target(), WXK_BACK);
    testing::type_text(target(), u"x");
    // Had Backspace removed anything, the tag would be broken or shortened. Instead the typed x
    // stands right behind it, followed by the b that was already there.
    EXPECT_EQ(view_text_of(target()).substr(static_cast<std::size_t>(tag), 5), "{b}xb") << view_text_of(target());
    EXPECT_EQ(target().get_text_and_tags().tags.size(), tags);
}

TEST_F(SentenceEditorViewTest, MissingTagKeyAndTagToggle) {
    // The tag offsets 0 and 4 enclose "Bold" in the source.
    file_ = testing::make_tagged_file(
        {{"Bold text here.", {tag_with_offset(TAG_BOLD, 0), tag_with_offset(view_closing(TAG_BOLD), 4)}, 0},
         {"Second.", {}, 0}});
    show(*file_);
    view_->select_and_edit(0);
    testing::type_text(target(), u"粗体");
    // Each press inserts the first source tag the target still lacks, in source order: first
    // "{b}", then "{/b}". The third finds none missing.
    testing::send_key(target(), WXK_F5);
    testing::send_key(target(), WXK_F5);
    testing::send_key(target(), WXK_F5);  // nothing left to insert
    EXPECT_EQ(view_text_of(target()), "粗体{b}{/b}");
    // "{i}" typed as text stays text until Ctrl+T makes it a tag, and again text after a second one.
    testing::type_text(target(), u"{i}");
    const int end = target().GetTextLength();
    // The last three bytes are exactly "{i}". The text keeps its length in both conversions, so
    // the same range serves the second toggle.
    target().SetSelection(end - 3, end);
    testing::send_key(target(), 'T', false, true);
    EXPECT_EQ(target().get_text_and_tags().tags.size(), 3u);
    target().SetSelection(end - 3, end);
    testing::send_key(target(), 'T', false, true);
    EXPECT_EQ(target().get_text_and_tags().tags.size(), 2u);
    testing::send_key(target(), WXK_DOWN);
    testing::pump_events();
    // The record keeps text and tags apart: "{b}" and "{/b}" went to target_tags, while the "{i}"
    // turned back into text stays in the string.
    EXPECT_EQ(file_->records[0].target, "粗体{i}");
    EXPECT_EQ(file_->records[0].target_tags.size(), 2u);
}

// The revision comparison reads the target with its tags and shows its marks there: each mark
// replaces the ones before, a mark starting beyond the text is left out.
TEST_F(SentenceEditorViewTest, TargetStyledTextAndRevisionMarks) {
    file_ = testing::make_tagged_file(
        {{"Bold text here.", {tag_with_offset(TAG_BOLD, 0), tag_with_offset(view_closing(TAG_BOLD), 4)}, 0}});
    show(*file_);
    view_->select_and_edit(0);
    testing::type_text(target(), u"ab");
    testing::send_key(target(), WXK_F5);
    STYLED_TEXT cells;
    ASSERT_TRUE(view_->get_target_styled_text(cells));
    std::string text;
    std::string tag_text;
    // Bit 0x10 of the style separates cells belonging to a tag from ordinary text. Sorting by it
    // proves that the inserted "{b}" is reported as a tag.
    for (const STYLED_CELL& cell : cells) (cell.style & 0x10 ? tag_text : text) += cell.ch;
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(tag_text, "{b}");

    // Draws an indicator as one character per byte of the target, x where it is set, so a whole
    // range can be compared in one string.
    const auto marked = [&](int indicator) {
        std::string shown;
        for (int position = 0; position < target().GetTextLength(); ++position)
            shown += target().IndicatorValueAt(indicator, position) ? 'x' : '.';
        return shown;
    };
    // The target is "ab{b}", five bytes long, and ranges exclude their end: 0 to 1 marks one byte,
    // 2 to 4 marks two, and 9 to 12 is dropped.
    view_->set_target_marks({{1, {{0, 1}, {9, 12}}}, {2, {{2, 4}}}});
    EXPECT_EQ(marked(1), "x....");
    EXPECT_EQ(marked(2), "..xx.");
    // Indicator 1 is not named in this call and must be cleared all the same.
    view_->set_target_marks({{2, {{4, 5}}}});
    EXPECT_EQ(marked(1), ".....");
    EXPECT_EQ(marked(2), "....x");
}

TEST_F(SentenceEditorViewTest, DeleteAtTheEndMergesAndAltEnterSplits) {
    open_word("word/pydocx-sentences.docx");
    const std::size_t count = file_->records.size();
    ASSERT_EQ(file_->records[1].source, "The second paragraph has two sentences.");
    // Both units are translated, so the file's own memory holds their pairs.
    const std::uint32_t first_id = file_->records[1].id;
    const std::uint32_t second_id = file_->records[2].id;
    for (const std::size_t unit : {1u, 2u}) {
        CTranslationRecord& record = file_->records[unit];
        record.target = unit == 1 ? "第二段有两句。" : "这是第二句。";
        // The memory is filled by hand under the record ids, as the records were changed directly
        // without a commit from the editor.
        file_->memory.add_record(record.id, record.source, record.target, "");
    }
    const auto memory_keys = [&] {
        std::set<std::uint32_t> keys;
        for (const auto& record : file_->memory.records)
            keys.insert(record.key);
        return keys;
    };
    // Returns 0 for an unknown key. The length is enough to see whether the stored source grew
    // with the merge or shrank back with the split.
    const auto memory_source_words = [&](std::uint32_t key) {
        for (const auto& record : file_->memory.records)
            if (record.key == key)
                return record.source.size();
        return std::size_t{0};
    };
    const std::size_t first_words = memory_source_words(first_id);
    // The owners hear of every change the data file is asked for, before it happens.
    std::vector<std::pair<int, std::optional<std::size_t>>> changing;
    view_->structure_changing = [&](int row, std::optional<std::size_t> split) {
        changing.emplace_back(row, split);
        // Checks that the call precedes the change: a merge is announced while all units are
        // there, the split while one is missing because of the earlier merge.
        EXPECT_EQ(file_->records.size(), count - (split ? 1 : 0));
    };
    view_->select_and_edit(1);
    CSentenceEditorView::CSourceEditor& source = view_->source_editor();
    source.GotoPos(4);
    testing::send_key(source, WXK_DELETE);  // text after the caret: nothing
    EXPECT_EQ(file_->records.size(), count);
    // Only with the caret at the very end does Delete join the next unit to this one. The editor,
    // the grid and the record must then all show the joined sentence.
    source.GotoPos(source.GetTextLength());
    testing::send_key(source, WXK_DELETE);
    ASSERT_EQ(file_->records.size(), count - 1);
    EXPECT_EQ(file_->records[1].source, "The second paragraph has two sentences. This is its second one.");
    EXPECT_EQ(view_text_of(source), file_->records[1].source);
    EXPECT_EQ(view_->shown_rows(), count - 1);
    // The memory forgot the unit merged away and holds the merged pair under the kept unit.
    EXPECT_EQ(memory_keys().count(second_id), 0u);
    ASSERT_EQ(memory_keys().count(first_id), 1u);
    EXPECT_GT(memory_source_words(first_id), first_words);

    // The first sentence has 39 bytes and one space follows, so "This" starts at 40. Splitting
    // there restores both sources.
    source.GotoPos(static_cast<int>(file_->records[1].source.find("This")));
    testing::send_key(source, WXK_RETURN, false, false, true);
    ASSERT_EQ(file_->records.size(), count);
    EXPECT_EQ(file_->records[2].source, "This is its second one.");
    // The split unit's pair is stored again with its shorter source.
    EXPECT_EQ(memory_source_words(first_id), first_words);

    // The next unit lies in another paragraph: the merge is refused and nothing changes; neither
    // does a split before the first character.
    view_->select_and_edit(2);
    const std::string unit_source = file_->records[2].source;
    source.GotoPos(source.GetTextLength());
    testing::send_key(source, WXK_DELETE);
    EXPECT_EQ(file_->records.size(), count);
    source.GotoPos(0);
    testing::send_key(source, WXK_RETURN, false, false, true);
    EXPECT_EQ(file_->records.size(), count);
    EXPECT_EQ(file_->records[2].source, unit_source);
    // The merge, the split at "This" (byte 40 of the merged text) and the refused merge; neither
    // the caret in mid-text nor the split before the first character asked for a change.
    const std::vector<std::pair<int, std::optional<std::size_t>>> expected{
        {1, std::nullopt}, {1, std::size_t{40}}, {2, std::nullopt}};
    EXPECT_EQ(changing, expected);
}

TEST_F(SentenceEditorViewTest, FindMakesTheNextMatchingUnitCurrent) {
    open_word("word/pydocx-sentences.docx");
    ASSERT_EQ(file_->records[1].source, "The second paragraph has two sentences.");
    view_->select_and_edit(0);
    // No flag asks for matching case, so "SECOND" finds "second".
    constexpr std::uint32_t down = FIND_DOWN | FIND_IN_SOURCE | FIND_WRAP_AROUND;
    // An empty result means success; otherwise the message for the user is returned. A failed
    // search, also one without a document, must leave the current unit where it is.
    EXPECT_EQ(search_content(*view_, down, u"SECOND paragraph", std::nullopt), "");
    EXPECT_EQ(view_->current_record_index(), 1);
    EXPECT_TRUE(target().IsShown());
    EXPECT_EQ(search_content(*view_, down, u"no such words", std::nullopt), "找不到指定的内容。");
    EXPECT_EQ(view_->current_record_index(), 1);
    view_->set_data_file(nullptr);
    EXPECT_EQ(search_content(*view_, down, u"second", std::nullopt), "找不到指定的内容。");
}

TEST_F(SentenceEditorViewTest, EscapeKeepsTagsProtected) {
    TAGGED_DOCUMENT document = word_unit_with_bold_and_size();
    ASSERT_TRUE(document.file);
    file_ = std::move(document.file);
    show(*file_);
    view_->select_and_edit(document.unit);
    testing::send_key(target(), WXK_F8);
    testing::send_key(target(), WXK_DOWN);  // stored as the source itself, shown with its tags
    view_->select_and_edit(document.unit);
    // Taken after coming back to the row, so this is the content as loaded from the record, the
    // state that Escape has to restore.
    const TARGET_CONTENT loaded = target().get_text_and_tags();
    ASSERT_FALSE(loaded.tags.empty());
    target().GotoPos(0);
    testing::type_text(target(), u"改");
    testing::send_key(target(), WXK_ESCAPE);
    EXPECT_EQ(target().get_text_and_tags(), loaded);  // the tags came back as tags, not as text
    EXPECT_FALSE(target().modified);
    // Undo brings the edit back, its tags protected again.
    target().Undo();
    testing::pump_events();
    const TARGET_CONTENT undone = target().get_text_and_tags();
    EXPECT_EQ(undone.text, "改" + loaded.text);
    EXPECT_EQ(undone.tags.size(), loaded.tags.size());
}

TEST_F(SentenceEditorViewTest, UpMovesTheRowOnlyFromTheFirstDisplayLine) {
    open_word("word/pydocx-sentences.docx");
    view_->select_and_edit(1);
    std::u16string long_text;
    for (int i = 0; i < 12; ++i)
        long_text += u"这是一段很长的译文，";
    testing::type_text(target(), long_text);
    // The 120 characters must wrap; on a single display line Up would leave the row at once and
    // the next check would mean nothing.
    ASSERT_GT(target().display_lines(), 1);
    testing::send_key(target(), WXK_UP);  // the caret is on the last line: it moves up a line
    EXPECT_EQ(view_->current_row(), 1u);
    EXPECT_LT(target().GetCurrentPos(), target().GetTextLength());
    // At the start of the text the caret is on the first display line, the one place from which Up
    // goes to the row above.
    target().GotoPos(0);
    testing::send_key(target(), WXK_UP);
    EXPECT_EQ(view_->current_row(), 0u);
}

// The records changed underneath (a conversion of the translations): the rows are measured again,
// the current row and cell stay, and what the editors held before is dropped, so leaving the row
// does not store it over the changed record.
TEST_F(SentenceEditorViewTest, ReloadedRowsAreMeasuredAgainAndTheCurrentCellStays) {
    file_ = testing::make_tagged_file({{"One.", {}, 0}, {"Two.", {}, 0}, {"Three.", {}, 0}, {"Four.", {}, 0}});
    // Long enough to wrap over several lines, so that the later shortening to one letter gives a
    // clearly lower row.
    file_->records[1].target = std::string(600, 'x');
    show(*file_);
    view_->select_and_edit(2);
    // Makes the note the current cell while the unsaved text goes into the target. This separates
    // keeping the cell from dropping the edit.
    view_->begin_edit(2, NOTE_POSITION, true, true);
    testing::type_text(target(), u"旧的");
    ASSERT_TRUE(target().modified);
    const int tall = model().get_row_height(1);
    file_->records[1].target = "x";
    file_->records[2].target = "新的";
    // Row heights are kept from the last measurement, so changing a record directly has no effect
    // on them until the rows are reloaded.
    EXPECT_EQ(model().get_row_height(1), tall);  // measured before the change

    view_->reload_rows();
    testing::pump_events();
    EXPECT_LT(model().get_row_height(1), tall);
    EXPECT_EQ(view_->current_row(), 2u);
    EXPECT_EQ(model().current_column(), NOTE_POSITION);
    expect_editors_on(2);
    EXPECT_EQ(view_text_of(target()), "新的");
    EXPECT_FALSE(target().modified);

    // Leaving the row now commits the reloaded content. Had the old edit survived, it would
    // overwrite the converted translation.
    testing::send_key(target(), WXK_DOWN);
    EXPECT_EQ(view_->current_row(), 3u);
    EXPECT_EQ(file_->records[2].target, "新的");
}

TEST_F(SentenceEditorViewTest, TheWorkPanelShowsItsDocumentInTheSentenceEditor) {
    // The view has to be registered before the panel creates its window, as that is when the panel
    // builds its editor. The empty factory afterwards removes the registration and leaves the
    // existing editor in place.
    install_sentence_editor_view();
    const std::unique_ptr<CWorkPanelControl> panel = new_translation_work_panel(*project_);
    panel->create_window(frame_);
    install_sentence_editor_factory({});
    // The cast succeeds only if the panel really built this view and not some other editor.
    auto* editor = dynamic_cast<CSentenceEditorView*>(static_cast<CTranslationWorkPanel&>(*panel).editor());
    ASSERT_NE(editor, nullptr);
    file_ = testing::import_word_fixture(testing::test_data_dir() / "office/word/lo-features.docx");
    ASSERT_TRUE(file_);
    file_->file_value = 1;
    panel->open_data_file(*file_);
    // A frame resizes a child by itself only when it is the sole one, and the fixture's view is
    // already in this frame. The panel therefore gets its size by hand.
    panel->get_window()->SetSize(frame_->GetClientSize());
    panel->get_window()->Show();
    panel->activate();
    testing::pump_events();
    EXPECT_EQ(panel->shown_rows(), file_->records.size());
    EXPECT_EQ(panel->current_row(), 1u);
    EXPECT_TRUE(editor->IsShown());
    testing::type_text(editor->target_editor(), u"译文");
    // Deactivating the panel reaches the editor: the open row is committed, its index is stored
    // and the grid is emptied.
    panel->deactivate();
    EXPECT_EQ(file_->records[1].target, "译文");
    EXPECT_EQ(file_->file_value, 1u);
    EXPECT_EQ(panel->shown_rows(), 0u);
}

TEST_F(SentenceEditorViewTest, WheelOverAnEditorScrollsTheGrid) {
    open_word("word/pydocx-sentences.docx");
    // With too few units the grid would have nothing to scroll.
    ASSERT_GT(file_->records.size(), 20u);
    view_->select_and_edit(0);
    const std::size_t top = model().top_row();
    // The event goes to the editor lying over the grid, which must pass it on. A rotation of -120
    // is one notch downwards.
    testing::send_mouse(target(), wxEVT_MOUSEWHEEL, 10, 5, -120);
    testing::pump_events();
    EXPECT_GT(model().top_row(), top);
}

TEST_F(SentenceEditorViewTest, TypingThatWrapsGrowsTheRow) {
    open_word();
    view_->select_and_edit(0);
    const int before = model().get_row_height(0);
    int grown = before;
    // How much text fits on a line depends on font and width, so typing goes on until the row
    // grows. The limit of 200 turns a row that never grows into a failure.
    for (int i = 0; i < 200 && grown == before; ++i) {
        testing::type_text(target(), u"长长的译文");
        grown = model().get_row_height(0);
    }
    EXPECT_GT(grown, before);
    GRID_RECT rect;
    ASSERT_TRUE(model().get_cell_rect(rect, 0, TARGET_POSITION));
    EXPECT_EQ(target().cell_rect, rect);  // the editor follows its grown cell
}

TEST_F(SentenceEditorViewTest, ScreenshotWithChineseTextAndTags) {
    make(PROJECT_TRANSLATION, CHINESE, ENGLISH);
    // Offsets count UTF-8 bytes, three for each of these characters: 15 lies after the fifth and
    // 27 after the ninth. The 36 in the second unit lies after the twelfth, just before the full
    // stop.
    file_ = testing::make_tagged_file(
        {{"这是第一句，其中有加粗的文字。",
          {tag_with_offset(TAG_BOLD, 15), tag_with_offset(view_closing(TAG_BOLD), 27)},
          0},
         {"第二句包含一个字段和脚注。",
          {tag_with_offset(tag_with_number(TAG_FIELD, 1), 15), tag_with_offset(tag_with_number(TAG_FOOTNOTE, 1), 36)},
          0},
         {"第三句没有标记。", {}, 1},
         {"第四句已经翻译完成。", {}, 1}});
    // Together with the flag on the unit before, this puts a translated row and a same-as-source
    // row into the picture.
    file_->records[3].target = "The fourth sentence is translated.";
    file_->records[2].flags |= RECORD_TARGET_IS_SOURCE;
    show(*file_);
    view_->select_and_edit(0);
    testing::type_text(target(), u"This is the first sentence, with ");
    // The first F5 inserts the opening bold tag and the second the closing one, so "bold" is typed
    // between them. The stored text further down has no tag text in it.
    testing::send_key(target(), WXK_F5);
    testing::type_text(target(), u"bold");
    testing::send_key(target(), WXK_F5);
    testing::type_text(target(), u" text.");
    // An empty result would mean that no picture was saved. The content of the picture is not
    // compared.
    EXPECT_FALSE(testing::save_screenshot(*frame_, "sentence_editor").empty());
    // The next row: the first translation is stored, the field and note tags show in their colour.
    testing::send_key(target(), WXK_DOWN);
    EXPECT_EQ(file_->records[0].target, "This is the first sentence, with bold text. ");  // same paragraph next
    EXPECT_NE(view_text_of(view_->source_editor()).find("{fld:1}"), std::string::npos);
    EXPECT_FALSE(testing::save_screenshot(*frame_, "sentence_editor_next_row").empty());
}

}  // namespace
}  // namespace qelt
