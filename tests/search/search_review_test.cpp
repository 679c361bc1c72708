/*
 * Runs the search-and-replace review steps on in-memory records and checks what each step leaves
 * in the hits and in the records. A search fills the hits, a preview marks them with pending
 * replacement texts, and the records keep their text until a commit. The hits and the parameter
 * live in the results object and are handed out by reference, so a test can change ticks, flags or
 * the replacement text between steps. A preview must therefore follow the search, and a commit
 * must follow the preview whose texts it is to write.
 */
#include "search/search_review.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "search/record_list_provider.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

// A search over the records, every hit ticked as the result view leaves them.
struct SEARCHED {
    // commit_replacements takes no provider yet changes these records, so the results keep a way
    // back to this object from run_search. Keep provider declared before results: it is then
    // destroyed after them. Do not copy or move a SEARCHED once it is built.
    CRecordListProvider provider;
    CSearchAndReplaceResults results;

    // Uses EXPECT because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor. Construction therefore goes on after a failed check.
    SEARCHED(std::vector<RECORD> records, std::uint16_t options, std::u16string_view source,
             std::u16string_view target)
        : provider(std::move(records)) {
        SEARCH_PATTERN_ERROR error;
        auto parameter = make_search_parameter(source, target, options, error);
        EXPECT_EQ(error, SEARCH_PATTERN_ERROR::none);
        EXPECT_EQ(results.run_search(provider, std::move(parameter)), "");
        // Previews pass over unticked hits, so without this step each preview in the tests would
        // change nothing.
        set_all_ticks(results.hits(), true);
    }
    std::vector<CMatchSegmentInfo>& hits() { return results.hits(); }
    // Refers to the parameter that run_search took over by move. An edit made through it is what
    // the next preview reads.
    COMPILED_SEARCH_PARAMETER& parameter() { return *results.parameter(); }
    // As the result view previews: a plain replacement in one pass, a format computed first.
    bool preview(bool source_mode) {
        // A plain text is the same for each hit, so one pass can write it. A format gives a text
        // that depends on each match, so the texts are computed first and applied afterwards. Both
        // routes return whether a hit changed, which lets the tests tell a repeated preview from a
        // new one.
        if ((parameter().flags & SEARCH_REPLACE_FORMAT) == 0)
            return apply_plain_replacement(hits(), parameter().replacement, source_mode);
        const REPLACEMENT_PREVIEW computed = compute_replacements(hits(), parameter(), source_mode);
        EXPECT_EQ(computed.error, "");
        return apply_replacements(hits(), computed, source_mode);
    }
};

// Gives one text per hit, in hit order. "-" stands for a hit with nothing pending, which keeps it
// apart from a pending empty replacement: that one deletes its match and shows as an empty text.
std::vector<std::u16string> replacements(const std::vector<CMatchSegmentInfo>& hits) {
    std::vector<std::u16string> texts;
    for (const CMatchSegmentInfo& hit : hits) {
        texts.push_back((hit.flags & HIT_REPLACEMENT_PENDING) != 0 ? hit.replacement : u"-");
    }
    return texts;
}

