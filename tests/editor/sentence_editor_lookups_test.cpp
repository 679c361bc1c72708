#include "editor/sentence_editor_lookups.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dictionaryview/word_dialog.h"
#include "editor/memory_match_view.h"
#include "editor/phrase_search_view.h"
#include "editor/reference_dictionary_panel.h"
#include "editor/selection_tooltip.h"
#include "editor/sentence_editor_view.h"
#include "editor/sentence_editors.h"
#include "editor/tabbed_aux_panel.h"
#include "editor/tagged_test_processor.h"
#include "editor/term_panel.h"
#include "editor/translation_work_panel.h"
#include "editor/work_panel_lookups.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "projectview/work_panel.h"
#include "text/language_support.h"
#include "testing/language_ids.h"
#include "testing/program_settings.h"
#include "testing/dialog_script.h"
#include "testing/gate.h"
#include "testing/progress_window.h"
#include "testing/ui.h"
#include "testing/window_steps.h"

namespace qelt {
namespace {

using testing::CHINESE;
using testing::ENGLISH;
constexpr TAG_CODE at(TAG_CODE code, std::uint32_t offset) { return code | offset; }
constexpr TAG_CODE closing(TAG_CODE kind) { return kind | TAG_CLOSING_BIT; }

std::string lookups_text_of(wxStyledTextCtrl& editor) {
    const wxCharBuffer raw = editor.GetTextRaw();
    return std::string(raw.data(), static_cast<std::size_t>(editor.GetTextLength()));
}

// The English word forms, except that while armed the thread that looks up a unit holding the
// word (the lookups' worker or the fill's task) waits at the gate until the test opens it.
class CHeldWordForms final : public CLanguageSupport {
public:
    explicit CHeldWordForms(std::string word = "bank") : word_(std::move(word)) {}
    size_t split_sentences(std::vector<size_t>& starts, std::string_view text, bool break_at_line_breaks) const override {
        return english_.split_sentences(starts, text, break_at_line_breaks);
    }
    void get_word_forms(std::set<std::string>& forms, std::string_view word) const override {
        if (armed_ && lowercase(word) == word_) {
            reached_ = true;
            gate_.wait();
        }
        english_.get_word_forms(forms, word);
    }
    void arm() { armed_ = true; }
    bool reached() const { return reached_; }
    void open() {
        armed_ = false;
        gate_.open();
    }

private:
    static std::string lowercase(std::string_view word) {
        std::string lower(word);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower;
    }

    const std::string word_;
    const CLanguageSupport& english_ = *get_language_support(ENGLISH);
    std::atomic<bool> armed_ = false;
    mutable std::atomic<bool> reached_ = false;
    mutable testing::CGate gate_;
};

// A document whose first unit is translated with style codes; the second has the same source and
// codes, the third a source the project memory holds a neighbour of, the fourth nothing alike.
class SentenceEditorLookupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        project_ = new_project_file(PROJECT_TRANSLATION, ENGLISH, CHINESE);
        project_->source_language_support = get_language_support(ENGLISH);
        project_->target_language_support = get_language_support(CHINESE);
        project_->options |= PROJECT_USE_REFERENCE_CODES;
        const std::vector<TAG_CODE> bold = {at(TAG_BOLD, 0), at(closing(TAG_BOLD), 4)};
        file_ = testing::make_tagged_file({{"Bank opens at nine every morning.", bold, 0},
                                           {"Bank opens at nine every morning.", bold, 0},
                                           {"The old bridge crossed the river.", {}, 1},
                                           {"Nothing here was ever translated before.", {}, 2}});
        CTranslationRecord& done = file_->records[0];
        done.target = "银行每天早上九点开门。";
        done.target_tags = {at(TAG_BOLD, 0), at(closing(TAG_BOLD), 6)};
        file_->memory.add_record(done.id, done.source, done.target, "");
        project_->memory.add_record(1, "The old bridge crosses the river.", "旧桥横跨河流。", "");
        project_->dictionary.edit([&](CDynamicDictionaryDatabase& edited) { return edited.add_word("bank", "银行 (金融) [n.]", true, 0, false); });

