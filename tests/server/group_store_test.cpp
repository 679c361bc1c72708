// The term-base and memory requests of the client against the stand-in server's store: what one
// request changes, the next ones see, with ids, versions and stamps.
#include "server/project_group_client.h"

#include "group_peer.h"
#include "server/group_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace qelt::server {
namespace {

// Each test gets its own server process, with alice as administrator of group 9, and a client that
// is already attached. Ids, versions and stamps therefore start afresh, and the tests can expect
// exact numbers.
class GroupStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server must run before its address can be asked for, and the address is put into
        // directory_ before the registry is built from it.
        peer_ = start_group_peer({"--member", "alice:42:1", "--store", "--group", "9:组", "--common", "通用"});
        directory_.address = peer_address(*peer_);
        registry_ = std::make_unique<CCorperativeServerRegistry>(directory_.directory(), short_group_timing());
        // The group name in the binding must be the one given to the server with --group.
        client_ = std::make_unique<CProjectGroupClient>(*registry_, [] {
            return GROUP_BINDING{"team", "", "组", 1, 2, 0x3000};
        });
        // A fatal failure in SetUp keeps the test body from running, so the tests can take an
        // attached client for granted.
        ASSERT_EQ(client_->ensure_attached(), "");
    }
    // How many terms (memory records) of the member pass the state filter.
    std::uint32_t terms(std::uint32_t member, std::uint8_t state) {
        // The helper returns a value, so it cannot use ASSERT. A failed request is reported by
        // EXPECT, and the count starts at 0 so that it is never read unset.
        std::uint32_t count = 0;
        EXPECT_EQ(client_->get_term_statistic(count, member, state), "");
        return count;
    }
    std::uint32_t records(std::uint32_t member, std::uint8_t state) {
        std::uint32_t count = 0;
        EXPECT_EQ(client_->get_tm_statistic(count, member, state), "");
        return count;
    }

    // Members are destroyed in reverse order: the client goes before the registry it refers to,
    // and the server process ends after both. Keep this order when adding members.
    TEST_DIRECTORY directory_;
    std::unique_ptr<qelt::testing::CPeerProcess> peer_;
    std::unique_ptr<CCorperativeServerRegistry> registry_;
    std::unique_ptr<CProjectGroupClient> client_;
};

