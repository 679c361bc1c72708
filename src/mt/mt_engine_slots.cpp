// Engine slots: one worker per engine key builds the engine, passes it the user's settings, and
// answers queued requests from the caches or through the engine, paced by the engine's "QPS".
#include "mt/mt_engine_manager.h"

#include "mt/script/online_engine.h"

#include <algorithm>
#include <chrono>

namespace qelt::mt {

namespace {

// The gap in milliseconds that a worker keeps between engine calls until the settings bring a
// usable "QPS".
constexpr TICK default_interval = 1000;
// How often a pacing wait looks at the tick source again, which tests move by hand.
constexpr std::chrono::milliseconds pacing_step{10};

// 1000 / QPS for a "QPS" of 1 to 100; none otherwise.
std::optional<TICK> interval_of(const MT_ENGINE_SETTINGS& settings) {
    for (const MT_ENGINE_PARAM& param : settings.params) {
        if (param.name != "QPS") continue;
        const auto* qps = std::get_if<std::int32_t>(&param.value);
        // A "QPS" held as text is passed over and the search goes on; an integer ends it, in range
        // or not.
        if (!qps) continue;
        // The lower bound also keeps the division from meeting a zero. A "QPS" of 3 gives 1000 / 3
        // = 333 ms, and 100 gives 10 ms.
        if (*qps < 1 || *qps > 100) return std::nullopt;
        return static_cast<TICK>(1000 / *qps);
    }
    return std::nullopt;
}

// Hands every text parameter to the engine; true when a call said its translations changed.
bool apply_parameters(CTranslationEngine& engine, const std::vector<MT_ENGINE_PARAM>& params) {
    bool changed = false;
    // The call stands to the left of the "or" so that it runs for every text parameter; the other
    // way round, the first change would keep the rest from the engine. Integers such as "QPS" are
    // not passed on.
    for (const MT_ENGINE_PARAM& param : params)
        if (const auto* text = std::get_if<std::string>(&param.value))
            changed = engine.set_parameter(param.name, *text) || changed;
    return changed;
}

}  // namespace

// Call it with the manager's lock held, as the queue has no lock of its own. A request that the
// worker has already taken out is not reached.
void MT_ENGINE_SLOT::remove_requests(std::uint32_t callback_id) {
    std::erase_if(queue, [callback_id](const MT_REQUEST& request) { return request.callback_id == callback_id; });
}

// The limits are copied once, so a change the target makes to them later does not show in the
// proxy.
CTranslationProxyEngine::CTranslationProxyEngine(CTranslationEngine& target) : target_engine(target) {
    batch_mode = target.is_batch_mode();
    max_batch_item = target.max_batch_item;
    max_batch_item_length = target.max_batch_item_length;
    max_batch_length = target.max_batch_length;
    max_request_length = target.max_request_length;
    single_mode_only = target.single_mode_only;
}

MT_ERROR CTranslationProxyEngine::translate(std::string& result, std::string_view text, const char* source,
                                            const char* target) {
    return target_engine.translate(result, text, source, target);
}

MT_ERROR CTranslationProxyEngine::translate(std::string& result, std::string_view text, LANGUAGE_ID source,
                                            LANGUAGE_ID target) {
    return target_engine.translate(result, text, source, target);
}

MT_ERROR CTranslationProxyEngine::batch_translate(std::vector<std::string>& results,
                                                  const std::vector<std::string>& texts, const char* source,
                                                  const char* target) {
    return target_engine.batch_translate(results, texts, source, target);
}

MT_ERROR CTranslationProxyEngine::batch_translate(std::vector<std::string>& results,
                                                  const std::vector<std::string>& texts, LANGUAGE_ID source,
                                                  LANGUAGE_ID target) {
    return target_engine.batch_translate(results, texts, source, target);
}

std::uint32_t CMTEngineManager::register_callback(MT_RESULT_CALLBACK callback) {
    const std::uint32_t id = ++next_callback_id_;
    const std::lock_guard guard(lock_);
    callbacks_[id] = std::move(callback);
    return id;
}

// A request that a worker has already taken still runs to its end, but deliver then finds no
// callback and drops the result. Since deliver runs under this same lock, no other thread is
// inside the callback when this returns.
void CMTEngineManager::unregister_callback(std::uint32_t callback_id) {
    const std::lock_guard guard(lock_);
    for (auto& [key, slot] : slots_) slot->remove_requests(callback_id);
    callbacks_.erase(callback_id);
}

std::uint32_t CMTEngineManager::next_request_id() { return ++request_counter_; }

// Finds the slot or makes it at first use. post_request calls this with the lock already held,
// which works because the mutex is recursive.
MT_ENGINE_SLOT* CMTEngineManager::get_engine_slot(std::string_view key) {
    const std::lock_guard guard(lock_);
    if (const auto found = slots_.find(key); found != slots_.end()) return found->second.get();
    // A slot made after stop_workers has collected the threads would have a worker that nobody
    // joins. Slots that already exist are still returned.
    if (stopping_) return nullptr;
    auto slot = std::make_unique<MT_ENGINE_SLOT>();
    slot->key = key;
    // Taken before the move, so that the worker and the caller both get the slot that the map
    // owns.
    MT_ENGINE_SLOT& stored = *slot;
    slots_.emplace(std::string(key), std::move(slot));
    // The worker fetches and builds the engine: a fetch may wait long for the account server,
    // and windows post requests.
    stored.worker = std::thread([this, &stored] { run_worker(stored); });
    return &stored;
}

// False means that the request was not queued and its callback will not hear of it: the manager is
// stopping and has no such slot, or the engine could not be built.
bool CMTEngineManager::post_request(std::string_view key, std::uint32_t callback_id, std::uint32_t request_id,
                                    std::string text, std::string source, std::string target, bool replace) {
    {
        // Held from making the slot to queueing: the first request must wait in the queue before
        // the new worker can find its engine missing, or it would be refused without a reason.
        const std::lock_guard guard(lock_);
        MT_ENGINE_SLOT* slot = get_engine_slot(key);
        if (!slot || slot->state == MT_ENGINE_SLOT::STATE::failed) return false;
        // Only this engine's queue is cleared. An older request already with the worker can still
        // deliver, under its own request id.
        if (replace) slot->remove_requests(callback_id);
        slot->queue.push_back({callback_id, request_id, std::move(source), std::move(target), std::move(text)});
        // Set under the lock, as a notification alone would be lost on a worker that is busy and
        // not waiting.
        slot->woken = true;
    }
    // All slots share this condition, as do pace and create_local_proxy, so waking a single thread
    // could wake the wrong one.
    changed_.notify_all();
    return true;
}

// The lock covers the map but not the fetch, so other keys need not wait for a slow server. Two
// threads may thus fetch the same key at once: each returns its own copy and the map keeps the
// first. Failures are not stored, so the next call asks again.
bool CMTEngineManager::fetch_engine_script(std::string_view key, std::string& script, std::string& error) {
    {
        const std::lock_guard guard(scripts_lock_);
        if (const auto found = engine_scripts_.find(key); found != engine_scripts_.end()) {
            script = found->second;
            return true;
        }
    }
    if (!sources_.fetch_engine_script) {
        error = "Can not get online translation engine.";
        return false;
    }
    error = sources_.fetch_engine_script(key, script);
    if (!error.empty()) return false;
    const std::lock_guard guard(scripts_lock_);
    engine_scripts_.emplace(std::string(key), script);
    return true;
}

void CMTEngineManager::build_engine(MT_ENGINE_SLOT& slot) {
    std::unique_ptr<CTranslationEngine> engine;
    std::string error;
    if (slot.key == local_engine_key) {
        // The local engine is made only when the settings list names it.
        if (sources_.make_local_engine && find_engine_settings(local_engine_key)) engine = sources_.make_local_engine();
        if (!engine) error = "No local translation engine.";
    } else {
        std::string script;
        if (fetch_engine_script(slot.key, script, error)) {
            engine = create_interruptible_engine(script);
            if (!engine) error = std::string(internal_error_text);
        }
    }
    {
        // State and queue change under one lock: a post either came earlier and gets its error
        // here, or comes later and is refused. The state is set before the loop, so a callback
        // that posts to this key again cannot grow the queue being walked.
        const std::lock_guard guard(lock_);
        slot.engine = std::move(engine);
        slot.state = slot.engine ? MT_ENGINE_SLOT::STATE::ready : MT_ENGINE_SLOT::STATE::failed;
        // Requests that came while the engine was being built learn why there is none.
        if (!slot.engine) {
            for (const MT_REQUEST& request : slot.queue) deliver(slot, request, error, {});
            slot.queue.clear();
        }
    }
    changed_.notify_all();
}

// The caller must hold the manager's lock, and the callback runs under it, so a slow callback
// holds up posts and the other workers.
void CMTEngineManager::deliver(const MT_ENGINE_SLOT& slot, const MT_REQUEST& request, const MT_ERROR& error,
                               const std::string& result) {
    const auto callback = callbacks_.find(request.callback_id);
    if (callback != callbacks_.end()) callback->second(slot.key, request.request_id, error, result);
}

// Called and left with the lock held, but released in between.
void CMTEngineManager::pass_settings(MT_ENGINE_SLOT& slot, std::unique_lock<std::recursive_mutex>& lock,
                                     TICK& interval) {
    // Cleared before the lock is released, so that a change arriving during the calls below sets
    // it again and is not lost.
    slot.needs_settings = false;
    const auto found = std::find_if(settings_.begin(), settings_.end(),
                                    [&](const MT_ENGINE_SETTINGS& engine) { return engine.key == slot.key; });
    if (found == settings_.end()) return;
    // A copy, since the list may change while the lock is released.
    const std::vector<MT_ENGINE_PARAM> params = found->params;
    // Without a usable "QPS" the interval stays as it was.
    if (const auto qps_interval = interval_of(*found)) interval = *qps_interval;
    // A model may take long to load: posts and deliveries of other engines go on meanwhile.
    lock.unlock();
    if (apply_parameters(*slot.engine, params)) slot.caches.clear();
    lock.lock();
}

// Waits until the interval has passed since the last call; false only when stopping. With an
// interval of 333 and 200 ms gone, 133 remain, so it sleeps 10 ms and looks again; with 330 gone
// it sleeps 3 ms.
bool CMTEngineManager::pace(std::unique_lock<std::recursive_mutex>& lock, TICK last, TICK interval) {
    for (;;) {
        if (stopping_) return false;
        const TICK waited = ticks_between(last, tick_source().now());
        if (waited >= interval) return true;
        changed_.wait_for(lock, std::min<std::chrono::milliseconds>(pacing_step, std::chrono::milliseconds(interval - waited)));
    }
}

void CMTEngineManager::run_worker(MT_ENGINE_SLOT& slot) {
    build_engine(slot);
    std::unique_lock lock(lock_);
    if (slot.state != MT_ENGINE_SLOT::STATE::ready) return;
    TICK interval = default_interval;
    // One full interval back, the longest that "QPS" can give, so the first request goes out
    // without a pause.
    TICK last = tick_source().now() - default_interval;
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || slot.woken; });
        if (stopping_) return;
        // Cleared before the queue is drained: a post during the drain sets it again, which costs
        // at worst one empty round.
        slot.woken = false;
        while (!stopping_) {
            // Checked before every request, so new settings already apply to the next one in the
            // queue.
            if (slot.needs_settings) pass_settings(slot, lock, interval);
            if (slot.queue.empty()) break;
            // Moved out before the lock is released, because posts and removals may change the
            // queue meanwhile.
            const MT_REQUEST request = std::move(slot.queue.front());
            slot.queue.pop_front();
            lock.unlock();
            const auto cached = slot.caches.find_cached_translation(request.source, request.target, request.text);
            lock.lock();
            // A cached answer is not paced and does not move the time of the last call.
            if (cached) {
                deliver(slot, request, std::nullopt, *cached);
                continue;
            }
            if (!pace(lock, last, interval)) return;
            lock.unlock();
            std::string result;
            const MT_ERROR error =
                slot.engine->translate(result, request.text, request.source.c_str(), request.target.c_str());
            // Measured after the call, so the gap runs from the end of one call to the start of
            // the next: at 1000 ms, a call of 400 ms puts starts at least 1400 ms apart.
            last = tick_source().now();
            // Failures are not cached, so the same text reaches the engine again next time.
            if (!error) slot.caches.store_mt_result(request.source, request.target, request.text, result);
            lock.lock();
            deliver(slot, request, error, result);
        }
    }
}

