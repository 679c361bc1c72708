/*
 * Tests the group client against a peer that answers from scripts, each pairing a request's bytes
 * with the reply to send. Each test starts the peer, shows that a lookup fails before the client
 * is attached, then attaches and checks what the replies turn into: terms added to a dictionary,
 * or a match with its kind and translation.
 */
#include "pretranslate/group_pretranslate_client.h"

#include "server/group_peer.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

using namespace server;

const std::string pair_bytes = u32(0x00020001);

// Pre-translation through a client attached to group 9 of a scripted peer.
class GroupPretranslateClientTest : public ::testing::Test {
protected:
    // Starts the peer without attaching the client, so that a test can check the unattached state
    // first.
    void start(std::vector<std::vector<std::string>> scripts) {
        server_.start(std::move(scripts));
    }

    ATTACHABLE_GROUP server_;
};

TEST_F(GroupPretranslateClientTest, GroupTermsOfASentenceGoIntoTheRunsDictionary) {
    // The list reply names term 7, the client then asks for record 7, and the term in that reply
    // lands in the dictionary.
    start({script("collect_term_list\n" + pair_bytes + std::string(1, '\0') + "the cat",
                  u32(1) + u32(7) + u32(2)),
           script("get_dict_record\n" + pair_bytes + u32(7), term_wire({7, 2, 0, 0x80, 3, "cat", "猫", ""})),
           script("collect_term_list\n" + pair_bytes + std::string(1, '\0') + "broken", "")});
    CGroupPretranslateClient group(*server_.client);
    CDynamicDictionaryDatabase terms;
    // Not attached yet: nothing is asked.
    EXPECT_FALSE(group.is_connected());
    EXPECT_FALSE(group.collect_sentence_terms(terms, "the cat"));
    ASSERT_EQ(server_.client->ensure_attached(), "");
    EXPECT_TRUE(group.is_connected());
    EXPECT_TRUE(group.collect_sentence_terms(terms, "the cat"));
    ASSERT_EQ(terms.entries.size(), 1u);
    std::string source;
    terms.source_text(source, terms.entries[0]);
    EXPECT_EQ(source, "cat");
    EXPECT_EQ(terms.entries[0].translation_value, "猫");
    EXPECT_EQ(terms.entries[0].part_of_speech, 3);
    // An empty reply is an empty term list.
    EXPECT_TRUE(group.collect_sentence_terms(terms, "broken"));
    // The term gathered for the earlier sentence stays, and nothing is added.
    EXPECT_EQ(terms.entries.size(), 1u);
}

TEST_F(GroupPretranslateClientTest, ExactGroupMatchesAndTheirKinds) {
    const std::string search = "search_tm_database\n" + pair_bytes + std::string(2, '\1');
    start({script(search + "one", exact_hits({3})), script(search + "two", exact_hits({3, 4})),
           script(search + "none", u32(1)), script(search + "empty", exact_hits({5})),
           script("get_tm_record\n" + pair_bytes + u32(3), tm_wire({0x80000000u, "one", "一", "", 3, 1})),
           script("get_tm_record\n" + pair_bytes + u32(4), tm_wire({0x80000000u, "two", "二", "", 4, 1})),
           script("get_tm_record\n" + pair_bytes + u32(5), tm_wire({0x80000000u, "empty", "", "", 5, 1}))});
    CGroupPretranslateClient group(*server_.client);
    EXPECT_FALSE(group.find_exact_tm_match("one").success);
    ASSERT_EQ(server_.client->ensure_attached(), "");
    struct Case {
        std::string sentence;
        int kind;
        std::string translation;
    };
    // "two" hits records 3 and 4 with different translations: kind 2, and the text of the first
    // hit. "empty" hits record 5, whose translation is empty, and ends as kind 0 like "none". In
    // both the lookup itself succeeded, unlike the one made before attaching.
    for (const Case& c : {Case{"one", 1, "一"}, Case{"two", 2, "一"}, Case{"none", 0, ""}, Case{"empty", 0, ""}}) {
        SCOPED_TRACE(c.sentence);
        const GROUP_TM_MATCH match = group.find_exact_tm_match(c.sentence);
        EXPECT_TRUE(match.success);
        EXPECT_EQ(match.kind, c.kind);
        EXPECT_EQ(match.translation, c.translation);
    }
}

}  // namespace
}  // namespace qelt
