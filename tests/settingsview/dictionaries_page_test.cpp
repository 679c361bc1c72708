/*
 * Runs the dictionaries page inside a real software settings sheet and checks what leaves it: the
 * rows shown, the dialogs raised, the change notices, and the lists held by the manager and in
 * dictionary.cfg. Each test hands its steps to run_page, which scripts the sheet before opening
 * it, so those steps run while the sheet is up and the checks after the call see the state once it
 * has closed. Answers to message boxes are queued before the step that raises them. The sheet
 * itself is entry 0 of the recorded dialogs, so the first message box is entry 1.
 */
#include "settingsview/dictionaries_page.h"

#include "base/settings_store.h"
#include "dictionary/stardict_fixture.h"
#include "dictionary/reference_dictionary_manager.h"
#include "settingsview/language_list_view.h"
#include "settingsview/software_settings.h"
#include "settingsview/software_settings_sheet.h"
#include "settingsview/symbol_list.h"
#include "testing/dialog_script.h"
#include "testing/gate.h"
#include "testing/progress_window.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"
#include "testing/ui.h"

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qelt {
namespace {

// One online dictionary for Chinese, the first language of the page.
class COnlineSource final : public IOnlineDictionarySource {
public:
    // Any language other than 1 gets an empty list, so only the first language starts with a row.
    REFERENCE_DICTIONARY_LIST load_online_dictionaries(std::uint16_t language) override {
        if (language != 1)
            return {};
        REFERENCE_DICTIONARY_INFO info;
        info.flags = REFERENCE_DICTIONARY_ONLINE;
        info.language = 1;
        info.target_mask = 3;
        info.name = u"在线词典一";
        info.location = "https://dictionary.test/";
        return {std::make_shared<CReferenceDictionary>(info)};
    }
};

class DictionariesPageTest : public ::testing::Test {
protected:
    // The online source is set before any sheet opens, so the page starts with exactly one row,
    // and local archives land at index 1.
    DictionariesPageTest() {
        owner = new wxFrame(nullptr, wxID_ANY, "owner");
        owner->Show();
        manager.set_online_source(std::make_shared<COnlineSource>());
        symbols.load(folder.path());
    }
    // Destroy on a top-level window only marks it for deletion; pumping events lets the deletion
    // happen before the members go.
    ~DictionariesPageTest() override {
        owner->Destroy();
        testing::pump_events();
    }

    // The script is registered first because show_software_settings does not return until the
    // sheet is closed. The act gets the page while the sheet is open, and button decides whether
    // the sheet then ends with OK or otherwise.
    void run_page(const std::function<void(CDictionariesPage&)>& act, int button = wxID_OK) {
        dialogs.press(button, [act](wxDialog& dialog) {
            // The cast to a reference throws if some other dialog comes up in place of the sheet.
            auto& sheet = dynamic_cast<CSoftwareSettingsSheet&>(dialog);
            // The tab is found by comparing page pointers, so the test does not depend on the
            // order of the tabs.
            for (std::size_t i = 0; i < sheet.pages().size(); ++i)
                if (sheet.pages()[i] == sheet.dictionaries_page())
                    sheet.GetBookCtrl()->SetSelection(i);
            testing::pump_events();
            act(*sheet.dictionaries_page());
        });
        show_software_settings(owner, {.settings = settings,
                                       .symbols = symbols,
                                       .user_folder = folder.path(),
                                       .engines = nullptr,
                                       .dictionaries = &manager,
                                       .running_font_scale = 1.0f,
                                       .notify_main_windows = [this](int notice) { notices.push_back(notice); }});
    }

    static std::filesystem::path archive() { return testing::test_data_dir() / "stardict" / "fruits.tar.bz2"; }

    testing::TestHome home;
    testing::TempDir folder;
    CSettingsStore settings;
    CSymbolList symbols;
    CReferenceDictionaryManager manager;
    testing::CDialogScript dialogs;
    std::vector<int> notices;
    wxFrame* owner;
};

TEST_F(DictionariesPageTest, UntouchedOrMerelySelectedListsHandNothingOver) {
    run_page([](CDictionariesPage& page) {
        ASSERT_EQ(page.shown().size(), 1u);
        // Selecting a row raises list events just as ticking one does, but it must not count as a
        // change to the list.
        page.dictionaries()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        testing::pump_events();
    });
    EXPECT_TRUE(notices.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "dictionary.cfg"));
}

// The archive is read as a task: held there and cancelled through the progress window, nothing
// is added and the sheet hands nothing over.
TEST_F(DictionariesPageTest, ACancelledReadAddsNothing) {
    // The tick source is a global pointer to this local clock, so it has to be reset before the
    // test returns.
    CManualTickSource clock(1000);
    set_tick_source(&clock);
    testing::CGate arrived, release;
    bool progress_shown = false;
    // Neither 99 can be a real result here, so the checks fail if the act never runs.
    std::size_t shown = 99;
    int items = 99;
    testing::CWhen when;
    run_page([&](CDictionariesPage& page) {
        // The hook reports that the task has begun and then blocks it until release opens, which
        // keeps the read unfinished while the progress window is dealt with.
        page.task_started = [&](CTaskProgress&) {
            arrived.open();
            release.wait();
        };
        when.then([&arrived] { return arrived.is_open(); }, [] {});
        // The callback opens release as part of the interruption; without it the held task could
        // never end.
        testing::interrupt_when_progress_shows(when, clock, dialogs, [&release] { release.open(); }, progress_shown);
        page.add_archive(archive());
        shown = page.shown().size();
        items = page.dictionaries()->GetItemCount();
    });
    set_tick_source(nullptr);
    EXPECT_TRUE(progress_shown);
    EXPECT_EQ(shown, 1u) << "the online dictionary alone";
    EXPECT_EQ(items, 1);
    // The sheet and the confirmation are the only dialogs: a cancelled read must not also be
    // reported as a bad file.
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"软件设置|", "提示|确认中断当前操作？"}));
    EXPECT_TRUE(notices.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "dictionary.cfg"));
}

