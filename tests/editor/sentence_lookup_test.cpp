/*
 * Plays the window's part for a sentence lookup, so that timing, message order and lookup answers
 * are under the test's control. The harness starts lookups on a manual clock, takes the posted
 * messages from a queue and hands them to the lookup on the test's thread, and its receivers
 * record what would reach the views. Table-driven sources answer the requests, and a gate can hold
 * a term parse in the middle of its work. Tests advance the clock first and then wait for a
 * message with the request's id. The last two tests check the match list itself: its order, its
 * duplicates and its texts.
 */
#include "editor/sentence_lookup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "project/data_file.h"

namespace qelt {
namespace {

// Lookup sources that answer from tables; the term parse can be held at a gate.
class CFakeSources final : public ILookupSources {
public:
    // The text is recorded after the gate has let the call through, so `parsed` lists finished
    // parses and leaves out one that is still held.
    void parse_terms(const std::string& text) override {
        std::unique_lock lock(mutex_);
        // Waiting releases the mutex, so the test can still read the records and open the gate
        // while a parse is held here.
        gate_changed_.wait(lock, [this] { return gate_open_; });
        parsed.push_back(text);
    }
    void request_group_info(std::uint32_t id, const std::string& text) override {
        std::lock_guard lock(mutex_);
        if (group_connected)
            group_requests.emplace_back(id, text);
    }
    // Returns false without a data file and records nothing then. Otherwise it notes the index,
    // keeps the callback for later use and reports the table's matches before it returns; an index
    // without a table reports none.
    bool search_memories(std::size_t index, const MATCH_CALLBACK& report) override {
        {
            std::lock_guard lock(mutex_);
            if (!has_data_file)
                return false;
            searched.push_back(index);
            reports[index] = report;
        }
        // The mutex is released before the callbacks run. It is not recursive, so a callback that
        // led back into a locking method of this class would deadlock under it.
        for (const CReferenceSentenceRecord& match : memory[index])
            report(match);
        return true;
    }
    void stop_memory_search() override { ++stops; }
    void cancel_memory_search() override { ++cancels; }
    bool memory_search_finished() override { return memory_finished; }
    std::vector<CReferenceSentenceRecord> group_matches(const std::string&) override { return group_cache; }

    // No notification is needed here: closing the gate gives a waiting parse nothing to go on
    // with.
    void close_gate() {
        std::lock_guard lock(mutex_);
        gate_open_ = false;
    }
    void open_gate() {
        {
            // The flag changes under the mutex, so a parse cannot miss the change between testing
            // the flag and going to sleep.
            std::lock_guard lock(mutex_);
            gate_open_ = true;
        }
        gate_changed_.notify_all();
    }
    // Copies a member under the lock. The reference is bound before the lock is taken, but the
    // value is read after it, and the caller compares its own copy while workers may go on adding
    // to the original.
    template <typename Value>
    Value read(const Value& value) {
        std::lock_guard lock(mutex_);
        return value;
    }

    bool has_data_file = true;
    bool group_connected = false;
    std::atomic<bool> memory_finished = true;
    std::map<std::size_t, std::vector<CReferenceSentenceRecord>> memory;
    std::vector<CReferenceSentenceRecord> group_cache;
    std::vector<std::string> parsed;
    std::vector<std::pair<std::uint32_t, std::string>> group_requests;
    std::vector<std::size_t> searched;
    // The last callback each unit's lookup was given, so a test can report a match late.
    std::map<std::size_t, MATCH_CALLBACK> reports;
    std::atomic<int> stops = 0;
    std::atomic<int> cancels = 0;

private:
    // Guards the gate flag and the records that the lookup calls fill: `parsed`, `group_requests`,
    // `searched` and `reports`. Tests therefore look at those through read().
    std::mutex mutex_;
    std::condition_variable gate_changed_;
    bool gate_open_ = true;
};

// The defaults give a match that belongs to no store. Tests about the unit's own entry pass a
// store and a key as well, since both are needed to tell it apart.
CReferenceSentenceRecord match_of(std::string source, std::string target, double similarity, int origin,
                                  const STORE_DESCRIPTOR* store = nullptr, std::uint32_t key = 0) {
    CReferenceSentenceRecord match;
    match.source = std::move(source);
    match.target = std::move(target);
    match.similarity = similarity;
    match.origin = origin;
    match.store = store;
    match.key = key;
    return match;
}

// One lookup with its window's side played by the test: the messages are handled on the test's
// thread, as a window would on its own.
struct CLookupHarness {
    CManualTickSource ticks{1000};
    platform::CMessageQueue queue;
    CFakeSources sources;
    CWorkerPool pool{2};
    std::vector<std::string> machine_translations;
    int terms_ready = 0;
    int refresh_timers = 0;
    int repaints = 0;
    // The pointers are not owned here: the records belong to the lookup, so rows must not be
    // followed once the lookup is gone.
    std::vector<const CReferenceSentenceRecord*> rows;
    // Declared after the clock, queue, sources and pool that it is given, so it is destroyed
    // before them.
    std::unique_ptr<CSentenceLookup> lookup;

