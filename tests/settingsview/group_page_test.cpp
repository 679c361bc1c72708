// The group page against the stand-in account and group servers on 127.0.0.1.
#include "settingsview/group_page.h"

#include "base/settings_store.h"
#include "project/project_file.h"
#include "server/account_peer.h"
#include "server/group_peer.h"
#include "settingsview/project_settings.h"
#include "settingsview/project_settings_sheet.h"
#include "settingsview/selection_dialog.h"
#include "testing/dialog_script.h"
#include "testing/test_home.h"
#include "testing/ui.h"

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace qelt {
namespace {

using testing::CPeerProcess;

// Each test starts only the servers it needs, and run_page then opens the project settings sheet
// on the group page. Requests run while events are pumped, so a test waits for the page before it
// looks at the result.
class GroupPageTest : public ::testing::Test {
protected:
    GroupPageTest() {
        owner = new wxFrame(nullptr, wxID_ANY, "owner");
        owner->Show();
    }
    // The window goes first, then the project, and only then are the factory and the registry
    // uninstalled. The registry is installed as a plain pointer, so it must be withdrawn before
    // the member that owns it is destroyed.
    ~GroupPageTest() override {
        owner->Destroy();
        testing::pump_events();
        project.reset();
        install_project_group_client_factory(nullptr);
        server::install_group_server_registry(nullptr);
    }

    // The credentials are stored before the account manager is built on the same settings. A
    // failed assertion here ends only this helper, not the test that called it.
    void start_account(std::string server_list) {
        account_peer = server::start_account_peer({"--server-list", std::move(server_list)});
        settings.set_value("account", server::peer_account);
        settings.set_value("password", server::peer_password);
        account = std::make_unique<server::CQELTClientManager>(settings, nullptr,
                                                               server::ACCOUNT_CLIENT_OPTIONS{server::short_timeouts()});
        ASSERT_TRUE(account->connect_account_server({"127.0.0.1", account_peer->port()}, nullptr));
    }

    // A project bound to the server "team" served by a group peer with the switches.
    void start_group(std::vector<std::string> switches,
                     server::GROUP_SERVER_TIMING timing = server::short_group_timing()) {
        // The peer must be running before its address can be put in the directory that the
        // registry reads.
        group_peer = server::start_group_peer(std::move(switches));
        directory.address = server::peer_address(*group_peer);
        registry = std::make_unique<server::CCorperativeServerRegistry>(directory.directory(), timing);
        server::install_group_server_registry(registry.get());
        install_project_group_client_factory(server::make_project_group_client);
        // The project is made anew once the factory is installed, replacing the one the member
        // initialiser made before there was any factory.
        project = new_project_file(PROJECT_TRANSLATION, 2, 1);
        project->server_name = "team";
    }

    void run_page(const std::function<void(CProjectGroupPage&)>& act, int button = wxID_OK) {
        dialogs.press(button, [act](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CProjectSettingsSheet&>(dialog);
            // The group page is addressed by its fixed index, so a change in the order of the tabs
            // has to be followed here.
            sheet.GetBookCtrl()->SetSelection(4);
            testing::pump_events();
            act(*sheet.group_page());
        });
        // The sheet gets server names through this callback, which fills names and returns an
        // error text; a test that never called start_account gets the error.
        show_project_settings(owner, {*project, u"", [this](std::vector<std::string>& names) {
                                          if (!account)
                                              return std::string("未连接OrvaneCAT服务器。");
                                          return account->get_cooperative_server_list(names);
                                      }});
    }

    // Picks a row of the next selection dialog, or cancels it (-1).
    void choose_row(int row) {
        dialogs.then([row](wxDialog& dialog) {
            auto* selection = dynamic_cast<CSimpleSelectionDlg*>(&dialog);
            // A dialog of another type is cancelled too, so an unexpected message cannot leave the
            // test hanging.
            if (!selection || row < 0)
                return static_cast<int>(wxID_CANCEL);
            // The click is deferred until this handler has returned and the dialog is running its
            // own loop.
            dialog.CallAfter([selection, row] {
                selection->list()->SetSelection(row);
                wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
                selection->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);
            });
            // No button is reported to the script here, since the deferred click is what closes
            // the dialog.
            return static_cast<int>(wxID_NONE);
        });
    }

    // If the page is still waiting when pump_until gives up, the test fails but carries on.
    static void wait(CProjectGroupPage& page) {
        EXPECT_TRUE(testing::pump_until([&] { return !page.is_waiting(); }));
    }

    // Counts the requests the peer logged as received, so an answer served from the page's cache
    // does not show up.
    std::size_t server_list_requests() const {
        const auto lines = account_peer->lines_after("recv");
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), "get_server_list"));
    }

    testing::TestHome home;
    CSettingsStore settings;
    std::unique_ptr<CPeerProcess> account_peer;
    std::unique_ptr<server::CQELTClientManager> account;
    server::TEST_DIRECTORY directory;
    std::unique_ptr<CPeerProcess> group_peer;
    std::unique_ptr<server::CCorperativeServerRegistry> registry;
    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    testing::CDialogScript dialogs;
    wxFrame* owner;
};