        frame_ = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8("句子"), wxDefaultPosition, wxSize(1200, 700));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        view_ = new CSentenceEditorView(frame_, *project_);
        view_->Show();
        view_->SetMinSize(wxSize(200, 100));  // the grids' best sizes are all their columns
        auto* lower = new wxBoxSizer(wxHORIZONTAL);
        matches_ = new CTranslationMemoryView(frame_);
        matches_->SetMinSize(wxSize(200, 100));
        terms_ = new CTermPanel(frame_);
        lower->Add(matches_, 3, wxEXPAND);
        lower->Add(terms_, 1, wxEXPAND);
        sizer->Add(view_, 1, wxEXPAND);
        sizer->Add(lower, 1, wxEXPAND);
        frame_->SetSizer(sizer);
        frame_->Show();
        frame_->Layout();
        bind_lookups();
        view_->set_data_file(file_.get());
        view_->activate();
        testing::pump_events();
    }
    void TearDown() override {
        lookups_.reset();
        frame_->Destroy();
        testing::pump_events();
    }
    void bind_lookups() {
        lookups_ = std::make_unique<CWorkPanelLookups>(*project_, *matches_, *terms_);
        lookups_->set_data_file(file_.get());
        bind_sentence_editor_lookups(*view_, *lookups_, *matches_, *terms_);
    }
    // The lookups and the fill from then on find their word forms through held_.
    void hold_word_forms() {
        lookups_.reset();
        project_->source_language_support = &held_;
        bind_lookups();
    }

    std::unique_ptr<CProjectFile> project_;
    std::unique_ptr<CDataFile> file_;
    wxFrame* frame_ = nullptr;
    CSentenceEditorView* view_ = nullptr;
    CTranslationMemoryView* matches_ = nullptr;
    CTermPanel* terms_ = nullptr;
    std::unique_ptr<CWorkPanelLookups> lookups_;
    CHeldWordForms held_;
};

TEST_F(SentenceEditorLookupsTest, AMatchGoesIntoTheTargetWithItsCodesAndATermAtTheCaret) {
    view_->select_and_edit(1);
    ASSERT_TRUE(testing::pump_until([&] { return matches_->row_count() >= 1 && terms_->list().items().size() == 1; }));
    EXPECT_FALSE(testing::save_screenshot(*frame_, "sentence_editor_lookups").empty());
    // F6 or Ctrl+1: the best match, the translated unit's own text with its bold codes as tag markers.
    auto& target = view_->target_editor();
    const struct {
        int key;
        bool ctrl;
    } best_match_keys[] = {{WXK_F6, false}, {'1', true}};
    for (const auto& key : best_match_keys) {
        SCOPED_TRACE(key.key);
        target.SetText("");
        testing::send_key(target, key.key, false, key.ctrl);
        EXPECT_EQ(lookups_text_of(target), "{b}银行{/b}每天早上九点开门。");
        EXPECT_EQ(target.GetStyleAt(0), STYLE_FORMATTING_TAG);
        EXPECT_EQ(target.get_untagged_text(), "银行每天早上九点开门。");
    }
    // Other digits with Ctrl, and 1 with Ctrl and Shift, are not this key.
    target.SetText("");
    testing::send_key(target, '2', false, true);
    testing::send_key(target, '1', true, true);
    EXPECT_EQ(lookups_text_of(target), "");

    // Without kept codes the same match is plain text.
    project_->options &= ~PROJECT_USE_REFERENCE_CODES;
    matches_->apply_first_match();
    EXPECT_EQ(lookups_text_of(target), "银行每天早上九点开门。");

    // A term from the list goes in at the caret without its notes.
    target.SetText(wxString::FromUTF8("open the"));
    target.GotoPos(target.GetLength());
    ASSERT_TRUE(terms_->list().activation_callback);
    terms_->list().activation_callback(terms_->list().items()[0].translation);
    EXPECT_EQ(lookups_text_of(target), "open the银行");
    target.SetText("open the");
    target.GotoPos(target.GetLength());
    insert_into_target(*view_, "bank");
    EXPECT_EQ(lookups_text_of(target), "open the bank");
}

