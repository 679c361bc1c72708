// Requests of a window and of its dialogs: a dialog that closes drops its answer at once, and the
// window's owner waits for every request that may still use what it owns.
#include "serverview/server_request.h"

#include "testing/gate.h"
#include "testing/ui.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <atomic>
#include <thread>

namespace qelt::serverview {
namespace {

TEST(ServerRequestTest, TheOwnerWaitsAlsoForTheRequestsOfDialogsAlreadyClosed) {
    auto* window = new wxFrame(nullptr, wxID_ANY, "window");
    qelt::testing::CGate dialog_gate;
    qelt::testing::CGate window_gate;
    bool dialog_answered = false;
    std::string window_answer = "none";
    {
        auto* dialog = new wxFrame(window, wxID_ANY, "dialog");
        CServerRequest window_request(*window);
        {
            CServerRequest dialog_request(*dialog, window_request.latches());
            ASSERT_TRUE(dialog_request.start([&] {
                dialog_gate.wait();
                return std::string();
            }, [&](const std::string&) { dialog_answered = true; }));
            EXPECT_FALSE(dialog_request.start([] { return std::string(); }, {})) << "one request at a time";
        }
        // The dialog went while its request still runs; it never waited.
        dialog->Destroy();
        ASSERT_TRUE(window_request.start([&] {
            window_gate.wait();
            return std::string("无法获取项目组信息。");
        }, [&](const std::string& error) { window_answer = error; }));

        std::atomic<bool> all_returned = false;
        std::thread owner([&] {
            window_request.latches()->wait_all();
            all_returned = true;
        });
        window_gate.open();
        EXPECT_TRUE(qelt::testing::pump_until([&] { return window_answer != "none"; }));
        EXPECT_EQ(window_answer, "无法获取项目组信息。");
        EXPECT_FALSE(all_returned) << "the dialog's request still runs";
        dialog_gate.open();
        owner.join();
        EXPECT_TRUE(all_returned);
    }
    qelt::testing::pump_events();
    EXPECT_FALSE(dialog_answered);
    window->Destroy();
    qelt::testing::pump_events();
}

}  // namespace
}  // namespace qelt::serverview
