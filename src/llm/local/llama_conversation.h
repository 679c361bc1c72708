#pragma once
// The streaming conversation of the local engine: one llama context for the whole conversation,
// fed with the system prompt and the history, then answering each user turn token by token.

#include "llm/local/llama_engine.h"
#include "llm/local/llama_steps.h"

#include <atomic>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace qelt::llm {

class CllamaEngine::CContext final : public CLLMContext {
public:
    // The engine must outlive the context.
    CContext(CllamaEngine& engine, std::shared_ptr<CLLMInputSource> input, LLM_TEXT_CALLBACK on_text,
             LLM_STATE_CALLBACK on_state);
    ~CContext() override;

    // Creates the llama context the conversation runs in; false when it cannot be built.
    bool open();
    // Holds the generation after the current token until called with false.
    bool pause(bool paused) override;

protected:
    void run(std::stop_token stop, std::string system_prompt, std::vector<LLM_MESSAGE> messages,
             bool interactive) override;
    void release_waits() override;

private:
    struct RUN;
    enum class STEP { go_on, leave, fail };

    bool prepare(RUN& run, const std::string& system_prompt, const std::vector<LLM_MESSAGE>& messages);
    void warm_up();
    STEP evaluate(RUN& run);
    void move_tokens(RUN& run, const std::vector<llama_token>& source, std::size_t& moved);
    bool generate_token(RUN& run);
    bool deliver_new_text(RUN& run);
    bool end_turn(RUN& run);
    void queue_user_turn(RUN& run);
    void deliver_rest(RUN& run);

    CllamaEngine& engine_;
    llama_context* context_ = nullptr;
    LLAMA_SAMPLER sampler_{nullptr, llama_sampler_free};
    std::atomic<bool> paused_ = false;
};

}  // namespace qelt::llm