TEST_F(SentenceEditorLookupsTest, AutoTranslateFillsTheEmptyTargetOfAnExactMatchWhileTheSettingIsOn) {
    const testing::ProgramSettings settings("auto_translate", "0");
    const auto looked_up = [&] {
        ASSERT_TRUE(testing::pump_until([&] { return matches_->row_count() >= 1 && lookups_->sources().memory_search_finished(); }));
        const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
        testing::pump_until([&] { return std::chrono::steady_clock::now() > settle; });
    };
    view_->select_and_edit(1);  // switched off: left empty
    looked_up();
    EXPECT_EQ(lookups_text_of(view_->target_editor()), "");

    // The setting is read while the program runs: the next unit with an exact match is filled.
    program_settings()->set_value("auto_translate", "1");
    view_->select_and_edit(2);  // a fuzzy match only: left empty
    looked_up();
    EXPECT_EQ(lookups_text_of(view_->target_editor()), "");
    view_->select_and_edit(1);
    ASSERT_TRUE(
        testing::pump_until([&] { return lookups_text_of(view_->target_editor()) == "银行每天早上九点开门。"; }));
}

// The popup window the view holds for its source editor.
CSelectionToolTip* tooltip_of(wxWindow& view) {
    for (wxWindow* child : view.GetChildren())
        if (auto* tooltip = dynamic_cast<CSelectionToolTip*>(child))
            return tooltip;
    return nullptr;
}

// The mouse rests over the source editor's character at the position.
void dwell_at(wxStyledTextCtrl& editor, int position, wxEventType type = wxEVT_STC_DWELLSTART) {
    const wxPoint point = editor.PointFromPosition(position);
    wxStyledTextEvent event(type, editor.GetId());
    event.SetEventObject(&editor);
    event.SetX(point.x + 2);
    event.SetY(point.y + editor.TextHeight(0) / 2 + 3);
    editor.GetEventHandler()->ProcessEvent(event);
    testing::pump_events();
}

TEST_F(SentenceEditorLookupsTest, TheSourceMarksItsTermsAndShowsTheirTranslationsUnderTheMouse) {
    view_->select_and_edit(1);
    auto& source = view_->source_editor();
    // "{b}Bank{/b} opens at nine every morning.": the term behind its marker, the marker in its style.
    ASSERT_TRUE(testing::pump_until([&] { return source.GetStyleAt(3) == 1; }));
    ASSERT_EQ(lookups_text_of(source).substr(0, 14), "{b}Bank{/b} op");
    EXPECT_EQ(source.GetStyleAt(0), STYLE_FORMATTING_TAG);
    for (const int position : {3, 6})
        EXPECT_EQ(source.GetStyleAt(position), 1) << position;
    EXPECT_EQ(source.GetStyleAt(7), STYLE_FORMATTING_TAG);
    EXPECT_EQ(source.GetStyleAt(12), 0);

    CSelectionToolTip* tooltip = tooltip_of(*view_);
    ASSERT_NE(tooltip, nullptr);
    dwell_at(source, 4);
    ASSERT_TRUE(tooltip->IsShown());
    EXPECT_EQ(tooltip->title(), u"Bank");
    EXPECT_EQ(tooltip->items(), std::vector<std::u16string>{u"银行 (金融) [n.]"});
    EXPECT_FALSE(testing::save_screenshot(*tooltip, "source_dictionary_popup").empty());
    // A word without entries shows nothing; the mouse leaving hides the popup a little later.
    dwell_at(source, 13);
    dwell_at(source, 13, wxEVT_STC_DWELLEND);
    EXPECT_TRUE(testing::pump_until([&] { return !tooltip->IsShown(); }, std::chrono::seconds(10)));

    // Over a selection the selection is looked up as a whole: nothing for "opens", the term for "Bank".
    source.SetSelection(12, 17);
    testing::pump_events();
    dwell_at(source, 13);
    EXPECT_FALSE(tooltip->IsShown());
    source.SetSelection(3, 7);
    testing::pump_events();
    dwell_at(source, 4);
    ASSERT_TRUE(tooltip->IsShown());
    EXPECT_EQ(tooltip->title(), u"Bank");
    // Switched off by the setting: no popup.
    tooltip->hide();
    const testing::ProgramSettings settings("dict_popup", "0");
    source.SetSelection(0, 0);
    testing::pump_events();
    dwell_at(source, 4);
    EXPECT_FALSE(tooltip->IsShown());
}

