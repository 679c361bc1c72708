// A project bound to a group on the stand-in group server, through the client factory the
// start-up list installs.
#include "server/project_group_client.h"

#include "group_peer.h"

#include "project/memory_lookup.h"
#include "project/phrase_search.h"
#include "project/project_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace qelt::server {
namespace {

using qelt::testing::CPeerProcess;
using namespace std::chrono_literals;

class BoundProjectTest : public ::testing::Test {
protected:
    void TearDown() override {
        project_.reset();
        install_project_group_client_factory(nullptr);
        install_group_server_registry(nullptr);
    }

    // A project bound to "译组" on "team", served by a peer with these scripts, not yet attached.
    void start(std::vector<std::vector<std::string>> scripts) { bind_to(start_attachable_peer("译组", std::move(scripts))); }
    void bind_to(std::unique_ptr<CPeerProcess> peer) {
        peer_ = std::move(peer);
        directory_.address = peer_address(*peer_);
        registry_ = std::make_unique<CCorperativeServerRegistry>(directory_.directory(), short_group_timing());
        install_group_server_registry(registry_.get());
        install_project_group_client_factory(make_project_group_client);
        project_ = std::make_unique<CProjectFile>();
        project_->server_name = "team";
        project_->group_name = "译组";
        project_->source_language = 1;
        project_->target_language = 2;
    }
    void attach() {
        ASSERT_NE(project_->group_client, nullptr);
        ASSERT_EQ(project_->group_client->ensure_attached(), "");
        ASSERT_TRUE(project_->is_group_connected());
    }
    std::vector<std::string> bodies() const { return peer_->lines_after("recv body"); }
    bool sent(std::string_view body) const {
        const auto all = bodies();
        return std::find(all.begin(), all.end(), "9 " + escaped(body)) != all.end();
    }