// Blocks until the worker has built the engine or failed; null if it failed or the manager is
// stopping. The proxy forwards to the slot's own engine.
std::unique_ptr<CTranslationProxyEngine> CMTEngineManager::create_local_proxy() {
    MT_ENGINE_SLOT* slot = get_engine_slot(local_engine_key);
    if (!slot) return nullptr;
    std::unique_lock lock(lock_);
    changed_.wait(lock, [&] { return slot->state != MT_ENGINE_SLOT::STATE::building; });
    if (slot->state != MT_ENGINE_SLOT::STATE::ready) return nullptr;
    const auto settings = find_engine_settings(local_engine_key);
    lock.unlock();
    // The worker passes settings only once it is woken, so they are applied here as well.
    if (settings && apply_parameters(*slot->engine, settings->params)) slot->caches.clear();
    return std::make_unique<CTranslationProxyEngine>(*slot->engine);
}

// Builds a separate engine that the caller owns, outside the slot's queue, pacing and caches. The
// fetch runs on the calling thread, and a failure gives null without its reason.
std::unique_ptr<CTranslationEngine> CMTEngineManager::create_online_engine(std::string_view key) {
    std::string script;
    std::string error;
    if (!fetch_engine_script(key, script, error)) return nullptr;
    std::unique_ptr<CTranslationEngine> engine = create_interruptible_engine(script);
    if (!engine) return nullptr;
    if (const auto settings = find_engine_settings(key)) apply_parameters(*engine, settings->params);
    return engine;
}

std::unique_ptr<COnlineTranslationEngine> CMTEngineManager::create_interruptible_engine(std::string_view script) {
    auto engine = COnlineTranslationEngine::create(script, sources_.engine_limits);
    // The engine keeps the address of a member of the manager, so it must not run scripts after
    // the manager is gone.
    if (engine) engine->set_interrupt(&interrupt_scripts_);
    return engine;
}

void CMTEngineManager::stop_workers() {
    std::vector<std::thread> workers;
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
        interrupt_scripts_ = true;
        // The threads are moved out here and joined after the lock is released: a worker needs the
        // lock to see the stop and leave, so joining under it would deadlock. A second call finds
        // nothing joinable.
        for (auto& [key, slot] : slots_)
            if (slot->worker.joinable()) workers.push_back(std::move(slot->worker));
    }
    changed_.notify_all();
    // A busy script fails at its next look at its limits; one inside an HTTP call sees the same
    // flag and ends the call. Its slot and engine must outlive it, so the wait has no limit of
    // its own.
    for (std::thread& worker : workers) worker.join();
}

}  // namespace qelt::mt
