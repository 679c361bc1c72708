#include "wordtoolsview/phrase_dialog.h"

#include "base/tick_source.h"
#include "dictionary/project_dictionary.h"
#include "grid/wx_text.h"
#include "project/project_file.h"
#include "project/tm_database.h"
#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/gate.h"
#include "testing/glyph_check.h"
#include "testing/progress_window.h"
#include "testing/temp_dir.h"
#include "testing/ui.h"
#include "testing/window_steps.h"
#include "textcore/utf8.h"
#include "widgets/progress_dialog.h"
#include "wordtools/phrase_list.h"
#include "wordtools/word_list.h"
#include "wordtoolsview/phrase_list_view.h"
#include "wordtoolsview/phrase_match_view.h"
#include "../wordtools/dictionary_terms.h"
#include "word_tool_steps.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace qelt {
namespace {

using TEXTS = std::vector<std::string>;
using testing::click;
using testing::edit;
using testing::PAIRS;
using testing::send_dialog_key;

// "phrase/translation" of each row in the shown order, "+" before a checked one, "*" before a term.
TEXTS shown_rows(const CExtractPhraseListView& list) {
    TEXTS out;
    for (const CExtractPhraseResult* row : list.rows()) {
        std::string text = (row->flags & PHRASE_CHECKED) != 0 ? "+" : "";
        if ((row->flags & PHRASE_TERM_MARK) != 0) text += "*";
        out.push_back(text + row->source_text + "/" + row->target_text);
    }
    return out;
}

// The first row whose phrase is `phrase`; -1 when none is.
int row_of(const CExtractPhraseListView& list, std::string_view phrase) {
    const auto& rows = list.rows();
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const auto* row) { return row->source_text == phrase; });
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

// The RTF the upper grid paints for a cell of its first row.
std::string first_match_cell(CExtractPhraseMatchWordListView& matches, std::uint32_t column) {
    const std::optional<grid::CELL_VALUE> cell =
        matches.model().find_column(column)->data->get_value(matches.model().data_source(), 0, column);
    return cell ? std::string(cell->bytes) : std::string();
}

// Texts that hold "open the file" / "ouvrir le fichier" and "close the window" / "fermer la
// fenêtre" often enough for the engine, each beside words that recur less.
PAIRS office_pairs() {
    PAIRS pairs;
    const char* const others[][2] = {{"now", "maintenant"}, {"again", "encore"}, {"today", "aujourd'hui"},
                                     {"first", "d'abord"},  {"later", "plus tard"}};
    for (int i = 0; i < 12; ++i) {
        const auto& other = others[i % 5];
        pairs.emplace_back(std::string("open the file ") + other[0], std::string("ouvrir le fichier ") + other[1]);
        pairs.emplace_back(std::string("close the window ") + other[0], std::string("fermer la fenêtre ") + other[1]);
    }
    return pairs;
}

// An English project whose memory holds the pairs; the phrase window runs over the memory with the
// minimum frequency typed into its dialog, and `inside` acts in the window's loop, which it ends.
class PhraseDialogTest : public ::testing::Test {
protected:
    ~PhraseDialogTest() override { set_tick_source(nullptr); }

    void choose_frequency(std::string frequency) {
        script.press(wxID_OK, [=](wxDialog& shown) { edit(shown, ID_PHRASE_MIN_FREQUENCY).ChangeValue(frequency); });
    }

    bool run(std::string frequency, std::function<void(CExtractPhraseDialog&)> inside) {
        choose_frequency(std::move(frequency));
        script.then([inside = std::move(inside)](wxDialog& shown) {
            auto* window = dynamic_cast<CExtractPhraseDialog*>(&shown);
            if (window == nullptr) {
                ADD_FAILURE() << "no phrase window but " << shown.GetTitle().utf8_string();
                return static_cast<int>(wxID_CANCEL);
            }
            window->CallAfter([inside, window] { inside(*window); });
            return static_cast<int>(wxID_NONE);
        });
        return extract_phrases_for_tm(nullptr, *project, project->memory);
    }

