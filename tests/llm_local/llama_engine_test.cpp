/*
 * Tests loading and one-shot answering of the local engine on GGUF models made for the run. The
 * first group shares files written once and clears the engine cache before each test, so each
 * starts with fresh loads. The scripted group uses models whose output is known piece by piece,
 * which lets it compare answers exactly, down to the positions left after context shifts and the
 * token at which a cancel takes effect. The last test needs no model: it asks the OpenMP runtime
 * how its threads wait, and is skipped if the starting environment chose that.
 */
#include "llm/local/llama_engine.h"

#include "llm/local/llama_steps.h"

#include "testing/gguf_models.h"
#include "testing/temp_dir.h"

#include <llama.h>
#include <omp.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace qelt::llm {
namespace {

using qelt::testing::CScriptedModels;
using qelt::testing::read_file_bytes;
using qelt::testing::TempDir;
using qelt::testing::write_file_bytes;
using qelt::testing::write_gguf_model;

// Models written by the fixture generator once for the whole suite.
class LlamaEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempDir;
        for (const char* variant : {"random", "nameless"}) ASSERT_TRUE(write_gguf_model(model(variant), variant));
    }
    static void TearDownTestSuite() {
        // Drops the cached engines before the folder with their files goes.
        clear_llama_engines();
        delete folder_;
    }
    void SetUp() override { clear_llama_engines(); }

    static std::filesystem::path model(const char* variant) { return folder_->path() / (std::string(variant) + ".gguf"); }

    static TempDir* folder_;
};

TempDir* LlamaEngineTest::folder_ = nullptr;

TEST_F(LlamaEngineTest, AModelIsLoadedOncePerPathAndFindsItsEndOfTurnMarker) {
    // The leftover text shows that success empties the error, on a fresh load and again on a
    // cached one.
    std::string error = "stale";
    const auto first = get_llama_engine(model("random"), error);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(error, "");
    error = "stale";
    EXPECT_EQ(get_llama_engine(model("random"), error), first);
    EXPECT_EQ(error, "");
    EXPECT_EQ(first->parameters.stop_strings, std::vector<std::string>{"<|im_end|>"});
    EXPECT_EQ(first->get_name(), "qelt-tiny");
    EXPECT_EQ(first->check_settings(), "");
    EXPECT_FALSE(first->get_parameter("model").has_value());
    EXPECT_EQ(first->load_settings("threads", std::int32_t{3}), "");
    EXPECT_FALSE(first->load_model(model("random").string()));

    // Clearing the cache leaves the engine to the holder that still uses it.
    clear_llama_engines();
    const auto second = get_llama_engine(model("random"), error);
    // The first engine is still held, so a new one cannot get its address, and differing pointers
    // do mean a new load.
    EXPECT_NE(second, first);
    std::string answer;
    first->parameters.token_budget = 4;
    EXPECT_TRUE(first->generate(answer, "", {{"user", "hi"}}));

    const auto nameless = get_llama_engine(model("nameless"), error);
    ASSERT_NE(nameless, nullptr);
    EXPECT_EQ(nameless->get_name(), "unknown");
    EXPECT_TRUE(nameless->parameters.stop_strings.empty());
}

TEST_F(LlamaEngineTest, BrokenFilesGiveTheLoadMessageAndLeaveTheCacheEmpty) {
    TempDir broken;
    const std::string whole = read_file_bytes(model("random"));
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Magic and version are the first two four-byte fields of a GGUF file. The length 4 is needed
    // because the version's bytes contain zeros, at the first of which a plain literal would end.
    std::vector<Case> cases = {{"empty", ""}, {"text", "just some text\n"}, {"magic", "GGUX" + whole.substr(4)},
                               {"version", whole.substr(0, 4) + std::string("\x07\x00\x00\x00", 4) + whole.substr(8)}};
    // The first four cuts fall inside the header: 3 in the magic, 7 in the version, 15 and 23 in
    // the two eight-byte counts. A cut past the end would make substr give the whole file, so the
    // model has to be larger than 400000 bytes for the last row to be broken.
    for (std::size_t cut : {3, 7, 15, 23, 40, 100, 1000, 20000, 400000}) cases.push_back({"cut", whole.substr(0, cut)});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.bytes.size()));
        // The rows and the good file at the end share this path, so a failure kept in the cache
        // would spoil that last load.
        const auto file = broken.path() / "model.gguf";
        write_file_bytes(file, c.bytes);
        std::string error;
        EXPECT_EQ(get_llama_engine(file, error), nullptr);
        EXPECT_EQ(error, "无法加载模型文件。");
    }
    std::string error;
    EXPECT_EQ(get_llama_engine(broken.path() / "missing.gguf", error), nullptr);
    EXPECT_EQ(error, "无法加载模型文件。");
    // Nothing was cached: the good file loads now.
    write_file_bytes(broken.path() / "model.gguf", whole);
    EXPECT_NE(get_llama_engine(broken.path() / "model.gguf", error), nullptr);
}

