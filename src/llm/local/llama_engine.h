#pragma once
// The local engine of one GGUF model file, run through llama.cpp's C interface: a process-wide
// cache loads each file once, and every request evaluates in a fresh llama context of its own.

#include "llm/llm_engine.h"
#include "llm/llm_engine_manager.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct llama_model;
struct llama_context;

namespace qelt::llm {

// The model, context and sampling values of an engine; no setting of the program changes them.
struct LLAMA_PARAMETERS {
    std::uint32_t seed = 0xFFFFFFFF;  // the sampler seeds itself
    std::int32_t threads = 0;         // set from the machine when the engine is built
    std::int32_t context_size = 512;
    std::int32_t batch_size = 2048;
    std::int32_t micro_batch_size = 512;
    std::int32_t keep = 0;
    std::int32_t group_attention_factor = 1;
    std::int32_t group_attention_width = 512;
    std::int32_t penalty_window = 64;
    float repeat_penalty = 1.0f, frequency_penalty = 0.0f, presence_penalty = 0.0f;
    std::int32_t top_k = 40;
    float top_p = 0.95f, min_p = 0.05f, typical_p = 1.0f;
    float temperature = 0.8f, dynamic_range = 0.0f, exponent = 1.0f;
    std::int32_t token_budget = 4096;       // tokens of one one-shot answer
    std::int32_t tokens_to_predict = -1;    // tokens of a conversation between user turns; -1 no limit
    std::vector<std::string> stop_strings;
    std::string model_path;
};

class CllamaEngine final : public CLLMEngine {
public:
    class CContext;

    CllamaEngine();
    ~CllamaEngine() override;

    // Loads the model and looks for its end-of-turn marker; an error text, empty on success.
    std::string load(const std::filesystem::path& path);
    // False when a model is loaded already or the file does not load.
    bool load_model(const std::string& path);

    std::unique_ptr<CLLMContext> create_context(std::shared_ptr<CLLMInputSource> input, LLM_TEXT_CALLBACK on_text,
                                                LLM_STATE_CALLBACK on_state, std::string system_prompt,
                                                std::vector<LLM_MESSAGE> messages, bool interactive) override;
    std::string get_name() override;
    bool generate(std::string& output, const std::string& system_prompt,
                  const std::vector<LLM_MESSAGE>& messages) override;

    // The whole answer on the given llama context; an error text, empty on success.
    std::string complete(llama_context* context, std::string& answer, const std::string& system_prompt,
                         const std::vector<LLM_MESSAGE>& messages);
    // One message through the model's own chat template; empty when it renders nothing.
    std::string format_message(std::string_view role, std::string_view content, bool add_assistant);

    LLAMA_PARAMETERS parameters;
    llama_model* model() const { return model_; }

private:
    llama_model* model_ = nullptr;
};

// The engine of a model file, loaded once per path; null with the reason when it cannot load.
std::shared_ptr<CllamaEngine> get_llama_engine(const std::filesystem::path& path, std::string& error);
// Drops the cache's hold on every engine; an engine still used elsewhere lives on with its user.
void clear_llama_engines();
// "general.architecture", "general.name", "tokenizer.ggml.token_type", "tokenizer.chat_template"
// and "general.file_type" where they hold text; false when the file's header cannot be read.
bool read_gguf_metadata(std::map<std::string, std::string>& values, const std::filesystem::path& path);

// The local engines for the engine manager.
class CLlamaLocalEngines final : public ILLMLocalEngines {
public:
    bool read_gguf_metadata(const std::filesystem::path& file, std::map<std::string, std::string>& values) override;
    std::shared_ptr<CLLMEngine> get_llama_engine(const std::filesystem::path& file, std::string& error) override;
    void clear_llama_engines() override;
};

}  // namespace qelt::llm
