#pragma once
// What the window tests of the group dialogs share: a main window that owns them, members' clients
// of the stand-in group server, and the script that answers their dialogs.

#include "server/group_peer.h"

#include "testing/dialog_script.h"
#include "testing/ui.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <memory>
#include <vector>

namespace qelt::serverview {

class GroupWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = new wxFrame(nullptr, wxID_ANY, "OrvaneCAT");
        window_->Show();
    }
    void TearDown() override {
        window_->Destroy();
        qelt::testing::pump_events();
    }
    // The account's client of group 9 on the peer, attached; it lives as long as the test.
    server::MEMBER_CLIENT& connect(const qelt::testing::CPeerProcess& peer, const char* account,
                                   server::GROUP_SERVER_TIMING timing = server::short_group_timing()) {
        clients_.push_back(std::make_unique<server::MEMBER_CLIENT>(server::peer_address(peer), account, timing));
        EXPECT_EQ(clients_.back()->client->ensure_attached(), "");
        return *clients_.back();
    }

    wxFrame* window_ = nullptr;
    std::vector<std::unique_ptr<server::MEMBER_CLIENT>> clients_;
    qelt::testing::CDialogScript script_;
};

}  // namespace qelt::serverview
