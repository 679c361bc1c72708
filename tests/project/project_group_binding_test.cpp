/*
 * Exercises how a project passes group work to its client and turns the client's answers into its
 * own records. The fixture builds a project while a factory for a recording client is installed,
 * so the client sits inside the project and writes selected calls into a vector owned by the
 * fixture. Tests set the client's public fields to choose its state and answers, call the project,
 * then compare the returned records or the recorded strings. The factory must be installed before
 * the project is constructed, and the vector must outlive the client.
 */
#include "project/project_group_binding.h"

#include "project/memory_lookup.h"
#include "project/phrase_search.h"
#include "project/project_file.h"

#include <gtest/gtest.h>

#include <map>

namespace qelt {
namespace {

// A group client that answers from fixed tables and writes down what the project asks of it.
class CRecordingGroupClient final : public IProjectGroupClient {
public:
    explicit CRecordingGroupClient(std::vector<std::string>& calls) : calls_(calls) {}
    // Recording destruction lets a test check its order against the disconnect, since both land in
    // the same list.
    ~CRecordingGroupClient() override { calls_.push_back("destroyed"); }

    std::string connect() override { return {}; }
    std::string ensure_attached() override { return {}; }
    void disconnect(bool announce) override { calls_.push_back(announce ? "disconnect announced" : "disconnect"); }
    bool is_connected() const override { return connected; }
    // Attached implies connected here, so clearing `connected` alone also makes the client
    // unattached.
    bool is_attached() const override { return connected && attached; }
    void post_job(std::uint32_t id, std::string text) override {
        calls_.push_back("job " + std::to_string(id) + " " + text);
    }
    void set_notify_sink(std::shared_ptr<platform::IMessageSink>) override {}
    std::vector<GROUP_TM_RESULT> find_cached_tm_matches(std::string_view) override { return matches; }
    std::vector<GROUP_TM_RESULT> find_cached_tm_phrases(std::string_view) override { return matches; }
    void add_cached_group_terms(CDynamicDictionaryDatabase&, std::string_view) override {}
    // An id missing from the table gives nullopt, while an id stored with an empty name gives an
    // empty string; the note test relies on that difference.
    std::optional<std::string> user_display_name(std::uint32_t user_id) const override {
        const auto found = users.find(user_id);
        if (found == users.end()) return std::nullopt;
        return found->second;
    }
    bool lookup_group_terms(CDynamicDictionaryDatabase&, std::string_view) override { return true; }
    std::string find_exact_tm_match(std::string& target, std::size_t& hit_count, std::string_view) override {
        target = exact_target;
        hit_count = exact_hits;
        return {};
    }
    std::string define_term(std::string_view source, std::string_view target, std::uint16_t) override {
        calls_.push_back("define_term " + std::string(source) + " " + std::string(target));
        return {};
    }
    std::string add_translation_memory(std::string_view source, std::string_view target) override {
        calls_.push_back("add_translation_memory " + std::string(source) + " " + std::string(target));
        return {};
    }

    bool connected = true;
    bool attached = true;
    std::vector<GROUP_TM_RESULT> matches;
    std::map<std::uint32_t, std::string> users;
    std::string exact_target;
    std::size_t exact_hits = 0;

private:
    // Held by reference because the destructor still writes to it: the vector has to live longer
    // than the client.
    std::vector<std::string>& calls_;
};

// The factory receives only the project, so the vector for the new client is passed through this
// pointer. It must be set before the factory runs.
std::vector<std::string>* recorded_calls = nullptr;

std::unique_ptr<IProjectGroupClient> recording_factory(CProjectFile&) {
    return std::make_unique<CRecordingGroupClient>(*recorded_calls);
}

class ProjectGroupOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        recorded_calls = &calls_;
        install_project_group_client_factory(recording_factory);
        project_ = std::make_unique<CProjectFile>();
        // Uninstalled at once, so that a project built later in a test body gets no client and
        // nothing carries over to other tests.
        install_project_group_client_factory(nullptr);
    }
    void TearDown() override { recorded_calls = nullptr; }
    // The cast holds only for a client made by recording_factory, and the call needs a live
    // project: not after `project_.reset()` until SetUp has run again.
    CRecordingGroupClient& client() { return static_cast<CRecordingGroupClient&>(*project_->group_client); }

