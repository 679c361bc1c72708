/*
 * Looks up one sentence at a time in the background and brings the results to the owner's thread.
 * start_lookup numbers a request and wakes the worker, whose DoWork has the terms parsed on a pool
 * thread, asks the group, searches the memories and announces the text for machine translation.
 * Answers return as posted messages through handle_message, and current_id_ tells a current answer
 * from an outdated one. Memory matches pass through a queue guarded by lock_. A stop may leave a
 * continuation that runs when the background work is idle, and a request made before then is held
 * back until it has run.
 */
#include "editor/sentence_lookup.h"

#include <chrono>

#include "project/data_file.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"

namespace qelt {

namespace {

// How often a wait for the term task looks whether the cycle was abandoned meanwhile.
constexpr auto term_task_poll = std::chrono::milliseconds(10);

// any_cast wants the exact type, so a sender must post the very type read here. An empty or
// different payload reads as 0, which the handlers of request ids take as no request.
template <typename Value>
Value payload_value(const std::any& payload) {
    const Value* value = std::any_cast<Value>(&payload);
    return value ? *value : Value{};
}

// A match from a data file without a note is labelled with the file's name.
void label_with_file_name(CReferenceSentenceRecord& match) {
    if (!match.note.empty() || match.store == nullptr || match.store->kind != STORE_FILE_MEMORY ||
        match.store->store == nullptr)
        return;
    // static_cast checks nothing; the test for STORE_FILE_MEMORY above is what makes this cast
    // valid.
    match.note = wide_to_utf8(static_cast<const CDataFile*>(match.store->store)->name);
}

}  // namespace

CSentenceLookup::CSentenceLookup(ILookupSources& sources, platform::IMessageSink& sink, LOOKUP_RECEIVERS receivers,
                                 const ITickSource& ticks, CWorkerPool& pool)
    : sources_(sources),
      sink_(sink),
      receivers_(std::move(receivers)),
      pool_(pool),
      worker_(LOOKUP_DELAY, [this] { DoWork(); }, [this] { report_idle(); }, ticks) {}

CSentenceLookup::~CSentenceLookup() {
    current_id_ = 0;
    sources_.stop_memory_search();
    // The worker is joined before the search is cancelled and the term task awaited, because a
    // cycle still under way could start either. The term task uses members of this object and so
    // must end before they go.
    worker_.stop();
    sources_.cancel_memory_search();
    if (term_task_.valid())
        term_task_.wait();
}

void CSentenceLookup::set_current_unit(const void* data_file, std::uint32_t record_id) {
    matches_.set_current_unit(data_file, record_id);
}

std::uint32_t CSentenceLookup::start_lookup(std::string_view text, std::size_t index, std::uint32_t flags) {
    terms_ready_ = false;
    mt_pending_ = false;
    group_terms_pending_ = false;
    if (!matches_.rows().empty()) {
        matches_.clear();
        // The rows point into the list just cleared, so the view gets the empty set before it can
        // paint again.
        if (receivers_.set_match_rows)
            receivers_.set_match_rows(matches_.rows());
        if (receivers_.repaint_matches)
            receivers_.repaint_matches();
    }
    const std::string_view trimmed = trim_spaces(text);
    if (trimmed.empty())
        return 0;
    std::uint32_t id = 0;
    {
        std::lock_guard lock(lock_);
        matches_.clear();
        result_queue_.clear();
        if (next_id_ == 0)
            next_id_ = 1;
        // Number 4294967295 is followed by 1, because the wrap to 0 is caught right after the
        // increment.
        id = next_id_++;
        if (next_id_ == 0)  // the count wrapped: 0 means no request
            next_id_ = 1;
        request_ = {std::string(trimmed), index, flags, id};
        // Set under the same lock that emptied the queue; on_memory_match relies on this when it
        // checks the id a second time.
        current_id_ = id;
    }
    // A stop that waits to go on must find the worker standing still, so a request made meanwhile
    // reaches the worker only after the stop's continuations have run.
    request_deferred_ = !stop_continuations_.empty();
    if (!request_deferred_)
        worker_.request();
    return id;
}

void CSentenceLookup::stop_lookup(std::function<void()> then) {
    current_id_ = 0;
    {
        std::lock_guard lock(lock_);
        // A cycle that reads the request after this finds id 0 and ends without starting a lookup.
        request_.id = 0;
    }
    sources_.stop_memory_search();
    worker_.retrigger();
    terms_ready_ = false;
    mt_pending_ = false;
    group_terms_pending_ = false;
    if (!then)
        return;
    // An idle worker is not enough, since the term task and the memory search run on other
    // threads. When all three are at rest, the continuation runs before this call returns.
    if (worker_.is_idle() && term_tasks_running_ == 0 && sources_.memory_search_finished()) {
        then();
        return;
    }
    // Stops are numbered upwards, so one idle report can settle its own stop and those before it.
    const std::uint64_t number = ++stops_requested_;
    stop_continuations_.emplace_back(number, std::move(then));
    worker_.report_when_idle();
}

void CSentenceLookup::abort_lookup() {
    current_id_ = 0;
    sources_.stop_memory_search();
    worker_.retrigger();
    std::lock_guard lock(lock_);
    request_.id = 0;
    if (++next_id_ == 0)
        next_id_ = 1;
}

void CSentenceLookup::DoWork() {
    // The last term task must be over first, or two tasks could run parse_terms at the same time.
    if (!wait_for_term_task())
        return;
    WORK_REQUEST request;
    {
        std::lock_guard lock(lock_);
        request = request_;
        // Tells auto_translate_tick that the worker has taken this request up.
        working_id_ = request.id;
    }
    if (request.id == 0)
        return;
    if ((request.flags & LOOKUP_TERMS) && !worker_.abandoned())
        start_term_task(request);
    if ((request.flags & (LOOKUP_TERMS | LOOKUP_MEMORY)) && !worker_.abandoned())
        sources_.request_group_info(request.id, request.text);
    // The limit is 100 + 100 = 200 ms, so a translator moving quickly through the rows does not
    // set off a memory search for each of them.
    if ((request.flags & LOOKUP_MEMORY) && worker_.wait_after_request(LOOKUP_DELAY + MEMORY_LOOKUP_DELAY))
        sources_.search_memories(request.index, [this, id = request.id](const CReferenceSentenceRecord& match) {
            on_memory_match(match, id);
        });
    if ((request.flags & LOOKUP_MACHINE) && !worker_.abandoned()) {
        {
            std::lock_guard lock(lock_);
            // Stored before the message is posted, so the owner finds the text when it handles it.
            mt_text_ = request.text;
        }
        post(WM_MT_REQUEST_READY, request.id);
    }
}

bool CSentenceLookup::wait_for_term_task() {
    if (!term_task_.valid())
        return true;
    while (term_task_.wait_for(term_task_poll) != std::future_status::ready) {
        // An abandoned cycle leaves the future in place, and the next cycle waits for the same
        // task again.
        if (worker_.abandoned())
            return false;
    }
    // get also empties the future, so a later cycle does not wait for a finished task. An
    // exception thrown by the task would surface here.
    term_task_.get();
    return true;
}

void CSentenceLookup::start_term_task(const WORK_REQUEST& request) {
    // Counted before the task is submitted, so stop_lookup cannot see 0 while a task is queued.
    // The count drops as the task's last step, after parsing and posting.
    ++term_tasks_running_;
    term_task_ = pool_.submit([this, text = request.text, id = request.id] {
        sources_.parse_terms(text);
        if (current_id_ == id)
            post(WM_TERMS_READY, id);
        --term_tasks_running_;
    });
}

void CSentenceLookup::report_idle() {
    // Read before the waits below: a stop that arrives during them has a higher number and is not
    // taken as settled by this report.
    const std::uint64_t number = stops_requested_;
    sources_.cancel_memory_search();
    if (term_task_.valid())
        term_task_.wait();
    sink_.post(WM_LOOKUP_IDLE, number);
}

void CSentenceLookup::on_memory_match(const CReferenceSentenceRecord& match, std::uint32_t id) {
    if (current_id_ != id)
        return;
    bool post_now = false;
    {
        std::lock_guard lock(lock_);
        // Checked again under the lock, so a new request's emptied queue never takes an old match.
        if (current_id_ != id)
            return;
        label_with_file_name(result_queue_.emplace_back(match));
        // One message serves a whole batch: if three matches arrive before the owner empties the
        // queue, only the first one posts.
        post_now = !results_posted_;
        results_posted_ = true;
    }
    if (post_now)
        post(WM_LOOKUP_RESULTS_READY, 0);
}

bool CSentenceLookup::handle_message(unsigned message, const std::any& payload) {
    switch (message) {
    case WM_LOOKUP_RESULTS_READY: merge_results(); return true;
    case WM_TERMS_READY: on_terms_ready(payload_value<std::uint32_t>(payload)); return true;
    case WM_MT_REQUEST_READY: on_mt_request_ready(payload_value<std::uint32_t>(payload)); return true;
    case WM_LOOKUP_IDLE: run_stop_continuations(payload_value<std::uint64_t>(payload)); return true;
    case WM_GROUP_TERMS_READY: on_group_terms_ready(payload_value<std::uint32_t>(payload)); return true;
    case WM_GROUP_TM_MATCHES_READY:
        // The test against 0 matters after a stop, when current_id_ is 0 and would equal an
        // unreadable payload.
        if (payload_value<std::uint32_t>(payload) == current_id_ && current_id_ != 0)
            merge(sources_.group_matches(request_text()));
        return true;
    default: return false;
    }
}

void CSentenceLookup::merge_results() {
    std::vector<CReferenceSentenceRecord> batch;
    {
        std::lock_guard lock(lock_);
        // Emptying the queue and clearing the flag happen under one lock, so a match that comes
        // later posts a message of its own.
        batch.swap(result_queue_);
        results_posted_ = false;
    }
    merge(std::move(batch));
}

void CSentenceLookup::merge(std::vector<CReferenceSentenceRecord> batch) {
    if (!matches_.add(batch))
        return;
    if (receivers_.set_match_rows)
        receivers_.set_match_rows(matches_.rows());
    // Batches that arrive while the timer runs share its redraw, and refresh_matches then allows a
    // new one.
    if (!refresh_pending_) {
        refresh_pending_ = true;
        if (receivers_.start_refresh_timer)
            receivers_.start_refresh_timer();
    }
    // A new match may be the exact one, so the next tick looks at the list again even if it had
    // settled the request before.
    auto_handled_ = false;
}

void CSentenceLookup::refresh_matches() {
    refresh_pending_ = false;
    if (receivers_.repaint_matches)
        receivers_.repaint_matches();
}

std::string CSentenceLookup::request_text() {
    std::lock_guard lock(lock_);
    return request_.text;
}

void CSentenceLookup::on_terms_ready(std::uint32_t id) {
    if (id == 0 || id != current_id_)
        return;
    // The term task may have parsed before the group's terms were cached.
    if (group_terms_pending_) {
        group_terms_pending_ = false;
        sources_.parse_terms(request_text());
    }
    terms_ready_ = true;
    if (receivers_.terms_ready)
        receivers_.terms_ready();
    // The worker can announce the text before the pool has finished the terms; the hand-over
    // waited for them and is made now.
    if (mt_pending_) {
        mt_pending_ = false;
        request_machine_translation();
    }
}

void CSentenceLookup::on_group_terms_ready(std::uint32_t id) {
    if (id == 0 || id != current_id_)
        return;
    // Until the term task has reported, the parse is its own; it takes the group terms then.
    if (!terms_ready_) {
        group_terms_pending_ = true;
        return;
    }
    sources_.parse_terms(request_text());
    if (receivers_.terms_ready)
        receivers_.terms_ready();
}

void CSentenceLookup::on_mt_request_ready(std::uint32_t id) {
    if (id == 0 || id != current_id_)
        return;
    if (terms_ready_)
        request_machine_translation();
    else
        mt_pending_ = true;
}

void CSentenceLookup::request_machine_translation() {
    std::string text;
    {
        std::lock_guard lock(lock_);
        text = mt_text_;
    }
    // Called with the lock released, since the receiver may start another lookup, which takes the
    // same mutex.
    if (receivers_.machine_translation)
        receivers_.machine_translation(text);
}

std::optional<std::string> CSentenceLookup::auto_translate_tick(bool enabled, bool has_current_row,
                                                                std::size_t target_length) {
    const std::uint32_t current = current_id_;
    if (current == 0) {
        auto_seen_id_ = 0;
        return std::nullopt;
    }
    if (working_id_ != current)
        return std::nullopt;
    if (auto_seen_id_ != current) {
        // A request is acted on only when two ticks in a row have seen it.
        auto_seen_id_ = current;
        auto_handled_ = false;
        return std::nullopt;
    }
    if (auto_handled_)
        return std::nullopt;
    std::optional<std::string> text;
    if (enabled && has_current_row && target_length == 0) {
        // Returns without marking the request as handled, so the next tick asks again until the
        // search has finished.
        if (!sources_.memory_search_finished())
            return std::nullopt;
        const CReferenceSentenceRecord* best = matches_.best();
        // Only a full match is offered: a similarity of 0.99 gives no text.
        if (best != nullptr && best->similarity >= 1.0)
            text = best->target;
    }
    auto_handled_ = true;
    return text;
}

void CSentenceLookup::run_stop_continuations(std::uint64_t stop_number) {
    std::vector<std::function<void()>> due;
    auto kept = stop_continuations_.begin();
    for (auto& [number, then] : stop_continuations_) {
        // If stops 1, 2 and 3 wait and the report carries 2, the first two are due and the third
        // moves to the front of the list.
        if (number <= stop_number)
            due.push_back(std::move(then));
        else
            *kept++ = {number, std::move(then)};
    }
    stop_continuations_.erase(kept, stop_continuations_.end());
    // Run from a separate list after the erase, because a continuation may itself start or stop a
    // lookup and so read or extend stop_continuations_.
    for (auto& then : due)
        then();
    if (request_deferred_ && stop_continuations_.empty()) {
        request_deferred_ = false;
        // The held-back request may have been stopped or aborted meanwhile, and then there is
        // nothing to start.
        if (current_id_ != 0)
            worker_.request();
    }
}

void CSentenceLookup::post(unsigned message, std::uint32_t id) { sink_.post(message, id); }

}  // namespace qelt
