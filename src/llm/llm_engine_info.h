#pragma once
// The descriptions of the language-model engines that the account server's "llm" definition
// lists: what each engine is, its parameters with their current values, the model files a local
// engine accepts, how an online engine's address is formed, and the request state its worker uses.

#include "llm/llm_engine.h"

#include "base/recent_result_cache.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qelt::llm {

enum LLM_ENGINE_KIND : std::int32_t { LLM_UNUSABLE = 0, LLM_ONLINE = 1, LLM_LOCAL = 2 };

// A parameter and its value; the value's index is its stored tag (0 text, 1 integer, 2 float).
struct LLM_PARAMETER {
    std::string name;
    LLM_VALUE value;
    // The engine declares the value a secret (a key or password): never shown, edited blind.
    bool secret = false;
    bool operator==(const LLM_PARAMETER&) const = default;
};

struct LLM_MODEL_ENTRY {
    std::string arch;
    std::string name;
    std::int32_t type = 0;
};

struct LLM_REQUEST {
    std::int32_t callback_id = 0;
    std::int32_t request_id = 0;
    std::string system_prompt;
    std::string chat_prompt;
    bool bypass_cache = false;
};

// The 1000 latest answers of one engine, by (chat prompt, system prompt).
class LLM_RESULT_CACHE {
public:
    static constexpr std::size_t capacity = 1000;

    LLM_RESULT_CACHE() : cache_(capacity) {}
    const std::string* find(std::string_view chat_prompt, std::string_view system_prompt);
    void store(std::string_view chat_prompt, std::string_view system_prompt, std::string_view result);
    void reset() { cache_.reset(); }

private:
    CRecentResultCache cache_;
};

inline constexpr std::string_view engine_not_ready_text = "Engine not ready.";

class CLLMEngineInfo {
public:
    virtual ~CLLMEngineInfo() = default;

    // Online: binds the provider of `code`; false when there is none. Local: true.
    virtual bool bind_engine() = 0;
    virtual void get_parameters(std::vector<LLM_PARAMETER>& parameters) = 0;
    // Applies the values of known parameters of the same kind; true when something changed.
    virtual bool set_parameters(const std::vector<LLM_PARAMETER>& parameters) = 0;
    // Why the engine cannot serve requests yet; empty when it can.
    virtual std::string check_ready() = 0;

    std::string code;
    std::string name;
    std::int32_t kind = LLM_UNUSABLE;
    bool disabled = true;
    std::map<std::string, std::vector<std::string>> choices;
};

class CLLMEngineInfoEX final : public CLLMEngineInfo {
public:
    bool bind_engine() override;
    void get_parameters(std::vector<LLM_PARAMETER>& parameters) override;
    bool set_parameters(const std::vector<LLM_PARAMETER>& parameters) override;
    std::string check_ready() override;

    std::recursive_mutex lock;
    std::map<std::string, std::string> model_params;  // online: model name -> address suffix
    std::vector<LLM_MODEL_ENTRY> model_list;          // local: the files this engine accepts
    std::string url;                                  // online: the provider's base address
    std::int32_t qpm = 5;
    // Online: the provider (not owned). Local: the loaded model, shared with the model cache, so
    // that clearing the cache never frees a model a worker still uses.
    std::shared_ptr<CLLMEngine> engine;
    std::string model_path;
    std::vector<LLM_PARAMETER> parameters;
    bool qpm_changed = false;

    // Request state of the engine's worker, under `lock`.
    std::condition_variable_any wake_event;
    bool woken = false;
    std::deque<LLM_REQUEST> queue;
    std::thread worker;
    bool worker_running = false;  // under the manager's exit lock
    LLM_RESULT_CACHE cache;       // the worker's alone
};

}  // namespace qelt::llm
