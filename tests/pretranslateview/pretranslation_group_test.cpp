// Pre-translation from the window with the project's group client attached to the stand-in group
// server on 127.0.0.1.

#include "pretranslateview/pretranslation_runner.h"

#include "pretranslate/pretranslate_origins.h"
#include "pretranslateview/pretranslate_settings_dialog.h"
#include "project/data_file.h"
#include "project/lookup_test_support.h"
#include "project/test_format_processor.h"
#include "server/group_peer.h"
#include "testing/dialog_script.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qelt {
namespace {

using namespace server;

// "使用服务器记忆库" ticked, similar replacement off: only exact matches serve.
void tick_group_memory(wxDialog& dialog) {
    dynamic_cast<wxCheckBox&>(*dialog.FindWindow(ID_PRETRANSLATE_SERVER_TM)).SetValue(true);
    dynamic_cast<wxCheckBox&>(*dialog.FindWindow(ID_PRETRANSLATE_SIMILAR)).SetValue(false);
}

class PretranslationGroupTest : public ::testing::Test {
protected:
    PretranslationGroupTest() { testing::register_test_format_processors(); }

    // Attaches the project to the peer started with the scripts (and switches).
    void attach(std::vector<std::vector<std::string>> scripts) {
        group_.start(std::move(scripts));
        ASSERT_EQ(group_.client->ensure_attached(), "");
        tree_.project->group_client = std::move(group_.client);
    }

    std::size_t memory_searches() const {
        const std::vector<std::string> received = group_.peer->lines_after("recv");
        return static_cast<std::size_t>(std::count_if(received.begin(), received.end(), [](const std::string& line) {
            return line.starts_with("body ") && line.find("search_tm_database") != std::string::npos;
        }));
    }

    // Members go in the reverse order of their making: the project (with the client) first.
    ATTACHABLE_GROUP group_;
    testing::LOOKUP_PROJECT tree_;
    testing::CDialogScript dialogs_;
};

TEST_F(PretranslationGroupTest, TheGroupMemoryFillsUnits) {
    attach({script(group_memory_search_request("group one"), exact_hits({3})),
            script(group_memory_search_request("nowhere"), u32(1)),
            script("get_tm_record\n" + pair_bytes + u32(3), tm_wire({0x80000000u, "group one", "组一", "", 3, 1}))});
    CDataFile& file = testing::add_data_file(*tree_.own->parent, u"doc", {"group one", "nowhere"});
    dialogs_.press(wxID_OK, tick_group_memory);
    EXPECT_TRUE(run_pretranslation(nullptr, *tree_.project, file, nullptr));
    EXPECT_EQ(testing::origins(file), (std::vector<std::string>{"GTM|组一", "|"}));
}

// The server closes the connection after the attachment and one unit's search and record: the
// run leaves the group out from then on and goes on with the project's own memory.
TEST_F(PretranslationGroupTest, ALostServerIsLeftOutAndTheRunGoesOn) {
    attach({script(group_memory_search_request("group one"), exact_hits({3})),
            script(group_memory_search_request("group two"), exact_hits({3})),
            script("get_tm_record\n" + pair_bytes + u32(3), tm_wire({0x80000000u, "group", "组", "", 3, 1})),
            {"--close-after", "4"}});
    tree_.project->memory.add_record(1, "local one", "本地", "");
    CDataFile& file = testing::add_data_file(*tree_.own->parent, u"doc", {"group one", "group two", "local one"});
    dialogs_.press(wxID_OK, tick_group_memory);
    EXPECT_TRUE(run_pretranslation(nullptr, *tree_.project, file, nullptr));
    const std::vector<std::string> rows = testing::origins(file);
    // Which group unit came first is the pool's affair; exactly one got the group's translation.
    EXPECT_EQ(std::count(rows.begin(), rows.begin() + 2, "GTM|组"), 1);
    EXPECT_EQ(std::count(rows.begin(), rows.begin() + 2, "|"), 1);
    EXPECT_EQ(rows[2], "TM|本地");
    EXPECT_EQ(memory_searches(), 1u);
}

}  // namespace
}  // namespace qelt