TEST_F(SentenceEditorLookupsTest, LookupsThatGoTakeBackEveryCallbackAndRowThatReachesThem) {
    view_->select_and_edit(1);
    ASSERT_TRUE(testing::pump_until([&] { return matches_->row_count() >= 1 && terms_->list().items().size() == 1; }));
    lookups_.reset();
    // The match view's rows pointed into the lookups' match list.
    EXPECT_EQ(matches_->row_count(), 0u);
    const std::pair<const char*, bool> bound[] = {
        {"current_record_changed", static_cast<bool>(view_->current_record_changed)},
        {"record_changed", static_cast<bool>(view_->record_changed)},
        {"apply_best_match", static_cast<bool>(view_->apply_best_match)},
        {"fill_from_memory", static_cast<bool>(view_->fill_from_memory)},
        {"match activation", static_cast<bool>(matches_->activation_callback)},
        {"term activation", static_cast<bool>(terms_->list().activation_callback)},
        {"term definition", static_cast<bool>(terms_->editor().add_callback)},
        {"source dwell", static_cast<bool>(view_->source_editor().on_dwell)},
        {"selection", static_cast<bool>(view_->selection_changed)},
        {"settled selection", static_cast<bool>(view_->selection_settled)},
        {"target completion", static_cast<bool>(view_->target_editor().on_autocompletion)},
    };
    for (const auto& [name, is_bound] : bound)
        EXPECT_FALSE(is_bound) << name;
    // The windows go on without them: moving, a best-match key, typing, selecting and dwelling in
    // the source reach nothing that has gone.
    view_->select_and_edit(2);
    auto& target = view_->target_editor();
    target.SetFocus();
    testing::send_key(target, WXK_F6);
    testing::type_text(target, u"ab");
    EXPECT_EQ(lookups_text_of(target), "ab");
    view_->source_editor().SetSelection(0, 3);
    testing::pump_events();
    dwell_at(view_->source_editor(), 1);
    view_->select_and_edit(0);
    testing::pump_events();
    EXPECT_EQ(matches_->row_count(), 0u);
}

// A right click on a line of the popup opens the word dialog: on the project dictionary's entry
// it changes the translation, keeping the term mark; on the title it adds a new pair.
TEST_F(SentenceEditorLookupsTest, ARightClickInThePopupDefinesTheWord) {
    view_->select_and_edit(1);
    auto& source = view_->source_editor();
    ASSERT_TRUE(testing::pump_until([&] { return source.GetStyleAt(3) == 1; }));
    CSelectionToolTip* tooltip = tooltip_of(*view_);
    ASSERT_NE(tooltip, nullptr);
    const auto right_click_line = [&](int line) {
        dwell_at(source, 4);
        ASSERT_TRUE(tooltip->IsShown());
        for (int y = 0; y < tooltip->GetClientSize().y; ++y) {
            if (tooltip->line_at({6, y}) != line) continue;
            testing::send_mouse(*tooltip, wxEVT_RIGHT_DOWN, 6, y);
            testing::pump_events();
            return;
        }
        ADD_FAILURE() << "no line " << line;
    };

    testing::CDialogScript boxes;
    boxes.press(ID_WORD_CHANGE, [](wxDialog& dialog) {
        EXPECT_TRUE(dialog.FindWindow(ID_WORD_DELETE)->IsEnabled());
        auto& translation = dynamic_cast<wxTextCtrl&>(*dialog.FindWindow(ID_TRANSLATION_FIELD));
        EXPECT_EQ(translation.GetValue().utf8_string(), "银行 (金融) [n.]");
        translation.ChangeValue(wxString::FromUTF8("银行 [n.]"));
    });
    right_click_line(1);
    ASSERT_TRUE(testing::pump_until([&] { return project_->dictionary.snapshot()->entries.size() == 1 &&
                                                  project_->dictionary.snapshot()->entries[0].translation_value == "银行 [n.]"; }));
    EXPECT_NE(project_->dictionary.snapshot()->entries[0].flags & DICTIONARY_TERM_FLAG, 0);

    boxes.press(ID_WORD_ADD, [](wxDialog& dialog) {
        EXPECT_FALSE(dialog.FindWindow(ID_WORD_DELETE)->IsEnabled());
        dynamic_cast<wxTextCtrl&>(*dialog.FindWindow(ID_TRANSLATION_FIELD)).ChangeValue(wxString::FromUTF8("河岸"));
    });
    ASSERT_TRUE(testing::pump_until([&] { return lookups_->ready_terms() != nullptr; }));
    right_click_line(0);
    EXPECT_TRUE(testing::pump_until([&] { return project_->dictionary.snapshot()->entries.size() == 2; }));
    EXPECT_EQ(boxes.asked, std::vector<std::string>(2, "词语定义|"));
    EXPECT_TRUE(project_->modified);
}