TEST_F(GroupStoreTest, TermBaseChangesAreSeenByTheListsCountsAndDownloads) {
    std::uint32_t stamp = 0;
    ASSERT_EQ(client_->get_last_dict_updated(stamp), "");
    // The three terms get the ids 1, 2 and 3 in this order, and the rest of the test addresses
    // them by those ids.
    for (const char* source : {"a", "b", "c"}) {
        std::uint32_t id = 0;
        std::uint32_t version = 0;
        ASSERT_EQ(client_->add_term(id, version, source, 1, std::string(source) + "译", ""), "");
        EXPECT_EQ(version, 1u);
    }
    // The version goes in as 0 although the term stands at 1; the call replaces it with the new
    // version, 2.
    std::uint32_t id = 2;
    std::uint32_t version = 0;
    ASSERT_EQ(client_->update_term(id, version, 5, "乙", "改"), "");
    EXPECT_EQ(std::pair(id, version), std::pair(2u, 2u));
    std::uint32_t changed = 0;
    ASSERT_EQ(client_->get_last_dict_updated(changed), "");
    // Each change moves the stamp by one: three additions and one update make 4. Counting from the
    // first reading leaves the starting value open.
    EXPECT_EQ(changed, stamp + 4);

    ASSERT_EQ(client_->confirm_term({{1, 1}}), "");
    struct Case {
        std::uint32_t member;
        std::uint8_t state;
        std::uint32_t count;
    };
    // State 0 takes all terms, 1 the unconfirmed and 2 the confirmed ones; member 0 stands for
    // everyone. With term 1 confirmed, the three terms split into two and one, and user 7 has
    // none.
    for (const Case& c : {Case{0, 0, 3}, Case{0, 1, 2}, Case{0, 2, 1}, Case{42, 0, 3}, Case{7, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.member) + " " + std::to_string(c.state));
        EXPECT_EQ(terms(c.member, c.state), c.count);
    }
    std::vector<REMOTE_RECORD_KEY> keys;
    ASSERT_EQ(client_->get_dict_record_list(keys, 0, 1, 10000), "");
    // Term 2 is at version 2 after its update, while term 3 was never touched.
    EXPECT_EQ(keys, (std::vector<REMOTE_RECORD_KEY>{{2, 2}, {3, 1}}));
    ASSERT_EQ(client_->get_dict_record_list(keys, 42, 2, 10000), "");
    // Confirming counts as a change to the term, so term 1 went from version 1 to 2.
    EXPECT_EQ(keys, (std::vector<REMOTE_RECORD_KEY>{{1, 2}}));

    // Blocks of two: the confirmed term carries bit 15 beside its part of speech.
    std::vector<TERM_TRANSFER_RECORD> block;
    std::uint32_t index = 0;
    ASSERT_EQ(client_->download_term(block, 0, 0, index, 2), "");
    ASSERT_EQ(block.size(), 2u);
    // 0x8001 is the confirmed bit 0x8000 together with the part of speech 1 given to add_term.
    EXPECT_EQ(block[0], (TERM_TRANSFER_RECORD{0x8001, 42, "a", "a译", ""}));
    EXPECT_EQ(block[1], (TERM_TRANSFER_RECORD{5, 42, "b", "乙", "改"}));
    // The index counts blocks and not terms: block 1 of size 2 starts at the third term and finds
    // only that one. Block 2 starts past the end, which gives an empty block and no error.
    index = 1;
    ASSERT_EQ(client_->download_term(block, 0, 0, index, 2), "");
    EXPECT_EQ(block.size(), 1u);
    index = 2;
    ASSERT_EQ(client_->download_term(block, 0, 0, index, 2), "");
    EXPECT_TRUE(block.empty());

    ASSERT_EQ(client_->remove_dict_record({{3, 1}}), "");
    EXPECT_EQ(terms(0, 0), 2u);
    // The chunk is written by hand: the count, then flags, creator, source, translation and note.
    // The term is confirmed and credited to user 7, which the server accepts here because alice is
    // administrator.
    ASSERT_EQ(client_->upload_term(u16(1) + u16(0x8003) + u32(7) + short_text("d") + short_text("丁") + short_text("")), "");
    EXPECT_EQ(terms(7, 2), 1u);
    // Clearing the unconfirmed ones leaves the confirmed term and the uploaded one.
    ASSERT_EQ(client_->clear_dict_record(0, 1), "");
    // Only b goes in the clear, as c was removed before. What stays is a, confirmed above, and d,
    // which was uploaded as confirmed.
    EXPECT_EQ(terms(0, 0), 2u);
    EXPECT_EQ(terms(0, 1), 0u);
}

// The server goes on from where the last block ended only while nothing changed and the next
// block follows it; blocks asked again, out of order, under another filter or after a change are
// those a walk from the first term gives.
TEST_F(GroupStoreTest, DownloadBlocksAreTheFiltersTermsInAnyOrderOfAsking) {
    // This is the test's own copy of the server's terms; expected works from it, so it must change
    // whenever the server's terms do.
    std::vector<TERM_TRANSFER_RECORD> stored;
    // t0, t3, t6 and t9 are confirmed and the other six are not, so every filter has more than one
    // block of three.
    for (int i = 0; i < 10; ++i)
        stored.push_back({static_cast<std::uint16_t>(i % 3 == 0 ? term_transfer_confirmed : 0), 42,
                          "t" + std::to_string(i), "译", ""});
    ASSERT_EQ(client_->upload_term(upload_chunk(stored, 0, stored.size())), "");
    // The expected block is worked out by filtering the whole list from its first term each time,
    // with no memory of earlier blocks. Because stored is captured by reference, the removal
    // further down is seen here too.
    const auto expected = [&stored](std::uint32_t index, std::uint8_t state) {
        std::vector<std::string> passed;
        for (const TERM_TRANSFER_RECORD& term : stored) {
            const bool confirmed = (term.flags & term_transfer_confirmed) != 0;
            // State 2 lets the confirmed terms through and state 1 the others: the two comparisons
            // must agree.
            if (state == 0 || (state == 2) == confirmed) passed.push_back(term.source);
        }
        // Both ends are cut to the number of terms that passed. With ten terms, block 3 is t9
        // alone, and block 4 would start at 12, is cut to 10 and comes out empty.
        const std::size_t first = std::min<std::size_t>(passed.size(), index * 3);
        return std::vector<std::string>(passed.begin() + first, passed.begin() + std::min(passed.size(), first + 3));
    };
    struct Case {
        std::uint32_t index;
        std::uint8_t state;
        bool remove_first_before;
    };
    // The first three follow each other; then come a step back, a skip, a block past the end and
    // changes of filter. In {1, 0, true} t0 is removed first, so the block must be t4, t5, t6 and
    // not t3, t4, t5. After that only t3, t6 and t9 are confirmed, so both last blocks are empty.
    const Case cases[] = {{0, 0, false}, {1, 0, false}, {2, 0, false}, {1, 0, false}, {3, 0, false},
                          {4, 0, false}, {0, 1, false}, {2, 0, false}, {1, 1, false}, {1, 0, true},
                          {2, 0, false}, {1, 2, false}, {2, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.state));
        if (c.remove_first_before) {
            // The first uploaded term has id 1, so the server loses t0 and the test's copy drops
            // its first entry to stay in step.
            ASSERT_EQ(client_->remove_dict_record({{1, 1}}), "");
            stored.erase(stored.begin());
        }
        std::vector<TERM_TRANSFER_RECORD> block;
        // The call takes the index from a variable it can write to, so the case's own value is
        // left alone for the comparison.
        std::uint32_t index = c.index;
        ASSERT_EQ(client_->download_term(block, 0, c.state, index, 3), "");
        std::vector<std::string> sources;
        for (const TERM_TRANSFER_RECORD& term : block) sources.push_back(term.source);
        EXPECT_EQ(sources, expected(c.index, c.state));
    }
}

