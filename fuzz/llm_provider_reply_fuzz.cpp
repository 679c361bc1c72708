// Feeds any bytes to the reply readers of every provider form; the first byte picks the form.
#include "llm/providers/provider_request.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string text, token;
    switch (data[0] % 5) {
        case 0: qelt::llm::read_chat_completion_reply(body, text); break;
        case 1: qelt::llm::read_ollama_reply(body, text); break;
        case 2: qelt::llm::read_tongyi_reply(body, text); break;
        case 3: qelt::llm::read_ernie_reply(body, text); break;
        default: qelt::llm::read_ernie_token_reply(body, token, text); break;
    }
    return 0;
}
