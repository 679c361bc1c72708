/*
 * Runs the project settings sheet on a project in memory and checks two results: the bits
 * show_project_settings returns for changed lists, and what the pages wrote into the project. The
 * pages edit the CProjectFile in place, so changes last even when the sheet is cancelled. Each
 * test gives run_sheet a lambda that acts on the open sheet. Answers to expected messages are
 * queued before the call that raises them, and dialogs.asked records what came up, with the sheet
 * itself as its first entry.
 */
#include "settingsview/project_settings.h"

#include "project/project_file.h"
#include "project/reference_project.h"
#include "settingsview/project_settings_sheet.h"
#include "testing/dialog_script.h"
#include "testing/gate.h"
#include "testing/language_ids.h"
#include "testing/progress_window.h"
#include "testing/reference_images.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"
#include "testing/ui.h"
#include "textcore/utf8.h"
#include "grid/wx_text.h"

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <atomic>
#include <functional>
#include <vector>

namespace qelt {
namespace {

using testing::CHINESE;
using testing::ENGLISH;
// A language on neither side of the fixture's Chinese to English project, for a file whose
// direction cannot match even when reversed.
constexpr std::uint16_t JAPANESE = 4;

class ProjectSettingsTest : public ::testing::Test {
protected:
    ProjectSettingsTest() : project(new_project_file(PROJECT_TRANSLATION, CHINESE, ENGLISH)) {
        owner = new wxFrame(nullptr, wxID_ANY, "owner");
        owner->Show();
    }
    ~ProjectSettingsTest() override {
        // Destroy only schedules the frame's deletion, which the pumped events then carry out.
        owner->Destroy();
        testing::pump_events();
    }

    // Runs act on the open sheet, ends it with button and returns the result bits. The cast is to
    // a reference, so any other dialog coming up first throws instead of being taken for the
    // sheet.
    unsigned run_sheet(const std::function<void(CProjectSettingsSheet&)>& act, int button = wxID_OK) {
        dialogs.press(button, [act](wxDialog& dialog) { act(dynamic_cast<CProjectSettingsSheet&>(dialog)); });
        return show_project_settings(owner, {*project, own_path});
    }

    // Looks the page up by pointer, independent of the tab order, and pumps events so that the
    // page is shown before the test works on it.
    static void show_page(CProjectSettingsSheet& sheet, CSettingsPage* page) {
        for (std::size_t i = 0; i < sheet.pages().size(); ++i)
            if (sheet.pages()[i] == page)
                sheet.GetBookCtrl()->SetSelection(i);
        testing::pump_events();
    }

    std::filesystem::path store(const char* name, const std::string& bytes) {
        testing::write_file_bytes(folder / name, bytes);
        return folder / name;
    }

    std::filesystem::path store_project(const char* name, PROJECT_KIND kind, std::uint16_t source, std::uint16_t target) {
        auto other = new_project_file(kind, source, target);
        const std::filesystem::path file = folder / name;
        // An empty string means success. EXPECT is used because the ASSERT macros return without a
        // value and so do not compile in a function that returns one.
        EXPECT_EQ(write_project_file(*other, file), "");
        return file;
    }