// A large archive held halfway through its read: the progress window shows where the read is,
// and cancelled there the read ends at its next step, never reaching the end of the file.
TEST_F(DictionariesPageTest, ACancelledReadShowsWhereItIsAndStopsInsideTheFile) {
    const std::filesystem::path file = folder / "large.bz2";
    testing::write_file_bytes(file, testing::large_stardict_archive());
    CManualTickSource clock(1000);
    set_tick_source(&clock);
    testing::CWhen when;
    // This helper supplies the hook called at each read step and records the bar position at which
    // it cancelled.
    testing::CReadCancelledMidFile read(when, clock, dialogs);
    int items = 99;
    run_page([&](CDictionariesPage& page) {
        page.read_stepped = read.step_hook();
        page.add_archive(file);
        items = page.dictionaries()->GetItemCount();
    });
    set_tick_source(nullptr);
    EXPECT_TRUE(read.progress_shown);
    // Strictly between zero and the full range: the bar had moved, but the file was not yet read
    // to its end.
    EXPECT_GT(read.bar, 0);
    EXPECT_LT(read.bar, widgets::progress_bar_range);
    EXPECT_TRUE(read.stopped_inside());
    EXPECT_EQ(items, 1) << "the online dictionary alone";
    EXPECT_TRUE(notices.empty());
}

// The bomb: a tar member that claims 64 MiB, bzip2 of a few hundred bytes.
TEST_F(DictionariesPageTest, AddingAnArchiveTwiceABadFileAndOneThatUnpacksTooFar) {
    const std::filesystem::path bad = folder / "bad.bz2";
    // The text starts with the bzip2 signature, so it has to be rejected by its content and not by
    // its first bytes.
    testing::write_file_bytes(bad, "BZh9 not really");
    const std::filesystem::path bomb = folder / "bomb.bz2";
    // 64 << 20 is 67,108,864 bytes, the size the header claims and also the number of zero bytes
    // that follow it.
    constexpr std::uint64_t member_size = std::uint64_t{64} << 20;
    testing::write_file_bytes(
        bomb, testing::bzip2_compress_repeated(
                  testing::make_tar_header("book/book.dict.dz", member_size, '0', testing::TAR_FORM::gnu), '\0',
                  member_size));
    run_page([&](CDictionariesPage& page) {
        // No answer is queued for this first add because success shows no dialog. Each of the
        // three later adds fails with one message, hence one answer before each.
        page.add_archive(archive());
        dialogs.answer(wxID_OK);
        page.add_archive(archive());
        dialogs.answer(wxID_OK);
        page.add_archive(bad);
        dialogs.answer(wxID_OK);
        page.add_archive(bomb);
        // Four adds leave two rows, the online dictionary and the first archive; the duplicate,
        // the bad file and the oversized one leave no trace.
        ASSERT_EQ(page.shown().size(), 2u);
        EXPECT_EQ(page.shown()[1].kind(), REFERENCE_DICTIONARY_STARDICT);
        EXPECT_TRUE(page.dictionaries()->IsItemChecked(1));
        testing::save_screenshot(*page.GetParent()->GetParent(), "software_settings_dictionaries");
    });
    EXPECT_EQ(dialogs.asked[1], "添加词典|词典已存在。");
    EXPECT_EQ(dialogs.asked[2], "添加词典|不正确的词典文件。");
    EXPECT_EQ(dialogs.asked[3], "添加词典|词典文件解压后过大，可能已损坏。");
    // One notice for the whole sheet, not one for each add.
    EXPECT_EQ(notices, std::vector<int>{WM_DICTIONARIES_CHANGED});
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "dictionary.cfg"));
    std::vector<REFERENCE_DICTIONARY_INFO> stored;
    manager.copy_reference_dictionary_infos(1, stored);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].location, archive().string());
}

