// Splits any bytes into a text and stop strings (at 0x00 bytes) and checks what the stop-string
// search and the UTF-8 end test report against the text itself.
#include "llm/stop_strings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t zero; (zero = bytes.find('\0', start)) != std::string_view::npos; start = zero + 1)
        parts.emplace_back(bytes.substr(start, zero - start));
    parts.emplace_back(bytes.substr(start));
    const std::string text = parts.back();
    parts.pop_back();
    qelt::llm::utf8_end_complete(text);
    const auto found = qelt::llm::find_stop_string(text, parts);
    if (!found) return 0;
    if (found->position > text.size()) std::abort();
    const std::string_view rest = std::string_view(text).substr(found->position);
    if (found->stop && !rest.starts_with(*found->stop)) std::abort();
    return 0;
}
