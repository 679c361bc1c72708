/*
 * Drives CReferenceDictionaryLookup, which turns typed words into pages of a selected dictionary,
 * against a fake window, a recording dictionary and a message queue. A word or a new selection
 * starts a timer, the timer calls run_lookup, and that hands work to a worker which opens the
 * dictionary and makes the request. The answer returns through the queue to on_lookup_done, which
 * navigates only if the word is still the newest. The fixture keeps the work in a queue and moves
 * the clock by hand, so the order of these steps is fixed. The last test uses real threads and a
 * gate instead.
 */
#include "dictionary/reference_dictionary_view.h"

#include <gtest/gtest.h>

#include "base/tick_source.h"
#include "testing/gate.h"

#include <atomic>
#include <deque>
#include <thread>

namespace qelt {
namespace {

constexpr std::uint16_t view_chinese = 1;
constexpr std::uint16_t view_english = 2;
constexpr std::uint16_t japanese = 3;
// The trailing slash belongs to the prefix: "dict/abc" alone does not match it.
constexpr std::string_view own_prefix = "dict/abc/";

// A dictionary that counts its calls, answers every word with a page below the view's prefix
// and serves that page.
class CRecordingDictionary final : public CReferenceDictionary {
public:
    explicit CRecordingDictionary(REFERENCE_DICTIONARY_INFO info) : CReferenceDictionary(std::move(info)) {}

    bool open() override {
        // Counted before the gate, so a call held there already shows. The counter is atomic
        // because a worker thread may be the one calling.
        ++opens;
        if (open_gate != nullptr) open_gate->wait();
        return opens_succeed;
    }
    std::optional<REFERENCE_DICTIONARY_REQUEST> make_request(std::string_view prefix, std::uint16_t target,
                                                             std::string_view word) override {
        requested_words.emplace_back(word);
        requested_targets.push_back(target);
        return REFERENCE_DICTIONARY_REQUEST{"client://qelt/" + std::string(prefix) + "index/" + std::string(word),
                                            script};
    }
    std::optional<REFERENCE_DICTIONARY_RESOURCE> get_resource(std::uint16_t, std::string_view path) override {
        // Records the path as the dictionary receives it, which shows whether the view has taken
        // its prefix off.
        served_paths.emplace_back(path);
        return REFERENCE_DICTIONARY_RESOURCE{{'o', 'k'}, "text/html"};
    }

    std::atomic<int> opens = 0;
    bool opens_succeed = true;
    // Not owned. A test that sets it must keep the gate alive until the workers have been joined.
    testing::CGate* open_gate = nullptr;
    std::string script;
    // Plain vectors without a lock, so they may be read only when no worker is running.
    std::vector<std::string> requested_words;
    std::vector<std::uint16_t> requested_targets;
    std::vector<std::string> served_paths;
};

std::shared_ptr<CRecordingDictionary> stardict(std::u16string name, std::uint16_t mask = 0) {
    return std::make_shared<CRecordingDictionary>(
        REFERENCE_DICTIONARY_INFO{REFERENCE_DICTIONARY_STARDICT, view_english, mask, std::move(name), "a.bz2"});
}

std::shared_ptr<CRecordingDictionary> view_online(std::u16string name, std::uint16_t mask) {
    return std::make_shared<CRecordingDictionary>(
        REFERENCE_DICTIONARY_INFO{REFERENCE_DICTIONARY_ONLINE, view_english, mask, std::move(name), "https://d/"});
}

// Language n takes bit n - 1: Chinese 1 gives 1, English 2 gives 2, Japanese 3 gives 4. The
// language must be at least 1, since a negative shift is undefined.
std::uint16_t mask_of(std::uint16_t language) { return static_cast<std::uint16_t>(1U << (language - 1)); }

// The panel's windows: a timer on a manual clock, the content view's address and scripts.
class CFakeWindow final : public IReferenceLookupWindow {
public:
    // There is a single timer, and starting it again moves its due time. The start times are kept
    // so that tests can tell one start from several.
    void start_lookup_timer(int milliseconds) override {
        timer_starts.push_back(clock.now());
        fire_at = clock.now() + static_cast<TICK>(milliseconds);
    }
    void navigate(const std::string& url) override {
        loaded.push_back(url);
        url_shown = url;
    }
    void run_script(const std::string& script) override { scripts.push_back(script); }
    std::string shown_url() const override { return url_shown; }

