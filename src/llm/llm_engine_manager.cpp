/*
 * Queues requests for each engine and answers them on one worker thread per engine, started by the
 * first post. A worker sleeps until it is woken, drains its queue, answers from the cache or the
 * engine, and hands the result to the registered callback. Online workers space their calls by the
 * engine's rate; local ones load the model when its path changes. Shutdown sets a shared flag,
 * wakes all workers and waits a limited time, and the manager may be freed only once they have
 * ended. The functions at the end hold the one current manager.
 */
#include "llm/llm_engine_manager.h"

#include "base/tick_source.h"

#include <cpuid.h>

#include <algorithm>

namespace qelt::llm {

namespace {

// Milliseconds between requests; 60000 / 12000 = 5 a minute, the same as the initial qpm.
constexpr std::uint32_t default_interval = 12000;
// How often a pacing wait looks at the tick source again.
constexpr std::chrono::milliseconds pacing_step{20};

// A qpm of 5 gives 12000 ms and 100 gives 600 ms. The range check also keeps zero out of the
// division.
std::uint32_t interval_of(std::int32_t qpm) { return qpm >= 1 && qpm <= 100 ? 60000u / static_cast<std::uint32_t>(qpm) : default_interval; }

// Leaf 7, sub-leaf 0, EBX bit 5.
bool processor_has_avx2() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // The call returns zero when the processor does not offer this leaf, which counts as no AVX2.
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    return (ebx & (1u << 5)) != 0;
}

std::mutex instance_lock;
std::unique_ptr<CLLMEngineManager> instance;

}  // namespace

CLLMEngineManager::CLLMEngineManager(LLM_MANAGER_OPTIONS options) : options_(std::move(options)) {
    // A check supplied by the caller is kept; filling an empty one lets load_local_model call it
    // without a test.
    if (!options_.has_avx2) options_.has_avx2 = processor_has_avx2;
}

CLLMEngineManager::~CLLMEngineManager() {
    // stop_workers gives up after a limited wait, whereas the joins below wait as long as a
    // generation takes.
    if (stop_workers()) return;
    // The manager and its descriptions must outlive every worker.
    for (auto& engine : engines_)
        if (engine->worker.joinable()) engine->worker.join();
}

void CLLMEngineManager::load_commands() {
    // Read before the lock is taken, so that lock_ is held only for the swap.
    LLM_COMMAND_LISTS lists = read_llm_commands(options_.user_folder, options_.program_folder);
    const std::lock_guard guard(lock_);
    commands_ = std::move(lists);
}

bool CLLMEngineManager::set_commands(const std::vector<LLM_COMMAND>& commands, int list) {
    const std::lock_guard guard(lock_);
    auto& stored = commands_.at(static_cast<std::size_t>(list));
    // An equal list returns false and causes no write.
    if (stored == commands) return false;
    stored = commands;
    // A failed write keeps the change for this run; the file stays as it was.
    write_llm_commands(options_.user_folder, commands_);
    return true;
}

std::size_t CLLMEngineManager::get_commands(std::vector<LLM_COMMAND>& commands, int list) {
    const std::lock_guard guard(lock_);
    commands = commands_.at(static_cast<std::size_t>(list));
    return commands.size();
}

std::size_t CLLMEngineManager::get_command_names(std::vector<std::string>& names, int list) {
    names.clear();
    const std::lock_guard guard(lock_);
    for (const LLM_COMMAND& command : commands_.at(static_cast<std::size_t>(list))) names.push_back(command.name);
    return names.size();
}

bool CLLMEngineManager::find_command(LLM_COMMAND& command, std::string_view name, int list) {
    const std::lock_guard guard(lock_);
    for (const LLM_COMMAND& candidate : commands_.at(static_cast<std::size_t>(list))) {
        if (candidate.name != name) continue;
        command = candidate;
        return true;
    }
    return false;
}

std::int32_t CLLMEngineManager::register_callback(LLMResultCallback callback) {
    const std::int32_t id = ++callback_counter_;
    const std::lock_guard guard(lock_);
    callbacks_[id] = std::move(callback);
    return id;
}

void CLLMEngineManager::unregister_callback(std::int32_t callback_id) {
    const std::lock_guard guard(lock_);
    // Only queued requests are removed. One that a worker has already taken still runs, but
    // dispatch_result then finds no callback and drops its answer. Callbacks run under lock_, so
    // after this returns none with this id is still running on another thread.
    for (const auto& engine : engines_) cancel_requests(*engine, callback_id);
    callbacks_.erase(callback_id);
}

