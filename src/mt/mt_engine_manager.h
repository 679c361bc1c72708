#pragma once
// The process's machine-translation engines. The account server hands out an engine-choice
// script that lists the engines and names those serving each language direction; the user's
// order, switches and keys are laid over that list and stored protected. Each engine in use gets
// a slot with a request queue, result caches and a worker that builds the engine, paces the calls
// and hands each result to the callback of the view that asked.
//
// Lock order: the manager's lock, then a slot's caches, then an engine's own lock. Callbacks run
// on a worker with the manager's lock held: they copy the result and post a message, nothing more.

#include "mt/mt_result_cache.h"
#include "mt/script/online_engine.h"
#include "mt/translation_engine.h"

#include "base/tick_source.h"
#include "platform/message_sink.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace qelt {
class CSettingsStore;
}

namespace qelt::mt {

// Posted to the main windows, payload empty, after changed engine settings were stored.
inline constexpr unsigned WM_MT_ENGINES_CHANGED = 3029;
// The program version the choice script is told.
inline constexpr std::int32_t mt_program_version = 0x20250502;
inline constexpr std::string_view local_engine_key = "local";

struct MT_ENGINE_PARAM {
    std::string name;
    std::variant<std::string, std::int32_t> value;
    // The engine declares the value a secret (a key or password): never shown, edited blind.
    bool secret = false;
    bool operator==(const MT_ENGINE_PARAM&) const = default;
};

struct MT_ENGINE_SETTINGS {
    std::string key;   // "local", or the name of the engine's script on the account server
    std::string name;  // shown to the user
    bool disabled = false;
    std::vector<MT_ENGINE_PARAM> params;
    bool operator==(const MT_ENGINE_SETTINGS&) const = default;
};

// (engine key, request id, error or none, result).
using MT_RESULT_CALLBACK =
    std::function<void(const std::string& key, std::uint32_t request_id, const MT_ERROR& error, const std::string& result)>;

struct MT_ENGINE_SOURCES {
    // The script of an online engine from the account server: empty on success, else the error.
    std::function<std::string(std::string_view key, std::string& script)> fetch_engine_script;
    // A new local engine without a model; null while the program has none.
    std::function<std::unique_ptr<CTranslationEngine>()> make_local_engine;
    SCRIPT_LIMITS choice_limits = script::choice_script_limits();
    SCRIPT_LIMITS engine_limits = script::engine_script_limits();
};

// Forwards to an engine that someone else owns (the local engine of the manager's slot), on the
// caller's thread, with the target's request limits copied when it is built.
class CTranslationProxyEngine final : public CTranslationEngine {
public:
    explicit CTranslationProxyEngine(CTranslationEngine& target);
    MT_ERROR translate(std::string& result, std::string_view text, const char* source, const char* target) override;
    MT_ERROR translate(std::string& result, std::string_view text, LANGUAGE_ID source, LANGUAGE_ID target) override;
    MT_ERROR batch_translate(std::vector<std::string>& results, const std::vector<std::string>& texts,
                             const char* source, const char* target) override;
    MT_ERROR batch_translate(std::vector<std::string>& results, const std::vector<std::string>& texts,
                             LANGUAGE_ID source, LANGUAGE_ID target) override;

    CTranslationEngine& target_engine;
};

struct MT_REQUEST {
    std::uint32_t callback_id = 0;
    std::uint32_t request_id = 0;
    std::string source;
    std::string target;
    std::string text;
};

class CMTEngineManager;

// One engine key in use. Its queue, state and settings flag belong to the manager's lock; its
// caches have their own.
struct MT_ENGINE_SLOT {
    enum class STATE : std::uint8_t { building, ready, failed };

    std::string key;
    STATE state = STATE::building;
    std::unique_ptr<CTranslationEngine> engine;  // set by the worker before it leaves `building`
    std::deque<MT_REQUEST> queue;
    bool woken = false;
    bool needs_settings = true;
    CMTResultCaches caches;
    std::thread worker;

    // Drops the queued requests of one callback.
    void remove_requests(std::uint32_t callback_id);
};

class CMTEngineManager {
public:
    // `settings` and `windows` outlive the manager.
    CMTEngineManager(CSettingsStore& settings, std::shared_ptr<platform::IMessageSink> windows,
                     MT_ENGINE_SOURCES sources);
    // Stops and joins every worker, then frees the engines.
    ~CMTEngineManager();
    CMTEngineManager(const CMTEngineManager&) = delete;
    CMTEngineManager& operator=(const CMTEngineManager&) = delete;

