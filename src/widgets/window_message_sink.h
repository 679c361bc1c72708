#pragma once
// How a worker reaches a window that may close first: it posts to this sink, which the window
// holds shared with the worker and detaches when it goes. A message reaches the window's handler
// on the window thread, and only while the sink is still attached when the handler would run.

#include "platform/message_sink.h"

#include <any>
#include <functional>
#include <memory>
#include <mutex>

class wxEvtHandler;

namespace qelt::widgets {

class CWindowMessageSink final : public platform::IMessageSink,
                                 public std::enable_shared_from_this<CWindowMessageSink> {
public:
    using HANDLER = std::function<void(unsigned message, const std::any& payload)>;

    // Made with std::make_shared; the window must detach the sink before it is destroyed.
    CWindowMessageSink(wxEvtHandler& window, HANDLER handler) : window_(&window), handler_(std::move(handler)) {}

    // Any thread; never waits for the window.
    void post(unsigned message, std::any payload) override;
    // Window thread: no message is handled after this returns, queued ones included.
    void detach();

private:
    void deliver(unsigned message, const std::any& payload);

    std::mutex lock_;
    wxEvtHandler* window_;
    HANDLER handler_;
};

}  // namespace qelt::widgets