    // The receivers capture `this`, so the harness has to stay at one address. It can be neither
    // copied nor moved, because of its members and its declared destructor.
    CLookupHarness() {
        LOOKUP_RECEIVERS receivers;
        receivers.set_match_rows = [this](const auto& shown) { rows = shown; };
        receivers.repaint_matches = [this] { ++repaints; };
        receivers.start_refresh_timer = [this] { ++refresh_timers; };
        receivers.terms_ready = [this] { ++terms_ready; };
        receivers.machine_translation = [this](const std::string& text) { machine_translations.push_back(text); };
        lookup = std::make_unique<CSentenceLookup>(sources, queue, receivers, ticks, pool);
    }
    // Runs before the members are destroyed. A case that ends early on a failed ASSERT can leave
    // the gate closed, and destroying the lookup would then wait for a term parse that cannot end.
    ~CLookupHarness() { sources.open_gate(); }

    // A move to another unit: the lookups of the last one stop, the new one starts.
    std::uint32_t move_to(std::string_view text, std::size_t index) {
        lookup->stop_lookup();
        return lookup->start_lookup(text, index, LOOKUP_ALL);
    }
    // Handles messages until `message` with `id` has been handled (now or before); false after 5 s
    // without it.
    bool run_until(unsigned message, std::uint32_t id) {
        return run_until([&] { return handled.count({message, id}) != 0; });
    }
    // The idle message is looked up under id 0. One handled earlier also satisfies this, so a test
    // that waits for a second one has to clear `handled` first.
    bool run_until_idle() {
        return run_until([&] { return handled.count({WM_LOOKUP_IDLE, 0}) != 0; });
    }
    // The deadline runs on real time, while the lookup's delays run on `ticks`. Waiting does not
    // move the manual clock, so a test has to advance it before it waits for work that is still
    // delayed.
    bool run_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            // Short waits bring the loop back to the deadline even when nothing is posted. The
            // condition is tested after each message, so the loop stops right behind the awaited
            // one and may leave others in the queue.
            if (auto posted = queue.take(std::chrono::milliseconds(50)))
                handle(*posted);
        }
        return true;
    }
    void handle(const platform::POSTED_MESSAGE& posted) {
        // The lookup handles the message before it is recorded, so when run_until() returns true
        // the effects on the receivers are already there to check.
        lookup->handle_message(posted.message, posted.payload);
        // The pointer form of any_cast gives null for a payload of another type instead of
        // throwing; such a message is recorded with id 0.
        const auto* id = std::any_cast<std::uint32_t>(&posted.payload);
        handled.insert({posted.message, id ? *id : 0});
    }
    // Empties the queue without waiting. It covers what has been posted so far, not what a worker
    // may post afterwards.
    void handle_waiting() {
        while (auto posted = queue.try_take())
            handle(*posted);
    }
    std::set<std::pair<unsigned, std::uint32_t>> handled;
};

// Both files are empty and serve as identities: each store points at one of them, so two matches
// can have the same key and still come from different files.
const CDataFile shown_file;
const STORE_DESCRIPTOR shown_file_store{STORE_FILE_MEMORY, &shown_file};
const CDataFile other_file;
const STORE_DESCRIPTOR other_file_store{STORE_FILE_MEMORY, &other_file};

