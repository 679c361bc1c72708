// Pre-translation runs whose group is the project's group client attached to the stand-in group
// server on 127.0.0.1.

#include "pretranslate/group_pretranslate_client.h"
#include "pretranslate/pretranslate_run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/task_runner.h"
#include "pretranslate/pretranslate_origins.h"
#include "project/data_file.h"
#include "project/lookup_test_support.h"
#include "project/test_format_processor.h"
#include "server/group_peer.h"
#include "text/language_support.h"

namespace qelt {
namespace {

using namespace server;

std::string term_list_request(std::string_view sentence) {
    return "collect_term_list\n" + pair_bytes + std::string(1, '\0') + std::string(sentence);
}

class GroupPretranslateRun : public ::testing::Test {
protected:
    GroupPretranslateRun() { testing::register_test_format_processors(); }

    // Starts the peer with the scripts and attaches the project's group client to it.
    void start(std::vector<std::vector<std::string>> scripts) {
        server_.start(std::move(scripts));
        ASSERT_EQ(server_.client->ensure_attached(), "");
        group_ = std::make_unique<CGroupPretranslateClient>(*server_.client);
    }

    // Pre-translates a new document of the sentences with the group's terms and memory switched on.
    CDataFile& run_from_group(const std::vector<std::string>& sentences, PRETRANSLATE_OPTIONS& options) {
        CDataFile& file = testing::add_data_file(*tree_.own->parent, u"doc", sentences);
        options.use_server_terms = options.use_server_tm = 1;
        options.use_similar_match = 0;
        PRETRANSLATE_SERVICES services;
        services.group = group_.get();
        services.sleep = [](TICK) {};
        CPretranslateRun pass(*tree_.project, file, panel_, options, services);
        CTaskProgress progress;
        pass.run(progress);
        return file;
    }

    // How many requests of the kind the peer received.
    std::size_t peer_requests(std::string_view kind) const {
        const std::vector<std::string> received = server_.peer->lines_after("recv");
        return static_cast<std::size_t>(std::count_if(received.begin(), received.end(), [kind](const std::string& line) {
            return line.starts_with("body ") && line.find(kind) != std::string::npos;
        }));
    }

    ATTACHABLE_GROUP server_;
    std::unique_ptr<CGroupPretranslateClient> group_;
    testing::LOOKUP_PROJECT tree_;
    CProjectTermMatcher panel_{*get_language_support(2)};
};

TEST_F(GroupPretranslateRun, UnitsAreFilledFromTheGroupTermsAndMemory) {
    const std::vector<std::string> sentences = {"shared term", "group one", "group two", "nowhere"};
    std::vector<std::vector<std::string>> scripts = {
        script(term_list_request("shared term"), u32(1) + u32(7) + u32(2)),
        script("get_dict_record\n" + pair_bytes + u32(7), term_wire({7, 2, 0, 0x80, 3, "shared term", "共享术语", ""})),
        script(group_memory_search_request("group one"), exact_hits({3})),
        script(group_memory_search_request("group two"), exact_hits({4, 5})),
        script(group_memory_search_request("nowhere"), u32(1)),
        script("get_tm_record\n" + pair_bytes + u32(3), tm_wire({0x80000000u, "group one", "组一", "", 3, 1})),
        script("get_tm_record\n" + pair_bytes + u32(4) + u32(5),
               tm_wire({0x80000000u, "group two", "组二", "", 4, 1}) +
                   tm_wire({0x80000000u, "group two", "组二乙", "", 5, 1}))};
    // The other sentences hold no group term.
    for (const std::string& sentence : sentences) {
        if (sentence != "shared term") scripts.push_back(script(term_list_request(sentence), ""));
    }
    start(std::move(scripts));
    PRETRANSLATE_OPTIONS options;
    CDataFile& file = run_from_group(sentences, options);
    EXPECT_EQ(testing::origins(file),
              (std::vector<std::string>{"TERM|共享术语", "GTM|组一", "GTM+|组二", "|"}));
    // Every sentence was looked up in the group terms; the one a term filled not in the memory.
    EXPECT_EQ(peer_requests("collect_term_list"), 4u);
    EXPECT_EQ(peer_requests("search_tm_database"), 3u);
    EXPECT_TRUE(options.use_server_terms);
    EXPECT_TRUE(options.use_server_tm);
}

TEST_F(GroupPretranslateRun, OneFailedRequestSwitchesEachGroupSourceOff) {
    const std::vector<std::string> sentences = {"one", "two", "three"};
    // A reply too short to read fails the request; every sentence would get one.
    std::vector<std::vector<std::string>> scripts;
    for (const std::string& sentence : sentences) {
        scripts.push_back(script(term_list_request(sentence), "\x01"));
        scripts.push_back(script(group_memory_search_request(sentence), "\x01"));
    }
    start(std::move(scripts));
    PRETRANSLATE_OPTIONS options;
    CDataFile& file = run_from_group(sentences, options);
    EXPECT_EQ(testing::origins(file), (std::vector<std::string>{"|", "|", "|"}));
    EXPECT_FALSE(options.use_server_terms);
    EXPECT_FALSE(options.use_server_tm);
    // The memory requests come from several tasks in no fixed order: whichever came first was
    // the only one to reach the peer.
    EXPECT_EQ(peer_requests("collect_term_list"), 1u);
    EXPECT_EQ(peer_requests("search_tm_database"), 1u);
    // The group stays attached: it was the requests that failed, not the connection.
    EXPECT_TRUE(group_->is_connected());
}

}  // namespace
}  // namespace qelt
