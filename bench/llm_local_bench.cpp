// One-shot generation of 512 tokens by the local engine against a bare decode-and-sample loop on
// the same model and context, on 1 and 4 threads. The model is random, written here through
// gguf.h: llama architecture, embedding width 768, 12 layers, F16 weights (about 170 MB), so the
// weights dominate each step the way they do in real models. The counters give both rates, the
// engine's share of the bare loop's rate (the target is at least 0.95) and the peak memory.
#include <benchmark/benchmark.h>

#include "llm/local/llama_engine.h"
#include "llm/local/llama_steps.h"
#include "memory_measurement.h"

#include <gguf.h>
#include <llama.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qelt::llm {
namespace {

// Writes a small GGUF model with random weights, loads it once into a shared engine, and times two
// ways of generating the same number of tokens from it. Data runs from the vocabulary and tensors
// held in vectors, through a temporary file, to the engine that both timed loops share. The two
// loops also share one llama context, so its memory is cleared before each run. The engine's
// parameters must be set before that context is created, because the context is built from them.
constexpr int kEmbedding = 768, kLayers = 12, kHeads = 12, kFeedForward = 2048;
constexpr int kAnswerTokens = 512;

// An SPM vocabulary: control tokens, byte tokens, letters and a few words.
struct VOCABULARY {
    std::vector<std::string> tokens;
    std::vector<float> scores;
    std::vector<std::int32_t> types;