    testing::TestHome home;
    testing::TempDir folder;
    std::unique_ptr<CProjectFile> project;
    // Empty unless a test sets it before run_sheet, which passes it on so that the sheet can tell
    // the project's own file among the chosen references.
    std::u16string own_path;
    testing::CDialogScript dialogs;
    wxFrame* owner;
};

// Opening and cancelling must leave the project unmarked. Its custom languages are still empty, so
// both lists stand on the default entry, while the labels name the project's actual languages.
TEST_F(ProjectSettingsTest, NewProjectShowsItsDefaultsAndCancelReturnsNothing) {
    std::vector<bool> boxes;
    std::string rate, source_label, target_label, source_code, target_code;
    const unsigned result = run_sheet(
        [&](CProjectSettingsSheet& sheet) {
            CProjectGeneralPage& page = *sheet.general_page();
            for (std::size_t box = 0; box < option_box_count; ++box)
                boxes.push_back(page.option_box(box)->GetValue());
            rate = page.rate_field()->GetValue().utf8_string();
            source_label = page.source_label()->GetLabel().utf8_string();
            target_label = page.target_label()->GetLabel().utf8_string();
            source_code = page.source_codes()->GetStringSelection().utf8_string();
            target_code = page.target_codes()->GetStringSelection().utf8_string();
            testing::save_screenshot(sheet, "project_settings_general");
        },
        wxID_CANCEL);
    EXPECT_EQ(result, 0u);
    EXPECT_FALSE(project->modified);
    EXPECT_EQ(boxes, (std::vector<bool>{false, false, false, true, true}));
    EXPECT_EQ(rate, "50%");
    EXPECT_EQ(source_label, "原文语言: 简体中文");
    EXPECT_EQ(target_label, "译文语言: 英语");
    EXPECT_EQ(source_code, "默认语言");
    EXPECT_EQ(target_code, "默认语言");
}

TEST_F(ProjectSettingsTest, TypedRateIsAppliedWhenTheFieldIsLeftAndOnCancel) {
    struct Case {
        const char* typed;
        double rate;
        const char* shown;
    };
    // The cases build on each other through the one project: the last three are refused and keep
    // the 0.58 left by the case before them, so their order matters.
    const Case cases[] = {
        {"40", 0.5, "50%"}, {"120", 1.0, "100%"}, {"75%", 0.75, "75%"}, {"58", 0.58, "58%"},
        {"abc", 0.58, "58%"}, {"", 0.58, "58%"}, {"99999999999", 0.58, "58%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string shown;
        run_sheet([&](CProjectSettingsSheet& sheet) {
            sheet.general_page()->rate_field()->SetValue(wxString::FromUTF8(c.typed));
            // Setting the text from code does not move the focus, so the step that leaving the
            // field would trigger is called directly.
            sheet.general_page()->apply_rate();
            shown = sheet.general_page()->rate_field()->GetValue().utf8_string();
        });
        EXPECT_DOUBLE_EQ(project->min_match_rate, c.rate);
        EXPECT_EQ(shown, c.shown);
    }
    // The rates above have marked the project already; the mark is cleared so that the next run
    // has to set it.
    project->modified = false;
    // apply_rate is not called here: closing the sheet has to pick up the typed 70 by itself, even
    // with Cancel.
    EXPECT_EQ(run_sheet([](CProjectSettingsSheet& sheet) { sheet.general_page()->rate_field()->SetValue("70"); },
                        wxID_CANCEL),
              0u);
    EXPECT_DOUBLE_EQ(project->min_match_rate, 0.7);
    EXPECT_TRUE(project->modified) << "a rate alone marks the project";
}

TEST_F(ProjectSettingsTest, OptionClickedTwiceKeepsTheBitsButMarksTheProject) {
    const unsigned result = run_sheet([](CProjectSettingsSheet& sheet) {
        wxCheckBox* box = sheet.general_page()->option_box(3);
        for (bool value : {false, true}) {
            // SetValue sends no click event, so apply_options is called after each change. The
            // first call alters the bits and the second restores them, but the mark from the first
            // stays.
            box->SetValue(value);
            sheet.general_page()->apply_options();
        }
    });
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(project->options, PROJECT_DEFAULT_OPTIONS);
    EXPECT_TRUE(project->modified);
}

TEST_F(ProjectSettingsTest, CustomLanguageIsStoredAtOnceEvenOnCancel) {
    // Builds the action for one row, so that it can serve as the whole lambda of the first run and
    // as the last step of the second.
    auto choose = [this](int row) {
        return [this, row](CProjectSettingsSheet& sheet) {
            wxChoice& list = *sheet.general_page()->source_codes();
            list.SetSelection(row);
            sheet.general_page()->apply_language_choice(list, project->custom_source_language);
        };
    };
    // Row 10 is English. The choice is written to the project as it is made, so Cancel does not
    // take it back, and as no list changed the result is 0.
    EXPECT_EQ(run_sheet(choose(10), wxID_CANCEL), 0u);
    EXPECT_EQ(project->custom_source_language, "en");
    EXPECT_TRUE(project->modified);
    std::string shown;
    run_sheet([&](CProjectSettingsSheet& sheet) {
        // Read before row 0 is chosen, to show that the reopened sheet finds the stored code
        // again.
        shown = sheet.general_page()->source_codes()->GetStringSelection().utf8_string();
        choose(0)(sheet);
    });
    EXPECT_EQ(shown, "英语");
    EXPECT_EQ(project->custom_source_language, "");
}

TEST_F(ProjectSettingsTest, FiveMemoriesWithTheThirdOfTheWrongDirectionGiveFourRowsAndOneMessage) {
    std::vector<std::filesystem::path> files = {
        store("a.qpm", testing::memory_file(CHINESE, ENGLISH)), store("b.qpm", testing::memory_file(CHINESE, ENGLISH)),
        store("c.qpm", testing::memory_file(CHINESE, JAPANESE)), store("d.qpm", testing::memory_file(ENGLISH, CHINESE)),
        store("e.qpm", testing::memory_file(CHINESE, ENGLISH))};
    // Starts at a value that is neither a row nor the usual -1 for no selection, so a lambda that
    // did not run cannot pass.
    int current = -2;
    const unsigned result = run_sheet([&](CProjectSettingsSheet& sheet) {
        show_page(sheet, sheet.memory_page());
        // One answer for the one expected message, about c.qpm. It is queued first because
        // add_files raises the message before it returns.
        dialogs.answer(wxID_OK);
        sheet.memory_page()->add_files(files);
        current = sheet.memory_page()->current_row();
        testing::save_screenshot(sheet, "project_settings_memories");
    });
    EXPECT_EQ(result, PROJECT_MEMORIES_CHANGED);
    ASSERT_EQ(project->memories.size(), 4u);
    // Adding to an empty list makes its first row the current one.
    EXPECT_EQ(current, 0);
    EXPECT_EQ(dialogs.asked[1], "添加记忆库|" + files[2].string() + "的语言方向不匹配。");
    EXPECT_EQ(dialogs.asked.size(), 2u);
    // Index 2 is d.qpm, as the refused c.qpm leaves no gap. Its file runs from English to Chinese,
    // yet the loaded database reports Chinese as its source.
    EXPECT_EQ(project->memories[2].object->database().source_language, CHINESE) << "the reversed one serves as it is";
    EXPECT_TRUE(project->modified);
}

// The second of three memories is held while it opens; cancelled there through the progress
// window, the add takes none of them and the third is never opened.
TEST_F(ProjectSettingsTest, ACancelledOpenAddsNoneOfTheChosenFiles) {
    const std::vector<std::filesystem::path> files = {store("a.qpm", testing::memory_file(CHINESE, ENGLISH)),
                                                      store("b.qpm", testing::memory_file(CHINESE, ENGLISH)),
                                                      store("c.qpm", testing::memory_file(CHINESE, ENGLISH))};
    CManualTickSource clock(1000);
    set_tick_source(&clock);
    // arrived tells that the second file is being opened, and release holds the opening there
    // until the progress window has been seen.
    testing::CGate arrived, release;
    // Atomic because the hook cannot run on the UI thread: it blocks in release.wait() while that
    // thread drives the progress window.
    std::atomic<int> opened = 0;
    bool progress_shown = false;
    std::string progress_caption;
    std::size_t rows = 99;
    testing::CWhen when;
    const unsigned result = run_sheet([&](CProjectSettingsSheet& sheet) {
        CMemoryPage& page = *sheet.memory_page();
        show_page(sheet, &page);
        page.task_started = [&](CTaskProgress&) {
            // Counts each file that starts to open. A third start would raise the count to 3, so
            // the check for 2 at the end proves that the last file was left alone.
            if (++opened != 2)
                return;
            arrived.open();
            release.wait();
        };
        // The action is empty: this step only makes the following ones wait until the second file
        // is held.
        when.then([&arrived] { return arrived.is_open(); }, [] {});
        testing::interrupt_when_progress_shows(
            when, clock, dialogs,
            [&] {
                widgets::CProgressDialog& progress = *testing::shown_progress_dialog();
                progress_caption = progress.GetTitle().utf8_string();
                testing::save_screenshot(progress, "project_settings_memory_progress");
                // Comes last, so the opening is still held while the title and the picture are
                // taken. Without it the hook would wait for ever.
                release.open();
            },
            progress_shown);
        page.add_files(files);
        rows = page.list()->model().data_source().get_count();
    });
    // The tick source points at the local clock and has to be taken back before the clock goes out
    // of scope.
    set_tick_source(nullptr);
    EXPECT_TRUE(progress_shown);
    EXPECT_EQ(progress_caption, "添加记忆库");
    EXPECT_EQ(opened, 2);
    // Nothing is kept of the first file either, although it had been opened before the cancel: a
    // cancelled add changes no list, gives no bit and sets no mark.
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(rows, 0u);
    EXPECT_TRUE(project->memories.empty());
    EXPECT_FALSE(project->modified);
    // Only the question about interrupting came up; the files that were dropped get no message of
    // their own.
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"项目设置|", "提示|确认中断当前操作？"}));
}

