/*
 * Runs the word-frequency window modally over a small translation memory, a folder or a Word
 * document, and checks its word list, the sentence grid, the two parameter dialogs, the hot-word
 * list and what reaches the project's dictionary. A test fills the project, then passes a callback
 * that acts from within the window's own event loop and has to end that loop. Answers to nested
 * dialogs go into a shared script before the click that opens them, because such a click returns
 * after the nested dialog has closed. Sentences arrive asynchronously, so tests pump events until
 * the list reports the word whose sentences it shows. Long tasks are held at a gate, and in one
 * test a hand-driven clock decides when the progress window appears.
 */
#include "wordtoolsview/word_freq_dialog.h"

#include "base/tick_source.h"
#include "dictionary/project_dictionary.h"
#include "formats/word/docx_format_processor.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "project/tm_database.h"
#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/display_keys.h"
#include "testing/gate.h"
#include "testing/glyph_check.h"
#include "testing/progress_window.h"
#include "testing/temp_dir.h"
#include "testing/ui.h"
#include "testing/window_steps.h"
#include "text/language_support.h"
#include "grid/wx_text.h"
#include "textcore/utf8.h"
#include "widgets/progress_dialog.h"
#include "wordtools/word_list.h"
#include "wordtoolsview/hot_word_dialog.h"
#include "wordtoolsview/word_list_view.h"
#include "wordtoolsview/word_match_view.h"
#include "word_tool_steps.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dataview.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <span>
#include <string>
#include <vector>

namespace qelt {
namespace {

using TEXTS = std::vector<std::string>;
using testing::catalogue_pairs;
using testing::click;
using testing::edit;
using testing::PAIRS;
using testing::send_dialog_key;

// Goes through rows(), which holds record indexes in display order, so a comparison with the
// result also checks the sorting. Indexing records() directly would ignore it.
TEXTS words(const CWordListView& list) {
    TEXTS out;
    for (const std::size_t row : list.rows()) out.push_back(list.records()[row].word);
    return out;
}

// An English-to-Chinese project whose memory holds the pairs; the window runs over the memory and
// `inside` acts in its loop, which it must end.
class WordFreqDialogTest : public ::testing::Test {
protected:
    // One test installs a clock that is a local variable of its body. Resetting the source here
    // keeps that pointer from reaching the next test, also when a failed assertion leaves the body
    // early.
    ~WordFreqDialogTest() override { set_tick_source(nullptr); }

    void fill_memory(const PAIRS& pairs) { testing::fill_memory(project->memory, pairs); }

    // Over the document or folder when one is given.
    bool run(std::function<void(CWordFreqDialog&)> inside, const CBaseFile* item = nullptr) {
        // The script step must return before the window's loop can run, so it merely posts the
        // callback and answers wxID_NONE, which leaves the window open. The callback has to end
        // the window itself, or the show call below never returns.
        script.then([inside = std::move(inside)](wxDialog& shown) {
            // The callback is copied into the posted call because the step has returned by the
            // time it runs. The cast is to a reference, so a different dialog turning up here
            // throws instead of being used as the wrong type.
            shown.CallAfter([inside, &shown] { inside(dynamic_cast<CWordFreqDialog&>(shown)); });
            return wxID_NONE;
        });
        if (item != nullptr) return show_word_frequency(nullptr, *project, *item);
        return show_word_frequency_for_tm(nullptr, *project, project->memory);
    }

    // "提取词语" with the parameters typed into its dialog.
    void extract(CWordFreqDialog& dialog, const char* frequency = "3", const char* length = "2") {
        // Queued before the click, since the click opens the parameter dialog modally and comes
        // back once that dialog is closed. A step queued afterwards would be too late to answer
        // it.
        script.press(wxID_OK, [=](wxDialog& parameters) {
            edit(parameters, ID_COUNT_MIN_FREQUENCY).ChangeValue(frequency);
            edit(parameters, ID_COUNT_MIN_LENGTH).ChangeValue(length);
        });
        click(*dialog.FindWindow(ID_WORD_FREQ_EXTRACT));
    }

    // "加入词语" with a typed word.
    void add_word(CWordFreqDialog& dialog, const char* word, bool ignore_case = false, bool inflected = true) {
        testing::add_listed_word(script, dialog, word, ignore_case, inflected);
    }

    // Makes the row current the way a click does and waits until its sentences are shown.
    void select_row(CWordListView& list, int row) {
        // The row is a display position, not a record index; the next line maps it through rows()
        // to find the word to wait for.
        list.model().set_current_row(row, false, true, true);
        const std::string word = list.records()[list.rows()[row]].word;
        // A failed assertion returns from this helper alone, so the calling test goes on and may
        // report further failures that follow from this one.
        ASSERT_TRUE(testing::pump_until([&] { return list.shown_request().word == word; }));
        // Handles what is still queued once the request names the word, so that callers read the
        // grids in a settled state.
        testing::pump_events();
    }

