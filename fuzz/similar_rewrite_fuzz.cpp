// A stored pair and a new source, as memories and documents hand them over, through the anchor
// alignment, the word diff and the rewrite of the stored translation. The input is split at its
// first two NUL bytes into stored source, stored target and new source.
#include "pretranslate/similar_replacement.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    for (int k = 0; k < 2; ++k) {
        const std::size_t end = rest.find('\0');
        parts[k] = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    parts[2] = rest;
    std::string output;
    qelt::adapt_similar_text(parts[0], parts[1], parts[2], output);
    return 0;
}
