/*
 * Keeps one process-wide sink behind a mutex and passes notices on to it.
 */
#include "widgets/main_window_notices.h"

#include <mutex>

namespace qelt::widgets {

namespace {

std::mutex windows_lock;
std::shared_ptr<platform::IMessageSink> windows_sink;

}  // namespace

void install_main_window_notices(std::shared_ptr<platform::IMessageSink> windows) {
    const std::lock_guard guard(windows_lock);
    windows_sink = std::move(windows);
}

void notify_main_windows(unsigned notice, int value) {
    std::shared_ptr<platform::IMessageSink> windows;
    {
        // Only the pointer is copied under the lock; the copy keeps the sink alive during the
        // post, even if another is installed meanwhile.
        const std::lock_guard guard(windows_lock);
        windows = windows_sink;
    }
    if (windows)
        windows->post(notice, value);
}

}  // namespace qelt::widgets
