/*
 * Runs whole conversations on scripted models and compares the exact order of what the owner is
 * told. A context works on a thread of its own: it takes turns from an input queue and reports
 * text and states through two callbacks, which fill one log. The tests wait for a certain event in
 * that log before they compare it, since the worker may still be running when creation returns.
 * Some of them step in from the text callback, or destroy the context, to hold or stop the worker
 * midway.
 */
#include "llm/local/llama_conversation.h"

#include "testing/gguf_models.h"
#include "testing/llm_conversation.h"

#include <gtest/gtest.h>

#include <mutex>

namespace qelt::llm {
namespace {

using qelt::testing::CConversationLog;
using qelt::testing::CQueuedInput;
using qelt::testing::CScriptedModels;

// "Ok", ended by the end-of-turn marker; told to go on, "More", ended by the end of sequence.
const std::vector<std::string> ok_then_more = {"O", "k", "<|", "im", "_end", "|>", "M", "o", "r", "e", "</s>"};

// Turns handed over at once, after which the conversation is over.
std::shared_ptr<CQueuedInput> turns(std::vector<std::string> texts) {
    auto input = std::make_shared<CQueuedInput>(std::move(texts));
    // Without this mark a request for input after the last turn would wait until cancelled, and
    // "state 4" would not come by itself.
    input->end_after_turns();
    return input;
}

// Events of the log: pieces "0:", final answers "1:", states running 1, waiting 3, ended 4.
using EVENTS = std::vector<std::string>;

class LlamaConversationTest : public ::testing::Test {
protected:
    CScriptedModels models_;
};

TEST_F(LlamaConversationTest, TurnsGivePiecesThenTheWholeAnswer) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::string system_prompt;
        std::vector<LLM_MESSAGE> messages;
        std::vector<std::string> turns;
        bool interactive;
        // One event may cover several pieces: "<|" could begin "<|im_end|>" and is held until "x"
        // rules that out, so both arrive as "0:<|x". The three byte pieces of one character are
        // likewise joined.
        EVENTS events;
    };
    // In the rows with "hi", "" and "again", the marker ends "Ok", the empty turn yields "More",
    // and "</s>" ends that. Without the flag "again" is still taken, hence the last state 1, but
    // it gets no text; with the flag it is answered by another "Ok".
    const Case cases[] = {
        {"a stop string is held back and ends the turn", ok_then_more, "", {}, {"hi"}, false,
         {"state 1", "state 3", "state 1", "0:O", "0:k", "1:Ok", "state 3", "state 4"}},
        {"messages of the history get no answer of their own", ok_then_more, "You answer.",
         {{"user", "hello"}, {"assistant", "Ok"}}, {"hi"}, false,
         {"state 1", "state 3", "state 1", "0:O", "0:k", "1:Ok", "state 3", "state 4"}},
        {"an empty turn lets the model go on", ok_then_more, "", {}, {"hi", ""}, false,
         {"state 1", "state 3", "state 1", "0:O", "0:k", "1:Ok", "state 3", "state 1", "0:M", "0:o", "0:r", "0:e",
          "1:More", "state 3", "state 4"}},
        {"without the interactive flag the end of sequence ends after one more turn", ok_then_more, "", {},
         {"hi", "", "again"}, false,
         {"state 1", "state 3", "state 1", "0:O", "0:k", "1:Ok", "state 3", "state 1", "0:M", "0:o", "0:r", "0:e",
          "1:More", "state 3", "state 1", "state 4"}},
        {"with the interactive flag the conversation goes on", ok_then_more, "", {}, {"hi", "", "again"}, true,
         {"state 1", "state 3", "state 1", "0:O", "0:k", "1:Ok", "state 3", "state 1", "0:M", "0:o", "0:r", "0:e",
          "1:More", "state 3", "state 1", "0:O", "0:k", "1:Ok", "state 3", "state 4"}},
        {"held bytes that no stop string completes are handed over", {"O", "k", "<|", "x", "</s>"}, "", {}, {"hi"},
         false, {"state 1", "state 3", "state 1", "0:O", "0:k", "0:<|x", "1:Ok<|x", "state 3", "state 4"}},
        {"a character is handed over whole", {"A", "<0xE4>", "<0xB8>", "<0xAD>", "</s>"}, "", {}, {"hi"}, false,
         {"state 1", "state 3", "state 1", "0:A", "0:\xE4\xB8\xAD", "1:A\xE4\xB8\xAD", "state 3", "state 4"}},
        {"no turn at all", ok_then_more, "", {}, {}, false, {"state 1", "state 3", "state 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto model = models_.engine(c.pieces);
        ASSERT_NE(model, nullptr);
        CConversationLog log;
        auto context = model->create_context(turns(c.turns), log.text_callback(), log.state_callback(), c.system_prompt,
                                             c.messages, c.interactive);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(log.wait_for("state 4"));
        // Destroyed before the comparison, so an event sent during destruction would show up as a
        // mismatch.
        context.reset();
        EXPECT_EQ(log.seen(), c.events);
    }
}

TEST_F(LlamaConversationTest, FalseFromTheTextCallbackEndsTheRunAtOnce) {
    const auto model = models_.engine(ok_then_more);
    ASSERT_NE(model, nullptr);
    CConversationLog log;
    auto context = model->create_context(turns({"hi", "again"}),
                                         log.text_callback([](std::string_view text) { return text != "k"; }),
                                         log.state_callback(), "", {}, true);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(log.wait_for("state 4"));
    // The refused "k" is in the log, but neither the whole answer "1:Ok" nor a wait for the queued
    // "again" follows, although the interactive flag is set.
    EXPECT_EQ(log.seen(), (EVENTS{"state 1", "state 3", "state 1", "0:O", "0:k", "state 4"}));
}

TEST_F(LlamaConversationTest, ASystemPromptThatDoesNotFitEndsWithoutText) {
    const auto model = models_.engine(ok_then_more);
    ASSERT_NE(model, nullptr);
    // The library rounds the context up to 256 positions but takes at most 64 tokens at once.
    model->parameters.context_size = 64;
    struct Case {
        int words;  // each " a" is one token
        EVENTS events;
    };
    // A prompt of 100 words exceeds the 64 tokens taken at once but not the 256 positions, so it
    // has to go in by parts. One of 300 cannot fit, and the run ends before it asks for input:
    // there is no state 3.
    const Case cases[] = {
        {100, {"state 1", "state 3", "state 1", "0:O", "0:k", "1:Ok", "state 3", "state 4"}},
        {300, {"state 1", "state 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        std::string system_prompt;
        for (int i = 0; i < c.words; ++i) system_prompt += " a";
        CConversationLog log;
        auto context =
            model->create_context(turns({"hi"}), log.text_callback(), log.state_callback(), system_prompt, {}, false);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(log.wait_for("state 4"));
        EXPECT_EQ(log.seen(), c.events);
    }
}

TEST_F(LlamaConversationTest, PauseHoldsTheNextTokenUntilResumed) {
    const auto model = models_.engine(ok_then_more);
    ASSERT_NE(model, nullptr);
    CConversationLog log;
    std::unique_ptr<CLLMContext> context;
    std::mutex context_lock;
    // The worker pauses itself while handing over the first piece, so no second piece can come
    // before the test resumes it.
    const auto pause_at_first_piece = [&](std::string_view text) {
        if (text == "O") {
            // The worker may get here before the result of create_context is assigned, so it waits
            // for the lock that the test holds until then.
            const std::lock_guard guard(context_lock);
            EXPECT_TRUE(context->pause(true));
        }
        // False would end the run instead of leaving it paused.
        return true;
    };
    {
        const std::lock_guard guard(context_lock);
        context = model->create_context(turns({"hi"}), log.text_callback(pause_at_first_piece), log.state_callback(), "",
                                        {}, false);
        ASSERT_NE(context, nullptr);
    }
    ASSERT_TRUE(log.wait_for("0:O"));
    EXPECT_EQ(log.seen(), (EVENTS{"state 1", "state 3", "state 1", "0:O"}));
    EXPECT_FALSE(context->pause(false));
    ASSERT_TRUE(log.wait_for("state 4"));
    EXPECT_EQ(log.seen(), (EVENTS{"state 1", "state 3", "state 1", "0:O", "0:k", "1:Ok", "state 3", "state 4"}));
}

TEST_F(LlamaConversationTest, DestroyingAWaitingOrPausedContextEndsItsWorker) {
    const auto model = models_.engine(ok_then_more);
    ASSERT_NE(model, nullptr);
    // The worker is caught in two places: waiting for a turn with nothing queued, or paused in its
    // first piece. Destruction has to get it out of either.
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "waiting for input");
        CConversationLog log;
        std::unique_ptr<CLLMContext> context;
        std::mutex context_lock;
        const auto pause = [&](std::string_view) {
            const std::lock_guard guard(context_lock);
            // The true that pause gives back is also the callback's answer to go on. In the round
            // without a turn there is no text, so this is not called.
            return context->pause(true);
        };
        // No end after the turns: a second request for input waits until cancelled.
        auto input = std::make_shared<CQueuedInput>(paused ? std::vector<std::string>{"hi"} : std::vector<std::string>{});
        {
            const std::lock_guard guard(context_lock);
            context = model->create_context(input, log.text_callback(pause), log.state_callback(), "", {}, false);
            ASSERT_NE(context, nullptr);
        }
        ASSERT_TRUE(log.wait_for(paused ? "0:O" : "state 3"));
        const auto before = log.seen();
        context.reset();
        // Nothing reached the owner once the destruction began, not even the end.
        EXPECT_EQ(log.seen(), before);
        EXPECT_TRUE(input->cancelled());
    }
}

}  // namespace
}  // namespace qelt::llm
