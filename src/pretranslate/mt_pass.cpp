/*
 * Fills queued units through requests to one translation engine. Each take from the queue is
 * tagged with its terms if asked and served from the result cache; the rest goes through sweeps,
 * the first of which may send batches, each later one working on what was put aside before. Raw
 * answers are cached under the text as sent and restored for the unit afterwards, but a batch
 * joined by line breaks has its answer restored before it is split. run_mt_queue is the entry;
 * mt_engine_state derives limits and pace from the engine and its parameters.
 */
#include "pretranslate/mt_pass.h"

#include <algorithm>
#include <optional>
#include <set>
#include <thread>

#include "base/task_runner.h"
#include "project/project_term_matcher.h"

namespace qelt {
namespace {

constexpr std::chrono::milliseconds queue_wait{100};
constexpr std::int32_t simulated_batch_items = 20;
constexpr int failures_ending_the_pass = 3;

// Truncates: 19 gives 18.05 and so 18. 0 stays 0, which as a batch length means no limit.
std::int32_t ninety_five_percent(std::int32_t value) { return static_cast<std::int32_t>(value * 0.95); }

// One batch of items and the sweep's leftovers, for the next sweep.
using ITEM_LIST = std::vector<PRETRANSLATE_ITEM*>;

// State of one run over the queue. tagged_ and failures_ start anew with each take, while last_
// carries over so that the pace holds between takes. Engine, settings and matcher are held by
// reference and must outlive the object. Nothing here is locked, so one thread must do all the
// calls.
class CMTPass {
public:
    CMTPass(MT_PASS_ENGINE& engine, const MT_PASS_SETTINGS& settings, CProjectTermMatcher& matcher,
            const CTaskProgress& progress)
        : engine_(*engine.engine),
          caches_(engine.caches),
          state_(mt_engine_state(*engine.engine, engine.params)),
          settings_(settings),
          matcher_(matcher),
          progress_(progress) {}

    void run(CMTQueue& queue) {
        // An engine with a batch call of its own batches whatever the option says; another does so
        // only if the option asks for it and the engine is not limited to single texts.
        const bool batching = engine_.is_batch_mode() || (settings_.simulated_batch && !state_.single_mode);
        // One interval back, so that the first request need not wait.
        last_ = tick_source().now() - static_cast<TICK>(state_.interval);
        // The wait is bounded so that a stop request is noticed even when no units arrive. A take
        // that comes back empty while the queue is open passes through translate_take without a
        // request.
        bool woken = queue.wait(queue_wait);
        while (!progress_.stop_requested()) {
            if (!woken && queue.is_closed()) return;
            ITEM_LIST taken = queue.take();
            if (taken.empty() && queue.is_closed()) return;
            if (!translate_take(taken, batching)) return;
            woken = queue.wait(queue_wait);
        }
    }

private:
    // False when the pass must end (three failures in a row).
    bool translate_take(const ITEM_LIST& taken, bool batching) {
        // Views from mt_text_of point into these entries, so they may be dropped only between
        // takes.
        tagged_.clear();
        if (settings_.term_replacement) tag_terms(taken);
        ITEM_LIST list, duplicates;
        // Holds texts as they will be sent. For texts A, B, A the list gets A and B; the second A
        // waits in duplicates and is looked up in the cache after the sweeps.
        std::set<std::string, std::less<>> listed;
        for (PRETRANSLATE_ITEM* item : taken) {
            if (fill_from_cache(*item)) continue;
            (listed.emplace(mt_text_of(*item)).second ? list : duplicates).push_back(item);
        }
        // Counts across all sweeps of this take, so failed batches still weigh on the single
        // requests that follow.
        failures_ = 0;
        batching_ = batching;
        // A text that keeps failing cannot loop forever: once no other text succeeds in between,
        // its failures add up to the limit and end the pass.
        while (!list.empty()) {
            if (progress_.stop_requested()) break;
            ITEM_LIST aside;
            const bool go_on = batching_ && list.size() >= 2 ? batch_sweep(list, aside) : single_sweep(list, aside);
            if (!go_on) return false;
            list = std::move(aside);
        }
        for (PRETRANSLATE_ITEM* item : duplicates) fill_from_cache(*item);
        return true;
    }