// A selection fills the term bar at once; once it rests it is searched as a phrase, when the
// phrase tab is shown, else when that tab is next selected, once; the dictionary tab likewise.
TEST_F(SentenceEditorLookupsTest, SelectionsFillTheTermBarAndSearchThePhraseOnceItsTabIsShown) {
    auto* left = new CTabbedAuxLeftPanel(frame_, *project_);
    auto* right = new CTabbedAuxRightPanel(frame_, *project_);
    right->SetSize(800, 200);
    bind_selection_hand_over(*view_, *terms_, *left, *right);
    view_->select_and_edit(2);
    testing::pump_events();
    CTermEditView& bar = terms_->editor();
    view_->source_editor().SetSelection(4, 14);
    testing::pump_events();
    EXPECT_EQ(bar.word_field().GetValue().utf8_string(), "old bridge");
    // The same selection again leaves the field, and so its caret, alone.
    bar.word_field().SetInsertionPoint(3);
    view_->source_editor().SetSelection(4, 4);
    view_->source_editor().SetSelection(4, 14);
    testing::pump_events();
    EXPECT_EQ(bar.word_field().GetInsertionPoint(), 3);

    ASSERT_TRUE(testing::pump_until([&] { return right->pending_phrase() == "old bridge"; }));
    EXPECT_EQ(right->phrase_view().row_count(), 0u);
    right->select_tab(CTabbedAuxRightPanel::PHRASE_TAB);
    EXPECT_EQ(right->pending_phrase(), "");
    ASSERT_TRUE(testing::pump_until([&] { return right->phrase_view().row_count() == 1; }));
    EXPECT_EQ(right->phrase_view().hit_at(0)->target, "旧桥横跨河流。");
    // The dictionary tab takes the same text when it is shown.
    EXPECT_EQ(right->pending_dictionary_text(), "old bridge");
    right->select_tab(CTabbedAuxRightPanel::DICTIONARY_TAB);
    EXPECT_EQ(right->pending_dictionary_text(), "");
    EXPECT_EQ(right->dictionary_panel().view().lookup().lookup_text(), "old bridge");

    view_->target_editor().SetFocus();
    view_->target_editor().set_editor_text("旧桥", 0);
    view_->target_editor().SetSelection(0, view_->target_editor().GetLength());
    EXPECT_TRUE(testing::pump_until([&] { return bar.translation_field().GetValue().utf8_string() == "旧桥"; }));
}

// A match without codes replaces the translation as one undo step: undo brings back what was typed.
TEST_F(SentenceEditorLookupsTest, APlainMatchIsUndoneInOneStep) {
    view_->select_and_edit(2);
    ASSERT_TRUE(testing::pump_until([&] { return matches_->row_count() >= 1; }));
    auto& target = view_->target_editor();
    target.SetFocus();
    testing::type_text(target, u"草稿");
    testing::send_key(target, WXK_F6);
    EXPECT_EQ(lookups_text_of(target), "旧桥横跨河流。");
    EXPECT_TRUE(target.modified);
    ASSERT_TRUE(target.CanUndo());
    target.Undo();
    EXPECT_EQ(lookups_text_of(target), "草稿");
    target.Redo();
    EXPECT_EQ(lookups_text_of(target), "旧桥横跨河流。");
}

TEST_F(SentenceEditorLookupsTest, TheTargetCompletesWordsFromTheTranslationsOfTheUnitsEntries) {
    ASSERT_TRUE(lookups_->add_term("nothing", "Abc (note)", true, 0));
    ASSERT_TRUE(lookups_->add_term("translated", "abd [n.]", true, 0));
    testing::pump_events();
    view_->select_and_edit(3);
    ASSERT_TRUE(testing::pump_until([&] { return lookups_->ready_terms() != nullptr && terms_->list().items().size() == 2; }));
    auto& target = view_->target_editor();
    target.SetFocus();
    // "ab" offers both, "abc" the one that still fits, "abcx" none.
    testing::type_text(target, u"ab");
    ASSERT_TRUE(target.AutoCompActive());
    EXPECT_EQ(target.AutoCompGetCurrentText(), "abd");  // the exact case is preferred
    testing::type_text(target, u"c");
    ASSERT_TRUE(target.AutoCompActive());
    EXPECT_EQ(target.AutoCompGetCurrentText(), "Abc");
    testing::type_text(target, u"x");
    EXPECT_FALSE(target.AutoCompActive());
    // After a space a new word starts: "A" offers both again.
    testing::type_text(target, u" A");
    EXPECT_TRUE(target.AutoCompActive());
    target.AutoCompCancel();
    const testing::ProgramSettings settings("auto_completion", "0");
    testing::type_text(target, u" ab");
    EXPECT_FALSE(target.AutoCompActive());
}