// The bar of a memory being opened, as the progress window shows it; the read held at its first
// step inside the file is cancelled there and ends at its next step, never reaching the end.
TEST_F(ProjectSettingsTest, ACancelledOpenShowsWhereTheReadIsAndStopsInsideTheFile) {
    const std::filesystem::path file = store("a.qpm", testing::memory_file(CHINESE, ENGLISH));
    CManualTickSource clock(1000);
    set_tick_source(&clock);
    testing::CWhen when;
    testing::CReadCancelledMidFile read(when, clock, dialogs);
    std::size_t rows = 99;
    run_sheet([&](CProjectSettingsSheet& sheet) {
        CMemoryPage& page = *sheet.memory_page();
        show_page(sheet, &page);
        // This hook is called at steps inside a file, unlike task_started, which comes once for
        // each file, so the cancel can land in the middle of a read.
        page.read_stepped = read.step_hook();
        page.add_files({file});
        rows = page.list()->model().data_source().get_count();
    });
    set_tick_source(nullptr);
    EXPECT_TRUE(read.progress_shown);
    // There is only one file, so a bar strictly between 0 and the full range can come only from
    // progress within it, not from counting finished files.
    EXPECT_GT(read.bar, 0);
    EXPECT_LT(read.bar, widgets::progress_bar_range);
    EXPECT_TRUE(read.stopped_inside());
    EXPECT_EQ(rows, 0u);
    EXPECT_TRUE(project->memories.empty());
}

