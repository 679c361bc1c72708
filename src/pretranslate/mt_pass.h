#pragma once
// The machine-translation pass of pre-translation: a thread of its own takes the units no other
// pass filled from the queue, reuses cached results, sends each distinct text once, in batches
// where the engine or the options allow, paced by the engine's request rate, retries failed
// texts one by one and gives up after three failures in a row.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/tick_source.h"
#include "mt/mt_engine_manager.h"
#include "mt/term_placeholders.h"
#include "mt/translation_engine.h"
#include "pretranslate/pretranslate_items.h"

namespace qelt {

class CProjectTermMatcher;
class CTaskProgress;

// What the pass takes from the engine layer for the chosen engine: the engine (none when it
// cannot be built), the engine's result caches, which outlive the pass, and its parameters.
struct MT_PASS_ENGINE {
    std::unique_ptr<mt::CTranslationEngine> engine;
    mt::CMTResultCaches* caches = nullptr;
    std::vector<mt::MT_ENGINE_PARAM> params;
};
using MT_ENGINE_OPENER = std::function<MT_PASS_ENGINE(std::string_view name)>;

// Opens engines through the process's engine manager: the local engine by its proxy, online
// engines from their scripts in the manager's sandboxed runtime.
MT_ENGINE_OPENER manager_engine_opener(mt::CMTEngineManager& manager);

// The request sizes and pace of one engine.
struct MT_ENGINE_STATE {
    std::int32_t interval = 1000;  // ms between the end of one request and the start of the next
    std::int32_t batch_items = 1;
    std::int32_t item_length = 0;
    std::int32_t batch_length = 0;  // 0: no limit
    std::int32_t request_length = 0;
    bool single_mode = false;
};

// 1000 ms, or 1000 / QPS for the first integer parameter "QPS" from 1 to 100.
std::int32_t mt_interval_of(const std::vector<mt::MT_ENGINE_PARAM>& params);
MT_ENGINE_STATE mt_engine_state(const mt::CTranslationEngine& engine, const std::vector<mt::MT_ENGINE_PARAM>& params);

// Whether the matcher's chosen cover holds a term entry.
bool has_term_match(const CProjectTermMatcher& matcher);

struct MT_PASS_SETTINGS {
    std::string source_code;  // the project's language codes
    std::string target_code;
    bool simulated_batch = false;
    bool term_replacement = false;
    std::string origin;  // "MT:" and the engine's shown name
    // Waits the given milliseconds between requests; tests move their clock instead.
    std::function<void(TICK)> sleep;
    // Told after each unit the pass filled.
    std::function<void()> filled;
};

// Runs the queue until it is closed and drained, a stop is requested, or three requests in a
// row failed. The matcher is the run's, which nothing else uses while this runs.
void run_mt_queue(CMTQueue& queue, MT_PASS_ENGINE& engine, const MT_PASS_SETTINGS& settings,
                  CProjectTermMatcher& matcher, const CTaskProgress& progress);

}  // namespace qelt
