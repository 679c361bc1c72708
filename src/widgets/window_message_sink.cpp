#include "widgets/window_message_sink.h"

#include <wx/event.h>

#include <utility>

namespace qelt::widgets {

void CWindowMessageSink::post(unsigned message, std::any payload) {
    const std::lock_guard guard(lock_);
    if (window_ == nullptr)
        return;
    // The queued call dies with the window; the weak reference covers a sink detached while the
    // window lives on.
    window_->CallAfter([sink = weak_from_this(), message, payload = std::move(payload)] {
        if (const auto alive = sink.lock())
            alive->deliver(message, payload);
    });
}

void CWindowMessageSink::detach() {
    const std::lock_guard guard(lock_);
    window_ = nullptr;
}

void CWindowMessageSink::deliver(unsigned message, const std::any& payload) {
    {
        const std::lock_guard guard(lock_);
        if (window_ == nullptr)
            return;
    }
    handler_(message, payload);
}

}  // namespace qelt::widgets
