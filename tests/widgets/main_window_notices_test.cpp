/*
 * Checks that a notice reaches the message queue installed at that moment and is dropped when
 * there is none.
 */
#include "widgets/main_window_notices.h"

#include <gtest/gtest.h>

#include <memory>

namespace qelt::widgets {
namespace {

TEST(MainWindowNotices, GoToTheInstalledSinkAndNowhereWithoutOne) {
    notify_main_windows(3032);  // nothing installed: dropped
    auto windows = std::make_shared<platform::CMessageQueue>();
    install_main_window_notices(windows);
    notify_main_windows(3032);
    install_main_window_notices(nullptr);
    notify_main_windows(3033);
    // The notice sent before installing was not kept for later, and 3033 came after the removal.
    ASSERT_EQ(windows->size(), 1u);
    EXPECT_EQ(windows->try_take()->message, 3032u);
}

}  // namespace
}  // namespace qelt::widgets
