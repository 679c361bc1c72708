// Reads any bytes as "assistant.cfg", "assistant.cmd" and a ".llmc" command file; what each
// accepts must come back from its own bytes unchanged.
#include "assistant/ai_assistant_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Gives the same bytes to three independent readers in turn; a broken check aborts, which the
// fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto config = qelt::parse_assistant_config(bytes);
    if (config.size() > qelt::assistant_config_limit) std::abort();
    // Compares parsed values, not bytes, so input laid out differently from the writer's output
    // still passes.
    if (!config.empty() && qelt::parse_assistant_config(qelt::serialize_assistant_config(config)) != config) std::abort();

    const auto commands = qelt::parse_assistant_commands(bytes);
    if (commands.size() > qelt::assistant_commands_limit) std::abort();
    if (!commands.empty() && qelt::parse_assistant_commands(qelt::serialize_assistant_commands(commands)) != commands)
        std::abort();

    qelt::AI_ASSISTANT_COMMAND command;
    // Here an empty result means success, unlike the lists above, where it means nothing was kept.
    if (!qelt::parse_assistant_command_file(bytes, command).empty()) return 0;
    // A fresh object, so a field lost in writing can't be masked by the first read's value.
    qelt::AI_ASSISTANT_COMMAND again;
    if (!qelt::parse_assistant_command_file(qelt::serialize_assistant_command_file(command), again).empty() ||
        !(again == command))
        std::abort();
    return 0;
}