    // Runs the engine-choice script and builds the settings list with the stored settings laid
    // over it. Any failure leaves an empty or shorter list and says nothing.
    void load_engine_list(std::string_view script_text);
    std::vector<MT_ENGINE_SETTINGS> get_engine_settings() const;
    std::optional<MT_ENGINE_SETTINGS> find_engine_settings(std::string_view key) const;
    // Replaces the list (from the settings page); when its stored form changed, stores it, makes
    // every worker pass the new parameters on and tells the main windows. Returns why the stored
    // form could not be written, empty when it was or nothing changed.
    std::string apply_settings(std::vector<MT_ENGINE_SETTINGS> settings);
    // The engines offered for a direction, as (key, display name), in display order.
    std::size_t get_engines(std::vector<std::pair<std::string, std::string>>& engines, std::string_view source,
                            std::string_view target);

    std::uint32_t register_callback(MT_RESULT_CALLBACK callback);
    // Afterwards no result reaches the callback, also not one whose request is running now.
    void unregister_callback(std::uint32_t callback_id);
    std::uint32_t next_request_id();
    // Queues a request for the engine; false when its engine could not be built. With `replace`
    // the callback's requests still waiting for this engine are dropped first.
    bool post_request(std::string_view key, std::uint32_t callback_id, std::uint32_t request_id, std::string text,
                      std::string source, std::string target, bool replace);
    // The slot of the key, made (and its worker started) on first use.
    MT_ENGINE_SLOT* get_engine_slot(std::string_view key);
    // A proxy of the local engine with its settings applied, for pre-translation; null when there
    // is no local engine.
    std::unique_ptr<CTranslationProxyEngine> create_local_proxy();
    // A new online engine of its own for the key (pre-translation drives it on its own thread),
    // built from the key's script in the sandboxed runtime with the key's text parameters; null
    // when there is no script or it does not run.
    std::unique_ptr<CTranslationEngine> create_online_engine(std::string_view key);
    // Ends every worker and waits for it: a script busy in its call is stopped at once, one waiting
    // in an HTTP call ends when that call's time limit passes.
    void stop_workers();

private:
    void run_worker(MT_ENGINE_SLOT& slot);
    void build_engine(MT_ENGINE_SLOT& slot);
    // An online engine whose script stop_workers can stop.
    std::unique_ptr<COnlineTranslationEngine> create_interruptible_engine(std::string_view script);
    bool fetch_engine_script(std::string_view key, std::string& script, std::string& error);
    // Called with the lock held; releases it while the engine takes the parameters.
    void pass_settings(MT_ENGINE_SLOT& slot, std::unique_lock<std::recursive_mutex>& lock, TICK& interval);
    void deliver(const MT_ENGINE_SLOT& slot, const MT_REQUEST& request, const MT_ERROR& error,
                 const std::string& result);
    // Waits until `interval` ms have passed since `last` by the tick source; false on stop.
    bool pace(std::unique_lock<std::recursive_mutex>& lock, TICK last, TICK interval);
    std::string store_settings_text(const std::string& text);
    std::optional<std::string> stored_settings_text() const;

    CSettingsStore& settings_store_;
    std::shared_ptr<platform::IMessageSink> windows_;
    MT_ENGINE_SOURCES sources_;

    std::atomic<std::uint32_t> next_callback_id_ = 0;
    std::atomic<std::uint32_t> request_counter_ = 0;
    mutable std::recursive_mutex lock_;
    std::condition_variable_any changed_;
    bool stopping_ = false;
    // Raised by stop_workers: every online engine's script reads it. Declared before the slots,
    // so that it outlives their engines.
    std::atomic<bool> interrupt_scripts_ = false;
    std::unique_ptr<CScriptState> choice_state_;
    std::map<std::string, std::unique_ptr<MT_ENGINE_SLOT>, std::less<>> slots_;
    std::map<std::uint32_t, MT_RESULT_CALLBACK> callbacks_;
    std::vector<MT_ENGINE_SETTINGS> settings_;

    std::mutex scripts_lock_;
    std::map<std::string, std::string, std::less<>> engine_scripts_;
};

// The engine manager of the running process, for the views and pre-translation; installed by the
// start-up once signed in, null before and after.
CMTEngineManager* mt_engine_manager();
void install_mt_engine_manager(CMTEngineManager* manager);

// The start-up step: fetches the engine-choice script (`fetch`: empty on success) and loads it.
// Without a script the manager offers no engine.
void load_mt_engines(CMTEngineManager& manager, const std::function<std::string(std::string& script)>& fetch);

}  // namespace qelt::mt
