#include "llm/local/llama_engine.h"

#include "llm/local/llama_conversation.h"
#include "llm/local/llama_steps.h"
#include "llm/stop_strings.h"

#include <gguf.h>
#include <llama.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace qelt::llm {

namespace {

constexpr std::string_view cannot_load_text = "无法加载模型文件。";
// End-of-turn markers looked for in a rendered empty user turn, in this order.
constexpr const char* end_of_turn_markers[] = {"<|im_end|>", "<end_of_turn>", "<|endoftext|>"};

// llama.cpp computes in OpenMP teams whose threads, by the runtime's default, spin at every
// barrier and between graphs for milliseconds before they sleep. Our generations run on workers
// that hand each answer to another thread and wait for the next request: on a busy machine a
// batch of short answers ran a hundred times slower than the same generations called in a loop,
// and as fast once the teams wait passively. The runtime reads its settings from the environment
// in its constructor, and the C library gives that constructor the environment the process was
// started with whatever ran before, so the only way to choose for it is to start the program
// again with the choice in its environment. That happens from the executable's preinit array,
// before any library is initialised; a policy or spin count the user set is kept, and when the
// program cannot be started again it runs on with the runtime's default.
// Whether the environment names the variable; getenv cannot be asked before the C library has
// been initialised.
bool names_variable(char** envp, std::string_view name) {
    for (; *envp != nullptr; ++envp) {
        const std::string_view entry(*envp);
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') return true;
    }
    return false;
}

void wait_passively_in_openmp(int, char** argv, char** envp) {
    if (names_variable(envp, "OMP_WAIT_POLICY") || names_variable(envp, "GOMP_SPINCOUNT")) return;
    // The program's own path, so that it keeps its name in the list of processes.
    static char program[4096];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof(program) - 1);
    // A full buffer may hold a cut path, which must not be started.
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof(program)) - 1) return;
    program[length] = '\0';
    static char passive[] = "OMP_WAIT_POLICY=passive";
    std::size_t count = 0;
    while (envp[count] != nullptr) ++count;
    auto** environment = static_cast<char**>(std::malloc((count + 2) * sizeof(char*)));
    if (environment == nullptr) return;
    std::copy(envp, envp + count, environment);
    environment[count] = passive;
    environment[count + 1] = nullptr;
    execve(program, argv, environment);
    std::free(environment);
}
[[gnu::section(".preinit_array"), gnu::used]] void (*const openmp_wait_policy_entry)(int, char**, char**) =
    wait_passively_in_openmp;

void ignore_log(ggml_log_level, const char*, void*) {}

// Once per process: the backend, without NUMA, and a silent log.
void init_llama_backend() {
    static std::once_flag once;
    std::call_once(once, [] {
        llama_log_set(ignore_log, nullptr);
        llama_backend_init();
        llama_numa_init(GGML_NUMA_STRATEGY_DISABLED);
    });
}

std::int32_t default_threads() {
    const unsigned count = std::thread::hardware_concurrency();
    if (count == 0) return 4;
    return static_cast<std::int32_t>(count > 4 ? count / 2 : count);
}

std::mutex cache_lock;
std::map<std::u16string, std::shared_ptr<CllamaEngine>>& engine_cache() {
    static std::map<std::u16string, std::shared_ptr<CllamaEngine>> cache;
    return cache;
}

// The system prompt, then the messages through the chat template, the last one opening the
// assistant's turn.
std::vector<llama_token> one_shot_prompt(CllamaEngine& engine, const llama_vocab* vocab,
                                         const std::string& system_prompt, const std::vector<LLM_MESSAGE>& messages) {
    const bool add_bos = llama_vocab_get_add_bos(vocab);
    std::vector<llama_token> prompt;
    if (!system_prompt.empty()) prompt = tokenize(vocab, engine.format_message("system", system_prompt, false), add_bos);
    else if (add_bos) prompt.push_back(llama_vocab_bos(vocab));
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const bool last = i + 1 == messages.size();
        const auto tokens = tokenize(vocab, engine.format_message(messages[i].role, messages[i].content, last), false);
        prompt.insert(prompt.end(), tokens.begin(), tokens.end());
    }
    return prompt;
}

}  // namespace