    void tag_terms(const ITEM_LIST& taken) {
        for (PRETRANSLATE_ITEM* item : taken) {
            // has_term_match and prepare_mt_source read what match left in the matcher, so the
            // three calls must stay together for each item.
            matcher_.match(item->record->source, true);
            if (!has_term_match(matcher_)) continue;
            mt::MT_TAGGED_TEXT tagged;
            if (mt::prepare_mt_source(tagged, matcher_, item->record->source)) tagged_[item] = std::move(tagged);
        }
    }

    // The view points into tagged_ or into the record's source and is valid only while that stays
    // unchanged.
    std::string_view mt_text_of(const PRETRANSLATE_ITEM& item) const {
        const auto found = tagged_.find(&item);
        return found != tagged_.end() ? std::string_view(found->second.mt_text) : item.record->source.view();
    }

    std::optional<std::string> cached(std::string_view text) const {
        if (caches_ == nullptr) return std::nullopt;
        return caches_->find_cached_translation(settings_.source_code, settings_.target_code, text);
    }
    void cache(std::string_view text, std::string_view translation) {
        if (caches_ != nullptr) caches_->store_mt_result(settings_.source_code, settings_.target_code, text, translation);
    }

    bool fill_from_cache(PRETRANSLATE_ITEM& item) {
        const std::optional<std::string> translation = cached(mt_text_of(item));
        if (!translation) return false;
        apply_result(item, *translation);
        return true;
    }

    void apply_result(PRETRANSLATE_ITEM& item, const std::string& result) {
        // Restores with the unit's own tagged text, even when the answer was cached for another
        // unit.
        const auto found = tagged_.find(&item);
        fill(item, found != tagged_.end() ? mt::restore_mt_output(found->second, result) : result);
    }

    void fill(PRETRANSLATE_ITEM& item, std::string target) {
        item.record->target = std::move(target);
        item.record->note = settings_.origin;
        // Stored last and with release order: a thread that sees done through an acquire load also
        // sees the target and note.
        item.done.store(true, std::memory_order_release);
        if (settings_.filled) settings_.filled();
    }

    void pace() {
        // Measured from the end of the last request: with an interval of 1000 and 300 passed it
        // sleeps 700, after 1000 or more not at all.
        const TICK passed = ticks_between(last_, tick_source().now());
        if (passed < static_cast<TICK>(state_.interval)) settings_.sleep(static_cast<TICK>(state_.interval) - passed);
    }

