/*
 * Drives the project group client against a scripted peer process and checks the bytes it sends as
 * well as what it makes of each reply. A test hands the peer pairs of request and reply, calls the
 * client, then compares the returned text (empty when no failure is reported), the output
 * arguments and the request bodies the peer printed. The fixture ties these together: the peer's
 * address goes into a directory, a registry is built on that directory, and the client is built on
 * the registry. Most requests are tested after an attach, which itself takes two requests, so the
 * request under test is the third body. The closing tests need no peer and work on the lookup
 * cache, the record cache and the record readers directly.
 */
#include "server/project_group_client.h"

#include "group_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <optional>
#include <thread>

namespace qelt::server {
namespace {

using qelt::testing::CPeerProcess;
using namespace std::chrono_literals;


// Builds the reply bytes of one group: id, name, role, note. The hand-built records below write a
// u32 length before a text, where the transfer records use u16 lengths instead, so the two
// builders must not be mixed.
std::string group_record(std::uint32_t id, std::string_view name, std::uint16_t role, std::string_view note) {
    return u32(id) + sized(name) + u16(role) + sized(note);
}

// English (1) to Chinese (2): the pair word 0x00020001.
constexpr std::string_view attach_line = "attach_group 9 131073";
// Serves as the answer to both the lookup by name and the lookup by id, so tests can compare
// either result with the same group 9.
const std::string group_nine = group_record(9, "译组", GROUP_LEADER, "note");

// A request of an attached client: the bytes it must send after the three of the attach (the
// request line, the language pair and its fields), the reply the peer gives, and what follows.
struct ATTACHED_CASE {
    // Passed to SCOPED_TRACE, so a failure in the shared loop tells which case it belongs to.
    std::string name;
    // Used twice: as the request the peer has a script for, and as the expected body once the
    // prefix "9 " is put before it. It must therefore be written without that prefix.
    std::string request;
    std::string reply;
    // Outputs are captured by reference from the test, so a value left by one case is what the
    // next case starts with.
    std::function<std::string(CProjectGroupClient&)> call;
    // The exact text the call must return; empty where no failure is reported.
    std::string error;
    // Runs after the call and after the body was compared, and looks at the captured outputs. A
    // case without outputs gives an empty lambda, since calling an empty std::function would
    // throw.
    std::function<void()> check;
};

// A client of a project bound to the group "译组" on a scripted peer.
class ProjectGroupClientTest : public ::testing::Test {
protected:
    // Replaces peer, registry and client, so a test can call this repeatedly and each round begins
    // without caches, stamps or bodies of the round before.
    void start(const std::vector<std::vector<std::string>>& scripts, std::vector<std::string> switches = {},
               const GROUP_SERVER_TIMING& timing = short_group_timing()) {
        // The client was constructed from *registry_, so it has to be gone before the registry is
        // destroyed.
        client_.reset();
        registry_.reset();
        // A script is itself a list of switches. They are all joined into one argument list behind
        // the caller's own, such as "--delay-ms", "300".
        for (const auto& pair : scripts) switches.insert(switches.end(), pair.begin(), pair.end());
        // The new peer is started before the assignment destroys the old one. From here on
        // bodies() shows only what the new peer received.
        peer_ = start_group_peer(switches);
        // Has to precede make_client, which hands the directory to a new registry; otherwise that
        // registry would be given a directory still holding the former address.
        directory_.address = peer_address(*peer_);
        make_client(timing);
    }
    // Expects that no client exists yet: assigning registry_ destroys the old registry, which a
    // remaining client could still use. It needs no peer, so a test can point the directory at an
    // address of its own and call this alone.
    void make_client(const GROUP_SERVER_TIMING& timing = short_group_timing()) {
        registry_ = std::make_unique<CCorperativeServerRegistry>(directory_.directory(), timing);
        // The client gets a callback that returns the binding, not the binding itself. The closing
        // 1 and 2 are the two languages, which the client packs into the pair word with 1 in the
        // low half and 2 in the high half.
        client_ = std::make_unique<CProjectGroupClient>(*registry_, [] {
            return GROUP_BINDING{"team", "", "译组", 1, 2};
        });
    }
    // A client attached to group 9 with the given further scripts.
    void start_attached(std::vector<std::vector<std::string>> scripts, std::vector<std::string> switches = {},
                        const GROUP_SERVER_TIMING& timing = short_group_timing()) {
        // Adds the two exchanges of an attach to the caller's scripts. They use up the first two
        // bodies, so the first request a test makes afterwards is body 3 and bodies()[2].
        scripts.push_back(script("get_group_info #译组", group_nine));
        scripts.push_back(script(attach_line, "12345"));
        start(scripts, std::move(switches), timing);
        // A failed assertion leaves only this helper, not the test that called it; the test would
        // then run on with a client that is not attached.
        ASSERT_EQ(client_->ensure_attached(), "");
    }
    // Starts a new peer and client for each case, which keeps the body count at three, while the
    // outputs captured by the cases live in the test and carry over. The order of the table
    // therefore matters.
    void run_attached_cases(const std::vector<ATTACHED_CASE>& cases) {
        for (const ATTACHED_CASE& c : cases) {
            SCOPED_TRACE(c.name);
            start_attached({script(c.request, c.reply)});
            EXPECT_EQ(c.call(*client_), c.error);
            // Waits for the group request, the attach and the case's own request, since some calls
            // return without a reply and the peer may not have printed the body yet. On a timeout
            // the remaining cases are skipped.
            ASSERT_TRUE(received(3));
            // An attached client puts its group id before the request, here "9 ", where one that
            // is not attached puts "0 ". The escaping matches how the peer prints line feeds and
            // binary bytes.
            EXPECT_EQ(bodies().back(), "9 " + escaped(c.request));
            c.check();
        }
    }
    // The request bodies the peer received, as it printed them.
    std::vector<std::string> bodies() const { return peer_ ? peer_->lines_after("recv body") : std::vector<std::string>{}; }
    // Waits until the peer has printed `count` bodies.
    bool received(std::size_t count) const { return peer_->wait_for_lines("recv body", count, 5s); }