TEST_F(GroupStoreTest, MemoryChangesAreSeenByTheListsCountsAndDownloads) {
    for (const char* source : {"one", "two", "three"}) {
        std::uint32_t id = 0;
        std::uint32_t version = 0;
        // Unlike add_term, the memory call takes the id and version last.
        ASSERT_EQ(client_->add_tm_record(source, std::string(source) + "译", "", id, version), "");
    }
    std::uint32_t id = 3;
    std::uint32_t version = 0;
    ASSERT_EQ(client_->update_tm_record(id, version, "three", "三", "改"), "");
    EXPECT_EQ(std::pair(id, version), std::pair(3u, 2u));
    ASSERT_EQ(client_->confirm_tm_record({{2, 1}}), "");
    EXPECT_EQ(records(0, 0), 3u);
    EXPECT_EQ(records(0, 2), 1u);
    // Records 1 and 3 are left, since record 2 was confirmed just above.
    EXPECT_EQ(records(42, 1), 2u);
    std::vector<REMOTE_RECORD_KEY> keys;
    ASSERT_EQ(client_->get_tm_record_list(keys, 42, 1, 10000), "");
    // Record 3 appears with version 2 because of its update; record 1 still has its first version.
    EXPECT_EQ(keys, (std::vector<REMOTE_RECORD_KEY>{{1, 1}, {3, 2}}));

    // The position moves on by the records of each block.
    std::vector<REMOTE_TM_RECORD> block;
    // The same variable goes into both downloads without being set in between, unlike the block
    // index of the terms: 0 becomes 2, and then 3 after the one remaining record.
    std::uint32_t position = 0;
    ASSERT_EQ(client_->download_tm_records(block, 0, 0, position, 2), "");
    EXPECT_EQ(position, 2u);
    ASSERT_EQ(block.size(), 2u);
    // The top bit marks the record as confirmed and the low bits hold the creator, so one 32-bit
    // field carries both.
    EXPECT_EQ(block[1].flags, 0x80000000u | 42);
    EXPECT_EQ(block[1].target, "two译");
    ASSERT_EQ(client_->download_tm_records(block, 0, 0, position, 2), "");
    EXPECT_EQ(position, 3u);
    ASSERT_EQ(block.size(), 1u);
    EXPECT_EQ(block[0].note, "改");

    ASSERT_EQ(client_->remove_tm_record({{1, 1}}), "");
    // The 32-bit field is 7 with the top bit clear: a record of user 7 that is not confirmed.
    ASSERT_EQ(client_->upload_tm_record(u16(1) + u32(7) + short_text("four") + short_text("四") + short_text("")), "");
    EXPECT_EQ(records(7, 1), 1u);
    ASSERT_EQ(client_->clear_tm_record(0, 1), "");
    // The clear takes record 3 and the uploaded one; only the confirmed record 2 is left.
    EXPECT_EQ(records(0, 0), 1u);
    std::uint32_t stamp = 0;
    ASSERT_EQ(client_->get_last_tm_updated(stamp), "");
    // Three additions, an update, a confirmation, a removal, an upload and a clear.
    EXPECT_EQ(stamp, 9u);
}

