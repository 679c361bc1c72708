/*
 * Follows the hits of a phrase search from the search to the list: a hit is drawn as an RTF cell
 * with its phrase in bold, hits are merged into a list in sorted or arrival order, and requests
 * hand hits over by id. The request tests pass in a search callback that runs off the test's
 * thread and reports through on_phrase_match; a queued message then tells the test to collect with
 * take_hits. Gates hold the search for "old" halfway, so a new phrase or a cancel comes while some
 * hits are pending and one is still to come.
 */
#include "editor/phrase_search_requests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "editor/sentence_lookup.h"
#include "grid/rtf_reader.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "testing/gate.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

// Offset and length count bytes of the UTF-8 source, not characters. Nothing is checked here, so a
// case may pass a range that lies past the end.
CSentencePhraseRecord hit_of(std::string source, std::size_t offset, std::size_t length, std::string target = {}) {
    CSentencePhraseRecord hit;
    hit.source = std::move(source);
    hit.target = std::move(target);
    hit.offset = offset;
    hit.length = length;
    return hit;
}

// Gives the RTF between the header and the closing brace, so the cases need not repeat the font
// and colour tables. The builder is new for each call and carries nothing over from an earlier
// hit.
std::string body_of(const CSentencePhraseRecord& hit) {
    CRtfBuilder builder;
    std::string document;
    build_phrase_source_cell(builder, hit, document);
    return builder.body;
}