    // Items whose text may go into one batch, grouped; the rest go aside.
    std::vector<ITEM_LIST> form_batches(const ITEM_LIST& list, ITEM_LIST& aside, bool real) const {
        std::vector<ITEM_LIST> batches;
        ITEM_LIST current;
        std::int64_t sum = 0;
        // Ends the current group. A lone item is no batch and goes aside; an empty group leaves no
        // trace. The clear() matters after the move, which leaves the vector's content
        // unspecified.
        const auto close = [&] {
            if (current.size() == 1) aside.push_back(current.front());
            if (current.size() >= 2) batches.push_back(std::move(current));
            current.clear();
            sum = 0;
        };
        for (PRETRANSLATE_ITEM* item : list) {
            const std::string_view text = mt_text_of(*item);
            std::int64_t size = static_cast<std::int64_t>(text.size());
            if (!real) {
                // The texts are joined by line breaks, so one with a break of its own would upset
                // the line count of the answer; other control characters are kept out too. Without
                // the cast, bytes from 128 up would be negative where char is signed and count as
                // control characters.
                if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 32; })) {
                    aside.push_back(item);
                    continue;
                }
                ++size;  // the joining line break
            }
            // An item too long for a batch goes aside without closing the current group, so its
            // neighbours can still share one.
            if (size > state_.item_length || (state_.batch_length != 0 && size > state_.batch_length)) {
                aside.push_back(item);
                continue;
            }
            // With a batch length of 950, sizes 400, 500 and 100 close a batch of the first two at
            // 900, since 1000 would be too much; the third starts a new group.
            if (state_.batch_length != 0 && sum + size > state_.batch_length && !current.empty()) close();
            current.push_back(item);
            // close() has just reset sum for the next group, so the size is added only when the
            // group stays open.
            if (static_cast<std::int32_t>(current.size()) == state_.batch_items) {
                close();
            } else {
                sum += size;
            }
        }
        close();
        return batches;
    }

    static void put_aside(ITEM_LIST& aside, const std::vector<ITEM_LIST>& batches, std::size_t from) {
        for (std::size_t b = from; b < batches.size(); ++b) aside.insert(aside.end(), batches[b].begin(), batches[b].end());
    }

    bool batch_sweep(const ITEM_LIST& list, ITEM_LIST& aside) {
        const bool real = engine_.is_batch_mode();
        const std::vector<ITEM_LIST> batches = form_batches(list, aside, real);
        batching_ = false;  // whatever happens, the rest of this take goes one by one
        for (std::size_t b = 0; b < batches.size(); ++b) {
            pace();
            // Asked after the wait, so a stop that comes during the sleep prevents the request.
            if (progress_.stop_requested()) return true;
            const bool sent = real ? send_real_batch(batches[b]) : send_simulated_batch(batches[b]);
            last_ = tick_source().now();
            if (sent) continue;
            put_aside(aside, batches, b);
            if (failed_batch_ends_batching()) {
                put_aside(aside, batches, b + 1);
                return true;
            }
        }
        return true;
    }

    // Counts a failed batch; true when batching ends for the take: at the second failure, or at
    // once when a simulated batch's answer did not split into its lines.
    bool failed_batch_ends_batching() {
        // The engine did answer, so this is not counted in failures_. The flag is cleared here for
        // later takes.
        if (split_failed_) {
            split_failed_ = false;
            return true;
        }
        return ++failures_ > 1;
    }

    bool send_real_batch(const ITEM_LIST& batch) {
        std::vector<std::string> texts, results;
        for (PRETRANSLATE_ITEM* item : batch) texts.emplace_back(mt_text_of(*item));
        const mt::MT_ERROR error = engine_.batch_translate(results, texts, settings_.source_code.c_str(),
                                                           settings_.target_code.c_str());
        // Answers belong to texts by index, so a different count fails the whole batch before
        // anything is cached or filled.
        if (error || results.size() != batch.size()) return false;
        for (std::size_t k = 0; k < batch.size(); ++k) {
            cache(texts[k], results[k]);
            apply_result(*batch[k], results[k]);
        }
        return true;
    }

    // Sends the sources as lines of one text and gives each line of the answer to the item at the
    // same place. Terms are tagged anew for the joined text, because the tags in tagged_ were
    // prepared for single items.
    bool send_simulated_batch(const ITEM_LIST& batch) {
        std::string joined;
        for (PRETRANSLATE_ITEM* item : batch) {
            if (!joined.empty()) joined += '\n';
            joined += item->record->source;
        }
        std::optional<mt::MT_TAGGED_TEXT> tagged;
        // When tagged_ is empty, no unit of this take was tagged and the match can be spared.
        if (!tagged_.empty()) {
            matcher_.match(joined, true);
            mt::MT_TAGGED_TEXT prepared;
            if (has_term_match(matcher_) && mt::prepare_mt_source(prepared, matcher_, joined)) tagged = std::move(prepared);
        }
        std::string result;
        const mt::MT_ERROR error = engine_.translate(result, tagged ? tagged->mt_text : joined,
                                                     settings_.source_code.c_str(), settings_.target_code.c_str());
        if (error) return false;
        if (tagged) result = mt::restore_mt_output(*tagged, result);
        std::vector<std::string> parts;
        // Empty lines count as parts: "x\ny" gives two, "x\ny\n" gives three with an empty last
        // one, which fails a batch of two.
        for (std::size_t start = 0;;) {
            const std::size_t end = result.find('\n', start);
            parts.push_back(result.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        if (parts.size() != batch.size()) {
            split_failed_ = true;
            return false;
        }
        for (std::size_t k = 0; k < batch.size(); ++k) {
            // Parts of a tagged answer are already restored, while the cache holds raw answers, so
            // they are not stored. For the same reason fill is called here and not apply_result,
            // which would restore again.
            if (!tagged) cache(batch[k]->record->source, parts[k]);
            fill(*batch[k], parts[k]);
        }
        return true;
    }

    // False when the pass must end: the third failure in a row.
    bool single_sweep(const ITEM_LIST& list, ITEM_LIST& aside) {
        for (PRETRANSLATE_ITEM* item : list) {
            pace();
            if (progress_.stop_requested()) return true;
            const std::string text(mt_text_of(*item));
            std::string result;
            const mt::MT_ERROR error =
                engine_.translate(result, text, settings_.source_code.c_str(), settings_.target_code.c_str());
            last_ = tick_source().now();
            if (error) {
                // With failures_ at 2 this is the third failure, and the items still open stay
                // unfilled. After two failed batches in the same take, the first failing single
                // request already ends the pass.
                if (failures_ >= failures_ending_the_pass - 1) return false;
                ++failures_;
                aside.push_back(item);
                continue;
            }
            // Stored raw and under the text as sent, so that apply_result can restore it for any
            // unit with that text.
            cache(text, result);
            apply_result(*item, result);
            failures_ = 0;
        }
        return true;
    }

    mt::CTranslationEngine& engine_;
    mt::CMTResultCaches* caches_;
    MT_ENGINE_STATE state_;
    const MT_PASS_SETTINGS& settings_;
    CProjectTermMatcher& matcher_;
    const CTaskProgress& progress_;
    std::map<const PRETRANSLATE_ITEM*, mt::MT_TAGGED_TEXT> tagged_;
    TICK last_ = 0;
    int failures_ = 0;
    bool batching_ = false;
    bool split_failed_ = false;
};

}  // namespace