std::int32_t CLLMEngineManager::next_request_id() { return ++request_counter_; }

std::size_t CLLMEngineManager::get_engines(std::vector<CLLMEngineInfo*>& engines, bool all) {
    engines.clear();
    const std::lock_guard guard(lock_);
    for (const auto& engine : engines_)
        if (all || (!engine->disabled && engine->check_ready().empty())) engines.push_back(engine.get());
    return engines.size();
}

CLLMEngineInfoEX* CLLMEngineManager::find_engine(std::string_view code) {
    // With duplicate codes the first engine in the list wins.
    const auto found = std::find_if(engines_.begin(), engines_.end(), [&](const auto& e) { return e->code == code; });
    return found == engines_.end() ? nullptr : found->get();
}

bool CLLMEngineManager::post_request(std::string_view code, std::int32_t callback_id, std::int32_t request_id,
                                     std::string system_prompt, std::string chat_prompt, bool bypass_cache,
                                     bool cancel_older) {
    CLLMEngineInfoEX* engine = find_engine(code);
    if (!engine) return false;
    // Held through the start of the worker and the push, so two posts at once cannot start two
    // workers for one engine.
    const std::lock_guard guard(engine->lock);
    if (!engine->worker.joinable()) {
        const bool online = engine->engine && engine->kind == LLM_ONLINE;
        if (!online && engine->kind != LLM_LOCAL) return false;
        {
            const std::lock_guard exit_guard(exit_lock_);
            // Set before the thread exists, so that the false written by mark_worker_ended always
            // comes later.
            engine->worker_running = true;
        }
        try {
            engine->worker = std::thread([this, engine, online] {
                if (online) run_online_worker(*engine);
                else run_local_worker(*engine);
                mark_worker_ended(*engine);
            });
        } catch (const std::system_error&) {
            // The request waits in the queue; the next post tries to start the worker again.
            const std::lock_guard exit_guard(exit_lock_);
            engine->worker_running = false;
        }
    }
    // Removing the older requests and adding the new one happen under one hold of the lock, so the
    // worker cannot take an old one in between. cancel_requests locks again, which the recursive
    // mutex allows.
    if (cancel_older) cancel_requests(*engine, callback_id);
    engine->queue.push_back({callback_id, request_id, std::move(system_prompt), std::move(chat_prompt), bypass_cache});
    // The flag remembers a post made while the worker is busy, when the notification alone would
    // be lost.
    engine->woken = true;
    engine->wake_event.notify_one();
    return true;
}

void CLLMEngineManager::cancel_requests(CLLMEngineInfoEX& engine, std::int32_t callback_id) {
    const std::lock_guard guard(engine.lock);
    std::erase_if(engine.queue, [callback_id](const LLM_REQUEST& request) { return request.callback_id == callback_id; });
}

bool CLLMEngineManager::take_request(CLLMEngineInfoEX& engine, LLM_REQUEST& request) {
    const std::lock_guard guard(engine.lock);
    if (engine.queue.empty()) return false;
    request = std::move(engine.queue.front());
    engine.queue.pop_front();
    return true;
}

bool CLLMEngineManager::wait_for_work(CLLMEngineInfoEX& engine) {
    std::unique_lock guard(engine.lock);
    engine.wake_event.wait(guard, [&] { return stopping_ || engine.woken; });
    // One flag stands for any number of posts, so the caller must drain the queue after each wake.
    // When stopping, the answer is false even if requests are still queued.
    engine.woken = false;
    return !stopping_;
}

std::string CLLMEngineManager::run_request(const std::shared_ptr<CLLMEngine>& engine, const LLM_REQUEST& request,
                                           std::string& result) {
    // The checks run from cheapest to dearest, and the first reason found is returned as the
    // error.
    if (!engine) return std::string(engine_not_ready_text);
    if (request.chat_prompt.empty()) return "No content.";
    if (std::string reason = engine->check_settings(); !reason.empty()) return reason;
    if (engine->generate(result, request.system_prompt, {{"user", request.chat_prompt}})) return {};
    // On failure generate leaves the error text in the output; it is moved out so that it is not
    // delivered as an answer as well.
    std::string error = std::move(result);
    result.clear();
    return error;
}

