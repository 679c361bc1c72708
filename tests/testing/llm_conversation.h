#pragma once
// The owner's side of a language-model conversation in tests: user turns handed over one by one,
// and a log of what the callbacks saw.

#include "llm/llm_engine.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::testing {

// User turns handed over one by one; once they are used up, a turn is waited for until
// `end_after_turns` or `cancel`.
class CQueuedInput final : public llm::CLLMInputSource {
public:
    explicit CQueuedInput(std::vector<std::string> turns);
    bool get_input(std::string& text) override;
    void cancel() override;
    void end_after_turns();
    bool cancelled();

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::string> turns_;
    bool cancelled_ = false;
    bool ended_ = false;
};

// What a conversation's callbacks saw, in order: "<kind>:<text>" and "state <n>".
class CConversationLog {
public:
    // The text callback answers what `answer` says of the text (true when it is empty), before
    // the text is logged, so that a test that saw the text knows what the callback did.
    llm::LLM_TEXT_CALLBACK text_callback(std::function<bool(std::string_view)> answer = {});
    llm::LLM_STATE_CALLBACK state_callback();
    // False when the event has not come within a minute.
    bool wait_for(const std::string& event);
    std::vector<std::string> seen();

private:
    void add(std::string event);

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
};

}  // namespace qelt::testing