CllamaEngine::CllamaEngine() {
    init_llama_backend();
    parameters.threads = default_threads();
}

CllamaEngine::~CllamaEngine() {
    if (model_) llama_model_free(model_);
}

bool CllamaEngine::load_model(const std::string& path) {
    if (model_) return false;
    if (parameters.context_size != 0 && parameters.context_size < 8) parameters.context_size = 8;
    parameters.model_path = path;
    model_ = llama_model_load_from_file(path.c_str(), llama_model_default_params());
    return model_ != nullptr;
}

std::string CllamaEngine::load(const std::filesystem::path& path) {
    if (!load_model(path.string())) return std::string(cannot_load_text);
    const llama_chat_message probe{"user", ""};
    char rendered[256] = {};
    const std::int32_t size =
        llama_chat_apply_template(llama_model_chat_template(model_, nullptr), &probe, 1, false, rendered, 255);
    if (size <= 0) return {};
    const std::string_view text(rendered, static_cast<std::size_t>(std::min(size, 255)));
    for (const char* marker : end_of_turn_markers) {
        if (text.find(marker) == std::string_view::npos) continue;
        parameters.stop_strings.emplace_back(marker);
        break;
    }
    return {};
}

std::string CllamaEngine::get_name() {
    char buffer[257] = {};
    if (llama_model_meta_val_str(model_, "general.name", buffer, 256) > 0) return buffer;
    return "unknown";
}

std::unique_ptr<CLLMContext> CllamaEngine::create_context(std::shared_ptr<CLLMInputSource> input,
                                                          LLM_TEXT_CALLBACK on_text, LLM_STATE_CALLBACK on_state,
                                                          std::string system_prompt, std::vector<LLM_MESSAGE> messages,
                                                          bool interactive) {
    auto context = std::make_unique<CContext>(*this, std::move(input), std::move(on_text), std::move(on_state));
    if (!context->open()) return nullptr;
    context->start(std::move(system_prompt), std::move(messages), interactive);
    return context;
}

bool CllamaEngine::generate(std::string& output, const std::string& system_prompt,
                            const std::vector<LLM_MESSAGE>& messages) {
    llama_context* context = llama_init_from_model(model_, context_parameters(parameters));
    if (!context) {
        output = "Error initialize context.\n";
        return false;
    }
    std::string answer;
    const std::string error = complete(context, answer, system_prompt, messages);
    llama_free(context);
    output = error.empty() ? std::move(answer) : error;
    return error.empty();
}

std::string CllamaEngine::format_message(std::string_view role, std::string_view content, bool add_assistant) {
    const std::string role_text(role), content_text(content);
    const llama_chat_message message{role_text.c_str(), content_text.c_str()};
    const char* chat_template = llama_model_chat_template(model_, nullptr);
    const std::int32_t size = llama_chat_apply_template(chat_template, &message, 1, add_assistant, nullptr, 0);
    if (size <= 0) return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    const std::int32_t written = llama_chat_apply_template(chat_template, &message, 1, add_assistant, text.data(), size);
    if (written <= 0) return {};
    text.resize(static_cast<std::size_t>(std::min(written, size)));
    return text;
}