void CLLMEngineManager::dispatch_result(const CLLMEngineInfoEX& engine, const LLM_REQUEST& request,
                                        const std::string& error, const std::string& result) {
    // The callback runs with lock_ held. unregister_callback and get_engines take lock_ before an
    // engine's lock, so a worker must not hold its engine's lock when calling this, or the two
    // could deadlock. The error pointer is valid only during the call.
    const std::lock_guard guard(lock_);
    const auto callback = callbacks_.find(request.callback_id);
    if (callback == callbacks_.end()) return;
    callback->second(engine.code, static_cast<std::uint32_t>(request.request_id), error.empty() ? nullptr : error.c_str(),
                     result);
}

bool CLLMEngineManager::pace(CLLMEngineInfoEX& engine, std::uint32_t last, std::uint32_t interval) {
    std::unique_lock guard(engine.lock);
    for (;;) {
        if (stopping_) return false;
        // Recomputed after each wake, because a new post also notifies this event. With an
        // interval of 12000 and 3000 ticks passed, 9000 remain and the wait lasts 20 ms; with 5
        // remaining it lasts 5 ms.
        const TICK waited = ticks_between(last, tick_source().now());
        if (waited >= interval) return true;
        engine.wake_event.wait_for(guard, std::min<std::chrono::milliseconds>(pacing_step, std::chrono::milliseconds(interval - waited)));
    }
}

void CLLMEngineManager::run_online_worker(CLLMEngineInfoEX& engine) {
    std::uint32_t interval = 0;
    {
        const std::lock_guard guard(engine.lock);
        interval = interval_of(engine.qpm);
    }
    // Set one interval into the past, so the first request goes out without a wait.
    TICK last = tick_source().now() - interval;
    while (wait_for_work(engine)) {
        while (!stopping_) {
            std::shared_ptr<CLLMEngine> provider;
            {
                const std::lock_guard guard(engine.lock);
                if (engine.qpm_changed) {
                    // A new rate applies from the next request, still measured from the end of the
                    // last one.
                    if (engine.qpm >= 1 && engine.qpm <= 100) interval = interval_of(engine.qpm);
                    engine.qpm_changed = false;
                }
                provider = engine.engine;
            }
            LLM_REQUEST request;
            if (!take_request(engine, request)) break;
            if (!request.bypass_cache) {
                // A cached answer needs no pacing and leaves the last call's time alone, so it
                // does not use up the rate.
                if (const std::string* cached = engine.cache.find(request.chat_prompt, request.system_prompt)) {
                    dispatch_result(engine, request, {}, *cached);
                    continue;
                }
            }
            // False means the program is stopping: the request already taken is dropped without a
            // callback.
            if (!pace(engine, last, interval)) return;
            std::string result;
            const std::string error = run_request(provider, request, result);
            // The interval counts from the end of a call, failed ones included, not from its
            // start.
            last = tick_source().now();
            // Bypassing the cache skips only the lookup; the fresh answer still replaces the
            // stored one. Errors are not cached, so the same prompt is tried again.
            if (error.empty()) engine.cache.store(request.chat_prompt, request.system_prompt, result);
            dispatch_result(engine, request, error, result);
        }
    }
}

std::string CLLMEngineManager::load_local_model(CLLMEngineInfoEX& engine, const std::string& path) {
    ILLMLocalEngines* local = options_.local_engines;
    // The model cache and the engine's own reference are both released first, so that neither
    // holds the old model while the new one loads.
    if (local) local->clear_llama_engines();
    {
        const std::lock_guard guard(engine.lock);
        engine.engine.reset();
    }
    std::map<std::string, std::string> metadata;
    if (!local || !local->read_gguf_metadata(path, metadata)) return "无法加载模型文件。";
    const auto arch = metadata.find("general.architecture"), name = metadata.find("general.name");
    // Both architecture and name must match the same entry; the entry's type is not compared.
    const bool listed = arch != metadata.end() && name != metadata.end() &&
                        std::any_of(engine.model_list.begin(), engine.model_list.end(), [&](const LLM_MODEL_ENTRY& entry) {
                            return entry.arch == arch->second && entry.name == name->second;
                        });
    if (!listed) return "未支持的模型文件。";
    if (!options_.has_avx2()) return "本机CPU不支持AVX2指令集。";
    std::string error;
    std::shared_ptr<CLLMEngine> loaded = local->get_llama_engine(path, error);
    // The answers came from the previous model. The earlier returns may skip this, since without a
    // model the cache is not consulted.
    engine.cache.reset();
    const std::lock_guard guard(engine.lock);
    engine.engine = loaded;
    return loaded ? std::string() : error;
}