    TEST_DIRECTORY directory_;
    std::unique_ptr<CPeerProcess> peer_;
    std::unique_ptr<CCorperativeServerRegistry> registry_;
    std::unique_ptr<CProjectFile> project_;
};

// One lookup of "the cat": an unconfirmed term and a memory match by user 5, a reviewed match
// below the minimum rate, and a phrase of "cat".
std::vector<std::vector<std::string>> lookup_scripts() {
    const REMOTE_TERM_RECORD binding_term{7, 2, 5, 0, 1, "cat", "猫", "动物"};
    const REMOTE_TM_RECORD unreviewed{5, "the cat", "这只猫", "", 3, 2};
    const REMOTE_TM_RECORD reviewed{0x80000000u, "the cat sat", "猫坐着", "旧", 4, 1};
    return {
        script("collect_word_list\n" + pair_bytes + std::string(1, '\1') + "the cat", u32(100) + keys_wire({{7, 2}})),
        script("get_dict_record\n" + pair_bytes + u32(7), term_wire(binding_term)),
        script("get_user_info\n" + u32(1) + u32(5), u16(1) + u32(5) + sized("li") + sized("小李")),
        script("search_tm_database\n" + pair_bytes + std::string(2, '\0') + "the cat",
               u32(200) + u32(2) + f64(0.8) + u32(3) + u32(2) + f64(0.45) + u32(4) + u32(1)),
        script("get_tm_record\n" + pair_bytes + u32(3) + u32(4), tm_wire(unreviewed) + tm_wire(reviewed)),
        script("search_tm_phrase\n" + pair_bytes + std::string(1, '\0') + "cat",
               u32(200) + u32(1) + u32(3) + u32(4) + u32(1) + u32(4))};
}

TEST_F(BoundProjectTest, ABoundProjectLooksSentencesUpAndShowsTheAnswersAsLocalRecords) {
    start(lookup_scripts());
    const auto messages = std::make_shared<platform::CMessageQueue>();
    project_->set_group_notify_window(messages);
    // Not attached yet: nothing is asked.
    EXPECT_FALSE(project_->is_group_connected());
    project_->request_sentence_info(6, "the cat");
    attach();

    project_->request_sentence_info(7, "the cat");
    std::vector<platform::POSTED_MESSAGE> before;
    const auto matches_ready = take_until(*messages, WM_GROUP_TM_MATCHES_READY, before);
    ASSERT_TRUE(matches_ready);
    EXPECT_EQ(job_id(*matches_ready), 7u);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].message, WM_GROUP_TERMS_READY);
    EXPECT_EQ(job_id(before[0]), 7u);

    std::vector<CReferenceSentenceRecord> matches;
    project_->get_group_tm_matches(matches, "the cat");
    // The reviewed match of 0.45 is below the project's 0.5.
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].value, GROUP_RECORD_VALUE);
    EXPECT_EQ(matches[0].key, 3u);
    EXPECT_EQ(matches[0].source, "the cat");
    EXPECT_EQ(matches[0].target, "这只猫");
    EXPECT_EQ(matches[0].note, "未审核\n创建者: 小李");
    EXPECT_EQ(matches[0].similarity, 0.8);
    EXPECT_EQ(matches[0].origin, 0);
    project_->min_match_rate = 0.4;
    project_->get_group_tm_matches(matches, "the cat");
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[1].note, "旧");
    project_->get_group_tm_matches(matches, "the dog");
    EXPECT_TRUE(matches.empty());

    // The term panel's entries carry the creator and the missing confirmation in their notes.
    CDynamicDictionaryDatabase terms;
    project_->get_cached_group_terms(terms, "the cat");
    ASSERT_EQ(terms.entries.size(), 1u);
    std::string source;
    terms.source_text(source, terms.entries[0]);
    EXPECT_EQ(source, "cat");
    EXPECT_EQ(terms.entries[0].flags, 0x1000);
    EXPECT_EQ(terms.entries[0].part_of_speech, 0);
    EXPECT_EQ(terms.entries[0].translation_value, "猫");
    EXPECT_EQ(terms.entries[0].note_value, "动物\n创建者: 小李\n未审核");

    // Phrases of at most 255 bytes are looked up, and never filtered by the rate.
    project_->request_tm_phrases(8, std::string(256, 'c'));
    project_->request_tm_phrases(9, "cat");
    const auto phrases_ready = take_until(*messages, WM_GROUP_TM_PHRASES_READY, before);
    ASSERT_TRUE(phrases_ready);
    EXPECT_EQ(job_id(*phrases_ready), 9u);
    std::vector<CSentencePhraseRecord> phrases;
    project_->get_group_tm_phrases(phrases, "cat");
    ASSERT_EQ(phrases.size(), 1u);
    EXPECT_EQ(phrases[0].key, 4u);
    EXPECT_EQ(phrases[0].offset, 4u);
    EXPECT_EQ(phrases[0].length, 3u);
    EXPECT_EQ(phrases[0].note, "旧");
    for (const std::string& body : bodies()) EXPECT_EQ(body.find(std::string(256, 'c')), std::string::npos);
}

// "允许使用未审核记忆库" is read on every lookup: cleared, the group memory is asked for reviewed
// records only; set again, for all of them. The settings page writes it under the binding lock.
TEST_F(BoundProjectTest, TheUnreviewedMemoryOptionDecidesWhatTheGroupMemoryIsAskedFor) {
    const auto search = [](char reviewed_only, std::string_view sentence) {
        return "search_tm_database\n" + pair_bytes + std::string(1, reviewed_only) + std::string(1, '\1') +
               std::string(sentence);
    };
    start({script(search('\1', "first"), u32(1)), script(search('\0', "second"), u32(1))});
    attach();
    const auto set_option = [this](bool allowed) {
        const std::lock_guard guard(project_->binding_mutex);
        project_->options = allowed ? project_->options | PROJECT_UNREVIEWED_GROUP_MEMORY
                                    : project_->options & ~PROJECT_UNREVIEWED_GROUP_MEMORY;
    };
    std::string target;
    set_option(false);
    EXPECT_EQ(project_->find_group_exact_match(target, "first"), (GROUP_EXACT_MATCH{true, 0}));
    set_option(true);
    EXPECT_EQ(project_->find_group_exact_match(target, "second"), (GROUP_EXACT_MATCH{true, 0}));
    EXPECT_TRUE(sent(search('\1', "first")));
    EXPECT_TRUE(sent(search('\0', "second")));
}