    // The order of these members matters at the end of a test: they are destroyed from last to
    // first, so the client goes before the registry it was built on, and both go before the peer
    // and the directory.
    TEST_DIRECTORY directory_;
    std::unique_ptr<CPeerProcess> peer_;
    std::unique_ptr<CCorperativeServerRegistry> registry_;
    std::unique_ptr<CProjectGroupClient> client_;
};

// Follows one successful attach from the unattached state to a second call that finds nothing left
// to do.
TEST_F(ProjectGroupClientTest, AttachingFindsTheGroupByNameAndKeepsTheStamp) {
    start({script("get_group_info #译组", group_nine), script(attach_line, "12345")});
    EXPECT_FALSE(client_->is_attached());
    EXPECT_EQ(client_->ensure_attached(), "");
    EXPECT_TRUE(client_->is_attached());
    EXPECT_EQ(client_->attached_group(), (CGroupInfo{9, GROUP_LEADER, "译组", "note"}));
    EXPECT_EQ(client_->attach_stamp(), 12345u);
    EXPECT_EQ(client_->language_pair(), 0x00020001u);
    // The 42 stands in neither scripted reply, so the user id is not something the attach itself
    // delivers.
    EXPECT_EQ(client_->get_current_user_id(), 42u);
    ASSERT_TRUE(received(2));
    // Both requests carry the prefix "0 " because no group is attached until the second one has
    // been answered. The last number is the language pair in decimal: 2 * 65536 + 1 = 131073.
    EXPECT_EQ(bodies(), (std::vector<std::string>{"0 " + escaped("get_group_info #译组"), "0 attach_group 9 131073"}));
    // Attached and connected: nothing more is sent.
    EXPECT_EQ(client_->ensure_attached(), "");
    EXPECT_EQ(bodies().size(), 2u);
}

// Pins down which attach replies count as a stamp. Reading stops at the first character that is no
// digit, five digits are enough and four are not, and 401 has a text of its own. The value is kept
// in 32 bits, so 4294967297, which is 2^32 + 1, becomes 1.
TEST_F(ProjectGroupClientTest, AttachRepliesAndTheirTexts) {
    struct Case {
        std::string name;
        std::vector<std::vector<std::string>> scripts;
        std::string error;
        // Zero wherever the attach fails, as a new client has no earlier stamp to keep.
        std::uint32_t stamp;
    };
    // The last two cases fail at the group lookup, before an attach could be sent, which is why
    // they script no attach and expect the text about group information. The name of 4097 bytes is
    // complete in the reply, so its length alone is what gets it refused.
    const std::vector<Case> cases = {
        {"stamp followed by letters", {script("get_group_info #译组", group_nine), script(attach_line, "12345ab")}, "", 12345},
        {"not a member", {script("get_group_info #译组", group_nine), script(attach_line, "401")}, "当前用户不是项目组的成员。", 0},
        {"four digits", {script("get_group_info #译组", group_nine), script(attach_line, "1234")}, "无法连接项目组。", 0},
        {"no leading digit", {script("get_group_info #译组", group_nine), script(attach_line, "x2345")}, "无法连接项目组。", 0},
        {"empty reply", {script("get_group_info #译组", group_nine), script(attach_line, "")}, "无法连接项目组。", 0},
        {"stamp beyond 32 bits wraps", {script("get_group_info #译组", group_nine), script(attach_line, "4294967297")}, "", 1},
        {"group unknown", {script("get_group_info #译组", "")}, "无法获取项目组信息。", 0},
        {"group name longer than the limit",
         {script("get_group_info #译组", u32(9) + u32(4097) + std::string(4097, 'n') + u16(1) + sized(""))},
         "无法获取项目组信息。", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.scripts);
        EXPECT_EQ(client_->ensure_attached(), c.error);
        // Attached and failed exclude each other: the client may count as attached only where no
        // error text came back.
        EXPECT_EQ(client_->is_attached(), c.error.empty());
        EXPECT_EQ(client_->attach_stamp(), c.stamp);
    }
}

// The stamp outlives a lost connection and is compared with the one the next attach brings. The
// four attach replies are meant to be used in the order they are listed: 12345 is kept, 12346 is
// refused, "12345ab" reads as 12345 and fits again, and 12346 is accepted once the kept stamp is
// cleared.
TEST_F(ProjectGroupClientTest, AnotherStampAfterReconnectingIsRefusedUntilTheStampIsCleared) {
    start({script("get_group_info #译组", group_nine), script(attach_line, "12345"), script(attach_line, "12346"),
           script(attach_line, "12345ab"), script(attach_line, "12346")});
    EXPECT_EQ(client_->ensure_attached(), "");
    // Ends the connection but leaves the stamp in place; the refusal that follows depends on that.
    client_->disconnect(false);
    EXPECT_FALSE(client_->is_attached());
    EXPECT_EQ(client_->ensure_attached(), "项目组无法同步，请重新连接项目组。");
    // After a refusal the client holds no group, yet it still remembers 12345, as the next attach
    // shows.
    EXPECT_EQ(client_->attached_group().id, 0u);
    EXPECT_EQ(client_->ensure_attached(), "");
    EXPECT_EQ(client_->attach_stamp(), 12345u);
    // The connect-group command starts afresh and takes the server's new number.
    client_->disconnect(false);
    // Without this call the closing 12346 would be refused just as it was above, because 12345
    // would still be the stamp to match.
    client_->clear_attach_stamp();
    EXPECT_EQ(client_->ensure_attached(), "");
    EXPECT_EQ(client_->attach_stamp(), 12346u);
}

// Runs the requests that need no attached group. Each case gets a new client, but ids, members and
// group are shared by the whole table, so the expected values show what every case left behind,
// not only what it wrote.
TEST_F(ProjectGroupClientTest, GroupAndMemberRequestsAndTheirReplies) {
    // A u16 count comes first, then for each member an id, a role, a sized text and a closing u32.
    // The second member has an empty text and a zero, to show that neither ends the list.
    const std::string two_members = u16(2) + u32(5) + u16(GROUP_TRANSLATOR) + sized("a") + u32(77) + u32(6) +
                                    u16(GROUP_REVIEWER) + sized("") + u32(0);
    // Announces two members, but the text of the second is 4097 bytes long. The reader stops there
    // and the call still succeeds with the first member alone.
    const std::string member_note_too_long =
        u16(2) + u32(5) + u16(GROUP_TRANSLATOR) + sized("a") + u32(77) + u32(6) + u16(1) + u32(4097) + std::string(4097, 'x');
    struct Case {
        std::string name;
        std::string request;
        std::string reply;
        std::function<std::string(CProjectGroupClient&)> call;
        std::string error;
    };
    // The 99 and the member "old" below are there to be overwritten. Where a case must leave an
    // output alone, an emptied list would differ from the value it had before.
    std::vector<std::uint32_t> ids{99};
    std::vector<CGroupMemberInfo> members{{1, 1, "old", 0}};
    CGroupInfo group;
    // Replies are judged differently from call to call. Adding, removing and setting a member want
    // exactly "200", so "2000" fails although it begins the same way. The nickname is the reverse:
    // an empty reply succeeds, "200" fails and "403" has its own text. A count of 4097 leaves the
    // group ids as they were without an error, but for the users it is an error and empties the
    // list.
    const std::vector<Case> cases = {
        {"group ids", "get_group_list", u32(2) + u32(3) + u32(9),
         [&](CProjectGroupClient& c) { return c.get_group_id_list(ids); }, ""},
        {"4097 group ids leave the list", "get_group_list", u32(4097),
         [&](CProjectGroupClient& c) { return c.get_group_id_list(ids); }, ""},
        {"group by id", "get_group_info 9", group_nine, [&](CProjectGroupClient& c) { return c.get_group_info(9, group); }, ""},
        {"group record cut short", "get_group_info 9", group_nine.substr(0, 10),
         [&](CProjectGroupClient& c) { return c.get_group_info(9, group); }, "无法获取项目组信息。"},
        {"members", "get_group_member 9", two_members, [&](CProjectGroupClient& c) { return c.get_group_member(9, members); }, ""},
        {"a note over the limit ends the members", "get_group_member 9", member_note_too_long,
         [&](CProjectGroupClient& c) { return c.get_group_member(9, members); }, ""},
        {"no members", "get_group_member 9", "", [&](CProjectGroupClient& c) { return c.get_group_member(9, members); }, ""},
        {"members added", "add_group_member\n" + u32(9) + u32(2) + u32(5) + u32(6), "200",
         [](CProjectGroupClient& c) { return c.add_group_member(9, {5, 6}); }, ""},
        {"members not added", "add_group_member\n" + u32(9) + u32(0), "2000",
         [](CProjectGroupClient& c) { return c.add_group_member(9, {}); }, "无法添加项目组成员。"},
        {"member removed", "remove_group_member 9 5", "200",
         [](CProjectGroupClient& c) { return c.remove_group_member(9, 5); }, ""},
        {"member not removed", "remove_group_member 9 5", "",
         [](CProjectGroupClient& c) { return c.remove_group_member(9, 5); }, "无法删除项目组成员。"},
        {"member info", "set_member_info\n" + u32(9) + u32(5) + u16(GROUP_REVIEWER) + sized("审"), "200",
         [](CProjectGroupClient& c) { return c.set_member_info(9, 5, GROUP_REVIEWER, "审"); }, ""},
        {"member info refused", "set_member_info\n" + u32(9) + u32(5) + u16(1) + sized(""), "400",
         [](CProjectGroupClient& c) { return c.set_member_info(9, 5, 1, ""); }, "无法设置成员信息。"},
        {"nickname set by an empty reply", "set_nickname 小李", "",
         [](CProjectGroupClient& c) { return c.set_nickname("小李"); }, ""},
        {"nickname answered 200", "set_nickname 小李", "200",
         [](CProjectGroupClient& c) { return c.set_nickname("小李"); }, "无法设置用户昵称。"},
        {"nickname taken", "set_nickname 小李", "403", [](CProjectGroupClient& c) { return c.set_nickname("小李"); },
         "已存在同名用户。"},
        {"users", "get_user_list 9", u32(2) + u32(5) + u32(6),
         [&](CProjectGroupClient& c) { return c.get_user_list(9, ids); }, ""},
        {"users answered empty", "get_user_list 9", "",
         [&](CProjectGroupClient& c) { return c.get_user_list(9, ids); }, "无法获取用户列表。"},
        {"4097 users", "get_user_list 9", u32(4097),
         [&](CProjectGroupClient& c) { return c.get_user_list(9, ids); }, "无法获取用户列表。"},
    };
    // State of the two shared lists after a case, including cases that touch neither.
    struct Outputs {
        std::vector<std::uint32_t> ids;
        std::vector<CGroupMemberInfo> members;
    };
    // Matched to the cases by position. A case added in the middle needs its row at the same
    // place, and later rows have to repeat whatever it leaves behind.
    const std::vector<Outputs> expected = {
        {{3, 9}, {{1, 1, "old", 0}}},
        {{3, 9}, {{1, 1, "old", 0}}},
        {{3, 9}, {{1, 1, "old", 0}}},
        {{3, 9}, {{1, 1, "old", 0}}},
        {{3, 9}, {{5, GROUP_TRANSLATOR, "a", 77}, {6, GROUP_REVIEWER, "", 0}}},
        {{3, 9}, {{5, GROUP_TRANSLATOR, "a", 77}}},
        {{3, 9}, {}},
        {{3, 9}, {}}, {{3, 9}, {}}, {{3, 9}, {}}, {{3, 9}, {}}, {{3, 9}, {}}, {{3, 9}, {}}, {{3, 9}, {}}, {{3, 9}, {}},
        {{3, 9}, {}},
        {{5, 6}, {}},
        {{}, {}},
        {{}, {}},
    };
    // Stops the test before the loop could read past the end of the shorter table.
    ASSERT_EQ(cases.size(), expected.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        start({script(c.request, c.reply)});
        EXPECT_EQ(c.call(*client_), c.error);
        ASSERT_TRUE(received(1));
        // The client is connected but not attached, hence the prefix "0 "; the group a request is
        // about stands in the request itself, as in "get_group_info 9".
        EXPECT_EQ(bodies().back(), "0 " + escaped(c.request));
        EXPECT_EQ(ids, expected[i].ids);
        EXPECT_EQ(members, expected[i].members);
    }
    // Checked once at the end: the case after "group by id" got only the first 10 bytes of the
    // record and failed, so this also shows that a failed read does not disturb the group read
    // before.
    EXPECT_EQ(group, (CGroupInfo{9, GROUP_LEADER, "译组", "note"}));
}

// The list is built from one request for the ids and one further request for each group. The first
// half breaks off at a damaged record, the second passes over a group that is answered with id 0.
TEST_F(ProjectGroupClientTest, AGroupListKeepsTheGroupsReadBeforeABrokenRecord) {
    start({script("get_group_list", u32(3) + u32(1) + u32(2) + u32(3)),
           script("get_group_info 1", group_record(1, "one", 1, "")), script("get_group_info 2", u32(2))});
    std::vector<CGroupInfo> groups;
    // Group 2 is answered with its id and nothing more. The error is returned, but group 1, read
    // before it, stays in the output.
    EXPECT_EQ(client_->get_group_list(groups), "无法获取项目组信息。");
    EXPECT_EQ(groups, (std::vector<CGroupInfo>{{1, 1, "one", ""}}));
    // Group 3 was never asked for.
    EXPECT_EQ(bodies().size(), 3u);

    // Reuses the filled vector on purpose. Group 1 is answered with id 0 and is left out without
    // an error, so the expected list holds group 2 alone, and "one" from the first half must be
    // gone as well.
    start({script("get_group_list", u32(2) + u32(1) + u32(2)), script("get_group_info 1", group_record(0, "gone", 1, "")),
           script("get_group_info 2", group_record(2, "two", 4, "x"))});
    EXPECT_EQ(client_->get_group_list(groups), "");
    EXPECT_EQ(groups, (std::vector<CGroupInfo>{{2, 4, "two", "x"}}));
}

// Follows user records from the reply into a cache that belongs to the connection, and shows that
// neither the same client nor a second one asks again for what is held.
TEST_F(ProjectGroupClientTest, UsersAreAskedForOnceAndSharedThroughTheConnection) {
    // The reply to a request for several users: a u16 count, then id, login name and nickname of
    // each. A single user is answered as text instead, with a tab between the two names.
    const std::string users = u16(2) + u32(5) + sized("li") + sized("小李") + u32(6) + sized("wang") + sized("");
    start({script("get_user_info 42", "alice\tAl"), script("get_user_info 7", "no tab"),
           script("get_user_info 8", "a\tb\tc"), script("get_user_info\n" + u32(2) + u32(5) + u32(6), users)});
    // Id 0 stands for the current user, so the request goes out with 42.
    const auto me = client_->request_user_info(0);
    ASSERT_TRUE(me);
    EXPECT_EQ(*me, (CUserInfo{42, "alice", "Al"}));
    // Compares the shared pointers, not the contents: both calls must return the very same object.
    EXPECT_EQ(client_->request_user_info(42), me);  // from the cache
    // A text answer needs exactly one tab. "no tab" and the answer with two tabs for user 8 both
    // give a null pointer.
    EXPECT_FALSE(client_->request_user_info(7));
    EXPECT_FALSE(client_->request_user_info(8));
    // User 42 is already held, so only 5 and 6 are sent, with a count of 2 in front as the script
    // expects.
    EXPECT_EQ(client_->fetch_user_infos({5, 42, 6}), "");
    EXPECT_EQ(*client_->get_user_info(5), (CUserInfo{5, "li", "小李"}));
    EXPECT_EQ(*client_->get_user_info(6), (CUserInfo{6, "wang", ""}));
    EXPECT_EQ(client_->find_user_id("wang"), 6u);
    EXPECT_EQ(client_->find_user_id("nobody"), 0u);
    const std::size_t asked = bodies().size();
    // One request each for the users 42, 7 and 8, and one for 5 and 6 together. The failed ones
    // count too, since they were sent.
    EXPECT_EQ(asked, 4u);
    // All cached: nothing is sent.
    EXPECT_EQ(client_->fetch_user_infos({5, 6}), "");
    EXPECT_EQ(client_->fetch_user_infos({}), "");
    EXPECT_EQ(bodies().size(), asked);
    // A second project on the same server sees the same users.
    CProjectGroupClient other(*registry_, [] { return GROUP_BINDING{"team", "", "译组", 1, 2}; });
    // Connecting is enough to see the shared users; this client attaches to no group.
    EXPECT_EQ(other.connect(), "");
    // Equal pointers prove that both clients look into one cache and do not hold copies of their
    // own.
    EXPECT_EQ(other.get_user_info(5), client_->get_user_info(5));
}

// The comment is the rest of the request line and goes out as it is, spaces included.
TEST_F(ProjectGroupClientTest, AGroupCommentIsSentWithoutWaiting) {
    start({});
    EXPECT_EQ(client_->set_group_comment(9, "新的 说明"), "");
    // The call may return before the peer has read anything, so the body has to be waited for.
    ASSERT_TRUE(received(1));
    EXPECT_EQ(bodies().back(), "0 " + escaped("set_group_comment 9 新的 说明"));
}

// Goes through the calls without a server and expects the same text from each, with no output
// cleared or half filled.
TEST_F(ProjectGroupClientTest, AnUnreachableServerGivesItsTextAndLeavesOutputsAlone) {
    // Relies on nothing listening on port 1 of the local machine.
    directory_.address = "127.0.0.1:1";
    // Called without start(), so peer_ stays null. bodies() copes with that, but received() would
    // dereference it and must not be used in this test.
    make_client();
    // The outputs start with contents, as an empty list could not show whether a failing call had
    // cleared it.
    std::vector<std::uint32_t> ids{1};
    std::vector<CGroupInfo> groups{{1, 1, "g", ""}};
    std::vector<CGroupMemberInfo> members{{1, 1, "m", 0}};
    CGroupInfo group{3, 1, "kept", ""};
    // Wrapped in lambdas so that calls with different signatures fit one loop; the index in the
    // trace tells which of them failed.
    const std::vector<std::function<std::string()>> calls = {
        [&] { return client_->ensure_attached(); },
        [&] { return client_->get_group_id_list(ids); },
        [&] { return client_->get_group_list(groups); },
        [&] { return client_->get_group_info(1, group); },
        [&] { return client_->get_group_info_by_name("g", group); },
        [&] { return client_->get_group_member(1, members); },
        [&] { return client_->get_group_members(members); },
        [&] { return client_->add_group_member(1, {2}); },
        [&] { return client_->remove_group_member(1, 2); },
        [&] { return client_->set_group_comment(1, "c"); },
        [&] { return client_->set_member_info(1, 2, 1, ""); },
        [&] { return client_->set_nickname("n"); },
        [&] { return client_->get_user_list(1, ids); },
        [&] { return client_->fetch_user_infos({5}); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i](), "无法连接服务器。");
    }
    // This call returns the user itself and has no room for an error text, so failure shows as a
    // null pointer.
    EXPECT_FALSE(client_->request_user_info(5));
    EXPECT_EQ(ids, std::vector<std::uint32_t>{1});
    EXPECT_EQ(groups.size(), 1u);
    EXPECT_EQ(members.size(), 1u);
    EXPECT_EQ(group.name, "kept");
    // Without a connection there is no current user, which is reported as 0.
    EXPECT_EQ(client_->get_current_user_id(), 0u);
}



// Covers the term requests of an attached client. Several cases build on the outputs of earlier
// ones, so a case cannot be moved without adjusting its neighbours.
TEST_F(ProjectGroupClientTest, TermBaseRequestsAndTheirReplies) {
    const REMOTE_TERM_RECORD term{7, 2, 5, 0x80, 1, "cat", "猫", "n"};
    // Start at 1 and 1 and become 7 and 1 through the first case. The refused reply of 9 bytes
    // must leave them so, because the update that follows sends id 7 from this variable and then
    // receives version 2.
    std::uint32_t id = 1;
    std::uint32_t version = 1;
    std::vector<REMOTE_RECORD_KEY> keys{{99, 99}};
    std::vector<std::string> names{"old"};
    std::vector<TERM_TRANSFER_RECORD> records;
    // Takes the leading word of several replies in turn: 44 and 45 from the word searches, 46 from
    // the stamp request, 12 from the statistic. The word search answered with 3 bytes must leave
    // the 45 standing.
    std::uint32_t number = 0;
    // Goes out with a download and comes back changed: the first download sends 3 and receives 4,
    // and the second sends that 4.
    std::uint32_t block = 3;
    std::shared_ptr<const REMOTE_TERM_RECORD> record;
    // One transfer record of 14 bytes: a u16, a u32 and three texts with u16 lengths, the last of
    // them empty.
    const std::string transfer = u16(0x8001) + u32(5) + u16(1) + "a" + u16(1) + "b" + u16(0);
    // What counts as success depends on the request: confirming wants "200", removing takes any
    // reply, uploading wants an empty one. The filter 6 goes out as 2. An oversized list of keys
    // (10001) or of referenced names (33) is read as empty without an error, while 4097 keys in a
    // term search are an error. The 33 names are 33 complete empty texts, so the count alone
    // decides. A word search may be answered with the stamp alone, which leaves no keys.
    const std::vector<ATTACHED_CASE> cases = {
        {"add", "add_term\n" + pair_bytes + sized("cat") + u16(1) + sized("猫") + sized(""), u32(7) + u32(1),
         [&](CProjectGroupClient& c) { return c.add_term(id, version, "cat", 1, "猫", ""); }, "",
         [&] { EXPECT_EQ(std::pair(id, version), std::pair(7u, 1u)); }},
        {"add answered with 9 bytes", "add_term\n" + pair_bytes + sized("x") + u16(0) + sized("y") + sized(""),
         u32(8) + u32(1) + "z", [&](CProjectGroupClient& c) { return c.add_term(id, version, "x", 0, "y", ""); },
         "无法添加术语。", [&] { EXPECT_EQ(std::pair(id, version), std::pair(7u, 1u)); }},
        {"update", "update_term\n" + pair_bytes + u32(7) + u16(2) + sized("猫咪") + sized("n"), u32(7) + u32(2),
         [&](CProjectGroupClient& c) { return c.update_term(id, version, 2, "猫咪", "n"); }, "",
         [&] { EXPECT_EQ(std::pair(id, version), std::pair(7u, 2u)); }},
        {"confirm", "confirm_term\n" + pair_bytes + keys_wire({{7, 2}}), "200",
         [&](CProjectGroupClient& c) { return c.confirm_term({{7, 2}}); }, "", [] {}},
        {"confirm answered empty", "confirm_term\n" + pair_bytes + keys_wire({}), "",
         [&](CProjectGroupClient& c) { return c.confirm_term({}); }, "无法核准术语。", [] {}},
        {"remove answered anything", "remove_dict_record\n" + pair_bytes + keys_wire({{7, 2}, {8, 1}}), "whatever",
         [&](CProjectGroupClient& c) { return c.remove_dict_record({{7, 2}, {8, 1}}); }, "", [] {}},
        {"clear masks the state filter", "clear_dict_record\n" + pair_bytes + u32(5) + std::string(1, '\2'), "",
         [&](CProjectGroupClient& c) { return c.clear_dict_record(5, 6); }, "", [] {}},
        {"list", "get_dict_record_list -3\n" + pair_bytes + u32(0) + u32(10000), keys_wire({{7, 2}, {0x80000001u, 1}}),
         [&](CProjectGroupClient& c) { return c.get_dict_record_list(keys, 0, -3, 10000); }, "",
         [&] { EXPECT_EQ(keys, (std::vector<REMOTE_RECORD_KEY>{{7, 2}, {0x80000001u, 1}})); }},
        {"list of 10001 is empty", "get_dict_record_list 0\n" + pair_bytes + u32(0) + u32(10000),
         u32(10001),
         [&](CProjectGroupClient& c) { return c.get_dict_record_list(keys, 0, 0, 10000); }, "",
         [&] { EXPECT_TRUE(keys.empty()); }},
        {"record", "get_dict_record\n" + pair_bytes + u32(7), term_wire(term),
         [&](CProjectGroupClient& c) { return c.get_dict_record(record, 7); }, "",
         [&] { ASSERT_TRUE(record); EXPECT_EQ(*record, term); }},
        {"no such record", "get_dict_record\n" + pair_bytes + u32(8), "",
         [&](CProjectGroupClient& c) { return c.get_dict_record(record, 8); }, "", [&] { EXPECT_FALSE(record); }},
        {"record with a 4097-byte note", "get_dict_record\n" + pair_bytes + u32(9),
         term_wire({9, 1, 0, 0, 0, "a", "b", std::string(4097, 'n')}),
         [&](CProjectGroupClient& c) { return c.get_dict_record(record, 9); }, "无法获取词语信息。", [] {}},
        {"search", "collect_term_list\n" + pair_bytes + std::string(1, '\1') + "the cat", keys_wire({{7, 2}}),
         [&](CProjectGroupClient& c) { return c.collect_term_list(keys, "the cat", true); }, "",
         [&] { EXPECT_EQ(keys, (std::vector<REMOTE_RECORD_KEY>{{7, 2}})); }},
        {"search answered with 4097 keys", "collect_term_list\n" + pair_bytes + std::string(1, '\0') + "x",
         u32(4097),
         [&](CProjectGroupClient& c) { return c.collect_term_list(keys, "x", false); }, "无法获取术语信息。", [] {}},
        {"search of 65536 bytes", "collect_word_list\n" + pair_bytes + std::string(1, '\0') + std::string(65536, 'w'),
         u32(44), [&](CProjectGroupClient& c) { return c.collect_word_list(number, keys, std::string(65536, 'w'), false); },
         "", [&] { EXPECT_EQ(number, 44u); EXPECT_TRUE(keys.empty()); }},
        {"word search answered with keys", "collect_word_list\n" + pair_bytes + std::string(1, '\0') + "w",
         u32(45) + keys_wire({{7, 2}}), [&](CProjectGroupClient& c) { return c.collect_word_list(number, keys, "w", false); },
         "", [&] { EXPECT_EQ(number, 45u); EXPECT_EQ(keys.size(), 1u); }},
        {"word search answered with 3 bytes", "collect_word_list\n" + pair_bytes + std::string(1, '\0') + "w", "abc",
         [&](CProjectGroupClient& c) { return c.collect_word_list(number, keys, "w", false); }, "无法获取词典信息。",
         [&] { EXPECT_EQ(number, 45u); }},
        {"stamp", "get_last_dict_updated\n" + pair_bytes, u32(46),
         [&](CProjectGroupClient& c) { return c.get_last_dict_updated(number); }, "", [&] { EXPECT_EQ(number, 46u); }},
        {"statistic", "get_term_statistic\n" + pair_bytes + u32(0) + std::string(1, '\1'), u32(12),
         [&](CProjectGroupClient& c) { return c.get_term_statistic(number, 0, 1); }, "", [&] { EXPECT_EQ(number, 12u); }},
        {"download", "download_term\n" + pair_bytes + u32(3) + u16(100) + u32(5) + std::string(1, '\2'),
         u32(4) + transfer + transfer.substr(0, 5),
         [&](CProjectGroupClient& c) { return c.download_term(records, 5, 2, block, 100); }, "",
         [&] {
             // The reply begins with the block to go on from. The next case sends this 4 and,
             // answered with only 3 bytes, has to keep it.
             EXPECT_EQ(block, 4u);
             // The second record in the reply is cut after 5 bytes, inside its u32. It is dropped
             // without an error and the complete one before it is kept.
             EXPECT_EQ(records, (std::vector<TERM_TRANSFER_RECORD>{{0x8001, 5, "a", "b", ""}}));
         }},
        {"download answered with 3 bytes", "download_term\n" + pair_bytes + u32(4) + u16(100) + u32(0) + std::string(1, '\0'),
         "abc", [&](CProjectGroupClient& c) { return c.download_term(records, 0, 0, block, 100); }, "无法下载术语。",
         [&] { EXPECT_EQ(block, 4u); }},
        {"upload", "upload_term\n" + pair_bytes + u16(1) + transfer, "",
         [&](CProjectGroupClient& c) { return c.upload_term(u16(1) + transfer); }, "", [] {}},
        {"upload answered 200", "upload_term\n" + pair_bytes + u16(0), "200",
         [&](CProjectGroupClient& c) { return c.upload_term(u16(0)); }, "上传术语出错。", [] {}},
        {"common dictionaries", "get_common_dictionary_list\n" + pair_bytes, u32(1) + sized("通用"),
         [&](CProjectGroupClient& c) { return c.get_common_dictionary_list(names); }, "",
         [&] { EXPECT_EQ(names, std::vector<std::string>{"通用"}); }},
        {"common dictionaries answered empty", "get_common_dictionary_list\n" + pair_bytes, "",
         [&](CProjectGroupClient& c) { return c.get_common_dictionary_list(names); }, "无法获取词典列表。",
         [&] { EXPECT_TRUE(names.empty()); }},
        {"33 referenced dictionaries", "get_ref_dict_list\n" + pair_bytes, u32(33) + std::string(33 * 4, '\0'),
         [&](CProjectGroupClient& c) { return c.get_ref_dict_list(names); }, "", [&] { EXPECT_TRUE(names.empty()); }},
        {"referenced memories", "get_ref_tm_database_list\n" + pair_bytes, u32(1) + sized("tm"),
         [&](CProjectGroupClient& c) { return c.get_ref_tm_database_list(names); }, "",
         [&] { EXPECT_EQ(names, std::vector<std::string>{"tm"}); }},
        {"add references", "add_ref_dict\n" + pair_bytes + u32(2) + sized("a") + sized("b"), "",
         [&](CProjectGroupClient& c) { return c.add_ref_dict({"a", "b"}); }, "", [] {}},
        {"remove reference", "remove_ref_dict\n" + pair_bytes + "通用", "",
         [&](CProjectGroupClient& c) { return c.remove_ref_dict("通用"); }, "", [] {}},
    };
    run_attached_cases(cases);
}

// The limit of 65536 bytes is inclusive: the search of exactly that size succeeds among the term
// requests, and one byte more is refused here.
TEST_F(ProjectGroupClientTest, SearchesOfMoreThan65536BytesAreRefusedBeforeAnything) {
    start({});
    std::vector<REMOTE_RECORD_KEY> keys;
    std::uint32_t stamp = 0;
    const std::string long_text(65537, 'w');
    // The client is not attached, yet the text is the one about the length, so the length is
    // looked at first.
    EXPECT_EQ(client_->collect_word_list(stamp, keys, long_text, false), "句子太长。");
    EXPECT_EQ(client_->collect_term_list(keys, long_text, false), "句子太长。");
    // Not attached: the searches fail with their own texts and send nothing.
    EXPECT_EQ(client_->collect_word_list(stamp, keys, "w", false), "无法获取词典信息。");
    EXPECT_EQ(client_->collect_term_list(keys, "w", false), "无法获取术语信息。");
    EXPECT_EQ(client_->define_term("a", "b", 0), "无法添加术语。");
    // None of these calls attaches or connects on its own account as far as the peer can tell: not
    // a single body arrived.
    EXPECT_TRUE(bodies().empty());
}

TEST_F(ProjectGroupClientTest, DefiningATermIsSentWithoutWaitingWhileAttached) {
    start_attached({});
    // Refused for its 4097-byte source without being sent, so the third body belongs to the next
    // call.
    EXPECT_EQ(client_->define_term(std::string(4097, 's'), "t", 0), "无法添加术语。");
    EXPECT_EQ(client_->define_term("源", "目标", 3), "");
    // No reply is scripted for this request, as the call does not wait for one; only the arrival
    // of the body can be checked.
    ASSERT_TRUE(received(3));
    EXPECT_EQ(bodies().back(), "9 " + escaped("define_term\n" + pair_bytes + sized("源") + sized("目标") + u16(3)));
}

// A key is an id together with a version, and a held record counts only in the version asked for.
// The test follows term 2 from version 5 to version 6 while a caller still holds the older one.
TEST_F(ProjectGroupClientTest, TermsAreFetchedOnlyWhenTheCacheLacksTheirVersion) {
    const REMOTE_TERM_RECORD one{1, 1, 0, 0, 0, "a", "A", ""};
    const REMOTE_TERM_RECORD two{2, 5, 0, 0, 0, "b", "B", ""};
    const REMOTE_TERM_RECORD two_newer{2, 6, 0, 0, 0, "b", "B2", ""};
    // The second script asks for id 2 alone: by then term 1 is held in version 1 and must not be
    // requested again.
    start_attached({script("get_dict_record\n" + pair_bytes + u32(1) + u32(2), term_wire(one) + term_wire(two)),
                    script("get_dict_record\n" + pair_bytes + u32(2), term_wire(two_newer))});
    EXPECT_EQ(client_->fetch_term_records({{1, 1}, {2, 5}}), "");
    const std::size_t sent = bodies().size();
    // All held in their versions: nothing is sent.
    EXPECT_EQ(client_->fetch_term_records({{1, 1}, {2, 5}}), "");
    std::shared_ptr<const REMOTE_TERM_RECORD> found;
    // Answered from the cache, and the pointer is kept to see below what becomes of it when
    // version 6 arrives.
    EXPECT_EQ(client_->find_term(found, 2, 5), "");
    EXPECT_EQ(*found, two);
    EXPECT_EQ(bodies().size(), sent);
    // Another version is fetched again; the copy handed out before stays as it was.
    EXPECT_EQ(client_->fetch_term_records({{1, 1}, {2, 6}}), "");
    EXPECT_EQ(*client_->term_cache()->find_record(2), two_newer);
    // Version 6 came in as a new object. Changing the held record in place would alter what other
    // holders of the pointer are reading.
    EXPECT_EQ(*found, two);
    // Two and not three: the newer version took the place of the older one under the same id.
    EXPECT_EQ(client_->term_cache()->size(), 2u);
}

// Builds the expected requests batch by batch and lets the client split the keys itself. 250 keys
// must go out as 100, 100 and 50, and no keys at all must send nothing.
TEST_F(ProjectGroupClientTest, TheBackgroundTermFetchGoesInBatchesOfAHundred) {
    struct Case {
        std::size_t keys;
        std::vector<std::size_t> batches;
    };
    for (const Case& c : {Case{250, {100, 100, 50}}, Case{45, {45}}, Case{0, {}}}) {
        SCOPED_TRACE(c.keys);
        std::vector<REMOTE_RECORD_KEY> keys;
        std::vector<std::vector<std::string>> scripts;
        // First id of the batch being built. Ids run on from 1 across the batches, so for 250 keys
        // the scripts cover 1 to 100, 101 to 200 and 201 to 250.
        std::size_t first = 1;
        for (const std::size_t batch : c.batches) {
            std::string ids;
            std::string reply;
            for (std::size_t i = first; i < first + batch; ++i) {
                ids += u32(static_cast<std::uint32_t>(i));
                reply += term_wire({static_cast<std::uint32_t>(i), 1, 0, 0, 0, "s", "t", ""});
                keys.emplace_back(static_cast<std::uint32_t>(i), 1);
            }
            // The script lists the exact ids of its batch, so a client that cut the keys elsewhere
            // would send requests that have no script.
            scripts.push_back(script("get_dict_record\n" + pair_bytes + ids, reply));
            first += batch;
        }
        start_attached(scripts);
        // The records go into a cache passed by the caller, so the count below covers just this
        // fetch.
        CRemoteDictionayDatabase cache;
        EXPECT_EQ(client_->update_term_cache(cache, keys), "");
        EXPECT_EQ(cache.size(), c.keys);
        // The 2 are the requests of the attach: 250 keys give 5 bodies, 45 give 3 and none give 2.
        EXPECT_EQ(bodies().size(), 2 + c.batches.size());
    }
}

// An empty reply in the middle of a fetch is an error, but what earlier batches brought is not
// taken back.
TEST_F(ProjectGroupClientTest, AnEmptyReplyEndsTheBackgroundFetchButKeepsEarlierBatches) {
    std::string ids;
    std::string reply;
    std::vector<REMOTE_RECORD_KEY> keys;
    for (std::uint32_t i = 1; i <= 100; ++i) {
        ids += u32(i);
        reply += term_wire({i, 1, 0, 0, 0, "s", "t", ""});
        keys.emplace_back(i, 1);
    }
    // The 101st key is the one that forces a second batch, which the peer then answers with
    // nothing.
    keys.emplace_back(101, 1);
    start_attached({script("get_dict_record\n" + pair_bytes + ids, reply),
                    script("get_dict_record\n" + pair_bytes + u32(101), "")});
    CRemoteDictionayDatabase cache;
    EXPECT_EQ(client_->update_term_cache(cache, keys), "无法获取词语信息。");
    // The first 100 records were stored before the second request failed, so a later attempt would
    // have only the remaining key to fetch.
    EXPECT_EQ(cache.size(), 100u);
}

// The counterpart for the translation memory. As with the terms, the outputs are shared by the
// cases, which have to stay in this order.
TEST_F(ProjectGroupClientTest, MemoryRequestsAndTheirReplies) {
    // Its order is flags, source, target, note, id, version; id 3 and version 2 are also what the
    // scripted sentence hit refers to.
    const REMOTE_TM_RECORD stored{0x80000005u, "Hello", "你好", "", 3, 2};
    std::uint32_t id = 3;
    std::uint32_t version = 1;
    std::uint32_t number = 0;
    std::vector<REMOTE_RECORD_KEY> keys{{9, 9}};
    std::vector<std::string> names;
    std::vector<REMOTE_TM_RECORD> records;
    // Holds an entry from the start; the sentence search replaces it, and the search answered with
    // the stamp alone has to empty the list.
    std::vector<REMOTE_TM_HIT> hits{{1, 1, 1}};
    std::vector<REMOTE_PHRASE_HIT> phrases;
    std::shared_ptr<const REMOTE_TM_RECORD> record;
    // "200" must match to the last byte, so "200" with a line feed fails, while clearing and
    // removing accept any reply and an upload accepts only an empty one. Numbers need their exact
    // size: 5 bytes for a statistic and 4 for an update are errors, and the latter leaves the
    // version at 1. In the sentence search the arguments true and 5 become two bytes of value 1.
    const std::vector<ATTACHED_CASE> cases = {
        {"references added", "add_ref_tm_database\n" + pair_bytes + u32(1) + sized("公共"), "",
         [&](CProjectGroupClient& c) { return c.add_ref_tm_database({"公共"}); }, "", [] {}},
        {"reference removed", "remove_ref_tm_database\n" + pair_bytes + "公共", "x",
         [&](CProjectGroupClient& c) { return c.remove_ref_tm_database("公共"); }, "", [] {}},
        {"common memories answered empty", "get_common_tm_database_list\n" + pair_bytes, "",
         [&](CProjectGroupClient& c) { return c.get_common_tm_database_list(names); }, "无法获取记忆库列表。", [] {}},
        {"record added", "add_tm_record\n" + pair_bytes + sized("a") + sized("b") + sized(""), u32(3) + u32(1),
         [&](CProjectGroupClient& c) { return c.add_tm_record("a", "b", "", id, version); }, "",
         [&] { EXPECT_EQ(std::pair(id, version), std::pair(3u, 1u)); }},
        {"record updated answered 4 bytes", "update_tm_record\n" + pair_bytes + u32(3) + sized("a") + sized("c") + sized(""),
         u32(3), [&](CProjectGroupClient& c) { return c.update_tm_record(id, version, "a", "c", ""); }, "无法修改记忆库。",
         [&] { EXPECT_EQ(version, 1u); }},
        {"confirmed", "confirm_tm_record\n" + pair_bytes + keys_wire({{3, 1}}), "200",
         [&](CProjectGroupClient& c) { return c.confirm_tm_record({{3, 1}}); }, "", [] {}},
        {"200 with a line feed", "confirm_tm_record\n" + pair_bytes + keys_wire({{3, 1}}), "200\n",
         [&](CProjectGroupClient& c) { return c.confirm_tm_record({{3, 1}}); }, "无法核准记忆库。", [] {}},
        {"removed", "remove_tm_record\n" + pair_bytes + keys_wire({{3, 1}}), "",
         [&](CProjectGroupClient& c) { return c.remove_tm_record({{3, 1}}); }, "", [] {}},
        {"cleared", "clear_tm_record\n" + pair_bytes + u32(0) + std::string(1, '\1'), "ok",
         [&](CProjectGroupClient& c) { return c.clear_tm_record(0, 1); }, "", [] {}},
        {"statistic answered 5 bytes", "get_tm_statistic\n" + pair_bytes + u32(0) + std::string(1, '\0'), "12345",
         [&](CProjectGroupClient& c) { return c.get_tm_statistic(number, 0, 0); }, "无法获取记忆库信息。", [] {}},
        {"list of 10001 is empty", "get_tm_record_list 5\n" + pair_bytes + u32(42) + u32(10000), u32(10001),
         [&](CProjectGroupClient& c) { return c.get_tm_record_list(keys, 42, 5, 10000); }, "",
         [&] { EXPECT_TRUE(keys.empty()); }},
        {"download", "download_tm_records\n" + pair_bytes + u32(0) + u16(20) + u32(0) + std::string(1, '\1'),
         u32(20) + tm_body(stored) + tm_body(stored).substr(0, 6),
         [&](CProjectGroupClient& c) {
             // The position is both sent and overwritten. It is local to the call, so its value is
             // copied to number, where the check can still see it after the lambda has returned.
             std::uint32_t position = 0;
             const std::string error = c.download_tm_records(records, 0, 1, position, 20);
             number = position;
             return error;
         },
         "", [&] {
             EXPECT_EQ(number, 20u);
             // The reply holds one whole record and the first 6 bytes of another; the incomplete
             // one is left out and the download still succeeds.
             ASSERT_EQ(records.size(), 1u);
             EXPECT_EQ(records[0].source, "Hello");
         }},
        {"upload answered with content", "upload_tm_record\n" + pair_bytes + u16(0), "0",
         [&](CProjectGroupClient& c) { return c.upload_tm_record(u16(0)); }, "上传记忆库出错。", [] {}},
        {"stamp", "get_last_tm_updated\n" + pair_bytes, u32(77),
         [&](CProjectGroupClient& c) { return c.get_last_tm_updated(number); }, "", [&] { EXPECT_EQ(number, 77u); }},
        {"sentence search", "search_tm_database\n" + pair_bytes + std::string(1, '\1') + std::string(1, '\1') + "Hello",
         u32(78) + u32(1) + f64(0.75) + u32(3) + u32(2),
         [&](CProjectGroupClient& c) { return c.search_tm_database(number, hits, "Hello", true, 5); }, "",
         [&] {
             EXPECT_EQ(number, 78u);
             // One hit carries the similarity, the record id and its version. The text is not part
             // of it and takes a separate record request.
             EXPECT_EQ(hits, (std::vector<REMOTE_TM_HIT>{{0.75, 3, 2}}));
         }},
        {"search answered with the stamp alone", "search_tm_database\n" + pair_bytes + std::string(2, '\0') + "x", u32(79),
         [&](CProjectGroupClient& c) { return c.search_tm_database(number, hits, "x", false, 0); }, "",
         [&] {
             EXPECT_EQ(number, 79u);
             // A stamp without a hit count means no matches, so the 0.75 hit of the case before
             // must be gone. The next case, answered with 4097 hits, fails and leaves the stamp at
             // 79.
             EXPECT_TRUE(hits.empty());
         }},
        {"search answered with 4097 hits", "search_tm_database\n" + pair_bytes + std::string(2, '\0') + "y",
         u32(80) + u32(4097), [&](CProjectGroupClient& c) { return c.search_tm_database(number, hits, "y", false, 0); },
         "无法获取记忆库信息。", [&] { EXPECT_EQ(number, 79u); }},
        {"phrase search", "search_tm_phrase\n" + pair_bytes + std::string(1, '\0') + "ell",
         u32(81) + u32(1) + u32(3) + u32(1) + u32(2) + u32(3),
         [&](CProjectGroupClient& c) { return c.search_tm_phrase(number, phrases, "ell", false); }, "",
         [&] { EXPECT_EQ(phrases, (std::vector<REMOTE_PHRASE_HIT>{{3, 1, 2, 3}})); }},
        {"record", "get_tm_record\n" + pair_bytes + u32(3), tm_wire(stored),
         [&](CProjectGroupClient& c) { return c.get_tm_record(3, record); }, "",
         [&] {
             // Leaves the lambda before the null pointer would be dereferenced; the other cases
             // still run.
             ASSERT_TRUE(record);
             EXPECT_EQ(*record, stored);
         }},
        {"record the server no longer has", "get_tm_record\n" + pair_bytes + u32(4), "",
         [&](CProjectGroupClient& c) { return c.get_tm_record(4, record); }, "", [&] { EXPECT_FALSE(record); }},
    };
    run_attached_cases(cases);
}

// Memory records travel in smaller batches than terms: 45 keys go out as 20, 20 and 5.
TEST_F(ProjectGroupClientTest, MemoryRecordsAreFetchedTwentyAtATime) {
    std::vector<REMOTE_RECORD_KEY> keys;
    std::vector<std::vector<std::string>> scripts;
    std::uint32_t next = 1;
    for (const std::uint32_t batch : {20u, 20u, 5u}) {
        std::string ids;
        std::string reply;
        for (std::uint32_t i = next; i < next + batch; ++i) {
            ids += u32(i);
            reply += tm_wire({i, "s", "t", "", i, 1});
            keys.emplace_back(i, 1);
        }
        scripts.push_back(script("get_tm_record\n" + pair_bytes + ids, reply));
        next += batch;
    }
    start_attached(scripts);
    EXPECT_EQ(client_->fetch_tm_records(keys), "");
    // Two bodies for the attach and three for the batches.
    EXPECT_EQ(bodies().size(), 5u);
    EXPECT_EQ(client_->memory_cache()->size(), 45u);
    // Held in their versions: a find sends nothing.
    std::shared_ptr<const REMOTE_TM_RECORD> record;
    // The find asks for record 7 in version 1, exactly as fetched; the unchanged body count at the
    // end covers this call and the repeated fetch together.
    EXPECT_EQ(client_->find_tm_record(7, 1, record), "");
    EXPECT_EQ(record->id, 7u);
    EXPECT_EQ(client_->fetch_tm_records(keys), "");
    EXPECT_EQ(bodies().size(), 5u);
}

// The limits are inclusive and differ by call: a source of 0x3000 (12288) bytes is still stored,
// while 0x3001 is refused, as is a phrase of that size. The sentence search is refused at 0x6001.
TEST_F(ProjectGroupClientTest, StoringATranslationIsSentWithoutWaitingAndRefusesLongTexts) {
    start_attached({});
    EXPECT_EQ(client_->add_translation_memory(std::string(0x3001, 's'), "t"), "无法添加记忆库。");
    EXPECT_EQ(client_->add_translation_memory(std::string(0x3000, 's'), "t"), "");
    ASSERT_TRUE(received(3));
    EXPECT_EQ(bodies().back(),
              "9 " + escaped("add_translation_memory\n" + pair_bytes + sized(std::string(0x3000, 's')) + sized("t")));
    std::uint32_t stamp = 0;
    std::vector<REMOTE_TM_HIT> hits;
    EXPECT_EQ(client_->search_tm_database(stamp, hits, std::string(0x6001, 'x'), false, 0), "句子太长。");
    std::vector<REMOTE_PHRASE_HIT> phrases;
    EXPECT_EQ(client_->search_tm_phrase(stamp, phrases, std::string(0x3001, 'x'), false), "句子太长。");
    // Still the two attach requests and the one stored translation: none of the refused texts
    // reached the peer.
    EXPECT_EQ(bodies().size(), 3u);
    // Once disconnected, the two calls below fail with their own texts, not with the one about an
    // unreachable server.
    client_->disconnect(false);
    std::shared_ptr<const REMOTE_TM_RECORD> record;
    EXPECT_EQ(client_->find_tm_record(1, 1, record), "无法获记忆库信息。");
    EXPECT_EQ(client_->add_translation_memory("s", "t"), "无法添加记忆库。");
}

// The requests of one background lookup of "the cat": a term (by user 5) and a memory match.
std::vector<std::vector<std::string>> client_lookup_scripts(std::uint32_t term_stamp, std::uint32_t memory_stamp) {
    // Version 2 agrees with the key that the word list announces, and the 5 names the user whose
    // record the lookup asks for next.
    const REMOTE_TERM_RECORD term{7, 2, 5, 0, 1, "cat", "猫", ""};
    const REMOTE_TM_RECORD match{0x80000005u, "the cat", "这只猫", "", 3, 2};
    // The replies lead from one request to the next: the word list names term 7, the term names
    // user 5, and the sentence hit names memory record 3. Each stamp appears both in its search
    // reply and in the reply to the separate stamp request. In the phrase hit the leading 3 and 4
    // are length and offset: "cat" takes 3 bytes from byte 4 of "the cat".
    return {script("collect_word_list\n" + pair_bytes + std::string(1, '\1') + "the cat", u32(term_stamp) + keys_wire({{7, 2}})),
            script("get_dict_record\n" + pair_bytes + u32(7), term_wire(term)),
            script("get_user_info\n" + u32(1) + u32(5), u16(1) + u32(5) + sized("li") + sized("小李")),
            script("get_last_dict_updated\n" + pair_bytes, u32(term_stamp)),
            script("search_tm_database\n" + pair_bytes + std::string(2, '\0') + "the cat",
                   u32(memory_stamp) + u32(1) + f64(0.8) + u32(3) + u32(2)),
            script("get_tm_record\n" + pair_bytes + u32(3), tm_wire(match)),
            script("get_last_tm_updated\n" + pair_bytes, u32(memory_stamp)),
            script("search_tm_phrase\n" + pair_bytes + std::string(1, '\0') + "cat",
                   u32(memory_stamp) + u32(1) + u32(3) + u32(4) + u32(2) + u32(3))};
}

// The results do not travel in the messages. A message carries the job id and tells that the
// answer is ready, and the text then serves as the key to fetch it from the client's caches.
TEST_F(ProjectGroupClientTest, ABackgroundLookupPostsTermsThenMatchesWithItsJobId) {
    start_attached(client_lookup_scripts(100, 200));
    const auto messages = std::make_shared<platform::CMessageQueue>();
    // Set before the first job, so that none of its messages can be missed.
    client_->set_notify_sink(messages);
    // A job is a command, a line feed and the text to look up; the id given here comes back in the
    // messages.
    client_->post_job(7, "get_sentence_info\nthe cat");
    std::vector<platform::POSTED_MESSAGE> before;
    // Messages that arrive ahead of the awaited one are collected in `before`. That is how the
    // order is proved: exactly one message, the one for the terms, must have come first.
    const auto matches = take_until(*messages, WM_GROUP_TM_MATCHES_READY, before);
    ASSERT_TRUE(matches);
    EXPECT_EQ(job_id(*matches), 7u);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].message, WM_GROUP_TERMS_READY);
    EXPECT_EQ(job_id(before[0]), 7u);
    const auto terms = client_->cached_terms("the cat");
    ASSERT_EQ(terms.size(), 1u);
    EXPECT_EQ(terms[0].target, "猫");
    // The creator's name was fetched for the panels.
    EXPECT_EQ(client_->get_user_info(5)->nickname, "小李");
    const auto found = client_->cached_tm_matches("the cat");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].similarity, 0.8);
    EXPECT_EQ(found[0].record.target, "这只猫");
    // The cache answers only for the text that was looked up, not for one sharing its beginning.
    EXPECT_TRUE(client_->cached_tm_matches("the dog").empty());

    // Again, with both stamps unchanged: no new term message, the memory answer is posted again.
    client_->post_job(8, "get_sentence_info\nthe cat");
    // Must be emptied, or the term message of job 7 would be taken for one of job 8.
    before.clear();
    const auto again = take_until(*messages, WM_GROUP_TM_MATCHES_READY, before);
    ASSERT_TRUE(again);
    EXPECT_EQ(job_id(*again), 8u);
    EXPECT_TRUE(before.empty());
    const auto sent = bodies();
    // Counted over both lookups: the separate stamp request went out once for the terms and once
    // for the memory, so the second lookup did not repeat it.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "9 " + escaped("get_last_dict_updated\n" + pair_bytes)), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "9 " + escaped("get_last_tm_updated\n" + pair_bytes)), 1);

    client_->post_job(9, "search_tm_phrase\ncat");
    const auto phrases = take_until(*messages, WM_GROUP_TM_PHRASES_READY, before);
    ASSERT_TRUE(phrases);
    EXPECT_EQ(job_id(*phrases), 9u);
    const auto phrase = client_->cached_tm_phrases("cat");
    ASSERT_EQ(phrase.size(), 1u);
    EXPECT_EQ(std::pair(phrase[0].length, phrase[0].offset), std::pair(3u, 4u));
}

