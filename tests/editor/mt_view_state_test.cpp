/*
 * Checks how the machine translation view decides what to ask and which answers to keep. translate
 * takes the selection, or else the sentence, and posts it under a request number to the chosen
 * engine in the single pane or to every engine in the grid. Answers come back through take_result
 * with that number, and the returned pane tells which one changed. The fixture records the posts
 * instead of sending them, so a test hands in the answers itself and can make them late, failed or
 * from the wrong engine.
 */
#include "editor/mt_view_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt {
namespace {

// Compared field by field, so one check covers a whole list of posts with its order and numbers.
struct POSTED {
    std::string key;
    std::uint32_t id;
    std::string text;
    bool operator==(const POSTED&) const = default;
};

// A view state over a recording sender, with three engines, switched on and shown.
class MTViewState : public ::testing::Test {
protected:
    MTViewState()
        : state({[this] { return ++last_id; },
                 [this](const std::string& key, std::uint32_t id, const std::string& text) {
                     posted.push_back({key, id, text});
                 }}) {
        // The first engine starts out chosen, so a test that chooses none posts to "local".
        state.set_engines({{"local", "本地引擎"}, {"online", "在线引擎"}, {"failing", "出错引擎"}});
        state.set_enabled(true);
    }

    // Raised before it is returned, so the first request gets 101. It and posted are declared
    // before state because the sender held there uses both.
    std::uint32_t last_id = 100;
    std::vector<POSTED> posted;
    CMTViewState state;
};

TEST_F(MTViewState, NothingIsSentWhileSwitchedOffOrHiddenUnlessForced) {
    state.set_sentence("Hello.");
    struct Case {
        bool enabled;
        bool force;
        bool visible;
        bool sends;
    };
    // Force overrides hiding but not switching off. The single pane is returned in all four cases,
    // so that value does not tell whether anything was sent.
    const Case cases[] = {
        {false, true, true, false}, {true, false, false, false}, {true, true, false, true}, {true, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.enabled << c.force << c.visible);
        posted.clear();
        state.set_enabled(c.enabled);
        EXPECT_EQ(state.translate(c.force, c.visible), MT_PANE::single);
        EXPECT_EQ(posted.size(), c.sends ? 1u : 0u);
    }
    state.set_sentence("");
    posted.clear();
    EXPECT_EQ(state.translate(true, true), MT_PANE::none);
    EXPECT_TRUE(posted.empty());
}

TEST_F(MTViewState, TheSinglePaneAsksItsChosenEngineAndTheGridEveryEngineUnderOneNumber) {
    state.set_sentence("Hello.");
    state.translate(false, true);
    EXPECT_EQ(posted, (std::vector<POSTED>{{"local", 101, "Hello."}}));

    posted.clear();
    ASSERT_TRUE(state.choose_engine(1));
    state.translate(false, true);
    EXPECT_EQ(posted, (std::vector<POSTED>{{"online", 102, "Hello."}}));

    posted.clear();
    state.set_multiple_mode(true);
    EXPECT_EQ(state.translate(false, true), MT_PANE::multiple);
    // Each translate call that posts draws one number, here 101, 102 and 103. The three grid posts
    // share 103, so their answers are told apart by engine key.
    EXPECT_EQ(posted, (std::vector<POSTED>{{"local", 103, "Hello."}, {"online", 103, "Hello."}, {"failing", 103, "Hello."}}));
}

TEST_F(MTViewState, WithoutAChosenEngineTheSinglePaneSendsNothingAndKeepsItsNumber) {
    state.set_sentence("Hello.");
    // Valid indexes are 0 to 2. A refused choice does not keep the earlier engine: the chosen key
    // becomes empty.
    EXPECT_FALSE(state.choose_engine(3));
    EXPECT_EQ(state.chosen_engine(), "");
    state.translate(true, true);
    EXPECT_TRUE(posted.empty());
    // Still the starting value, since a call with no engine to ask draws no number even when
    // forced.
    EXPECT_EQ(state.request_id(), 0u);

    state.set_engines({});
    EXPECT_EQ(state.chosen_engine(), "");
    EXPECT_TRUE(state.rows().empty());
    state.set_multiple_mode(true);
    state.translate(true, true);
    EXPECT_TRUE(posted.empty());
    // The number is current, but without engines the grid has no row to take the answer.
    EXPECT_EQ(state.take_result("local", state.request_id(), std::nullopt, "你好。"), MT_PANE::none);
}

TEST_F(MTViewState, OnlyTheLatestRequestsAnswerFromThePanesEngineIsKept) {
    state.set_sentence("Hello.");
    state.translate(false, true);
    const std::uint32_t first = posted.back().id;
    state.translate(false, true);
    const std::uint32_t second = posted.back().id;
    EXPECT_EQ(state.take_result("local", first, std::nullopt, "旧的"), MT_PANE::none);
    EXPECT_EQ(state.single_result().result, "");
    // The number is right here, but the single pane accepts an answer from its chosen engine
    // alone.
    EXPECT_EQ(state.take_result("online", second, std::nullopt, "别的引擎"), MT_PANE::none);
    EXPECT_EQ(state.take_result("local", second, std::nullopt, "你好。"), MT_PANE::single);
    EXPECT_EQ(state.single_result().result, "你好。");

    // Another engine chosen: the first one's late answer to the same request is dropped.
    ASSERT_TRUE(state.choose_engine(1));
    EXPECT_EQ(state.take_result("local", second, std::nullopt, "晚到的"), MT_PANE::none);
    // Choosing another engine does not clear the text already shown.
    EXPECT_EQ(state.single_result().result, "你好。");
}

TEST_F(MTViewState, AnErrorReplacesTheSinglePanesTextAndBlocksItsUse) {
    state.set_sentence("Hello.");
    state.translate(false, true);
    const std::uint32_t id = posted.back().id;
    EXPECT_EQ(state.take_result("local", id, std::string("服务出错"), ""), MT_PANE::single);
    EXPECT_TRUE(state.single_shows_error());
    EXPECT_EQ(state.single_result().error, "服务出错");
    // A second answer under the same number is still accepted, and its success removes the error.
    EXPECT_EQ(state.take_result("local", id, std::nullopt, "你好。"), MT_PANE::single);
    EXPECT_FALSE(state.single_shows_error());
}

TEST_F(MTViewState, AGridRowShowsItsErrorUntilItsNextSuccessAndClearingKeepsErrors) {
    state.set_multiple_mode(true);
    state.set_sentence("Hello.");
    state.translate(false, true);
    std::uint32_t id = posted.back().id;
    EXPECT_EQ(state.take_result("local", id, std::nullopt, "你好。"), MT_PANE::multiple);
    // Text that arrives together with an error is not offered for use: the answer of row 2 is
    // empty below.
    EXPECT_EQ(state.take_result("failing", id, std::string("拒绝"), "partial"), MT_PANE::multiple);
    EXPECT_EQ(state.take_result("unknown", id, std::nullopt, "无行"), MT_PANE::none);
    EXPECT_EQ(state.row_answer(0), "你好。");
    EXPECT_EQ(state.row_answer(2), "");
    // Rows outside 0 to 2, such as 3 and -1, give an empty text.
    EXPECT_EQ(state.row_answer(3), "");
    EXPECT_EQ(state.row_answer(-1), "");

    state.set_sentence("Bye.");
    state.translate(false, true);
    id = posted.back().id;
    std::vector<MT_RESULT_ITEM> rows = state.rows();
    ASSERT_EQ(rows.size(), 3u);
    // Asking again clears the old translations, while the error in row 2 stays until that engine
    // succeeds.
    EXPECT_EQ(rows[0].result, "");
    EXPECT_EQ(rows[2].error, "拒绝");
    EXPECT_EQ(rows[2].display_name, "出错引擎");

    EXPECT_EQ(state.take_result("failing", id, std::nullopt, "再见。"), MT_PANE::multiple);
    rows = state.rows();
    EXPECT_EQ(rows[2].error, "");
    EXPECT_EQ(rows[2].result, "再见。");
    EXPECT_EQ(state.row_answer(2), "再见。");
}

TEST_F(MTViewState, TheModeAndTermReplacementAreThoseWhenTheAnswerArrives) {
    state.set_sentence("Hello.");
    state.translate(false, true);
    const std::uint32_t id = posted.back().id;
    state.set_multiple_mode(true);
    // The request went to "local" from the single pane, but the mode at arrival decides where an
    // answer goes. In the grid, one from "online" under the current number lands in row 1.
    EXPECT_EQ(state.take_result("online", id, std::nullopt, "你好。"), MT_PANE::multiple);
    EXPECT_EQ(state.row_answer(1), "你好。");
    EXPECT_EQ(state.single_result().result, "");
}

TEST_F(MTViewState, TermReplacementSendsThePlaceholdersAndRestoresTheTermsOfItsOwnRequest) {
    state.tagged_text().terms = {{0, "苹果"}};
    // Posted in place of the sentence while term replacement is on; {*0} marks the place of term
    // 0.
    state.tagged_text().mt_text = "I eat {*0} .";
    state.set_sentence("I eat apples.");
    state.set_term_replacement(true);
    state.translate(false, true);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted.back().text, "I eat {*0} .");
    const std::uint32_t id = posted.back().id;
    // The next sentence's terms are prepared before this answer comes.
    state.tagged_text().terms = {{0, "香蕉"}};
    // The terms were kept with the request when it was sent, so 苹果 goes in and not 香蕉. The spaces
    // around the placeholder go too.
    EXPECT_EQ(state.take_result("local", id, std::nullopt, "我吃 {*0} 。"), MT_PANE::single);
    EXPECT_EQ(state.single_result().result, "我吃苹果。");
    // An error passes as it came.
    EXPECT_EQ(state.take_result("local", id, std::string("{*0} 出错"), ""), MT_PANE::single);
    EXPECT_EQ(state.single_result().error, "{*0} 出错");
    // Switched off before the answer: the placeholders stay.
    state.set_term_replacement(false);
    state.take_result("local", id, std::nullopt, "我吃 {*0} 。");
    EXPECT_EQ(state.single_result().result, "我吃 {*0} 。");
}