TEST_F(LlamaEngineTest, MetadataHoldsTheTextKeysOnly) {
    std::map<std::string, std::string> values{{"stale", "x"}};
    ASSERT_TRUE(read_gguf_metadata(values, model("random")));
    // Counted before the lookups below, since operator[] adds a key that is absent. With the three
    // keys found there, the count also shows that "stale" was dropped.
    EXPECT_EQ(values.size(), 3u);
    EXPECT_EQ(values["general.architecture"], "llama");
    EXPECT_EQ(values["general.name"], "qelt-tiny");
    EXPECT_EQ(values["tokenizer.chat_template"].substr(0, 18), "{% for message in ");
    EXPECT_EQ(values.count("general.file_type"), 0u);

    TempDir broken;
    write_file_bytes(broken.path() / "text.gguf", "no model here");
    values = {{"kept", "y"}};
    EXPECT_FALSE(read_gguf_metadata(values, broken.path() / "text.gguf"));
    EXPECT_EQ(values.size(), 1u);
}

TEST_F(LlamaEngineTest, AContextBelowEightTokensBecomesEight) {
    // Zero is kept rather than raised, although it too is below eight.
    for (const auto& [given, expected] : {std::pair{5, 8}, std::pair{0, 0}, std::pair{9, 9}}) {
        CllamaEngine engine;
        engine.parameters.context_size = given;
        ASSERT_EQ(engine.load(model("random")), "");
        EXPECT_EQ(engine.parameters.context_size, expected);
    }
}

TEST_F(LlamaEngineTest, TheSameSeedGivesTheSameAnswer) {
    CllamaEngine engine;
    ASSERT_EQ(engine.load(model("random")), "");
    engine.parameters.seed = 42;
    engine.parameters.token_budget = 40;
    engine.parameters.threads = 1;
    std::string first, second;
    ASSERT_TRUE(engine.generate(first, "sys", {{"user", "hello"}}));
    // The second call has to start its random draws from the seed again and forget the first
    // exchange; carrying either over could change the answer.
    ASSERT_TRUE(engine.generate(second, "sys", {{"user", "hello"}}));
    EXPECT_EQ(first, second);
    EXPECT_FALSE(first.empty());
}

TEST_F(LlamaEngineTest, APromptMayFillTheContextButFourTokens) {
    CllamaEngine engine;
    ASSERT_EQ(engine.load(model("random")), "");
    engine.parameters.token_budget = 1;
    engine.parameters.threads = 1;
    // "<s>" alone, with an empty system prompt and a message the template renders: count the frame.
    const std::string frame = engine.format_message("user", "", true);
    const llama_vocab* vocab = llama_model_get_vocab(engine.model());
    std::vector<llama_token> tokens(frame.size() + 2);
    const int frame_tokens =
        llama_tokenize(vocab, frame.data(), static_cast<int>(frame.size()), tokens.data(), static_cast<int>(tokens.size()), false, true);
    // Each " a" is one token.
    const auto ask = [&](int words) {
        std::string content;
        for (int i = 0; i < words; ++i) content += " a";
        std::string output;
        engine.generate(output, "", {{"user", content}});
        return output;
    };
    // Four positions stay free and one goes to "<s>". If the frame took 20 tokens, room would be
    // 487: a prompt of 1 + 20 + 487 = 508 tokens passes, and one more word makes 509, which is
    // refused.
    const int room = 512 - 4 - 1 - frame_tokens;
    EXPECT_NE(ask(room), "Prompt is too long.");
    EXPECT_EQ(ask(room + 1), "Prompt is too long.");

    // These settings are checked when answering, as the engine is already loaded here. A single
    // word keeps the length limit out of play.
    engine.parameters.group_attention_factor = 0;
    EXPECT_EQ(ask(1), "grp_attn_n must be positive");
    engine.parameters.group_attention_factor = 3;
    EXPECT_EQ(ask(1), "grp_attn_w must be a multiple of grp_attn_n");
}