    std::vector<std::string> calls_;
    // Declared after `calls_` so that it is destroyed first; the client's last entry then still
    // has a vector to go into.
    std::unique_ptr<CProjectFile> project_;
};

TEST_F(ProjectGroupOperationsTest, AProjectWithoutAnInstalledFactoryActsUnbound) {
    CProjectFile unbound;
    EXPECT_EQ(unbound.group_client, nullptr);
    EXPECT_FALSE(unbound.is_group_connected());
    std::string target = "kept";
    EXPECT_EQ(unbound.find_group_exact_match(target, "text"), (GROUP_EXACT_MATCH{false, 0}));
    EXPECT_EQ(target, "kept");
    // Starts with one element to show that the lookup empties the list even when there is no
    // client to ask.
    std::vector<CReferenceSentenceRecord> matches(1);
    unbound.get_group_tm_matches(matches, "text");
    EXPECT_TRUE(matches.empty());
    CDynamicDictionaryDatabase terms;
    EXPECT_FALSE(unbound.collect_group_terms(terms, "text"));
}

TEST_F(ProjectGroupOperationsTest, ClosingAConnectedProjectDisconnectsWithNoticeBeforeTheClientGoes) {
    struct Case {
        bool connected;
        std::vector<std::string> calls;
    };
    for (const Case& c : {Case{true, {"disconnect announced", "destroyed"}}, Case{false, {"destroyed"}}}) {
        SCOPED_TRACE(c.connected);
        project_.reset();
        SetUp();
        client().connected = c.connected;
        // Drops what the fixture's previous project recorded on its way out, leaving only the
        // calls of the close under test.
        calls_.clear();
        project_.reset();
        EXPECT_EQ(calls_, c.calls);
    }
}

TEST_F(ProjectGroupOperationsTest, LookupJobsArePostedOnlyWhileAttached) {
    project_->request_sentence_info(7, "the cat");
    project_->request_tm_phrases(8, std::string(255, 'p'));
    // One character over the limit: a phrase text of 255 is posted and one of 256 is dropped
    // without a job.
    project_->request_tm_phrases(9, std::string(256, 'p'));
    client().attached = false;
    project_->request_sentence_info(10, "the dog");
    project_->request_tm_phrases(11, "dog");
    EXPECT_EQ(calls_, (std::vector<std::string>{"job 7 get_sentence_info\nthe cat",
                                                "job 8 search_tm_phrase\n" + std::string(255, 'p')}));
}

TEST_F(ProjectGroupOperationsTest, PairsReachTheGroupMemoryOnlyWhenBothTextsAreThereAndAttached) {
    project_->add_group_tm_record("the cat", "这只猫");
    project_->add_group_tm_record("", "空");
    project_->add_group_tm_record("empty", "");
    // The client stays connected here, so being attached is what decides whether the pair is sent.
    client().attached = false;
    project_->add_group_tm_record("the bird", "这只鸟");
    EXPECT_EQ(calls_, (std::vector<std::string>{"add_translation_memory the cat 这只猫"}));
}