// Uses a slow peer to keep a job waiting in the queue, then checks which of the later jobs still
// reach the peer.
TEST_F(ProjectGroupClientTest, ANewLookupReplacesTheQueuedOneAndADisconnectEmptiesTheQueues) {
    GROUP_SERVER_TIMING timing = short_group_timing();
    // Raised so that a reply held back for 300 ms does not end the request by timeout.
    timing.request_limit = 10s;
    // The first lookup keeps the term worker busy while the others are posted.
    start_attached({}, {"--delay-ms", "300"}, timing);
    client_->post_job(1, "get_sentence_info\nfirst");
    // "first" has to be at the peer before more jobs are posted; while still queued it could be
    // replaced itself, and the bodies would no longer tell the two situations apart.
    ASSERT_TRUE(received(3));
    client_->post_job(2, "get_sentence_info\nsecond");
    // Takes the place of "second", which is still waiting, so "second" is not sent.
    client_->post_job(3, "get_sentence_info\nthird");
    ASSERT_TRUE(received(4));
    // "first" ends as failed (its echoed reply is no word list), so only "third" followed it.
    const auto sent = bodies();
    // Indexes 0 and 1 are the group request and the attach, so the lookups begin at 2.
    EXPECT_NE(sent[2].find("first"), std::string::npos);
    EXPECT_NE(sent[3].find("third"), std::string::npos);

    client_->post_job(4, "get_sentence_info\nfourth");
    // Again makes sure that the worker is occupied, so that "fifth" is still in the queue when the
    // client disconnects.
    ASSERT_TRUE(received(5));
    client_->post_job(5, "get_sentence_info\nfifth");
    client_->post_job(0, "clear_tm_cache");
    client_->disconnect(true);
    // Nothing queued survives, and lookups of a client that is not attached are dropped.
    client_->post_job(6, "get_sentence_info\nsixth");
    // That something is not sent can only be seen by waiting. Twenty idle periods give a surviving
    // job the chance to show up.
    std::this_thread::sleep_for(timing.writer_idle * 20);
    for (const std::string& body : bodies()) {
        EXPECT_EQ(body.find("fifth"), std::string::npos);
        EXPECT_EQ(body.find("sixth"), std::string::npos);
    }
}

