#include "server/project_group_client.h"

#include "group_peer.h"

#include "project/dictionary_database.h"

#include <gtest/gtest.h>

#include <map>

namespace qelt::server {
namespace {

// A client attached to group 9 of a scripted peer, for a project that allows unconfirmed terms.
class GroupTermEntriesTest : public ::testing::Test {
protected:
    void start(std::vector<std::vector<std::string>> scripts) {
        server_.start(std::move(scripts));
        ASSERT_EQ(server_.client->ensure_attached(), "");
    }
    // Runs the background lookup of the sentence until its terms are announced.
    void look_up(std::string_view sentence) {
        const auto messages = std::make_shared<platform::CMessageQueue>();
        server_.client->set_notify_sink(messages);
        server_.client->post_job(1, "get_sentence_info\n" + std::string(sentence));
        std::vector<platform::POSTED_MESSAGE> before;
        ASSERT_TRUE(take_until(*messages, WM_GROUP_TERMS_READY, before));
    }
    // The notes of the dictionary's entries by their source text.
    static std::map<std::string, std::string> notes(CDynamicDictionaryDatabase& dictionary) {
        std::map<std::string, std::string> found;
        for (const auto& entry : dictionary.entries) {
            std::string source;
            dictionary.source_text(source, entry);
            found[source] = entry.note_value;
        }
        return found;
    }

    ATTACHABLE_GROUP server_;
};

TEST_F(GroupTermEntriesTest, CachedTermsBecomeEntriesWhoseNotesTellCreatorAndConfirmation) {
    struct Case {
        REMOTE_TERM_RECORD term;
        std::string note;
    };
    const Case cases[] = {
        // Bit 31 of the id: the note stays as it is.
        {{0x80000007u, 1, 5, 0, 2, "alpha", "甲", "n"}, "n"},
        // An unknown creator only leaves out the creator line.
        {{8, 1, 9, 0, 0, "beta", "乙", ""}, "未审核"},
        {{9, 1, 5, 0x80, 0, "gamma", "丙", "n"}, "n\n创建者: 小李"},
        {{10, 1, 5, 0, 0, "delta", "丁", "n"}, "n\n创建者: 小李\n未审核"},
        // Without a nickname the user name is shown.
        {{11, 1, 6, 0x80, 0, "epsilon", "戊", ""}, "创建者: wang"},
    };
    std::vector<REMOTE_RECORD_KEY> keys;
    std::string records;
    for (const Case& c : cases) {
        keys.emplace_back(c.term.id, c.term.version);
        records += term_wire(c.term);
    }
    std::string ids;
    for (const auto& key : keys) ids += u32(key.first);
    const std::string sentence = "alpha beta gamma delta epsilon";
    start({script("collect_word_list\n" + pair_bytes + std::string(1, '\0') + sentence, u32(100) + keys_wire(keys)),
           script("get_dict_record\n" + pair_bytes + ids, records),
           script("get_user_info\n" + u32(3) + u32(5) + u32(6) + u32(9),
                  u16(2) + u32(5) + sized("li") + sized("小李") + u32(6) + sized("wang") + sized(""))});

    CDynamicDictionaryDatabase dictionary;
    // Nothing is cached before the lookup.
    server_.client->add_cached_group_terms(dictionary, sentence);
    EXPECT_TRUE(dictionary.entries.empty());
    look_up(sentence);
    server_.client->add_cached_group_terms(dictionary, sentence);
    ASSERT_EQ(dictionary.entries.size(), std::size(cases));
    const auto found = notes(dictionary);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term.source);
        ASSERT_TRUE(found.contains(c.term.source));
        EXPECT_EQ(found.at(c.term.source), c.note);
    }
    for (const auto& entry : dictionary.entries) {
        EXPECT_EQ(entry.flags & 0x1000, 0x1000);
        EXPECT_EQ(entry.part_of_speech, 0);
    }
    // A text that only begins like the sentence is not cached.
    CDynamicDictionaryDatabase other;
    server_.client->add_cached_group_terms(other, "alpha");
    EXPECT_TRUE(other.entries.empty());
}

TEST_F(GroupTermEntriesTest, ADirectLookupTakesTheHeldRecordWhateverItsVersion) {
    const REMOTE_TERM_RECORD held{7, 2, 0, 0x80, 3, "cat", "猫", ""};
    start({script("collect_word_list\n" + pair_bytes + std::string(1, '\0') + "the cat", u32(1) + keys_wire({{7, 2}})),
           script("get_dict_record\n" + pair_bytes + u32(7), term_wire(held)),
           script("collect_term_list\n" + pair_bytes + std::string(1, '\0') + "a cat", keys_wire({{7, 3}}))});
    look_up("the cat");
    // The list names version 3 while the server still sends version 2: the held record is used.
    CDynamicDictionaryDatabase dictionary;
    EXPECT_TRUE(server_.client->lookup_group_terms(dictionary, "a cat"));
    ASSERT_EQ(dictionary.entries.size(), 1u);
    EXPECT_EQ(dictionary.entries[0].translation_value, "猫");
    EXPECT_EQ(dictionary.entries[0].flags, DICTIONARY_TERM_FLAG);
    EXPECT_EQ(dictionary.entries[0].part_of_speech, 3);
}

}  // namespace
}  // namespace qelt::server
