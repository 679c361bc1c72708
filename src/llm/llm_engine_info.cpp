/*
 * Keeps the description of one engine in step with the engine object behind it. New parameter
 * values are stored, passed to a bound engine and turned into the state the worker reads: the
 * request rate, the model path or the online address. The worker picks these up under the same
 * lock, so a change made here takes effect at a later request. The answer cache maps each prompt
 * pair to one string key.
 */
#include "llm/llm_engine_info.h"

#include "llm/providers/llm_api.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace qelt::llm {

namespace {

// One key for the pair: the chat prompt's length first, so no two pairs share a key.
std::string cache_key(std::string_view chat_prompt, std::string_view system_prompt) {
    // Chat prompt "ab" with system prompt "c" gives "2:abc", while "a" with "bc" gives "1:abc".
    std::string key = std::to_string(chat_prompt.size());
    key += ':';
    key += chat_prompt;
    key += system_prompt;
    return key;
}

bool differs(const LLM_VALUE& stored, const LLM_VALUE& incoming) {
    if (const float* a = std::get_if<float>(&stored)) {
        // The caller must have compared the variant indexes first, since this get throws when the
        // incoming value is no float. A NaN on either side counts as a change.
        const float b = std::get<float>(incoming);
        return std::isnan(*a) || std::isnan(b) || *a != b;
    }
    return stored != incoming;
}

bool names_existing_object(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::exists(std::filesystem::path(path), error) && !error;
}

}  // namespace

const std::string* LLM_RESULT_CACHE::find(std::string_view chat_prompt, std::string_view system_prompt) {
    return cache_.find(cache_key(chat_prompt, system_prompt));
}

void LLM_RESULT_CACHE::store(std::string_view chat_prompt, std::string_view system_prompt, std::string_view result) {
    cache_.put(cache_key(chat_prompt, system_prompt), result);
}

bool CLLMEngineInfoEX::bind_engine() {
    if (kind == LLM_LOCAL) return true;
    if (kind != LLM_ONLINE) return false;
    // The pointer built below shares an empty owner, so it has no reference count and resetting it
    // never deletes the provider.
    CLLMAPI* provider = get_llm_provider(code);
    if (!provider) return false;
    // The providers live for the whole run; the description only refers to its one.
    engine = std::shared_ptr<CLLMEngine>(std::shared_ptr<void>(), provider);
    return true;
}

void CLLMEngineInfoEX::get_parameters(std::vector<LLM_PARAMETER>& out) {
    const std::lock_guard guard(lock);
    out = parameters;
}

bool CLLMEngineInfoEX::set_parameters(const std::vector<LLM_PARAMETER>& incoming) {
    const std::lock_guard guard(lock);
    bool changed = false;
    const std::string* chosen_model = nullptr;
    for (const LLM_PARAMETER& parameter : incoming) {
        const auto stored = std::find_if(parameters.begin(), parameters.end(),
                                         [&](const LLM_PARAMETER& p) { return p.name == parameter.name; });
        if (stored == parameters.end()) continue;
        // A value of another type is ignored: a stored integer 5 is not replaced by the text "5".
        // An equal value is not sent to the engine again.
        if (stored->value.index() == parameter.value.index() && differs(stored->value, parameter.value)) {
            stored->value = parameter.value;
            if (engine) engine->load_settings(parameter.name, parameter.value);
            changed = true;
        }
        // Noted even when the model itself is unchanged, because the address below is rebuilt
        // after a change to any parameter.
        if (parameter.name == "model") chosen_model = std::get_if<std::string>(&parameter.value);
        if (const std::int32_t* limit = std::get_if<std::int32_t>(&parameter.value); parameter.name == "QPM" && limit) {
            // A limit of 250 becomes 100, and zero or a negative one leaves the rate as it was.
            // The flag makes the online worker recompute its interval.
            const std::int32_t value = std::min(*limit, 100);
            if (value > 0 && value != qpm) {
                qpm = value;
                qpm_changed = true;
            }
        }
    }
    if (!changed) return false;
    if (kind == LLM_LOCAL) {
        const auto path = std::find_if(parameters.begin(), parameters.end(), [](const LLM_PARAMETER& p) {
            return p.name == "path" && std::holds_alternative<std::string>(p.value);
        });
        const std::string wanted = path == parameters.end() ? std::string() : std::get<std::string>(path->value);
        // Dropping the engine here does not load the new file; the local worker does that when it
        // sees another model_path. A path that does not exist leaves model_path empty, so
        // check_ready reports the engine as not ready.
        if (wanted != model_path) {
            model_path.clear();
            engine.reset();
            if (names_existing_object(wanted)) model_path = wanted;
        }
    } else if (engine) {
        std::string address = url;
        if (!model_params.empty() && chosen_model) {
            const auto suffix = model_params.find(*chosen_model);
            // A model without a listed suffix yields an empty address, not the bare base address.
            address = suffix == model_params.end() ? std::string() : address + suffix->second;
        }
        engine->load_settings("url", address);
    }
    return true;
}

std::string CLLMEngineInfoEX::check_ready() {
    std::shared_ptr<CLLMEngine> current;
    {
        const std::lock_guard guard(lock);
        // A local engine with a path but no loaded model counts as ready, since its worker loads
        // the model before it takes a request.
        if (!engine) return kind == LLM_LOCAL && !model_path.empty() ? std::string() : std::string(engine_not_ready_text);
        current = engine;
    }
    // Called without the lock; the copied pointer keeps a local model alive if set_parameters
    // resets the engine meanwhile.
    return current->check_settings();
}

}  // namespace qelt::llm