    CManualTickSource clock;
    std::optional<TICK> fire_at;
    std::vector<TICK> timer_starts;
    std::vector<std::string> loaded;
    std::string url_shown;
    std::vector<std::string> scripts;
};

// The lookups of a project from English into Chinese, their work run when the test says so.
class ReferenceDictionaryLookupTest : public ::testing::Test {
protected:
    // The last argument stands in for starting a thread: the work is only queued, and runs when a
    // test calls finish_work.
    ReferenceDictionaryLookupTest()
        : lookup(view_english, view_chinese, std::string(own_prefix), window, sink,
                 [this](std::function<void()> work) { pending_work.push_back(std::move(work)); }) {}

    // Moves the clock; the timer fires when its time has come.
    void advance(TICK milliseconds) {
        window.clock.advance(milliseconds);
        if (window.fire_at && window.clock.now() >= *window.fire_at) {
            // Cleared before the lookup runs, so that a timer started from within run_lookup would
            // not be wiped out. One call fires the timer at most once, however far the clock
            // moves.
            window.fire_at.reset();
            lookup.run_lookup();
        }
    }
    // Runs the workers' work and hands their answers to the window thread.
    void finish_work() {
        // Delivering an answer can start the lookup of a word that was waiting, which adds new
        // work, so the queue is checked afresh on each round. The work is taken out before it runs
        // for the same reason.
        while (!pending_work.empty()) {
            auto work = std::move(pending_work.front());
            pending_work.pop_front();
            work();
            deliver();
        }
    }
    void deliver() {
        while (auto message = sink->try_take()) {
            ASSERT_EQ(message->message, WM_DICT_LOOKUP_DONE);
            lookup.on_lookup_done(std::any_cast<REFERENCE_LOOKUP_RESULT>(message->payload));
        }
    }
    void show(const std::vector<std::shared_ptr<CRecordingDictionary>>& dictionaries) {
        // The iterator pair converts the pointers to the base class list that the lookup takes.
        lookup.refresh_dictionaries({dictionaries.begin(), dictionaries.end()});
    }

