/*
 * Tests the searches that find the sentences holding a word or a phrase, and the background worker
 * that runs them for a window. A search fills a list with row numbers and match ranges, and polls
 * a `changed` callback that can make it give up. The worker waits a short delay, searches for the
 * latest request, publishes the results and posts a message if it has a queue. Whatever a search
 * reads may be altered only after stop_and_wait_idle, or destroyed after the worker. The last
 * tests hold a search at a gate, so that the critical order doesn't depend on timing.
 */
#include "wordtools/sentence_match.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "text/language_support.h"
#include "textcore/word_ids.h"
#include "wordtools/match_worker.h"
#include "testing/gate.h"
#include "texts_source.h"

namespace qelt {
namespace {

TEST(FindSentencesWithWord, LiteralWordsWithBoundariesWhereTheLanguageHasWordCharacters) {
    const CLanguageSupport& english = *get_language_support(2);
    const CLanguageSupport& chinese = *get_language_support(1);
    // Row 1 holds what "a+b" and "a.b" would find if they were read as patterns, "aab" and "axb";
    // no case expects it.
    const CTextsSource texts = sources_only({
        "a+b and a.b and (x)",   // 0
        "aab axb x",             // 1
        "category cat cat's",    // 2
        "the-ing -ing U.S. U.S.A",  // 3
        "big   red  dog",        // 4
        "Apple apple",           // 5
        "",                      // 6
        "小猫和猫",              // 7
        "x\xFFy",                // 8: a malformed byte reads as U+FFFD
    });
    struct Case {
        const char* word;
        std::uint32_t flags;
        const CLanguageSupport* language;
        std::vector<CSourceMatchSegmentInfo> expected;
    };
    // Expected values are row, offset and length, counted in characters and not in UTF-8 bytes.
    // "cat" is not found in "category" but is in "cat's", where the apostrophe ends the word.
    // "-ing" starts with a character that is no word character, so it needs no boundary there and
    // is found inside "the-ing". A blank in the word covers a run of blanks: "red  dog" is 3 + 2 +
    // 3 = 8 long. Chinese needs no boundaries, so both "猫" in row 7 count.
    const Case cases[] = {
        {"a+b", 0, &english, {{0, 0, 3}}},
        {"a.b", 0, &english, {{0, 8, 3}}},
        {"(x)", 0, &english, {{0, 16, 3}}},
        {"cat", 0, &english, {{2, 9, 3}, {2, 13, 3}}},
        {"-ing", 0, &english, {{3, 3, 4}, {3, 8, 4}}},
        {"U.S.", 0, &english, {{3, 13, 4}, {3, 18, 4}}},
        {"red dog", 0, &english, {{4, 6, 8}}},
        {"big red dog", 0, &english, {{4, 0, 14}}},
        {"apple", 0, &english, {{5, 6, 5}}},
        {"apple", WORD_IGNORE_CASE, &english, {{5, 0, 5}, {5, 6, 5}}},
        {"猫", 0, &chinese, {{7, 1, 1}, {7, 3, 1}}},
        {"   ", 0, &english, {}},
        {"x\xEF\xBF\xBDy", 0, &english, {{8, 0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // The stale entry must be gone afterwards, since a search replaces the list and doesn't
        // append to it.
        std::vector<CSourceMatchSegmentInfo> results = {{9, 9, 9}};
        const std::uint64_t count = find_sentences_with_word(texts, *c.language, {c.word, "", 0, c.flags}, results, {});
        EXPECT_EQ(count, results.size());
        EXPECT_EQ(results, c.expected);
    }
}

TEST(FindSentencesWithWord, InflectedFormsWidenTheSearchOnlyWhereTheLanguageHasForms) {
    const CLanguageSupport& english = *get_language_support(2);
    const CLanguageSupport& chinese = *get_language_support(1);
    const CTextsSource texts = sources_only({"He takes it.", "She took it.", "take off", "猫"});
    std::vector<CSourceMatchSegmentInfo> plain;
    std::vector<CSourceMatchSegmentInfo> forms;
    find_sentences_with_word(texts, english, {"take", "", 0, 0}, plain, {});
    find_sentences_with_word(texts, english, {"take", "", 0, WORD_INFLECTED_FORMS}, forms, {});
    // "takes" fails at the word boundary and "took" is a different word, so only row 2 matches
    // without the flag.
    EXPECT_EQ(plain, (std::vector<CSourceMatchSegmentInfo>{{2, 0, 4}}));
    // Only the sizes are compared, which leaves open how many forms the language knows.
    EXPECT_GT(forms.size(), plain.size());
    find_sentences_with_word(texts, chinese, {"猫", "", 0, 0}, plain, {});
    find_sentences_with_word(texts, chinese, {"猫", "", 0, WORD_INFLECTED_FORMS}, forms, {});
    EXPECT_EQ(forms, plain);
}

// A word id means something only in the pool that gave it, so the phrases and the search must use
// the same two pools.
struct PHRASE_POOLS {
    CStringPool source_words;
    CStringPool target_words;

    // Fills in only the ids, which is enough for the phrase search. Words that are new to a pool
    // are added to it, so this must not run while a search reads the pools.
    CExtractPhraseResult phrase(std::string_view source, std::string_view target) {
        CExtractPhraseResult result;
        text_to_word_ids(source, result.source_ids, source_words, true);
        text_to_word_ids(target, result.target_ids, target_words, true);
        return result;
    }
};

TEST(FindSentencesWithPhrase, FirstOccurrenceOnBothSidesAsRangesOfTheRealTexts) {
    PHRASE_POOLS pools;
    const CExtractPhraseResult phrase = pools.phrase("new york", "纽约");
    // Called only to add the neighbouring words to the pools. "unknown" stays out, and row 3 shows
    // that an unknown word still separates "new" from "york".
    pools.phrase("in the city of and", "在 城市 以及 和");
    const CTextsSource texts({
        {"in new york", "在纽约"},
        {"in  new   york and new york", "纽约 和 纽约"},
        {"new york", "城市"},
        {"new unknown york", "纽约"},
        {"", "纽约"},
    });
    std::vector<CSentenceMatchSegmentInfo> results;
    EXPECT_EQ(find_sentences_with_phrase(texts, pools.source_words, pools.target_words, phrase, results, {}), 2u);
    // Offsets count the bytes of the record's own text, however wide its white space.
    EXPECT_EQ(results, (std::vector<CSentenceMatchSegmentInfo>{{3, 8, 3, 6, 0}, {4, 10, 0, 6, 1}}));
    // A phrase with one empty side matches nothing, not even row 4, whose source is empty too.
    EXPECT_EQ(find_sentences_with_phrase(texts, pools.source_words, pools.target_words, pools.phrase("", "纽约"),
                                         results, {}),
              0u);
}

// Rows enough that a search takes a while; every 50th row holds the word.
CTextsSource many_rows(std::size_t count) {
    std::vector<std::string> texts;
    // Every row holds "hay", and count / 50 rows hold "needle": 4 of 200, 4000 of 200000.
    for (std::size_t i = 0; i < count; ++i)
        texts.push_back(i % 50 == 0 ? "a needle in the hay" : "only hay here and more hay " + std::to_string(i));
    return sources_only(texts);
}

TEST(FindSentencesWithWord, GivesUpWithinTheRowsBetweenPollsOnceChanged) {
    const CTextsSource texts = many_rows(20000);
    std::uint64_t polls = 0;
    std::vector<CSourceMatchSegmentInfo> results;
    // The callback says no at the first poll and yes at the second. Exactly two polls show that
    // the search stops at the first yes, and it then returns 0 with an empty list, so no partial
    // result can pass for a full one.
    EXPECT_EQ(find_sentences_with_word(texts, *get_language_support(2), {"needle", "", 0, 0}, results,
                                       [&] { return ++polls == 2; }),
              0u);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(polls, 2u);
}

using WORD_WORKER = CMatchWorker<WORD_FREQ_RECORD, CSourceMatchSegmentInfo>;

TEST(MatchWorker, QuickRowChangesCostOneSearchAndPostWhenReady) {
    const CTextsSource texts = many_rows(200);
    std::atomic<int> searches = 0;
    auto queue = std::make_shared<platform::CMessageQueue>();
    WORD_WORKER worker(
        [&](const WORD_FREQ_RECORD& request, std::vector<CSourceMatchSegmentInfo>& results,
            const std::function<bool()>& changed) {
            ++searches;
            return find_sentences_with_word(texts, *get_language_support(2), request, results, changed);
        },
        queue);
    // All four requests arrive within the worker's default delay, so each replaces the one before
    // it and only "needle" is searched for.
    for (const char* word : {"hay", "only", "here", "needle"}) worker.request({word, "", 0, 0});
    const auto message = queue->take(std::chrono::seconds(20));
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->message, WM_MATCHES_READY);
    EXPECT_EQ(worker.shown_request().word, "needle");
    EXPECT_EQ(worker.published_results().size(), 4u);
    EXPECT_EQ(searches.load(), 1);
    // Waits a little longer, to show that the replaced requests don't post a late message.
    EXPECT_FALSE(queue->take(std::chrono::milliseconds(400)).has_value());
}

TEST(MatchWorker, ANewRequestDuringASearchDropsTheOldResults) {
    const CTextsSource texts = many_rows(200000);
    auto queue = std::make_shared<platform::CMessageQueue>();
    std::atomic<bool> searching = false;
    WORD_WORKER worker(
        [&](const WORD_FREQ_RECORD& request, std::vector<CSourceMatchSegmentInfo>& results,
            const std::function<bool()>& changed) {
            searching = true;
            return find_sentences_with_word(texts, *get_language_support(2), request, results, changed);
        },
        queue, std::chrono::milliseconds(1));
    worker.request({"hay", "", 0, 0});
    while (!searching) std::this_thread::yield();
    // Should the first search finish all the same, its message comes first; the loop below keeps
    // taking messages until the new request is the one shown.
    worker.request({"needle", "", 0, 0});
    // Results reach the list only for the request that was the latest when they were found.
    while (worker.shown_request().word != "needle") ASSERT_TRUE(queue->take(std::chrono::seconds(60)).has_value());
    EXPECT_EQ(worker.published_results().size(), 4000u);
    EXPECT_FALSE(queue->try_take().has_value());
}

TEST(MatchWorker, ClosingDuringASearchEndsIt) {
    const CTextsSource texts = many_rows(200000);
    std::atomic<bool> searching = false;
    std::atomic<bool> gave_up = false;
    {
        // The worker is destroyed at the end of this block while its search is under way, so the
        // destructor has to stop the search and wait for it. That also makes `gave_up` final
        // before it is read.
        WORD_WORKER worker(
            [&](const WORD_FREQ_RECORD& request, std::vector<CSourceMatchSegmentInfo>& results,
                const std::function<bool()>& changed) {
                searching = true;
                const std::uint64_t count =
                    find_sentences_with_word(texts, *get_language_support(2), request, results, changed);
                // A finished search for "hay" would return 200000, so zero can only mean that it
                // was broken off.
                gave_up = count == 0;
                return count;
            },
            nullptr, std::chrono::milliseconds(1));
        worker.request({"hay", "", 0, 0});
        while (!searching) std::this_thread::yield();
    }
    EXPECT_TRUE(gave_up);
}

TEST(MatchWorker, PoolWritersWaitUntilNoSearchReadsThem) {
    PHRASE_POOLS pools;
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < 50000; ++i) rows.emplace_back("in new york " + std::to_string(i % 100), "在纽约");
    const CTextsSource texts(rows);
    const CExtractPhraseResult phrase = pools.phrase("new york", "纽约");
    // Puts the numbers "0" to "99" into the pool, which are all the values that i % 100 gives the
    // rows; "in" and "在" complete the vocabulary.
    for (int i = 0; i < 100; ++i) pools.source_words.get_word_id(std::to_string(i), true);
    pools.source_words.get_word_id("in", true);
    pools.target_words.get_word_id("在", true);
    auto queue = std::make_shared<platform::CMessageQueue>();
    CMatchWorker<CExtractPhraseResult, CSentenceMatchSegmentInfo> worker(
        [&](const CExtractPhraseResult& request, std::vector<CSentenceMatchSegmentInfo>& results,
            const std::function<bool()>& changed) {
            return find_sentences_with_phrase(texts, pools.source_words, pools.target_words, request, results,
                                              changed);
        },
        queue, std::chrono::milliseconds(1));
    for (int edit = 0; edit < 20; ++edit) {
        worker.request(phrase);
        // Longer than the worker's delay of 1 ms, so that a search has a chance to be running when
        // the stop comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // An edit of the phrase list adds words to the pools only once the search has let go of them.
        worker.stop_and_wait_idle();
        // Adding a word changes the pool that the matcher reads on the worker's thread; without
        // the wait above this would be a data race.
        pools.source_words.get_word_id("edited" + std::to_string(edit), true);
    }
    // A stopped worker must still take new requests, and this one matches all 50000 rows.
    worker.request(phrase);
    ASSERT_TRUE(queue->take(std::chrono::seconds(60)).has_value());
    EXPECT_EQ(worker.published_results().size(), 50000u);
}

// A request placed just before an edit stops the worker may still be waiting to be taken up; it
// must not start its search while the edit changes what the matcher reads.
TEST(MatchWorker, NoSearchStartsAfterStopAndWaitIdleReturned) {
    const CTextsSource texts = many_rows(10);
    std::atomic<bool> editing = false;
    std::atomic<int> searches_during_edits = 0;
    {
        WORD_WORKER worker(
            [&](const WORD_FREQ_RECORD& request, std::vector<CSourceMatchSegmentInfo>& results,
                const std::function<bool()>& changed) {
                if (editing) ++searches_during_edits;
                return find_sentences_with_word(texts, *get_language_support(2), request, results, changed);
            },
            nullptr, std::chrono::milliseconds(0));
        for (int edit = 0; edit < 300; ++edit) {
            // Cleared before the request, because a search that starts between here and the stop
            // is allowed.
            editing = false;
            worker.request({"hay", "", 0, 0});
            worker.stop_and_wait_idle();
            // Set only once the wait has returned, so a search that starts from now on is counted
            // as an error. The yield gives the worker's thread an opening to start one.
            editing = true;
            std::this_thread::yield();
        }
    }
    // Read after the worker is gone, when no search can raise the count any more.
    EXPECT_EQ(searches_during_edits.load(), 0);
}

// Texts whose first read waits at a gate, after saying that a search has reached it.
class CHeldTexts final : public CWordFreqDataSource {
public:
    // Keeps only a reference, so the wrapped texts must outlive this object.
    explicit CHeldTexts(const CWordFreqDataSource& texts) : texts_(texts) {}
    std::uint64_t get_record_count() const override { return texts_.get_record_count(); }
    std::string get_source_text(std::uint64_t index) const override {
        // exchange returns false to the first caller only, so one read is held and all later ones,
        // including those of later searches, pass straight through.
        if (!passed_.exchange(true)) {
            // Must come before the wait: the test opens `gate` only after `reached`, so the other
            // order would block both threads for good.
            reached.open();
            gate.wait();
        }
        return texts_.get_source_text(index);
    }
    std::string get_target_text(std::uint64_t index) const override { return texts_.get_target_text(index); }

    // Mutable because the read that opens one gate and waits at the other is a const method of the
    // interface.
    mutable testing::CGate reached;
    mutable testing::CGate gate;

private:
    const CWordFreqDataSource& texts_;
    mutable std::atomic<bool> passed_ = false;
};

// A correction of the phrase list and the closing of its window, each while a search is held at a
// gate: the correction writes the pools only after the search has let go of them, and closing
// returns only once the search has ended (run under ThreadSanitizer as well).
TEST(MatchWorker, PoolWritesAndClosingWaitForASearchHeldAtAGate) {
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing" : "correcting");
        PHRASE_POOLS pools;
        const CExtractPhraseResult phrase = pools.phrase("new york", "纽约");
        std::vector<std::pair<std::string, std::string>> rows(10000, {"in new york", "在 纽约"});
        const CTextsSource texts(rows);
        CHeldTexts held(texts);
        // Held by pointer, so that the closing case can destroy the worker from the other thread.
        auto worker = std::make_unique<CMatchWorker<CExtractPhraseResult, CSentenceMatchSegmentInfo>>(
            [&](const CExtractPhraseResult& request, std::vector<CSentenceMatchSegmentInfo>& results,
                const std::function<bool()>& changed) {
                return find_sentences_with_phrase(held, pools.source_words, pools.target_words, request, results,
                                                  changed);
            },
            nullptr, std::chrono::milliseconds(0));
        worker->request(phrase);
        // From here on a search is certain to be under way and held in its first read.
        held.reached.wait();
        std::atomic<bool> released = false;
        std::atomic<bool> done_before_release = false;
        // Plays the window's thread. It needs a thread of its own because it blocks until the gate
        // opens, and the gate is opened further down by the test itself.
        std::thread window([&] {
            if (closing) {
                worker.reset();
            } else {
                worker->stop_and_wait_idle();
                pools.source_words.get_word_id("corrected", true);
            }
            // True only if the stop or the destructor came back while the search was still held.
            done_before_release = !released;
        });
        // Set before the gate opens. The other way round, the window's thread could finish between
        // the two lines and be reported although it had waited properly.
        released = true;
        held.gate.open();
        window.join();
        EXPECT_FALSE(done_before_release);
    }
}

// The window asks for another row while a search is held at a gate: the request returns at once
// (the window thread is never held by a search), and only the new row's results are published.
TEST(MatchWorker, ANewRequestDoesNotWaitForTheSearchItReplaces) {
    PHRASE_POOLS pools;
    const CExtractPhraseResult first = pools.phrase("new york", "纽约");
    const CExtractPhraseResult second = pools.phrase("in", "在");
    std::vector<std::pair<std::string, std::string>> rows(10000, {"in new york", "在 纽约"});
    const CTextsSource texts(rows);
    CHeldTexts held(texts);
    auto queue = std::make_shared<platform::CMessageQueue>();
    // Declared after the pools, the texts and the queue, so it is destroyed first and no search
    // can outlive what it reads.
    CMatchWorker<CExtractPhraseResult, CSentenceMatchSegmentInfo> worker(
        [&](const CExtractPhraseResult& request, std::vector<CSentenceMatchSegmentInfo>& results,
            const std::function<bool()>& changed) {
            return find_sentences_with_phrase(held, pools.source_words, pools.target_words, request, results,
                                              changed);
        },
        queue, std::chrono::milliseconds(0));
    worker.request(first);
    held.reached.wait();
    const auto asked = std::chrono::steady_clock::now();
    worker.request(second);
    // The search it replaces is still held; a request that waited for it would only come back
    // after its own time limit of many seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    // Opened only after the time was measured; the held search can now go on, see that the request
    // has changed and make way for the second one.
    held.gate.open();
    ASSERT_TRUE(queue->take(std::chrono::seconds(60)).has_value());
    // Both phrases occur in all 10000 rows, so the number of results can't tell the requests
    // apart. The ids can, and the texts of these phrases were never filled in.
    EXPECT_EQ(worker.shown_request().source_ids, second.source_ids);
    EXPECT_EQ(worker.published_results().size(), 10000u);
}

}  // namespace
}  // namespace qelt
