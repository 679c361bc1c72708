/*
 * Hands scripted user turns to a conversation and logs what its callbacks report. Each class keeps
 * its state under one mutex and notifies when input ends or an event arrives, so a blocked reader
 * or a waiting test wakes at once.
 */
#include "testing/llm_conversation.h"

#include <algorithm>
#include <chrono>

namespace qelt::testing {

CQueuedInput::CQueuedInput(std::vector<std::string> turns) : turns_(turns.begin(), turns.end()) {}

bool CQueuedInput::get_input(std::string& text) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return cancelled_ || !turns_.empty() || ended_; });
    // Cancelling drops turns still queued, whereas ending lets them be handed out first: with two
    // left, get_input succeeds twice more and then returns false.
    if (cancelled_ || turns_.empty()) return false;
    text = turns_.front();
    turns_.pop_front();
    return true;
}

void CQueuedInput::cancel() {
    const std::lock_guard guard(lock_);
    cancelled_ = true;
    changed_.notify_all();
}

void CQueuedInput::end_after_turns() {
    const std::lock_guard guard(lock_);
    ended_ = true;
    changed_.notify_all();
}

bool CQueuedInput::cancelled() {
    const std::lock_guard guard(lock_);
    return cancelled_;
}

llm::LLM_TEXT_CALLBACK CConversationLog::text_callback(std::function<bool(std::string_view)> answer) {
    // The callback keeps a bare pointer to the log, which must outlive it. Text "hi" of kind 2 is
    // logged as "2:hi".
    return [this, answer = std::move(answer)](std::string_view text, std::int32_t kind) {
        const bool go_on = answer ? answer(text) : true;
        add(std::to_string(kind) + ":" + std::string(text));
        return go_on;
    };
}

llm::LLM_STATE_CALLBACK CConversationLog::state_callback() {
    return [this](llm::CLLMContext*, std::int32_t state) { add("state " + std::to_string(state)); };
}

bool CConversationLog::wait_for(const std::string& event) {
    std::unique_lock guard(lock_);
    // The whole log is searched, so an event that arrived before the call counts too.
    return changed_.wait_for(guard, std::chrono::minutes(1),
                             [&] { return std::find(events_.begin(), events_.end(), event) != events_.end(); });
}

std::vector<std::string> CConversationLog::seen() {
    const std::lock_guard guard(lock_);
    return events_;
}

void CConversationLog::add(std::string event) {
    const std::lock_guard guard(lock_);
    events_.push_back(std::move(event));
    changed_.notify_all();
}

}  // namespace qelt::testing
