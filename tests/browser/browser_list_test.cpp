#include "browser/browser_list.h"

#include <gtest/gtest.h>

#include <thread>

namespace qelt::browser {
namespace {

TEST(BrowserList, AddRemoveAndWait) {
    CBrowserList& list = CBrowserList::get_instance();
    int first = 0;
    int second = 0;
    list.add(&first);
    list.add(&second);
    list.add(&first);
    list.remove(&first);
    EXPECT_EQ(list.size(), 2u);
    int never_listed = 0;
    list.remove(&never_listed);
    EXPECT_EQ(list.size(), 2u);
    // A browser that never closes: the wait gives up after its checks.
    EXPECT_FALSE(list.wait_until_empty(3, std::chrono::milliseconds(1)));

    std::thread closer([&] {
        list.remove(&second);
        list.remove(&first);
    });
    EXPECT_TRUE(list.wait_until_empty(1000, std::chrono::milliseconds(1)));
    closer.join();
}

}  // namespace
}  // namespace qelt::browser