// Row 0 is the online dictionary and row 1 the added archive. Commands are checked both for being
// enabled and for what they do when run directly.
TEST_F(DictionariesPageTest, OnlineDictionariesCannotBeDeletedAndMovesStopAtTheEnds) {
    run_page([&](CDictionariesPage& page) {
        page.add_archive(archive());
        EXPECT_FALSE(page.is_command_enabled(DICTIONARY_DELETE, 0)) << "online";
        EXPECT_TRUE(page.is_command_enabled(DICTIONARY_DELETE, 1)) << "local";
        EXPECT_FALSE(page.is_command_enabled(DICTIONARY_DELETE, -1)) << "no item clicked";
        EXPECT_FALSE(page.is_command_enabled(DICTIONARY_MOVE_UP, 0));
        EXPECT_FALSE(page.is_command_enabled(DICTIONARY_MOVE_DOWN, 1));
        // Moving the top row up must leave the order as it is.
        page.run_command(DICTIONARY_MOVE_UP, 0);
        EXPECT_EQ(page.shown()[0].kind(), REFERENCE_DICTIONARY_ONLINE);
        // This swaps the rows, so the local dictionary is now at 0 and can be deleted there.
        page.run_command(DICTIONARY_MOVE_DOWN, 0);
        EXPECT_EQ(page.shown()[1].kind(), REFERENCE_DICTIONARY_ONLINE);
        // Answering No keeps both rows; answering Yes to the same command leaves only the online
        // one.
        dialogs.answer(wxID_NO);
        page.run_command(DICTIONARY_DELETE, 0);
        EXPECT_EQ(page.shown().size(), 2u);
        dialogs.answer(wxID_YES);
        page.run_command(DICTIONARY_DELETE, 0);
        EXPECT_EQ(page.shown().size(), 1u);
    });
    EXPECT_EQ(dialogs.asked[1], "删除词典|确认删除所选的词典?");
}

TEST_F(DictionariesPageTest, SwitchedOffListIsHandedOverWhenAnotherLanguageIsChosenAndWrittenOnce) {
    run_page([&](CDictionariesPage& page) {
        page.dictionaries()->CheckItem(0, false);
        testing::pump_events();
        EXPECT_TRUE(page.changed());
        // Changing the language hands over the edited list at once, so the manager is read here,
        // while the sheet is still open.
        page.languages()->select_row(1);
        EXPECT_TRUE(page.lists_applied);
        std::vector<REFERENCE_DICTIONARY_INFO> stored;
        manager.copy_reference_dictionary_infos(1, stored);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_NE(stored[0].flags & REFERENCE_DICTIONARY_DISABLED, 0);
    });
    // The sheet is closed with OK after the list was already handed over, and that must not send a
    // second notice.
    EXPECT_EQ(notices, std::vector<int>{WM_DICTIONARIES_CHANGED});
}

// A folder where "dictionary.cfg" belongs: the lists still reach the windows, and the second line
// names the file and the system's reason.
TEST_F(DictionariesPageTest, AFailedSaveShowsTheFileAndTheReason) {
    const std::filesystem::path file = folder / "dictionary.cfg";
    // Creating the child "x" makes dictionary.cfg a directory that is not empty, so it can be
    // neither opened for writing nor replaced by a file.
    std::filesystem::create_directories(file / "x");
    run_page([&](CDictionariesPage& page) {
        page.dictionaries()->CheckItem(0, false);
        testing::pump_events();
        dialogs.answer(wxID_OK);  // the save error, after the sheet
    });
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[1],
              "软件设置|保存文件出错。\n无法保存文件“" + file.string() + "”：" + std::strerror(EISDIR));
    EXPECT_EQ(notices, std::vector<int>{WM_DICTIONARIES_CHANGED});
}

}  // namespace
}  // namespace qelt
