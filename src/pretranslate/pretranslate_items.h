#pragma once
// What the passes of one pre-translation run share: its options, its work items and the queue
// that hands units from the memory tasks to the machine-translation thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "project/translation_record.h"

namespace qelt {

// The options dialog's answer; every run starts from these defaults.
struct PRETRANSLATE_OPTIONS {
    std::uint8_t use_terms = 1;
    std::uint8_t use_rules = 1;
    std::uint8_t use_exact_match = 1;
    std::uint8_t use_similar_match = 1;
    std::uint8_t use_mt = 0;
    std::uint8_t simulated_batch = 0;
    std::uint8_t term_replacement = 0;
    std::uint8_t use_server_tm = 0;
    std::uint8_t use_server_terms = 0;
    std::string engine_name;   // key of the chosen engine
    std::string engine_title;  // its shown name, in the origin "MT:" + title
};

// One untranslated unit. `done` is set once, by the pass that filled the unit, after it wrote
// the unit; the progress reader and the other passes read it from other threads.
struct PRETRANSLATE_ITEM {
    std::uint64_t position = 0;
    CTranslationRecord* record = nullptr;
    std::atomic<bool> done = false;
};

// Units waiting for machine translation. Waking is an auto-reset event: one wait consumes it.
class CMTQueue {
public:
    // Appends the items and wakes the thread when there were any.
    void push(const std::vector<PRETRANSLATE_ITEM*>& items);
    // No more items will come; wakes the thread.
    void close();
    // Waits at most the time for a wake-up; true when woken.
    bool wait(std::chrono::milliseconds timeout);
    // Takes every queued item.
    std::vector<PRETRANSLATE_ITEM*> take();
    bool is_closed() const;

private:
    mutable std::mutex lock_;
    std::condition_variable woken_;
    bool signalled_ = false;
    bool closed_ = false;
    std::vector<PRETRANSLATE_ITEM*> items_;
};

}  // namespace qelt