// Engines on scripted models: after the prompt, each piece follows the one before it.
class ScriptedAnswerTest : public ::testing::Test {
protected:
    std::shared_ptr<CllamaEngine> scripted(const std::vector<std::string>& pieces) { return models_.engine(pieces); }

    CScriptedModels models_;
};

TEST_F(ScriptedAnswerTest, StopStringsEndTheAnswerOnceWholeAndComplete) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> stops;  // empty: the end-of-turn marker found at load
        std::string answer;
    };
    // In the row of the split character, the stop string is the first two bytes of three: the
    // search waits for the third, and then the text no longer ends in it. The expected literal is
    // in two parts because "\xADB" would be read as one hex escape.
    const Case cases[] = {
        {"a partial stop string goes on and is cut once completed", {"O", "k", "<|", "im", "_end", "|>", "M", "</s>"}, {}, "Ok"},
        {"a partial stop string that goes elsewhere stays", {"O", "k", "<|", "x", "</s>"}, {}, "Ok<|x"},
        {"a stop string followed by a line feed", {"O", "k", "<|", "im", "_end", "|>\n", "M", "</s>"}, {}, "Ok"},
        {"the model's end of sequence", {"O", "k", "</s>"}, {}, "Ok"},
        // The first two bytes of the character would match if its halves were searched.
        {"a character split over byte tokens", {"A", "<0xE4>", "<0xB8>", "<0xAD>", "B", "</s>"}, {"\xE4\xB8"}, "A\xE4\xB8\xAD" "B"},
        {"a stop string ending in a whole character", {"A", "<0xE4>", "<0xB8>", "<0xAD>", "B", "</s>"}, {"\xE4\xB8\xAD"}, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto engine = scripted(c.pieces);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->parameters.stop_strings, std::vector<std::string>{"<|im_end|>"});
        if (!c.stops.empty()) engine->parameters.stop_strings = c.stops;
        std::string answer;
        ASSERT_TRUE(engine->generate(answer, "You answer.", {{"user", "hi"}}));
        EXPECT_EQ(answer, c.answer);
    }
}

// The positions left in the context after one-shot generation of `generated` tokens, the last of
// which is sampled but never evaluated: whenever the next token would fill the context, half of
// the evaluated positions go.
std::int32_t positions_after(std::int32_t prompt, std::int32_t generated, std::int32_t limit) {
    std::int32_t evaluated = prompt;
    for (std::int32_t token = 1; token < generated; ++token) {
        // With prompt 4, generated 6 and limit 8, the count goes 5, 6, 7; the next token would
        // make 8, so 7 / 2 = 3 positions go and it becomes 5, then 6, which is the result.
        if (evaluated + 1 >= limit) evaluated -= evaluated / 2;
        ++evaluated;
    }
    return evaluated;
}

TEST_F(ScriptedAnswerTest, TheBudgetEndsAnEndlessAnswerAfterContextShifts) {
    // The last piece leads back to the first, so the model does not end the answer by itself.
    const auto engine = scripted({"a", "b", "c", "a"});
    ASSERT_NE(engine, nullptr);
    llama_context* context = llama_init_from_model(engine->model(), context_parameters(engine->parameters));
    ASSERT_NE(context, nullptr);
    std::string answer;
    EXPECT_EQ(engine->complete(context, answer, "", {{"user", "go"}}), "");
    // Each piece is one byte, so the size is the number of tokens: the budget, which this test
    // leaves at its default.
    ASSERT_EQ(answer.size(), 4096u);
    for (std::size_t i = 0; i < answer.size(); ++i) ASSERT_EQ(answer[i], "abc"[i % 3]) << i;

    const llama_vocab* vocab = llama_model_get_vocab(engine->model());
    const auto prompt = static_cast<std::int32_t>(
        1 + tokenize(vocab, engine->format_message("user", "go", true), false).size());
    const llama_memory_t memory = llama_get_memory(context);
    EXPECT_EQ(llama_memory_seq_pos_max(memory, 0), positions_after(prompt, 4096, 512) - 1);
    EXPECT_EQ(llama_memory_seq_pos_min(memory, 0), 0);
    llama_free(context);
}