TEST_F(ProjectSettingsTest, AReversedMemoryServesAfterSaveAndReopenAndItsFileStaysAsItWas) {
    // The bytes are kept to compare with the file at the end.
    const std::string bytes = testing::memory_file(ENGLISH, CHINESE);
    const std::filesystem::path memory = store("reversed.qpm", bytes);
    run_sheet([&](CProjectSettingsSheet& sheet) {
        show_page(sheet, sheet.memory_page());
        sheet.memory_page()->add_files({memory});
    });
    ASSERT_EQ(project->memories.size(), 1u);
    const std::filesystem::path saved = folder / "project.qpr";
    ASSERT_EQ(write_project_file(*project, saved), "");
    std::string error;
    // Loading from disk gives a separate project, so the direction checked below comes from the
    // saved file and not from the object the sheet worked on.
    const std::unique_ptr<CProjectFile> reopened = CProjectFile::load(saved, error);
    ASSERT_NE(reopened, nullptr) << error;
    ASSERT_EQ(reopened->memories.size(), 1u);
    ASSERT_NE(reopened->memories[0].object, nullptr);
    EXPECT_EQ(reopened->memories[0].object->database().source_language, CHINESE);
    EXPECT_EQ(reopened->memories[0].object->database().target_language, ENGLISH);
    // The memory is turned round when it is loaded; neither adding it nor saving the project may
    // write that back into its file.
    EXPECT_EQ(testing::read_file_bytes(memory), bytes);
}

TEST_F(ProjectSettingsTest, ReferenceProjectsAreCheckedForKindDirectionAndTheOwnFile) {
    // Set before run_sheet, which passes the path on. The file has the right kind and direction,
    // so its path is the only reason to leave it out.
    own_path = utf8_view_to_wide((folder / "self.qpr").string());
    const std::filesystem::path self = store_project("self.qpr", PROJECT_TRANSLATION, CHINESE, ENGLISH);
    const std::filesystem::path good = store_project("good.qpr", PROJECT_TRANSLATION, CHINESE, ENGLISH);
    const std::filesystem::path alignment = store_project("align.qpr", PROJECT_ALIGNMENT, CHINESE, ENGLISH);
    const std::filesystem::path review = store_project("review.qpr", PROJECT_PROOFREADING, CHINESE, ENGLISH);
    const std::filesystem::path reverse = store_project("reverse.qpr", PROJECT_TRANSLATION, ENGLISH, CHINESE);
    const std::filesystem::path empty = store("empty.qpr", "");
    const unsigned result = run_sheet([&](CProjectSettingsSheet& sheet) {
        show_page(sheet, sheet.reference_page());
        // Four refusals are expected: the alignment, the proofreading project, the reversed one
        // and the empty file. The project's own file and the repeated good one are skipped without
        // a message, so seven files leave one entry.
        for (int i = 0; i < 4; ++i)
            dialogs.answer(wxID_OK);
        sheet.reference_page()->add_files({self, good, alignment, review, reverse, empty, good});
        testing::save_screenshot(sheet, "project_settings_references");
    });
    // A reference project brings both terms and memories, so a single one sets both bits.
    EXPECT_EQ(result, PROJECT_TERMS_CHANGED | PROJECT_MEMORIES_CHANGED);
    ASSERT_EQ(project->reference_projects.size(), 1u);
    const std::vector<std::string> asked = {
        "项目设置|",
        "项目引用|" + alignment.string() + "不是翻译项目文件。",
        "项目引用|" + review.string() + "的文件格式不正确。",
        "项目引用|" + reverse.string() + "的语言方向不匹配。",
        "项目引用|无法打开" + empty.string() + "。",
    };
    EXPECT_EQ(dialogs.asked, asked);
}