// Each case gets its own harness. A failed ASSERT inside a case returns from that lambda alone, so
// the cases after it still run, and the trace names the one that failed.
TEST(SentenceLookup, RequestsResultsAndTheirOrder) {
    struct Case {
        const char* name;
        std::function<void(CLookupHarness&)> run;
    };
    const Case cases[] = {
        {"three unit changes within 50 ms give one work cycle, for the last unit",
         [](CLookupHarness& h) {
             const std::uint32_t first = h.move_to("first", 0);
             h.ticks.advance(20);
             const std::uint32_t second = h.move_to("second", 1);
             h.ticks.advance(20);
             const std::uint32_t third = h.move_to("third", 2);
             // Id 0 stands for no request, so a started lookup needs a nonzero id, and one that
             // differs from the id before it, for stale messages to be recognised.
             EXPECT_TRUE(first != 0 && second != 0 && first != second && second != third);
             // The clock has moved 40 ticks in all, 20 after each of the first two moves, and no
             // work has begun.
             EXPECT_EQ(h.lookup->work_cycles(), 0u);
             h.ticks.advance(LOOKUP_DELAY + MEMORY_LOOKUP_DELAY);
             // Terms and memory report separately, in no fixed order. Waiting for both in turn
             // works because `handled` remembers a message that came early.
             ASSERT_TRUE(h.run_until(WM_MT_REQUEST_READY, third));
             ASSERT_TRUE(h.run_until(WM_TERMS_READY, third));
             EXPECT_EQ(h.lookup->work_cycles(), 1u);
             EXPECT_EQ(h.sources.read(h.sources.parsed), std::vector<std::string>{"third"});
             EXPECT_EQ(h.sources.read(h.sources.searched), std::vector<std::size_t>{2});
             EXPECT_EQ(h.terms_ready, 1);
             EXPECT_EQ(h.machine_translations, std::vector<std::string>{"third"});
         }},
        {"the memory lookup waits a further 100 ms after the work starts",
         [](CLookupHarness& h) {
             const std::uint32_t id = h.move_to("text", 4);
             h.ticks.advance(LOOKUP_DELAY);
             ASSERT_TRUE(h.run_until(WM_TERMS_READY, id));
             // The clock stands still after the first delay, so this check cannot race with the
             // search: the second delay runs out only at the next advance.
             EXPECT_TRUE(h.sources.read(h.sources.searched).empty());
             h.ticks.advance(MEMORY_LOOKUP_DELAY);
             ASSERT_TRUE(h.run_until(WM_MT_REQUEST_READY, id));
             EXPECT_EQ(h.sources.read(h.sources.searched), std::vector<std::size_t>{4});
         }},
        {"a term task that ends after the unit changed reaches no view",
         [](CLookupHarness& h) {
             // Closed before the move, so that the old unit's parse is certain to be held when the
             // unit changes.
             h.sources.close_gate();
             const std::uint32_t old_id = h.move_to("old", 0);
             h.ticks.advance(LOOKUP_DELAY + MEMORY_LOOKUP_DELAY);
             // This message arrives although the terms are held, so the memory part does not wait
             // for the parse.
             ASSERT_TRUE(h.run_until(WM_MT_REQUEST_READY, old_id));
             const std::uint32_t new_id = h.move_to("new", 1);
             h.sources.open_gate();
             h.lookup->handle_message(WM_TERMS_READY, old_id);  // as if the old task had posted
             h.lookup->handle_message(WM_MT_REQUEST_READY, old_id);
             // Both stale messages carry the old id while the new request is current, so neither
             // may count towards it. Later "new" is the one text sent to machine translation.
             EXPECT_EQ(h.terms_ready, 0);
             EXPECT_FALSE(h.lookup->terms_ready());
             h.ticks.advance(LOOKUP_DELAY + MEMORY_LOOKUP_DELAY);
             ASSERT_TRUE(h.run_until(WM_TERMS_READY, new_id));
             ASSERT_TRUE(h.run_until(WM_MT_REQUEST_READY, new_id));
             EXPECT_EQ(h.terms_ready, 1);
             EXPECT_EQ(h.machine_translations, std::vector<std::string>{"new"});
         }},
        {"machine translation runs once, after the terms, in either order of the messages",
         [](CLookupHarness& h) {
             // The clock is not advanced in this case, so no worker starts and the two messages
             // come from the test alone, in the order it chooses.
             const std::uint32_t id = h.lookup->start_lookup("text", 0, LOOKUP_ALL);
             h.lookup->handle_message(WM_MT_REQUEST_READY, id);
             // The request has to wait here, as the terms have not been reported. The second round
             // sends the terms first, and then it is the request message that sets off the
             // translation.
             EXPECT_TRUE(h.machine_translations.empty());
             h.lookup->handle_message(WM_TERMS_READY, id);
             EXPECT_EQ(h.machine_translations.size(), 1u);
             const std::uint32_t next = h.move_to("text", 1);
             h.lookup->handle_message(WM_TERMS_READY, next);
             EXPECT_EQ(h.machine_translations.size(), 1u);
             h.lookup->handle_message(WM_MT_REQUEST_READY, next);
             EXPECT_EQ(h.machine_translations.size(), 2u);
             EXPECT_EQ(h.terms_ready, 2);
         }},
        {"memory matches come best first, the unit itself never among them",
         [](CLookupHarness& h) {
             // File and id together name the unit. Of the four matches below, the one with this
             // file and key 7 is left out; key 8 in this file and key 7 in the other file both
             // stay.
             h.lookup->set_current_unit(&shown_file, 7);
             h.sources.memory[3] = {
                 match_of("s", "own", 1.0, 1000000, &shown_file_store, 7),
                 match_of("s", "fuzzy", 0.8, 1000),
                 match_of("s", "same file, other unit", 1.0, 1000000, &shown_file_store, 8),
                 match_of("s", "other file, same id", 1.0, 500000, &other_file_store, 7),
             };
             const std::uint32_t id = h.move_to("s", 3);
             h.ticks.advance(LOOKUP_DELAY + MEMORY_LOOKUP_DELAY);
             ASSERT_TRUE(h.run_until(WM_MT_REQUEST_READY, id));
             // The wait above ends at the request message, and the message that announces the
             // matches may still be in the queue.
             h.handle_waiting();
             ASSERT_EQ(h.rows.size(), 3u);
             EXPECT_EQ(h.rows[0]->target, "same file, other unit");
             EXPECT_EQ(h.rows[1]->target, "other file, same id");
             EXPECT_EQ(h.rows[2]->target, "fuzzy");
             EXPECT_EQ(h.refresh_timers, 1);  // one redraw timer for the batch
             EXPECT_EQ(h.repaints, 0);
             // Stands for the redraw timer going off: new rows start the timer, and the repaint
             // follows from this call.
             h.lookup->refresh_matches();
             EXPECT_EQ(h.repaints, 1);
             // The next unit empties the view at once.
             h.move_to("t", 4);
             EXPECT_TRUE(h.rows.empty());
             EXPECT_EQ(h.repaints, 2);
         }},
        {"matches of a stopped request are dropped",
         [](CLookupHarness& h) {
             const std::uint32_t id = h.move_to("s", 0);
             h.ticks.advance(LOOKUP_DELAY + MEMORY_LOOKUP_DELAY);
             ASSERT_TRUE(h.run_until(WM_MT_REQUEST_READY, id));
             h.handle_waiting();
             h.lookup->stop_lookup();
             // Hands a match straight to the lookup under the stopped id, and the next line plays
             // the message that would make it show. No unit is current, so the rows have to stay
             // empty.
             h.lookup->on_memory_match(match_of("s", "late", 0.9, 1000), id);
             // The payload is typed explicitly, because a plain 0 would be stored as an int and
             // not be found as an id.
             h.lookup->handle_message(WM_LOOKUP_RESULTS_READY, std::uint32_t(0));
             EXPECT_TRUE(h.rows.empty());
         }},
        {"a stopped lookup that reports late reaches no view while the next unit's lookup works",
         [](CLookupHarness& h) {
             const std::uint32_t old_id = h.move_to("old", 0);
             h.ticks.advance(LOOKUP_DELAY + MEMORY_LOOKUP_DELAY);
             ASSERT_TRUE(h.run_until(WM_MT_REQUEST_READY, old_id));
             const std::uint32_t new_id = h.move_to("new", 1);
             h.ticks.advance(LOOKUP_DELAY + MEMORY_LOOKUP_DELAY);
             ASSERT_TRUE(h.run_until(WM_MT_REQUEST_READY, new_id));
             // The callback of unit 0 is copied out of a temporary copy of the map. It still
             // belongs to the old request, so its match must not pass for one of the new unit,
             // whose lookup is current now.
             const MATCH_CALLBACK old_report = h.sources.read(h.sources.reports)[0];
             old_report(match_of("old", "late", 0.9, 1000));
             h.handle_waiting();
             EXPECT_TRUE(h.rows.empty());
         }},
        {"a blank source starts nothing",
         [](CLookupHarness& h) {
             // Space, tab, carriage return and line feed count as blank. The returned 0 tells the
             // caller that there is no request to wait for.
             EXPECT_EQ(h.lookup->start_lookup(" \t\r\n", 0, LOOKUP_ALL), 0u);
             EXPECT_EQ(h.lookup->current_id(), 0u);
             h.ticks.advance(1000);
             EXPECT_EQ(h.lookup->work_cycles(), 0u);
             EXPECT_TRUE(h.sources.read(h.sources.parsed).empty());
         }},
        {"without a data file the memory is skipped, without a group the group, silently",
         [](CLookupHarness& h) {
             h.sources.has_data_file = false;
             const std::uint32_t id = h.move_to("s", 0);
             h.ticks.advance(LOOKUP_DELAY + MEMORY_LOOKUP_DELAY);
             ASSERT_TRUE(h.run_until(WM_MT_REQUEST_READY, id));
             ASSERT_TRUE(h.run_until(WM_TERMS_READY, id));
             EXPECT_TRUE(h.sources.read(h.sources.searched).empty());
             EXPECT_TRUE(h.sources.read(h.sources.group_requests).empty());
             // The failed memory search does not hold back the request message, so machine
             // translation is still asked once.
             EXPECT_EQ(h.machine_translations.size(), 1u);
         }},
        {"with a group the request goes out with its id; its matches join the list",
         [](CLookupHarness& h) {
             h.sources.group_connected = true;
             h.sources.group_cache = {match_of("g", "group", 0.7, 10)};
             const std::uint32_t id = h.move_to("s", 0);
             h.ticks.advance(LOOKUP_DELAY + MEMORY_LOOKUP_DELAY);
             ASSERT_TRUE(h.run_until(WM_MT_REQUEST_READY, id));
             using REQUESTS = std::vector<std::pair<std::uint32_t, std::string>>;
             EXPECT_EQ(h.sources.read(h.sources.group_requests), (REQUESTS{{id, "s"}}));
             // An id other than the current one is ignored even though the group's matches are
             // ready to fetch; the same message with the right id brings them in.
             h.lookup->handle_message(WM_GROUP_TM_MATCHES_READY, id + 1);
             EXPECT_TRUE(h.rows.empty());
             h.lookup->handle_message(WM_GROUP_TM_MATCHES_READY, id);
             ASSERT_EQ(h.rows.size(), 1u);
             EXPECT_EQ(h.rows[0]->target, "group");
         }},
        {"the group's terms parse the sentence again, once the term task has reported",
         [](CLookupHarness& h) {
             h.sources.close_gate();
             const std::uint32_t id = h.move_to("s", 0);
             h.ticks.advance(LOOKUP_DELAY + MEMORY_LOOKUP_DELAY);
             ASSERT_TRUE(h.run_until(WM_MT_REQUEST_READY, id));
             // Before the task's report the parse is the task's: it is done again when it reports.
             h.lookup->handle_message(WM_GROUP_TERMS_READY, id);
             EXPECT_EQ(h.terms_ready, 0);
             h.sources.open_gate();
             ASSERT_TRUE(h.run_until(WM_TERMS_READY, id));
             // One parse is the task's and the other the repeat made on its report, yet the view
             // hears of the terms once.
             EXPECT_EQ(h.sources.read(h.sources.parsed), (std::vector<std::string>{"s", "s"}));
             EXPECT_EQ(h.terms_ready, 1);
             // After it, at once; machine translation is not asked again.
             h.lookup->handle_message(WM_GROUP_TERMS_READY, id);
             EXPECT_EQ(h.sources.read(h.sources.parsed).size(), 3u);
             EXPECT_EQ(h.terms_ready, 2);
             EXPECT_EQ(h.machine_translations.size(), 1u);
             // Another request's terms, or those of a unit left, change nothing.
             h.lookup->handle_message(WM_GROUP_TERMS_READY, id + 1);
             // The clock stays where it is, so "t" is not parsed and the count of three parses can
             // show that the old id had no effect.
             h.move_to("t", 1);
             h.lookup->handle_message(WM_GROUP_TERMS_READY, id);
             EXPECT_EQ(h.sources.read(h.sources.parsed).size(), 3u);
             EXPECT_EQ(h.terms_ready, 2);
         }},
        {"auto_translate fills an empty target once, after two ticks, never over text",
         [](CLookupHarness& h) {
             h.sources.memory[0] = {match_of("s", "exact", 1.0, 1000)};
             // Keeps the memory search unfinished, so that the third tick has a match in sight and
             // still must not offer it.
             h.sources.memory_finished = false;
             const std::uint32_t id = h.move_to("s", 0);
             EXPECT_EQ(h.lookup->auto_translate_tick(true, true, 0), std::nullopt);  // not worked yet
             h.ticks.advance(LOOKUP_DELAY + MEMORY_LOOKUP_DELAY);
             ASSERT_TRUE(h.run_until(WM_MT_REQUEST_READY, id));
             h.handle_waiting();
             EXPECT_EQ(h.lookup->auto_translate_tick(true, true, 0), std::nullopt);  // first sight
             EXPECT_EQ(h.lookup->auto_translate_tick(true, true, 0), std::nullopt);  // lookup still runs
             h.sources.memory_finished = true;
             EXPECT_EQ(h.lookup->auto_translate_tick(true, true, 0), std::optional<std::string>("exact"));
             EXPECT_EQ(h.lookup->auto_translate_tick(true, true, 0), std::nullopt);  // once
             // A later exact match (from the group) may still fill a target that stayed empty.
             h.sources.group_cache = {match_of("s", "group exact", 1.0, 2000)};
             h.lookup->handle_message(WM_GROUP_TM_MATCHES_READY, id);
             EXPECT_EQ(h.lookup->auto_translate_tick(true, true, 5), std::nullopt);  // the target has text
             // The same texts with the same origin are a duplicate, so the list does not change
             // and gives no reason for another offer.
             h.lookup->handle_message(WM_GROUP_TM_MATCHES_READY, id);
             EXPECT_EQ(h.lookup->auto_translate_tick(true, true, 0), std::nullopt);  // nothing was added
             h.sources.group_cache = {match_of("s2", "better", 1.0, 3000)};
             h.lookup->handle_message(WM_GROUP_TM_MATCHES_READY, id);
             EXPECT_EQ(h.lookup->auto_translate_tick(false, true, 0), std::nullopt);  // switched off
         }},
        {"auto_translate offers no fuzzy match",
         [](CLookupHarness& h) {
             h.sources.memory[0] = {match_of("s", "fuzzy", 0.95, 1000)};
             const std::uint32_t id = h.move_to("s", 0);
             h.ticks.advance(LOOKUP_DELAY + MEMORY_LOOKUP_DELAY);
             ASSERT_TRUE(h.run_until(WM_MT_REQUEST_READY, id));
             h.handle_waiting();
             EXPECT_EQ(h.lookup->auto_translate_tick(true, true, 0), std::nullopt);
             // The match has been seen on the tick before and the memory search counts as
             // finished, so the similarity of 0.95 is what holds it back.
             EXPECT_EQ(h.lookup->auto_translate_tick(true, true, 0), std::nullopt);
             EXPECT_EQ(h.lookup->auto_translate_tick(true, false, 0), std::nullopt);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLookupHarness harness;
        c.run(harness);
    }
}

// stop_lookup() returns without waiting and keeps its continuation until the worker has come to
// rest, which the idle message announces. With nothing running, the continuation runs inside the
// call.
TEST(SentenceLookup, StopGoesOnOnlyOnceTheWorkerIsIdleWithoutBlocking) {
    CLookupHarness h;
    bool went_on = false;
    h.lookup->stop_lookup([&] { went_on = true; });
    EXPECT_TRUE(went_on);  // nothing ran: at once

    h.sources.close_gate();
    const std::uint32_t id = h.move_to("held", 0);
    h.ticks.advance(LOOKUP_DELAY + MEMORY_LOOKUP_DELAY);
    // The memory part has reported by now, so the held term task is what keeps the worker from
    // being idle.
    ASSERT_TRUE(h.run_until(WM_MT_REQUEST_READY, id));
    went_on = false;
    h.lookup->stop_lookup([&] { went_on = true; });  // the term task is held: returns at once
    EXPECT_FALSE(went_on);
    h.handle_waiting();
    EXPECT_FALSE(went_on);
    h.sources.open_gate();
    ASSERT_TRUE(h.run_until_idle());
    EXPECT_TRUE(went_on);
    EXPECT_GE(h.sources.cancels.load(), 1);  // the memory tasks were waited for off this thread

    // The translator moves on before the stop has gone on: the new unit's lookup begins only
    // after the continuation, which finds the worker still standing.
    h.sources.close_gate();
    const std::uint32_t held_again = h.move_to("held again", 1);
    h.ticks.advance(LOOKUP_DELAY + MEMORY_LOOKUP_DELAY);
    ASSERT_TRUE(h.run_until(WM_MT_REQUEST_READY, held_again));
    std::vector<std::string> parsed_on_going_on;
    std::uint64_t cycles_on_going_on = 0;
    // Takes a snapshot at the moment the stop goes on. Values read after the wait could already
    // include the next unit's work.
    h.lookup->stop_lookup([&] {
        parsed_on_going_on = h.sources.read(h.sources.parsed);
        cycles_on_going_on = h.lookup->work_cycles();
    });
    const std::uint32_t next = h.lookup->start_lookup("next", 2, LOOKUP_ALL);
    // Both delays pass while the stop is still pending. Even so, the new request may not begin,
    // which the snapshot shows: two cycles and no "next".
    h.ticks.advance(LOOKUP_DELAY + MEMORY_LOOKUP_DELAY);
    // The first stop's idle message is still recorded and would end the next wait at once.
    h.handled.clear();
    h.sources.open_gate();
    ASSERT_TRUE(h.run_until_idle());
    EXPECT_EQ(parsed_on_going_on, (std::vector<std::string>{"held", "held again"}));
    EXPECT_EQ(cycles_on_going_on, 2u);
    // The clock is advanced again for the new lookup, as its work may not start before the
    // continuation has run.
    h.ticks.advance(LOOKUP_DELAY + MEMORY_LOOKUP_DELAY);
    ASSERT_TRUE(h.run_until(WM_MT_REQUEST_READY, next));
    ASSERT_TRUE(h.run_until(WM_TERMS_READY, next));
    EXPECT_EQ(h.sources.read(h.sources.parsed).back(), "next");
}

TEST(SentenceLookup, DestructionDuringALookupJoinsEverything) {
    auto h = std::make_unique<CLookupHarness>();
    h->sources.close_gate();
    const std::uint32_t id = h->move_to("held", 0);
    h->ticks.advance(LOOKUP_DELAY + MEMORY_LOOKUP_DELAY);
    ASSERT_TRUE(h->run_until(WM_MT_REQUEST_READY, id));
    // A second request waits in its debounce, the first one's term task at the gate.
    h->move_to("next", 1);
    // Resetting the lookup blocks this thread, so another one has to open the gate. The pause lets
    // the reset begin while the parse is still held.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        h->sources.open_gate();
    });
    h->lookup.reset();  // returns once the term task has ended; the worker was joined
    opener.join();
    // The held parse ran to its end, while the request still in its delay was given up without a
    // parse.
    EXPECT_EQ(h->sources.read(h->sources.parsed), std::vector<std::string>{"held"});
}

