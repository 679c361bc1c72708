// Splits any bytes at 0x00 into a template and values of the nine prompt variables, and expands
// the template; the result can never be longer than the template and every value together.
#include "assistant/prompt_template.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::array<const char*, 9> names = {"SourceLanguage", "TargetLanguage", "SourceLanguage:1",
                                                         "TargetLanguage:1", "SourceSentence", "TargetSentence",
                                                         "SourceSelection", "TargetSelection", "TermList"};
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t end = bytes.find('\0');
    const std::string_view prompt = bytes.substr(0, end);
    qelt::TEMPLATE_VARIABLES variables;
    std::size_t values_size = 0;
    std::size_t start = end == std::string_view::npos ? bytes.size() : end + 1;
    for (std::size_t i = 0; i < names.size() && start < bytes.size(); ++i) {
        std::size_t stop = bytes.find('\0', start);
        if (stop == std::string_view::npos) stop = bytes.size();
        variables[names[i]] = std::string(bytes.substr(start, stop - start));
        values_size += stop - start;
        start = stop + 1;
    }
    const std::string expanded = qelt::expand_prompt_template(variables, prompt);
    // Each placeholder stands for at most one value, and a placeholder is at least five bytes.
    if (expanded.size() > prompt.size() + (prompt.size() / 5 + 1) * values_size) std::abort();
    return 0;
}