TEST(PhraseSourceCell, BoldsThePhraseAndEscapesTheText) {
    struct Case {
        const char* name;
        CSentencePhraseRecord hit;
        std::string body;
    };
    // The range is counted in the raw source, before escaping: in "a\r\nb c" offset 5 is the c,
    // although the carriage return vanishes and the line feed grows into \par. One space after a
    // control word belongs to that word, so the case at the start still reads "abc def" with a
    // single space.
    const Case cases[] = {
        {"phrase at the end: no closing switch", hit_of("abcdef", 3, 3), "\\b0 \\cf0 abc\\b def"},
        {"phrase inside", hit_of("abcdefgh", 2, 3), "\\b0 \\cf0 ab\\b cde\\b0 fgh"},
        {"phrase at the start", hit_of("abc def", 0, 4), "\\b0 \\cf0 \\b abc \\b0 def"},
        {"start at the end: nothing bold", hit_of("abcdef", 6, 2), "\\b0 \\cf0 abcdef"},
        {"start past the end: nothing bold", hit_of("abcdef", 9, 2), "\\b0 \\cf0 abcdef"},
        {"length past the end is cut", hit_of("abcdef", 4, 10), "\\b0 \\cf0 abcd\\b ef"},
        {"braces and backslash escaped", hit_of("{a}\\b", 1, 1), "\\b0 \\cf0 \\{\\b a\\b0 \\}\\\\b"},
        {"line feed is a paragraph, carriage return dropped", hit_of("a\r\nb c", 5, 1),
         "\\b0 \\cf0 a\\par b \\b c"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(body_of(test.hit), test.body);
    }
}

TEST(PhraseSourceCell, IsACompleteDocumentInTheBuildersFont) {
    CRtfBuilder builder;
    builder.set_font("Noto Sans", 0, 24);
    std::string document;
    build_phrase_source_cell(builder, hit_of("abcdef", 3, 3), document);
    // RTF counts \fs in half points, so 24 is a 12 point font. The empty first entry of the colour
    // table makes \cf0 the default text colour; the grey is number 1.
    EXPECT_EQ(document,
              "{\\rtf1\\cpg65001{\\fonttbl{\\f0\\fnil\\fcharset0 Noto Sans;}}\n{\\colortbl; \\red128\\green128\\blue128;}\n"
              "\\f0\\fs24\\b0 \\cf0 abc\\b def}");
}

// What the grid paints: the same text, bold exactly over the phrase.
TEST(PhraseSourceCell, ReadsBackAsTheSourceWithThePhraseBold) {
    const std::string chinese = "我们在河边的旧桥上见面";
    // Three characters are 9 bytes and the two of the phrase are 6, while the reader answers in
    // UTF-16 units: bytes 9 to 14 must come back as units 3 and 4.
    const std::size_t phrase_offset = std::string("我们在").size();
    const std::size_t phrase_length = std::string("河边").size();
    struct Case {
        const char* name;
        CSentencePhraseRecord hit;
        std::u16string bold;
    };
    // The latin phrase is 11 bytes with its trailing space. That space stands right before the
    // switch that ends the bold and must survive as bold text.
    const Case cases[] = {
        {"latin", hit_of("the old bridge crosses the river", 4, 11), u"old bridge "},
        {"chinese", hit_of(chinese, phrase_offset, phrase_length), u"河边"},
        {"braces", hit_of("use {0} here", 4, 3), u"{0}"},
        {"nothing bold", hit_of("abc", 3, 1), u""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CRtfBuilder builder;
        std::string document;
        build_phrase_source_cell(builder, test.hit, document);
        const grid::STYLED_TEXT read = grid::read_rtf(document);
        EXPECT_EQ(read.text, utf8_view_to_wide(test.hit.source));
        const std::vector<std::uint8_t> styles = read.unit_styles();
        std::u16string bold;
        // One style belongs to each UTF-16 unit. The loop ends at the shorter of the two, so a
        // missing style shows up as missing bold text and not as a read past the end.
        for (std::size_t i = 0; i < read.text.size() && i < styles.size(); ++i) {
            if (styles[i] == 1) bold += read.text[i];
        }
        EXPECT_EQ(bold, test.bold);
    }
}

std::vector<std::string> sources_and_targets(const std::vector<std::unique_ptr<CSentencePhraseRecord>>& hits) {
    std::vector<std::string> shown;
    for (const auto& hit : hits) shown.push_back(hit->source + "/" + hit->target);
    return shown;
}

TEST(PhraseHitOrder, SortedByLengthThenSourceThenTarget) {
    std::vector<std::unique_ptr<CSentencePhraseRecord>> hits;
    merge_phrase_hits(hits, {hit_of("abcde", 0, 1, "x"), hit_of("zz", 0, 1, "y"), hit_of("ab", 0, 1, "t2")}, true);
    // The front is "ab/t2" here. The second merge puts "b/z" and "ab/t1" before it, so its place
    // changes while its address must not: sorting may move the owning pointers, never the records.
    const CSentencePhraseRecord* first = hits.front().get();
    merge_phrase_hits(hits, {hit_of("ab", 0, 1, "t1"), hit_of("b", 0, 1, "z"), hit_of("abcdd", 0, 1, "w")}, true);
    // Length outranks the alphabet: "zz" comes before "abcdd". Targets decide between the two "ab"
    // hits alone.
    EXPECT_EQ(sources_and_targets(hits),
              (std::vector<std::string>{"b/z", "ab/t1", "ab/t2", "zz/y", "abcdd/w", "abcde/x"}));
    // The rows point at the records, which stay where they were.
    EXPECT_TRUE(std::any_of(hits.begin(), hits.end(), [&](const auto& hit) { return hit.get() == first; }));
}

TEST(PhraseHitOrder, UnsortedKeepsArrival) {
    std::vector<std::unique_ptr<CSentencePhraseRecord>> hits;
    merge_phrase_hits(hits, {hit_of("abcde", 0, 1, "x"), hit_of("zz", 0, 1, "y")}, false);
    // The one-letter source would come first in a sorted list; here it stays last.
    merge_phrase_hits(hits, {hit_of("a", 0, 1, "z")}, false);
    EXPECT_EQ(sources_and_targets(hits), (std::vector<std::string>{"abcde/x", "zz/y", "a/z"}));
}

// The requests with a search the test drives: it reports what the test says and may wait at a gate.
class PhraseSearchRequestsTest : public ::testing::Test {
protected:
    // Takes queued messages, handling each as the window would, until the hits satisfy `done`.
    bool take_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is tested before a message is taken, so a call whose hits are already
        // there leaves the queue alone.
        while (!done()) {
            if (auto posted = queue.take(std::chrono::milliseconds(20))) {
                ++messages;
                EXPECT_EQ(posted->message, WM_LOOKUP_RESULTS_READY);
                // One message may stand for several hits, so all pending ones are taken at once;
                // `messages` counts the posts and `taken` the hits.
                for (CSentencePhraseRecord& hit : requests->take_hits()) taken.push_back(hit.source);
            }
            // A hit that never comes ends in a failed assertion after 20 seconds instead of a
            // hang.
            if (std::chrono::steady_clock::now() > deadline) return false;
        }
        return true;
    }
    bool took(const std::string& source) const { return std::find(taken.begin(), taken.end(), source) != taken.end(); }

    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    platform::CMessageQueue queue;
    // Written by the search callback, so a test reads it after a gate or a taken hit has shown
    // that the callback is past this step.
    std::vector<std::string> searched;
    std::vector<std::string> taken;
    int messages = 0;
    testing::CGate old_search_entered;
    testing::CGate old_search_released;
    testing::CGate old_search_finished;
    testing::CGate bridge_search_finished;
    // Declared last and so destroyed first, while the queue, the vectors and the gates that the
    // callback uses still exist.
    std::unique_ptr<CPhraseSearchRequests> requests = std::make_unique<CPhraseSearchRequests>(
        *project, queue, [this](CTMPhraseSearchEngine&, const std::string& phrase, std::uint32_t id) {
            searched.push_back(phrase);
            requests->on_phrase_match(id, hit_of(phrase + " first", 0, 1));
            requests->on_phrase_match(id, hit_of(phrase + " second", 0, 1));
            // Two hits are reported by now and one is left. A test that searches "old" has to open
            // the release gate, or the callback waits on.
            if (phrase == "old") {
                old_search_entered.open();
                old_search_released.wait();
            }
            requests->on_phrase_match(id, hit_of(phrase + " late", 0, 1));
            // Opened after the last report, so whoever waits for it knows that all three hits have
            // been offered.
            if (phrase == "old") old_search_finished.open();
            if (phrase == "bridge") bridge_search_finished.open();
        });
};

TEST_F(PhraseSearchRequestsTest, BlankPhraseStartsNothing) {
    // 0 is the id of no request: a blank phrase returns it and leaves the current id at 0 too.
    EXPECT_EQ(requests->search(" \t\r\n"), 0u);
    EXPECT_EQ(requests->current_id(), 0u);
    // The blanks around the phrase are trimmed before it is stored and searched.
    const std::uint32_t first = requests->search("  bridge ");
    EXPECT_NE(first, 0u);
    EXPECT_EQ(requests->phrase(), "bridge");
    // Hits that come while the window has not yet taken the earlier ones share their message.
    bridge_search_finished.wait();
    ASSERT_TRUE(take_until([&] { return took("bridge late"); }));
    EXPECT_EQ(searched, std::vector<std::string>{"bridge"});
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(requests->search(""), 0u);
    EXPECT_TRUE(requests->take_hits().empty());
}

TEST_F(PhraseSearchRequestsTest, NewPhraseDropsTheHitsOfTheOldOne) {
    const std::uint32_t old_id = requests->search("old");
    old_search_entered.wait();
    // Returns although the old search is still held; if it waited for that search, the test could
    // never reach the line that opens the gate.
    const std::uint32_t new_id = requests->search("new");
    EXPECT_GT(new_id, old_id);
    EXPECT_TRUE(requests->engine().stop);
    // The old search goes on reporting once let go; none of it may reach the list.
    old_search_released.open();
    ASSERT_TRUE(take_until([&] { return took("new late"); }));
    EXPECT_EQ(taken, (std::vector<std::string>{"new first", "new second", "new late"}));
}

TEST_F(PhraseSearchRequestsTest, CancelDropsLateHits) {
    requests->search("old");
    old_search_entered.wait();
    requests->cancel();
    EXPECT_EQ(requests->current_id(), 0u);
    old_search_released.open();
    // Without this wait the check below could pass before the late hit was even offered.
    old_search_finished.wait();
    // Neither the hits queued before the cancel nor the late ones are shown.
    EXPECT_TRUE(requests->take_hits().empty());
}

TEST_F(PhraseSearchRequestsTest, DocumentHitWithoutNoteShowsTheDocumentsName) {
    CDataFile file(u"合同.docx");
    const STORE_DESCRIPTOR store{STORE_FILE_MEMORY, &file};
    requests->search("old");
    old_search_entered.wait();
    const std::uint32_t id = requests->current_id();
    // The three hits cover the choices for the note: a document without one takes the file name, a
    // note of its own wins, and a memory that is no document leaves it empty.
    CSentencePhraseRecord unnamed = hit_of("from the file", 0, 1);
    unnamed.store = &store;
    CSentencePhraseRecord noted = unnamed;
    noted.note = "own note";
    CSentencePhraseRecord memory_hit = hit_of("from a memory", 0, 1);
    const STORE_DESCRIPTOR memory_store{STORE_PROJECT_MEMORY, &project->memory};
    memory_hit.store = &memory_store;
    // Called from the test's own thread with the current id while the search is held, so the
    // request stays current throughout.
    requests->on_phrase_match(id, unnamed);
    requests->on_phrase_match(id, noted);
    requests->on_phrase_match(id, memory_hit);
    // An id that is not the current one is refused, even when it is higher; the count of 3 below
    // depends on that.
    requests->on_phrase_match(id + 1, hit_of("another request", 0, 1));
    std::vector<CSentencePhraseRecord> hits = requests->take_hits();
    // Released before the assertions, since a failed ASSERT leaves the test at once and the search
    // would stay held.
    old_search_released.open();
    // The held search has already reported "old first" and "old second" under the same id; they
    // are removed to leave the hits made here.
    hits.erase(std::remove_if(hits.begin(), hits.end(), [](const auto& hit) { return hit.source.starts_with("old"); }),
               hits.end());
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].note, "合同.docx");
    EXPECT_EQ(hits[1].note, "own note");
    EXPECT_EQ(hits[2].note, "");
    // The store pointer is cleared on the way out, so a taken hit does not depend on the life of
    // its document or memory; the name is already in the note.
    for (const CSentencePhraseRecord& hit : hits) EXPECT_EQ(hit.store, nullptr);
}

TEST_F(PhraseSearchRequestsTest, GroupHitsOfAnotherRequestAreIgnored) {
    // No request is current yet and the current id is 0 as well, so equal ids are not enough: 0 is
    // refused outright.
    EXPECT_FALSE(requests->add_group_hits(0));
    const std::uint32_t id = requests->search("bridge");
    EXPECT_FALSE(requests->add_group_hits(id + 1));
    // Without a group the current request's call finds nothing to add.
    EXPECT_TRUE(requests->add_group_hits(id));
}

}  // namespace
}  // namespace qelt
