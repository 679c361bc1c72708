// Splits any bytes at 0x00 into a match pattern, a replacement and an answer, and rewrites the
// answer; nothing may throw or crash, and an empty pattern keeps the answer.
#include "assistant/result_transform.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t first = bytes.find('\0');
    if (first == std::string_view::npos) return 0;
    const std::size_t second = bytes.find('\0', first + 1);
    if (second == std::string_view::npos) return 0;
    const std::string_view pattern = bytes.substr(0, first);
    const std::string_view replacement = bytes.substr(first + 1, second - first - 1);
    const std::string_view answer = bytes.substr(second + 1);
    const std::string result = qelt::apply_result_transform(pattern, replacement, answer);
    if (pattern.empty() && result != answer) std::abort();
    return 0;
}