TEST_F(GroupStoreTest, GroupsMembersUsersAndReferenceListsFollowTheirChanges) {
    EXPECT_EQ(client_->set_group_comment(9, "第一 组"), "");
    std::vector<CGroupInfo> groups;
    ASSERT_EQ(client_->get_group_list(groups), "");
    EXPECT_EQ(groups, (std::vector<CGroupInfo>{{9, GROUP_ADMINISTRATOR, "组", "第一 组"}}));

    EXPECT_EQ(client_->add_group_member(9, {7, 8}), "");
    EXPECT_EQ(client_->set_member_info(9, 7, GROUP_REVIEWER, "审"), "");
    // User 99 was never added to the group, so the request fails and must leave no entry in the
    // list checked below.
    EXPECT_EQ(client_->set_member_info(9, 99, GROUP_REVIEWER, ""), "无法设置成员信息。");
    EXPECT_EQ(client_->remove_group_member(9, 8), "");
    // Removing the same user twice is an error the second time, not a silent success.
    EXPECT_EQ(client_->remove_group_member(9, 8), "无法删除项目组成员。");
    std::vector<CGroupMemberInfo> members;
    ASSERT_EQ(client_->get_group_members(members), "");
    // The members come in the order of their ids, so 7 stands before alice although she was there
    // first.
    EXPECT_EQ(members, (std::vector<CGroupMemberInfo>{{7, GROUP_REVIEWER, "审", 0}, {42, GROUP_ADMINISTRATOR, "", 0}}));

    std::vector<std::uint32_t> users;
    ASSERT_EQ(client_->get_user_list(9, users), "");
    // User 7 is in the group by now but is not on this list; only alice, whom the server was
    // started with, is.
    EXPECT_EQ(users, std::vector<std::uint32_t>{42});
    // A record cached before takes the new nickname.
    ASSERT_EQ(client_->fetch_user_infos({42}), "");
    EXPECT_EQ(client_->set_nickname("小李"), "");
    // get_user_info returns a pointer that can be null; the assertion stops the test before the
    // next line dereferences it.
    ASSERT_NE(client_->get_user_info(42), nullptr);
    EXPECT_EQ(*client_->get_user_info(42), (CUserInfo{42, "alice", "小李"}));

    // The term-base and memory reference lists are kept apart; both choose from the common names.
    struct Case {
        std::string name;
        std::function<std::string(std::vector<std::string>&)> common;
        std::function<std::string(const std::vector<std::string>&)> add;
        std::function<std::string(std::vector<std::string>&)> list;
        std::function<std::string(std::string_view)> remove;
    };
    CProjectGroupClient& client = *client_;
    const Case cases[] = {
        {"term bases", [&](auto& names) { return client.get_common_dictionary_list(names); },
         [&](const auto& names) { return client.add_ref_dict(names); },
         [&](auto& names) { return client.get_ref_dict_list(names); },
         [&](std::string_view name) { return client.remove_ref_dict(name); }},
        {"memories", [&](auto& names) { return client.get_common_tm_database_list(names); },
         [&](const auto& names) { return client.add_ref_tm_database(names); },
         [&](auto& names) { return client.get_ref_tm_database_list(names); },
         [&](std::string_view name) { return client.remove_ref_tm_database(name); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        ASSERT_EQ(c.common(names), "");
        EXPECT_EQ(names, std::vector<std::string>{"通用"});
        ASSERT_EQ(c.list(names), "");
        EXPECT_TRUE(names.empty());
        // The name is given twice and must be listed once.
        ASSERT_EQ(c.add({"通用", "通用"}), "");
        ASSERT_EQ(c.list(names), "");
        EXPECT_EQ(names, std::vector<std::string>{"通用"});
        ASSERT_EQ(c.remove("通用"), "");
        ASSERT_EQ(c.list(names), "");
        EXPECT_TRUE(names.empty());
    }
}

}  // namespace
}  // namespace qelt::server
