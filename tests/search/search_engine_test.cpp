/*
 * Checks the path from a search pattern to rewritten records. A parameter compiles its patterns, a
 * run over a content provider yields hits that pair source and target spans, the hits are marked
 * with replacement texts, and a commit splices these into the records and moves the style codes
 * along. The parameter is kept from the search until the commit and released by it, which is why a
 * second commit has nothing to do. Match offsets count UTF-16 units, while the codes' offsets
 * count bytes of the stored UTF-8 text.
 */
#include "search/search_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "project/data_file.h"
#include "search/record_list_provider.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

using HIT = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t>;

std::unique_ptr<COMPILED_SEARCH_PARAMETER> make_parameter(std::uint16_t flags, std::u16string_view source,
                                                          std::u16string_view target) {
    auto parameter = std::make_unique<COMPILED_SEARCH_PARAMETER>();
    // The flags must be set before the patterns, because setting a pattern reads them to decide
    // whether to compile it.
    parameter->flags = flags;
    EXPECT_TRUE(parameter->set_source_pattern(source));
    EXPECT_TRUE(parameter->set_target_pattern(target));
    return parameter;
}

// Reduces hits to the tuple of record, source offset, source length, target offset and target
// length, so that whole result lists can be compared at once. A length of 0 on one side means that
// the hit has no match there.
std::vector<HIT> hit_spans(const std::vector<CMatchSegmentInfo>& hits) {
    std::vector<HIT> spans;
    for (const CMatchSegmentInfo& hit : hits) {
        spans.emplace_back(hit.record_index, hit.source_offset, hit.source_length, hit.target_offset,
                           hit.target_length);
    }
    return spans;
}

TEST(SearchParameter, PatternsCompileOnlyInRegularExpressionMode) {
    COMPILED_SEARCH_PARAMETER parameter;
    parameter.flags = SEARCH_REGEX;
    EXPECT_FALSE(parameter.set_source_pattern(u"("));
    // The pattern text is kept even though it failed to compile; only the expression stays unset.
    EXPECT_EQ(parameter.source_pattern, u"(");
    EXPECT_FALSE(parameter.source_expression);

    parameter.flags = 0;
    // The same text that was refused as an expression is accepted here, since without the regex
    // bit it is a plain parenthesis to look for.
    EXPECT_TRUE(parameter.set_source_pattern(u"("));
    EXPECT_FALSE(parameter.source_expression);
    EXPECT_FALSE(parameter.source_matches_everything);

    parameter.flags = SEARCH_REGEX;
    // "a*" can match an empty string and therefore matches any text, while "a+" needs at least one
    // character. The second call also shows that the mark is worked out anew for each pattern and
    // not left over from the one before.
    EXPECT_TRUE(parameter.set_target_pattern(u"a*"));
    EXPECT_TRUE(parameter.target_matches_everything);
    EXPECT_EQ(parameter.target_syntax, SEARCH_SYNTAX_ECMASCRIPT);
    EXPECT_TRUE(parameter.set_target_pattern(u"a+"));
    EXPECT_FALSE(parameter.target_matches_everything);

    parameter.flags = SEARCH_REGEX | SEARCH_IGNORE_CASE;
    EXPECT_TRUE(parameter.set_source_pattern(u"abc"));
    EXPECT_EQ(parameter.source_syntax, 257u);
    parameter.flags = SEARCH_IGNORE_CASE;
    // Setting a pattern in plain mode must also drop the expression compiled just before, or a
    // later search could still use it.
    EXPECT_TRUE(parameter.set_source_pattern(u"abc"));
    EXPECT_FALSE(parameter.source_expression);

    // An empty pattern matches everything and takes no part.
    EXPECT_TRUE(parameter.set_source_pattern(u""));
    EXPECT_TRUE(parameter.source_matches_everything);
}

TEST(SearchParameter, HistoryEntriesAreTheSameWhateverTheirRemark) {
    // The fields follow in the order flags, source pattern, target pattern, note and replacement.
    SEARCH_PARAMETER a{SEARCH_REGEX, u"a", u"b", u"one remark", u"c"};
    SEARCH_PARAMETER b = a;
    b.note = u"another";
    EXPECT_TRUE(is_same_search_entry(a, b));
    b.replacement = u"d";
    EXPECT_FALSE(is_same_search_entry(a, b));
    b = a;
    // One differing flag bit is enough to make two entries different, even when all their texts
    // agree.
    b.flags |= SEARCH_REPLACE_FORMAT;
    EXPECT_FALSE(is_same_search_entry(a, b));
}