// Closing must interrupt a request in progress. Both time limits are set to 100 s, so finishing
// within the 10 s allowed below cannot come from a timeout.
TEST_F(ProjectGroupClientTest, DestroyingTheClientDoesNotWaitForAStalledServer) {
    GROUP_SERVER_TIMING timing = short_group_timing();
    timing.request_wait = 100s;
    timing.request_limit = 100s;
    // The peer answers two requests, which are used up by the attach; the lookup that follows gets
    // no reply.
    start_attached({}, {"--answer-first", "2"}, timing);
    client_->post_job(1, "get_sentence_info\nstalled");
    // Only once the peer has the request is the worker known to be waiting for it.
    ASSERT_TRUE(received(3));
    // The worker waits for a reply that never comes; closing the project must not wait for it.
    auto closing = std::async(std::launch::async, [this] { client_.reset(); });
    EXPECT_EQ(closing.wait_for(10s), std::future_status::ready);
}

// The cache has 100 slots, and a find counts as a use, not just a store.
TEST(GroupLookupCacheTest, FindsExactTextsAndEvictsTheLeastRecentlyUsed) {
    CGroupLookupCache<int> cache;
    // Fills the slots exactly, with key0 the least recently used at first.
    for (int i = 0; i < 100; ++i) cache.store("key" + std::to_string(i), {i});
    // Using key0 makes key1 the least recent, so the 101st key evicts key1.
    ASSERT_TRUE(cache.find("key0"));
    cache.store("key100", {100});
    EXPECT_FALSE(cache.find("key1"));
    EXPECT_EQ(*cache.find("key0"), std::vector<int>{0});
    EXPECT_EQ(*cache.find("key100"), std::vector<int>{100});
    // Only exact texts are found, not prefixes or extensions.
    EXPECT_FALSE(cache.find("key"));
    // key10 is stored and is the beginning of this text, which must not be enough for a match.
    EXPECT_FALSE(cache.find("key10x"));
    // Storing a known text replaces its answers in place.
    cache.store("key5", {55});
    EXPECT_EQ(*cache.find("key5"), std::vector<int>{55});
    // After a reset nothing is found and the slots are reused from the first.
    cache.reset();
    EXPECT_FALSE(cache.find("key0"));
    cache.store("a", {1});
    // The empty text is an ordinary key and must not be mistaken for an unused slot.
    cache.store("", {2});
    EXPECT_EQ(*cache.find(""), std::vector<int>{2});
    EXPECT_EQ(*cache.find("a"), std::vector<int>{1});
}

