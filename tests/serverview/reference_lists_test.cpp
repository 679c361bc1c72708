// The reference lists of a project group against the stand-in group server: at most ten names,
// added through the selection dialog and removed after a question, each change read back.
#include "serverview/reference_lists.h"

#include "group_window_test.h"

#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/ui.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

#include <algorithm>

namespace qelt::serverview {
namespace {

using qelt::testing::CPeerProcess;

// Counting starts at 1 and the numbers are not padded, so numbered("通用", 12) ends in 通用10, 通用11,
// 通用12. A shorter call gives the first names of a longer one, which lets a test reference the
// first 9 of 12 common names.
std::vector<std::string> numbered(const char* stem, int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back(stem + std::to_string(i));
    return names;
}

// A server with alice as its group leader and the common names.
std::unique_ptr<CPeerProcess> lists_start_store(const std::vector<std::string>& common) {
    // Each common name becomes its own --common pair, in the order given; the tests expect the
    // selection dialog to offer names in this order.
    std::vector<std::string> switches{"--member", "alice:42:2", "--store", "--group", "9:组"};
    for (const std::string& name : common) switches.insert(switches.end(), {"--common", name});
    return server::start_group_peer(std::move(switches), false);
}

// The menu's items as "id:label", and the id to choose.
struct MENU_ANSWER {
    // Refilled by choose() each time the menu opens, without the separators.
    std::vector<std::string> items;
    int choose = 0;
};

// A test connects first, then queues every answer, and calls open() last: open() dereferences
// member_ and returns only when the request is done, so a step queued after it would come too late
// for the dialogs.
class ReferenceListsTest : public GroupWindowTest {
protected:
    // alice's client, with the names referenced first.
    void connect_referencing(const CPeerProcess& peer, const std::vector<std::string>& referenced, bool terms = true) {
        // The client is owned by clients_ of the base class through a unique_ptr, so this pointer
        // stays valid when connect() adds more clients.
        member_ = &connect(peer, "alice");
        if (referenced.empty()) return;
        // `terms` picks the dictionary list or the memory list. The seeding is a real request and
        // counts in received_requests(); with no names none is sent.
        ASSERT_EQ(terms ? member_->client->add_ref_dict(referenced) : member_->client->add_ref_tm_database(referenced),
                  "");
    }
    // The dialog, when it opens, runs `inside` in its modal loop and then closes; the dialogs that
    // `inside` opens take the steps queued after this one.
    void expect_dialog(std::function<void(CReferenceSettingsDlg&)> inside) {
        // The step returns before `inside` runs, so the delayed call holds its own copy. What
        // `inside` captures by reference must live until open() returns.
        script_.then([inside = std::move(inside)](wxDialog& dialog) {
            dialog.CallAfter([&dialog, inside] {
                // The cast to a reference throws std::bad_cast for a dialog of another type, so an
                // unexpected dialog cannot pass for the settings dialog.
                inside(dynamic_cast<CReferenceSettingsDlg&>(dialog));
                dialog.EndModal(wxID_CANCEL);
            });
            return wxID_NONE;
        });
    }
    // Opens the dialog through the window's request, as the group window does.
    void open(server::RECORD_KIND kind) {
        // The request lives only in this call, and a request that is destroyed drops its answer;
        // hence the wait until it is no longer busy before returning.
        CServerRequest request(*window_);
        ASSERT_TRUE(show_reference_settings(*window_, request, *member_->client, kind));
        ASSERT_TRUE(qelt::testing::pump_until([&] { return !request.busy(); }));
        qelt::testing::pump_events();
    }
    // Opens the list's menu as the keyboard does, answers it and waits for the server.
    static void choose(CReferenceSettingsDlg& dialog, MENU_ANSWER& answer) {
        // Stands in for the popup menu, so no native menu waits for a user. It refers to `answer`,
        // which the tests therefore declare outside the dialog's step.
        dialog.choose_menu = [&answer](wxWindow&, wxMenu& menu, wxPoint) {
            answer.items.clear();
            for (const wxMenuItem* item : menu.GetMenuItems())
                if (!item->IsSeparator()) answer.items.push_back(std::to_string(item->GetId()) + ":" + item->GetItemLabel().utf8_string());
            return answer.choose;
        };
        qelt::testing::send_char_hook(dialog, WXK_MENU);
        // A command may send a request of the dialog's own; names read before it ends would be the
        // old ones.
        EXPECT_TRUE(qelt::testing::pump_until([&] { return !dialog.busy(); }));
        qelt::testing::pump_events();
    }

