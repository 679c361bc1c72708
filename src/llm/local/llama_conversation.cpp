/*
 * Holds one streaming chat in a single llama context that keeps its evaluated tokens from turn to
 * turn. The loop in run feeds everything through one batch: prompt, history and user turns are
 * moved into it, or one sampled token is added, and the next pass evaluates it before doing
 * anything else. All progress of the loop sits in a RUN. The context must have been opened before
 * run starts, because prepare already uses it. A text callback or input source that answers false
 * ends the run.
 */
#include "llm/local/llama_conversation.h"

#include "llm/stop_strings.h"

#include <chrono>
#include <thread>

namespace qelt::llm {

// The state of one run of the conversation loop.
struct CllamaEngine::CContext::RUN {
    std::stop_token stop;
    bool interactive = false;
    const llama_vocab* vocab = nullptr;
    std::int32_t limit = 0;
    // The system prompt, then every user turn; how many tokens of it went into a batch.
    std::vector<llama_token> queued;
    std::size_t queued_moved = 0;
    // The messages given when the conversation opened.
    std::vector<llama_token> history;
    std::size_t history_moved = 0;
    // Tokens moved or sampled but not yet evaluated; the next pass of the loop evaluates and
    // empties it.
    std::vector<llama_token> batch;
    std::int32_t evaluated = 0;
    std::int32_t group_start = 0;
    // Tokens at the start that survive a context shift. Outside interactive runs a setting of 10
    // gives 11 with a start token; a negative setting, or one above the prompt's length, keeps the
    // whole prompt.
    std::int32_t keep = 0;
    // Tokens the run may still use. A negative setting starts below zero and only falls, so it
    // never meets the loop's test for 0 and sets no limit.
    std::int32_t budget = 0;
    // Set when a user turn must be fetched before more is generated; acted on once all queued
    // tokens are moved.
    bool waiting = false;
    // The answer of this turn ended in a stop string.
    bool stopped_by_string = false;
    llama_token last_token = LLAMA_TOKEN_NULL;
    std::string answer;
    // Bytes of `answer` already handed over as pieces.
    std::size_t delivered = 0;
    std::string user_turn;
};

CllamaEngine::CContext::CContext(CllamaEngine& engine, std::shared_ptr<CLLMInputSource> input,
                                 LLM_TEXT_CALLBACK on_text, LLM_STATE_CALLBACK on_state)
    : CLLMContext(std::move(input), std::move(on_text), std::move(on_state)), engine_(engine) {}

CllamaEngine::CContext::~CContext() {
    // The worker must end first, since run uses both the sampler and the context.
    end_worker();
    sampler_.reset();
    if (context_) llama_free(context_);
}

bool CllamaEngine::CContext::open() {
    context_ = llama_init_from_model(engine_.model(), context_parameters(engine_.parameters));
    return context_ != nullptr;
}

bool CllamaEngine::CContext::pause(bool paused) {
    paused_ = paused;
    return paused;
}

void CllamaEngine::CContext::release_waits() { paused_ = false; }

void CllamaEngine::CContext::run(std::stop_token stop, std::string system_prompt, std::vector<LLM_MESSAGE> messages,
                                 bool interactive) {
    RUN run;
    run.stop = stop;
    run.interactive = interactive;
    if (!prepare(run, system_prompt, messages)) return;
    while (run.budget != 0 || run.interactive || run.waiting) {
        if (run.stop.stop_requested()) break;
        if (!run.batch.empty()) {
            const STEP step = evaluate(run);
            // A failed decode skips deliver_rest, so an unfinished answer gets no final text;
            // leaving the loop normally delivers it.
            if (step == STEP::fail) return;
            if (step == STEP::leave) break;
        }
        // The system prompt goes in before the history. Each `continue` has the batch evaluated
        // before more is moved: with a batch size of 512, 700 tokens go in as 512 and then 188.
        if (run.history_moved < run.history.size()) {
            if (run.queued_moved < run.queued.size()) {
                move_tokens(run, run.queued, run.queued_moved);
                continue;
            }
            move_tokens(run, run.history, run.history_moved);
            if (run.history_moved == run.history.size()) run.waiting = true;
            continue;
        }
        if (run.queued_moved < run.queued.size() || run.waiting) move_tokens(run, run.queued, run.queued_moved);
        else if (!generate_token(run)) break;
        if (run.queued_moved >= run.queued.size()) {
            if (run.stopped_by_string) run.waiting = true;
            if ((llama_vocab_is_eog(run.vocab, run.last_token) || run.waiting) && !end_turn(run)) break;
        }
        if (!run.batch.empty() && llama_vocab_is_eog(run.vocab, run.batch.back()) && !run.interactive) break;
        // An interactive run does not end on a spent budget: it is refilled, and the next pass
        // closes the answer and asks for a user turn.
        if (run.interactive && run.budget <= 0 && engine_.parameters.tokens_to_predict >= 0) {
            run.budget = engine_.parameters.tokens_to_predict;
            run.waiting = true;
        }
    }
    deliver_rest(run);
}

bool CllamaEngine::CContext::prepare(RUN& run, const std::string& system_prompt,
                                     const std::vector<LLM_MESSAGE>& messages) {
    const LLAMA_PARAMETERS& block = engine_.parameters;
    warm_up();
    run.vocab = llama_model_get_vocab(engine_.model());
    run.limit = static_cast<std::int32_t>(llama_n_ctx(context_));
    const bool add_bos = llama_vocab_get_add_bos(run.vocab);
    if (!system_prompt.empty())
        run.queued = tokenize(run.vocab, engine_.format_message("system", system_prompt, false), add_bos);
    // Something must be evaluated before the first sample, even if the first user turn is empty.
    if (run.queued.empty()) run.queued.push_back(llama_vocab_bos(run.vocab));
    const auto queued = static_cast<std::int32_t>(run.queued.size());
    // With a context of 4096 tokens, a prompt of 4092 passes and one of 4093 ends the run before
    // any text.
    if (queued > run.limit - 4) return false;
    // A conversation keeps its whole system prompt when the context is shifted.
    run.keep = block.keep >= 0 && block.keep <= queued && !run.interactive ? block.keep + (add_bos ? 1 : 0) : queued;
    if (!check_group_attention(block).empty()) return false;
    for (const LLM_MESSAGE& message : messages) {
        // History messages do not open an assistant turn; only queue_user_turn does, so the model
        // answers new input and not the history.
        const auto tokens = tokenize(run.vocab, engine_.format_message(message.role, message.content, false), false);
        run.history.insert(run.history.end(), tokens.begin(), tokens.end());
    }
    run.waiting = messages.empty();
    run.budget = block.tokens_to_predict;
    sampler_ = make_sampler(block, run.vocab);
    return true;
}

// Runs the model once on the start and end tokens, so that the first turn does not pay for the
// set-up of its buffers, then forgets that evaluation.
void CllamaEngine::CContext::warm_up() {
    const llama_vocab* vocab = llama_model_get_vocab(engine_.model());
    std::vector<llama_token> tokens;
    for (const llama_token token : {llama_vocab_bos(vocab), llama_vocab_eos(vocab)})
        if (token != LLAMA_TOKEN_NULL) tokens.push_back(token);
    if (tokens.empty()) return;
    tokens.resize(std::min<std::size_t>(tokens.size(), static_cast<std::size_t>(engine_.parameters.batch_size)));
    llama_decode(context_, llama_batch_get_one(tokens.data(), static_cast<std::int32_t>(tokens.size())));
    // `evaluated` starts at 0, so the context must be empty again.
    llama_memory_clear(llama_get_memory(context_), true);
    llama_synchronize(context_);
    llama_perf_context_reset(context_);
}

CllamaEngine::CContext::STEP CllamaEngine::CContext::evaluate(RUN& run) {
    const LLAMA_PARAMETERS& block = engine_.parameters;
    if (static_cast<std::int32_t>(run.batch.size()) > run.limit - 4)
        run.batch.resize(static_cast<std::size_t>(run.limit - 4));
    const auto size = static_cast<std::int32_t>(run.batch.size());
    // A factor of 1 means no group attention, and a full context is shifted instead. With a limit
    // of 4096 and 4000 evaluated, a batch of 96 triggers this and one of 95 does not.
    if (block.group_attention_factor != 1) {
        group_attention(context_, run.evaluated, run.group_start, block.group_attention_factor,
                        block.group_attention_width);
    } else if (run.evaluated + size >= run.limit) {
        if (block.tokens_to_predict == -2) return STEP::leave;
        shift_context(context_, run.evaluated, size, run.keep, run.limit);
    }
    if (decode_batch(context_, run.batch, block.batch_size, run.evaluated) != 0) return STEP::fail;
    run.batch.clear();
    return STEP::go_on;
}

void CllamaEngine::CContext::move_tokens(RUN& run, const std::vector<llama_token>& source, std::size_t& moved) {
    while (moved < source.size() && static_cast<std::int32_t>(run.batch.size()) < engine_.parameters.batch_size) {
        // The sampler must see prompt tokens too, so that its penalties count them. Sampled tokens
        // need no such call, as llama_sampler_sample accepts them itself.
        llama_sampler_accept(sampler_.get(), source[moved]);
        run.last_token = source[moved];
        run.batch.push_back(source[moved++]);
    }
}

// Samples the next token and hands over the text that can no longer belong to a stop string;
// false when the owner asked to stop.
bool CllamaEngine::CContext::generate_token(RUN& run) {
    const llama_token token = llama_sampler_sample(sampler_.get(), context_, -1);
    run.last_token = token;
    run.batch.push_back(token);
    if (!llama_vocab_is_eog(run.vocab, token)) {
        run.answer += piece_of(run.vocab, token);
        // A character may be split over several tokens; nothing is searched or delivered until its
        // last byte is there.
        if (utf8_end_complete(run.answer)) {
            const auto found = find_stop_string(run.answer, engine_.parameters.stop_strings);
            if (found && found->stop) {
                // Cuts the stop string off the answer. Its earlier part was held back while the
                // match was incomplete, so the owner has not received it.
                run.answer.resize(found->position);
                run.stopped_by_string = true;
            }
            if ((!found || found->stop) && !deliver_new_text(run)) return false;
        }
    }
    while (paused_ && !run.stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    --run.budget;
    return true;
}

bool CllamaEngine::CContext::deliver_new_text(RUN& run) {
    if (run.delivered >= run.answer.size()) return true;
    const bool go_on = deliver_text(std::string_view(run.answer).substr(run.delivered), LLM_TEXT_PIECE);
    run.delivered = run.answer.size();
    if (go_on) return true;
    // Emptied so that deliver_rest hands nothing more to an owner who asked to stop.
    run.answer.clear();
    run.delivered = 0;
    return false;
}

// Hands over the answer of the turn and takes the next user turn; false ends the run.
bool CllamaEngine::CContext::end_turn(RUN& run) {
    if (!run.answer.empty()) {
        // Flushes text still held back as a possible stop string or an incomplete character, so
        // the pieces add up to the final text.
        if (!deliver_new_text(run)) return false;
        if (!deliver_text(run.answer, LLM_TEXT_FINAL)) {
            run.answer.clear();
            return false;
        }
        run.answer.clear();
        run.delivered = 0;
    }
    run.stopped_by_string = false;
    deliver_state(LLM_STATE_WAITING);
    if (!input().get_input(run.user_turn)) return false;
    deliver_state(LLM_STATE_RUNNING);
    // The stop may have been requested while get_input was waiting.
    if (run.stop.stop_requested()) return false;
    run.waiting = false;
    queue_user_turn(run);
    return true;
}

// An empty turn queues nothing, so the model goes on with its answer.
void CllamaEngine::CContext::queue_user_turn(RUN& run) {
    if (run.user_turn.empty()) return;
    const auto tokens = tokenize(run.vocab, engine_.format_message("user", run.user_turn, true), false);
    run.queued.insert(run.queued.end(), tokens.begin(), tokens.end());
    // The user's tokens count against the budget, which carries over between turns: 256 less a
    // turn of 20 leaves 236 for the answer.
    run.budget -= static_cast<std::int32_t>(tokens.size());
    // Penalties start afresh each turn; the new tokens are accepted later, when move_tokens takes
    // them.
    llama_sampler_reset(sampler_.get());
}

void CllamaEngine::CContext::deliver_rest(RUN& run) {
    // Already empty when end_turn delivered the answer; text remains here after a stop, a spent
    // budget or a full context.
    if (run.answer.empty()) return;
    if (run.delivered < run.answer.size())
        deliver_text(std::string_view(run.answer).substr(run.delivered), LLM_TEXT_PIECE);
    deliver_text(run.answer, LLM_TEXT_FINAL);
}

}  // namespace qelt::llm