std::string CllamaEngine::complete(llama_context* context, std::string& answer, const std::string& system_prompt,
                                   const std::vector<LLM_MESSAGE>& messages) {
    const llama_vocab* vocab = llama_model_get_vocab(model_);
    const auto limit = static_cast<std::int32_t>(llama_n_ctx(context));
    const std::vector<llama_token> prompt = one_shot_prompt(*this, vocab, system_prompt, messages);
    if (prompt.empty()) return "No content.";
    if (static_cast<std::int32_t>(prompt.size()) > limit - 4) return "Prompt is too long.";
    if (std::string refusal = check_group_attention(parameters); !refusal.empty()) return refusal;
    const std::int32_t factor = parameters.group_attention_factor;
    const LLAMA_SAMPLER sampler = make_sampler(parameters, vocab);
    std::int32_t budget = parameters.token_budget, evaluated = 0, group_start = 0;
    std::size_t consumed = 0;
    std::vector<llama_token> batch;
    answer.clear();
    for (;;) {
        if (cancel_event && cancel_event->load()) break;
        if (!batch.empty()) {
            if (static_cast<std::int32_t>(batch.size()) > limit - 4) batch.resize(static_cast<std::size_t>(limit - 4));
            if (factor == 1) shift_context(context, evaluated, static_cast<std::int32_t>(batch.size()), parameters.keep, limit);
            else group_attention(context, evaluated, group_start, factor, parameters.group_attention_width);
            if (const std::int32_t result = decode_batch(context, batch, parameters.batch_size, evaluated); result != 0) {
                answer.clear();
                return result < 0 ? "Error decode." : "Context to long.";
            }
            batch.clear();
        }
        if (consumed < prompt.size()) {
            while (consumed < prompt.size() && static_cast<std::int32_t>(batch.size()) < parameters.batch_size) {
                llama_sampler_accept(sampler.get(), prompt[consumed]);
                batch.push_back(prompt[consumed++]);
            }
            continue;
        }
        const llama_token token = llama_sampler_sample(sampler.get(), context, -1);
        batch.push_back(token);
        if (llama_vocab_is_eog(vocab, token)) break;
        answer += piece_of(vocab, token);
        if (utf8_end_complete(answer)) {
            const auto stop = find_stop_string(answer, parameters.stop_strings);
            if (stop && stop->stop) {
                answer.resize(stop->position);
                break;
            }
        }
        if (--budget == 0) break;
    }
    return {};
}

std::shared_ptr<CllamaEngine> get_llama_engine(const std::filesystem::path& path, std::string& error) {
    const std::lock_guard guard(cache_lock);
    const std::u16string key = path.u16string();
    auto& cache = engine_cache();
    if (const auto found = cache.find(key); found != cache.end()) {
        error.clear();
        return found->second;
    }
    auto engine = std::make_shared<CllamaEngine>();
    if (std::string failure = engine->load(path); !failure.empty()) {
        error = std::move(failure);
        return nullptr;
    }
    error.clear();
    cache.emplace(key, engine);
    return engine;
}

void clear_llama_engines() {
    std::map<std::u16string, std::shared_ptr<CllamaEngine>> released;
    const std::lock_guard guard(cache_lock);
    released.swap(engine_cache());
}

bool read_gguf_metadata(std::map<std::string, std::string>& values, const std::filesystem::path& path) {
    init_llama_backend();
    const gguf_init_params params{false, nullptr};
    gguf_context* file = gguf_init_from_file(path.c_str(), params);
    if (!file) return false;
    values.clear();
    for (const char* key : {"general.architecture", "general.name", "tokenizer.ggml.token_type",
                            "tokenizer.chat_template", "general.file_type"}) {
        const std::int64_t id = gguf_find_key(file, key);
        if (id < 0 || gguf_get_kv_type(file, id) != GGUF_TYPE_STRING) continue;
        values[key] = gguf_get_val_str(file, id);
    }
    gguf_free(file);
    return true;
}

bool CLlamaLocalEngines::read_gguf_metadata(const std::filesystem::path& file, std::map<std::string, std::string>& values) {
    return llm::read_gguf_metadata(values, file);
}

std::shared_ptr<CLLMEngine> CLlamaLocalEngines::get_llama_engine(const std::filesystem::path& file, std::string& error) {
    return llm::get_llama_engine(file, error);
}

void CLlamaLocalEngines::clear_llama_engines() { llm::clear_llama_engines(); }

}  // namespace qelt::llm
