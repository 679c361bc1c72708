/*
 * Runs a conversation on a worker thread and reports its text and state through two callbacks. A
 * start hands the arguments to the worker, which announces running, calls the derived loop and
 * announces the end. One lock covers both the deliveries and the detaching of the callbacks, so
 * ending a conversation first silences it, then stops and joins the worker.
 */
#include "llm/llm_engine.h"

namespace qelt::llm {

CLLMContext::CLLMContext(std::shared_ptr<CLLMInputSource> input, LLM_TEXT_CALLBACK on_text,
                         LLM_STATE_CALLBACK on_state)
    : input_(std::move(input)), on_text_(std::move(on_text)), on_state_(std::move(on_state)) {}

// A derived destructor has already made this call, so here it finds no joinable worker and
// returns. At this point release_waits would reach only the base version.
CLLMContext::~CLLMContext() { end_worker(); }

bool CLLMContext::pause(bool) { return false; }

void CLLMContext::start(std::string system_prompt, std::vector<LLM_MESSAGE> messages, bool interactive) {
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
    worker_ = std::jthread([this, system_prompt = std::move(system_prompt), messages = std::move(messages),
                            interactive](std::stop_token stop) {
        deliver_state(LLM_STATE_RUNNING);
        run(stop, system_prompt, messages, interactive);
        deliver_state(LLM_STATE_ENDED);
    });
}

void CLLMContext::end_worker() {
    {
        // Waits for a delivery in progress; none starts afterwards.
        const std::lock_guard guard(callback_lock_);
        on_text_ = nullptr;
        on_state_ = nullptr;
    }
    if (!worker_.joinable()) return;
    worker_.request_stop();
    // A stop request alone wakes neither a blocked get_input nor a pause, so both are released
    // before the join, which could otherwise wait forever.
    if (input_) input_->cancel();
    release_waits();
    worker_.join();
}

bool CLLMContext::deliver_text(std::string_view text, std::int32_t kind) {
    const std::lock_guard guard(callback_lock_);
    return on_text_ ? on_text_(text, kind) : true;
}

void CLLMContext::deliver_state(std::int32_t state) {
    const std::lock_guard guard(callback_lock_);
    if (on_state_) on_state_(this, state);
}

bool CLLMContext::has_text_callback() {
    const std::lock_guard guard(callback_lock_);
    return static_cast<bool>(on_text_);
}

std::string CLLMEngine::load_settings(std::string_view, const LLM_VALUE&) { return {}; }

std::optional<std::string> CLLMEngine::get_parameter(std::string_view) { return std::nullopt; }

std::string CLLMEngine::check_settings() { return {}; }

}  // namespace qelt::llm
