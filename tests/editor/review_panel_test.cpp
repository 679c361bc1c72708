/*
 * Drives the review side of the work panel with simulated typing, key chords and tool commands
 * over an imported Word document, and checks what ends up in the revision map, the records and the
 * editors. Each test calls open() before it touches the panel, then moves between rows with
 * go_to(), because leaving a row is what stores its edits. The fixture logs the rows repainted
 * through refresh_row and holds back the comparison timer, so that a test ticks by hand. Notes are
 * keyed by record index, and a missing key means the row has no review.
 */
#include "editor/extra_panel.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/toolbar.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/add_message_dialog.h"
#include "editor/sentence_editor_view.h"
#include "editor/sentence_editors.h"
#include "editor/tagged_test_processor.h"
#include "editor/translation_work_panel.h"
#include "grid/font_cache.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "text/language_support.h"
#include "testing/dialog_script.h"
#include "testing/language_ids.h"
#include "testing/test_home.h"
#include "testing/ui.h"

namespace qelt {
namespace {

using testing::CHINESE;
using testing::ENGLISH;
// The side stored with a message: PROOF for the reviewer in a proofreading project, REVISE for the
// translator in a revision project.
constexpr std::uint32_t PROOF = REVIEW_SIDE_PROOFREADING;
constexpr std::uint32_t REVISE = REVIEW_SIDE_REVISION;
const wxString CHINESE_FACE = wxString::FromUTF8("WenQuanYi Micro Hei");

// Gives the text as UTF-8 bytes, so that it compares directly with the narrow literals in the
// tests.
std::string text_of(wxStyledTextCtrl& editor) {
    const wxCharBuffer raw = editor.GetTextRaw();
    return std::string(raw.data(), static_cast<std::size_t>(editor.GetTextLength()));
}

// Whether the indicator covers the editor position.
bool marked(wxStyledTextCtrl& editor, int indicator, int position) {
    return (editor.IndicatorAllOnFor(position) & (1 << indicator)) != 0;
}

// The work panel of a proofreading or revision project as the program makes it, over a real Word
// document with a review store, with the Chinese target font chosen.
class ReviewPanelTest : public ::testing::Test {
protected:
    // The panel goes before the frame that holds its window. Destroy() only queues the frame for
    // deletion, so the events are pumped to carry it out before the factories and the font cache
    // go. The null checks cover an open() that stopped early and a test that has already torn down
    // its own panel.
    ~ReviewPanelTest() override {
        if (panel_) panel_->destroy();
        if (frame_) frame_->Destroy();
        testing::pump_events();
        install_work_panel_factory({});
        install_sentence_editor_factory({});
        grid::destroy_font_cache();
    }

    // The ASSERT macros need a void function and leave only open() itself when they fail. The
    // order matters: the font is chosen before the cache is made from the settings, and both
    // factories are installed before the panel is created, so that the casts to the concrete panel
    // and view hold.
    void open(PROJECT_KIND kind) {
        settings_.set_default_font_name(CHINESE, u"WenQuanYi Micro Hei");
        grid::create_font_cache(settings_);
        project_ = new_project_file(kind, ENGLISH, CHINESE);
        project_->source_language_support = get_language_support(ENGLISH);
        project_->target_language_support = get_language_support(CHINESE);
        file_ = testing::import_word_fixture(testing::test_data_dir() / "office" / "word" / "lo-features.docx");
        ASSERT_TRUE(file_);
        // The tests address rows 0 to 4 directly.
        ASSERT_GE(file_->records.size(), 5u);
        // An empty map rather than a null pointer, because note() and the tests dereference it
        // without a check.
        file_->revisions = std::make_unique<REVISION_MAP>();
        install_sentence_editor_view();
        install_work_panel_factory(new_translation_work_panel);
        panel_ = create_work_panel(*project_);
        frame_ = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8("审校"), wxDefaultPosition, wxSize(1400, 1000));
        panel_->create_window(frame_);
        extra_ = work().extra_panel();
        ASSERT_NE(extra_, nullptr);
        // Only the test's own ticks move the comparison.
        extra_->comparison_tick_ms = 3600 * 1000;
        // The original callback is copied and still called, so rows are painted as usual while the
        // log grows. The new one captures this, so the panel must not outlive the fixture.
        const auto repaint = extra_->refresh_row;
        extra_->refresh_row = [this, repaint](int row) {
            repainted_.push_back(row);
            repaint(row);
        };
        panel_->show(true);
        panel_->get_window()->SetSize(frame_->GetClientSize());
        frame_->Show();
        panel_->open_data_file(*file_);
        panel_->activate();
        testing::pump_events();
        view_ = dynamic_cast<CSentenceEditorView*>(work().editor());
        ASSERT_NE(view_, nullptr);
    }

