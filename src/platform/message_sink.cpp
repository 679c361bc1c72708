/*
 * Passes messages between threads through a deque guarded by one mutex, with a condition variable
 * to wake a waiting taker.
 */
#include "platform/message_sink.h"

#include <utility>

namespace qelt::platform {

void CMessageQueue::post(unsigned message, std::any payload) {
    {
        std::lock_guard guard(lock_);
        messages_.push_back({message, std::move(payload)});
    }
    posted_.notify_one();
}

std::optional<POSTED_MESSAGE> CMessageQueue::try_take() { return take(std::chrono::milliseconds(0)); }

std::optional<POSTED_MESSAGE> CMessageQueue::take(std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    // The condition is checked before any waiting, so a zero timeout takes a message already
    // queued or returns at once.
    if (!posted_.wait_for(guard, timeout, [this] { return !messages_.empty(); }))
        return std::nullopt;
    POSTED_MESSAGE message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

std::size_t CMessageQueue::size() const {
    std::lock_guard guard(lock_);
    return messages_.size();
}

}  // namespace qelt::platform