TEST_F(ProjectGroupOperationsTest, ExactMatchKindsFollowTheHitsAndTheTarget) {
    struct Case {
        std::string target;
        std::size_t hits;
        GROUP_EXACT_MATCH match;
    };
    // An empty target gives kind 0 whatever the hit count, so 3 hits still yield 0. With a target,
    // one hit gives 1 and two or more give 2, so 5 hits also yield 2.
    const Case cases[] = {
        {"", 0, {true, 0}}, {"", 3, {true, 0}}, {"一", 1, {true, 1}}, {"一", 2, {true, 2}}, {"一", 5, {true, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hits);
        client().exact_target = c.target;
        client().exact_hits = c.hits;
        std::string target;
        EXPECT_EQ(project_->find_group_exact_match(target, "s"), c.match);
        EXPECT_EQ(target, c.target);
    }
    // The client still holds the target and 5 hits of the last case, so {false, 0} shows that its
    // answer is not used while unattached.
    client().attached = false;
    std::string target;
    EXPECT_EQ(project_->find_group_exact_match(target, "s"), (GROUP_EXACT_MATCH{false, 0}));
}

TEST_F(ProjectGroupOperationsTest, NotesOfGroupAnswersTellReviewAndCreator) {
    client().users = {{5, "小李"}, {6, ""}};
    struct Case {
        std::string name;
        std::string note;
        std::uint32_t creator;
        std::int32_t review_state;
        std::string info;
    };
    // The top bit of `creator` marks an answer as reviewed and the remaining bits are the user id:
    // 0x80000005 has no 未审核 line but names user 5. A review state of -3 also suppresses that line,
    // even with creator 0. Parts come in the order note, mark, creator, joined by line breaks, and
    // an empty note leaves no blank first line. User 9 is not in the table, so no creator line
    // appears; user 6 has an empty name and still gets one.
    const Case cases[] = {
        {"reviewed without creator", "n", 0x80000000u, 3, "n"},
        {"reviewed by review state", "", 0, -3, ""},
        {"unreviewed, empty note, known creator", "", 5, 3, "未审核\n创建者: 小李"},
        {"unreviewed with a note", "n", 0, 3, "n\n未审核"},
        {"reviewed mark with a known creator", "n", 0x80000005u, 3, "n\n创建者: 小李"},
        {"unknown creator", "", 0x80000009u, 3, ""},
        {"known creator without a name", "", 0x80000006u, 3, "创建者: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GROUP_TM_RESULT result;
        result.note = c.note;
        result.creator = c.creator;
        result.review_state = c.review_state;
        EXPECT_EQ(group_result_info(result, client()), c.info);
    }
}

TEST_F(ProjectGroupOperationsTest, MatchesBelowTheMinimumRateAreDroppedAndPhrasesKept) {
    project_->min_match_rate = 0.7;
    GROUP_TM_RESULT low{0.69, 2, 1, 0x80000000u, 4, "low", "低", "a"};
    // Exactly at the minimum of 0.7 and kept, so the bound is inclusive; 0.69 falls below it.
    GROUP_TM_RESULT high{0.7, 3, 5, 0x80000000u, 5, "high", "高", "b"};
    client().matches = {low, high};
    std::vector<CReferenceSentenceRecord> matches;
    project_->get_group_tm_matches(matches, "s");
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].value, GROUP_RECORD_VALUE);
    EXPECT_EQ(matches[0].key, 5u);
    EXPECT_EQ(matches[0].source, "high");
    EXPECT_EQ(matches[0].target, "高");
    EXPECT_EQ(matches[0].note, "b");
    EXPECT_EQ(matches[0].similarity, 0.7);
    EXPECT_EQ(matches[0].origin, 0);
    EXPECT_EQ(matches[0].store, nullptr);

    std::vector<CSentencePhraseRecord> phrases;
    project_->get_group_tm_phrases(phrases, "s");
    // The same two answers both survive here, as the minimum rate is not applied to phrases.
    ASSERT_EQ(phrases.size(), 2u);
    EXPECT_EQ(phrases[0].value, GROUP_RECORD_VALUE);
    EXPECT_EQ(phrases[0].key, 4u);
    // The second and third initialisers of `low`, 2 and 1, come back as length 2 and offset 1;
    // swapping them would go unnoticed by the compiler.
    EXPECT_EQ(phrases[0].offset, 1u);
    EXPECT_EQ(phrases[0].length, 2u);
    EXPECT_EQ(phrases[1].source, "high");
    EXPECT_EQ(phrases[1].store, nullptr);
}

}  // namespace
}  // namespace qelt