// One non-empty side is enough for a search, so only the row with both sides empty is refused as
// no_pattern. "(" fails under SEARCH_REGEX but passes as plain text. A bad source and a bad target
// have separate error codes though they share one message.
TEST(SearchReview, PatternsMakeAParameterOrSayWhyNot) {
    struct Case {
        std::u16string_view source;
        std::u16string_view target;
        std::uint16_t options;
        SEARCH_PATTERN_ERROR error;
        const char* message;
    };
    const Case cases[] = {
        {u"", u"", SEARCH_REGEX, SEARCH_PATTERN_ERROR::no_pattern, "查找条件未定义。"},
        {u"", u"abc", 0, SEARCH_PATTERN_ERROR::none, ""},
        {u"(", u"", SEARCH_REGEX, SEARCH_PATTERN_ERROR::bad_source, "不正确的正则表达式。"},
        {u"(", u"", 0, SEARCH_PATTERN_ERROR::none, ""},
        {u"a", u"[", SEARCH_REGEX, SEARCH_PATTERN_ERROR::bad_target, "不正确的正则表达式。"},
        // Patterns are taken as typed: blanks are part of them.
        {u" ", u"", 0, SEARCH_PATTERN_ERROR::none, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wide_to_utf8(c.source) + " | " + wide_to_utf8(c.target));
        SEARCH_PATTERN_ERROR error;
        const auto parameter = make_search_parameter(c.source, c.target, c.options, error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(search_pattern_message(error), c.message);
        // A parameter comes back exactly when the error is none. The rows that fail give null,
        // hence the guard before the pattern is read.
        EXPECT_EQ(parameter != nullptr, c.error == SEARCH_PATTERN_ERROR::none);
        if (parameter) {
            EXPECT_EQ(parameter->source_pattern, c.source);
        }
    }
}

TEST(SearchReview, PlainParenthesisIsSearchedAsText) {
    // The two parentheses stand at offsets 1 and 10 of one record, so hits are counted per
    // occurrence, not per record.
    SEARCHED searched({{"f(x) and g(y)", "甲"}}, 0, u"(", u"");
    EXPECT_EQ(searched.hits().size(), 2u);
}

TEST(SearchReview, EmptySourcePatternSetsAConditionOnTheTargetOnly) {
    // Record 1 holds "abc" on its source side alone and gives no hit, so the record indexes go
    // from 0 to 2. A source_length of 0 tells that the hit matched nothing on the source side.
    SEARCHED searched({{"one", "abc"}, {"abc", "two"}, {"", "xabcx"}}, 0, u"", u"abc");
    ASSERT_EQ(searched.hits().size(), 2u);
    EXPECT_EQ(searched.hits()[0].record_index, 0u);
    EXPECT_EQ(searched.hits()[1].record_index, 2u);
    EXPECT_EQ(searched.hits()[1].source_length, 0u);
}

TEST(SearchReview, CaptionCountsTheHits) {
    // A count of zero drops the bracketed part instead of showing a 0.
    EXPECT_EQ(search_dialog_caption(0), "查找和替换");
    EXPECT_EQ(search_dialog_caption(1), "查找和替换(共1个记录)");
    EXPECT_EQ(search_dialog_caption(12345), "查找和替换(共12345个记录)");
}

// The expected values follow the order of the button fields. The first two are true as soon as
// there is a hit. The third needs a ticked hit with a non-zero match length on the replaced side.
// The last needs a pending replacement, whether its hit is ticked or not.
TEST(SearchReview, ButtonsFollowTheHits) {
    const auto hit = [](std::uint32_t flags, std::uint64_t source_length, std::uint64_t target_length) {
        CMatchSegmentInfo info;
        info.flags = flags;
        info.source_length = source_length;
        info.target_length = target_length;
        return info;
    };
    struct Case {
        const char* name;
        std::vector<CMatchSegmentInfo> hits;
        bool source_mode;
        SEARCH_REVIEW_BUTTONS expected;
    };
    // Lengths 0 and 2 mean a match on the target alone, so the same ticked hit turns the third
    // value on with source_mode false and off with it true. In the last row the ticked hit has
    // source length 1, and that one hit is enough although the other is unticked.
    const Case cases[] = {
        {"no hits", {}, false, {false, false, false, false}},
        {"ticked target match", {hit(HIT_TICKED, 0, 2)}, false, {true, true, true, false}},
        {"ticked, no match on the replaced side", {hit(HIT_TICKED, 0, 2)}, true, {true, true, false, false}},
        {"every hit unticked", {hit(0, 1, 2), hit(0, 1, 2)}, false, {true, true, false, false}},
        {"unticked pending hit", {hit(HIT_REPLACEMENT_PENDING, 1, 2)}, false, {true, true, false, true}},
        {"one of two ticked", {hit(0, 1, 2), hit(HIT_TICKED, 1, 0)}, true, {true, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(search_review_buttons(c.hits, c.source_mode), c.expected);
    }
}

TEST(SearchReview, TicksChangeOnlyTheCheckMark) {
    SEARCHED searched({{"a", "a"}, {"a", "a"}}, 0, u"a", u"");
    searched.parameter().replacement = u"b";
    ASSERT_TRUE(searched.preview(true));
    // Starts from a mixed state: one hit is already unticked, and clearing the rest must still
    // report a change. The second identical call finds nothing to do and returns false.
    searched.hits()[1].flags &= ~HIT_TICKED;
    EXPECT_TRUE(set_all_ticks(searched.hits(), false));
    EXPECT_FALSE(set_all_ticks(searched.hits(), false));
    for (const CMatchSegmentInfo& hit : searched.hits()) {
        // Compares the whole flag word, so losing the pending bit or the side bit along with the
        // tick would fail here.
        EXPECT_EQ(hit.flags, HIT_REPLACEMENT_PENDING | HIT_REPLACES_SOURCE);
        EXPECT_EQ(hit.replacement, u"b");
    }
    EXPECT_TRUE(set_all_ticks(searched.hits(), true));
    EXPECT_FALSE(set_all_ticks(searched.hits(), true));
    // An unticked pending replacement is committed with the others.
    searched.hits()[0].flags &= ~HIT_TICKED;
    searched.results.commit_replacements();
    EXPECT_EQ(searched.provider.records[0].source, "b");
}

TEST(SearchReview, PlainReplacementPreviewsOnTickedHitsOfTheReplacedSide) {
    SEARCHED searched({{"cat", "猫 cat"}, {"cat", "dog"}, {"cat", "cat cat"}}, 0, u"", u"cat");
    ASSERT_EQ(searched.hits().size(), 3u);
    // Record 1 has no "cat" in its target, so hits 1 and 2 are the two words of record 2.
    // Unticking hit 1 leaves the first of them alone, which is why the commit below turns "cat
    // cat" into "cat Y".
    searched.hits()[1].flags &= ~HIT_TICKED;
    searched.parameter().replacement = u"X";
    EXPECT_TRUE(searched.preview(false));
    EXPECT_EQ(replacements(searched.hits()), (std::vector<std::u16string>{u"X", u"-", u"X"}));
    // The missing HIT_REPLACES_SOURCE is what marks the pending text as meant for the target.
    EXPECT_EQ(searched.hits()[0].flags, HIT_TICKED | HIT_REPLACEMENT_PENDING);
    // The same preview again changes nothing; a new text renews the pending ones.
    EXPECT_FALSE(searched.preview(false));
    searched.parameter().replacement = u"Y";
    EXPECT_TRUE(searched.preview(false));
    EXPECT_EQ(replacements(searched.hits()), (std::vector<std::u16string>{u"Y", u"-", u"Y"}));
    EXPECT_TRUE(search_review_buttons(searched.hits(), false).withdraw);
    // Nothing is written before the commit.
    EXPECT_EQ(searched.provider.records[2].target, "cat cat");
    searched.results.commit_replacements();
    EXPECT_EQ(searched.provider.records[0].target, "猫 Y");
    EXPECT_EQ(searched.provider.records[1].target, "dog");
    EXPECT_EQ(searched.provider.records[2].target, "cat Y");
}

// Runs each hit through both routes on separate copies and compares the return value, flags and
// text. The table holds no expected outcome, because the routes are checked against each other. A
// change to the rules of one route has to be made in the other too.
TEST(SearchReview, PlainReplacementInOnePassChangesWhatComputingAndApplyingWould) {
    const auto hit = [](std::uint32_t flags, std::uint64_t source_length, std::uint64_t target_length,
                        std::u16string replacement) {
        CMatchSegmentInfo info;
        info.flags = flags;
        info.source_length = source_length;
        info.target_length = target_length;
        info.replacement = std::move(replacement);
        return info;
    };
    // Includes the tick, so the row for an unticked pending hit spells out its single flag
    // instead.
    constexpr std::uint32_t pending = HIT_TICKED | HIT_REPLACEMENT_PENDING;
    struct Case {
        const char* name;
        CMatchSegmentInfo hit;
        bool source_mode;
    };
    // The rows vary what can decide the outcome: the tick, a match on the replaced side, the
    // pending text and the side it was meant for. "Pending on the other side" already holds the
    // text "R" but for the source, so equal text alone does not make the hit up to date.
    const Case cases[] = {
        {"ticked target match", hit(HIT_TICKED, 0, 2, u""), false},
        {"unticked", hit(0, 1, 2, u""), false},
        {"no match on the replaced side", hit(HIT_TICKED, 0, 2, u""), true},
        {"pending with the same text", hit(pending, 1, 2, u"R"), false},
        {"pending with another text", hit(pending, 1, 2, u"old"), false},
        {"pending on the other side", hit(pending | HIT_REPLACES_SOURCE, 1, 2, u"R"), false},
        {"pending on the source, replaced there again", hit(pending | HIT_REPLACES_SOURCE, 1, 2, u"R"), true},
        {"unticked pending hit", hit(HIT_REPLACEMENT_PENDING, 1, 2, u"old"), false},
    };
    COMPILED_SEARCH_PARAMETER parameter;
    parameter.replacement = u"R";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CMatchSegmentInfo> computed{c.hit};
        std::vector<CMatchSegmentInfo> in_one_pass{c.hit};
        // The preview is worked out in full before apply_replacements starts to change the same
        // vector.
        const bool computed_changed =
            apply_replacements(computed, compute_replacements(computed, parameter, c.source_mode), c.source_mode);
        EXPECT_EQ(apply_plain_replacement(in_one_pass, parameter.replacement, c.source_mode), computed_changed);
        EXPECT_EQ(in_one_pass[0].flags, computed[0].flags);
        EXPECT_EQ(in_one_pass[0].replacement, computed[0].replacement);
    }
}

TEST(SearchReview, SourceModeMarksTheSourceSide) {
    SEARCHED searched({{"abc", "x"}}, 0, u"b", u"");
    searched.parameter().replacement = u"B";
    EXPECT_TRUE(searched.preview(true));
    EXPECT_EQ(searched.hits()[0].flags, HIT_TICKED | HIT_REPLACEMENT_PENDING | HIT_REPLACES_SOURCE);
    searched.results.commit_replacements();
    // The match is one character at offset 1, so "a" and "c" around it must survive the commit.
    EXPECT_EQ(searched.provider.records[0].source, "aBc");
}

TEST(SearchReview, FormatSwapsTheGroupsOfEachMatch) {
    // The expression needs two words with a blank between them. The first record has two such
    // pairs, "x" has none and "Bo Wu" is one, which makes three hits.
    SEARCHED searched({{"John Smith, Ann Lee", "t"}, {"x", "t"}, {"Bo Wu", "t"}}, SEARCH_REGEX, u"(\\w+) (\\w+)",
                      u"");
    ASSERT_EQ(searched.hits().size(), 3u);
    // Stores the text and, through the true argument, sets SEARCH_REPLACE_FORMAT. That flag sends
    // the preview below down the computing route, where $1 and $2 are filled in per match.
    ASSERT_TRUE(accept_replacement(searched.parameter(), u"$2 $1", true, [] { return true; }));
    ASSERT_TRUE(can_preview_replacements(searched.parameter(), true));
    EXPECT_TRUE(searched.preview(true));
    EXPECT_EQ(replacements(searched.hits()), (std::vector<std::u16string>{u"Smith John", u"Lee Ann", u"Wu Bo"}));
    searched.results.commit_replacements();
    // Both hits of the record are written in one commit, and the comma and blank between them
    // stay.
    EXPECT_EQ(searched.provider.records[0].source, "Smith John, Lee Ann");
}

TEST(SearchReview, FormatLeavesAHitWhoseMatchIsGone) {
    SEARCHED searched({{"ab ab", "t"}}, SEARCH_REGEX, u"ab", u"");
    ASSERT_EQ(searched.hits().size(), 2u);
    searched.parameter().flags |= SEARCH_REPLACE_FORMAT;
    searched.parameter().replacement = u"[$&]";
    // The record changed under the hits: a match still starts at the first hit, none at the second.
    searched.provider.records[0].source = "ab xab";
    EXPECT_TRUE(searched.preview(true));
    EXPECT_EQ(replacements(searched.hits()), (std::vector<std::u16string>{u"[ab]", u"-"}));
}

TEST(SearchReview, FormatNeedsAnExpressionOnTheReplacedSide) {
    // Only the target has an expression, so a format can be previewed there and not on the source.
    // Once the format flag is cleared, the source side is accepted too, as a plain text needs no
    // groups.
    SEARCHED searched({{"ab", "cd"}}, SEARCH_REGEX, u"", u"c");
    searched.parameter().flags |= SEARCH_REPLACE_FORMAT;
    EXPECT_FALSE(can_preview_replacements(searched.parameter(), true));
    EXPECT_TRUE(can_preview_replacements(searched.parameter(), false));
    searched.parameter().flags &= ~SEARCH_REPLACE_FORMAT;
    EXPECT_TRUE(can_preview_replacements(searched.parameter(), true));
}

TEST(SearchReview, EngineGivingUpLeavesTheHitAndSaysSo) {
    // Built by hand because the preview in SEARCHED expects an empty error, and this test needs
    // one.
    CRecordListProvider provider(std::vector<RECORD>{{"aac", "t"}});
    CSearchAndReplaceResults results;
    SEARCH_PATTERN_ERROR error;
    ASSERT_EQ(results.run_search(provider, make_search_parameter(u"(a+)+c", u"", SEARCH_REGEX, error)), "");
    set_all_ticks(results.hits(), true);
    ASSERT_EQ(results.hits().size(), 1u);
    COMPILED_SEARCH_PARAMETER& parameter = *results.parameter();
    parameter.flags |= SEARCH_REPLACE_FORMAT;
    parameter.replacement = u"$1";
    // The record grew into one the expression cannot finish on.
    provider.records[0].source = std::string(200, 'a') + "bc";
    const REPLACEMENT_PREVIEW preview = compute_replacements(results.hits(), parameter, true);
    EXPECT_EQ(preview.error, REGEX_SEARCH_ERROR);
    // A preview that carries an error can still be passed on. It changes no hit, so the hit keeps
    // its tick and nothing becomes pending.
    EXPECT_FALSE(apply_replacements(results.hits(), preview, true));
    EXPECT_EQ(results.hits()[0].flags, HIT_TICKED);
}

TEST(SearchReview, StoppedPreviewLeavesTheRest) {
    SEARCHED searched({{"a", ""}, {"a", ""}, {"a", ""}}, 0, u"a", u"");
    searched.parameter().replacement = u"b";
    CTaskProgress progress;
    // The stop is requested before the work starts, so the outcome does not depend on timing. The
    // total is still set to the three hits, but none of them gets a replacement.
    progress.request_stop();
    const REPLACEMENT_PREVIEW preview = compute_replacements(searched.hits(), searched.parameter(), true, &progress);
    EXPECT_FALSE(apply_replacements(searched.hits(), preview, true));
    EXPECT_EQ(progress.total(), 3u);
}

TEST(SearchReview, EmptyReplacementIsConfirmedFirst) {
    COMPILED_SEARCH_PARAMETER parameter;
    parameter.flags = SEARCH_REGEX;
    int asked = 0;
    // No: the dialog stays open, what was typed stays stored.
    EXPECT_FALSE(accept_replacement(parameter, u"", true, [&] { ++asked; return false; }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(parameter.flags, SEARCH_REGEX | SEARCH_REPLACE_FORMAT);
    // Yes: an empty plain replacement.
    EXPECT_TRUE(accept_replacement(parameter, u"", true, [&] { ++asked; return true; }));
    EXPECT_EQ(parameter.flags, SEARCH_REGEX);
    // A text is never asked about.
    EXPECT_TRUE(accept_replacement(parameter, u" x ", false, [&] { ++asked; return true; }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(parameter.replacement, u" x ");
}

TEST(SearchReview, EmptyReplacementDeletesTheMatches) {
    SEARCHED searched({{"s", "a-b-c"}}, 0, u"", u"-");
    ASSERT_TRUE(accept_replacement(searched.parameter(), u"", false, [] { return true; }));
    EXPECT_TRUE(searched.preview(false));
    // Two empty texts and no "-" show that both hits are pending. The dashes stand at offsets 1
    // and 3. Removing one must not shift the place where the other is removed, or "abc" would not
    // come out.
    EXPECT_EQ(replacements(searched.hits()), (std::vector<std::u16string>{u"", u""}));
    searched.results.commit_replacements();
    EXPECT_EQ(searched.provider.records[0].target, "abc");
}

TEST(SearchReview, WithdrawKeepsTheCheckMarks) {
    SEARCHED searched({{"a a", ""}}, 0, u"a", u"");
    searched.parameter().replacement = u"b";
    ASSERT_TRUE(searched.preview(true));
    // Unticked after the preview, so both hits are pending but only one is ticked. Withdrawing has
    // to clear both and leave each tick as it was.
    searched.hits()[1].flags &= ~HIT_TICKED;
    EXPECT_TRUE(withdraw_replacements(searched.hits()));
    EXPECT_EQ(searched.hits()[0].flags, HIT_TICKED);
    EXPECT_EQ(searched.hits()[1].flags, 0u);
    EXPECT_EQ(searched.hits()[0].replacement, u"");
    EXPECT_FALSE(withdraw_replacements(searched.hits()));
    searched.results.commit_replacements();
    EXPECT_EQ(searched.provider.records[0].source, "a a");
    // With nothing pending, the commit writes no text at all, not even an unchanged one.
    EXPECT_EQ(searched.provider.text_writes, 0);
}

// The default options are shared by the whole process, and the first check relies on no earlier
// test having changed them.
TEST(SearchReview, DefaultOptionsStartWithWholeWordAndKeepTheLastDialogs) {
    EXPECT_EQ(default_search_options(), SEARCH_WHOLE_WORD);
    // The format flag is dropped when the options are stored, so the next dialog does not start
    // with it.
    set_default_search_options(SEARCH_IGNORE_CASE | SEARCH_REPLACE_FORMAT);
    EXPECT_EQ(default_search_options(), SEARCH_IGNORE_CASE);
    // Puts the starting value back for tests that run later in the same process.
    set_default_search_options(SEARCH_WHOLE_WORD);
}

}  // namespace
}  // namespace qelt
