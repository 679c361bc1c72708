/*
 * Answers language-model requests from a recording fake and wires that fake into an engine
 * manager. Building a manager parses a one-engine definition, then writes a stub model file and
 * registers matching metadata, so that "L" can be served by the recording engine. The engine's
 * state sits under one mutex, which lets a test thread hold a generation, wait for it to arrive,
 * inspect the question and release it.
 */
#include "testing/recording_llm_engine.h"

#include "testing/temp_dir.h"

#include <chrono>
#include <string_view>

namespace qelt::testing {

std::string CRecordingEngine::check_settings() {
    const std::lock_guard guard(lock_);
    return check_;
}

bool CRecordingEngine::generate(std::string& output, const std::string& system_prompt,
                                const std::vector<llm::LLM_MESSAGE>& messages) {
    std::unique_lock guard(lock_);
    // The question is recorded before any wait, so a test can read it while the generation is
    // held: system prompt "s" and content "hi" from role "user" give "s|user:hi". Only the first
    // message is used, and an empty list makes at(0) throw.
    asked_.push_back(system_prompt + "|" + messages.at(0).role + ":" + messages.at(0).content);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(guard, [this] { return !hold_; });
    if (messages.at(0).content == "fail") {
        output = "refused";
        return false;
    }
    output = messages.at(0).content + "!";
    return true;
}

void CRecordingEngine::set_check(std::string text) {
    const std::lock_guard guard(lock_);
    check_ = std::move(text);
}

void CRecordingEngine::hold() {
    const std::lock_guard guard(lock_);
    hold_ = true;
    // Forgets earlier entries, so wait_until_inside() reports a generation that enters after this
    // call.
    entered_ = false;
}

bool CRecordingEngine::wait_until_inside() {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(10), [this] { return entered_; });
}

bool CRecordingEngine::wait_until_asked(std::size_t count) {
    std::unique_lock guard(lock_);
    // Counts the questions since construction, as the record is never cleared.
    return changed_.wait_for(guard, std::chrono::seconds(10), [&] { return asked_.size() >= count; });
}

void CRecordingEngine::release() {
    const std::lock_guard guard(lock_);
    hold_ = false;
    changed_.notify_all();
}

std::vector<std::string> CRecordingEngine::asked() {
    const std::lock_guard guard(lock_);
    return asked_;
}

bool CFakeLocalEngines::read_gguf_metadata(const std::filesystem::path& file, std::map<std::string, std::string>& values) {
    const auto found = metadata.find(file.string());
    if (found == metadata.end())
        return false;
    values = found->second;
    return true;
}

std::shared_ptr<llm::CLLMEngine> CFakeLocalEngines::get_llama_engine(const std::filesystem::path& file,
                                                                     std::string& error) {
    // Refused loads are recorded too.
    loads.push_back(file.string());
    if (!loadable) {
        error = "无法加载模型文件。";
        return nullptr;
    }
    return engine;
}

namespace {

constexpr std::string_view local_definition = R"([{"name": "本地模型", "code": "L", "type": "local",
    "model_list": [{"arch": "a", "name": "n", "type": 0}], "params": [{"path": ""}]}])";

llm::LLM_MANAGER_OPTIONS recording_options(CFakeLocalEngines& local, const std::filesystem::path& folder) {
    llm::LLM_MANAGER_OPTIONS options;
    options.local_engines = &local;
    // Fixed to true so the answer does not depend on the machine's processor.
    options.has_avx2 = [] { return true; };
    options.user_folder = folder;
    options.program_folder = folder;
    return options;
}

// Points the engine "L" at a model file the fake engines know.
void load_recording_model(llm::CLLMEngineManager& manager, CFakeLocalEngines& local, const std::filesystem::path& folder) {
    const std::filesystem::path model = folder / "model.gguf";
    write_file_bytes(model, "GGUF");
    // The key must be the same string that read_gguf_metadata looks up, and the values repeat the
    // arch "a" and name "n" of the model in local_definition.
    local.metadata[model.string()] = {{"general.architecture", "a"}, {"general.name", "n"}};
    manager.find_engine("L")->set_parameters({{"path", model.string()}});
}

}  // namespace

CRecordingLLMManager::CRecordingLLMManager(const std::filesystem::path& folder) {
    manager_ = std::make_unique<llm::CLLMEngineManager>(recording_options(local_, folder));
    manager_->parse_engine_list(local_definition);
    load_recording_model(*manager_, local_, folder);
}

CInstalledRecordingLLM::CInstalledRecordingLLM(const std::filesystem::path& folder) {
    llm::load_llm_engines(
        [](std::string& definition) {
            definition = local_definition;
            return std::string();
        },
        recording_options(local_, folder));
    load_recording_model(manager(), local_, folder);
}

CInstalledRecordingLLM::~CInstalledRecordingLLM() {
    // A generation still held would wait without limit, so it is let go before the engines shut
    // down.
    local_.engine->release();
    llm::shutdown_llm_engines();
}

}  // namespace qelt::testing
