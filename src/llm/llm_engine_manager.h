#pragma once
// The process's language-model engines: the descriptions the account server's "llm" definition
// lists, the user's two command lists and the result callbacks of the views that ask. Requests
// are queued per engine and served by one worker per engine, online ones paced by their
// requests-per-minute limit, and the 1000 latest answers of each engine come from its cache.
//
// Lock order: the manager's lock, then a description's lock. Callbacks run on a worker with the
// manager's lock held: they copy the outcome and post a message or signal, nothing more.

#include "llm/llm_commands.h"
#include "llm/llm_engine_info.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::llm {

// The version the definition's "min_version" is compared with.
inline constexpr std::uint32_t llm_program_version = 0x20250502;

// (engine code, request id, error text or null, result).
using LLMResultCallback =
    std::function<void(const std::string& code, std::uint32_t request_id, const char* error, const std::string& result)>;

// The local GGUF engines, which live in a target of their own; the start-up list installs them.
class ILLMLocalEngines {
public:
    virtual ~ILLMLocalEngines() = default;
    // The metadata keys of a model file; false when the file cannot be read as one.
    virtual bool read_gguf_metadata(const std::filesystem::path& file, std::map<std::string, std::string>& values) = 0;
    // The engine of the file, loaded once per path; null with the reason when it cannot be.
    virtual std::shared_ptr<CLLMEngine> get_llama_engine(const std::filesystem::path& file, std::string& error) = 0;
    // Drops the cache's hold on every loaded model; models still in use live on with their users.
    virtual void clear_llama_engines() = 0;
};

struct LLM_MANAGER_OPTIONS {
    ILLMLocalEngines* local_engines = nullptr;
    std::function<bool()> has_avx2;  // empty: the processor's own answer
    std::filesystem::path user_folder;     // "llm.cmd" of the user
    std::filesystem::path program_folder;  // "data/llm.cmd" shipped
    int shutdown_waits = 600;
    std::chrono::milliseconds shutdown_wait{100};
};

class CLLMEngineManager {
public:
    explicit CLLMEngineManager(LLM_MANAGER_OPTIONS options);
    // Stops the workers and waits for every one of them.
    ~CLLMEngineManager();
    CLLMEngineManager(const CLLMEngineManager&) = delete;
    CLLMEngineManager& operator=(const CLLMEngineManager&) = delete;

    // Reads the "llm" definition; false when it is unusable or lists no usable engine.
    bool parse_engine_list(std::string_view definition);
    // The user's stored switches and parameter values, over the definition's defaults.
    void load_engine_settings();
    // Stores which engines stay enabled and every engine's parameters; true when the stored form
    // changed and was written. A failed write gives false with the reason in `error`.
    bool save_engine_settings(const std::vector<std::string>& enabled_codes, std::string* error = nullptr);

    void load_commands();
    // Replaces one list and rewrites the command file; true when the list changed.
    bool set_commands(const std::vector<LLM_COMMAND>& commands, int list);
    std::size_t get_commands(std::vector<LLM_COMMAND>& commands, int list);
    std::size_t get_command_names(std::vector<std::string>& names, int list);
    bool find_command(LLM_COMMAND& command, std::string_view name, int list);

    std::int32_t register_callback(LLMResultCallback callback);
    // Drops the callback and its queued requests; once it returns the callback is never called.
    void unregister_callback(std::int32_t callback_id);
    std::int32_t next_request_id();

    // The descriptions (all, or only the usable ones) in definition order; they live until shutdown.
    std::size_t get_engines(std::vector<CLLMEngineInfo*>& engines, bool all);
    CLLMEngineInfoEX* find_engine(std::string_view code);
    bool post_request(std::string_view code, std::int32_t callback_id, std::int32_t request_id,
                      std::string system_prompt, std::string chat_prompt, bool bypass_cache, bool cancel_older);

    // Tells the workers to stop and waits for them at most `shutdown_waits` times
    // `shutdown_wait`; true when every one has ended. Queued requests are dropped unanswered.
    bool stop_workers();

private:
    void cancel_requests(CLLMEngineInfoEX& engine, std::int32_t callback_id);
    // The next request, or false once the queue is empty.
    bool take_request(CLLMEngineInfoEX& engine, LLM_REQUEST& request);
    // Waits until woken; false once the manager stops.
    bool wait_for_work(CLLMEngineInfoEX& engine);
    std::string run_request(const std::shared_ptr<CLLMEngine>& engine, const LLM_REQUEST& request, std::string& result);
    void dispatch_result(const CLLMEngineInfoEX& engine, const LLM_REQUEST& request, const std::string& error,
                         const std::string& result);
    void run_online_worker(CLLMEngineInfoEX& engine);
    void run_local_worker(CLLMEngineInfoEX& engine);
    // Loads the model of a changed path; the error text of the attempt, empty on success.
    std::string load_local_model(CLLMEngineInfoEX& engine, const std::string& path);
    // Waits out the pacing interval; false when the manager stops meanwhile.
    bool pace(CLLMEngineInfoEX& engine, std::uint32_t last, std::uint32_t interval);
    void mark_worker_ended(CLLMEngineInfoEX& engine);

    LLM_MANAGER_OPTIONS options_;
    std::atomic<std::int32_t> callback_counter_{0};
    std::atomic<std::int32_t> request_counter_{0};
    std::recursive_mutex lock_;
    std::map<std::int32_t, LLMResultCallback> callbacks_;
    std::vector<std::unique_ptr<CLLMEngineInfoEX>> engines_;
    std::string settings_blob_;
    LLM_COMMAND_LISTS commands_;
    std::atomic<bool> stopping_{false};
    std::mutex exit_lock_;
    std::condition_variable worker_exited_;
};

// The process-wide manager, or null when no engine list was loaded (or after shutdown).
CLLMEngineManager* get_llm_engine_manager();
// Fetches the "llm" definition and installs a manager when it lists usable engines.
void load_llm_engines(const std::function<std::string(std::string& definition)>& fetch, LLM_MANAGER_OPTIONS options);
// Clears the process-wide pointer, then stops and frees the manager.
void shutdown_llm_engines();

}  // namespace qelt::llm