std::int32_t mt_interval_of(const std::vector<mt::MT_ENGINE_PARAM>& params) {
    for (const mt::MT_ENGINE_PARAM& param : params) {
        if (param.name != "QPS") continue;
        const auto* qps = std::get_if<std::int32_t>(&param.value);
        if (qps == nullptr) continue;
        // 3 gives 333 ms and 100 gives 10; 0 or 101 gives 1000 and ends the search. A QPS that is
        // not an integer was passed over above.
        return *qps >= 1 && *qps <= 100 ? 1000 / *qps : 1000;
    }
    return 1000;
}

MT_ENGINE_STATE mt_engine_state(const mt::CTranslationEngine& engine, const std::vector<mt::MT_ENGINE_PARAM>& params) {
    MT_ENGINE_STATE state;
    state.interval = mt_interval_of(params);
    state.request_length = ninety_five_percent(engine.max_request_length);
    if (engine.is_batch_mode()) {
        state.batch_items = engine.max_batch_item;
        state.batch_length = ninety_five_percent(engine.max_batch_length);
        state.item_length = ninety_five_percent(engine.max_batch_item_length);
        // Without an item limit, one item may be as long as a batch, or as a request if batches
        // have no limit either: 0 with a batch length of 4750 gives 4750.
        if (state.item_length == 0) state.item_length = state.batch_length != 0 ? state.batch_length : state.request_length;
    } else {
        state.batch_items = simulated_batch_items;
        // A joined batch is one request, so the request length bounds both. If it is 0, each line
        // exceeds it, as its break counts 1, and is sent alone.
        state.item_length = state.batch_length = state.request_length;
    }
    state.single_mode = engine.single_mode_only;
    return state;
}

bool has_term_match(const CProjectTermMatcher& matcher) {
    for (const auto& [span, candidates] : matcher.best_cover) {
        for (const TERM_MATCH& candidate : *candidates) {
            // The bit that marks a term entry; a cover made of rules alone does not count.
            if ((candidate.entry->flags & 0x8000) != 0) return true;
        }
    }
    return false;
}

MT_ENGINE_OPENER manager_engine_opener(mt::CMTEngineManager& manager) {
    // Holds the manager by reference and returns a pointer to the slot's caches, so the manager
    // must outlive both the function and the pass. If settings or slot are not found, the engine
    // stays null.
    return [&manager](std::string_view name) {
        MT_PASS_ENGINE opened;
        const auto settings = manager.find_engine_settings(name);
        if (!settings) return opened;
        mt::MT_ENGINE_SLOT* slot = manager.get_engine_slot(name);
        if (slot == nullptr) return opened;
        opened.caches = &slot->caches;
        opened.params = settings->params;
        if (name == mt::local_engine_key) {
            opened.engine = manager.create_local_proxy();
        } else {
            opened.engine = manager.create_online_engine(name);
        }
        return opened;
    };
}

void run_mt_queue(CMTQueue& queue, MT_PASS_ENGINE& engine, const MT_PASS_SETTINGS& settings,
                  CProjectTermMatcher& matcher, const CTaskProgress& progress) {
    // The constructor of CMTPass dereferences the engine, so a missing one has to be caught here;
    // queued units then stay unfilled.
    if (!engine.engine) return;
    CMTPass(engine, settings, matcher, progress).run(queue);
}

}  // namespace qelt