TEST(SearchEngine, FindsTheMatchesOfEachRecord) {
    struct Case {
        const char* name;
        std::uint16_t flags;
        std::u16string_view source;
        std::u16string_view target;
        // Each record is given as source and target; the codes are left out and stay empty.
        std::vector<RECORD> records;
        // The hits expected over all records together, in record order and, within a record, in
        // text order.
        std::vector<HIT> hits;
    };
    const std::uint16_t R = SEARCH_REGEX;
    const std::uint16_t I = SEARCH_IGNORE_CASE;
    const std::uint16_t W = SEARCH_WHOLE_WORD;
    // When both patterns are given, both sides must match: "a" with "c" gives no hit when the
    // target pattern is "b". The matches of a record are then paired by position, and the shorter
    // side is filled up with 0, 0. For "a" and "bbb" this gives (0,1 | 0,1), (0,0 | 1,1) and (0,0
    // | 2,1). In whole word mode only a neighbour of the same kind blocks a match: "12" is found
    // in "a12b" but not in "3124", and "cat" is found right after a Chinese character.
    const Case cases[] = {
        {"plain text with regex characters", 0, u"(", u"", {{"f(x) (", ""}}, {{0, 1, 1, 0, 0}, {0, 5, 1, 0, 0}}},
        {"ignore case points into the stored text", I, u"abc", u"", {{"xABC aBc abd", ""}},
         {{0, 1, 3, 0, 0}, {0, 5, 3, 0, 0}}},
        {"regex ignoring case", R | I, u"a.c", u"", {{"xABC", ""}}, {{0, 1, 3, 0, 0}}},
        {"case counts without the bit", 0, u"abc", u"", {{"ABC", ""}}, {}},
        {"whole word", W, u"cat", u"",
         {{"concat", ""}, {"cats", ""}, {"cat.", ""}, {"(cat)", ""}, {"\xE7\x8C\xAB" "cat", ""}},
         {{2, 0, 3, 0, 0}, {3, 1, 3, 0, 0}, {4, 1, 3, 0, 0}}},
        {"digits beside letters do not block", W, u"12", u"", {{"a12b", ""}, {"3124", ""}}, {{0, 1, 2, 0, 0}}},
        {"occurrences never overlap", 0, u"aa", u"", {{"aaaa", ""}}, {{0, 0, 2, 0, 0}, {0, 2, 2, 0, 0}}},
        {"a rejected occurrence is not searched again", W, u"aa", u"", {{"aaaa", ""}}, {}},
        {"whole word is ignored by expressions", R | W, u"cat", u"", {{"concat", ""}}, {{0, 3, 3, 0, 0}}},
        {"empty matches are never hits", R, u"a*", u"", {{"baaa", ""}, {"b", ""}}, {{0, 1, 3, 0, 0}}},
        {"an empty side matches an expression that matches everything", R, u"", u"^$",
         {{"x", ""}, {"y", "z"}}, {{0, 0, 0, 0, 0}}},
        {"a plain pattern never matches an empty text", 0, u"", u"a", {{"a", ""}}, {}},
        {"the target plays no part without its pattern", 0, u"a", u"", {{"a", "no such"}}, {{0, 0, 1, 0, 0}}},
        {"matches pair up in order", 0, u"a", u"b", {{"a a", "b"}, {"a", "c"}},
         {{0, 0, 1, 0, 1}, {0, 2, 1, 0, 0}}},
        {"surplus target matches pair with no source match", 0, u"a", u"b", {{"a", "bbb"}},
         {{0, 0, 1, 0, 1}, {0, 0, 0, 1, 1}, {0, 0, 0, 2, 1}}},
        {"offsets count UTF-16 units", 0, u"cat", u"", {{"\xF0\x9F\x98\x80" "cat", ""}}, {{0, 2, 3, 0, 0}}},
        {"regex offsets count UTF-16 units", R, u"c.t", u"", {{"\xF0\x9F\x98\x80" "cat", ""}}, {{0, 2, 3, 0, 0}}},
        {"text after a malformed byte is searched", 0, u"cd", u"", {{"ab\xFF" "cd", ""}}, {{0, 3, 2, 0, 0}}},
        {"a caret anchors only at the start of the text", R, u"^a", u"", {{"aaa", ""}}, {{0, 0, 1, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordListProvider provider(c.records);
        auto parameter = make_parameter(c.flags, c.source, c.target);
        // The search must clear the list itself; if it appended instead, these three blank hits
        // would show up in the comparison.
        std::vector<CMatchSegmentInfo> hits(3);  // left over from an earlier search
        EXPECT_EQ(search_replace_run(provider, *parameter, hits), "");
        EXPECT_EQ(hit_spans(hits), c.hits);
        for (const CMatchSegmentInfo& hit : hits) {
            // Each hit points back to its provider, which therefore has to outlive the hits for as
            // long as they may be committed.
            EXPECT_EQ(hit.provider, &provider);
            // A fresh hit carries no mark and no text, so a commit right after a search has
            // nothing to replace.
            EXPECT_EQ(hit.flags, 0u);
            EXPECT_TRUE(hit.replacement.empty());
        }
    }
}

TEST(SearchEngine, AnExpressionTheEngineGivesUpOnEndsTheSearchWithItsMessage) {
    // The "c" after the run of a's makes the engine search record 1, where it backtracks without end.
    CRecordListProvider provider(std::vector<RECORD>{{"ac", ""}, {std::string(200, 'a') + "bc", ""}, {"ac", ""}});
    auto parameter = make_parameter(SEARCH_REGEX, u"(a+)+c", u"");
    std::vector<CMatchSegmentInfo> hits;
    EXPECT_EQ(search_replace_run(provider, *parameter, hits), REGEX_SEARCH_ERROR);
    // The hit of record 0 is kept. Record 2 would match as well but is missing, since the search
    // ends at the record it could not finish.
    EXPECT_EQ(hit_spans(hits), (std::vector<HIT>{{0, 0, 2, 0, 0}}));
}

// Marks every hit's target (or source) match for replacement by the texts in order.
void mark_replacements(std::vector<CMatchSegmentInfo>& hits, const std::vector<std::u16string>& texts, bool source) {
    // A failed assertion leaves only this helper, not the test that called it. The hits then stay
    // unmarked, and the checks after the commit fail too.
    ASSERT_EQ(hits.size(), texts.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        // The flags are assigned and not added, so marking a hit again as a target replacement
        // also clears an earlier source mark.
        hits[i].flags = HIT_REPLACEMENT_PENDING | (source ? HIT_REPLACES_SOURCE : 0) | HIT_TICKED;
        hits[i].replacement = texts[i];
    }
}

TEST(SearchEngine, CommitWritesAllReplacementsOfARecordInOneRewrite) {
    CRecordListProvider provider(std::vector<RECORD>{{"s", "Hello world"}});
    CSearchAndReplaceResults results;
    EXPECT_EQ(results.run_search(provider, make_parameter(SEARCH_REGEX, u"", u"Hello|world")), "");
    // The hits cover "Hello" at 0 and "world" at 6. The space between them belongs to no hit and
    // is carried over from the old text.
    mark_replacements(results.hits(), {u"Hi", u"there"}, false);
    results.commit_replacements();
    EXPECT_EQ(provider.records[0].target, "Hi there");
    // Two separate writes would be wrong as well as slow: after "Hello" became "Hi", the stored
    // offset 6 would no longer point at "world".
    EXPECT_EQ(provider.text_writes, 1);
    EXPECT_EQ(results.parameter(), nullptr);
    // The hits outlive the commit, so a list on display can stay; it is the released parameter
    // that blocks a second commit.
    EXPECT_EQ(results.hits().size(), 2u);
    // Without a parameter a second commit writes nothing.
    results.commit_replacements();
    EXPECT_EQ(provider.text_writes, 1);
}

// The two halves of a commit: making the rewrites reads the content and writes nothing, a stop
// request gives none at all, and storing them writes each record once and releases the parameter.
TEST(SearchEngine, PreparedCommitWritesOnlyWhenStored) {
    CRecordListProvider provider(std::vector<RECORD>{{"s", "Hello world"}, {"s", "world"}});
    CSearchAndReplaceResults results;
    // Nothing is pending before a search, nor right after one; only marked hits count.
    EXPECT_FALSE(results.has_pending_replacements());
    EXPECT_EQ(results.run_search(provider, make_parameter(SEARCH_REGEX, u"", u"Hello|world")), "");
    EXPECT_FALSE(results.has_pending_replacements());
    mark_replacements(results.hits(), {u"Hi", u"there", u"all"}, false);
    EXPECT_TRUE(results.has_pending_replacements());

    CTaskProgress stopped;
    stopped.request_stop();
    // An empty optional means stopped, which differs from a present but empty list of rewrites.
    // The stop leaves the hits and the parameter as they were, so the next call can prepare the
    // same commit again.
    EXPECT_FALSE(results.prepare_commit(&stopped).has_value());
    CTaskProgress progress;
    const std::optional<std::vector<RECORD_REWRITE>> rewrites = results.prepare_commit(&progress);
    ASSERT_TRUE(rewrites.has_value());
    // Three hits give two rewrites, because the two hits in record 0 are merged into one text.
    ASSERT_EQ(rewrites->size(), 2u);
    EXPECT_EQ((*rewrites)[0].text, "Hi there");
    EXPECT_EQ((*rewrites)[1].text, "all");
    // Progress is measured in hits, of which there are three, and not in the two records.
    EXPECT_EQ(progress.total(), 3u);
    EXPECT_EQ(provider.text_writes, 0);
    // The parameter must survive the preparation, because the replacements are not stored yet and
    // could still be given up.
    EXPECT_NE(results.parameter(), nullptr);

    results.store_commit(*rewrites);
    EXPECT_EQ(provider.records[0].target, "Hi there");
    EXPECT_EQ(provider.records[1].target, "all");
    EXPECT_EQ(provider.text_writes, 2);
    EXPECT_EQ(results.parameter(), nullptr);
    EXPECT_FALSE(results.has_pending_replacements());
}

// Each case places codes at byte offsets in the old target and gives the offsets expected after
// the commit. A code behind a replaced span shifts by the change in length. With a three-byte
// character replaced by two of them, a code at 6 moves to 6 - 3 + 6 = 9.
TEST(SearchEngine, TargetStyleCodesMoveWithTheirText) {
    const TAG_CODE bold = TAG_BOLD | TAG_VALID_BIT;
    const TAG_CODE bold_end = TAG_BOLD | TAG_VALID_BIT | TAG_CLOSING_BIT;
    const TAG_CODE object = TAG_OBJECT | TAG_VALID_BIT;
    struct Case {
        const char* name;
        std::string target;
        std::vector<TAG_CODE> codes;
        std::u16string_view pattern;
        // One text for each hit, in the order in which the hits are found.
        std::vector<std::u16string> replacements;
        std::string new_target;
        std::vector<TAG_CODE> new_codes;
    };
    // A code strictly inside a replaced span is dropped, since its place no longer exists. In
    // "abc" with "a" and "b" both replaced by two letters, the code at 1 is the end of the first
    // span and the start of the second, so it lands between the new texts at 2. The code at 3
    // shifts by one for each span and lands at 5. An offset past the end is first brought back to
    // the end: 40 in "ab" becomes 3 in "xyb".
    const Case cases[] = {
        {"a code after the span follows the length change", "\xE4\xBD\xA0\xE5\xA5\xBD" "world",
         {tag_with_offset(object, 6)}, u"\u4F60", {u"\u60A8\u4EEC"},
         "\xE6\x82\xA8\xE4\xBB\xAC\xE5\xA5\xBD" "world", {tag_with_offset(object, 9)}},
        {"codes inside the span go, a code at its end moves to the end of the new text",
         "\xE4\xBD\xA0\xE5\xA5\xBD", {tag_with_offset(bold, 3), tag_with_offset(bold_end, 6)}, u"\u4F60\u597D",
         {u"hello"}, "hello", {tag_with_offset(bold_end, 5)}},
        // Decided: a code at the start of a replaced span stays before the new text, whether the
        // span starts the text or follows unreplaced text.
        {"a code at a span starting the text stays before it", "ab", {tag_with_offset(bold, 0)}, u"a", {u"xyz"},
         "xyzb", {tag_with_offset(bold, 0)}},
        {"a code at a span after unreplaced text stays before it", "ab", {tag_with_offset(bold, 1)}, u"b", {u"xyz"},
         "axyz", {tag_with_offset(bold, 1)}},
        {"a code at a span right after another replaced span stays before it", "abc",
         {tag_with_offset(bold, 1), tag_with_offset(bold_end, 3)}, u"a|b", {u"XX", u"YY"}, "XXYYc",
         {tag_with_offset(bold, 2), tag_with_offset(bold_end, 5)}},
        {"codes at one place keep their order", "a b", {tag_with_offset(bold_end, 1), tag_with_offset(object, 1)},
         u"a", {u"\u4E2D"}, "\xE4\xB8\xAD b", {tag_with_offset(bold_end, 3), tag_with_offset(object, 3)}},
        {"a code past the end stays at the end", "ab", {tag_with_offset(object, 40)}, u"a", {u"xy"}, "xyb",
         {tag_with_offset(object, 3)}},
        {"characters outside the basic plane", "\xF0\x9F\x98\x80" "ab", {tag_with_offset(object, 5)}, u"a",
         {u"\U0001F601"}, "\xF0\x9F\x98\x80\xF0\x9F\x98\x81" "b", {tag_with_offset(object, 8)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordListProvider provider(std::vector<RECORD>{{"s", c.target, {}, c.codes}});
        CSearchAndReplaceResults results;
        EXPECT_EQ(results.run_search(provider, make_parameter(SEARCH_REGEX, u"", c.pattern)), "");
        mark_replacements(results.hits(), c.replacements, false);
        results.commit_replacements();
        EXPECT_EQ(provider.records[0].target, c.new_target);
        // The whole list is compared, so dropped codes, changed offsets and a changed order would
        // all show up here.
        EXPECT_EQ(provider.records[0].target_tags, c.new_codes);
        EXPECT_EQ(provider.text_writes, 1);
    }
}

TEST(SearchEngine, SourceReplacementsSkipRecordsWithCodes) {
    // The two records differ only in the source code of the second one, so that code alone decides
    // which source is rewritten.
    CRecordListProvider provider(std::vector<RECORD>{{"cat", "t"}, {"cat", "t", {TAG_BOLD | TAG_VALID_BIT}, {}}});
    CSearchAndReplaceResults results;
    results.run_search(provider, make_parameter(0, u"cat", u""));
    mark_replacements(results.hits(), {u"dog", u"dog"}, true);
    // The record with codes is left out without an error, and the commit still handles the other
    // one.
    results.commit_replacements();
    EXPECT_EQ(provider.records[0].source, "dog");
    EXPECT_EQ(provider.records[1].source, "cat");
}

TEST(SearchEngine, MixedOrEmptyReplacementsWriteNothing) {
    CRecordListProvider provider(std::vector<RECORD>{{"a", "a"}, {"a", ""}});
    CSearchAndReplaceResults results;
    // The second target is empty and is matched by "^$". That makes record 1 a hit with a source
    // match but with a target length of 0.
    results.run_search(provider, make_parameter(SEARCH_REGEX, u"a", u"a|^$"));
    ASSERT_EQ(results.hits().size(), 2u);
    mark_replacements(results.hits(), {u"x", u"y"}, false);
    // Now one hit replaces in the source and the other in the target. Although they lie in
    // different records, the mixture keeps the whole commit from writing, so the valid source
    // match in record 0 is left alone too.
    results.hits()[0].flags |= HIT_REPLACES_SOURCE;
    results.commit_replacements();
    EXPECT_EQ(provider.text_writes, 0);

    // A pending target replacement on a hit without a target match has nothing to replace.
    results.run_search(provider, make_parameter(SEARCH_REGEX, u"a", u"a|^$"));
    mark_replacements(results.hits(), {u"x", u"y"}, false);
    results.commit_replacements();
    EXPECT_EQ(provider.records[0].target, "x");
    EXPECT_EQ(provider.records[1].target, "");
    // The count of one shows that record 1 was not written at all, not even with its own unchanged
    // text.
    EXPECT_EQ(provider.text_writes, 1);
}

TEST(SearchEngine, ANewSearchCommitsThePreviousReplacementsFirst) {
    CRecordListProvider provider(std::vector<RECORD>{{"s", "old"}});
    CSearchAndReplaceResults results;
    results.run_search(provider, make_parameter(0, u"", u"old"));
    mark_replacements(results.hits(), {u"new"}, false);
    // The second search looks for "new", which is in the record only if the pending replacement
    // was stored before the search read the text. A search that ran first would find nothing and
    // lose the replacement.
    results.run_search(provider, make_parameter(0, u"", u"new"));
    EXPECT_EQ(provider.records[0].target, "new");
    EXPECT_EQ(hit_spans(results.hits()), (std::vector<HIT>{{0, 0, 0, 0, 3}}));
}

TEST(SearchEngine, AMalformedByteNoLongerCutsTheRewrittenText) {
    CRecordListProvider provider(std::vector<RECORD>{{"s", "ab\xFF" "cd"}});
    CSearchAndReplaceResults results;
    results.run_search(provider, make_parameter(0, u"", u"ab"));
    mark_replacements(results.hits(), {u"xy"}, false);
    results.commit_replacements();
    // The byte lies outside the replaced span and still changes. The text is decoded to UTF-16 for
    // the splice, where the malformed byte becomes U+FFFD, and that character is written back as
    // the three bytes EF BF BD.
    EXPECT_EQ(provider.records[0].target, "xy\xEF\xBF\xBD" "cd");
}

TEST(SearchEngine, LockedDataFileRecordsKeepTheirTarget) {
    CDataFile file;
    for (const char* target : {"cat one", "cat two", "cat three"}) {
        CTranslationRecord record;
        record.source = "s";
        record.target = target;
        file.records.push_back(record);
    }
    // The lock does not hide the record from the search: it still gives a hit, which is why three
    // replacement texts are passed below.
    file.records[1].flags = RECORD_LOCKED;
    CSearchAndReplaceDataFileProvider provider(file);
    CSearchAndReplaceResults results;
    results.run_search(provider, make_parameter(0, u"", u"cat"));
    mark_replacements(results.hits(), {u"dog", u"dog", u"dog"}, false);
    results.commit_replacements();
    EXPECT_EQ(file.records[0].target, "dog one");
    EXPECT_EQ(file.records[1].target, "cat two");
    EXPECT_EQ(file.records[2].target, "dog three");
    // Only records whose target was really changed are listed, so the refused write to record 1
    // leaves no trace.
    EXPECT_EQ(provider.changed_records(), (std::vector<std::uint64_t>{0, 2}));
}

TEST(SearchEngine, SpliceCutsSpansAtTheEndOfTheText) {
    CRecordListProvider provider(std::vector<RECORD>{{"abc", "abc"}});
    // The source span runs from 1 for 9 units although "abc" has only 3, so it is cut to "bc" and
    // the result is "aX". The target span starts at 5, behind the end, so it shrinks to nothing
    // and the new text is appended.
    std::vector<CMatchSegmentInfo> group{{&provider, 1, 0, 1, 9, 5, 1, u"X"}};
    EXPECT_EQ(splice_source_replacements(group), u"aX");
    EXPECT_EQ(splice_target_replacements(group), u"abcX");
}

// A provider that asks the running search to stop when a record is read, as a user cancelling
// in mid-document does.
class CStoppingProvider final : public CSearchAndReplaceContentProvider {
public:
    CStoppingProvider(std::size_t size, std::size_t stop_at, CTaskProgress& progress)
        : size_(size), stop_at_(stop_at), progress_(progress) {}
    std::uint64_t size() const override { return size_; }
    bool set_source_text(std::uint64_t, const std::string&) override { return false; }
    bool set_target_text(std::uint64_t, const std::string&) override { return false; }
    std::string get_source_text(std::uint64_t index) const override {
        // The request is made while the search is inside the read, which fixes the stopping point
        // exactly and needs no second thread. The progress object is held by reference, so a const
        // method can change it, and it must outlive the provider.
        if (index == stop_at_) progress_.request_stop();
        return "cat";
    }
    std::string get_target_text(std::uint64_t) const override { return {}; }

private:
    std::size_t size_;
    std::size_t stop_at_;
    CTaskProgress& progress_;
};

TEST(SearchEngine, AStoppedSearchKeepsTheHitsFoundSoFar) {
    CTaskProgress progress;
    CStoppingProvider provider(100, 40, progress);
    std::vector<CMatchSegmentInfo> hits;
    // A stop is not an error, so the message is empty; the caller has to ask the progress object
    // whether the search was complete.
    EXPECT_EQ(search_replace_run(provider, *make_parameter(0, u"cat", u""), hits, &progress), "");
    // The record being read when the stop came is still searched; nothing after it.
    ASSERT_EQ(hits.size(), 41u);
    EXPECT_EQ(hits.back().record_index, 40u);
    EXPECT_EQ(progress.total(), 100u);
    // The position stays at the record that was being read, so it is one less than the number of
    // records searched.
    EXPECT_EQ(progress.position(), 40u);
}

}  // namespace
}  // namespace qelt