    server::MEMBER_CLIENT* member_ = nullptr;
};

TEST_F(ReferenceListsTest, CandidatesAreTheCommonNamesNotReferencedInTheServersOrder) {
    // Names are compared whole and exactly: "b" removes "b" but not "ab", and "a " with its space
    // does not remove "a". The rest keeps its order, unsorted.
    EXPECT_EQ(reference_candidates({"c", "a", "b", "ab"}, {"b", "a "}), (std::vector<std::string>{"c", "a", "ab"}));
    EXPECT_TRUE(reference_candidates({}, {"a"}).empty());
}

TEST_F(ReferenceListsTest, AFullListRefusesAddingWithoutAskingTheServer) {
    // Two of the twelve common names are still unreferenced, so the refusal can come only from the
    // limit of ten and not from a lack of candidates.
    const auto peer = lists_start_store(numbered("通用", 12));
    connect_referencing(*peer, numbered("通用", 10));
    MENU_ANSWER answer{{}, ID_ADD_REFERENCE};
    expect_dialog([&](CReferenceSettingsDlg& dialog) {
        EXPECT_EQ(dialog.list().names().size(), 10u);
        choose(dialog, answer);
    });
    script_.answer(wxID_OK);  // the refusal
    open(server::RECORD_KIND::term);
    EXPECT_EQ(server::received_requests(*peer, "get_common_dictionary_list"), 0u);
    EXPECT_EQ(script_.asked, (std::vector<std::string>{"项目组词典设置|", "添加词典|无法添加更多的词典。"}));
    // No row was made current, and the menu holds the add command alone; the removal test sets row
    // 0 and gets both commands.
    EXPECT_EQ(answer.items, (std::vector<std::string>{"1001:添加词典(&A)"}));
}

TEST_F(ReferenceListsTest, TooManyTicksKeepTheSelectionOpenAndOneTickAddsTheName) {
    const auto peer = lists_start_store(numbered("通用", 12));
    // Nine of ten places are taken and 12 - 9 = 3 names remain to be offered.
    connect_referencing(*peer, numbered("通用", 9));
    MENU_ANSWER answer{{}, ID_ADD_REFERENCE};
    std::vector<std::string> shown;
    expect_dialog([&](CReferenceSettingsDlg& dialog) {
        choose(dialog, answer);
        shown = dialog.list().names();
        // After the addition no row of the list is current.
        EXPECT_EQ(dialog.list().current_name(), nullptr);
    });
    std::vector<std::string> offered;
    // Three ticks for the one free place: refused, the dialog stays; then the first alone.
    script_.then([&](wxDialog& dialog) {
        dialog.CallAfter([&dialog, &offered] {
            auto* list = qelt::testing::find_control<wxListCtrl>(dialog, ID_REFERENCE_CHOICES);
            for (long i = 0; i < list->GetItemCount(); ++i) offered.push_back(list->GetItemText(i).utf8_string());
            // 9 + 3 would make 12 names, over the limit of ten.
            for (long row : {0L, 1L, 2L}) list->CheckItem(row, true);
            qelt::testing::save_screenshot(dialog, "group_reference_choice");
            qelt::testing::click_button(dialog, wxID_OK);
            EXPECT_TRUE(dialog.IsModal());
            // Only row 0, 通用10, stays ticked: 9 + 1 = 10 just fits.
            list->CheckItem(1, false);
            list->CheckItem(2, false);
            qelt::testing::click_button(dialog, wxID_OK);
            // If the second OK were refused too, the modal loop would never end; this lets the
            // test fail instead of hang.
            if (dialog.IsModal()) dialog.EndModal(wxID_ABORT);
        });
        return wxID_NONE;
    });
    script_.answer(wxID_OK);  // the refusal
    open(server::RECORD_KIND::term);
    EXPECT_EQ(offered, (std::vector<std::string>{"通用10", "通用11", "通用12"}));
    EXPECT_EQ(shown, numbered("通用", 10));
    EXPECT_EQ(server::received_requests(*peer, "add_ref_dict"), 2u);  // the seeding and the one name
    std::vector<std::string> stored;
    // Read through the client and not from the dialog, so this checks what the server holds.
    ASSERT_EQ(member_->client->get_ref_dict_list(stored), "");
    EXPECT_EQ(stored, numbered("通用", 10));
}

TEST_F(ReferenceListsTest, RemovingAsksFirstAndOnlyYesSendsIt) {
    const auto peer = lists_start_store({"甲", "乙"});
    connect_referencing(*peer, {"甲", "乙"}, false);
    struct Case {
        int answer;
        std::vector<std::string> left;
    };
    // All three cases share one server. Yes comes last because it removes 甲, while No and Cancel
    // must leave both names for the next case.
    for (const Case& c : {Case{wxID_NO, {"甲", "乙"}}, Case{wxID_CANCEL, {"甲", "乙"}}, Case{wxID_YES, {"乙"}}}) {
        SCOPED_TRACE(c.answer);
        script_.asked.clear();
        MENU_ANSWER answer{{}, ID_REMOVE_REFERENCE};
        std::vector<std::string> shown;
        expect_dialog([&](CReferenceSettingsDlg& dialog) {
            // The removal acts on the current row, here 甲.
            dialog.list().model().set_current_row(0, false, true, true);
            if (c.answer == wxID_YES) qelt::testing::save_screenshot(dialog, "group_reference_list");
            choose(dialog, answer);
            shown = dialog.list().names();
        });
        script_.answer(c.answer);
        open(server::RECORD_KIND::memory);
        EXPECT_EQ(answer.items, (std::vector<std::string>{"1001:添加记忆库(&A)", "1002:删除记忆库(&D)"}));
        EXPECT_EQ(script_.asked,
                  (std::vector<std::string>{"项目组记忆库设置|", "项目组记忆库设置|确认删除记忆库?"}));
        EXPECT_EQ(shown, c.left);
    }
    // One request over all three rounds: No and Cancel sent nothing.
    EXPECT_EQ(server::received_requests(*peer, "remove_ref_tm_database"), 1u);
}

TEST_F(ReferenceListsTest, NothingMoreToAddIsToldAfterTheServersAnswer) {
    struct Case {
        std::vector<std::string> common;
        std::vector<std::string> referenced;
    };
    // Either there are no common names at all, or the only one is already referenced; both leave
    // no candidate.
    for (const Case& c : {Case{{}, {}}, Case{{"甲"}, {"甲"}}}) {
        SCOPED_TRACE(c.common.size());
        // A new server for each case, so the request count below starts from zero.
        const auto peer = lists_start_store(c.common);
        connect_referencing(*peer, c.referenced);
        script_.asked.clear();
        MENU_ANSWER answer{{}, ID_ADD_REFERENCE};
        expect_dialog([&](CReferenceSettingsDlg& dialog) { choose(dialog, answer); });
        script_.answer(wxID_OK);
        open(server::RECORD_KIND::term);
        EXPECT_EQ(script_.asked, (std::vector<std::string>{"项目组词典设置|", "添加词典|没有更多的词典。"}));
        // Unlike the full list, which is refused locally, this result is known only once the
        // common names have been fetched.
        EXPECT_EQ(server::received_requests(*peer, "get_common_dictionary_list"), 1u);
    }
}

TEST_F(ReferenceListsTest, AFailedReadShowsUnderTheCommandsCaptionAndNoDialog) {
    // The server is gone when the list is read.
    const auto peer = lists_start_store({});
    connect_referencing(*peer, {});
    // Stopped only after connecting, since connect() expects the attachment to succeed.
    peer->stop();
    script_.answer(wxID_OK);
    CServerRequest request(*window_);
    // The call still returns true with the server gone; the failure arrives later, as the answer
    // of the request.
    ASSERT_TRUE(show_reference_settings(*window_, request, *member_->client, server::RECORD_KIND::memory));
    ASSERT_TRUE(qelt::testing::pump_until([&] { return !request.busy(); }));
    // A single dialog, the error; the settings dialog would have been a second entry. ASSERT also
    // guards the index below.
    ASSERT_EQ(script_.asked.size(), 1u);
    EXPECT_TRUE(script_.asked[0].starts_with("记忆库设置|")) << script_.asked[0];
}

}  // namespace
}  // namespace qelt::serverview