TEST_F(BoundProjectTest, ExactGroupMatchesAndTheirKinds) {
    const std::string search = "search_tm_database\n" + pair_bytes + std::string(1, '\0') + std::string(1, '\1');
    const auto hits = [](std::vector<std::uint32_t> ids) {
        std::string reply = u32(1) + u32(static_cast<std::uint32_t>(ids.size()));
        for (const std::uint32_t id : ids) reply += f64(1.0) + u32(id) + u32(1);
        return reply;
    };
    start({script(search + "one", hits({3})), script(search + "two", hits({5, 3})), script(search + "none", u32(1)),
           script(search + "empty", hits({5})), script(search + "broken", ""),
           script("get_tm_record\n" + pair_bytes + u32(5) + u32(3),
                  tm_wire({0x80000000u, "two", "", "", 5, 1}) + tm_wire({0x80000000u, "one", "一", "", 3, 1}))});
    std::string target = "kept";
    EXPECT_EQ(project_->find_group_exact_match(target, "one"), (GROUP_EXACT_MATCH{false, 0}));
    EXPECT_EQ(target, "kept");
    attach();
    struct Case {
        std::string sentence;
        GROUP_EXACT_MATCH match;
        std::string target;
    };
    // "two" fetches both records; the others find theirs in the cache.
    const Case cases[] = {
        {"two", {true, 2}, "一"},  // the first hit has no target, the second one gives it
        {"one", {true, 1}, "一"},
        {"none", {true, 0}, ""},
        {"empty", {true, 0}, ""},
        {"broken", {false, 0}, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        target = "kept";
        EXPECT_EQ(project_->find_group_exact_match(target, c.sentence), c.match);
        EXPECT_EQ(target, c.target);
    }
}

TEST_F(BoundProjectTest, TermsAndPairsGoToTheGroupOnlyWhenSharedAndAttached) {
    start({});
    // Unbound so far: the shared term only goes into the project dictionary.
    EXPECT_TRUE(project_->add_term("bird", "鸟", true, 2));
    project_->add_group_tm_record("the bird", "这只鸟");
    CDynamicDictionaryDatabase terms;
    EXPECT_FALSE(project_->collect_group_terms(terms, "bird"));
    EXPECT_TRUE(bodies().empty());
    attach();
    EXPECT_FALSE(project_->add_term("", "猫", true, 0));
    EXPECT_FALSE(project_->add_term("cat", "", true, 0));
    EXPECT_TRUE(project_->add_term("dog", "狗", false, 0));
    EXPECT_TRUE(project_->add_term("cat", "猫", true, 3));
    project_->add_group_tm_record("", "空");
    project_->add_group_tm_record("the cat", "这只猫");
    ASSERT_TRUE(peer_->wait_for_lines("recv body", 4, 5s));
    const auto all = bodies();
    EXPECT_EQ(all[2], "9 " + escaped("define_term\n" + pair_bytes + sized("cat") + sized("猫") + u16(3)));
    EXPECT_EQ(all[3], "9 " + escaped("add_translation_memory\n" + pair_bytes + sized("the cat") + sized("这只猫")));
    // Every added pair is preferred; the shared ones are terms.
    ASSERT_EQ(project_->dictionary.snapshot()->entries.size(), 3u);
    for (const auto& entry : project_->dictionary.snapshot()->entries) {
        std::string source;
        project_->dictionary.snapshot()->source_text(source, entry);
        SCOPED_TRACE(source);
        EXPECT_TRUE(entry.flags & DICTIONARY_PREFERRED_FLAG);
        EXPECT_EQ((entry.flags & DICTIONARY_TERM_FLAG) != 0, source != "dog");
    }
}

TEST_F(BoundProjectTest, ClosingTheProjectGivesUpItsConnection) {
    start({});
    attach();
    EXPECT_EQ(registry_->connection_count(), 1u);
    project_.reset();
    // Nothing holds the connection any more, so the sweep drops it.
    for (int i = 0; i < 200 && registry_->connection_count() != 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(registry_->connection_count(), 0u);
}

TEST_F(BoundProjectTest, WithoutAnInstalledRegistryAProjectHasNoClient) {
    install_project_group_client_factory(make_project_group_client);
    CProjectFile project;
    EXPECT_EQ(project.group_client, nullptr);
    EXPECT_FALSE(project.is_group_connected());
}

constexpr int sentence_count = 200;
constexpr int term_count = 20;

// Two digits, so that no term is part of another.
std::string binding_term(int k) { return "term" + std::string(k < 10 ? "0" : "") + std::to_string(k); }
std::string sentence(int i) { return "sentence number " + std::to_string(i) + " with " + binding_term(i % term_count); }

// The editor moves from unit to unit against the store of the stand-in server: each unit's
// lookup is answered before the next is asked.
TEST_F(BoundProjectTest, ABoundProjectWalksTwoHundredSentencesWithGroupLookups) {
    bind_to(start_group_peer({"--store", "--group", "9:译组"}));
    project_->options |= PROJECT_UNREVIEWED_GROUP_TERMS | PROJECT_UNREVIEWED_GROUP_MEMORY;
    ASSERT_NE(project_->group_client, nullptr);
    ASSERT_EQ(project_->group_client->ensure_attached(), "");
    auto& client = dynamic_cast<CProjectGroupClient&>(*project_->group_client);
    // The group's term base and memory, added the way the group views add them; the last pair
    // comes from the project, unawaited.
    for (int k = 0; k < term_count; ++k) {
        std::uint32_t id = 0;
        std::uint32_t version = 0;
        ASSERT_EQ(client.add_term(id, version, binding_term(k), 0, "术语" + std::to_string(k), ""), "");
        EXPECT_EQ(std::pair(id, version), std::pair(static_cast<std::uint32_t>(k + 1), 1u));
    }
    for (int i = 0; i + 1 < sentence_count; ++i) {
        std::uint32_t id = 0;
        std::uint32_t version = 0;
        ASSERT_EQ(client.add_tm_record(sentence(i), "译文 " + std::to_string(i), "", id, version), "");
    }
    project_->add_group_tm_record(sentence(sentence_count - 1), "译文 " + std::to_string(sentence_count - 1));

    const auto messages = std::make_shared<platform::CMessageQueue>();
    project_->set_group_notify_window(messages);
    for (int i = 0; i < sentence_count; ++i) {
        SCOPED_TRACE(sentence(i));
        const std::uint32_t job = static_cast<std::uint32_t>(i + 1);
        project_->request_sentence_info(job, sentence(i));
        std::vector<platform::POSTED_MESSAGE> before;
        const auto ready = take_until(*messages, WM_GROUP_TM_MATCHES_READY, before);
        ASSERT_TRUE(ready);
        EXPECT_EQ(job_id(*ready), job);
        ASSERT_EQ(before.size(), 1u);
        EXPECT_EQ(before[0].message, WM_GROUP_TERMS_READY);

        std::vector<CReferenceSentenceRecord> matches;
        project_->get_group_tm_matches(matches, sentence(i));
        const auto exact = std::find_if(matches.begin(), matches.end(),
                                        [](const CReferenceSentenceRecord& match) { return match.similarity == 1.0; });
        ASSERT_NE(exact, matches.end());
        EXPECT_EQ(exact->target, "译文 " + std::to_string(i));
        EXPECT_EQ(exact->note, "未审核\n创建者: alice");
        EXPECT_TRUE(std::all_of(matches.begin(), matches.end(), [this](const CReferenceSentenceRecord& match) {
            return match.similarity >= project_->min_match_rate;
        }));

        CDynamicDictionaryDatabase terms;
        project_->get_cached_group_terms(terms, sentence(i));
        ASSERT_EQ(terms.entries.size(), 1u);
        EXPECT_EQ(terms.entries[0].translation_value, "术语" + std::to_string(i % term_count));
    }
    // A term shared from the project changes the term base's stamp, so the next lookup of a
    // cached sentence asks again and finds it.
    EXPECT_TRUE(project_->add_term("number 0 with", "零号", true, 0));
    project_->request_sentence_info(1000, sentence(0));
    std::vector<platform::POSTED_MESSAGE> before;
    ASSERT_TRUE(take_until(*messages, WM_GROUP_TM_MATCHES_READY, before));
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(job_id(before[0]), 1000u);
    CDynamicDictionaryDatabase terms;
    project_->get_cached_group_terms(terms, sentence(0));
    EXPECT_EQ(terms.entries.size(), 2u);

    // The exact lookups of pre-translation see the same memory.
    for (const int i : {0, 99, sentence_count - 1}) {
        std::string target;
        EXPECT_EQ(project_->find_group_exact_match(target, sentence(i)), (GROUP_EXACT_MATCH{true, 1}));
        EXPECT_EQ(target, "译文 " + std::to_string(i));
    }
}

// The settings pages write the binding under the project's lock while the client's workers copy
// it for every request: lookups keep being answered while another thread rewrites it, and a
// ThreadSanitizer build of this test reports no unguarded access.
TEST_F(BoundProjectTest, LookupsGoOnWhileTheBindingIsRewrittenUnderItsLock) {
    bind_to(start_group_peer({"--store", "--group", "9:译组"}));
    project_->options |= PROJECT_UNREVIEWED_GROUP_MEMORY;
    attach();
    auto& client = dynamic_cast<CProjectGroupClient&>(*project_->group_client);
    constexpr int lookups = 20;
    for (int i = 0; i < lookups; ++i) {
        std::uint32_t id = 0;
        std::uint32_t version = 0;
        ASSERT_EQ(client.add_tm_record(sentence(i), "译文 " + std::to_string(i), "", id, version), "");
    }
    const auto messages = std::make_shared<platform::CMessageQueue>();
    project_->set_group_notify_window(messages);
    std::atomic<bool> stop = false;
    std::atomic<int> rewrites = 0;
    std::thread settings_page([&] {
        while (!stop) {
            {
                const std::lock_guard guard(project_->binding_mutex);
                project_->options ^= PROJECT_UNREVIEWED_GROUP_TERMS;
                project_->server_name = std::string(project_->server_name);
                project_->server_address = std::string(project_->server_address);
                project_->group_name = std::string(project_->group_name);
            }
            ++rewrites;
            std::this_thread::yield();
        }
    });
    // The lookups start once the binding is being rewritten.
    while (rewrites == 0)
        std::this_thread::yield();
    for (int i = 0; i < lookups; ++i) {
        SCOPED_TRACE(sentence(i));
        project_->request_sentence_info(static_cast<std::uint32_t>(i + 1), sentence(i));
        std::vector<platform::POSTED_MESSAGE> before;
        const auto ready = take_until(*messages, WM_GROUP_TM_MATCHES_READY, before);
        ASSERT_TRUE(ready);
        EXPECT_EQ(job_id(*ready), static_cast<std::uint32_t>(i + 1));
    }
    stop = true;
    settings_page.join();
}

}  // namespace
}  // namespace qelt::server