void CLLMEngineManager::run_local_worker(CLLMEngineInfoEX& engine) {
    std::string loaded_path;
    // Stays the answer while model_path is empty, because an empty path equals the initial
    // loaded_path and starts no load.
    std::string load_error(engine_not_ready_text);
    while (wait_for_work(engine)) {
        while (!stopping_) {
            std::string path;
            {
                const std::lock_guard guard(engine.lock);
                path = engine.model_path;
            }
            if (path != loaded_path) {
                // Recorded before the load is tried, so a file that fails is not read again for
                // each request; they all get load_error until the path changes. The request itself
                // is taken only afterwards and can still be cancelled while the model loads.
                loaded_path = path;
                load_error = load_local_model(engine, path);
            }
            LLM_REQUEST request;
            if (!take_request(engine, request)) break;
            std::shared_ptr<CLLMEngine> model;
            {
                const std::lock_guard guard(engine.lock);
                // The copy keeps the model alive through the generation, even if set_parameters
                // resets the engine's pointer meanwhile.
                model = engine.engine;
            }
            std::string result, error;
            if (!model) {
                error = load_error;
            } else if (const std::string* cached = request.bypass_cache ? nullptr
                                                                         : engine.cache.find(request.chat_prompt, request.system_prompt)) {
                result = *cached;
            } else {
                error = run_request(model, request, result);
                if (error.empty()) engine.cache.store(request.chat_prompt, request.system_prompt, result);
            }
            dispatch_result(engine, request, error, result);
        }
    }
}

void CLLMEngineManager::mark_worker_ended(CLLMEngineInfoEX& engine) {
    // Changing the flag under exit_lock_ keeps stop_workers from missing the notification between
    // its test and its wait.
    const std::lock_guard guard(exit_lock_);
    engine.worker_running = false;
    worker_exited_.notify_all();
}

bool CLLMEngineManager::stop_workers() {
    stopping_ = true;
    for (const auto& engine : engines_) {
        // Taking the lock after setting the flag matters: a worker is then either already waiting
        // and gets the notification, or it tests the flag later. Without it the wake could fall
        // between test and wait.
        const std::lock_guard guard(engine->lock);
        engine->wake_event.notify_all();
    }
    const auto any_running = [this] {
        return std::any_of(engines_.begin(), engines_.end(), [](const auto& e) { return e->worker_running; });
    };
    std::unique_lock exit_guard(exit_lock_);
    // Each notification ends one wait, so several workers ending one after another may use up
    // several of the allowed waits.
    for (int wait = 0; wait < options_.shutdown_waits && any_running(); ++wait)
        worker_exited_.wait_for(exit_guard, options_.shutdown_wait);
    bool all_ended = true;
    for (auto& engine : engines_) {
        if (engine->worker_running) all_ended = false;
        else if (engine->worker.joinable()) engine->worker.join();
    }
    return all_ended;
}

CLLMEngineManager* get_llm_engine_manager() {
    const std::lock_guard guard(instance_lock);
    // The caller does not own the pointer; a later load_llm_engines destroys the manager it
    // replaces.
    return instance.get();
}

void load_llm_engines(const std::function<std::string(std::string& definition)>& fetch, LLM_MANAGER_OPTIONS options) {
    std::string definition;
    // A failed fetch or an empty definition leaves the current manager in place, as does a
    // definition that cannot be parsed.
    if (!fetch(definition).empty() || definition.empty()) return;
    auto manager = std::make_unique<CLLMEngineManager>(std::move(options));
    if (!manager->parse_engine_list(definition)) return;
    manager->load_commands();
    // Declared before the guard so that it is destroyed after the lock is released; the old
    // manager's destructor may wait long for its workers.
    std::unique_ptr<CLLMEngineManager> previous;
    const std::lock_guard guard(instance_lock);
    previous = std::move(instance);
    instance = std::move(manager);
}

void shutdown_llm_engines() {
    std::unique_ptr<CLLMEngineManager> manager;
    {
        const std::lock_guard guard(instance_lock);
        // Taken out under the lock but stopped outside it, so get_llm_engine_manager answers null
        // at once instead of waiting for the workers.
        manager = std::move(instance);
    }
    // When all workers have ended, leaving the function frees the manager; its destructor stops
    // again and finds nothing left to wait for.
    if (!manager || manager->stop_workers()) return;
    // A worker still inside a generation uses the manager and its description: the process is
    // ending, so they are left to it rather than freed under it.
    static_cast<void>(manager.release());
}

}  // namespace qelt::llm