// Each batch is added in the given order, which matters where similarity and origin tie: of "old"
// and "new", both 0.8 and 100, the later one is listed first. Equal exact matches collapse into
// one, so origins 10 and 14 with the same texts give a single row.
TEST(MemoryMatchList, OrderAndDuplicates) {
    struct Case {
        const char* name;
        std::vector<CReferenceSentenceRecord> added;
        std::vector<std::string> targets;  // as listed
    };
    const Case cases[] = {
        {"by similarity, then origin",
         {match_of("a", "0.7", 0.7, 5), match_of("b", "1.0 low", 1.0, 10), match_of("c", "0.9", 0.9, 1),
          match_of("d", "1.0 high", 1.0, 12)},
         {"1.0 high", "1.0 low", "0.9", "0.7"}},
        {"a newer match goes before an older one of the same rank",
         {match_of("a", "old", 0.8, 100), match_of("b", "new", 0.8, 100)},
         {"new", "old"}},
        {"equal exact matches: the higher bonus stays",
         {match_of("s", "t", 1.0, 10), match_of("s", "t", 1.0, 14)},
         {"t"}},
        {"equal exact matches: at equal bonus the first stays",
         {match_of("s", "t", 1.0, 12), match_of("s", "t", 1.0, 12), match_of("s", "u", 1.0, 12)},
         {"u", "t"}},
        {"an exact match with other texts is kept",
         {match_of("s", "t", 1.0, 10), match_of("s", "t2", 1.0, 10), match_of("s2", "t", 1.0, 10)},
         {"t", "t2", "t"}},
        {"a fuzzy match with the texts of one after its place is dropped",
         {match_of("s", "t", 0.8, 5), match_of("s", "t", 0.8, 9)},
         {"t"}},
        {"the same texts at another similarity stay",
         {match_of("s", "t", 0.8, 5), match_of("s", "t", 0.9, 5)},
         {"t", "t"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryMatchList list;
        list.add(c.added);
        std::vector<std::string> targets;
        for (const CReferenceSentenceRecord* row : list.rows())
            targets.push_back(row->target);
        EXPECT_EQ(targets, c.targets);
    }
    // Which of two equal exact matches stayed shows in its origin.
    CMemoryMatchList list;
    list.add(std::vector{match_of("s", "t", 1.0, 10)});
    // add() tells whether the list changed. Origin 14 beats the 10 already there and takes its
    // place; the 12 that follows loses to 14 and changes nothing.
    EXPECT_TRUE(list.add(std::vector{match_of("s", "t", 1.0, 14)}));
    EXPECT_FALSE(list.add(std::vector{match_of("s", "t", 1.0, 12)}));
    ASSERT_EQ(list.rows().size(), 1u);
    EXPECT_EQ(list.rows()[0]->origin, 14);
}

// A marker belongs to exact matches: origin 12 has one at 1.0 and none at 0.95. The percentage is
// cut, not rounded, so 0.999 gives 99% and does not look exact.
TEST(MemoryMatchList, MarkerAndSimilarityTexts) {
    struct Case {
        double similarity;
        int origin;
        std::u16string marker;
        std::u16string percent;
    };
    const Case cases[] = {
        {1.0, 12, u"\u25BC", u"100%"}, {1.0, 10, u"", u"100%"},      {1.0, 14, u"\u25B2", u"100%"},
        {1.0, 16, u"\u25A0", u"100%"}, {1.0, 1000003, u"\u25BC", u"100%"}, {0.95, 12, u"", u"95%"},
        {0.5, 12, u"", u"50%"},        {0.999, 16, u"", u"99%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        const CReferenceSentenceRecord match = match_of("s", "t", c.similarity, c.origin);
        EXPECT_EQ(match_marker_text(match), c.marker);
        EXPECT_EQ(match_similarity_text(match), c.percent);
    }
}

}  // namespace
}  // namespace qelt