TEST_F(SentenceEditorLookupsTest, FillFromMemoryCommitsUntilTheFirstMissWhichBecomesCurrent) {
    std::vector<std::pair<int, int>> reported;
    const auto lookups_reports = view_->record_changed;
    view_->record_changed = [&](CTranslationRecord* record, int row, int part) {
        reported.emplace_back(row, part);
        lookups_reports(record, row, part);
    };
    view_->select_and_edit(1);
    testing::pump_events();
    ASSERT_TRUE(view_->fill_from_memory);
    view_->fill_from_memory();
    ASSERT_TRUE(testing::pump_until([&] { return view_->current_record_index() == 3; }));
    EXPECT_EQ(file_->records[1].target, "银行每天早上九点开门。");
    EXPECT_TRUE(file_->records[1].target_tags.empty());
    EXPECT_EQ(file_->records[2].target, "旧桥横跨河流。");
    EXPECT_TRUE(file_->records[3].target.empty());
    EXPECT_EQ(reported, (std::vector<std::pair<int, int>>{{1, RECORD_PART_TARGET}, {2, RECORD_PART_TARGET}}));
    // The file's own memory learnt the filled pairs, as for typed translations.
    EXPECT_GE(file_->memory.records.size(), 3u);
}

// A fill that finds nothing for the current unit stays on it, and the lookups it stopped for the
// walk look that unit up again.
TEST_F(SentenceEditorLookupsTest, AFillThatStaysOnTheUnitLooksItUpAgain) {
    view_->select_and_edit(3);
    ASSERT_TRUE(testing::pump_until([&] { return lookups_->ready_terms() != nullptr; }));
    view_->fill_from_memory();
    ASSERT_TRUE(testing::pump_until([&] { return lookups_->ready_terms() != nullptr; }));
    EXPECT_EQ(view_->current_record_index(), 3);
    EXPECT_TRUE(file_->records[3].target.empty());
}

// Interrupting the fill under its window keeps the units found up to then: the walk held while it
// looks up the first unit, the translator confirms the interruption, and that unit is filled and
// current while the next one, which the memory would fill, stays empty.
TEST_F(SentenceEditorLookupsTest, AnInterruptedFillKeepsTheUnitsFoundBeforeTheStop) {
    view_->select_and_edit(1);
    ASSERT_TRUE(testing::pump_until([&] { return lookups_->sources().memory_search_finished(); }));
    // Only the fill, which asks the project's language, holds; the lookups stand still meanwhile.
    project_->source_language_support = &held_;
    held_.arm();
    CManualTickSource clock(1000);
    set_tick_source(&clock);
    const std::shared_ptr<void> steady_again(nullptr, [](void*) { set_tick_source(nullptr); });
    testing::CDialogScript script;
    script.answer(wxID_YES);
    testing::CWhen when;
    std::string caption;
    // Past the delay the window shows; its 取消 asks, and the walk goes on to the end of its unit.
    when.then(
        [&] {
            clock.advance(widgets::progress_show_delay_ms);
            return held_.reached() && testing::shown_progress_dialog() != nullptr;
        },
        [&] {
            widgets::CProgressDialog& dialog = *testing::shown_progress_dialog();
            caption = dialog.GetTitle().utf8_string();
            testing::cancel_shown_progress();
            EXPECT_EQ(dialog.state(), widgets::CProgressDialog::STATE::stopping);
            held_.open();
        });
    // The walk starts once the lookups stand still, maybe only after this call.
    view_->fill_from_memory();
    ASSERT_TRUE(testing::pump_until([&] { return !caption.empty() && testing::shown_progress_dialog() == nullptr; }));
    EXPECT_EQ(caption, "从记忆库填充译文");
    EXPECT_EQ(script.asked, (std::vector<std::string>{"提示|确认中断当前操作？"}));
    EXPECT_EQ(file_->records[1].target, "银行每天早上九点开门。");
    EXPECT_EQ(file_->records[2].target, "");
    EXPECT_EQ(view_->current_record_index(), 1);
}