TEST_F(MTViewState, AnEmptyPlaceholderTextSendsNothingButDropsTheEarlierAnswers) {
    state.set_sentence("Hello.");
    state.translate(false, true);
    const std::uint32_t earlier = posted.back().id;
    posted.clear();
    // No placeholder text has been prepared in this test, so there is nothing to post from here
    // on.
    state.set_term_replacement(true);
    for (const bool multiple : {false, true}) {
        SCOPED_TRACE(multiple);
        state.set_multiple_mode(multiple);
        state.translate(false, true);
        EXPECT_TRUE(posted.empty());
        // A new number is drawn although nothing is posted. Without it, the late answer below
        // would still count as current.
        EXPECT_NE(state.request_id(), earlier);
        EXPECT_EQ(state.take_result("local", earlier, std::nullopt, "你好。"), MT_PANE::none);
    }
}

TEST_F(MTViewState, ASelectionIsTranslatedInsteadOfTheSentenceUntilItIsEmptied) {
    EXPECT_TRUE(state.set_sentence("Hello world."));
    EXPECT_TRUE(state.set_selection("world"));
    // The setters return whether the text to translate changed. The same selection again gives
    // false, and so does a new sentence under a selection, though that sentence is stored and
    // posted once the selection is emptied.
    EXPECT_FALSE(state.set_selection("world"));
    state.translate(false, true);
    EXPECT_EQ(posted.back().text, "world");
    EXPECT_FALSE(state.set_sentence("Good morning."));
    EXPECT_TRUE(state.set_selection(""));
    state.translate(false, true);
    EXPECT_EQ(posted.back().text, "Good morning.");
    // Leaves no text to translate, so even a forced call returns no pane.
    state.clear();
    posted.clear();
    EXPECT_EQ(state.translate(true, true), MT_PANE::none);
    EXPECT_TRUE(posted.empty());
}

}  // namespace
}  // namespace qelt