    // Makes the row current the way a click does and waits until its sentence pairs are shown.
    void select_row(CExtractPhraseListView& list, int row) {
        list.model().set_current_row(row, false, true, true);
        const std::string phrase = list.rows()[static_cast<std::size_t>(row)]->source_text;
        ASSERT_TRUE(testing::pump_until([&] { return list.shown_request().source_text == phrase; }));
        testing::pump_events();
    }

    void click_cell(CExtractPhraseListView& list, int row, int position) {
        grid::GRID_RECT rect;
        ASSERT_TRUE(list.model().get_cell_rect(rect, static_cast<std::size_t>(row), position));
        testing::send_mouse(list.body(), wxEVT_LEFT_DOWN, rect.left + 3, rect.top + 3);
        testing::send_mouse(list.body(), wxEVT_LEFT_UP, rect.left + 3, rect.top + 3);
        testing::pump_events();
    }

    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    testing::CDialogScript script;
};

TEST_F(PhraseDialogTest, MinimumFrequencyOpensAtTenAndRefusesValuesOutsideItsRange) {
    struct Case {
        const char* typed;
        bool accepted;
    };
    const Case cases[] = {
        {"1", false}, {"100001", false}, {"", false}, {"99999999999", false}, {"2", true}, {"100000", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        script.asked.clear();
        std::string opened_with;
        script.then([&](wxDialog& shown) {
            shown.CallAfter([&] {
                opened_with = edit(shown, ID_PHRASE_MIN_FREQUENCY).GetValue().utf8_string();
                edit(shown, ID_PHRASE_MIN_FREQUENCY).ChangeValue(c.typed);
                click(*shown.FindWindow(wxID_OK));
                EXPECT_EQ(shown.IsShown(), !c.accepted);
                if (shown.IsShown()) shown.EndModal(wxID_CANCEL);
            });
            return wxID_NONE;
        });
        // The memory is empty: an accepted frequency leads to the message that there is nothing.
        EXPECT_FALSE(extract_phrases_for_tm(nullptr, *project, project->memory));
        EXPECT_EQ(opened_with, "10");
        EXPECT_EQ(script.asked.back(), c.accepted ? "短语提取|没有合适的条件的短语。" : "短语提取|不正确的词频。");
    }
    // A folder without documents says so after the frequency was chosen, never before; a cancelled
    // frequency ends the command without a word.
    CFolder empty_folder(u"empty");
    script.asked.clear();
    script.answer(wxID_CANCEL);
    EXPECT_FALSE(extract_phrases(nullptr, *project, empty_folder));
    EXPECT_EQ(script.asked, TEXTS{"短语提取|"});
    choose_frequency("10");
    EXPECT_FALSE(extract_phrases(nullptr, *project, empty_folder));
    EXPECT_EQ(script.asked.back(), "短语提取|没有合适的条件的短语。");
}

// A source whose first text is read only once the test lets it: the extraction waits at the gate.
class CHeldSource final : public CWordFreqDataSource {
public:
    CHeldSource(const CWordFreqDataSource& texts, testing::CGate& gate) : texts_(texts), gate_(gate) {}
    std::uint64_t get_record_count() const override { return texts_.get_record_count(); }
    std::string get_source_text(std::uint64_t index) const override {
        if (!passed_.exchange(true)) gate_.wait();
        return texts_.get_source_text(index);
    }
    std::string get_target_text(std::uint64_t index) const override { return texts_.get_target_text(index); }

private:
    const CWordFreqDataSource& texts_;
    testing::CGate& gate_;
    mutable std::atomic<bool> passed_ = false;
};

// The extraction waits at a gate: the progress window shows after 300 ms of the test's clock, and
// a confirmed cancel ends the command without a message and without the result window.
TEST_F(PhraseDialogTest, ACancelledExtractionShowsNothing) {
    CManualTickSource clock{1000};
    set_tick_source(&clock);
    testing::fill_memory(project->memory, office_pairs());
    const CDynamicTMDatabaseWordFreqDataSource texts(project->memory);
    testing::CGate gate;
    const CHeldSource held(texts, gate);
    testing::CWhen when;
    bool progress_shown = false;
    testing::interrupt_when_progress_shows(when, clock, script, [&] { gate.open(); }, progress_shown);
    EXPECT_FALSE(run_phrase_extraction(nullptr, *project, held, 2));
    EXPECT_TRUE(progress_shown);
    EXPECT_EQ(script.asked, TEXTS{"提示|确认中断当前操作？"});
}

TEST_F(PhraseDialogTest, NoPairAboveTheMinimumFrequencyShowsTheMessageAndNoWindow) {
    testing::fill_memory(project->memory, office_pairs());
    choose_frequency("1000");
    EXPECT_FALSE(extract_phrases_for_tm(nullptr, *project, project->memory));
    EXPECT_EQ(script.asked, (TEXTS{"短语提取|", "短语提取|没有合适的条件的短语。"}));
}

// The catalogue in the memory at the default frequency: the pairs in the engine's order, the
// sentence pairs of one with both spans in bold, check boxes and a term mark, which reach the
// dictionary only when the window closes.
TEST_F(PhraseDialogTest, CataloguePairsAreCheckedMarkedAndKeptWhenTheWindowCloses) {
    testing::fill_memory(project->memory, testing::catalogue_pairs());
    const bool changed = run("10", [&](CExtractPhraseDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle().utf8_string(), "短语提取");
        EXPECT_EQ(testing::control_labels(dialog, {ID_PHRASE_CLEAR, wxID_OK}), (TEXTS{"清除(&C)", "确定(&O)"}));
        CExtractPhraseListView& list = dialog.list();
        ASSERT_GE(list.rows().size(), 3u);
        EXPECT_TRUE(std::is_sorted(list.rows().begin(), list.rows().end(),
                                   [](const auto* a, const auto* b) { return a->score > b->score; }))
            << "the best scores first";
        const int unable = row_of(list, "Unable to");
        const int packages = row_of(list, "packages");
        const int server = row_of(list, "server");
        ASSERT_TRUE(unable >= 0 && packages >= 0 && server >= 0);

        select_row(list, unable);
        ASSERT_FALSE(dialog.matches().matches().empty());
        EXPECT_NE(first_match_cell(dialog.matches(), MATCH_COLUMN_SOURCE).find("\\b Unable to"), std::string::npos);
        EXPECT_NE(first_match_cell(dialog.matches(), MATCH_COLUMN_TARGET).find("\\b 无法"), std::string::npos);

        // A click on a check box checks its pair, a second click unchecks it; a click on a phrase
        // checks nothing.
        for (const int row : {unable, packages, packages}) click_cell(list, row, 0);
        click_cell(list, server, 2);
        EXPECT_EQ(list.rows()[unable]->flags, PHRASE_CHECKED);
        EXPECT_EQ(list.rows()[packages]->flags, 0u);
        EXPECT_EQ(list.rows()[server]->flags, 0u);

        list.model().set_current_row(unable, false, true, true);
        testing::send_key(list.body(), WXK_F5);
        testing::send_key(list.body(), WXK_F5, false, true);
        EXPECT_EQ(list.rows()[unable]->flags, PHRASE_CHECKED | PHRASE_TERM_MARK) << "Ctrl+F5 leaves the mark";
        EXPECT_TRUE(project->dictionary.snapshot()->entries.empty()) << "nothing reaches the dictionary before closing";
        testing::picture_and_escape(dialog, list.body(), "phrase_extraction");
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(project->dictionary.snapshot()->entries.size(), 1u);
    EXPECT_EQ(terms_of(*project->dictionary.snapshot(), "Unable to", "无法"), std::vector<bool>{true});
    EXPECT_TRUE(project->modified);
}

// Sorting, corrections that the upper grid follows, "清除", and the close box keeping the checks.
TEST_F(PhraseDialogTest, CorrectionsSortingAndClearingOverEnglishAndFrench) {
    project = new_project_file(PROJECT_TRANSLATION, 2, 7);
    testing::fill_memory(project->memory, office_pairs());
    const bool changed = run("3", [&](CExtractPhraseDialog& dialog) {
        CExtractPhraseListView& list = dialog.list();
        ASSERT_TRUE(list.sort_by(PHRASE_COLUMN_PHRASE));
        ASSERT_EQ(shown_rows(list), (TEXTS{"close the window/fermer la fenêtre", "open the/ouvrir le fichier",
                                           "open the file/ouvrir le fichier"}));
        EXPECT_FALSE(list.sort_by(PHRASE_COLUMN_NUMBER));
        click_cell(list, 2, 0);
        click_cell(list, 1, 0);
        for (int again = 0; again < 2; ++again) {
            ASSERT_TRUE(list.sort_by(PHRASE_COLUMN_CHECK));
            EXPECT_EQ(shown_rows(list), (TEXTS{"+open the/ouvrir le fichier", "+open the file/ouvrir le fichier",
                                               "close the window/fermer la fenêtre"}));
            EXPECT_EQ(list.model().current_row(), 0);
        }
        EXPECT_EQ(list.model().get_cell_display_text(*list.model().find_column(PHRASE_COLUMN_NUMBER), 0),
                  std::optional<std::u16string>(u"1"));

        // A corrected phrase loses the term mark, and the grid above lists the sentences holding it.
        select_row(list, 0);
        testing::send_key(list.body(), WXK_F5);
        testing::type_into_cell(list, 2, u" the file ");
        EXPECT_EQ(shown_rows(list)[0], "+the file/ouvrir le fichier");
        ASSERT_TRUE(testing::pump_until([&] { return list.shown_request().source_text == "the file"; }));
        testing::pump_events();
        // The memory keeps each of the five different pairs holding it once.
        EXPECT_EQ(dialog.matches().matches().size(), 5u);
        EXPECT_NE(first_match_cell(dialog.matches(), MATCH_COLUMN_SOURCE).find("open \\b the file\\b0 "),
                  std::string::npos);
        // Spaces around the same text change nothing: the mark stays.
        list.model().set_current_row(0, false, true, true);
        testing::send_key(list.body(), WXK_F5);
        testing::type_into_cell(list, 3, u"  ouvrir le fichier\t");
        EXPECT_EQ(shown_rows(list)[0], "+*the file/ouvrir le fichier");
        // An emptied translation is taken and matches nothing.
        list.model().set_current_row(1, false, true, true);
        testing::type_into_cell(list, 3, u"  ");
        EXPECT_EQ(shown_rows(list)[1], "+open the file/");
        // Enter went on to the next row; back on this one, its search finds nothing.
        list.model().set_current_row(1, false, true, true);
        ASSERT_TRUE(testing::pump_until([&] {
            return list.shown_request().source_text == "open the file" && list.shown_request().target_text.empty();
        }));
        testing::pump_events();
        EXPECT_TRUE(dialog.matches().matches().empty());

        for (const int answer : {wxID_NO, wxID_CANCEL}) {
            script.answer(answer);
            click(*dialog.FindWindow(ID_PHRASE_CLEAR));
            EXPECT_EQ(shown_rows(list)[0], "+*the file/ouvrir le fichier");
        }
        script.answer(wxID_YES);
        click(*dialog.FindWindow(ID_PHRASE_CLEAR));
        EXPECT_EQ(shown_rows(list), (TEXTS{"*the file/ouvrir le fichier", "open the file/",
                                           "close the window/fermer la fenêtre"}));
        click_cell(list, 0, 0);
        click_cell(list, 1, 0);
        dialog.Close();
    });
    EXPECT_TRUE(changed);
    // The pair without a translation is left out.
    EXPECT_EQ(project->dictionary.snapshot()->entries.size(), 1u);
    EXPECT_EQ(terms_of(*project->dictionary.snapshot(), "the file", "ouvrir le fichier"), std::vector<bool>{true});
    EXPECT_EQ(std::count(script.asked.begin(), script.asked.end(), "短语提取|取消所有选择状态?"), 3);
}

// Enter confirms the minimum frequency, and the window opens; Escape closes its dialog, and nothing
// opens. The keys go through the display, as the user presses them.
TEST_F(PhraseDialogTest, EnterConfirmsTheFrequencyAndEscapeClosesItsDialog) {
    testing::fill_memory(project->memory, office_pairs());
    struct Case {
        int key;
        bool window_opened;
    };
    for (const Case& c : {Case{WXK_RETURN, true}, Case{WXK_ESCAPE, false}}) {
        SCOPED_TRACE(c.key);
        bool ended = false;
        bool window_opened = false;
        testing::press_in_next_dialog(script, c.key, ID_PHRASE_MIN_FREQUENCY, ended, [](wxDialog& shown) {
            edit(shown, ID_PHRASE_MIN_FREQUENCY).ChangeValue("3");
        });
        script.then([&](wxDialog& shown) {
            window_opened = dynamic_cast<CExtractPhraseDialog*>(&shown) != nullptr;
            return static_cast<int>(wxID_CANCEL);
        });
        EXPECT_FALSE(extract_phrases_for_tm(nullptr, *project, project->memory));
        EXPECT_TRUE(ended);
        EXPECT_EQ(window_opened, c.window_opened);
    }
}

// Escape in a cell being typed into gives the typing up and leaves the window open (the toolkit's
// own Escape would press the window's OK button, keeping the typing); the next Escape closes the
// window. The keys go through the display.
TEST_F(PhraseDialogTest, EscapeGivesUpTypingFirstAndThenClosesTheWindow) {
    project = new_project_file(PROJECT_TRANSLATION, 2, 7);
    testing::fill_memory(project->memory, office_pairs());
    const bool changed = run("3", [&](CExtractPhraseDialog& dialog) {
        CExtractPhraseListView& list = dialog.list();
        select_row(list, 0);
        const TEXTS before = shown_rows(list);
        const wxString phrase = wxString::FromUTF8(list.rows()[0]->source_text);
        wxTextCtrl* editor = testing::type_without_keeping(list, 2, u"typed");
        if (editor == nullptr) {
            ADD_FAILURE() << "no cell editor opened";
            dialog.EndModal(wxID_CANCEL);
            return;
        }
        EXPECT_TRUE(testing::press_through_display(dialog, *editor, WXK_ESCAPE, wxMOD_NONE, [&] {
            return !dialog.IsModal() || editor->GetValue() == phrase;
        }));
        EXPECT_TRUE(dialog.IsModal()) << "Escape while typing closed the window";
        if (!dialog.IsModal()) return;
        EXPECT_EQ(shown_rows(list), before);
        EXPECT_TRUE(testing::press_through_display(dialog, list.body(), WXK_ESCAPE, wxMOD_NONE,
                                                   [&] { return !dialog.IsModal(); }))
            << "Escape after the typing was given up left the window open";
        if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_FALSE(changed);
}

TEST_F(PhraseDialogTest, EveryWayOutWithNothingCheckedLeavesTheDictionaryAlone) {
    testing::fill_memory(project->memory, office_pairs());
    const std::function<void(CExtractPhraseDialog&)> ways_out[] = {
        [](CExtractPhraseDialog& dialog) { click(*dialog.FindWindow(wxID_OK)); },
        [](CExtractPhraseDialog& dialog) { send_dialog_key(dialog, dialog.list().body(), WXK_ESCAPE); },
        [](CExtractPhraseDialog& dialog) { dialog.Close(); },
    };
    for (const auto& way_out : ways_out) {
        EXPECT_FALSE(run("3", way_out));
        EXPECT_TRUE(project->dictionary.snapshot()->entries.empty());
    }
}

}  // namespace
}  // namespace qelt
