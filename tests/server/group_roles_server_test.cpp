// The stand-in group server refuses what the user's role does not allow, and the client reports
// each refusal as a failure; the refused request changes nothing.
#include "server/project_group_client.h"

#include "group_peer.h"
#include "server/group_transfer.h"

#include <gtest/gtest.h>

#include <functional>

namespace qelt::server {
namespace {

constexpr std::uint32_t alice = 42;
constexpr std::uint32_t bob = 7;

// The translation is the source plus one fixed character, so a case can send back the stored text
// unchanged: term 5 is "b5" with "b5译". The part of speech stays 0, which is also what the update
// cases send.
TERM_TRANSFER_RECORD term(std::uint32_t creator, bool confirmed, std::string source) {
    return {static_cast<std::uint16_t>(confirmed ? term_transfer_confirmed : 0), creator, source, source + "译", ""};
}

TEST(GroupRolesServerTest, EachRoleMayDoWhatTheWindowsOfferAndNothingMore) {
    // Terms 1-6 as the administrator bob puts them up.
    const std::vector<TERM_TRANSFER_RECORD> seeded{term(bob, false, "b1"),  term(alice, true, "a2"),
                                                   term(alice, false, "a3"), term(bob, false, "b4"),
                                                   term(bob, true, "b5"),    term(alice, true, "a6")};
    using REQUEST = std::function<std::string(CProjectGroupClient&)>;
    struct Case {
        const char* name;
        REQUEST request;
        // Indexed by role - 1, since the role numbers start at 1.
        bool allowed[4];  // administrator, group leader, reviewer, translator
    };
    // Within one role the cases run in this order on one store, so a granted request is still in
    // effect for the later ones. The clears come last: placed earlier they would take away the
    // terms that other cases address by id.
    const Case cases[] = {
        {"confirm", [](auto& c) { return c.confirm_term({{3, 1}}); }, {true, true, true, false}},
        {"remove another's unconfirmed", [](auto& c) { return c.remove_dict_record({{1, 1}}); }, {true, true, false, false}},
        {"remove own confirmed", [](auto& c) { return c.remove_dict_record({{2, 1}}); }, {true, true, true, false}},
        {"remove own unconfirmed", [](auto& c) { return c.remove_dict_record({{3, 1}}); }, {true, true, true, true}},
        {"another's unconfirmed translation",
         [](auto& c) {
             // Term 4 is bob's and unconfirmed. Nobody but its creator may change such a
             // translation, so even the administrator is refused. The locals are needed because
             // update_term writes the id and version back.
             std::uint32_t id = 4, version = 1;
             return c.update_term(id, version, 0, "改", "");
         },
         {false, false, false, false}},
        {"another's note",
         [](auto& c) {
             // Term 5 is bob's too, but "b5译" is the translation it already has. Only the note
             // differs, and that is open to every role.
             std::uint32_t id = 5, version = 1;
             return c.update_term(id, version, 0, "b5译", "注");
         },
         {true, true, true, true}},
        {"own confirmed translation",
         [](auto& c) {
             // Term 6 belongs to alice, yet it is confirmed, so owning it is not enough for a
             // translator.
             std::uint32_t id = 6, version = 1;
             return c.update_term(id, version, 0, "改", "");
         },
         {true, true, true, false}},
        {"upload confirmed", [](auto& c) { return c.upload_term(upload_chunk({term(alice, true, "u")}, 0, 1)); },
         {true, true, true, false}},
        {"upload credited to another",
         [](auto& c) { return c.upload_term(upload_chunk({term(bob, false, "u")}, 0, 1)); }, {true, true, true, false}},
        {"upload own unconfirmed", [](auto& c) { return c.upload_term(upload_chunk({term(alice, false, "u")}, 0, 1)); },
         {true, true, true, true}},
        {"reference list", [](auto& c) { return c.add_ref_dict({"通用"}); }, {true, true, false, false}},
        {"clear own unconfirmed", [](auto& c) { return c.clear_dict_record(alice, 1); }, {true, true, true, true}},
        {"clear own", [](auto& c) { return c.clear_dict_record(alice, 0); }, {true, true, true, false}},
        {"clear everyone's", [](auto& c) { return c.clear_dict_record(0, 0); }, {true, true, false, false}},
        {"memory clear of everyone's", [](auto& c) { return c.clear_tm_record(0, 0); }, {true, true, false, false}},
    };
    for (int role = 1; role <= 4; ++role) {
        SCOPED_TRACE(role);
        // A new server for each role keeps the granted changes of one role out of the next. A
        // member argument reads name:id:role, so only alice's role varies while bob stays
        // administrator.
        const auto peer = start_group_peer({"--member", "alice:42:" + std::to_string(role), "--member", "bob:7:1",
                                            "--store", "--group", "9:组", "--common", "通用"});
        // Bob does the seeding because the list holds confirmed terms and terms credited to
        // someone else, and a translator may upload neither.
        MEMBER_CLIENT administrator(peer_address(*peer), "bob");
        ASSERT_EQ(administrator.client->upload_term(upload_chunk(seeded, 0, seeded.size())), "");
        MEMBER_CLIENT member(peer_address(*peer), "alice");
        // Attaching is asserted first, so that a failed connection cannot pass for a refusal in
        // the cases below.
        ASSERT_EQ(member.client->ensure_attached(), "");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The stamp is read anew before each case, because the granted requests before it may
            // have moved it.
            std::uint32_t stamp_before = 0;
            ASSERT_EQ(member.client->get_last_dict_updated(stamp_before), "");
            const std::string error = c.request(*member.client);
            EXPECT_EQ(error.empty(), c.allowed[role - 1]) << error;
            if (error.empty()) continue;
            // Refused: the term base did not change.
            std::uint32_t stamp_after = 0;
            ASSERT_EQ(member.client->get_last_dict_updated(stamp_after), "");
            EXPECT_EQ(stamp_after, stamp_before);
        }
    }
}

TEST(GroupRolesServerTest, OnlyAdministratorsManageMembersAndNeverAnotherAdministrator) {
    struct Case {
        int role;
        bool manages;
    };
    for (const Case& c : {Case{1, true}, Case{2, false}, Case{3, false}, Case{4, false}}) {
        SCOPED_TRACE(c.role);
        // Carol and dan are given without a role; the check at the end shows that such a member
        // counts as a translator.
        const auto peer = start_group_peer({"--member", "alice:42:" + std::to_string(c.role), "--member", "bob:7:1",
                                            "--member", "carol:8", "--member", "dan:9", "--store", "--group", "9:组"});
        MEMBER_CLIENT member(peer_address(*peer), "alice");
        ASSERT_EQ(member.client->ensure_attached(), "");
        EXPECT_EQ(member.client->set_member_info(9, 8, GROUP_REVIEWER, "n").empty(), c.manages);
        // The first 9 is the group and the second is dan's user id; the two numbers only happen to
        // be equal.
        EXPECT_EQ(member.client->remove_group_member(9, 9).empty(), c.manages);
        // Dan is added back after his removal, so where c.manages is true the request concerns
        // someone who is no longer a member. Swapping these two lines would ask for a member who
        // is still there.
        EXPECT_EQ(member.client->add_group_member(9, {9}).empty(), c.manages);
        // Administrators are never changed or removed, and nobody is made one.
        EXPECT_FALSE(member.client->set_member_info(9, bob, GROUP_LEADER, "").empty());
        // Carol must come out of this refusal with the role set above, which the loop over the
        // members checks.
        EXPECT_FALSE(member.client->set_member_info(9, 8, GROUP_ADMINISTRATOR, "").empty());
        EXPECT_FALSE(member.client->remove_group_member(9, bob).empty());
        std::vector<CGroupMemberInfo> members;
        ASSERT_EQ(member.client->get_group_member(9, members), "");
        for (const CGroupMemberInfo& info : members) {
            if (info.user_id == 8) {
                // Where the change was granted carol is a reviewer, otherwise she still has her
                // starting role. This shows that a refused set_member_info left the stored role
                // alone.
                EXPECT_EQ(info.role, c.manages ? GROUP_REVIEWER : GROUP_TRANSLATOR);
            }
        }
    }
}

}  // namespace
}  // namespace qelt::server
