#pragma once
// One pre-translation run over the untranslated units of a data file: whole-sentence terms and
// rules, then per unit on the worker pool exact memory matches, similar-sentence replacement and
// the machine-translation queue; at the end the file's pairs go into its memory and sentences
// that continue a paragraph get their trailing space. Each filled unit records its origin.

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/tick_source.h"
#include "base/worker_pool.h"
#include "pretranslate/exact_match.h"
#include "pretranslate/mt_pass.h"
#include "pretranslate/pretranslate_items.h"
#include "project/dictionary_database.h"
#include "project/project_term_matcher.h"

namespace qelt {

class CDataFile;
class CLanguageSupport;
class CProjectFile;
class CTaskProgress;

inline constexpr const char* PRETRANSLATE_CAPTION = "预翻译";
inline constexpr const char* NO_PRETRANSLATE_OPTION = "没有可用的预翻译选项。";

// An exact match in the group memory: none usable, exactly one, or several.
struct GROUP_TM_MATCH {
    bool success = false;  // false when not connected or the request failed
    int kind = 0;          // 0 none, 1 one match, 2 several
    std::string translation;
};

// What pre-translation asks of the project's group client.
class IPretranslateGroupClient {
public:
    virtual ~IPretranslateGroupClient() = default;
    virtual bool is_connected() = 0;
    // Adds the group terms that occur in the sentence to the dictionary; false when the request failed.
    virtual bool collect_sentence_terms(CDynamicDictionaryDatabase& terms, std::string_view sentence) = 0;
    virtual GROUP_TM_MATCH find_exact_tm_match(std::string_view sentence) = 0;
};

struct PRETRANSLATE_SERVICES {
    IPretranslateGroupClient* group = nullptr;  // none while the project is bound to no group
    MT_ENGINE_OPENER open_engine;
    CWorkerPool* pool = &CWorkerPool::shared();
    std::function<void(TICK)> sleep;  // the machine-translation pace; a real sleep when empty
};

// The project's own support of its source language, else the shared one of the language.
const CLanguageSupport& source_language_support_of(const CProjectFile& project);

// Whether the options leave anything to do; the options dialog refuses them otherwise.
bool has_pretranslate_option(const PRETRANSLATE_OPTIONS& options);

// Positions of the units without target, target tags or the same-as-source flag.
std::vector<std::size_t> untranslated_units(const CDataFile& file);

class CPretranslateRun {
public:
    // The panel matcher gives the term bases and the rule callback; the options may lose their
    // group switches when the group does not answer.
    CPretranslateRun(CProjectFile& project, CDataFile& file, const CProjectTermMatcher& panel_matcher,
                     PRETRANSLATE_OPTIONS& options, PRETRANSLATE_SERVICES services);
    CPretranslateRun(const CPretranslateRun&) = delete;
    CPretranslateRun& operator=(const CPretranslateRun&) = delete;

    // The task: the passes, then storing and sentence-end spaces (not after a stop during the
    // dictionary pass). Progress counts the filled units out of the items.
    void run(CTaskProgress& progress);

    std::size_t item_count() const { return items_.size(); }
    std::size_t done_count() const { return filled_.load(std::memory_order_acquire); }

private:
    void apply_dictionaries(CTaskProgress& progress);
    void apply_dictionary(PRETRANSLATE_ITEM& item);
    void run_memory_tasks(CTaskProgress& progress, const std::vector<UNIT_SNAPSHOT>& snapshot);
    void pretranslate_unit(PRETRANSLATE_ITEM& item, CTaskProgress& progress, const std::vector<UNIT_SNAPSHOT>& snapshot);
    bool find_exact_match(PRETRANSLATE_ITEM& item, CTaskProgress& progress, const std::vector<UNIT_SNAPSHOT>& snapshot);
    bool find_group_match(PRETRANSLATE_ITEM& item);
    bool find_similar_match(PRETRANSLATE_ITEM& item, CTaskProgress& progress);
    void run_mt_thread(CTaskProgress& progress);
    void store_pairs();
    void add_sentence_end_spaces();
    void mark_done(PRETRANSLATE_ITEM& item, CTaskProgress& progress);
    // Counts one more filled unit and shows the count.
    void count_filled(CTaskProgress& progress);

    CProjectFile& project_;
    CDataFile& file_;
    PRETRANSLATE_OPTIONS& options_;
    PRETRANSLATE_SERVICES services_;
    CProjectTermMatcher term_matcher_;
    CDynamicDictionaryDatabase server_terms_;
    std::deque<PRETRANSLATE_ITEM> items_;  // a deque: the items hold atomics and never move
    // The items whose done flag is set: counted as each is filled, since a walk over every item
    // after each one made a large file's run quadratic.
    std::atomic<std::size_t> filled_ = 0;
    std::mutex server_lock_;
    CMTQueue mt_queue_;
};

}  // namespace qelt