    // The lookup refers to the window and its starter uses pending_work, so both are declared
    // before it and outlive it.
    CFakeWindow window;
    std::shared_ptr<platform::CMessageQueue> sink = std::make_shared<platform::CMessageQueue>();
    std::deque<std::function<void()>> pending_work;
    CReferenceDictionaryLookup lookup;
};

// The delay counts from the first word, and later words do not restart it. Words come at 0, 40 and
// 90 ms, the clock then reaches 199 with nothing started, and at 200 the newest word, plum, is the
// only one looked up.
TEST_F(ReferenceDictionaryLookupTest, LooksASettledWordUpOnceInTheSelectedDictionary) {
    const auto first = stardict(u"一");
    const auto second = stardict(u"二");
    show({first, second});
    lookup.select_dictionary(0);

    lookup.set_lookup_text("apple");
    advance(40);
    lookup.set_lookup_text("pear");
    advance(50);
    lookup.set_lookup_text("plum");
    advance(109);
    EXPECT_TRUE(pending_work.empty()) << "nothing before 200 ms";
    advance(1);
    finish_work();
    EXPECT_EQ(window.timer_starts, std::vector<TICK>{0});
    EXPECT_EQ(first->requested_words, std::vector<std::string>{"plum"});
    EXPECT_EQ(first->requested_targets, std::vector<std::uint16_t>{view_chinese});
    EXPECT_EQ(window.loaded, std::vector<std::string>{"client://qelt/dict/abc/index/plum"});

    // The same word again issues no serial and starts no timer.
    const std::uint32_t serial = lookup.latest_serial();
    lookup.set_lookup_text("plum");
    EXPECT_EQ(lookup.latest_serial(), serial);
    EXPECT_EQ(window.timer_starts.size(), 1U);

    // The current dictionary again: nothing. Another one looks the word up there after the delay.
    lookup.select_dictionary(0);
    EXPECT_EQ(window.timer_starts.size(), 1U);
    // This starts a second timer although the text is the same, because the word has not been
    // looked up in this dictionary.
    lookup.select_dictionary(1);
    advance(200);
    finish_work();
    EXPECT_EQ(second->requested_words, std::vector<std::string>{"plum"});
    EXPECT_EQ(first->opens, 1);
    EXPECT_EQ(second->opens, 1);
}

TEST_F(ReferenceDictionaryLookupTest, SelectionChangesAloneLookNothingUp) {
    show({stardict(u"一"), stardict(u"二")});
    // With two dictionaries listed, -1 and 2 are out of range. The valid 1 and 0 start no timer
    // either, as there is no word yet.
    for (const int index : {-1, 2, 1, 0}) lookup.select_dictionary(index);
    EXPECT_EQ(lookup.current_index(), 0);
    EXPECT_TRUE(window.timer_starts.empty());

    // After a refresh nothing is selected and a settled word is not looked up.
    show({stardict(u"三")});
    EXPECT_EQ(lookup.current_index(), -1);
    lookup.set_lookup_text("apple");
    advance(200);
    EXPECT_TRUE(pending_work.empty());
    EXPECT_TRUE(window.loaded.empty());
}

// A failed open() ends the lookup before make_request, so there is no address to go to and the
// page of the good dictionary stays.
TEST_F(ReferenceDictionaryLookupTest, ADictionaryThatCannotBeOpenedKeepsThePage) {
    const auto broken = stardict(u"坏");
    broken->opens_succeed = false;
    const auto good = stardict(u"好");
    show({good, broken});
    lookup.select_dictionary(0);
    lookup.set_lookup_text("apple");
    advance(200);
    finish_work();
    lookup.select_dictionary(1);
    advance(200);
    finish_work();
    EXPECT_TRUE(broken->requested_words.empty());
    EXPECT_EQ(window.loaded, std::vector<std::string>{"client://qelt/dict/abc/index/apple"});
}

TEST_F(ReferenceDictionaryLookupTest, ListsEnabledDictionariesAndOnlineOnesOfTheProjectsLanguages) {
    const auto disabled = stardict(u"关");
    disabled->set_disabled(true);
    struct Case {
        std::shared_ptr<CRecordingDictionary> dictionary;
        bool listed;
    };
    // The mask matters only for online dictionaries; the local one is listed with 0. English and
    // Chinese together make the bits 3, so Japanese with 4 shares none of them and is left out, as
    // is an online one with an empty mask.
    const Case cases[] = {
        {stardict(u"本地", 0), true},
        {disabled, false},
        {view_online(u"英汉", mask_of(view_chinese)), true},
        {view_online(u"英英", mask_of(view_english)), true},
        {view_online(u"英日", mask_of(japanese)), false},
        {view_online(u"无", 0), false},
    };
    std::vector<std::shared_ptr<CRecordingDictionary>> all;
    std::vector<std::u16string> expected;
    for (const Case& c : cases) {
        all.push_back(c.dictionary);
        if (c.listed) expected.push_back(c.dictionary->info().name);
    }
    // The names come back in the order given, without the dictionaries that were left out.
    EXPECT_EQ(lookup.refresh_dictionaries({all.begin(), all.end()}), expected);
}

TEST_F(ReferenceDictionaryLookupTest, ServesOnlyItsOwnPathsAndNotWhileANewerWordWaits) {
    const auto dictionary = stardict(u"一");
    show({dictionary});
    EXPECT_FALSE(lookup.on_resource_request("dict/abc/index/apple")) << "no dictionary selected";
    lookup.select_dictionary(0);
    lookup.set_lookup_text("apple");
    advance(200);
    finish_work();

    struct Case {
        std::string_view path;
        bool served;
    };
    const Case cases[] = {
        {"dict/abc/index/apple", true},
        {"dict/abd/index/apple", false},
        {"preview/1/index/apple", false},
        {"dict/abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(lookup.on_resource_request(c.path).has_value(), c.served);
    }
    // The three refused paths never reached the dictionary, and the accepted one arrived without
    // the prefix.
    EXPECT_EQ(dictionary->served_paths, std::vector<std::string>{"index/apple"});

    lookup.set_lookup_text("pear");
    EXPECT_FALSE(lookup.on_resource_request("dict/abc/index/apple")) << "a newer word waits";
    // Only the timer has fired and pear's work is still queued. Requests are served again as soon
    // as the lookup has started, without waiting for its answer.
    advance(200);
    EXPECT_TRUE(lookup.on_resource_request("dict/abc/index/pear"));
    lookup.close();
    EXPECT_FALSE(lookup.on_resource_request("dict/abc/index/pear"));
}

TEST_F(ReferenceDictionaryLookupTest, RunsTheScriptOnceInTheLookupsOwnPage) {
    const auto dictionary = view_online(u"英汉", mask_of(view_chinese));
    dictionary->script = "mark()";
    show({dictionary});
    lookup.select_dictionary(0);
    lookup.on_loading_stopped();
    EXPECT_TRUE(window.scripts.empty()) << "no lookup shown yet";

    lookup.set_lookup_text("apple");
    advance(200);
    finish_work();
    // While a newer word waits for its lookup, the page that stops loading runs nothing.
    lookup.set_lookup_text("pear");
    window.url_shown = window.loaded.back();
    lookup.on_loading_stopped();
    EXPECT_TRUE(window.scripts.empty());

    advance(200);
    finish_work();
    // A page at another address must not use the script up: it still runs when the lookup's own
    // page stops loading afterwards. The second stop in that page runs nothing.
    window.url_shown = "https://elsewhere/";
    lookup.on_loading_stopped();
    EXPECT_TRUE(window.scripts.empty()) << "not in another page";
    window.url_shown = window.loaded.back();
    lookup.on_loading_stopped();
    lookup.on_loading_stopped();
    EXPECT_EQ(window.scripts, std::vector<std::string>{"mark()"});
}

TEST_F(ReferenceDictionaryLookupTest, AnswersForOlderWordsAndClosedPanelsAreDropped) {
    const auto dictionary = stardict(u"一");
    show({dictionary});
    lookup.select_dictionary(0);
    lookup.set_lookup_text("apple");
    advance(200);
    // A second settled word while the first one's worker runs waits for it; only the newest waits.
    lookup.set_lookup_text("pear");
    advance(200);
    lookup.set_lookup_text("plum");
    advance(200);
    // Only apple's work is queued, since one worker runs at a time. Plum has taken pear's place as
    // the waiting word, so finishing apple drops its answer and starts plum, and pear is never
    // requested.
    EXPECT_EQ(pending_work.size(), 1U);
    finish_work();
    EXPECT_EQ(dictionary->requested_words, (std::vector<std::string>{"apple", "plum"}));
    EXPECT_EQ(window.loaded, std::vector<std::string>{"client://qelt/dict/abc/index/plum"});

    lookup.set_lookup_text("fig");
    advance(200);
    // Closing comes while fig's work is still queued, so its answer arrives at a closed panel and
    // must not navigate.
    lookup.close();
    finish_work();
    EXPECT_EQ(window.loaded.size(), 1U);
    lookup.set_lookup_text("kiwi");
    // The four starts belong to apple, pear, plum and fig.
    EXPECT_EQ(window.timer_starts.size(), 4U) << "a closed panel starts no timer";
}

// The worker really runs on another thread: the window thread keeps taking words while the
// archive is being opened, and only the word current when the answer arrives is shown.
TEST(ReferenceDictionaryLookupThreadTest, TypingGoesOnWhileADictionaryOpens) {
    testing::CGate gate;
    const auto dictionary = stardict(u"一");
    dictionary->open_gate = &gate;
    CFakeWindow window;
    auto sink = std::make_shared<platform::CMessageQueue>();
    std::vector<std::thread> workers;
    CReferenceDictionaryLookup lookup(view_english, view_chinese, std::string(own_prefix), window, sink,
                                      [&](std::function<void()> work) { workers.emplace_back(std::move(work)); });
    lookup.refresh_dictionaries({dictionary});
    lookup.select_dictionary(0);
    lookup.set_lookup_text("apple");
    // Called directly in place of the timer. The worker now stands at the gate inside open(), so
    // pear's call below finds a lookup running and starts no second thread.
    lookup.run_lookup();
    lookup.set_lookup_text("pear");
    lookup.run_lookup();
    EXPECT_TRUE(lookup.lookup_running());
    EXPECT_EQ(workers.size(), 1U);
    // Plum gets a newer serial but no run_lookup yet. That makes both apple's answer and the
    // waiting pear out of date when the gate opens.
    lookup.set_lookup_text("plum");
    gate.open();
    workers.front().join();
    // The time limit makes a lost answer fail the test instead of blocking it for good.
    auto done = sink->take(std::chrono::seconds(10));
    ASSERT_TRUE(done);
    lookup.on_lookup_done(std::any_cast<REFERENCE_LOOKUP_RESULT>(done->payload));
    EXPECT_TRUE(window.loaded.empty()) << "apple's answer came after newer words";
    EXPECT_EQ(workers.size(), 1U) << "pear was no longer the newest word";
    // Plum is looked up only now, by a second worker, and its answer is still current when it
    // arrives.
    lookup.run_lookup();
    ASSERT_EQ(workers.size(), 2U);
    workers.back().join();
    done = sink->take(std::chrono::seconds(10));
    ASSERT_TRUE(done);
    lookup.on_lookup_done(std::any_cast<REFERENCE_LOOKUP_RESULT>(done->payload));
    EXPECT_EQ(window.loaded, std::vector<std::string>{"client://qelt/dict/abc/index/plum"});
}

}  // namespace
}  // namespace qelt