// Holds the generating thread inside a chosen evaluation until another thread has set the
// engine's cancel event.
struct CANCEL_GATE {
    std::shared_ptr<std::atomic<bool>> event = std::make_shared<std::atomic<bool>>(false);
    int target = 0;
    int evaluations = 0;
    std::mutex lock;
    std::condition_variable changed;
    bool reached = false;
    bool cancelled = false;

    static bool observe(ggml_tensor* tensor, bool ask, void* data) {
        // The callback is asked first whether a tensor is wanted, then called with the computed
        // one, where false would stop the evaluation. Hence !ask for the others: not wanted, but
        // go on.
        if (std::strcmp(ggml_get_name(tensor), "result_output") != 0) return !ask;
        if (ask) return true;
        auto& gate = *static_cast<CANCEL_GATE*>(data);
        std::unique_lock guard(gate.lock);
        if (++gate.evaluations != gate.target) return true;
        gate.reached = true;
        gate.changed.notify_all();
        // Waiting releases the lock, so the test can take it to set the event.
        gate.changed.wait(guard, [&gate] { return gate.cancelled; });
        return true;
    }
};

TEST_F(ScriptedAnswerTest, ACancelFromAnotherThreadStopsWithinAToken) {
    const auto engine = scripted({"a", "b", "c", "a"});
    ASSERT_NE(engine, nullptr);
    CANCEL_GATE gate;
    // The prompt's evaluation, then ten generated tokens.
    gate.target = 11;
    engine->cancel_event = gate.event;
    llama_context_params params = context_parameters(engine->parameters);
    params.cb_eval = &CANCEL_GATE::observe;
    params.cb_eval_user_data = &gate;
    llama_context* context = llama_init_from_model(engine->model(), params);
    ASSERT_NE(context, nullptr);
    std::string answer, error = "not run";
    std::thread generation([&] { error = engine->complete(context, answer, "", {{"user", "go"}}); });
    {
        std::unique_lock guard(gate.lock);
        gate.changed.wait(guard, [&gate] { return gate.reached; });
        // Set before the held thread is let go, so the engine finds it once this evaluation
        // returns.
        gate.event->store(true);
        gate.cancelled = true;
        gate.changed.notify_all();
    }
    generation.join();
    llama_free(context);
    EXPECT_EQ(error, "");
    // The token sampled from the held evaluation is the last one.
    EXPECT_EQ(answer, "abcabcabcab");
}

// A variable of the environment the process was started with: the kernel keeps that block as it
// was, whatever the process set since.
std::optional<std::string> starting_value(std::string_view name) {
    // Entries have the form NAME=value and end in a zero byte. If the file cannot be opened, the
    // loop does not run and the result is the same as for an unset variable.
    std::ifstream block("/proc/self/environ", std::ios::binary);
    // The "=" keeps a longer name with the same beginning from matching. A variable set to nothing
    // gives an empty text, not nullopt.
    const std::string prefix = std::string(name) + "=";
    for (std::string entry; std::getline(block, entry, '\0');)
        if (entry.starts_with(prefix)) return entry.substr(prefix.size());
    return std::nullopt;
}

// How the OpenMP runtime of llama.cpp says it was set up.
std::string openmp_runtime_settings() {
    ::testing::internal::CaptureStderr();
    // The 1 asks for the verbose listing, which adds the runtime's own variables such as
    // GOMP_SPINCOUNT. It goes to standard error, hence the capture around it.
    omp_display_env(1);
    return ::testing::internal::GetCapturedStderr();
}

TEST(LlamaOpenMPWaits, TheRuntimeWaitsWithoutSpinningUnlessTheUserChoseHowItWaits) {
    const std::optional<std::string> policy = starting_value("OMP_WAIT_POLICY");
    // An unset policy and "passive" must both lead to a spin count of 0. Another policy, or a spin
    // count given at the start, even an empty one, skips the test.
    if ((policy && policy != "passive") || starting_value("GOMP_SPINCOUNT"))
        GTEST_SKIP() << "the process was started with a wait of its own";
    EXPECT_NE(openmp_runtime_settings().find("GOMP_SPINCOUNT = '0'"), std::string::npos);
}

}  // namespace
}  // namespace qelt::llm
