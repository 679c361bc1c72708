// Reads any bytes as the AI assistant definition of the account server, then orders what it kept
// by a configuration read from the same bytes; every kept assistant has a page and a type.
#include "assistant/ai_assistant_definition.h"
#include "assistant/ai_assistant_manager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const auto& assistant : qelt::parse_assistant_definition(bytes))
        if (assistant->type == 0 || !assistant->definition.is_object()) std::abort();
    // Without folders the registry reads and writes nothing.
    qelt::CAIAssistantManager manager({"/nonexistent-qelt-fuzz", "/nonexistent-qelt-fuzz"});
    if (!manager.parse_assistants(bytes)) return 0;
    const std::size_t count = manager.get_assistants().size();
    manager.save_assistant_config(qelt::parse_assistant_config(bytes));
    if (manager.get_assistants().size() != count) std::abort();
    return 0;
}