    // Language 2 is the source side and 1 the target. The Word document test asks for language
    // support 2 as well, so its sentences are read in the project's source language.
    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    // Answers queued here are consumed in order by the dialogs that open, and messages shown are
    // recorded in asked as "title|text".
    testing::CDialogScript script;
};

// Calls the show functions directly instead of through run, which would queue a step for a window
// that never opens. An empty folder and an empty memory are each refused with the same message and
// a false result.
TEST_F(WordFreqDialogTest, NothingToCountOpensNoWindow) {
    CFolder empty_folder(u"empty");
    EXPECT_FALSE(show_word_frequency(nullptr, *project, empty_folder));
    EXPECT_FALSE(show_word_frequency_for_tm(nullptr, *project, project->memory));
    EXPECT_EQ(script.asked, (TEXTS{"词频统计|没有可用的数据。", "词频统计|没有可用的数据。"}));
}

// The catalogue in the memory: a count, a word's sentences with the word in bold, a typed
// translation and a term mark, which reach the dictionary when the window closes.
TEST_F(WordFreqDialogTest, CountsTheCatalogueAndKeepsTranslationsAndTermsWhenClosing) {
    fill_memory(catalogue_pairs());
    const bool changed = run([&](CWordFreqDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle().utf8_string(), "词频统计");
        EXPECT_EQ(testing::control_labels(dialog, {ID_WORD_FREQ_CLEAR, ID_WORD_FREQ_HOT_WORDS, ID_WORD_FREQ_ADD_WORD,
                                                   ID_WORD_FREQ_EXTRACT}),
                  (TEXTS{"清除(&C)", "热点词汇(&H)", "加入词语(&A)", "提取词语(&E)"}));
        // Before a count there is no record to clear and no word to look up, so both buttons start
        // disabled; the count below must enable them.
        EXPECT_FALSE(dialog.FindWindow(ID_WORD_FREQ_HOT_WORDS)->IsEnabled());
        EXPECT_FALSE(dialog.FindWindow(ID_WORD_FREQ_CLEAR)->IsEnabled());
        extract(dialog);
        CWordListView& list = dialog.list();
        ASSERT_GT(list.records().size(), 10u);
        EXPECT_TRUE(dialog.FindWindow(ID_WORD_FREQ_HOT_WORDS)->IsEnabled());
        EXPECT_TRUE(dialog.FindWindow(ID_WORD_FREQ_CLEAR)->IsEnabled());
        EXPECT_EQ(list.model().current_row(), 0);

        ASSERT_TRUE(list.sort_by(WORD_COLUMN_FREQUENCY));
        // The most frequent words of letters only, after the first row.
        const auto letters = [](const std::string& word) {
            // Spaces are let through so that word sequences qualify too. The cast matters because
            // isalpha is undefined for negative values, which UTF-8 bytes can be where char is
            // signed.
            return std::all_of(word.begin(), word.end(),
                               [](char c) { return c == ' ' || std::isalpha(static_cast<unsigned char>(c)); });
        };
        // The search stops while row + 1 is still a valid position, because the test goes on to
        // translate the row after the chosen one.
        std::size_t row = 1;
        while (row + 1 < list.rows().size() && !letters(list.records()[list.rows()[row]].word)) ++row;
        ASSERT_LT(row + 1, list.rows().size());
        // A copy, so the expected word and frequency do not depend on what later happens to the
        // list.
        const WORD_FREQ_RECORD top = list.records()[list.rows()[row]];
        select_row(list, static_cast<int>(row));
        const std::vector<CSourceMatchSegmentInfo>& matches = dialog.matches().matches();
        // The grid below must list as many matches as the count reported, which ties the separate
        // search for sentences to the frequency shown above.
        ASSERT_EQ(matches.size(), top.frequency) << top.word;
        // Every sentence holds the word at its match, which the cell shows in bold.
        const CDynamicTMDatabaseWordFreqDataSource texts(project->memory);
        for (const CSourceMatchSegmentInfo& match : matches) {
            // Match offsets and lengths count UTF-16 units, while the memory and the word list
            // hold UTF-8. The sentence is therefore widened before it is cut, and the piece is
            // converted back for the comparison.
            const std::u16string sentence = utf8_to_wide_replacing(texts.get_source_text(match.row));
            EXPECT_EQ(wide_to_utf8(sentence.substr(match.offset, match.length)), top.word);
        }
        // Reads the raw value through the column's data object, because the bold switch is part of
        // the cell's bytes and the check looks for it directly before the word.
        const std::optional<grid::CELL_VALUE> cell =
            dialog.matches().model().find_column(MATCH_COLUMN_SOURCE)->data->get_value(
                dialog.matches().model().data_source(), 0, MATCH_COLUMN_SOURCE);
        ASSERT_TRUE(cell.has_value());
        EXPECT_NE(std::string(cell->bytes).find("\\b " + top.word), std::string::npos);

        // The blanks around the text are typed on purpose: the record must hold the trimmed
        // translation.
        testing::type_into_cell(list, 2, u"  顶部 ");
        EXPECT_EQ(list.records()[list.rows()[row]].translation, "顶部");
        select_row(list, static_cast<int>(row) + 1);
        testing::type_into_cell(list, 2, u"第二");
        // Enter moved on to the next row.
        list.model().set_current_row(static_cast<int>(row) + 1, false, true, true);
        testing::send_key(list.body(), WXK_F5);
        // An exact comparison of the flags: a counted word carries none of its own, so the term
        // mark must be the only bit set after F5.
        EXPECT_EQ(list.records()[list.rows()[row + 1]].flags, WORD_TERM_MARK);
        testing::send_key(list.body(), WXK_F5, false, true);
        EXPECT_EQ(list.records()[list.rows()[row + 1]].flags, WORD_TERM_MARK)
            << "Ctrl+F5 leaves the mark";
        EXPECT_TRUE(project->dictionary.snapshot()->entries.empty()) << "nothing reaches the dictionary before closing";
        // Takes the picture and then closes the window with Escape, the close that hands the
        // translations to the dictionary.
        testing::picture_and_escape(dialog, list.body(), "word_frequency");
    });
    EXPECT_TRUE(changed);
    // Two rows were given translations. The term mark sits on the second of them, so it adds no
    // third entry.
    EXPECT_EQ(project->dictionary.snapshot()->entries.size(), 2u);
    EXPECT_TRUE(project->modified);
}

// A Word document of the fixtures as its processor reads it: the count finds the word sequences
// its sentences repeat, and a sequence's sentences show it in bold.
TEST_F(WordFreqDialogTest, CountsTheSentencesOfAWordDocument) {
    // The document is a local object that is never added to the project; its address is passed to
    // run, so it has to outlive the window.
    CDataFile document(u"pydocx-sentences.docx");
    CDocxFormatProcessor processor(get_language_support(2));
    std::uint32_t options = 0;
    // An empty string means the file was opened. Without this check an unreadable file would show
    // up later as a puzzling empty count.
    ASSERT_EQ(processor.open_file(testing::test_data_dir() / "office" / "word" / "pydocx-sentences.docx", options), "");
    processor.get_segments(document.records);
    // "Sentence number 3 of the document." to "… 40 …", among the document's other sentences.
    run([&](CWordFreqDialog& dialog) {
        extract(dialog, "3", "2");
        CWordListView& list = dialog.list();
        const TEXTS counted = words(list);
        const auto found = std::find(counted.begin(), counted.end(), "of the document.");
        ASSERT_NE(found, counted.end()) << ::testing::PrintToString(counted);
        // The words were collected in display order, so a position in that vector is also the grid
        // row that select_row expects.
        const int row = static_cast<int>(found - counted.begin());
        // The numbered sentences run from 3 to 40, which makes 40 - 3 + 1 = 38 occurrences of
        // their common ending.
        EXPECT_EQ(list.records()[list.rows()[static_cast<std::size_t>(row)]].frequency, 38u);
        EXPECT_NE(std::find(counted.begin(), counted.end(), "Sentence number"), counted.end());
        select_row(list, row);
        ASSERT_EQ(dialog.matches().matches().size(), 38u);
        const std::optional<grid::CELL_VALUE> cell =
            dialog.matches().model().find_column(MATCH_COLUMN_SOURCE)->data->get_value(
                dialog.matches().model().data_source(), 0, MATCH_COLUMN_SOURCE);
        ASSERT_TRUE(cell.has_value());
        EXPECT_NE(std::string(cell->bytes).find("\\b of the document."), std::string::npos) << cell->bytes;
        // Also ends the window's loop, so it comes last in the callbacks that do not close the
        // window in another way.
        dialog.save_translations();
    }, &document);
}

TEST_F(WordFreqDialogTest, HeaderClicksSortAndTheNumberColumnStaysInPlace) {
    // beta occurs 2 + 1 + 1 = 4 times, alpha and gamma twice each. With a minimum of 2 the three
    // words stay listed, and alpha and gamma give the frequency sort a tie.
    fill_memory({{"beta beta alpha", "乙"}, {"alpha gamma beta", "甲"}, {"gamma beta", "丙"}});
    run([&](CWordFreqDialog& dialog) {
        extract(dialog, "2", "1");
        CWordListView& list = dialog.list();
        struct Case {
            std::uint32_t column;
            bool sorts;
            TEXTS expected;
        };
        // The cases build on each other. Sorting by frequency follows the sort by word and shows
        // the tied alpha and gamma alphabetically, and the number column must then leave exactly
        // that order in place.
        const Case cases[] = {
            {WORD_COLUMN_WORD, true, {"alpha", "beta", "gamma"}},
            {WORD_COLUMN_FREQUENCY, true, {"beta", "alpha", "gamma"}},
            {WORD_COLUMN_NUMBER, false, {"beta", "alpha", "gamma"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.column);
            // Starts from the last row, so that finding row 0 current afterwards proves that the
            // sort moved it there.
            list.model().set_current_row(2, false, true, true);
            EXPECT_EQ(list.sort_by(c.column), c.sorts);
            EXPECT_EQ(words(list), c.expected);
            if (c.sorts) {
                EXPECT_EQ(list.model().current_row(), 0);
            }
        }
        // Numbers count from one and go by position: the first row reads 1 after the sorts.
        EXPECT_EQ(list.model().get_cell_display_text(*list.model().find_column(WORD_COLUMN_NUMBER), 0),
                  std::optional<std::u16string>(u"1"));
        dialog.save_translations();
    });
}

TEST_F(WordFreqDialogTest, AddedWordIsTheLastRowEvenInASortedList) {
    // gamma occurs once and falls below the minimum of 2, so the count lists alpha and beta. The
    // capitalised Alpha is there for the search that ignores case further down.
    fill_memory({{"beta beta alpha", "乙"}, {"alpha gamma beta", "甲"}, {"Alpha", "甲"}});
    run([&](CWordFreqDialog& dialog) {
        extract(dialog, "2", "1");
        CWordListView& list = dialog.list();
        list.sort_by(WORD_COLUMN_WORD);
        add_word(dialog, "  zeta  ");
        // alpha is already listed by the count, yet it is added again as a row of its own. Two
        // counted words, zeta and this one make the four rows.
        add_word(dialog, "alpha", true, false);
        ASSERT_EQ(list.rows().size(), 4u);
        // The typed blanks are trimmed, and a word that occurs nowhere is still listed, with
        // frequency 0. The fields are word, translation, frequency and flags.
        EXPECT_EQ(list.records()[list.rows()[2]], (WORD_FREQ_RECORD{"zeta", "", 0, WORD_INFLECTED_FORMS}));
        // Ignoring case finds alpha in the first two sentences and Alpha in the third, hence 3. In
        // a sorted list this row would belong before beta, but an added word stays at the end.
        EXPECT_EQ(list.records()[list.rows()[3]], (WORD_FREQ_RECORD{"alpha", "", 3, WORD_IGNORE_CASE}));
        EXPECT_EQ(list.model().current_row(), 3);
        dialog.save_translations();
    });
}

// Escape in a cell being typed into gives the typing up and leaves the window open; an editor that
// holds no typing (given up, or kept with Enter on the last row, where the editor stays) lets
// Escape close the window, which keeps the translation.
TEST_F(WordFreqDialogTest, EscapeGivesUpTypingFirstAndThenClosesTheWindow) {
    fill_memory({{"beta beta alpha", "乙"}, {"alpha gamma beta", "甲"}});
    const bool changed = run([&](CWordFreqDialog& dialog) {
        add_word(dialog, "alpha");
        CWordListView& list = dialog.list();
        wxTextCtrl* editor = testing::type_without_keeping(list, 2, u"未完");
        // A missing editor is recorded as a failure without returning, so control still reaches
        // the EndModal below and the window does not stay open.
        if (editor != nullptr) {
            send_dialog_key(dialog, list.body(), WXK_ESCAPE);
            EXPECT_TRUE(dialog.IsModal()) << "Escape while typing closed the window";
            // This Escape goes to the editor itself and empties it back to the loaded text. The
            // earlier one went through the dialog, which must not close while there is typing to
            // lose.
            testing::send_key(*editor, WXK_ESCAPE);
            EXPECT_EQ(editor->GetValue(), wxString());
            send_dialog_key(dialog, list.body(), WXK_ESCAPE);
            EXPECT_FALSE(dialog.IsModal()) << "Escape after the typing was given up left the window open";
        } else {
            ADD_FAILURE() << "no cell editor opened";
        }
        EXPECT_EQ(list.records()[0].translation, "");
        // EndModal may be called only on a dialog that is still modal, and the Escape above has
        // normally closed it already.
        if (!dialog.IsModal()) return;
        dialog.EndModal(wxID_CANCEL);
    });
    // The typing was given up, so the added word has no translation and closing has nothing to
    // store.
    EXPECT_FALSE(changed);

    const bool kept = run([&](CWordFreqDialog& dialog) {
        add_word(dialog, "alpha");
        CWordListView& list = dialog.list();
        testing::type_into_cell(list, 2, u"甲");
        EXPECT_NE(list.editor_model().open_editor(), nullptr) << "the editor stays on the only row";
        send_dialog_key(dialog, list.body(), WXK_ESCAPE);
        if (!dialog.IsModal()) return;
        ADD_FAILURE() << "Escape after Enter left the window open";
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_TRUE(kept);
    EXPECT_EQ(project->dictionary.snapshot()->entries.size(), 1u);
}

// Typing in a cell is undone a step at a time with Ctrl+Z and done again with Ctrl+Y and
// Ctrl+Shift+Z; a character typed over the loaded text is one step, and so is Escape's giving the
// typing up. The keys go through the display, as the user types them.
TEST_F(WordFreqDialogTest, CtrlZUndoesTypingInACell) {
    fill_memory({{"beta beta alpha", "乙"}, {"alpha gamma beta", "甲"}});
    const bool changed = run([&](CWordFreqDialog& dialog) {
        add_word(dialog, "alpha");
        CWordListView& list = dialog.list();
        // Gives the cell a text to load, so that undoing the typing has something visible to
        // return to.
        list.set_current_translation("旧");
        wxTextCtrl* editor = testing::open_cell_editor(list, 2);
        if (editor == nullptr) {
            ADD_FAILURE() << "no cell editor opened";
            dialog.EndModal(wxID_CANCEL);
            return;
        }
        struct Step {
            int key;
            int modifiers;
            const char* shown;
        };
        // Typing a replaces the selected 旧, and b makes ab. Two undos lead through a back to 旧,
        // and the two redo keys bring back a and then ab. Escape restores the loaded 旧, and one
        // more undo takes that back, leaving ab for Enter to keep.
        const Step steps[] = {
            {'a', wxMOD_NONE, "a"},
            {'b', wxMOD_NONE, "ab"},
            {'z', wxMOD_CONTROL, "a"},
            {'z', wxMOD_CONTROL, "旧"},
            {'y', wxMOD_CONTROL, "a"},
            {'z', wxMOD_CONTROL | wxMOD_SHIFT, "ab"},
            {WXK_ESCAPE, wxMOD_NONE, "旧"},
            {'z', wxMOD_CONTROL, "ab"},
        };
        // The first key also gives the editor the focus, which selects its text. The others go to
        // it where the focus stays, each once the window is active again (another test's window
        // may have taken the input away): giving the focus anew would select the text again.
        EXPECT_TRUE(testing::press_through_display(dialog, *editor, steps[0].key, steps[0].modifiers, [&] {
            return editor->GetValue().utf8_string() == steps[0].shown;
        }));
        wxUIActionSimulator keyboard;
        const auto press = [&](int key, int modifiers) {
            // The simulated key goes to whichever window has the input, so the dialog is raised
            // and must be active before the key is sent.
            dialog.Raise();
            EXPECT_TRUE(testing::pump_until([&] { return dialog.IsActive(); }, std::chrono::seconds(5)));
            keyboard.Char(key, modifiers);
        };
        // The first step was already sent above, together with the focus, so the loop begins at
        // the second.
        for (const Step& step : std::span(steps).subspan(1)) {
            SCOPED_TRACE(step.shown);
            press(step.key, step.modifiers);
            EXPECT_TRUE(testing::pump_until([&] { return editor->GetValue().utf8_string() == step.shown; }))
                << "the cell shows " << editor->GetValue().utf8_string();
            // If a key closed the window by mistake, sending more keys would reach something else,
            // and the loop has already ended.
            if (!dialog.IsModal()) return;
            if (std::string_view(step.shown) == "旧") {
                // 旧 is shown twice. After the second Ctrl+Z nothing may be left to undo, which
                // shows that replacing the text took one step; after Escape there must be
                // something to undo, since giving up is a step itself.
                EXPECT_EQ(editor->CanUndo(), step.key == WXK_ESCAPE) << "the typed-over text is one step";
            }
        }
        press(WXK_RETURN, wxMOD_NONE);
        EXPECT_TRUE(testing::pump_until([&] { return list.records()[0].translation == "ab"; }));
        EXPECT_TRUE(
            testing::press_through_display(dialog, list.body(), WXK_ESCAPE, wxMOD_NONE, [&] { return !dialog.IsModal(); }))
            << "Escape after Enter left the window open";
        if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_TRUE(changed);
    const auto dictionary = project->dictionary.snapshot();
    ASSERT_EQ(dictionary->entries.size(), 1u);
    EXPECT_EQ(dictionary->entries[0].translation_text(), "ab");
}

// Enter confirms the two parameter dialogs wherever the focus is in them (on a check box too, which
// GTK alone would toggle), and Escape closes them; the keys go through the display.
TEST_F(WordFreqDialogTest, EnterConfirmsAndEscapeClosesTheParameterDialogs) {
    struct Case {
        const char* name;
        int button;  // of the window, opening the dialog
        int focus;   // in the dialog
        int key;
        bool confirmed;
    };
    const Case cases[] = {
        {"count, Enter in a field", ID_WORD_FREQ_EXTRACT, ID_COUNT_MIN_FREQUENCY, WXK_RETURN, true},
        {"count, Enter on a check box", ID_WORD_FREQ_EXTRACT, ID_COUNT_COLLOCATIONS, WXK_RETURN, true},
        {"count, Escape", ID_WORD_FREQ_EXTRACT, ID_COUNT_MIN_FREQUENCY, WXK_ESCAPE, false},
        {"added word, Enter in the field", ID_WORD_FREQ_ADD_WORD, ID_ADD_WORD_TEXT, WXK_RETURN, true},
        {"added word, Enter on a check box", ID_WORD_FREQ_ADD_WORD, ID_ADD_WORD_IGNORE_CASE, WXK_RETURN, true},
        {"added word, Escape", ID_WORD_FREQ_ADD_WORD, ID_ADD_WORD_TEXT, WXK_ESCAPE, false},
    };
    fill_memory(catalogue_pairs());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ended = false;
        bool toggled = false;
        run([&](CWordFreqDialog& dialog) {
            testing::press_in_next_dialog(script, c.key, c.focus, ended, [&toggled](wxDialog& shown) {
                // Notes a toggle of any check box in the dialog. Skip passes the event on, so that
                // the dialog's own handling is not cut off by the observer.
                shown.Bind(wxEVT_CHECKBOX, [&toggled](wxCommandEvent& event) {
                    toggled = true;
                    event.Skip();
                });
                // The field exists only in the dialog for adding a word, where an empty word would
                // be refused. The word is typed for the Escape case too, so an empty list there
                // shows that Escape discarded it.
                if (shown.FindWindow(ID_ADD_WORD_TEXT) != nullptr) edit(shown, ID_ADD_WORD_TEXT).ChangeValue("package");
            });
            click(*dialog.FindWindow(c.button));
            const TEXTS listed = words(dialog.list());
            // A closed dialog must leave the list empty, a confirmed word must be its single
            // entry, and a confirmed count must find something in the catalogue.
            if (!c.confirmed) EXPECT_EQ(listed, TEXTS{});
            else if (c.button == ID_WORD_FREQ_ADD_WORD) EXPECT_EQ(listed, TEXTS{"package"});
            else EXPECT_FALSE(listed.empty());
            dialog.EndModal(wxID_CANCEL);
        });
        EXPECT_TRUE(ended);
        EXPECT_FALSE(toggled) << "Enter toggled a check box";
    }
}

// Escape closes the hot-word list without giving the word a translation; the key goes through the
// display.
TEST_F(WordFreqDialogTest, EscapeClosesTheHotWordList) {
    PAIRS pairs;
    // The four translations share 报告 and differ in their last character, so there is a frequent
    // word for the hot-word list to offer.
    for (const char* other : {"甲", "乙", "丙", "丁"}) pairs.emplace_back(std::string("the report ") + other, std::string("报告 ") + other);
    fill_memory(pairs);
    bool ended = false;
    run([&](CWordFreqDialog& dialog) {
        add_word(dialog, "report");
        CWordListView& list = dialog.list();
        ASSERT_TRUE(testing::pump_until([&] { return list.shown_request().word == "report"; }));
        testing::pump_events();
        // The translation differs from the offered 报告, so the check after Escape would notice if
        // the list had put its own word in.
        testing::type_into_cell(list, 2, u"文件");
        testing::press_in_next_dialog(script, WXK_ESCAPE, ID_HOT_WORD_LIST, ended);
        click(*dialog.FindWindow(ID_WORD_FREQ_HOT_WORDS));
        EXPECT_EQ(list.records()[0].translation, "文件");
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_TRUE(ended);
}

TEST_F(WordFreqDialogTest, ParameterDialogsRefuseWrongFieldsAndStayOpen) {
    struct Case {
        const char* frequency;
        const char* length;
        const char* message;
    };
    // Each case spoils one field and keeps the other valid, so the message tells which check
    // refused it. The numbers lie just outside the limits: frequency 1 and 100001, length 0 and
    // 1001. An empty frequency is refused as well.
    const Case cases[] = {
        {"1", "2", "提取词语|不正确的词频。"},
        {"100001", "2", "提取词语|不正确的词频。"},
        {"", "2", "提取词语|不正确的词频。"},
        {"3", "0", "提取词语|不正确的词语长度。"},
        {"3", "1001", "提取词语|不正确的词语长度。"},
    };
    fill_memory({{"one two", "一二"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const int stayed = script.stayed_open;
        run([&](CWordFreqDialog& dialog) {
            // The posted call is needed because the dialog has to survive its own OK button: the
            // click is refused, the dialog must still be shown, and the test then cancels it.
            script.then([&](wxDialog& parameters) {
                parameters.CallAfter([&] {
                    edit(parameters, ID_COUNT_MIN_FREQUENCY).ChangeValue(c.frequency);
                    edit(parameters, ID_COUNT_MIN_LENGTH).ChangeValue(c.length);
                    click(*parameters.FindWindow(wxID_OK));
                    EXPECT_TRUE(parameters.IsShown());
                    parameters.EndModal(wxID_CANCEL);
                });
                return wxID_NONE;
            });
            // Answers the message box that the refused OK brings up. It is queued after the
            // dialog's own step because the two windows open in that order.
            script.answer(wxID_OK);
            click(*dialog.FindWindow(ID_WORD_FREQ_EXTRACT));
            EXPECT_TRUE(dialog.list().records().empty());
            dialog.save_translations();
        });
        // The script's count of dialogs left open must not have grown, since each refused dialog
        // was closed by the test itself.
        EXPECT_EQ(script.stayed_open, stayed);
        EXPECT_EQ(script.asked.back(), c.message);
    }
    run([&](CWordFreqDialog& dialog) {
        script.then([&](wxDialog& shown) {
            shown.CallAfter([&] {
                // Blanks and a tab count as no word, because the text is trimmed before it is
                // checked.
                edit(shown, ID_ADD_WORD_TEXT).ChangeValue("  \t ");
                click(*shown.FindWindow(wxID_OK));
                EXPECT_TRUE(shown.IsShown());
                shown.EndModal(wxID_CANCEL);
            });
            return wxID_NONE;
        });
        script.answer(wxID_OK);
        click(*dialog.FindWindow(ID_WORD_FREQ_ADD_WORD));
        EXPECT_TRUE(dialog.list().records().empty());
        dialog.save_translations();
    });
    EXPECT_EQ(script.asked.back(), "加入词语|词语未输入。");
}

TEST_F(WordFreqDialogTest, ClearAsksAndOnlyYesEmptiesBothGrids) {
    fill_memory({{"beta beta alpha", "乙"}, {"alpha beta", "甲"}});
    run([&](CWordFreqDialog& dialog) {
        extract(dialog, "2", "1");
        CWordListView& list = dialog.list();
        // Fills the sentence grid first, so that finding it empty after the clearing means
        // something.
        select_row(list, 0);
        ASSERT_FALSE(dialog.matches().matches().empty());
        // Both ways of declining must leave the two counted words, alpha and beta, in place.
        for (const int answer : {wxID_NO, wxID_CANCEL}) {
            script.answer(answer);
            click(*dialog.FindWindow(ID_WORD_FREQ_CLEAR));
            EXPECT_EQ(list.records().size(), 2u);
        }
        script.answer(wxID_YES);
        click(*dialog.FindWindow(ID_WORD_FREQ_CLEAR));
        EXPECT_TRUE(list.records().empty());
        EXPECT_TRUE(dialog.matches().matches().empty());
        EXPECT_FALSE(dialog.FindWindow(ID_WORD_FREQ_CLEAR)->IsEnabled());
        EXPECT_FALSE(dialog.FindWindow(ID_WORD_FREQ_HOT_WORDS)->IsEnabled());
        dialog.save_translations();
    });
    // The question is asked once for each click: No, Cancel and Yes.
    EXPECT_EQ(std::count(script.asked.begin(), script.asked.end(), "词频统计|清除所有记录?"), 3);
}

TEST_F(WordFreqDialogTest, ExportAndImportThroughTheListMenu) {
    testing::TempDir dir;
    fill_memory({{"Report the report", "报告"}, {"a report, reports", "报告"}, {"paper", "纸"}});
    run([&](CWordFreqDialog& dialog) {
        CWordListView& list = dialog.list();
        TEXTS shown_menu;
        int answer = 0;
        // Stands in for the popup menu: it records the entries, with " -" after a disabled one,
        // and returns the current value of answer. That variable is captured by reference, so
        // setting it before a menu is opened chooses the command; 0 chooses nothing.
        list.choose_from_menu = [&](wxWindow&, wxMenu& menu, wxPoint) {
            shown_menu.clear();
            for (const wxMenuItem* item : menu.GetMenuItems())
                if (!item->IsSeparator())
                    shown_menu.push_back(item->GetItemLabelText().utf8_string() + (item->IsEnabled() ? "" : " -"));
            return answer;
        };
        testing::send_key(list.body(), WXK_F10, true);
        EXPECT_EQ(shown_menu, (TEXTS{"导入词表", "导出词表 -"}));

        // The first line has a quoted translation with blanks and a frequency that must not be
        // believed, the second has no word and is skipped, and the third lacks the other columns.
        testing::write_file_bytes(dir / "in.csv", "report,\" 报告 \",99\n,空,1\npaper\n");
        answer = ID_IMPORT_WORD_LIST;
        script.answer(wxID_OK, dir / "in.csv");
        testing::send_key(list.body(), WXK_WINDOWS_MENU);
        ASSERT_EQ(list.records().size(), 2u);
        // The frequency is counted afresh instead of taken as 99: Report and report in the first
        // sentence, report and reports in the second make 4, because case is ignored and inflected
        // forms count.
        EXPECT_EQ(list.records()[0], (WORD_FREQ_RECORD{"report", "报告", 4, WORD_IGNORE_CASE | WORD_INFLECTED_FORMS}));
        EXPECT_EQ(list.records()[1], (WORD_FREQ_RECORD{"paper", "", 1, WORD_IGNORE_CASE | WORD_INFLECTED_FORMS}));
        EXPECT_TRUE(dialog.FindWindow(ID_WORD_FREQ_CLEAR)->IsEnabled());

        // The import listed report before paper. Sorting first shows that the export follows the
        // order on display.
        list.sort_by(WORD_COLUMN_WORD);
        answer = ID_EXPORT_WORD_LIST;
        script.answer(wxID_OK, dir / "out.csv");
        list.on_context_menu(wxDefaultPosition);
        // The file starts with the UTF-8 byte order mark. The escape before paper ends there
        // because p is not a hexadecimal digit; a first word beginning with a to f would be read
        // as part of it.
        EXPECT_EQ(testing::read_file_bytes(dir / "out.csv"), "\xEF\xBB\xBFpaper,,1\nreport,报告,4\n");

        // An export that cannot be written is told, and leaves no file behind.
        answer = ID_EXPORT_WORD_LIST;
        script.answer(wxID_OK, dir / "missing" / "out.csv");
        list.on_context_menu(wxDefaultPosition);
        // Searching backwards from position 0 tests for a prefix, so the text after the line break
        // is left open and merely printed on failure.
        EXPECT_EQ(script.asked.back().rfind("导出词表|保存CSV文件出错。\n", 0), 0u) << script.asked.back();
        EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

        // One line has a translation without a word and the other a single blank, so neither
        // yields anything to import.
        testing::write_file_bytes(dir / "blank.csv", ",x\n \n");
        answer = ID_IMPORT_WORD_LIST;
        script.answer(wxID_OK, dir / "blank.csv");
        list.on_context_menu(wxDefaultPosition);
        EXPECT_EQ(list.records().size(), 2u) << "a file without words changes nothing";
        dialog.save_translations();
    });
    EXPECT_EQ(script.asked.back(), "导入词表|没有可导入的内容。");
}

// A count, the search of an added word and the count of hot words wait at a gate: the progress
// window shows after 300 ms of the test's clock while the window goes on painting, and cancelling
// keeps the list as it was.
TEST_F(WordFreqDialogTest, AHeldCountShowsProgressAndCancelKeepsTheOldList) {
    struct Case {
        const char* name;
        std::function<void(CWordFreqDialog&)> held;
    };
    const Case cases[] = {
        {"提取词语", [this](CWordFreqDialog& dialog) { extract(dialog, "2", "1"); }},
        {"加入词语", [this](CWordFreqDialog& dialog) { add_word(dialog, "gamma"); }},
        {"热点词汇", [this](CWordFreqDialog& dialog) {
             select_row(dialog.list(), 0);
             click(*dialog.FindWindow(ID_WORD_FREQ_HOT_WORDS));
         }},
    };
    // Time stands still until the test moves this clock, so the appearance of the progress window
    // does not depend on how fast the machine is.
    CManualTickSource clock{1000};
    set_tick_source(&clock);
    fill_memory({{"beta beta alpha", "乙"}, {"alpha beta", "甲"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::CWhen when;
        // A new gate for each case, since an opened one would no longer hold the next task. It is
        // declared outside the window's run and so outlives the task waiting at it.
        testing::CGate gate;
        bool progress_shown = false;
        run([&](CWordFreqDialog& dialog) {
            extract(dialog, "2", "1");
            const TEXTS before = words(dialog.list());
            ASSERT_EQ(before.size(), 2u);
            // Set after the first count, which has to finish so that there is a list to keep.
            dialog.task_started = [&](CTaskProgress&) { gate.wait(); };
            const auto release = [&] {
                // The window goes on painting while the task waits.
                dialog.list().Refresh();
                // Update paints at once instead of waiting for the loop, so the painting really
                // happens while the task is still held. Opening the gate afterwards lets the task
                // end.
                dialog.list().Update();
                gate.open();
            };
            testing::interrupt_when_progress_shows(when, clock, script, release, progress_shown);
            c.held(dialog);
            EXPECT_TRUE(progress_shown);
            // Holds for the three tasks alike: no new count replaces the list, gamma is not added,
            // and the hot words leave the words alone.
            EXPECT_EQ(words(dialog.list()), before);
            dialog.save_translations();
        });
    }
}

// The sentences of a row arrive while a count runs under the progress window: both carry message
// 2025, each to its own window, so the sentences reach the grid above and the count still ends
// with its new list.
TEST_F(WordFreqDialogTest, SentencesArrivingDuringACountReachTheGridAndTheCountEnds) {
    fill_memory({{"beta beta alpha", "乙"}, {"alpha beta gamma", "甲"}, {"gamma beta", "丙"}});
    testing::CWhen when;
    testing::CGate gate;
    run([&](CWordFreqDialog& dialog) {
        extract(dialog, "2", "1");
        CWordListView& list = dialog.list();
        const TEXTS counted = words(list);
        const auto gamma = std::find(counted.begin(), counted.end(), "gamma");
        ASSERT_NE(gamma, counted.end());
        dialog.task_started = [&](CTaskProgress&) { gate.wait(); };
        // Does not use select_row, which would wait for the sentences here; they are meant to
        // arrive after the next count has started.
        list.model().set_current_row(static_cast<int>(gamma - counted.begin()), false, true, true);
        bool arrived_while_counting = false;
        // gamma occurs in the second and third sentences, hence two matches. The gate opens on
        // this condition, so the count cannot end before the sentences are in the grid. The search
        // for them is not held by task_started, or neither could finish.
        when.then([&] { return list.shown_request().word == "gamma" && dialog.matches().matches().size() == 2; },
                  [&] {
                      arrived_while_counting = true;
                      gate.open();
                  });
        extract(dialog, "3", "1");
        EXPECT_TRUE(arrived_while_counting);
        // With a minimum of 3, beta with its four occurrences remains and alpha and gamma with two
        // each drop out, so the list is the new one.
        EXPECT_EQ(words(list), (TEXTS{"beta"}));
        dialog.save_translations();
    });
}

TEST_F(WordFreqDialogTest, HotWordsOfTheTranslationsGiveTheWordItsTranslation) {
    PAIRS pairs;
    for (const char* other : {"甲", "乙", "丙", "丁"}) pairs.emplace_back(std::string("the report ") + other, std::string("报告 ") + other);
    // Contains the word but has no translation, so the hot word 报告 must still be counted 4 times
    // and not 5.
    pairs.emplace_back("report only", "");
    fill_memory(pairs);
    run([&](CWordFreqDialog& dialog) {
        add_word(dialog, "report");
        CWordListView& list = dialog.list();
        ASSERT_TRUE(testing::pump_until([&] { return list.shown_request().word == "report"; }));
        testing::pump_events();
        script.then([&](wxDialog& shown) {
            shown.CallAfter([&] {
                auto& hot = dynamic_cast<CHotWordListDialog&>(shown);
                EXPECT_EQ(testing::control_labels(hot, {ID_HOT_WORD_COPY, wxID_OK}), (TEXTS{"复制(&C)", "确定(&O)"}));
                ASSERT_GE(hot.list().GetItemCount(), 1);
                // Column 1 holds the word and column 0 its count, here one for each of the four
                // translated sentences.
                EXPECT_EQ(hot.list().GetTextValue(0, 1).utf8_string(), "报告");
                EXPECT_EQ(hot.list().GetTextValue(0, 0).utf8_string(), "4");
                hot.list().SelectRow(0);
                click(*hot.FindWindow(ID_HOT_WORD_COPY));
                EXPECT_TRUE(hot.IsShown()) << "copying leaves the dialog open";
                testing::pump_events();
                testing::save_screenshot(hot, "hot_words");
                EXPECT_EQ(testing::labels_missing_glyphs(hot), TEXTS{});
                // Choosing a row closes the list and hands the word over as the translation, which
                // is checked once the click below has returned.
                hot.choose_row(0);
            });
            return wxID_NONE;
        });
        click(*dialog.FindWindow(ID_WORD_FREQ_HOT_WORDS));
        EXPECT_EQ(list.records()[0].translation, "报告");
        wxTextDataObject copied;
        {
            // The clipboard is held open just for this block and released before the window goes
            // on.
            wxClipboardLocker locker;
            ASSERT_FALSE(!locker);
            ASSERT_TRUE(wxTheClipboard->GetData(copied));
        }
        EXPECT_EQ(copied.GetText().utf8_string(), "报告");

        // "确定" closes the list without giving the word a translation.
        testing::type_into_cell(list, 2, u"文件");
        script.press(wxID_OK);
        click(*dialog.FindWindow(ID_WORD_FREQ_HOT_WORDS));
        EXPECT_EQ(list.records()[0].translation, "文件");

        // The word occurs in no sentence, so there are no translations to count. The button then
        // shows a message instead of the list, which is why the script gets a plain answer here.
        add_word(dialog, "absent");
        ASSERT_TRUE(testing::pump_until([&] { return list.shown_request().word == "absent"; }));
        testing::pump_events();
        script.answer(wxID_OK);
        click(*dialog.FindWindow(ID_WORD_FREQ_HOT_WORDS));
        dialog.save_translations();
    });
    EXPECT_EQ(script.asked.back(), "热点词汇|没有足够的译文进行热点词汇统计。");
}

}  // namespace
}  // namespace qelt
