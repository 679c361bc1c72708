#pragma once
// How core code on a worker thread hands a result to a window without knowing the window toolkit:
// it posts a message number (the program's own numbers, unchanged) with a payload, and returns at
// once. A window implements IMessageSink by queueing the message onto its toolkit's event loop;
// CMessageQueue keeps the messages for whoever takes them (tests, core code that waits for a worker).
//
// The payload is any copyable value; something that must not be copied travels in a std::shared_ptr.

#include <any>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace qelt::platform {

struct POSTED_MESSAGE {
    unsigned message = 0;
    std::any payload;
};

class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    // Callable from any thread; never waits for the message to be handled.
    virtual void post(unsigned message, std::any payload) = 0;
};

// Messages in the order they were posted, safe to post to and take from on any threads.
class CMessageQueue final : public IMessageSink {
public:
    void post(unsigned message, std::any payload) override;

    // The oldest message, or none when the queue is empty.
    std::optional<POSTED_MESSAGE> try_take();
    // The oldest message, waiting for one at most the timeout.
    std::optional<POSTED_MESSAGE> take(std::chrono::milliseconds timeout);
    std::size_t size() const;

private:
    mutable std::mutex lock_;
    std::condition_variable posted_;
    std::deque<POSTED_MESSAGE> messages_;
};

}  // namespace qelt::platform
