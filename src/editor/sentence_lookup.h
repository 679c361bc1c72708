#pragma once
// The background lookups of the unit the translator is on: terms, group data, memory matches and
// the hand-over to machine translation, on a debounced worker, numbered so that a result of an
// older unit never reaches a view. Results come back as messages posted through a sink; the
// owning window hands them to `handle_message` on its thread.

#include <any>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/thread_worker.h"
#include "base/tick_source.h"
#include "base/worker_pool.h"
#include "editor/memory_match_list.h"
#include "platform/message_sink.h"
#include "project/memory_lookup.h"
#include "project/project_group_binding.h"

namespace qelt {

// Messages of the lookups to their window (wParam as payload: the request id, u32).
inline constexpr unsigned WM_LOOKUP_RESULTS_READY = 2025;
inline constexpr unsigned WM_TERMS_READY = 2026;
inline constexpr unsigned WM_MT_REQUEST_READY = 2027;
// The worker and the tasks it waits for have become idle after a stop (payload: the stop number).
inline constexpr unsigned WM_LOOKUP_IDLE = 2028;

// What a request looks up.
inline constexpr std::uint32_t LOOKUP_TERMS = 1;
inline constexpr std::uint32_t LOOKUP_MEMORY = 2;
inline constexpr std::uint32_t LOOKUP_MACHINE = 4;
inline constexpr std::uint32_t LOOKUP_ALL = LOOKUP_TERMS | LOOKUP_MEMORY | LOOKUP_MACHINE;

// The worker's wait for newer requests, and the further wait before the memories are searched.
inline constexpr TICK LOOKUP_DELAY = 100;
inline constexpr TICK MEMORY_LOOKUP_DELAY = 100;

// Where the lookups of one unit are made: the project and its memories, or fakes in tests.
class ILookupSources {
public:
    virtual ~ILookupSources() = default;
    // Finds the terms of the text (runs on a pool thread; the owner reads the result on its own
    // thread once WM_TERMS_READY of the request has been handled).
    virtual void parse_terms(const std::string& text) = 0;
    // Asks the group server for the sentence's terms and matches, answered later with
    // WM_GROUP_TERMS_READY and WM_GROUP_TM_MATCHES_READY carrying the id; nothing without a group.
    virtual void request_group_info(std::uint32_t id, const std::string& text) = 0;
    // Starts the memory lookup of the unit and returns at once; false when there is nothing to
    // search (no data file). Matches come through `report` on the lookup's threads.
    virtual bool search_memories(std::size_t index, const MATCH_CALLBACK& report) = 0;
    // Asks the running memory lookup to stop, without waiting.
    virtual void stop_memory_search() = 0;
    // Stops the memory lookup and waits until none of its tasks runs.
    virtual void cancel_memory_search() = 0;
    virtual bool memory_search_finished() = 0;
    // The group server's matches of the text cached for the request; none without a group.
    virtual std::vector<CReferenceSentenceRecord> group_matches(const std::string& text) = 0;
};

// What the owning window does with results, on its own thread.
struct LOOKUP_RECEIVERS {
    // The match view's rows, replaced whenever the list changes (the old pointers die with it);
    // the view repaints only on `repaint_matches`.
    std::function<void(const std::vector<const CReferenceSentenceRecord*>&)> set_match_rows;
    std::function<void()> repaint_matches;
    // Matches were added: start the one-shot redraw timer (100 ms), whose expiry calls
    // `refresh_matches`, so a burst of matches costs one redraw.
    std::function<void()> start_refresh_timer;
    // The terms of the current request are known (mark them, list them).
    std::function<void()> terms_ready;
    // The text may go to machine translation and the language models.
    std::function<void(const std::string&)> machine_translation;
};

class CSentenceLookup {
public:
    CSentenceLookup(ILookupSources& sources, platform::IMessageSink& sink, LOOKUP_RECEIVERS receivers,
                    const ITickSource& ticks = tick_source(), CWorkerPool& pool = CWorkerPool::shared());
    // Abandons the lookups and joins the worker and every task; nothing is terminated.
    ~CSentenceLookup();
    CSentenceLookup(const CSentenceLookup&) = delete;
    CSentenceLookup& operator=(const CSentenceLookup&) = delete;