// The translator opens another document while the fill still waits for the lookups of the unit to
// stand still: the units it took are the first document's, and neither document gets anything
// (the units of both have the same ids).
TEST_F(SentenceEditorLookupsTest, AFillWaitingForTheLookupsStartsNothingAfterADocumentSwitch) {
    const auto other = testing::make_tagged_file({{"Bank opens at nine every morning.", {}, 0},
                                                  {"Bank opens at nine every morning.", {}, 0},
                                                  {"The old bridge crossed the river.", {}, 1},
                                                  {"Nothing here was ever translated before.", {}, 2}});
    other->records[0].target = "已有译文";
    hold_word_forms();
    held_.arm();
    view_->select_and_edit(1);
    ASSERT_TRUE(testing::pump_until([&] { return held_.reached(); }));
    view_->fill_from_memory();
    // As the project view switches documents on the same page, before the lookups stood still.
    view_->end_edit();
    view_->deactivate();
    lookups_->set_data_file(other.get());
    view_->set_data_file(other.get());
    view_->activate();
    held_.open();
    ASSERT_TRUE(testing::pump_until([&] { return lookups_->sources().memory_search_finished(); }));
    testing::pump_events();
    EXPECT_EQ(testing::shown_progress_dialog(), nullptr);
    for (std::size_t row = 1; row < 4; ++row) {
        EXPECT_EQ(other->records[row].target, "") << row;
        EXPECT_EQ(file_->records[row].target, "") << row;
    }
}

// The work panel as the program makes it (its factory, the real sentence editor), shown in a frame
// with the document open.
struct CShownWorkPanel {
    CShownWorkPanel(CProjectFile& project, CDataFile& file) {
        install_sentence_editor_view();
        install_work_panel_factory(new_translation_work_panel);
        panel = create_work_panel(project);
        install_work_panel_factory({});
        frame = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8("工作区"), wxDefaultPosition, wxSize(1200, 900));
        panel->create_window(frame);
        install_sentence_editor_factory({});
        panel->show(true);
        panel->get_window()->SetSize(frame->GetClientSize());
        frame->Show();
        panel->open_data_file(file);
        panel->activate();
        testing::pump_events();
    }
    ~CShownWorkPanel() {
        panel->destroy();
        frame->Destroy();
        testing::pump_events();
    }
    CTranslationWorkPanel& work() const { return static_cast<CTranslationWorkPanel&>(*panel); }
    CSentenceEditorView* view() const { return dynamic_cast<CSentenceEditorView*>(work().editor()); }

    std::unique_ptr<CWorkPanelControl> panel;
    wxFrame* frame = nullptr;
};

std::unique_ptr<CProjectFile> english_to_chinese_project() {
    auto project = new_project_file(PROJECT_TRANSLATION, ENGLISH, CHINESE);
    project->source_language_support = get_language_support(ENGLISH);
    project->target_language_support = get_language_support(CHINESE);
    return project;
}

// The program's own wiring: the work panel from its factory with the real sentence editor looks up
// the unit it moves to, and the views it shows hand their picks to that editor.
TEST(WorkPanelLookupsWiringTest, TheWorkPanelLooksUpTheUnitItsEditorMovesTo) {
    const auto project = english_to_chinese_project();
    project->memory.add_record(1, "The old bridge crosses the river.", "旧桥横跨河流。", "");
    project->dictionary.edit([&](CDynamicDictionaryDatabase& edited) { return edited.add_word("bridge", "桥 [n.]", true, 0, false); });
    const auto file = testing::make_tagged_file(
        {{"Nothing here was ever translated before.", {}, 0}, {"The old bridge crosses the river.", {}, 1}});
    CShownWorkPanel shown(*project, *file);
    CTranslationWorkPanel& work = shown.work();
    CSentenceEditorView* view = shown.view();
    ASSERT_NE(view, nullptr);
    CTranslationMemoryView& matches = work.lower_area()->aux_panel().right_panel().memory_view();
    CTermPanel& terms = work.main_panel()->term_panel();
    view->select_and_edit(1);
    ASSERT_TRUE(testing::pump_until([&] { return matches.row_count() == 1 && terms.list().items().size() == 1; }));
    matches.apply_first_match();
    EXPECT_EQ(lookups_text_of(view->target_editor()), "旧桥横跨河流。");

    // Moving to a unit the memory knows nothing of clears the matches; stopping leaves them so.
    view->select_and_edit(0);
    ASSERT_TRUE(testing::pump_until([&] { return work.lookups()->sources().memory_search_finished(); }));
    shown.panel->stop_lookup();
    testing::pump_events();
    EXPECT_EQ(matches.row_count(), 0u);

    // The lookups go before the windows they fill.
    EXPECT_TRUE(shown.panel->destroy());
    EXPECT_EQ(work.lookups(), nullptr);
}