TEST_F(ProjectSettingsTest, TermBasesTakeOnlyTheProjectsDirection) {
    const std::filesystem::path good = store("good.qpd", testing::dictionary_file(CHINESE, ENGLISH));
    const std::filesystem::path reverse = store("reverse.qpd", testing::dictionary_file(ENGLISH, CHINESE));
    std::string count;
    const unsigned result = run_sheet([&](CProjectSettingsSheet& sheet) {
        show_page(sheet, sheet.term_base_page());
        // The one answer is for reverse.qpd: a reversed dictionary is refused, while a reversed
        // memory is accepted.
        dialogs.answer(wxID_OK);
        sheet.term_base_page()->add_files({good, reverse});
        grid::CGridViewCtrl& list = *sheet.term_base_page()->list();
        // Row 0 of column 2 is read through the grid's model in its displayed form, then turned
        // from UTF-16 into UTF-8 for the comparison.
        count = wxString(grid::to_wx(list.model().find_column(2)->get_cell_text(list.model().data_source(), 0, true)
                                         .value_or(u""))).utf8_string();
        testing::save_screenshot(sheet, "project_settings_term_bases");
    });
    EXPECT_EQ(result, PROJECT_TERMS_CHANGED);
    EXPECT_EQ(project->term_bases.size(), 1u);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(dialogs.asked[1], "添加词典|" + reverse.string() + "的语言方向不匹配。");
}

TEST_F(ProjectSettingsTest, PathsInAnotherLetterCaseAreOtherFiles) {
    const std::filesystem::path lower = store("m.qpm", testing::memory_file(CHINESE, ENGLISH));
    // Both files can exist side by side only where the file system tells letter cases apart. The
    // list compares paths the same way, so of the three names given only the exact repeat is
    // dropped.
    const std::filesystem::path upper = store("M.qpm", testing::memory_file(CHINESE, ENGLISH));
    run_sheet([&](CProjectSettingsSheet& sheet) {
        show_page(sheet, sheet.memory_page());
        sheet.memory_page()->add_files({lower, upper, lower});
    });
    EXPECT_EQ(project->memories.size(), 2u);
    EXPECT_EQ(dialogs.asked.size(), 1u) << "the repeat is skipped without a message";
}

TEST_F(ProjectSettingsTest, MovingAndRemovingFollowTheCurrentRow) {
    const std::filesystem::path a = store("a.qpm", testing::memory_file(CHINESE, ENGLISH));
    const std::filesystem::path b = store("b.qpm", testing::memory_file(CHINESE, ENGLISH));
    std::vector<bool> enabled_at_first, enabled_at_last, enabled_when_empty;
    // The three buttons read here follow the current row: button 1 needs a row to remove, button 2
    // a row above and button 3 a row below.
    auto states = [](CMemoryPage& page) {
        return std::vector<bool>{page.button(1)->IsEnabled(), page.button(2)->IsEnabled(), page.button(3)->IsEnabled()};
    };
    const unsigned result = run_sheet(
        [&](CProjectSettingsSheet& sheet) {
            CMemoryPage& page = *sheet.memory_page();
            show_page(sheet, &page);
            page.add_files({a, b});
            enabled_at_first = states(page);
            // The current row moves along with its memory. It was first of two and is now last, so
            // the buttons for up and down swap their states.
            page.move_current(1);
            enabled_at_last = states(page);
            page.remove_current();
            // Works only because the first removal, which took the last row, made the remaining
            // one current.
            page.remove_current();
            enabled_when_empty = states(page);
        },
        wxID_CANCEL);
    // Cancel does not undo the list edits, so the caller still gets the bit although the list ends
    // as empty as it began.
    EXPECT_EQ(result, PROJECT_MEMORIES_CHANGED);
    EXPECT_EQ(enabled_at_first, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(enabled_at_last, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(enabled_when_empty, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(project->memories.empty());
}

}  // namespace
}  // namespace qelt
