#pragma once
// How a window below the application shell tells every main window that something they all show
// changed (the program's notices 3026-3035): the shell installs a sink at start-up that queues
// the notice to each main window. Without one, notices go nowhere.

#include "platform/message_sink.h"

#include <memory>

namespace qelt::widgets {

void install_main_window_notices(std::shared_ptr<platform::IMessageSink> windows);
// Any thread; never waits for the windows. The value goes with the notice (the connection state
// of 3035).
void notify_main_windows(unsigned notice, int value = 0);

}  // namespace qelt::widgets