    CTranslationWorkPanel& work() const { return static_cast<CTranslationWorkPanel&>(*panel_); }
    wxStyledTextCtrl& comment() const { return extra_->proofreading_panel().comment_editor(); }
    CTranslationSuggestionPanel::CSuggestionTranslationView& suggestion() const {
        return extra_->suggestion_panel().suggestion_view();
    }
    CTranslationSuggestionPanel::CRevisionHistoryView& history() const {
        return extra_->suggestion_panel().history_view();
    }
    // Leaves the row as a click on another row does: its edits are stored first.
    void go_to(int row) {
        // end_edit() has to come first: it stores the current row's edits before select_and_edit()
        // moves the editor on. Pumping lets events queued by the change run before the test looks
        // at the result.
        EXPECT_TRUE(view_->end_edit());
        view_->select_and_edit(row);
        testing::pump_events();
    }
    // One tick is not enough to finish a pending comparison: the first after a change leaves it
    // waiting and the second computes it.
    void tick_twice() {
        extra_->on_comparison_tick();
        extra_->on_comparison_tick();
    }
    // Looks the note up with find(), since operator[] would create the very entry whose absence a
    // test wants to prove. Null means no entry, which differs from an entry with empty texts.
    const REVISION_ENTRY* note(int record) const {
        const auto found = file_->revisions->find(static_cast<std::uint32_t>(record));
        return found == file_->revisions->end() ? nullptr : &found->second;
    }

