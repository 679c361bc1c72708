#pragma once
// The one interface behind which every language model answers: a local GGUF model or an online
// provider. The engine manager asks only the blocking `generate`; a streaming conversation
// (`CLLMContext`) runs on a worker of its own and reports through two callbacks.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace qelt::llm {

struct LLM_MESSAGE {
    std::string role;  // "system", "user" or "assistant"
    std::string content;
    bool operator==(const LLM_MESSAGE&) const = default;
};

// A setting's value: text first, then a 32-bit integer or a float.
using LLM_VALUE = std::variant<std::string, std::int32_t, float>;

inline constexpr std::int32_t LLM_TEXT_PIECE = 0;
inline constexpr std::int32_t LLM_TEXT_FINAL = 1;
inline constexpr std::int32_t LLM_TEXT_ERROR = -1;

inline constexpr std::int32_t LLM_STATE_RUNNING = 1;
inline constexpr std::int32_t LLM_STATE_WAITING = 3;
inline constexpr std::int32_t LLM_STATE_ENDED = 4;

// Where the user turns of a conversation come from; supplied by whoever opens one.
class CLLMInputSource {
public:
    virtual ~CLLMInputSource() = default;
    // Blocks until the next user turn is there and assigns it; false ends the conversation.
    virtual bool get_input(std::string& text) = 0;
    // Makes a blocked or later get_input answer false.
    virtual void cancel() = 0;
};

class CLLMContext;
// Generated text and its kind; false asks a local conversation to stop.
using LLM_TEXT_CALLBACK = std::function<bool(std::string_view text, std::int32_t kind)>;
using LLM_STATE_CALLBACK = std::function<void(CLLMContext* context, std::int32_t state)>;

// A conversation on a worker thread of its own. The owner destroys it to end it; from then on
// no callback reaches the owner.
class CLLMContext {
public:
    CLLMContext(std::shared_ptr<CLLMInputSource> input, LLM_TEXT_CALLBACK on_text, LLM_STATE_CALLBACK on_state);
    virtual ~CLLMContext();
    CLLMContext(const CLLMContext&) = delete;
    CLLMContext& operator=(const CLLMContext&) = delete;

    virtual void noop() {}
    // Holds or resumes the generation; false when the context cannot pause.
    virtual bool pause(bool paused);

    // Stops and joins a running worker, then starts a new one that owns the arguments.
    void start(std::string system_prompt, std::vector<LLM_MESSAGE> messages, bool interactive);

    std::int32_t history_turns = 1;

protected:
    // The conversation loop, on the worker.
    virtual void run(std::stop_token stop, std::string system_prompt, std::vector<LLM_MESSAGE> messages,
                     bool interactive) = 0;
    // Releases whatever the worker may wait on besides the input source (a pause).
    virtual void release_waits() {}

    // Detaches the callbacks, stops the worker, releases its waits and joins it. A derived
    // context calls it first in its destructor, so that `run` never outlives the derived part.
    void end_worker();

    // Deliveries that cannot race with the detaching of the callbacks. An absent text callback
    // accepts every text.
    bool deliver_text(std::string_view text, std::int32_t kind);
    void deliver_state(std::int32_t state);
    bool has_text_callback();

    CLLMInputSource& input() { return *input_; }

private:
    std::shared_ptr<CLLMInputSource> input_;
    std::recursive_mutex callback_lock_;
    LLM_TEXT_CALLBACK on_text_;
    LLM_STATE_CALLBACK on_state_;
    std::jthread worker_;
};

// A language model. Failures of `generate` come back as false with the text in the output.
class CLLMEngine {
public:
    virtual ~CLLMEngine() = default;

    // Starts a conversation; the caller owns the context. None when it cannot be built.
    virtual std::unique_ptr<CLLMContext> create_context(std::shared_ptr<CLLMInputSource> input,
                                                        LLM_TEXT_CALLBACK on_text, LLM_STATE_CALLBACK on_state,
                                                        std::string system_prompt, std::vector<LLM_MESSAGE> messages,
                                                        bool interactive) = 0;
    virtual std::string get_name() = 0;
    // One setting; an error text, empty when accepted.
    virtual std::string load_settings(std::string_view key, const LLM_VALUE& value);
    virtual std::optional<std::string> get_parameter(std::string_view name);
    // Why the engine cannot be used as configured; empty when it can.
    virtual std::string check_settings();
    // The whole answer to the system prompt and messages in `output`, or false with the error.
    virtual bool generate(std::string& output, const std::string& system_prompt,
                          const std::vector<LLM_MESSAGE>& messages) = 0;

    // Looked at by the local generation before every step; set by nothing in the program.
    std::shared_ptr<std::atomic<bool>> cancel_event;
};

}  // namespace qelt::llm
