#pragma once
// Language-model engines for tests: one that answers "<chat prompt>!" and records what it was
// asked (held inside a generation until released when a test wants that), the local model files
// of a manager served by it, and a manager whose one local engine it serves.

#include "llm/llm_engine.h"
#include "llm/llm_engine_manager.h"

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qelt::testing {

// Answers "<chat prompt>!"; the chat prompt "fail" is refused with "refused". Each question is
// recorded as "<system prompt>|<role>:<chat prompt>".
class CRecordingEngine final : public llm::CLLMEngine {
public:
    std::unique_ptr<llm::CLLMContext> create_context(std::shared_ptr<llm::CLLMInputSource>, llm::LLM_TEXT_CALLBACK,
                                                     llm::LLM_STATE_CALLBACK, std::string,
                                                     std::vector<llm::LLM_MESSAGE>, bool) override {
        return nullptr;
    }
    std::string get_name() override { return "recording"; }
    std::string check_settings() override;
    bool generate(std::string& output, const std::string& system_prompt,
                  const std::vector<llm::LLM_MESSAGE>& messages) override;

    void set_check(std::string text);
    // The next generations wait inside until `release`.
    void hold();
    bool wait_until_inside();
    // Whether `count` questions were asked within ten seconds.
    bool wait_until_asked(std::size_t count);
    void release();
    std::vector<std::string> asked();

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> asked_;
    std::string check_;
    bool hold_ = false;
    bool entered_ = false;
};

// Local models by path: metadata and an engine per readable file, what was asked recorded.
class CFakeLocalEngines final : public llm::ILLMLocalEngines {
public:
    bool read_gguf_metadata(const std::filesystem::path& file, std::map<std::string, std::string>& values) override;
    std::shared_ptr<llm::CLLMEngine> get_llama_engine(const std::filesystem::path& file, std::string& error) override;
    void clear_llama_engines() override { ++clears; }

    std::map<std::string, std::map<std::string, std::string>> metadata;
    std::shared_ptr<CRecordingEngine> engine = std::make_shared<CRecordingEngine>();
    std::vector<std::string> loads;
    int clears = 0;
    bool loadable = true;
};

// A manager whose one engine, the local "L" ("本地模型"), runs on a recording engine: no pacing,
// every request answered in turn.
class CRecordingLLMManager {
public:
    // The model file and the command file go into the folder, which must exist.
    explicit CRecordingLLMManager(const std::filesystem::path& folder);

    llm::CLLMEngineManager& manager() { return *manager_; }
    CRecordingEngine& engine() { return *local_.engine; }

private:
    CFakeLocalEngines local_;
    std::unique_ptr<llm::CLLMEngineManager> manager_;
};

// The same, installed as the process's manager (get_llm_engine_manager) until destroyed.
class CInstalledRecordingLLM {
public:
    explicit CInstalledRecordingLLM(const std::filesystem::path& folder);
    ~CInstalledRecordingLLM();
    CInstalledRecordingLLM(const CInstalledRecordingLLM&) = delete;
    CInstalledRecordingLLM& operator=(const CInstalledRecordingLLM&) = delete;

    llm::CLLMEngineManager& manager() { return *llm::get_llm_engine_manager(); }
    CRecordingEngine& engine() { return *local_.engine; }

private:
    CFakeLocalEngines local_;
};

}  // namespace qelt::testing