    // The score is read before the push, so tokens score 0, -1, -2 and so on: where two merges
    // compete, the token added earlier wins. The three vectors grow together, and a token's id is
    // its index in them.
    void add(std::string text, std::int32_t type) {
        tokens.push_back(std::move(text));
        scores.push_back(-static_cast<float>(scores.size()));
        types.push_back(type);
    }
};

// Order fixes the ids: 0 to 2 are the tokens that write_bench_model names as unknown, start and
// end, bytes take 3 to 258, the chat markers 259 and 260, letters 261 to 312 and the words 313 to
// 316. Inserting anything before the bytes would break the ids written to the file.
VOCABULARY bench_vocabulary() {
    VOCABULARY vocabulary;
    vocabulary.add("<unk>", 2);
    vocabulary.add("<s>", 3);
    vocabulary.add("</s>", 3);
    // One token for each byte value lets text without a token of its own still be encoded: the
    // newline of the chat template, byte 10, becomes id 13.
    for (int byte = 0; byte < 256; ++byte) {
        char name[8];
        std::snprintf(name, sizeof name, "<0x%02X>", byte);
        vocabulary.add(name, 6);
    }
    vocabulary.add("<|im_start|>", 3);
    vocabulary.add("<|im_end|>", 3);
    for (char c = 'a'; c <= 'z'; ++c) {
        vocabulary.add(std::string(1, c), 1);
        // The three bytes are U+2581, which SPM vocabularies use for a space, so each letter
        // exists both inside a word and at the start of one.
        vocabulary.add("\xE2\x96\x81" + std::string(1, c), 1);
    }
    for (const char* word : {"\xE2\x96\x81", "user", "system", "assistant"}) vocabulary.add(word, 1);
    return vocabulary;
}

// Weights of one tensor, kept until the file is written.
struct TENSOR {
    std::string name;
    std::vector<std::int64_t> shape;
    ggml_type type;
    std::vector<std::uint8_t> data;
};

// All random tensors draw from the one generator passed in, so adding, resizing or reordering a
// tensor changes the weights of those after it.
TENSOR random_tensor(std::string name, std::vector<std::int64_t> shape, float deviation, std::mt19937& random) {
    std::int64_t count = 1;
    for (const std::int64_t dimension : shape) count *= dimension;
    // The element count is taken before this line because the shape is moved from here. An F16
    // value takes two bytes.
    TENSOR tensor{std::move(name), std::move(shape), GGML_TYPE_F16, std::vector<std::uint8_t>(count * 2)};
    std::normal_distribution<float> normal(0.0f, deviation);
    auto* values = reinterpret_cast<ggml_fp16_t*>(tensor.data.data());
    for (std::int64_t i = 0; i < count; ++i) values[i] = ggml_fp32_to_fp16(normal(random));
    return tensor;
}

// Scales of one leave the normalised values as they are. These stay F32, four bytes each, and draw
// nothing from the generator.
TENSOR norm_tensor(std::string name) {
    TENSOR tensor{std::move(name), {kEmbedding}, GGML_TYPE_F32, std::vector<std::uint8_t>(kEmbedding * 4)};
    auto* values = reinterpret_cast<float*>(tensor.data.data());
    for (int i = 0; i < kEmbedding; ++i) values[i] = 1.0f;
    return tensor;
}

// Shapes list the row length first, as ggml does, so the embedding and output matrices hold one
// row of 768 values per token. With nine tensors per layer and three outside the layers, the model
// has 111.
std::vector<TENSOR> bench_tensors(std::int64_t vocabulary_size, const std::vector<std::int64_t>& end_tokens) {
    std::mt19937 random(20250502);
    std::vector<TENSOR> tensors;
    tensors.push_back(random_tensor("token_embd.weight", {kEmbedding, vocabulary_size}, 0.5f, random));
    tensors.push_back(norm_tensor("output_norm.weight"));
    // Wide logits put the end-of-sequence tokens, whose rows are zero, out of every draw, so
    // both loops always produce the whole answer.
    tensors.push_back(random_tensor("output.weight", {kEmbedding, vocabulary_size}, 0.4f, random));
    // The output matrix must still be the last tensor here. A row is 768 * 2 = 1536 bytes, so
    // token 2 clears bytes 3072 to 4607, and zero bytes are F16 zeros.
    for (const std::int64_t token : end_tokens)
        std::fill_n(tensors.back().data.begin() + token * kEmbedding * 2, kEmbedding * 2, 0);
    for (int layer = 0; layer < kLayers; ++layer) {
        const std::string prefix = "blk." + std::to_string(layer) + ".";
        tensors.push_back(norm_tensor(prefix + "attn_norm.weight"));
        for (const char* name : {"attn_q.weight", "attn_k.weight", "attn_v.weight", "attn_output.weight"})
            tensors.push_back(random_tensor(prefix + name, {kEmbedding, kEmbedding}, 0.02f, random));
        tensors.push_back(norm_tensor(prefix + "ffn_norm.weight"));
        tensors.push_back(random_tensor(prefix + "ffn_gate.weight", {kEmbedding, kFeedForward}, 0.02f, random));
        tensors.push_back(random_tensor(prefix + "ffn_up.weight", {kEmbedding, kFeedForward}, 0.02f, random));
        tensors.push_back(random_tensor(prefix + "ffn_down.weight", {kFeedForward, kEmbedding}, 0.02f, random));
    }
    return tensors;
}

void write_bench_model(const std::filesystem::path& file) {
    const VOCABULARY vocabulary = bench_vocabulary();
    const auto size = static_cast<std::int64_t>(vocabulary.tokens.size());
    std::vector<std::int64_t> ends;
    // Looked up by text rather than by fixed id; with the present vocabulary this finds 2 and 260.
    for (std::int64_t token = 0; token < size; ++token)
        if (vocabulary.tokens[token] == "</s>" || vocabulary.tokens[token] == "<|im_end|>") ends.push_back(token);
    const std::vector<TENSOR> tensors = bench_tensors(size, ends);
    gguf_context* gguf = gguf_init_empty();
    gguf_set_val_str(gguf, "general.architecture", "llama");
    gguf_set_val_str(gguf, "general.name", "qelt-bench");
    gguf_set_val_u32(gguf, "general.file_type", 1);
    gguf_set_val_u32(gguf, "llama.context_length", 2048);
    gguf_set_val_u32(gguf, "llama.embedding_length", kEmbedding);
    gguf_set_val_u32(gguf, "llama.block_count", kLayers);
    gguf_set_val_u32(gguf, "llama.feed_forward_length", kFeedForward);
    gguf_set_val_u32(gguf, "llama.attention.head_count", kHeads);
    gguf_set_val_u32(gguf, "llama.attention.head_count_kv", kHeads);
    // Rotary positions apply within one head: 768 / 12 = 64 dimensions. The width must stay
    // divisible by the number of heads.
    gguf_set_val_u32(gguf, "llama.rope.dimension_count", kEmbedding / kHeads);
    gguf_set_val_f32(gguf, "llama.attention.layer_norm_rms_epsilon", 1e-5f);
    gguf_set_val_str(gguf, "tokenizer.ggml.model", "llama");
    // These pointers borrow from the vocabulary's strings, which stay unchanged until the array
    // has been copied into the GGUF context.
    std::vector<const char*> texts;
    for (const std::string& token : vocabulary.tokens) texts.push_back(token.c_str());
    gguf_set_arr_str(gguf, "tokenizer.ggml.tokens", texts.data(), texts.size());
    gguf_set_arr_data(gguf, "tokenizer.ggml.scores", GGUF_TYPE_FLOAT32, vocabulary.scores.data(), vocabulary.scores.size());
    gguf_set_arr_data(gguf, "tokenizer.ggml.token_type", GGUF_TYPE_INT32, vocabulary.types.data(), vocabulary.types.size());
    gguf_set_val_u32(gguf, "tokenizer.ggml.bos_token_id", 1);
    gguf_set_val_u32(gguf, "tokenizer.ggml.eos_token_id", 2);
    gguf_set_val_u32(gguf, "tokenizer.ggml.unknown_token_id", 0);
    gguf_set_val_str(gguf, "tokenizer.chat_template",
                     "{% for message in messages %}{{'<|im_start|>' + message['role'] + '\\n' + message['content'] + "
                     "'<|im_end|>' + '\\n'}}{% endfor %}{% if add_generation_prompt %}{{ '<|im_start|>assistant\\n' }}"
                     "{% endif %}");
    // Tensor descriptions only: the data stays in the vectors above.
    ggml_init_params params{ggml_tensor_overhead() * (tensors.size() + 1), nullptr, true};
    // The context is sized for the tensor headers plus one spare, and its no_alloc flag is set, so
    // creating a tensor reserves no room for its weights.
    ggml_context* descriptions = ggml_init(params);
    for (const TENSOR& tensor : tensors) {
        ggml_tensor* described = tensor.shape.size() == 1
                                     ? ggml_new_tensor_1d(descriptions, tensor.type, tensor.shape[0])
                                     : ggml_new_tensor_2d(descriptions, tensor.type, tensor.shape[0], tensor.shape[1]);
        ggml_set_name(described, tensor.name.c_str());
        gguf_add_tensor(gguf, described);
        // GGUF keeps this pointer and finds the tensor by name, so the tensor must be added first
        // and its vector must live until the file is written.
        gguf_set_tensor_data(gguf, tensor.name.c_str(), tensor.data.data());
    }
    gguf_write_to_file(gguf, file.c_str(), false);
    ggml_free(descriptions);
    gguf_free(gguf);
}

// The model, written once per run of the benchmark program.
std::shared_ptr<CllamaEngine> bench_engine() {
    // The static initialiser runs once, so both thread counts use the same engine. A failed load
    // is kept as null and not tried again, which is why the benchmark checks for null.
    static const std::shared_ptr<CllamaEngine> engine = [] {
        const auto file = std::filesystem::temp_directory_path() / "qelt_llm_local_bench.gguf";
        write_bench_model(file);
        // The peak counts from here: the model and what generation takes, not the writing.
        bench::start_memory_measurement();
        std::string error;
        auto loaded = get_llama_engine(file, error);
        std::filesystem::remove(file);
        return loaded;
    }();
    return engine;
}

// The bare loop formats only the first entry, under the role "user"; a second message or another
// role here would give the two loops different prompts.
const std::vector<LLM_MESSAGE> bench_messages = {{"user", "translate the next sentence please"}};

// The same work without the engine: the prompt through the chat template, one decode, then
// sample and decode one token at a time.
std::size_t bare_loop(CllamaEngine& engine, llama_context* context) {
    const llama_vocab* vocab = llama_model_get_vocab(engine.model());
    std::vector<llama_token> prompt{llama_vocab_bos(vocab)};
    const auto message = tokenize(vocab, engine.format_message("user", bench_messages[0].content, true), false);
    prompt.insert(prompt.end(), message.begin(), message.end());
    const LLAMA_SAMPLER sampler = make_sampler(engine.parameters, vocab);
    // Samplers that keep a history see the prompt this way. Generated tokens need no such call,
    // since llama_sampler_sample accepts the token it picks.
    for (const llama_token token : prompt) llama_sampler_accept(sampler.get(), token);
    // A batch made this way continues at the end of the context's memory, hence the clearing
    // before each run, and yields logits for its last token, which index -1 reads below.
    llama_decode(context, llama_batch_get_one(prompt.data(), static_cast<std::int32_t>(prompt.size())));
    std::string answer;
    // The last token is sampled but not decoded, as nothing follows it: 512 samples take the
    // prompt's decode and 511 single-token ones.
    for (int count = 1;; ++count) {
        llama_token token = llama_sampler_sample(sampler.get(), context, -1);
        answer += piece_of(vocab, token);
        if (count == kAnswerTokens) break;
        llama_decode(context, llama_batch_get_one(&token, 1));
    }
    return answer.size();
}

using bench_clock = std::chrono::steady_clock;

double seconds_since(bench_clock::time_point start) {
    return std::chrono::duration<double>(bench_clock::now() - start).count();
}

double timed_bare_loop(CllamaEngine& engine, llama_context* context) {
    // Cleared before the clock starts, so that the cost of emptying the cache is not counted.
    llama_memory_clear(llama_get_memory(context), true);
    const auto start = bench_clock::now();
    benchmark::DoNotOptimize(bare_loop(engine, context));
    return seconds_since(start);
}

double timed_complete(benchmark::State& state, CllamaEngine& engine, llama_context* context) {
    llama_memory_clear(llama_get_memory(context), true);
    const auto start = bench_clock::now();
    std::string answer;
    const std::string error = engine.complete(context, answer, "", bench_messages);
    const double seconds = seconds_since(start);
    if (!error.empty()) state.SkipWithError(error.c_str());
    return seconds;
}

void BM_CompleteAgainstBareLoop(benchmark::State& state) {
    const auto engine = bench_engine();
    if (!engine) {
        state.SkipWithError("the benchmark model does not load");
        return;
    }
    // The engine outlives this run, so each run sets its own thread count, before the context
    // below is made.
    engine->parameters.threads = static_cast<std::int32_t>(state.range(0));
    // Room for prompt and answer, so that neither loop shifts the context.
    engine->parameters.context_size = 1024;
    engine->parameters.token_budget = kAnswerTokens;
    engine->parameters.seed = 7;
    llama_context* context = llama_init_from_model(engine->model(), context_parameters(engine->parameters));
    double bare_seconds = 0, complete_seconds = 0;
    bool bare_first = true;
    for (auto _ : state) {
        // Alternating the order spreads any drift of the machine's load over both loops.
        const double bare_before = bare_first ? timed_bare_loop(*engine, context) : 0;
        // The engine's run sits between two possible places for the bare loop, exactly one of
        // which is used in an iteration.
        const double complete = timed_complete(state, *engine, context);
        const double bare = bare_first ? bare_before : timed_bare_loop(*engine, context);
        bare_first = !bare_first;
        bare_seconds += bare;
        complete_seconds += complete;
        // Under manual timing the reported time is the engine's alone; the bare loop shows up only
        // in the counters.
        state.SetIterationTime(complete);
    }
    llama_free(context);
    // Tokens are not counted but taken as 512 per iteration for both loops, 2048 over four
    // iterations.
    const double tokens = static_cast<double>(state.iterations()) * kAnswerTokens;
    state.counters["bare_tok/s"] = tokens / bare_seconds;
    state.counters["complete_tok/s"] = tokens / complete_seconds;
    // With equal token counts the ratio of rates is the inverse ratio of times: 40 s bare against
    // 41 s for the engine gives about 0.976.
    state.counters["complete/bare"] = bare_seconds / complete_seconds;
    state.counters["peak_MB"] = static_cast<double>(bench::peak_resident_bytes()) / 1e6;
}
// An even number of iterations lets each order of the two loops occur equally often, here twice.
BENCHMARK(BM_CompleteAgainstBareLoop)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(4);

}  // namespace
}  // namespace qelt::llm
