// Reads any bytes as a language-model command file; a command it accepts must come back from its
// own bytes unchanged.
#include "assistant/llm_command_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qelt::llm::LLM_COMMAND command;
    if (!qelt::parse_llm_command_file(bytes, command).empty()) return 0;
    qelt::llm::LLM_COMMAND again;
    if (!qelt::parse_llm_command_file(qelt::serialize_llm_command_file(command), again).empty() || !(again == command))
        std::abort();
    return 0;
}
