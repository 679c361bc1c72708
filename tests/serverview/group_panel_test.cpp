// The group control panel and the group information dialogs against the stand-in group server:
// roles decide what each member may change, the server refuses the rest, and every change the
// dialogs take over is the server's.
#include "serverview/group_panel.h"

#include "serverview/group_members.h"
#include "group_window_test.h"

#include "grid/wx_text.h"
#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/ui.h"
#include "widgets/simple_text_dialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace qelt::serverview {
namespace {

using qelt::testing::CPeerProcess;
using qelt::testing::find_control;

// These ids must match the numbers in the --member switches of start_groups(), where "bob:7:1"
// gives name, id and role.
constexpr std::uint32_t alice = 42;
constexpr std::uint32_t bob = 7;
constexpr std::uint32_t carol = 8;

// Two groups; bob administers them, carol reviews.
std::unique_ptr<CPeerProcess> start_groups(int alice_role) {
    // Alice's role is the variable part: start_groups(4) passes "alice:42:4". Bob has role 1 and
    // carol role 3 in every test.
    return server::start_group_peer({"--member", "alice:42:" + std::to_string(alice_role), "--member", "bob:7:1",
                                     "--member", "carol:8:3", "--store", "--group", "9:组", "--group", "10:组二"},
                                    false);
}

// The texts of a column, row by row.
std::vector<std::string> column_texts(grid::CGridViewCtrl& view, std::uint32_t column_id) {
    // The column must exist, as the pointer is not checked. A cell without text becomes an empty
    // string instead of being skipped, so an entry's position is still its row.
    std::vector<std::string> texts;
    const grid::CGridColumn* column = view.model().find_column(column_id);
    for (std::size_t row = 0; row < view.model().row_count(); ++row)
        texts.push_back(grid::to_wx(column->get_cell_text(view.model().data_source(), row, true).value_or(u""))
                            .utf8_string());
    return texts;
}

std::string text_of(wxWindow& dialog, int id) {
    // The same id may belong to an editable field or to a plain label, so the field is tried first
    // and the label is what remains.
    if (auto* field = find_control<wxTextCtrl>(dialog, id)) return field->GetValue().utf8_string();
    return find_control<wxStaticText>(dialog, id)->GetLabel().utf8_string();
}

// Call it after the step that starts the work, since a window that is not busy yet passes at once.
// The extra pump lets events queued by the finished work run before the caller looks at the
// window.
void wait_until_idle(const std::function<bool()>& busy) {
    EXPECT_TRUE(qelt::testing::pump_until([&] { return !busy(); }));
    qelt::testing::pump_events();
}

// Panel, member dialog and message boxes are nested, but the script is a flat queue. A test
// therefore queues its expectations in the order the windows open: the panel, the dialogs opened
// from it, then their answers.
class GroupPanelTest : public GroupWindowTest {
protected:
    // The panel, once its user came, runs `inside` in its modal loop and then closes; the dialogs
    // `inside` opens take the steps queued after this one.
    void expect_panel(std::function<void(CGroupControlPanelDlg&)> inside) {
        // `inside` is moved into the step and copied again into the CallAfter body, because both
        // run after this function has returned. What `inside` itself captures by reference must
        // live until open_panel() is done.
        script_.then([inside = std::move(inside)](wxDialog& dialog) {
            dialog.CallAfter([&dialog, inside] {
                auto& panel = dynamic_cast<CGroupControlPanelDlg&>(dialog);
                // The panel loads its groups after it opens, so `inside` starts when they are
                // there.
                wait_until_idle([&] { return panel.busy(); });
                inside(panel);
                dialog.EndModal(wxID_CANCEL);
            });
            return wxID_NONE;
        });
    }
    // The group information dialog of the panel's current group runs `inside`, then closes
    // unless `inside` closed it.
    void expect_members(std::function<void(CGroupMemberDlg&)> inside) {
        script_.then([inside = std::move(inside)](wxDialog& dialog) {
            dialog.CallAfter([&dialog, inside] {
                inside(dynamic_cast<CGroupMemberDlg&>(dialog));
                // A successful OK may already have ended the dialog, and EndModal must not be
                // called on a dialog that has left its modal loop.
                if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
            });
            return wxID_NONE;
        });
    }
    void open_panel(server::MEMBER_CLIENT& member) {
        CServerRequest request(*window_);
        // A failed ASSERT leaves this helper but not the test that called it. The wait below keeps
        // `request` alive until its work is done, as it is a local the panel uses.
        ASSERT_TRUE(show_group_control_panel(*window_, request, *member.client));
        wait_until_idle([&] { return request.busy(); });
    }
    static void open_group(CGroupControlPanelDlg& panel) {
        // The panel stays busy while the information dialog is open, so after the wait its list
        // already shows what that dialog changed.
        qelt::testing::click_button(panel, ID_GROUP_INFO);
        wait_until_idle([&] { return panel.busy(); });
    }
    // Makes the member's row current and opens its menu by the menu key, answering with `choose`;
    // the items shown.
    static std::vector<int> member_menu(CGroupMemberDlg& dialog, std::uint32_t user_id, int choose) {
        auto& view = dialog.members_view();
        const auto& members = dialog.members();
        const auto found = std::ranges::find(members, user_id, &server::CGroupMemberInfo::user_id);
        // The row number is the member's position in members(), which relies on the view showing
        // them in that order. The id must be present, or the position would lie past the last row.
        view.model().set_current_row(static_cast<int>(std::distance(members.begin(), found)), false, true, true);
        std::vector<int> items;
        // Replaces the popup menu: it notes the items offered and returns the chosen id at once, 0
        // meaning nothing chosen. When no menu opens, `items` stays empty, which is how tests see
        // that a role has no commands.
        dialog.choose_menu = [&items, choose](wxWindow&, wxMenu& menu, wxPoint) {
            for (const wxMenuItem* item : menu.GetMenuItems()) items.push_back(item->GetId());
            return choose;
        };
        // Goes through the keyboard so that the view's own handling opens the menu. A chosen
        // command may ask the server, hence the wait before returning.
        qelt::testing::send_key(view.body(), WXK_MENU);
        wait_until_idle([&] { return dialog.busy(); });
        return items;
    }
};

TEST_F(GroupPanelTest, TheGroupsShowTheUsersRoleInEachAndNothingForRolesTheProgramDoesNotKnow) {
    // Role 5 in group 9 and, after the removal below, role 0 in group 10 are the two values
    // without a name, so alice's role column must read "" twice.
    const auto peer = start_groups(5);
    server::MEMBER_CLIENT& administrator = connect(*peer, "bob");
    // Without alice, group 10 gives her role 0.
    ASSERT_EQ(administrator.client->remove_group_member(10, alice), "");
    struct Case {
        const char* account;
        std::vector<std::string> roles;
        const char* user_line;
    };
    // Bob is the counterpart with a known role: role 1 in both groups gives "管理员" in both rows.
    for (const Case& c : {Case{"alice", {"", ""}, "用户名: alice"}, Case{"bob", {"管理员", "管理员"}, "用户名: bob"}}) {
        SCOPED_TRACE(c.account);
        server::MEMBER_CLIENT& member = connect(*peer, c.account);
        expect_panel([&](CGroupControlPanelDlg& panel) {
            // Columns are addressed by id: 1 holds the group number, 2 the name, 3 the role and 4
            // the note.
            EXPECT_EQ(column_texts(panel.groups_view(), 1), (std::vector<std::string>{"9", "10"}));
            EXPECT_EQ(column_texts(panel.groups_view(), 2), (std::vector<std::string>{"组", "组二"}));
            EXPECT_EQ(column_texts(panel.groups_view(), 3), c.roles);
            EXPECT_EQ(text_of(panel, ID_USER_NAME), c.user_line);
            EXPECT_EQ(panel.groups_view().model().current_row(), 0);
            if (c.roles[0] == "管理员") qelt::testing::save_screenshot(panel, "group_control_panel");
        });
        open_panel(member);
        EXPECT_TRUE(script_.all_answered());
    }
}

TEST_F(GroupPanelTest, ANicknameGoesToTheServerOnlyWhenChangedAndATakenOneIsRefused) {
    const auto peer = start_groups(4);
    server::MEMBER_CLIENT& alice_client = connect(*peer, "alice");
    server::MEMBER_CLIENT& bob_client = connect(*peer, "bob");
    // Queues one round of the text dialog: type, take a screenshot if asked to, confirm. The
    // arguments are captured by value because the step runs long after this call.
    const auto type_nickname = [this](std::string text, const char* screenshot = nullptr) {
        script_.then([text, screenshot](wxDialog& dialog) {
            dialog.CallAfter([&dialog, text, screenshot] {
                find_control<wxTextCtrl>(dialog, widgets::ID_SIMPLE_TEXT_EDIT)->SetValue(wxString::FromUTF8(text));
                if (screenshot) qelt::testing::save_screenshot(dialog, screenshot);
                qelt::testing::click_button(dialog, wxID_OK);
            });
            return wxID_NONE;
        });
    };
    // A pasted line break becomes a space; the same name again sends nothing.
    expect_panel([&](CGroupControlPanelDlg& panel) {
        // Opens the text dialog, whose answer comes from the type_nickname() steps queued below.
        // Two calls here need two such steps.
        panel.change_nickname();
        wait_until_idle([&] { return panel.busy(); });
        EXPECT_EQ(text_of(panel, ID_NICKNAME), "小 爱");
        panel.change_nickname();
        wait_until_idle([&] { return panel.busy(); });
    });
    type_nickname("小\n爱");
    type_nickname(" 小 爱 ", "group_nickname");
    open_panel(alice_client);
    // Two rounds, one request: "小\n爱" was sent as "小 爱", and " 小 爱 " trimmed is the same name
    // again.
    EXPECT_EQ(server::received_requests(*peer, "set_nickname"), 1u);
    EXPECT_EQ(alice_client.client->get_user_info(alice)->nickname, "小 爱");

    expect_panel([&](CGroupControlPanelDlg& panel) {
        panel.change_nickname();
        wait_until_idle([&] { return panel.busy(); });
        // The server refused the name because alice has it, so the panel must keep bob's empty
        // nickname instead of the text he typed.
        EXPECT_EQ(text_of(panel, ID_NICKNAME), "");
    });
    type_nickname("小 爱");
    script_.answer(wxID_OK);
    open_panel(bob_client);
    EXPECT_EQ(script_.asked.back(), "项目组成员|已存在同名用户。");
}

// What the group information dialog offers each role; the server refuses the rest anyway.
TEST_F(GroupPanelTest, OwnRolesDecideTheNoteTheAddButtonAndTheMemberCommands) {
    // `role` is what alice gets on the server; the two menus list the commands she should be
    // offered on carol's and on bob's row.
    struct Case {
        int role;
        bool note_editable;
        bool add_enabled;
        std::vector<int> menu_on_carol;
        std::vector<int> menu_on_bob;
    };
    // Role 1 may remove carol but not bob, who is an administrator too. Role 2 may edit the note
    // and nothing else here, role 4 none of it.
    const Case cases[] = {
        {1, true, true, {ID_DELETE_MEMBER}, {}},
        {2, true, false, {}, {}},
        {4, false, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        const auto peer = start_groups(c.role);
        server::MEMBER_CLIENT& member = connect(*peer, "alice");
        expect_panel([&](CGroupControlPanelDlg& panel) { open_group(panel); });
        expect_members([&](CGroupMemberDlg& dialog) {
            EXPECT_EQ(dialog.own_role(), c.role);
            EXPECT_EQ(find_control<wxTextCtrl>(dialog, ID_GROUP_NOTE)->IsEditable(), c.note_editable);
            EXPECT_EQ(find_control<wxButton>(dialog, ID_ADD_MEMBERS)->IsEnabled(), c.add_enabled);
            EXPECT_EQ(column_texts(dialog.members_view(), 2), (std::vector<std::string>{"bob", "carol", "alice"}));
            // Choosing 0 closes the menu without a command, so carol is still a member for the
            // next check.
            EXPECT_EQ(member_menu(dialog, carol, 0), c.menu_on_carol);
            // This call comes last on purpose: it leaves bob's row current, and the edit that
            // follows acts on the current row.
            EXPECT_EQ(member_menu(dialog, bob, 0), c.menu_on_bob);
            // A double click on an administrator, or by anyone else, opens nothing.
            dialog.edit_current_member();
            if (c.role == 4) qelt::testing::save_screenshot(dialog, "group_members_translator");
        });
        open_panel(member);
        // Exactly two windows, so the edit on bob opened neither a settings dialog nor a message.
        EXPECT_EQ(script_.asked, (std::vector<std::string>{"项目组成员|", "项目组信息|"}));
        // The script lives as long as the fixture, so its record is emptied before the next role
        // is compared.
        script_.asked.clear();
    }
}

TEST_F(GroupPanelTest, AnAdministratorRemovesAddsAndSetsMembers) {
    const auto peer = start_groups(1);
    server::MEMBER_CLIENT& member = connect(*peer, "alice");
    // The body below and the steps after it form one sequence: a failed add, a removal, an add,
    // and two edits of carol. A step added to one side needs its counterpart on the other.
    expect_panel([&](CGroupControlPanelDlg& panel) { open_group(panel); });
    expect_members([&](CGroupMemberDlg& dialog) {
        // Everyone is a member already.
        qelt::testing::click_button(dialog, ID_ADD_MEMBERS);
        wait_until_idle([&] { return dialog.busy(); });
        EXPECT_EQ(member_menu(dialog, carol, ID_DELETE_MEMBER), std::vector<int>{ID_DELETE_MEMBER});
        EXPECT_EQ(column_texts(dialog.members_view(), 2), (std::vector<std::string>{"bob", "alice"}));
        // Removing the current member leaves no row current, so a following command cannot hit the
        // neighbour that moved up.
        EXPECT_EQ(dialog.members_view().model().current_row(), -1);
        qelt::testing::click_button(dialog, ID_ADD_MEMBERS);
        wait_until_idle([&] { return dialog.busy(); });
        // Carol comes back at the end of the list, not at her former place between bob and alice,
        // and without a role name.
        EXPECT_EQ(column_texts(dialog.members_view(), 2), (std::vector<std::string>{"bob", "alice", "carol"}));
        EXPECT_EQ(column_texts(dialog.members_view(), 4), (std::vector<std::string>{"管理员", "管理员", ""}));
        // carol had no role the list knows: unchanged, nothing is sent; then reviewer and a note.
        member_menu(dialog, carol, 0);
        dialog.edit_current_member();
        // The first edit is confirmed unchanged, the second picks a role and a note. Both act on
        // carol, whose row the menu call made current.
        dialog.edit_current_member();
        EXPECT_EQ(column_texts(dialog.members_view(), 4), (std::vector<std::string>{"管理员", "管理员", "审较"}));
        EXPECT_EQ(column_texts(dialog.members_view(), 5), (std::vector<std::string>{"", "", "校对"}));
    });
    script_.answer(wxID_OK);   // 没有可加入的成员。
    script_.answer(wxID_YES);  // 确认删除成员?
    script_.then([](wxDialog& dialog) {
        dialog.CallAfter([&dialog] {
            auto* list = find_control<wxListCtrl>(dialog, ID_USER_CHOICES);
            // Carol was just removed, which makes her the one user who is not a member and can be
            // chosen.
            EXPECT_EQ(list->GetItemCount(), 1);
            EXPECT_EQ(list->GetItemText(0, 1), "carol");
            list->CheckItem(0, true);
            qelt::testing::save_screenshot(dialog, "group_choose_members");
            qelt::testing::click_button(dialog, wxID_OK);
        });
        return wxID_NONE;
    });
    script_.answer(wxID_OK);  // the settings without a change
    script_.then([](wxDialog& dialog) {
        dialog.CallAfter([&dialog] {
            // Her role is not among the choices, so nothing is selected. The 1 set next is a
            // position in the list and not the role number; it stands for the reviewer, as the
            // stored role shows.
            EXPECT_EQ(find_control<wxChoice>(dialog, ID_MEMBER_ROLE)->GetSelection(), wxNOT_FOUND);
            find_control<wxChoice>(dialog, ID_MEMBER_ROLE)->SetSelection(1);
            find_control<wxTextCtrl>(dialog, ID_MEMBER_NOTE)->SetValue(wxString::FromUTF8(" 校对 "));
            qelt::testing::save_screenshot(dialog, "group_member_settings");
            qelt::testing::click_button(dialog, wxID_OK);
        });
        return wxID_NONE;
    });
    open_panel(member);
    EXPECT_EQ(script_.asked, (std::vector<std::string>{"项目组成员|", "项目组信息|", "添加成员|没有可加入的成员。",
                                                       "项目组信息|确认删除成员?", "选择成员|", "成员设置|",
                                                       "成员设置|"}));
    // Carol's settings were confirmed twice but sent once, because the first confirmation changed
    // nothing.
    EXPECT_EQ(server::received_requests(*peer, "set_member_info"), 1u);
    std::vector<server::CGroupMemberInfo> stored;
    // Asks the server again instead of trusting the dialog's list, so the role and the trimmed
    // note are known to have arrived.
    ASSERT_EQ(member.client->get_group_member(9, stored), "");
    const auto carol_entry = std::ranges::find(stored, carol, &server::CGroupMemberInfo::user_id);
    ASSERT_NE(carol_entry, stored.end());
    EXPECT_EQ(carol_entry->role, server::GROUP_REVIEWER);
    EXPECT_EQ(carol_entry->note, "校对");
}

// The note is sent without an answer; the group read back tells whether the server kept it.
TEST_F(GroupPanelTest, AGroupNoteCountsOnlyWhenTheServerKeptIt) {
    const auto peer = start_groups(2);
    server::MEMBER_CLIENT& leader = connect(*peer, "alice");
    server::MEMBER_CLIENT& administrator = connect(*peer, "bob");
    std::vector<std::string> notes_shown;
    expect_panel([&](CGroupControlPanelDlg& panel) {
        open_group(panel);
        // Read between the two visits: the first note must show in the panel's list once the
        // information dialog has closed.
        notes_shown = column_texts(panel.groups_view(), 4);
        open_group(panel);
    });
    expect_members([&](CGroupMemberDlg& dialog) {
        auto* note = find_control<wxTextCtrl>(dialog, ID_GROUP_NOTE);
        // 101 characters are too many: the message comes up, the dialog stays open, and the text
        // can be corrected in place.
        note->SetValue(wxString(wxUniChar(0x6CE8), 101));
        qelt::testing::click_button(dialog, wxID_OK);
        EXPECT_TRUE(dialog.IsModal());
        // The line break is turned into a blank, so the note is kept as "第一行 第二行".
        note->SetValue(wxString::FromUTF8("第一行\n第二行"));
        qelt::testing::click_button(dialog, wxID_OK);
        wait_until_idle([&] { return dialog.busy(); });
        EXPECT_FALSE(dialog.IsModal());
    });
    script_.answer(wxID_OK);  // 备注信息太长。
    expect_members([&](CGroupMemberDlg& dialog) {
        // bob makes alice a translator while her dialog is open.
        EXPECT_EQ(administrator.client->set_member_info(9, alice, server::GROUP_TRANSLATOR, ""), "");
        // The dialog still has the role it was opened with and lets alice edit, so this note does
        // go out; the server, which knows her new role, does not keep it.
        find_control<wxTextCtrl>(dialog, ID_GROUP_NOTE)->SetValue(wxString::FromUTF8("新备注"));
        qelt::testing::click_button(dialog, wxID_OK);
        wait_until_idle([&] { return dialog.busy(); });
        // The group read back lacks the new note, so the dialog reports the failure and stays open
        // with the text.
        EXPECT_TRUE(dialog.IsModal());
    });
    script_.answer(wxID_OK);  // 无法修改项目组信息。
    open_panel(leader);
    // Group 9 shows the note of the first visit and group 10 has none, so the change did not spill
    // over into the other row.
    EXPECT_EQ(notes_shown, (std::vector<std::string>{"第一行 第二行", ""}));
    EXPECT_EQ(script_.asked, (std::vector<std::string>{"项目组成员|", "项目组信息|", "项目组信息|备注信息太长。",
                                                       "项目组信息|", "项目组信息|无法修改项目组信息。"}));
    server::CGroupInfo group;
    // The server still holds the first note; "新备注" from the second visit did not replace it.
    ASSERT_EQ(leader.client->get_group_info(9, group), "");
    EXPECT_EQ(group.note, "第一行 第二行");
}

}  // namespace
}  // namespace qelt::serverview