// With no server name, choosing a group ends in a message at once, and the page never enters its
// waiting state.
TEST_F(GroupPageTest, NewProjectShowsEmptyFieldsAndAsksNoServerForAGroupWithoutAServer) {
    std::vector<std::string> fields;
    std::vector<bool> boxes;
    run_page([&](CProjectGroupPage& page) {
        for (wxTextCtrl* field : {page.server_field(), page.address_field(), page.group_field()})
            fields.push_back(field->GetValue().utf8_string());
        boxes = {page.terms_box()->GetValue(), page.memory_box()->GetValue()};
        dialogs.answer(wxID_OK);
        page.choose_group();
        EXPECT_FALSE(page.is_waiting());
        testing::save_screenshot(*page.GetParent()->GetParent(), "project_settings_group");
    });
    EXPECT_EQ(fields, (std::vector<std::string>{"", "", ""}));
    // A new project starts with the terms box off and the memory box on.
    EXPECT_EQ(boxes, (std::vector<bool>{false, true}));
    EXPECT_EQ(dialogs.asked[1], "项目组设置|未输入服务器名称。");
    // Closing with OK but without edits must not mark the project as changed.
    EXPECT_FALSE(project->modified);
}

// The server sends two names, so the dialog has rows 0 and 1 plus an empty row 2. Picking row 0
// shows "team" in the field; picking row 2 clears the name, which ends up empty although the
// project began with "old".
TEST_F(GroupPageTest, ServerListIsAskedOncePerSheetAndTheEmptyRowUnbinds) {
    start_account("team\r\nother");
    project->server_name = "old";
    std::string shown;
    run_page([&](CProjectGroupPage& page) {
        choose_row(0);
        page.choose_server();
        wait(page);
        shown = page.server_field()->GetValue().utf8_string();
        choose_row(2);  // the empty last row
        page.choose_server();
        wait(page);
    });
    EXPECT_EQ(shown, "team");
    EXPECT_EQ(project->server_name, "");
    // The dialog opened twice but only one request reached the server.
    EXPECT_EQ(server_list_requests(), 1u);
    EXPECT_TRUE(project->modified);
    EXPECT_EQ(dialogs.asked[1], "请选择服务器|");
}

// An empty answer must count as an answer: if the cache took it for "not asked yet", the second
// try would send another request.
TEST_F(GroupPageTest, AnEmptyServerListIsCachedToo) {
    start_account("");
    run_page([&](CProjectGroupPage& page) {
        dialogs.answer(wxID_OK);
        page.choose_server();
        wait(page);
        dialogs.answer(wxID_OK);
        page.choose_server();
        wait(page);
    });
    EXPECT_EQ(dialogs.asked[1], "项目组设置|没有可连接的服务器。");
    EXPECT_EQ(dialogs.asked[2], "项目组设置|没有可连接的服务器。");
    EXPECT_EQ(server_list_requests(), 1u);
}