// Accepting every suggestion of the shown document stores them as commits, which the file's memory
// keeps, and shows the rows again with the open row's editor on its new translation.
TEST(WorkPanelLookupsWiringTest, AcceptingAllSuggestionsReloadsTheShownRows) {
    auto project = english_to_chinese_project();
    project->kind = PROJECT_REVISION;
    const auto file = testing::make_tagged_file({{"The bank opens at nine.", {}, 0},
                                                 {"The old bridge crosses the river.", {}, 1},
                                                 {"Nothing here.", {}, 2}});
    file->records[0].target = "银行九点开。";
    file->records[2].flags = RECORD_LOCKED;
    file->revisions = std::make_unique<REVISION_MAP>();
    (*file->revisions)[0] = {"", "银行九点开门。", {}};
    (*file->revisions)[1] = {"", "旧桥横跨河流。", {}};
    (*file->revisions)[2] = {"", "这里没有。", {}};
    CShownWorkPanel shown(*project, *file);
    CSentenceEditorView* view = shown.view();
    ASSERT_NE(view, nullptr);
    view->select_and_edit(0);
    testing::pump_events();
    ASSERT_EQ(lookups_text_of(view->target_editor()), "银行九点开。");

    ASSERT_TRUE(shown.panel->accept_all_suggestions(*file));
    EXPECT_EQ(file->records[0].target, "银行九点开门。");
    EXPECT_EQ(file->records[1].target, "旧桥横跨河流。");
    EXPECT_EQ(file->records[2].target, "");
    EXPECT_TRUE(file->modified);
    EXPECT_EQ(file->memory.records.size(), 2u);
    EXPECT_EQ(view->current_record_index(), 0);
    EXPECT_EQ(lookups_text_of(view->target_editor()), "银行九点开门。");
    // Leaving the row stores nothing older over it.
    view->select_and_edit(1);
    EXPECT_EQ(file->records[0].target, "银行九点开门。");
    // Nothing left to accept.
    EXPECT_FALSE(shown.panel->accept_all_suggestions(*file));
}

// The project view stops the panel's background work before the shown document changes or is
// deleted: a fill from memory still waiting for the lookups to stand still then never starts, so it
// neither reads a document that is gone nor writes into one shown later.
TEST(WorkPanelLookupsWiringTest, StoppingThePanelDropsAFillStillWaitingForTheLookups) {
    CHeldWordForms held("unit");
    const auto project = english_to_chinese_project();
    project->source_language_support = &held;
    std::vector<testing::TAGGED_UNIT> units;
    for (int i = 0; i < 40; ++i) {
        const std::string source = "Unit number " + std::to_string(i) + " of the long document.";
        project->memory.add_record(static_cast<std::uint32_t>(i + 1), source, "第" + std::to_string(i) + "句。", "");
        units.push_back({source, {}, static_cast<std::uint32_t>(i)});
    }
    const auto file = testing::make_tagged_file(units);
    CShownWorkPanel shown(*project, *file);
    CSentenceEditorView* view = shown.view();
    ASSERT_NE(view, nullptr);
    held.arm();
    view->select_and_edit(1);
    ASSERT_TRUE(testing::pump_until([&] { return held.reached(); }));
    view->fill_from_memory();
    // The translator clicks a folder in the tree, then the document again.
    shown.panel->end_edit();
    shown.panel->stop_lookup();
    shown.panel->deactivate();
    shown.panel->open_data_file(*file);
    shown.panel->activate();
    held.open();
    ASSERT_TRUE(testing::pump_until([&] { return shown.work().lookups()->sources().memory_search_finished(); }));
    testing::pump_events();
    EXPECT_EQ(testing::shown_progress_dialog(), nullptr);
    for (const CTranslationRecord& record : file->records) EXPECT_EQ(record.target, "") << record.source;
}

}  // namespace
}  // namespace qelt