    // Owner's thread. The unit a match of which is its own (`data_file` null: none).
    void set_current_unit(const void* data_file, std::uint32_t record_id);
    // Starts a request and returns its id, or 0 (nothing started) when the text is blank.
    std::uint32_t start_lookup(std::string_view text, std::size_t index, std::uint32_t flags);
    // Ends the current request: its late results are dropped from now on. `then` runs on the
    // owner's thread once the worker and every task it started are idle (at once when they are),
    // so it may change what the lookups read; the owner's thread never waits for them. A lookup
    // started before `then` has run begins only after it.
    void stop_lookup(std::function<void()> then = {});
    // Ends the current request without waiting for anything.
    void abort_lookup();

    // Owner's thread: one of the messages above; false when it is not a lookup message.
    bool handle_message(unsigned message, const std::any& payload);
    // The redraw timer expired.
    void refresh_matches();
    // The auto-insert timer (every 200 ms): the text to put into an empty target, when the
    // current request's exact match is known and has not been offered yet.
    std::optional<std::string> auto_translate_tick(bool enabled, bool has_current_row, std::size_t target_length);

    // Whether the terms of the current request are known; the owner reads the parse result only then.
    bool terms_ready() const { return terms_ready_; }
    std::uint32_t current_id() const { return current_id_.load(); }
    const CMemoryMatchList& matches() const { return matches_; }
    // Cycles of the worker that did work (for the owner's counters and tests).
    std::uint64_t work_cycles() const { return worker_.work_cycles(); }

    // Memory lookup threads: one match of request `id`; dropped unless that request is still the
    // current one (a stopped lookup may report for a while after a newer one began working).
    void on_memory_match(const CReferenceSentenceRecord& match, std::uint32_t id);

private:
    struct WORK_REQUEST {
        std::string text;
        std::size_t index = 0;
        std::uint32_t flags = 0;
        std::uint32_t id = 0;
    };

    void DoWork();
    // Worker thread: waits for the previous term task unless the cycle is abandoned first.
    bool wait_for_term_task();
    void start_term_task(const WORK_REQUEST& request);
    // Worker thread, when a stop waits: makes every task idle, then tells the owner.
    void report_idle();
    void merge_results();
    void merge(std::vector<CReferenceSentenceRecord> batch);
    std::string request_text();
    void on_terms_ready(std::uint32_t id);
    // The group's terms of the request are cached: the sentence is parsed again here, once the
    // term task has given the parse up, so the terms shown include them.
    void on_group_terms_ready(std::uint32_t id);
    void on_mt_request_ready(std::uint32_t id);
    void request_machine_translation();
    void run_stop_continuations(std::uint64_t stop_number);
    void post(unsigned message, std::uint32_t id);

    ILookupSources& sources_;
    platform::IMessageSink& sink_;
    const LOOKUP_RECEIVERS receivers_;
    CWorkerPool& pool_;

    // Request fields and the result queue, shared with the worker and the lookup threads.
    std::mutex lock_;
    WORK_REQUEST request_;
    std::uint32_t next_id_ = 0;
    std::vector<CReferenceSentenceRecord> result_queue_;
    bool results_posted_ = false;  // a WM_LOOKUP_RESULTS_READY waits in the owner's queue
    std::atomic<std::uint32_t> current_id_ = 0;
    std::atomic<std::uint32_t> working_id_ = 0;
    std::string mt_text_;  // the text of the working request, for machine translation

    // Worker thread and its term task.
    std::future<void> term_task_;
    std::atomic<int> term_tasks_running_ = 0;
    std::atomic<std::uint64_t> stops_requested_ = 0;
    std::atomic<std::uint64_t> stops_reported_ = 0;

    // Owner's thread only.
    CMemoryMatchList matches_;
    bool terms_ready_ = false;
    bool mt_pending_ = false;
    bool group_terms_pending_ = false;  // the group's terms came before the term task reported
    bool refresh_pending_ = false;
    std::uint32_t auto_seen_id_ = 0;
    bool auto_handled_ = true;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> stop_continuations_;
    bool request_deferred_ = false;  // a request waits for the stop continuations

    CThreadWorker worker_;  // last: its thread starts once everything it uses exists
};

}  // namespace qelt