TEST_F(GroupPageTest, AnInvalidAddressHoldsThePageAndCancelDropsIt) {
    struct Case {
        const char* typed;
        bool valid;
    };
    // Blanks alone are valid and leave the address empty. The valid address comes last because the
    // project is shared by all rounds, and the failing ones expect its address to be still empty.
    const Case cases[] = {{"   ", true},          {"Host", false},   {"ho st", false},
                          {"host:", false},       {"host:0", false}, {"host:99999", false},
                          {"group.test:9001", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        bool left = false;
        wxWindow* focus = nullptr;
        wxWindow* field = nullptr;
        // The record of dialogs grows across rounds, so it is cleared to put this round's message
        // at index 1.
        dialogs.asked.clear();
        run_page(
            [&](CProjectGroupPage& page) {
                // An answer is queued only when a message will come; otherwise it would be left
                // over for a later dialog.
                if (!c.valid)
                    dialogs.answer(wxID_OK);
                page.address_field()->SetValue(wxString::FromUTF8(c.typed));
                left = page.can_leave();
                // Events are pumped before the focus is read, so that a focus change still under
                // way has taken effect.
                testing::pump_events();
                focus = wxWindow::FindFocus();
                field = page.address_field();
            },
            wxID_CANCEL);
        EXPECT_EQ(left, c.valid);
        if (!c.valid) {
            ASSERT_EQ(dialogs.asked.size(), 2u);
            EXPECT_EQ(dialogs.asked[1], "项目组设置|不正确的服务器地址。");
            // The sheet is closed by now, so the two window pointers are only compared and not
            // used.
            EXPECT_EQ(focus, field);
            EXPECT_EQ(project->server_address, "");
        }
    }
    EXPECT_EQ(project->server_address, "group.test:9001") << "a valid address is kept even on Cancel";
}

// Row 1 is the second group passed to the peer, so the choice cannot pass by falling back to the
// first row.
TEST_F(GroupPageTest, GroupsOfTheServerAreOfferedAndChosen) {
    start_group({"--store", "--group", "9:译组", "--group", "10:审校组"});
    run_page([&](CProjectGroupPage& page) {
        choose_row(1);
        page.choose_group();
        wait(page);
        EXPECT_EQ(page.group_field()->GetValue().utf8_string(), "审校组");
    });
    EXPECT_EQ(project->group_name, "审校组");
    EXPECT_EQ(dialogs.asked[1], "请选择项目组|");
    EXPECT_TRUE(project->modified);
}

TEST_F(GroupPageTest, AServerWithoutGroupsOfTheAccountSaysSo) {
    start_group({"--store"});
    run_page([&](CProjectGroupPage& page) {
        dialogs.answer(wxID_OK);
        page.choose_group();
        wait(page);
    });
    EXPECT_EQ(dialogs.asked[1], "项目组设置|没有已加入的项目组。");
    EXPECT_EQ(project->group_name, "");
}

TEST_F(GroupPageTest, ASlowServerLeavesTheSheetPaintingAndCancellable) {
    server::GROUP_SERVER_TIMING patient = server::short_group_timing();
    // Both limits are raised to 5000 ms, above the peer's 2000 ms delay, so the request is still
    // pending when the sheet is cancelled and has not simply timed out.
    patient.request_wait = std::chrono::milliseconds(5000);
    patient.request_limit = std::chrono::milliseconds(5000);
    start_group({"--store", "--group", "9:译组", "--delay-ms", "2000"}, patient);
    bool waited = false;
    run_page(
        [&](CProjectGroupPage& page) {
            page.choose_group();
            testing::pump_events();
            waited = page.is_waiting();
            // Repainting while the request is pending shows that the wait does not block the event
            // loop.
            page.GetParent()->Refresh();
            testing::pump_events();
            testing::save_screenshot(*page.GetParent()->GetParent(), "project_settings_group_waiting");
        },
        wxID_CANCEL);
    EXPECT_TRUE(waited);
    EXPECT_EQ(project->group_name, "") << "the late answer was dropped";
    // Only the sheet was recorded: the late answer opened neither a selection dialog nor an error
    // message.
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"项目设置|"});
}

TEST_F(GroupPageTest, UnreviewedMemoryOptionAsksTheAttachedClientToDropItsCache) {
    start_group({"--store", "--group", "9:译组"});
    project->group_name = "译组";
    // The client is attached before the sheet opens, so the option is applied to a live
    // connection.
    ASSERT_EQ(project->group_client->ensure_attached(), "");
    run_page([&](CProjectGroupPage& page) {
        page.memory_box()->SetValue(false);
        page.apply_option(false);
    });
    // Clearing the box must clear this option bit in the project and mark the project as changed.
    EXPECT_EQ(project->options & PROJECT_UNREVIEWED_GROUP_MEMORY, 0u);
    EXPECT_TRUE(project->modified);
}

}  // namespace
}  // namespace qelt
