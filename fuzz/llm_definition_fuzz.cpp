// Reads any bytes as the "llm" engine definition, then as the stored engine settings over it, and
// as the command file, whose lists must write back to the same commands.
#include "llm/llm_commands.h"
#include "llm/llm_engine_manager.h"

#include "base/registry_blob.h"
#include "platform/folders.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

// The settings store and the secret key live in a folder of the fuzzer's own.
const bool home_set = [] {
    const auto home = std::filesystem::temp_directory_path() / "qelt-llm-fuzz";
    std::filesystem::create_directories(home);
    qelt::platform::set_folder_override(home);
    return true;
}();

constexpr std::string_view definition = R"([{"name": "OpenAI", "type": "api", "url": "https://x/v1",
  "model_params": {"a": "/a"}, "params": [{"api_key": ""}, {"model": ["a", "b"]}, {"QPM": 5}, {"t": 0.5}]},
  {"name": "L", "type": "local", "model_list": [{"arch": "llama", "name": "n", "type": 1}], "params": [{"path": ""}]}])";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        qelt::llm::CLLMEngineManager manager({});
        manager.parse_engine_list(bytes);
    }
    if (bytes.size() >= 2 && qelt::write_registry_blob(bytes, "LLM").empty()) {
        qelt::llm::CLLMEngineManager manager({});
        if (!manager.parse_engine_list(definition)) std::abort();
    }
    const qelt::llm::LLM_COMMAND_LISTS lists = qelt::llm::parse_llm_commands(bytes);
    if (qelt::llm::parse_llm_commands(qelt::llm::serialize_llm_commands(lists)) != lists) std::abort();
    return home_set ? 0 : -1;
}