// Covers the rules the fetches rest on: one record per id, replaced when the version differs, and
// keys dropped when exactly that version is held.
TEST(RemoteRecordCacheTest, ReplacesByIdKeepsEqualVersionsAndPrunes) {
    CRemoteDictionayDatabase cache;
    const auto first = cache.insert({5, 1, 0, 0, 0, "old", "", ""});
    // The same id in the same version stays as it was.
    EXPECT_EQ(cache.insert({5, 1, 0, 0, 0, "other", "", ""}), first);
    // The new version becomes a separate object. `first` shares ownership of the old one, so that
    // one can still be read below although the cache has let go of it.
    const auto second = cache.insert({5, 2, 0, 0, 0, "new", "", ""});
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.find_record(5)->source, "new");
    EXPECT_EQ(first->source, "old");
    EXPECT_FALSE(cache.find_record(6));
    // An id with the top bit set has to be found like any other, which would break if ids were
    // treated as signed somewhere.
    cache.insert({0x80000000u, 1, 0, 0, 0, "high", "", ""});
    std::vector<REMOTE_RECORD_KEY> keys{{5, 2}, {5, 1}, {0x80000000u, 1}, {6, 1}};
    // Returns how many keys are left to fetch, not how many were removed. Here both would be 2:
    // {5, 2} and the high id are held, while {5, 1} differs in version and 6 is unknown. The
    // second call decides it, as it removes two and returns 0.
    EXPECT_EQ(cache.prune(keys), 2u);
    EXPECT_EQ(keys, (std::vector<REMOTE_RECORD_KEY>{{5, 1}, {6, 1}}));
    std::vector<REMOTE_RECORD_KEY> all_held{{5, 2}, {0x80000000u, 1}};
    EXPECT_EQ(cache.prune(all_held), 0u);
}