    testing::TestHome home_;
    CSettingsStore settings_;
    std::unique_ptr<CProjectFile> project_;
    std::unique_ptr<CDataFile> file_;
    std::unique_ptr<CWorkPanelControl> panel_;
    wxFrame* frame_ = nullptr;
    CTranslationExtraPanel* extra_ = nullptr;
    CSentenceEditorView* view_ = nullptr;
    std::vector<int> repainted_;
};

TEST_F(ReviewPanelTest, TypedCommentAndSuggestionAreStoredWhenAnotherRowIsChosen) {
    open(PROJECT_PROOFREADING);
    // Starts from another row so that go_to(0) is a real change of row, and clears the flag only
    // after that, so that anything set later comes from loading row 0.
    go_to(1);
    file_->modified = false;
    go_to(0);
    // Showing a row's review changes nothing; typing makes the document modified at once, so that
    // saving is offered.
    EXPECT_FALSE(file_->modified);
    comment().SetFocus();
    testing::type_text(comment(), u" 译文不准确 ");
    EXPECT_TRUE(file_->modified);
    testing::type_text(suggestion(), u"建议的译文");
    // Cleared again between typing and leaving, to prove that storing the note sets the flag by
    // itself.
    file_->modified = false;
    repainted_.clear();
    go_to(1);
    ASSERT_NE(note(0), nullptr);
    EXPECT_EQ(*note(0), (REVISION_ENTRY{"译文不准确", "建议的译文", {}}));
    EXPECT_TRUE(file_->modified);
    EXPECT_EQ(repainted_, std::vector<int>{0});

    // Back on the row the views show its note, unmodified; nothing typed stores nothing.
    repainted_.clear();
    go_to(0);
    EXPECT_EQ(text_of(comment()), "译文不准确");
    EXPECT_EQ(text_of(suggestion()), "建议的译文");
    EXPECT_FALSE(extra_->proofreading_panel().comment_editor().buffer_modified);
    go_to(2);
    go_to(0);
    EXPECT_EQ(file_->revisions->size(), 1u);
    EXPECT_TRUE(repainted_.empty());

    // Both emptied, the note goes, unless it holds messages.
    for (const bool with_message : {true, false}) {
        SCOPED_TRACE(with_message);
        (*file_->revisions)[0] = {"意见", "建议", {}};
        if (with_message) (*file_->revisions)[0].messages.push_back({PROOF, "请核对"});
        go_to(1);
        go_to(0);
        comment().SetText("");
        suggestion().SetText("");
        go_to(1);
        if (with_message) {
            ASSERT_NE(note(0), nullptr);
            EXPECT_EQ(*note(0), (REVISION_ENTRY{"", "", {{PROOF, "请核对"}}}));
        } else {
            EXPECT_EQ(note(0), nullptr);
        }
    }
}

// Notes that change under the shown rows (an imported review file, accepted suggestions) show as
// soon as the rows are shown again.
TEST_F(ReviewPanelTest, ReloadedRowsShowTheirNotesAgain) {
    open(PROJECT_PROOFREADING);
    go_to(1);
    (*file_->revisions)[1] = {"导入的意见", "导入的建议", {{PROOF, "导入前的消息"}}};
    // Writing to the map tells nobody, so the editor keeps the old, empty comment until
    // reload_rows().
    EXPECT_EQ(text_of(comment()), "");
    file_->modified = false;
    panel_->reload_rows();
    testing::pump_events();
    EXPECT_EQ(view_->current_record_index(), 1);
    // Shown, not typed: the document stays unmodified.
    EXPECT_FALSE(file_->modified);
    EXPECT_EQ(text_of(comment()), "导入的意见");
    EXPECT_EQ(text_of(suggestion()), "导入的建议");
    EXPECT_EQ(text_of(history()), "导入前的消息");
}

TEST_F(ReviewPanelTest, RevisionProjectsOnlyReadCommentsAndSuggestions) {
    open(PROJECT_REVISION);
    (*file_->revisions)[0] = {"意见", "建议", {}};
    go_to(1);
    go_to(0);
    EXPECT_TRUE(comment().GetReadOnly());
    EXPECT_TRUE(suggestion().GetReadOnly());
    testing::type_text(comment(), u"改");
    testing::type_text(suggestion(), u"改");
    go_to(1);
    EXPECT_EQ(*note(0), (REVISION_ENTRY{"意见", "建议", {}}));
}

// A message typed in the dialog; nothing when `cancel`.
struct MESSAGE_STEP {
    const char* name;
    PROJECT_KIND kind;
    std::optional<REVISION_ENTRY> before;
    bool asked;
    std::string initial;  // what the dialog starts with
    std::string typed;
    std::optional<REVISION_ENTRY> after;
};

// The project kind decides whose message is written. If the last message is by the same side, the
// dialog opens with its text and edits it; otherwise a new message is added. With 问 from the
// reviewer last, the translator's dialog starts empty and 答 is appended; with 答 last, it starts
// with 答 and 再答 takes its place.
TEST_F(ReviewPanelTest, MessagesOfReviewerAndTranslator) {
    // White space round the typed text is dropped, so "  请核对\n" is stored as "请核对". A lone space
    // therefore counts as empty and removes the message, and the note with it when nothing else is
    // left.
    const MESSAGE_STEP steps[] = {
        {"the reviewer's first message makes the note", PROJECT_PROOFREADING, std::nullopt, true, "", "  请核对\n",
         REVISION_ENTRY{"", "", {{PROOF, "请核对"}}}},
        {"the translator has nothing to answer", PROJECT_REVISION, std::nullopt, false, "", "", std::nullopt},
        {"the translator answers", PROJECT_REVISION, REVISION_ENTRY{"意见", "", {{PROOF, "问"}}}, true, "", "答",
         REVISION_ENTRY{"意见", "", {{PROOF, "问"}, {REVISE, "答"}}}},
        {"one's own last message is edited", PROJECT_REVISION, REVISION_ENTRY{"", "", {{PROOF, "问"}, {REVISE, "答"}}},
         true, "答", "再答", REVISION_ENTRY{"", "", {{PROOF, "问"}, {REVISE, "再答"}}}},
        {"emptied, one's own message goes with the note", PROJECT_PROOFREADING,
         REVISION_ENTRY{"", "", {{PROOF, "问"}}}, true, "问", " ", std::nullopt},
    };
    for (const MESSAGE_STEP& step : steps) {
        SCOPED_TRACE(step.name);
        open(step.kind);
        if (step.before) (*file_->revisions)[2] = *step.before;
        go_to(2);
        file_->modified = false;
        std::string initial;
        testing::CDialogScript dialogs;
        dialogs.press(wxID_OK, [&](wxDialog& dialog) {
            auto& editor = static_cast<CAddMessageDialog&>(dialog).editor();
            initial = text_of(editor);
            editor.SetText(wxString::FromUTF8(step.typed));
        });
        extra_->proofreading_panel().run_tool(ID_REVIEW_ADD_MESSAGE, false);
        EXPECT_EQ(dialogs.asked, step.asked ? std::vector<std::string>{"添加消息|"} : std::vector<std::string>{});
        EXPECT_EQ(initial, step.initial);
        EXPECT_EQ(file_->modified, step.asked);
        if (step.after) {
            ASSERT_NE(note(2), nullptr);
            EXPECT_EQ(*note(2), *step.after);
        } else {
            EXPECT_EQ(note(2), nullptr);
        }
        // The thread shows what the note holds.
        std::string thread;
        if (step.after)
            for (const REVIEW_MESSAGE& message : step.after->messages) thread += (thread.empty() ? "" : "\n\n") + message.text;
        EXPECT_EQ(text_of(history()), thread);
        // open() replaces the project and file that the panel was given, so the old panel has to
        // go before the next step. The pointers are cleared so that the destructor does not
        // destroy them a second time.
        panel_->destroy();
        panel_.reset();
        frame_->Destroy();
        frame_ = nullptr;
        testing::pump_events();
        grid::destroy_font_cache();
    }
}

TEST_F(ReviewPanelTest, ApprovingTwiceGivesTheFlagBackAndRepaintsEachTime) {
    open(PROJECT_PROOFREADING);
    go_to(1);
    const std::uint32_t flags = file_->records[1].flags;
    repainted_.clear();
    // In a proofreading project this tool toggles RECORD_LOCKED; the key chord sent after it,
    // Alt+Shift+K, has the same effect.
    extra_->proofreading_panel().run_tool(ID_REVIEW_ACCEPT, false);
    EXPECT_EQ(file_->records[1].flags, flags | RECORD_LOCKED);
    testing::send_char_hook(comment(), 'K', true, false, true);
    EXPECT_EQ(file_->records[1].flags, flags);
    EXPECT_EQ(repainted_, (std::vector<int>{1, 1}));
    EXPECT_TRUE(file_->modified);
}

TEST_F(ReviewPanelTest, AcceptingPutsTheSuggestionIntoTheTranslationAsOneUndoStep) {
    open(PROJECT_REVISION);
    file_->records[0].target = "旧译文";
    (*file_->revisions)[0] = {"", "新的译文", {}};
    (*file_->revisions)[1] = {"意见", "", {}};
    (*file_->revisions)[2] = {"", "锁定", {}};
    file_->records[2].flags |= RECORD_LOCKED;
    auto& target = view_->target_editor();
    // Locked, or without a suggestion: nothing happens.
    for (const int row : {1, 2}) {
        SCOPED_TRACE(row);
        go_to(row);
        const std::string before = text_of(target);
        extra_->accept_or_approve();
        EXPECT_EQ(text_of(target), before);
    }
    go_to(0);
    // Finishes the comparison due from showing the row, so that the one pending further down can
    // only come from accepting.
    tick_twice();
    ASSERT_EQ(text_of(target), "旧译文");
    extra_->proofreading_panel().run_tool(ID_REVIEW_ACCEPT, false);
    EXPECT_EQ(text_of(target), "新的译文");
    EXPECT_TRUE(extra_->comparison_pending());
    // A single Undo must bring back the old text, so removing it and inserting the suggestion have
    // to form one undo action.
    target.Undo();
    EXPECT_EQ(text_of(target), "旧译文");
    target.Redo();
    // The record is checked only after the row is left, since that is when the editor's text is
    // stored.
    go_to(1);
    EXPECT_EQ(file_->records[0].target, "新的译文");
}

// Ctrl looks for a note on an unlocked record. From row 1 it passes row 2, whose record is locked,
// and lands on 4; later, from row 3, a skip backwards finds just the locked row 2 and stays.
TEST_F(ReviewPanelTest, SentenceToolsMoveTheEditorAndCtrlSkipsToTheNextOpenNote) {
    open(PROJECT_REVISION);
    (*file_->revisions)[2] = {"意见", "", {}};
    file_->records[2].flags |= RECORD_LOCKED;
    (*file_->revisions)[4] = {"意见", "", {}};
    go_to(0);
    testing::send_char_hook(comment(), 'N', true, false, true);
    EXPECT_EQ(view_->current_record_index(), 1);
    testing::send_char_hook(comment(), 'N', true, true, true);
    EXPECT_EQ(view_->current_record_index(), 4);
    extra_->proofreading_panel().run_tool(ID_REVIEW_PREVIOUS, false);
    EXPECT_EQ(view_->current_record_index(), 3);
    extra_->proofreading_panel().run_tool(ID_REVIEW_PREVIOUS, true);
    EXPECT_EQ(view_->current_record_index(), 3);  // no open note before it
    // The tips name the keys.
    wxToolBar& tools = extra_->proofreading_panel().toolbar();
    EXPECT_EQ(tools.GetToolShortHelp(ID_REVIEW_ACCEPT).utf8_string(), "接受 (Alt+Shift+K)");
    EXPECT_EQ(tools.GetToolShortHelp(ID_REVIEW_ADD_MESSAGE).utf8_string(), "添加消息 (Alt+Shift+M)");
    EXPECT_EQ(tools.GetToolShortHelp(ID_REVIEW_PREVIOUS).utf8_string(), "上一句 (Alt+Shift+P)");
    EXPECT_EQ(tools.GetToolShortHelp(ID_REVIEW_NEXT).utf8_string(), "下一句 (Alt+Shift+N)");
}

// The words of the translation and the suggestion that differ are marked on the second tick after
// the last change; unchanged texts are not compared again.
TEST_F(ReviewPanelTest, ComparisonMarksBothSidesOnTheSecondTick) {
    open(PROJECT_PROOFREADING);
    file_->records[0].target = "the cat sat";
    (*file_->revisions)[0] = {"", "the cat sat", {}};
    go_to(1);
    go_to(0);
    auto& target = view_->target_editor();
    ASSERT_EQ(text_of(target), "the cat sat");
    EXPECT_TRUE(extra_->comparison_pending());
    tick_twice();
    suggestion().SetFocus();
    // Bytes 4 up to 7 are "cat", which the typing replaces. The checks below probe byte 5 inside
    // the changed word, byte 1 in "the" and byte 9 in "sat".
    suggestion().SetSelection(4, 7);
    testing::type_text(suggestion(), u"dog");
    ASSERT_EQ(text_of(suggestion()), "the dog sat");
    EXPECT_TRUE(extra_->comparison_pending());
    extra_->on_comparison_tick();
    EXPECT_FALSE(marked(target, DIFF_CHANGED_INDICATOR, 5));
    extra_->on_comparison_tick();
    EXPECT_FALSE(extra_->comparison_pending());
    EXPECT_TRUE(marked(target, DIFF_CHANGED_INDICATOR, 5));
    EXPECT_FALSE(marked(target, DIFF_CHANGED_INDICATOR, 1));
    EXPECT_TRUE(marked(suggestion(), DIFF_CHANGED_INDICATOR, 5));
    EXPECT_FALSE(marked(suggestion(), DIFF_CHANGED_INDICATOR, 9));
    // The counter tells a computed comparison from a skipped one: announcing a change with equal
    // texts must leave it as it is, and the marks too.
    const std::size_t computed = extra_->comparison().computed();
    extra_->on_suggestion_changed();
    tick_twice();
    EXPECT_EQ(extra_->comparison().computed(), computed);
    EXPECT_TRUE(marked(target, DIFF_CHANGED_INDICATOR, 5));

    // An emptied suggestion leaves no marks behind.
    suggestion().SetText("");
    tick_twice();
    EXPECT_FALSE(marked(target, DIFF_CHANGED_INDICATOR, 5));

    // A screen with a Chinese comment, a marked suggestion and messages of both sides.
    go_to(1);
    (*file_->revisions)[0] = {"“猫”应译为“狗”，请改正。", "the dog sat",
                              {{PROOF, "请核对原文。"}, {REVISE, "已核对，原文是猫。"}, {PROOF, "按建议修改。"}}};
    // The new note was written while row 1 was current. Leaving row 0 stores its emptied
    // suggestion, which would have overwritten a note written earlier.
    go_to(0);
    tick_twice();
    EXPECT_FALSE(testing::save_screenshot(*frame_, "review_panel").empty());
}

TEST_F(ReviewPanelTest, ViewsShowThreadsTextsAndFonts) {
    open(PROJECT_REVISION);
    struct Case {
        std::vector<REVIEW_MESSAGE> messages;
        std::string text;
    };
    const Case cases[] = {
        {{{PROOF, "一"}}, "一"},
        {{{PROOF, "一"}, {REVISE, "二\n二"}, {PROOF, "三"}}, "一\n\n二\n二\n\n三"},
        {{}, ""},
    };
    // Low enough that the six lines of the longest thread cannot all fit, so the view has to
    // scroll to reach the last message.
    history().SetSize(300, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        history().set_messages(c.messages);
        EXPECT_EQ(text_of(history()), c.text);
        EXPECT_TRUE(history().GetReadOnly());
        EXPECT_FALSE(history().CanUndo());
        if (c.messages.size() == 3) {
            EXPECT_EQ(history().GetCurrentLine(), history().GetLineCount() - 1);
            EXPECT_GT(history().GetFirstVisibleLine(), 0);
            // The reviewer's lines navy, the translator's green.
            EXPECT_EQ(history().GetStyleAt(0), 1);
            // The first message takes three bytes and the two line feeds two, so byte 5 is the
            // first of the second message.
            EXPECT_EQ(history().GetStyleAt(static_cast<int>(std::string("一\n\n").size())), 2);
        }
    }
    // The control ignores text changes while read-only, so set_text() has to lift that state,
    // restore it, and leave neither an undo step nor a modified mark.
    suggestion().set_text("只读的建议");
    EXPECT_EQ(text_of(suggestion()), "只读的建议");
    EXPECT_TRUE(suggestion().GetReadOnly());
    EXPECT_FALSE(suggestion().buffer_modified);
    EXPECT_FALSE(suggestion().CanUndo());

    EXPECT_EQ(suggestion().StyleGetFaceName(wxSTC_STYLE_DEFAULT), CHINESE_FACE);
    const wxString interface_face = grid::interface_font().GetFaceName();
    ASSERT_NE(interface_face, CHINESE_FACE);
    EXPECT_EQ(history().StyleGetFaceName(wxSTC_STYLE_DEFAULT), interface_face);
    EXPECT_EQ(comment().StyleGetFaceName(wxSTC_STYLE_DEFAULT), interface_face);
    CAddMessageDialog dialog(frame_, "");
    EXPECT_EQ(dialog.editor().StyleGetFaceName(wxSTC_STYLE_DEFAULT), interface_face);
}

// In the message dialog Enter and Tab go into the text, Ctrl+Enter confirms and Escape cancels.
TEST_F(ReviewPanelTest, MessageDialogKeys) {
    open(PROJECT_PROOFREADING);
    struct Case {
        int last_key;
        bool ctrl;
        int result;
    };
    const Case cases[] = {{WXK_RETURN, true, wxID_OK}, {WXK_ESCAPE, false, wxID_CANCEL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last_key);
        CAddMessageDialog dialog(frame_, "");
        testing::CDialogScript dialogs;
        dialogs.then([&](wxDialog&) {
            // Queued so that the keys arrive once the modal loop runs. Capturing by reference
            // works because ShowModal() does not return before the dialog has ended.
            dialog.CallAfter([&] {
                auto& editor = dialog.editor();
                testing::type_text(editor, u"第一行");
                testing::send_key(editor, WXK_RETURN);
                testing::send_key(editor, WXK_TAB);
                testing::type_text(editor, u"第二行");
                EXPECT_TRUE(dialog.IsModal());
                testing::send_char_hook(editor, c.last_key, false, c.ctrl);
                // If the last key did not close the dialog, wxID_ABORT ends it, so the test fails
                // instead of hanging.
                if (dialog.IsModal()) dialog.EndModal(wxID_ABORT);
            });
            return wxID_NONE;
        });
        EXPECT_EQ(dialog.ShowModal(), c.result);
        if (c.result == wxID_OK) {
            EXPECT_EQ(dialog.text(), "第一行\n\t第二行");
        }
    }
}

}  // namespace
}  // namespace qelt
