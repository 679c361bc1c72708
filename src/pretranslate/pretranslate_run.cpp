/*
 * Fills the untranslated units of one file in a fixed order: dictionaries, exact and similar
 * memory matches, then the engine. Dictionaries are applied on the calling thread; memory lookups
 * run as pool tasks, which push the units they could not fill to a queue read by the
 * machine-translation thread. A unit's done flag is stored after its text and tells other threads
 * that it is finished. run waits for the tasks before closing the queue and for the thread before
 * storing pairs, so the closing steps have the records to themselves.
 */
#include "pretranslate/pretranslate_run.h"

#include <future>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "base/task_runner.h"
#include "pretranslate/similar_replacement.h"
#include "project/data_file.h"
#include "project/language_variables.h"
#include "project/project_file.h"
#include "text/language_support.h"
#include "textcore/translation_notes.h"

namespace qelt {
namespace {

constexpr std::uint16_t ENTRY_TERM = 0x8000;
constexpr std::uint16_t ENTRY_RULE = 0x0C00;

void sleep_milliseconds(TICK milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// The translation of a whole-sentence entry chosen from the candidates in the matcher's order.
struct DICTIONARY_CHOICE {
    std::string translation;
    std::uint16_t kind = 0;
    bool conflict = false;
};

// Takes the first usable candidate and reads on only to see whether another disagrees. Terms "A",
// "A", "B" give "A" with conflict set at "B"; a term "A" followed by a rule "B" gives "A" without
// conflict.
std::optional<DICTIONARY_CHOICE> choose_entry(const std::vector<TERM_MATCH>& candidates, bool use_terms,
                                              bool use_rules) {
    std::optional<DICTIONARY_CHOICE> best;
    for (const TERM_MATCH& candidate : candidates) {
        const std::uint16_t flags = candidate.entry->flags;
        const bool term = (flags & ENTRY_TERM) != 0;
        if (!(use_terms && term) && !(use_rules && (flags & ENTRY_RULE) != 0)) continue;
        std::string translation = strip_translation_notes(candidate.entry->translation_text());
        // An entry that holds nothing but notes offers no translation and cannot cause a conflict
        // either.
        if (translation.empty()) continue;
        if (!best) {
            best = DICTIONARY_CHOICE{std::move(translation), flags, false};
            continue;
        }
        const bool best_term = (best->kind & ENTRY_TERM) != 0;
        if (translation == best->translation) {
            // A term that agrees with a chosen rule turns the choice into a term, which changes
            // the unit's note and which later candidates count as rivals.
            if (term) best->kind = flags;
            continue;
        }
        // A rule that differs from a chosen term is a generic rendering, not a rival: the term stays.
        if (term == best_term) {
            best->conflict = true;
            break;
        }
    }
    return best;
}

}  // namespace

const CLanguageSupport& source_language_support_of(const CProjectFile& project) {
    return project.source_language_support != nullptr ? *project.source_language_support
                                                       : *get_language_support(project.source_language);
}

// use_similar_match is left out because similar matches are tried only after an exact search has
// failed; alone it would do nothing.
bool has_pretranslate_option(const PRETRANSLATE_OPTIONS& options) {
    return options.use_terms || options.use_rules || options.use_exact_match || options.use_mt;
}

std::vector<std::size_t> untranslated_units(const CDataFile& file) {
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < file.records.size(); ++i) {
        const CTranslationRecord& record = file.records[i];
        // A unit translated by its own source keeps an empty target and shows it only by the flag,
        // as apply_dictionary leaves it.
        if (record.target.empty() && record.target_tags.empty() && (record.flags & RECORD_TARGET_IS_SOURCE) == 0) {
            positions.push_back(i);
        }
    }
    return positions;
}

// Keeps the options by reference and clears use_server_terms in them when server terms cannot be
// used, so the caller's copy changes too.
CPretranslateRun::CPretranslateRun(CProjectFile& project, CDataFile& file, const CProjectTermMatcher& panel_matcher,
                                   PRETRANSLATE_OPTIONS& options, PRETRANSLATE_SERVICES services)
    : project_(project),
      file_(file),
      options_(options),
      services_(std::move(services)),
      term_matcher_(source_language_support_of(project)) {
    if (!services_.sleep) services_.sleep = sleep_milliseconds;
    term_matcher_.term_source = panel_matcher.term_source;
    if (options_.use_terms) {
        term_matcher_.copy_dictionary_list(panel_matcher);
        // use_server_terms stays set only with a connected group, which is why apply_dictionary
        // uses services_.group without a test.
        if (options_.use_server_terms && services_.group != nullptr && services_.group->is_connected()) {
            term_matcher_.dictionaries.push_back(&server_terms_);
        } else {
            options_.use_server_terms = 0;
        }
    } else {
        options_.use_server_terms = 0;
    }
    // Like the pointer to server_terms_, this one leads into the object itself, so a run must not
    // be copied or moved.
    if (options_.use_rules) term_matcher_.dictionaries.push_back(&term_matcher_.own_dictionary);
    for (const std::size_t position : untranslated_units(file)) {
        // The queue, the tasks and the machine-translation pass keep addresses of these items, and
        // item.record points into file.records; both containers must stay as they are during the
        // run.
        PRETRANSLATE_ITEM& item = items_.emplace_back();
        item.position = position;
        item.record = &file.records[position];
    }
}

void CPretranslateRun::count_filled(CTaskProgress& progress) {
    // fetch_add returns the count before the addition, so the first filled unit reports 1.
    progress.set_position(filled_.fetch_add(1, std::memory_order_acq_rel) + 1);
}

void CPretranslateRun::mark_done(PRETRANSLATE_ITEM& item, CTaskProgress& progress) {
    item.done.store(true, std::memory_order_release);
    count_filled(progress);
}

void CPretranslateRun::run(CTaskProgress& progress) {
    progress.set_total(items_.size());
    if (options_.use_terms || options_.use_rules) apply_dictionaries(progress);
    // A stop seen here skips the closing steps; one that comes later still goes through them.
    if (progress.stop_requested()) return;
    std::thread mt_thread;
    // Started after the dictionaries, because both use term_matcher_, and before the memory tasks,
    // so that units can be sent while others are still being looked up.
    if (options_.use_mt) mt_thread = std::thread([this, &progress] { run_mt_thread(progress); });
    if (options_.use_exact_match) {
        // The temporary snapshot lives until the call returns, and the call waits for its tasks,
        // so the reference they hold stays valid.
        run_memory_tasks(progress, snapshot_units(file_));
    } else if (options_.use_mt) {
        std::vector<PRETRANSLATE_ITEM*> open;
        for (PRETRANSLATE_ITEM& item : items_) {
            if (!item.done.load(std::memory_order_acquire)) open.push_back(&item);
        }
        mt_queue_.push(open);
    }
    // Comes after the last push. Without it the thread would go on waiting for units and the join
    // would not return unless a stop was requested.
    mt_queue_.close();
    if (mt_thread.joinable()) mt_thread.join();
    store_pairs();
    // Runs after store_pairs, which therefore gets the targets without the joining space.
    add_sentence_end_spaces();
}

void CPretranslateRun::apply_dictionaries(CTaskProgress& progress) {
    for (PRETRANSLATE_ITEM& item : items_) {
        apply_dictionary(item);
        // Relaxed order is enough, as this run has started no other thread yet.
        if (item.done.load(std::memory_order_relaxed)) count_filled(progress);
    }
}

void CPretranslateRun::apply_dictionary(PRETRANSLATE_ITEM& item) {
    CTranslationRecord& unit = *item.record;
    // The sentence's server terms must be collected before match looks them up. One failed request
    // turns the server off for the remaining units.
    if (options_.use_server_terms && !services_.group->collect_sentence_terms(server_terms_, unit.source)) {
        options_.use_server_terms = 0;
    }
    term_matcher_.match(unit.source, false);
    // With no codes, size() - 1 below would wrap around.
    if (term_matcher_.codes.empty()) return;
    // Spans include both ends, so a sentence of four codes is looked up as {0, 3}; a match of only
    // a part of it is not used here.
    const auto whole = term_matcher_.matches.find({0, term_matcher_.codes.size() - 1});
    if (whole == term_matcher_.matches.end()) return;
    const std::optional<DICTIONARY_CHOICE> choice = choose_entry(whole->second, options_.use_terms, options_.use_rules);
    if (!choice) return;
    if (choice->translation == unit.source) {
        unit.flags |= RECORD_TARGET_IS_SOURCE;
    } else {
        unit.target = choice->translation;
    }
    unit.note = (choice->kind & ENTRY_TERM) != 0 ? "TERM" : "RULE";
    if (choice->conflict) unit.note += '+';
    item.done.store(true, std::memory_order_release);
}

void CPretranslateRun::run_memory_tasks(CTaskProgress& progress, const std::vector<UNIT_SNAPSHOT>& snapshot) {
    std::vector<std::future<void>> tasks;
    for (PRETRANSLATE_ITEM& item : items_) {
        if (item.done.load(std::memory_order_acquire)) continue;
        // services_.pool must be set when exact matching is on. The tasks hold references to the
        // item, the progress and the snapshot, so all must be waited for before returning.
        tasks.push_back(services_.pool->submit([this, &item, &progress, &snapshot] {
            pretranslate_unit(item, progress, snapshot);
        }));
    }
    for (std::future<void>& task : tasks) task.get();
}

// A step returns true once it has filled the unit, but false may also mean that it was stopped, so
// the stop is asked for again before the next step. A unit given up this way stays open.
void CPretranslateRun::pretranslate_unit(PRETRANSLATE_ITEM& item, CTaskProgress& progress,
                                         const std::vector<UNIT_SNAPSHOT>& snapshot) {
    if (progress.stop_requested()) return;
    if (find_exact_match(item, progress, snapshot)) return;
    if (options_.use_similar_match && !progress.stop_requested() && find_similar_match(item, progress)) return;
    if (options_.use_mt && !progress.stop_requested()) mt_queue_.push({&item});
}

bool CPretranslateRun::find_exact_match(PRETRANSLATE_ITEM& item, CTaskProgress& progress,
                                        const std::vector<UNIT_SNAPSHOT>& snapshot) {
    EXACT_MATCH best;
    // Searches with the snapshot made before the tasks began, since other tasks may be writing
    // their units by now.
    if (CExactMatchSearch(project_, file_, snapshot).find(item.position, progress, best)) {
        CTranslationRecord& unit = *item.record;
        unit.target = std::move(best.text);
        unit.target_tags = std::move(best.tags);
        unit.note = best.plus ? "TM+" : "TM";
        mark_done(item, progress);
        return true;
    }
    if (progress.stop_requested() || !find_group_match(item)) return false;
    mark_done(item, progress);
    return true;
}

bool CPretranslateRun::find_group_match(PRETRANSLATE_ITEM& item) {
    // Guards both the server request and use_server_tm, which all tasks share. After one failed
    // request, tasks waiting here find the option cleared and return at once.
    const std::lock_guard lock(server_lock_);
    if (!options_.use_server_tm || services_.group == nullptr) return false;
    GROUP_TM_MATCH match = services_.group->find_exact_tm_match(item.record->source);
    if (!match.success) {
        options_.use_server_tm = 0;
        return false;
    }
    // Another kind is a valid answer without a usable match, so the server stays in use for the
    // next units.
    if (match.kind != 1 && match.kind != 2) return false;
    item.record->target = std::move(match.translation);
    item.record->note = match.kind == 1 ? "GTM" : "GTM+";
    return true;
}

bool CPretranslateRun::find_similar_match(PRETRANSLATE_ITEM& item, CTaskProgress& progress) {
    std::string output;
    if (!find_similar_translation(project_, item.record->source, progress, output)) return false;
    item.record->target = std::move(output);
    item.record->note = "TM*";
    mark_done(item, progress);
    return true;
}

void CPretranslateRun::run_mt_thread(CTaskProgress& progress) {
    if (!services_.open_engine) return;
    // Opened on this thread, so a slow start of the engine does not hold up the memory tasks.
    MT_PASS_ENGINE engine = services_.open_engine(options_.engine_name);
    MT_PASS_SETTINGS settings;
    settings.source_code = get_mt_source_language_code(project_);
    settings.target_code = get_mt_target_language_code(project_);
    settings.simulated_batch = options_.simulated_batch != 0;
    settings.term_replacement = options_.term_replacement != 0;
    settings.origin = "MT:" + options_.engine_title;
    settings.sleep = services_.sleep;
    settings.filled = [this, &progress] { count_filled(progress); };
    // The pass refers to the local engine and settings, which is sound because this call returns
    // only when the pass has ended.
    run_mt_queue(mt_queue_, engine, settings, term_matcher_, progress);
}

void CPretranslateRun::store_pairs() {
    // Exclusive, because the memory is changed here; one lock covers all pairs.
    const std::unique_lock lock(project_.memories_mutex);
    for (const PRETRANSLATE_ITEM& item : items_) {
        file_.memory.add_record(item.record->id, item.record->source, item.record->target, "");
    }
}

void CPretranslateRun::add_sentence_end_spaces() {
    for (PRETRANSLATE_ITEM& item : items_) {
        // Only units filled by this run may get a space; those left open are passed over.
        if (!item.done.load(std::memory_order_acquire)) continue;
        CRecordString& target = item.record->target;
        if (file_.can_join_next_sentence(project_, target, static_cast<int>(item.position))) target += ' ';
    }
}

}  // namespace qelt