TEST(RemoteRecordCacheTest, MemoryRecordsReadTheirBodies) {
    // Takes 13 bytes: 4 of flags, then three texts with u16 lengths, the middle one empty. Id and
    // version are not part of the body.
    const std::string body = u32(0x80000005u) + u16(2) + "ab" + u16(0) + u16(1) + "n";
    BINARY_READER reader(body);
    REMOTE_TM_RECORD record;
    ASSERT_TRUE(read_tm_record_body(reader, record));
    EXPECT_EQ(record.flags, 0x80000005u);
    EXPECT_EQ(record.source, "ab");
    EXPECT_EQ(record.target, "");
    EXPECT_EQ(record.note, "n");
    // One byte shorter, so the note announces a length of 1 with nothing behind it. The reader has
    // to refuse this and not return a shortened note.
    BINARY_READER cut(std::string_view(body).substr(0, body.size() - 1));
    EXPECT_FALSE(read_tm_record_body(cut, record));
    // Transfer records refuse a length of 4097.
    const std::string long_source = u16(1) + u32(2) + u16(4097) + std::string(4097, 's') + u16(0) + u16(0);
    BINARY_READER transfer(long_source);
    TERM_TRANSFER_RECORD term;
    EXPECT_FALSE(read_term_transfer_record(transfer, term));
}

}  // namespace
}  // namespace qelt::server
